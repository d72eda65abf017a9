// The language on small texts: faults reported with their line and column,
// all of them; constructs the generators never write that the language allows;
// the tree's shape and types; hostile input.
#include <gtest/gtest.h>

#include "host/bench/bench_host.h"
#include "host/sim/device_facts.h"
#include "kdx/compile.h"
#include "kdx/parser.h"
#include "kdx/reserved_words.h"
#include "platform/text.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

using namespace kdx;

// Built at the first call and then shared by the tests. The trees hold signal indices into the
// facts they were compiled with, so the tree tests can look them up in this same object.
const CDeviceFacts& Demo8() {
    static const CDeviceFacts facts = DeviceFactsOf(test::DemoDevice("demo8"));
    return facts;
}

// A testbench of one process with `decls` and `body`, on the demo device.
std::string Process(const std::string& decls, const std::string& body) {
    return "testbench for \"demo8\" is\nbegin\n    process is\n" + decls + "    begin\n" + body +
           "    end process;\nend testbench;\n";
}

// The name t.kdx given here is what each diagnostic begins with, as in "t.kdx:5:9: ". An empty
// result means that the text checked clean.
std::vector<std::string> Diagnostics(const std::string& text) {
    std::vector<std::string> out;
    for (const CDiagnostic& d : CompileKdx(text, "t.kdx", Demo8()).diagnostics) out.push_back(d.Text());
    return out;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// ---- faults -----------------------------------------------------------------

struct CFaultCase {
    // Shown only in failure messages, to tell which case went wrong.
    const char* name;
    // A std::string because a text may hold a NUL byte. Such a case passes its length with the
    // literal: eight spaces, "wait", the NUL, ";" and the newline make 15.
    std::string text;
    // Each expected diagnostic: "LINE:COL: " and a part of its message.
    std::vector<std::pair<std::string, std::string>> expected;
};

TEST(KdxFaults, EachFaultIsReportedWithItsLineAndColumn) {
    // Each case lists its full set of diagnostics in the order they are reported, so an extra
    // follow-on message fails it as much as a missing one. The unclosed string, for one, expects
    // two: the string itself at 5:16, then the missing semicolon noticed at the next line's first
    // word, 6:9.
    const std::vector<CFaultCase> cases = {
        {"missing end process",
         "testbench for \"demo8\" is\nbegin\n    process is\n    begin\n        wait;\n"
         "    p2: process is\n    begin\n        wait;\n    end process p2;\nend testbench;\n",
         {{"6:5", "expected \"end process;\" to close the process begun at line 3, found \"p2\""}}},
        {"unknown signal",
         Process("", "        RB0 <= '1';\n        RZ9 <= '1';\n"),
         {{"6:9", "expected a pin, register or bit field of the device before \"<=\", found \"RZ9\""}}},
        {"unknown signal in a condition", Process("", "        wait until RZ9 == '1';\n"), {{"5:20", "found \"RZ9\""}}},
        {"wait until on an integer variable",
         Process("        variable n : integer;\n", "        wait until n;\n"),
         {{"6:20", "expected a boolean condition after \"wait until\", found integer variable \"n\""}}},
        {"wait until on a time variable",
         Process("        variable t : time;\n", "        wait until t;\n"),
         {{"6:20", "found time variable \"t\""}}},
        {"string not closed",
         Process("", "        report \"abc;\n        wait;\n"),
         {{"5:16", "expected the string to be closed by '\"' on its line, found the end of the line"},
          {"6:9", "expected \";\", found \"wait\""}}},
        {"NUL byte",
         Process("", std::string("        wait\0;\n", 15)),
         {{"5:13", "expected a token, found a NUL byte"}}},
        {"assignment of the wrong kind",
         Process("", "        RB0 <= 16#3F#;\n        PORTC.RC <= B\"101\";\n"),
         {{"5:16", "expected a value for \"RB0\""}, {"6:21", "of 8 bits"}}},
        {"a value wider than its register or field",
         Process("", "        ADRESH <= 16#1FF#;\n        ADCON0.CHS <= 8;\n"),
         {{"5:19", "fits the 8 bits of \"ADRESH\""}, {"6:23", "fits the 3 bits of \"ADCON0.CHS\", found 8"}}},
        {"a variable assigned with <=",
         Process("        variable n : integer;\n", "        n <= 1;\n"),
         {{"6:9", "found the variable \"n\" (a variable takes \":=\")"}}},
        {"undeclared label and wrong arguments",
         Process("", "        triggerin(\"a.txt\", read_mode, RB0, nowhere, 1);\n"),
         {{"5:28",
           "expected a data mode (hex_mode, dec_mode, binary_mode or formatted_mode) as argument 2 of \"triggerin\", found read_mode"},
          {"5:39", "expected a register of the device as argument 3 of \"triggerin\", found the pin \"RB0\""},
          {"5:44", "found \"nowhere\""},
          {"5:53", "expected a boolean as argument 5"}}},
        {"exit outside a loop", Process("", "        exit when true;\n"), {{"5:9", "outside any loop"}}},
        {"mismatched end label",
         "testbench for \"demo8\" is\nbegin\n    a: process is\n    begin\n        wait;\n"
         "    end process b;\nend testbench;\n",
         {{"6:17", "expected \"end process a;\", found \"b\""}}},
        {"a testbench for another device",
         "testbench for \"pic99\" is\nbegin\nend testbench;\n",
         {{"1:1", "expected a unit for the device \"demo8\", found one for \"pic99\""}}},
        {"a reserved word as a label",
         "testbench for \"demo8\" is\nbegin\n    wait: process is\n    begin\n"
         "        RB0 <= '1';\n        wait;\n    end process wait;\nend testbench;\n",
         {{"3:5", "expected a process label, found the reserved word \"wait\""}}},
        {"a packet to a register that takes none",
         Process("",
                 "        packetin(\"x\", ADRESH, false);\n"
                 "        wait until ADRESH_packet_done;\n"),
         {{"5:23", "a register of the device that takes packets"}, {"6:20", "(\"ADRESH\" takes none)"}}},
        {"a number too big",
         Process("", "        ADRESH <= 99999999999999999999999;\n"),
         {{"5:19", "expected a number below 2^64"}}},
        {"two comparisons in a row",
         Process("", "        wait until 1 < 2 < 3;\n"),
         {{"5:26", "expected \";\", found \"<\""}}},
        {"a file with an initial value, a variable of type text",
         Process("        file f : text := 1;\n        variable t : text;\n", "        wait;\n"),
         {{"4:26", "found an initial value"}, {"5:22", "found \"text\" (a file is declared with \"file\")"}}},
        {"a name declared twice",
         Process("        variable n : integer;\n        variable n : time;\n", "        wait;\n"),
         {{"5:18", "found \"n\" again"}}},
        {"a second configuration",
         "configuration for \"demo8\" is\nend configuration;\nconfiguration for \"demo8\" is\nend configuration;\n",
         {{"3:1", "expected one configuration unit, found a second one"}}},
        {"strings compared",
         Process("        variable s : string;\n", "        wait until s == \"x\";\n"),
         {{"6:20",
           "expected no string or line beside \"==\" (a line is tested with match), found string variable \"s\""}}},
        {"a time limit that is no time",
         Process("", "        wait until RA0 == '1' for 5;\n"),
         {{"5:35", "expected a time limit after \"wait until ... for\" (50 us, 4 ic), found an integer"}}},
        {"a process named as a signal",
         "testbench for \"demo8\" is\nbegin\n    RB0: process is\n    begin\n        wait;\n"
         "    end process RB0;\nend testbench;\n",
         {{"3:5", "expected a process label, found the device's signal \"RB0\""}}},
    };
    for (const CFaultCase& c : cases) {
        const std::vector<std::string> got = Diagnostics(c.text);
        // The counts must agree before the loop indexes expected by got's positions. A mismatch
        // ends the whole test, so the cases after it do not run.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name << ":\n" << Joined(got);
        for (size_t i = 0; i < got.size(); ++i) {
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            // The colon after the column keeps an expected 5:1 from matching 5:16.
            EXPECT_EQ(got[i].rfind("t.kdx:" + c.expected[i].first + ": ", 0), 0u) << c.name << ": " << got[i];
            // The message need only contain the given part, so its other wording may change
            // without touching the case.
            EXPECT_NE(got[i].find(c.expected[i].second), std::string::npos) << c.name << ": " << got[i];
        }
    }
}

// One text with its faults spread over two processes gives them all, in the
// order of the text: the parser and the checker go on after each.
TEST(KdxFaults, EveryFaultOfOneTextIsReported) {
    // The length is spelled out because the text holds a NUL byte, at which a string built from
    // the bare literal would end. Any edit to the text must change 253 to match.
    const std::string text = std::string(
        "testbench for \"demo8\" is\n"
        "begin\n"
        "    a: process is\n"
        "        variable n : integer;\n"
        "    begin\n"
        "        RZ9 <= '1';\n"
        "        wait until n;\n"
        "        report \"open;\n"
        "    b: process is\n"
        "    begin\n"
        "        wait for 1 ic;\n"
        "        wait\0;\n"
        "    end process b;\n"
        "end testbench;\n",
        253);
    // Guards that count: one too many would end the string in the literal's own terminating NUL,
    // and one too few in the last semicolon.
    ASSERT_EQ(text.back(), '\n');
    const std::vector<std::string> got = Diagnostics(text);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"t.kdx:6:9: ", "found \"RZ9\""},
        {"t.kdx:7:20: ", "expected a boolean condition"},
        {"t.kdx:8:16: ", "string to be closed"},
        {"t.kdx:9:5: ", "expected \";\", found \"b\""},
        {"t.kdx:9:5: ", "expected \"end process;\" to close the process begun at line 3, found \"b\""},
        {"t.kdx:12:13: ", "NUL byte"},
    };
    // The size is settled first, as the loop uses one index for both lists.
    ASSERT_EQ(got.size(), expected.size()) << Joined(got);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].rfind(expected[i].first, 0), 0u) << got[i];
        EXPECT_NE(got[i].find(expected[i].second), std::string::npos) << got[i];
    }
}

