// Value Change Dump files: a dump written by another tool read whole, the
// writer's text and its read-back, and every way a malformed dump is refused
// with the line it breaks on.
#include <gtest/gtest.h>

#include <set>

#include "files/vcd_file.h"
#include "platform/file_io.h"

namespace pulsebook {
namespace {

// A file that cannot be read records a failure and yields empty text. ReadVcd refuses empty text
// by throwing, so the calling test ends there and does not go on to compare an empty dump.
std::string Fixture(const std::string& name) {
    auto text = ReadWholeFile(std::string(PULSEBOOK_SOURCE_DIR) + "/tests/files/fixtures/" + name);
    EXPECT_TRUE(text) << name;
    return text.value_or("");
}

// "tb.dut.RB0" for a variable.
std::string PathOf(const CVcdVariable& v) {
    // Scopes run from the outermost inwards, each followed by a dot, and the reference is added
    // unsplit. A dotted reference therefore looks like a deeper scope: {"tb", "dut"} with
    // "ADCON0.CHS" gives "tb.dut.ADCON0.CHS". A test that cares about the difference has to look
    // at `reference` and `scopes` themselves.
    std::string path;
    for (const auto& s : v.scopes) path += s + ".";
    return path + v.reference;
}

// One change as "time code value".
std::string Shown(const CVcdDump& dump, const CVcdChange& c) {
    // `c.code` is an index into `dump.codes`, not the identifier text, so a change can only be
    // shown with the dump it came from. The value appears as stored: a vector without its b, a
    // real with its r, as in "500 & r3.3".
    return std::to_string(c.time) + " " + dump.codes[c.code] + " " + c.value;
}

// The expected line numbers and the order of variables and changes follow the layout of the
// fixture file, so a line added to it shifts every `line` below that point.
TEST(VcdRead, ADumpOfAnotherToolWithScopesDumpvarsXzVectorsAndReals) {
    const CVcdDump dump = ReadVcd(Fixture("other_tool.vcd"));
    EXPECT_EQ(dump.date, "Tue Mar 5 14:02:17 2024");
    EXPECT_EQ(dump.version, "a Verilog simulator 12.0 (hand-written for the tests)");
    EXPECT_EQ(dump.comments, std::vector<std::string>{"the dump starts here"});
    EXPECT_EQ(dump.timescale, (CVcdTimescale{1, -9}));

    struct Var {
        std::string path, type, range, code;
        unsigned width;
        size_t line;
    };
    // Listed in the order of declaration, since the loop below compares index by index. The real
    // is expected with width 64 and no range.
    const std::vector<Var> expected = {
        {"tb.clk", "reg", "", "!", 1, 11},
        {"tb.dut.RB0", "wire", "", "\"", 1, 13},
        {"tb.dut.PORTC", "wire", "[7:0]", "#", 8, 14},
        {"tb.dut.RB1", "wire", "", "$", 1, 15},
        {"tb.dut.STATUS.C", "wire", "", "%", 1, 17},
        {"tb.dut.vref", "real", "", "&", 64, 19},
        {"tb.dut.ADCON0.CHS", "wire", "", "'", 3, 20},
        {"tb.dut.reset_n", "wire", "", "(", 1, 21},
    };
    // The loop indexes both lists by the same number, so a difference in size has to stop the test
    // here.
    ASSERT_EQ(dump.variables.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const CVcdVariable& v = dump.variables[i];
        EXPECT_EQ(PathOf(v), expected[i].path);
        EXPECT_EQ(v.type, expected[i].type) << expected[i].path;
        EXPECT_EQ(v.range, expected[i].range) << expected[i].path;
        EXPECT_EQ(dump.codes[v.code], expected[i].code) << expected[i].path;
        EXPECT_EQ(v.width, expected[i].width) << expected[i].path;
        EXPECT_EQ(v.line, expected[i].line) << expected[i].path;
    }
    // The scope of a dotted name is the name's own; the dotted name stays one reference.
    EXPECT_EQ(dump.variables[6].reference, "ADCON0.CHS");
    EXPECT_EQ(dump.variables[6].scopes, (std::vector<std::string>{"tb", "dut"}));

    std::vector<std::string> changes;
    for (const CVcdChange& c : dump.changes) changes.push_back(Shown(dump, c));
    // Values keep the digits they were written with: "250 # 1010" stays four bits although its
    // variable has eight, because reading does not extend. A change that repeats the value before
    // it is kept too, as with "$", which is z at 0 and z again at 750.
    const std::vector<std::string> expectedChanges = {
        "0 ! x",    "0 \" x",  "0 # xxxxxxxx", "0 $ z",      "0 % 0",     "0 & r0",     "0 ' 0",
        "0 ( 1",    "250 ! 1", "250 \" 1",     "250 # 1010", "500 ! 0",   "500 & r3.3", "750 ! 1",
        "750 # x1", "750 $ z", "750 ' 101",    "1000 ! 0",   "1000 \" 0", "1000 % 1",   "1000 ' 11",
    };
    EXPECT_EQ(changes, expectedChanges);
    // Index 8 is "250 ! 1", the first change after the eight at time 0.
    EXPECT_EQ(dump.changes[8].line, 40u);
    // The last change is at 1000, so the end comes from a later time stamp that has no changes
    // after it.
    EXPECT_EQ(dump.endTime, 1250u);
}

TEST(VcdRead, LineEndsSpacingAndTheKeywordsOfOtherTools) {
    // CRLF line ends, a timescale in words, a keyword this reader does not
    // know, changes before the first time stamp and a $dumpoff block.
    const std::string text =
        "$timescale 10 us $end\r\n"
        "$attrbegin misc 07 unknown $end\r\n"
        "$var wire 2 ab bus $end $var wire 2 ab alias $end\r\n"
        "$enddefinitions $end\r\n"
        "b01 ab\r\n"
        "#3 $dumpoff bxx ab $end\r\n"
        "#3\r\n"
        "$comment late $end\r\n"
        "#7 b10 ab\r\n";
    const CVcdDump dump = ReadVcd(text);
    EXPECT_EQ(dump.timescale, (CVcdTimescale{10, -6}));
    // One microsecond is 10^9 femtoseconds, so ten make 10^10, which no longer fits in 32 bits.
    EXPECT_EQ(dump.timescale->Femtoseconds(), 10'000'000'000u);
    ASSERT_EQ(dump.variables.size(), 2u);
    EXPECT_EQ(dump.variables[0].code, dump.variables[1].code);  // one code, two names
    ASSERT_EQ(dump.codes.size(), 1u);
    // Of the two #3 stamps only the first is followed by a value, the one inside $dumpoff, and the
    // second adds no change of its own.
    ASSERT_EQ(dump.changes.size(), 3u);
    // A value ahead of any time stamp counts as a change at time 0, and its leading zero is kept.
    EXPECT_EQ(Shown(dump, dump.changes[0]), "0 ab 01");
    EXPECT_EQ(Shown(dump, dump.changes[1]), "3 ab xx");
    EXPECT_EQ(Shown(dump, dump.changes[2]), "7 ab 10");
    EXPECT_EQ(dump.changes[2].line, 9u);
    // Comments are collected among the value changes as well as among the declarations.
    EXPECT_EQ(dump.comments, std::vector<std::string>{"late"});
    EXPECT_EQ(dump.endTime, 7u);
}

TEST(VcdRead, MalformedDumpsAreRefusedNamingTheLine) {
    const std::string head = "$var wire 1 ! a $end\n$var wire 4 \" v $end\n$enddefinitions $end\n";  // lines 1-3
    struct Case {
        std::string text;
        size_t line;
        // Only a piece of the message, so its other wording may change without touching the table.
        const char* part;
    } cases[] = {
        {"", 1, "without $enddefinitions"},
        {"$var wire 1 ! a $end\n\n", 1, "without $enddefinitions"},
        {"$var wire 1 ! a $end\n#0\n1!\n", 2, "unexpected \"#0\" among the declarations"},
        {"$comment never closed\n#0\n", 1, "$comment is not closed by $end"},
        // A comment runs to its $end, declarations or not.
        {"$comment $var wire 1 ! a $end\n", 1, "without $enddefinitions"},
        {"$timescale 3 ns $end\n", 1, "the timescale \"3 ns\" is not 1, 10 or 100"},
        {"$timescale 1 min $end\n", 1, "is not 1, 10 or 100 of s, ms, us, ns, ps or fs"},
        {"\n$var wire 0 ! a $end\n", 2, "the width \"0\" is not a number from 1 to 65536"},
        {"$var wire eight ! a $end\n", 1, "the width \"eight\""},
        {"$var wire 1 ! $end\n", 1, "$var takes a type, a width, an identifier code, a name"},
        {"$var wire 4 ! a 3:0 $end\n", 1, "the bit range \"3:0\" is not [...]"},
        // Written back, the name would stand alone and read as the keyword.
        {"$var reg 4 ! $scope[3:0] $end\n", 1, "the name \"$scope\" is a keyword"},
        {"$var reg 4 ! $var[3:0] $end\n", 1, "the name \"$var\" is a keyword"},
        {"$scope module $end\n", 1, "$scope takes a scope type and a name"},
        {"$scope module a $end\n$upscope $end\n$upscope $end\n", 3, "$upscope without an open $scope"},
        {"$enddefinitions extra $end\n", 1, "$enddefinitions takes nothing"},
        {head + "#0\n1?\n", 5, "unknown identifier code \"?\""},
        {head + "#10\n\n#5\n", 6, "the time 5 is earlier than the time before it (10)"},
        {head + "#\n", 4, "the time \"#\" is not a number"},
        {head + "#1x\n", 4, "the time \"#1x\""},
        {head + "#99999999999999999999\n", 4, "is not a number of time steps"},
        {head + "b101 !\n", 4, "a 3-bit value for a 1-bit variable"},
        {head + "b10101 \"\n", 4, "a 5-bit value for a 4-bit variable"},
        {head + "b102 \"\n", 4, "has a bit other than 0, 1, x, z or one of std_logic's U, W, L, H and -"},
        {head + "#1\nb1 \"\n#0\n", 6, "the time 0 is earlier than the time before it (1)"},
        {head + "$dumpvars\n$end\n$end\n", 6, "$end without a keyword to close"},
        {head + "b \"\n", 4, "the vector value \"b\" has no bits"},
        {head + "#0\nb01", 5, "is not followed by an identifier code"},
        {head + "r1.5x \"\n", 4, "the real value \"r1.5x\" is not a number"},
        {head + "1\n", 4, "the value \"1\" names no identifier code"},
        {head + "1!\n$end\n", 5, "$end without a keyword to close"},
        {head + "$var wire 1 # b $end\n", 4, "$var after $enddefinitions"},
        {head + "goodbye\n", 4, "unexpected \"goodbye\" among the value changes"},
        {head + "\x01\x02\xff!\n", 4, "unexpected \"?\?\?!\""},
        {head + std::string(100, 'q') + "\n", 4, "\"qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq...\""},
    };
    for (const auto& c : cases) {
        try {
            // The result is dropped because only the exception matters; the line after it is
            // reached only when the dump was wrongly accepted. An exception of another type is not
            // caught here and fails the whole test, leaving the remaining cases unrun.
            ReadVcd(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const CVcdError& e) {
            EXPECT_EQ(e.Line(), c.line) << e.what();
            const std::string what = e.what();
            // rfind with position 0 can match only at the start, so this checks that the message
            // begins with the same line number that Line() returns.
            EXPECT_EQ(what.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(c.part), std::string::npos) << what << "\nexpected part: " << c.part;
        }
    }
}

// Works as Fixture does, for the dumps kept under tests/data/waves, including the empty text after
// a failed read.
std::string Waves(const std::string& name) {
    auto text = ReadWholeFile(std::string(PULSEBOOK_SOURCE_DIR) + "/tests/data/waves/" + name);
    EXPECT_TRUE(text) << name;
    return text.value_or("");
}

// The nine values fold into four: L reads as 0, H as 1, Z as z, and U, X, W and - as x, with
// letters taken in either case. Code that uses the changes then meets only 0, 1, x and z.
TEST(VcdRead, TheNineStdLogicValuesInScalarsAndVectorBits) {
    // The vector is nine bits wide so that one value can hold each of the nine once. "UXZWLH-01"
    // is folded bit by bit into "xxzx01x01". The head ends in #0, which gives every change time 0.
    const std::string head = "$var wire 1 ! a $end\n$var wire 9 \" v $end\n$enddefinitions $end\n#0\n";
    struct Case {
        const char* value;  // as written after #0
        const char* read;   // the change read
    } cases[] = {
        {"0!", "0 ! 0"},
        {"L!", "0 ! 0"},
        {"l!", "0 ! 0"},
        {"1!", "0 ! 1"},
        {"H!", "0 ! 1"},
        {"h!", "0 ! 1"},
        {"U!", "0 ! x"},
        {"X!", "0 ! x"},
        {"W!", "0 ! x"},
        {"-!", "0 ! x"},
        {"u!", "0 ! x"},
        {"Z!", "0 ! z"},
        {"bUXZWLH-01 \"", "0 \" xxzx01x01"},
        {"bLH \"", "0 \" 01"},
        {"bz-U \"", "0 \" zxx"},
    };
    for (const auto& c : cases) {
        const CVcdDump dump = ReadVcd(head + c.value + "\n");
        ASSERT_EQ(dump.changes.size(), 1u) << c.value;
        EXPECT_EQ(Shown(dump, dump.changes[0]), c.read) << c.value;
    }
}

// Both files must give the same values, in the same order, for the second variable. The times of
// the single changes are not compared, only the end time.
TEST(VcdRead, AGhdlDumpAndItsPassThroughFst2vcd) {
    for (const char* name : {"ghdl_logic.vcd", "ghdl_logic_fst.vcd"}) {
        const CVcdDump dump = ReadVcd(Waves(name));
        ASSERT_EQ(dump.variables.size(), 2u) << name;
        EXPECT_EQ(dump.variables[1].reference, "portc") << name;
        std::vector<std::string> portc;
        // Changes of all variables share one list in dump order, so those of one variable are
        // picked out by its code index.
        for (const CVcdChange& c : dump.changes)
            if (c.code == dump.variables[1].code) portc.push_back(c.value);
        EXPECT_EQ(portc, (std::vector<std::string>{"xxxxxxxx", "xxzx01x0", "11110000", "0000zzzz", "10100101"}))
            << name;
        EXPECT_EQ(dump.endTime, 9'000'000'000u) << name;
    }
}

// These dumps are accepted where the malformed ones throw. The boundary is narrow: a time equal to
// the one before it earns a note, while an earlier time is an error. An open $timescale or $var
// ends at the next keyword, while a $comment that never closes is still refused.
TEST(VcdRead, BendsOfTheFormatThatRealToolsWriteAreReadWithANote) {
    const std::string head = "$var wire 1 ! a $end\n$enddefinitions $end\n";  // lines 1-2
    struct Case {
        std::string text;
        std::vector<std::string> changes;  // "time code value"
        // Compared whole, so the wording, the order and the number of the notes all matter here.
        std::vector<std::string> notes;
    } cases[] = {
        {head + "#0\n$dumpvars\n1!\n#5\n0!\n",
         {"0 ! 1", "5 ! 0"},
         {"line 4: $dumpvars is not closed by $end; it is taken to end with the dump"}},
        {head + "#0\n$dumpvars\n1!\n$dumpoff\nx!\n$end\n",
         {"0 ! 1", "0 ! x"},
         {"line 4: $dumpvars is not closed by $end before $dumpoff at line 6; it is taken to end there"}},
        {head + "#3\n1!\n#3\n0!\n",
         {"3 ! 1", "3 ! 0"},
         {"line 5: the time 3 is the time before it again; its changes join that time's"}},
        {"$timescale 1 ns\n$var wire 1 ! a\n$enddefinitions $end\n#2 1!\n",
         {"2 ! 1"},
         {"line 1: $timescale is not closed by $end before $var at line 2; it is taken to end there",
          "line 2: $var is not closed by $end before $enddefinitions at line 3; it is taken to end there"}},
        // A dump that bends nothing has no note.
        {head + "#0\n$dumpvars\n1!\n$end\n#4\n0!\n", {"0 ! 1", "4 ! 0"}, {}},
    };
    for (const auto& c : cases) {
        const CVcdDump dump = ReadVcd(c.text);
        std::vector<std::string> changes;
        for (const CVcdChange& change : dump.changes) changes.push_back(Shown(dump, change));
        EXPECT_EQ(changes, c.changes) << c.text;
        EXPECT_EQ(dump.notes, c.notes) << c.text;
    }
}

// A sink that stops the read takes no note of what the read never came to:
// the $end of a $dumpvars it stopped in is still in the dump.
TEST(VcdRead, AReadTheSinkStopsNotesNothingOfTheRestOfTheDump) {
    struct CStopAtFirst : IVcdSink {
        size_t changes = 0;
        void Declarations(const CVcdDump&) override {}
        // Returning false stops the read. The count is raised before the comparison, so the first
        // call already tests 1 < 1 and stops.
        bool Change(const CVcdChange&) override { return ++changes < 1; }
    } sink;
    const std::string text = "$var wire 1 ! a $end\n$enddefinitions $end\n#0\n$dumpvars\n1!\n$end\n#5\n0!\n";
    const CVcdDump dump = ReadVcd(text, sink);
    // A count of 2 would mean that the reader went on to "0!" after being told to stop.
    EXPECT_EQ(sink.changes, 1u);
    EXPECT_EQ(dump.notes, std::vector<std::string>{});
}

TEST(VcdWrite, DeclarationsScopeByScopeAndChangesTimeByTime) {
    CVcdDump dump;
    dump.date = "7/3/2009 09:05:03";
    dump.version = "Pulsebook 1";
    // In the second comment the first $end stands alone as a word and would close the comment when
    // read back, so the writer splits it into "$ end". The other is joined to the text before it,
    // is no word of its own and stays as it is.
    dump.comments = {"first", "a $end inside, 2024`$end kept"};
    dump.timescale = CVcdTimescale{100, -12};
    dump.codes = {"!", "\"", "%"};
    // PORTC returns to the outer scope after a variable of the inner one. The writer must close
    // ADCON0 and leave DEMO open, which keeps the variables in their given order.
    dump.variables = {
        {"wire", 1, 0, {"DEMO"}, "RB0", "", 0},
        {"reg", 3, 1, {"DEMO", "ADCON0"}, "CHS", "", 0},
        {"reg", 8, 2, {"DEMO"}, "PORTC", "[7:0]", 0},
    };
    // The changes are in time order, as the writer puts out one stamp for each run of equal times.
    // The second field is an index into `codes`, so code 1 is written as a double quote.
    dump.changes = {{0, 0, "x", 0}, {0, 1, "xxx", 0}, {0, 2, "00000001", 0},
                    {5, 0, "1", 0}, {5, 1, "101", 0}, {9, 0, "0", 0}};
    // Later than the last change at 9, so the text has to end with a bare #12 or the final three
    // steps would be lost on reading.
    dump.endTime = 12;
    CStringWriter out;
    WriteVcd(dump, out);
    // The changes at time 0 are wrapped in $dumpvars and those at later times are not. A one-bit
    // value is joined to its code, as in "x!", while a vector takes a leading b and a space before
    // the code.
    EXPECT_EQ(out.Text(),
              "$date\n    7/3/2009 09:05:03\n$end\n"
              "$version\n    Pulsebook 1\n$end\n"
              "$comment\n    first\n$end\n"
              "$comment\n    a $ end inside, 2024`$end kept\n$end\n"
              "$timescale 100 ps $end\n"
              "$scope module DEMO $end\n"
              "    $var wire 1 ! RB0 $end\n"
              "    $scope module ADCON0 $end\n"
              "        $var reg 3 \" CHS $end\n"
              "    $upscope $end\n"
              "    $var reg 8 % PORTC [7:0] $end\n"
              "$upscope $end\n"
              "$enddefinitions $end\n"
              "#0\n$dumpvars\nx!\nbxxx \"\nb00000001 %\n$end\n"
              "#5\n1!\nb101 \"\n"
              "#9\n0!\n"
              "#12\n");

    // What the writer writes reads back as it was.
    const CVcdDump back = ReadVcd(out.Text());
    EXPECT_EQ(back.timescale, dump.timescale);
    EXPECT_EQ(back.codes, dump.codes);
    ASSERT_EQ(back.variables.size(), dump.variables.size());
    for (size_t i = 0; i < dump.variables.size(); ++i) {
        EXPECT_EQ(PathOf(back.variables[i]), PathOf(dump.variables[i]));
        EXPECT_EQ(back.variables[i].width, dump.variables[i].width);
        EXPECT_EQ(back.variables[i].range, dump.variables[i].range);
    }
    ASSERT_EQ(back.changes.size(), dump.changes.size());
    // Shown looks the code up in each dump's own table, so this compares identifier texts and not
    // just equal indexes.
    for (size_t i = 0; i < dump.changes.size(); ++i)
        EXPECT_EQ(Shown(back, back.changes[i]), Shown(dump, dump.changes[i]));
    EXPECT_EQ(back.endTime, 12u);
    // The split of $end is not undone on reading, so this comment comes back as written to the
    // file and not as it was given.
    EXPECT_EQ(back.comments[1], "a $ end inside, 2024`$end kept");
}

TEST(VcdWrite, NoChangesStillMarkTheEnd) {
    CVcdDump dump;
    dump.endTime = 0;
    CStringWriter out;
    WriteVcd(dump, out);
    // Header parts that were not set are left out altogether, and the end time is still written
    // when it is 0.
    EXPECT_EQ(out.Text(), "$enddefinitions $end\n#0\n");
    dump.changes = {{4, 0, "1", 0}};
    dump.codes = {"!"};
    dump.variables = {{"wire", 1, 0, {}, "a", "", 0}};
    // The end now equals the time of the last change, so #4 must appear once and not again as a
    // closing stamp.
    dump.endTime = 4;
    // The same writer is used again, and the text of the first dump has to go before the second is
    // compared.
    out.Clear();
    WriteVcd(dump, out);
    // The first changes come at 4 and not at 0, so no $dumpvars block is written around them.
    EXPECT_EQ(out.Text(), "$var wire 1 ! a $end\n$enddefinitions $end\n#4\n1!\n");
}

TEST(Vcd, CodesAndExtension) {
    struct CodeCase {
        size_t index;
        const char* code;
    } codes[] = {{0, "!"}, {1, "\""}, {2, "%"}, {91, "~"}, {92, "!!"}, {93, "\"!"}, {92 + 92 * 92, "!!!"}};
    for (const auto& c : codes) EXPECT_EQ(VcdCode(c.index), c.code) << c.index;
    // Every code of the first ten thousand is different and holds no '#' or '$'.
    std::set<std::string> seen;
    // Ten thousand passes 8556, so the loop covers codes of one, two and three characters. A #
    // would read as a time stamp and a $ as a keyword.
    for (size_t i = 0; i < 10000; ++i) {
        const std::string code = VcdCode(i);
        EXPECT_EQ(code.find_first_of("#$ "), std::string::npos) << i;
        // insert reports false in `second` when the code was already there, which is how a
        // duplicate shows.
        EXPECT_TRUE(seen.insert(code).second) << i;
    }

    // Values grow on the left, and the leftmost bit decides the filling: x and z repeat
    // themselves, while 0 and 1 are filled with 0, so "10x" at width 5 is "0010x". A value that is
    // too long loses bits on the left, "110101" at width 4 becoming "0101", and an empty one
    // becomes all zeros.
    struct ExtendCase {
        const char* bits;
        size_t width;
        const char* extended;
    } extends[] = {
        {"1", 4, "0001"},    {"0", 3, "000"},       {"x1", 4, "xxx1"}, {"z", 2, "zz"}, {"10x", 5, "0010x"},
        {"1010", 4, "1010"}, {"110101", 4, "0101"}, {"", 2, "00"},     {"x", 1, "x"},
    };
    for (const auto& c : extends) EXPECT_EQ(VcdExtend(c.bits, c.width), c.extended) << c.bits << " " << c.width;
}

}  // namespace
}  // namespace pulsebook
