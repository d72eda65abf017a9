# the parts of one run, in order
ports.ssti
timers.ssti