// ---- what the language allows beyond what the generators write -------------

TEST(KdxLanguage, ConstructsTheGeneratorsNeverWriteCheckClean) {
    // decls goes between "process is" and "begin", body after "begin"; an empty decls is a process
    // without declarations.
    struct CCase {
        const char* name;
        std::string decls, body;
    };
    // Values must suit their targets, or a case would fail for a reason other than the construct
    // it tries: 2#0101# is 5 and fits the 8 bits of ADRESH, and PORTC.RC is given bit strings of
    // eight digits.
    const std::vector<CCase> cases = {
        {"plain exit", "", "        loop\n            exit;\n        end loop;\n"},
        {"while with not and or", "        variable n : integer := 0;\n",
         "        while not (n >= 3) and (RB0 == '1' or RB1 != '0') loop\n            n := n + 1;\n        end loop;\n"},
        {"elsif chain without else", "        variable n : integer := 2;\n",
         "        if n == 1 then\n            RB0 <= '1';\n        elsif n == 2 then\n            RB0 <= '0';\n"
         "        elsif n < 0 then\n            wait;\n        end if;\n"},
        {"bases other than 16", "", "        ADRESH <= 2#0101#;\n        TMR1L <= 8#17#;\n        ADRESL <= 200;\n"},
        {"every time unit", "        variable t : time := 5 fs;\n",
         "        t := 1 ps + 2 ns + 3 us + 4 ms + 5 sec + 1 min + 1 hr;\n        wait for t - 1 ns;\n"},
        {"cycles and times mixed", "        variable c : cycle;\n",
         "        c := now() + 10 ic;\n        wait until now() >= c;\n        wait for c - now();\n"},
        {"several variables of one declaration", "        variable a, b, c : boolean := false;\n",
         "        a := b or c;\n        wait until a;\n"},
        {"comparing registers and fields", "",
         "        wait until ADRESH >= 16#80# and PORTC.RC == B\"00000001\" and STATUS.C == '1';\n"},
        {"negative numbers and a report of a string variable",
         "        variable s : string := \"x\";\n"
         "        variable n : integer;\n",
         "        n := -5 + 2;\n        report s;\n"},
        {"a register read into a bit string", "", "        PORTC.RC <= not PORTC.RC;\n"},
        {"a PC condition on an address", "", "        wait until PC == 16#0100#;\n"},
        {"less-or-equal in a condition", "", "        wait until ADRESH <= 16#05# for 10 us;\n"},
        {"a unit glued to its count and a lower-case bit string", "",
         "        wait for 10us;\n        PORTC.RC <= b\"00000001\";\n"},
        {"demand rows with a width and a data address", "",
         "        accessin(\"in.txt\", binary_mode, 16#20#, true, 8);\n        accessout(\"out.txt\", formatted_mode, 16#21#, 8);\n"},
        {"a line kept in a string, read into a cycle and a boolean",
         "        variable s : string;\n        variable l : line;\n"
         "        variable c : cycle;\n        variable b : boolean;\n",
         "        s := l;\n        read(l, c);\n        read(l, b);\n        wait until match(l, \"x\") != b;\n"},
    };
    for (const CCase& c : cases) {
        const std::vector<std::string> got = Diagnostics(Process(c.decls, c.body));
        // EXPECT rather than ASSERT, so one failing construct does not hide the results of the
        // others.
        EXPECT_TRUE(got.empty()) << c.name << ":\n" << Joined(got);
    }
}

