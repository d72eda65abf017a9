# the parts of one run, in order
part1.ssti
part2.ssti