TEST(KdxLanguage, UnitsMayComeSeveralAndTheConfigurationDeclaresForAll) {
    // The configuration comes first and shares main and count; the first testbench uses main and
    // the second uses both, so its declarations must reach past the unit next to it. Writing DEMO8
    // in one unit and demo8 in the others also needs the device name to match in either case.
    const std::string text =
        "configuration for \"DEMO8\" is\n    shared label main;\n    shared variable count;\nend configuration;\n"
        "testbench for \"demo8\" is\nbegin\n    process is\n    begin\n        wait until PC == main;\n"
        "        wait;\n    end process;\nend testbench;\n"
        "testbench for \"demo8\" is\nbegin\n    process is\n    begin\n"
        "        triggerout_gpr(\"c.txt\", dec_mode, count, main, 8);\n        wait;\n    end process;\nend testbench;\n";
    const CCompileResult r = CompileKdx(text, "t.kdx", Demo8());
    ASSERT_TRUE(r.Ok()) << FormatDiagnostics(r.diagnostics);
    // The configuration counts as a unit, hence three units but two processes, one from each
    // testbench.
    EXPECT_EQ(r.program->units.size(), 3u);
    EXPECT_EQ(r.program->processes.size(), 2u);
}

// ---- the tree -----------------------------------------------------------------

TEST(KdxTree, NodesHoldTheirPlacesAndExpressionsTheirTypes) {
    const std::string text = Process("        variable c : cycle;\n",
                                     "\tc := 2000 ic + now();\r\n        if c - now() < 4 ic then\n"
                                     "            RC3 <= '1';\n        else\n            PORTC.RC <= B\"10100101\";\n"
                                     "        end if;\n        wait until RCREG_packet_done;\n");
    const CCompileResult r = CompileKdx(text, "t.kdx", Demo8());
    ASSERT_TRUE(r.Ok()) << FormatDiagnostics(r.diagnostics);
    // A reference into the result, so r has to outlive p and all that is taken from it below.
    const CProgram& p = *r.program;
    ASSERT_EQ(p.processes.size(), 1u);
    // Statements lie flat in p.stmts in the order of the text. The body's range takes in the
    // nested ones and the else marker, while "end if" adds no entry.
    const CProcess& proc = p.processes[0];
    // c := ..., if, RC3 <= ..., else, PORTC.RC <= ..., wait until
    ASSERT_EQ(proc.body.Size(), 6u);
    // For a variable assignment, a is the index of the value's expression and b that of the
    // declaration.
    const CStmt& assign = p.stmts[proc.body.first];
    EXPECT_EQ(assign.kind, EStmtKind::VarAssign);
    EXPECT_EQ(p.Position(assign.offset).line, 6u);
    EXPECT_EQ(p.Position(assign.offset).column, 2u);  // after a tab
    EXPECT_EQ(assign.Ref(), ERef::Variable);
    EXPECT_EQ(p.Name(p.decls[assign.b].name), "c");
    EXPECT_EQ(p.exprs[assign.a].kind, EExprKind::Binary);
    EXPECT_EQ(p.exprs[assign.a].type, EType::Cycle);
    // Operands are stored before their operator. In "2000 ic + now()" the sum's a leads to the
    // left operand, and the right one is the entry just before the sum, which is why now() is
    // looked for at assign.a - 1.
    const uint32_t left = p.exprs[assign.a].a;
    EXPECT_EQ(p.Value(left), 2000u);
    EXPECT_EQ(p.exprs[assign.a - 1].Builtin(), EBuiltin::Now);

    const uint32_t ifAt = proc.body.first + 1;
    const CStmt& ifs = p.stmts[ifAt];
    EXPECT_EQ(ifs.kind, EStmtKind::If);
    // An if keeps in b the index just past its whole extent. With the if at ifAt, RC3 is +1, else
    // +2, PORTC.RC +3 and the wait +4, so skipping the if lands on the wait; Next must give the
    // same answer.
    EXPECT_EQ(ifs.b, ifAt + 4);
    EXPECT_EQ(p.Next(ifAt), ifAt + 4);
    EXPECT_EQ(p.exprs[ifs.a].type, EType::Boolean);
    EXPECT_EQ(p.Position(ifs.offset).line, 7u);
    const CStmt& rc3 = p.stmts[ifAt + 1];
    EXPECT_EQ(rc3.Ref(), ERef::Signal);
    // In a signal assignment b is an index into the facts' signal list, so it means something only
    // together with the facts used for the compile.
    EXPECT_EQ(Demo8().signals[rc3.b].name, "RC3");
    EXPECT_EQ(p.stmts[ifAt + 2].kind, EStmtKind::Else);
    const CStmt& field = p.stmts[ifAt + 3];
    EXPECT_EQ(Demo8().signals[field.b].name, "PORTC.RC");
    // B"10100101" is 128 + 32 + 4 + 1 = 165, or 0xA5. The literal's aux carries its width, 8,
    // since the value alone would not tell leading zeros.
    EXPECT_EQ(p.Value(field.a), 0xA5u);
    EXPECT_EQ(p.exprs[field.a].aux, 8u);
    const CStmt& wait = p.stmts[ifAt + 4];
    EXPECT_EQ(p.exprs[wait.a].kind, EExprKind::PacketDone);
    // The name RCREG_packet_done is resolved to the register in front of the suffix, and the
    // expression's a is that register's signal index.
    EXPECT_EQ(Demo8().signals[p.exprs[wait.a].a].name, "RCREG");
    // Eight spaces and "wait until " take 19 columns, so the condition begins at 20.
    EXPECT_EQ(p.Position(p.exprs[wait.a].offset).column, 20u);
}

TEST(KdxTree, WideLiteralsKeepAllSixtyFourBits) {
    const CCompileResult r = CompileKdx(
        Process("        variable t : cycle;\n", "        t := 18446744073709551615 ic;\n"), "t.kdx", Demo8());
    ASSERT_TRUE(r.Ok()) << FormatDiagnostics(r.diagnostics);
    // This is 2^64 - 1, the largest value accepted; the fault cases cover a number beyond it. A
    // detour through a signed type or a double would lose it, as a double rounds it to 2^64. The
    // assignment is the program's first statement, hence index 0.
    EXPECT_EQ(r.program->Value(r.program->stmts[0].a), 18446744073709551615ull);
}

// ---- hostile input ------------------------------------------------------------

TEST(KdxHostile, DeepNestingIsBoundedAndReported) {
    // Three ways to build a deep expression: open brackets, repeated unary minus, and a sum of
    // 100000 terms. The sum has no brackets at all, yet it must meet the same limit. Unbounded
    // recursion over such input could exhaust the stack and end the test program instead of giving
    // a diagnostic.
    for (const std::string& body :
         {std::string(100000, '(') + "1", std::string(50000, '-') + "1", std::string("1") + [] {
              std::string s;
              for (int i = 0; i < 100000; ++i) s += " + 1";
              return s;
          }()}) {
        const std::vector<std::string> got =
            Diagnostics(Process("        variable n : integer;\n", "        n := " + body + ";\n"));
        ASSERT_FALSE(got.empty());
        // Only the first diagnostic is fixed; what may follow it is left open.
        EXPECT_NE(got[0].find("levels of nesting"), std::string::npos) << got[0];
    }
    // The same limit for statements. None of the 20000 blocks is closed, yet the first report must
    // be the nesting and not a missing end. The last opening nests through the else branch.
    for (const char* opening : {"if true then\n", "loop\n", "while true loop\n", "if true then\nelse\n"}) {
        std::string nested;
        for (int i = 0; i < 20000; ++i) nested += opening;
        const std::vector<std::string> got = Diagnostics(Process("", nested));
        ASSERT_FALSE(got.empty()) << opening;
        EXPECT_NE(got[0].find("levels of nesting"), std::string::npos) << got[0];
    }
}

TEST(KdxHostile, GarbageLongLinesAndBinaryNeverCrash) {
    std::string bytes;
    // A repeatable stream of bytes: 7919 is odd, so each run of 256 steps passes through all 256
    // values, starting 0, 239, 222. The largest product, 199999 * 7919, is about 1.58 billion and
    // still fits a 32-bit int.
    for (int i = 0; i < 200000; ++i) bytes += static_cast<char>((i * 7919) % 256);
    const std::vector<std::string> garbage = Diagnostics(bytes);
    EXPECT_FALSE(garbage.empty());
    // The number of diagnostics is bounded and does not grow with the 200000 bytes of input.
    EXPECT_LE(garbage.size(), 1001u);

    const std::string longName(2'000'000, 'A');
    const std::vector<std::string> got = Diagnostics(Process("", "        " + longName + " <= '1';\n"));
    // However long the name, it is one token and one fault, placed at its first character.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].rfind("t.kdx:5:9: ", 0), 0u);
    EXPECT_LT(got[0].size(), 300u);  // the name is shortened in the message

    // The body has no line end, so the open string also swallows the "    end process;" that
    // Process adds on the same line.
    EXPECT_FALSE(Diagnostics(Process("", "        report \"" + std::string(1'000'000, 'x'))).empty());
    EXPECT_FALSE(Diagnostics("testbench").empty());
    // Built by count, because the literal "\0" passed as a C string would be an empty text, which
    // the next line expects to be clean.
    EXPECT_FALSE(Diagnostics(std::string(1, '\0')).empty());
    // No unit is required: an empty text compiles without a diagnostic.
    EXPECT_TRUE(Diagnostics("").empty());
}

// ---- reserved words -------------------------------------------------------------

TEST(KdxReservedWords, TheBenchHostAnswersFromTheLanguagesTable) {
    auto host = CBenchHost::Create(test::DemoDevice("demo8"));
    auto ctrl = host->StimCtrl();
    for (std::string_view word : ReservedWords()) {
        // Starts at 0, so the 1 expected below has to be written by the call.
        int reserved = 0;
        ASSERT_EQ(ctrl->IsKDXReservedWord(Widen(word), reserved), Status::Ok);
        EXPECT_EQ(reserved, 1) << word;
        // A reserved word cannot name a process.
        const std::string text = "testbench for \"demo8\" is\nbegin\n    " + std::string(word) +
                                 ": process is\n    begin\n        wait;\n    end process;\nend testbench;\n";
        // Only failure is asked for, not a certain message, since the loop puts words of many
        // roles in the label's place.
        EXPECT_FALSE(CompileKdx(text, "t.kdx", Demo8()).Ok()) << word;
    }
    // Starts at 1 this time, so the host must write the 0 for an ordinary word.
    int reserved = 1;
    ctrl->IsKDXReservedWord(u"blink", reserved);
    EXPECT_EQ(reserved, 0);
    // The counterpart to the loop: with an ordinary word as label, a testbench of the same shape
    // compiles, so the refusals above come from the words.
    EXPECT_TRUE(CompileKdx("testbench for \"demo8\" is\nbegin\n    blink: process is\n    begin\n        wait;\n"
                           "    end process blink;\nend testbench;\n",
                           "t.kdx", Demo8())
                    .Ok());

    // A device's own list adds to the language's words.
    CDeviceDescription d = test::DemoDevice("demo8");
    // d is a copy, so the added word stays with host2, and the first host and Demo8 do not see it.
    d.reservedWords = std::vector<std::string>{"blink"};
    auto host2 = CBenchHost::Create(d);
    // reserved is still 0 from the first host's answer about the same word, so a 1 here can only
    // come from the device's own list.
    host2->StimCtrl()->IsKDXReservedWord(u"blink", reserved);
    EXPECT_EQ(reserved, 1);
    host2->StimCtrl()->IsKDXReservedWord(u"process", reserved);
    EXPECT_EQ(reserved, 1);
}

}  // namespace
}  // namespace pulsebook
