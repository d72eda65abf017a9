// The Register Injection generator from snapshots built here: no grid, no
// host. Each case compares the whole text written.
#include "sheets/injection/injection_kdx.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace pulsebook {
namespace {

using Kind = CRegisterFacts::Kind;

// Seeds given in order, so message processes are known in advance.
class CScriptedSeeds : public IRandomSource {
public:
    explicit CScriptedSeeds(std::vector<int> values) : values_(std::move(values)) {}
    // at() throws once the list is used up, so a generator that draws one seed more than a case
    // supplies fails the test instead of going on. With Generate's empty default list even a first
    // draw throws, which holds the cases without a message row to drawing nothing.
    int Next() override { return values_.at(next_++); }
    size_t Taken() const { return next_; }

private:
    std::vector<int> values_;
    size_t next_ = 0;
};

// The fields are filled by position: label, register, trigger, PC value, width, file, wrap,
// format, comment, facts. Wrap comes before format here, while a saved section has them the other
// way round. The row holds views of the texts passed in, so those must outlive it.
CInjectionRow Row(std::string_view reg, std::string_view trigger, std::string_view file, Kind kind) {
    CInjectionRow row{"(optional)", reg, trigger, "", "8", file, "Yes", "Hex", "(optional)", {}};
    // The kind is given by the case, as no page is there to look the register up. It settles how
    // the operand is written: "20" as Address comes out as 16#20#, "006" as SfrAtAddress as the
    // name in sfrName.
    row.facts.kind = kind;
    return row;
}

// All rows share one seed list, so message rows draw from it in turn. Each level indents by four
// spaces; the default of 1 matches the frame CallProcess builds.
std::string Generate(const std::vector<CInjectionRow>& rows, int level = 1, std::vector<int> seeds = {}) {
    CInjectionSnapshot snapshot{rows};
    CScriptedSeeds source(std::move(seeds));
    CStringWriter out;
    GenerateInjectionKDX(snapshot, source, out, level);
    return out.Take();
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

// The text of a one-call process at level 1.
std::string CallProcess(const std::string& comment, const std::string& label, const std::string& call) {
    // The label shows up twice or not at all: "inj1" gives "inj1: process is" and "end process
    // inj1;", an empty one "process is" and "end process;". The wait stays whatever the wrap flag
    // says, since for a one-call row wrapping is an argument of the call.
    return Lines({"    // " + comment, "    " + (label.empty() ? "" : label + ": ") + "process is", "    begin",
                  "        " + call, "        wait;", "    end process" + (label.empty() ? "" : " " + label) + ";",
                  ""});
}

TEST(InjectionKdx, APcRowOnAnSfr) {
    CInjectionRow row = Row("R1", "PC = ", "in.txt", Kind::PageRegister);
    row.pcValue = "1A";
    EXPECT_EQ(Generate({row}),
              CallProcess("Register Injection", "", "triggerin(\"in.txt\", hex_mode, R1, 16#1A#, true);"));
}

TEST(InjectionKdx, ADemandRowOnAnAddressWithoutSfrIsLabelledAndGetsItsWidth) {
    // The width is the last argument, after the wrap flag, so "No" and Row's "8" end the call as
    // false, 8.
    CInjectionRow row = Row("20", "Demand", "in.txt", Kind::Address);
    row.label = "inj1";
    row.format = "Dec";
    row.wrap = "No";
    EXPECT_EQ(Generate({row}),
              CallProcess("Register Injection", "inj1", "accessin(\"in.txt\", dec_mode, 16#20#, false, 8);"));
}

TEST(InjectionKdx, OperandsOfTheRegisterAndThePcValue) {
    struct Case {
        const char* what;
        CInjectionRow row;
        const char* call;
    };
    auto with = [](CInjectionRow row, std::string_view pc, bool codeSymbol, std::string sfr = {}) {
        row.pcValue = pc;
        row.facts.pcIsCodeSymbol = codeSymbol;
        row.facts.sfrName = std::move(sfr);
        return row;
    };
    // A PC value is written as 16#...# with its digits kept ("01A0"), as a bare name when it is a
    // code symbol, and as 16#0# when empty. Address and DataSymbol rows add the width and, at a
    // PC, use triggerin_gpr; the other two kinds use triggerin without a width. On demand both
    // groups use accessin.
    const Case cases[] = {
        {"empty PC value", with(Row("R1", "PC = ", "a.txt", Kind::PageRegister), "", false),
         "triggerin(\"a.txt\", hex_mode, R1, 16#0#, true);"},
        {"code label as PC", with(Row("R1", "PC = ", "a.txt", Kind::PageRegister), "main", true),
         "triggerin(\"a.txt\", hex_mode, R1, main, true);"},
        {"address without SFR at a PC", with(Row("20", "PC = ", "a.txt", Kind::Address), "01A0", false),
         "triggerin_gpr(\"a.txt\", hex_mode, 16#20#, 16#01A0#, true, 8);"},
        {"address the host names", with(Row("006", "PC = ", "a.txt", Kind::SfrAtAddress), "10", false, "PORTB"),
         "triggerin(\"a.txt\", hex_mode, PORTB, 16#10#, true);"},
        {"address the host names, on demand",
         with(Row("006", "Demand", "a.txt", Kind::SfrAtAddress), "", false, "PORTB"),
         "accessin(\"a.txt\", hex_mode, PORTB, true);"},
        {"program variable", with(Row("count", "PC = ", "a.txt", Kind::DataSymbol), "isr", true),
         "triggerin_gpr(\"a.txt\", hex_mode, count, isr, true, 8);"},
        {"program variable on demand", with(Row("count", "Demand", "a.txt", Kind::DataSymbol), "", false),
         "accessin(\"a.txt\", hex_mode, count, true, 8);"},
        // Only a trigger holding "Demand" drops the PC value; only one holding
        // "PC = " takes the trigger statement.
        {"typed trigger text", with(Row("R1", "Later", "a.txt", Kind::PageRegister), "5", false),
         "accessin(\"a.txt\", hex_mode, R1, 16#5#, true);"},
    };
    for (const Case& c : cases) EXPECT_EQ(Generate({c.row}), CallProcess("Register Injection", "", c.call)) << c.what;
}

TEST(InjectionKdx, ModesAndWrapFlags) {
    struct Case {
        const char* format;
        const char* wrap;
        const char* call;
    };
    // Both texts are compared exactly. Raw, Hex and KDX have modes of their own, and the other
    // formats tried here, the miscased "hex" included, come out as dec_mode. Only "Yes" gives
    // true: "yes", "Yes " with a space and the empty text give false.
    const Case cases[] = {
        {"Raw", "Yes", "accessin(\"a.txt\", binary_mode, R1, true);"},
        {"Hex", "No", "accessin(\"a.txt\", hex_mode, R1, false);"},
        {"KDX", "yes", "accessin(\"a.txt\", formatted_mode, R1, false);"},
        {"Dec", "", "accessin(\"a.txt\", dec_mode, R1, false);"},
        {"Pkt", "Yes ", "accessin(\"a.txt\", dec_mode, R1, false);"},
        {"hex", "Yes", "accessin(\"a.txt\", dec_mode, R1, true);"},
    };
    for (const Case& c : cases) {
        CInjectionRow row = Row("R1", "Demand", "a.txt", Kind::PageRegister);
        row.format = c.format;
        row.wrap = c.wrap;
        EXPECT_EQ(Generate({row}), CallProcess("Register Injection", "", c.call)) << c.format << "/" << c.wrap;
    }
}

TEST(InjectionKdx, LabelsAndCommentsLoseTheirLineBreaksAndPlaceholders) {
    CInjectionRow row = Row("R1", "Demand", "a.txt", Kind::PageRegister);
    // Line ends are dropped with no space in their place: "in\r\nj" becomes inj. A break left in
    // would split the header line, and the rest of a comment would stand outside its "//".
    row.label = "in\r\nj";
    row.comment = "first\nsecond";
    CInjectionRow plain = Row("R1", "PC = ", "b.txt", Kind::PageRegister);
    plain.pcValue = "0010";
    // The line end has to go before the text is compared with the placeholder; compared first,
    // "(optional)\r\n" would count as a real comment and be written.
    plain.comment = "(optional)\r\n";
    EXPECT_EQ(Generate({row, plain}),
              CallProcess("firstsecond", "inj", "accessin(\"a.txt\", hex_mode, R1, true);") +
                  CallProcess("Register Injection", "", "triggerin(\"b.txt\", hex_mode, R1, 16#0010#, true);"));
}

TEST(InjectionKdx, RowsWithoutAFileAreLeftOut) {
    CInjectionRow browse = Row("R1", "Demand", "Browse for Filename", Kind::PageRegister);
    // A message row with a file draws two seeds. Left out, it must draw none, or the seeds of
    // later message rows would move.
    CInjectionRow message = Row("RCREG", "Message", "Browse for Filename", Kind::PageRegister);
    CInjectionRow set = Row("R2", "Demand", "b.txt", Kind::PageRegister);
    CScriptedSeeds seeds({});
    CStringWriter out;
    GenerateInjectionKDX({{browse, message, set}}, seeds, out, 0);
    EXPECT_EQ(out.Text(), Lines({"// Register Injection", "process is", "begin",
                                 "    accessin(\"b.txt\", hex_mode, R2, true);", "    wait;", "end process;", ""}));
    EXPECT_EQ(seeds.Taken(), 0u);
}

// The message-based process of register RCREG at level 1, with seeds 17 and 32767.
std::vector<std::string> MessageProcess(const std::string& comment, const std::string& label, bool stopAtEnd) {
    // What the script does: blank and "//" lines are skipped, "wait" and "rand" lines pause, and
    // each pause sets new_packet. The first data line at the start or after a pause goes to
    // packetin with false and opens a packet; the lines after it go with true and are appended. So
    // two data lines, a wait and a third data line make two packets.
    std::vector<std::string> l = {
        "    // " + comment,
        "    " + (label.empty() ? "" : label + ": ") + "process is",
        "        file     data_file_RCREG  : text;",
        "        variable pkt_line_RCREG   : line;",
        "        variable status_RCREG     : file_open_status;",
        "        variable read_ok_RCREG    : boolean;",
        "        variable waitime_RCREG  : time;",
        "        variable rand_lower_RCREG,",
        "                 rand_upper_RCREG : integer;",
        "        variable rand_unit_RCREG  : string;",
        "        variable randime_RCREG  : time;",
        "        variable rand_seed1_RCREG : integer := 17;",
        "        variable rand_seed2_RCREG : integer := 32767;",
        "        variable packet_RCREG     : string;",
        "        variable dummy_RCREG      : integer;",
        "        variable new_packet_RCREG : boolean := true;",
        "    begin",
        "        file_open(status_RCREG, data_file_RCREG, \"frames.txt\", read_mode);",
        "        if status_RCREG == open_ok then",
        "            while endfile(data_file_RCREG) == false loop",
        "                readline(data_file_RCREG, pkt_line_RCREG);",
        "                // skip empty line and comment line",
        "                if match(pkt_line_RCREG, \"\") == true then // do nothing",
        "                elsif match(pkt_line_RCREG, \"//\") == true then // do nothing",
        "                else",
        "                    if match(pkt_line_RCREG, \"wait \") == true then",
        "                        read(pkt_line_RCREG, dummy_RCREG); // to consume 'wait' command",
        "                        read(pkt_line_RCREG, waitime_RCREG);",
        "                        wait for waitime_RCREG;",
        "                        new_packet_RCREG := true;",
        "                    elsif match(pkt_line_RCREG, \"rand \") == true then",
        "                        read(pkt_line_RCREG, dummy_RCREG); // to consume 'rand' command",
        "                        read(pkt_line_RCREG, rand_lower_RCREG);",
        "                        read(pkt_line_RCREG, rand_upper_RCREG);",
        "                        read(pkt_line_RCREG, rand_unit_RCREG);",
        "                        random_time(rand_lower_RCREG, rand_upper_RCREG, rand_unit_RCREG,",
        "                                    rand_seed1_RCREG, rand_seed2_RCREG, randime_RCREG);",
        "                        wait for randime_RCREG;",
        "                        new_packet_RCREG := true;",
        "                    else",
        "                        if new_packet_RCREG == true then",
        "                            packetin(pkt_line_RCREG, RCREG, false); // new packet",
        "                            wait until RCREG_packet_done;",
        "                            new_packet_RCREG := false;",
        "                        else",
        "                            packetin(pkt_line_RCREG, RCREG, true); // append to previous",
        "                            wait until RCREG_packet_done;",
        "                        end if;",
        "                    end if;",
        "                end if;",
        "            end loop;",
        "        else",
        "            file_close(data_file_RCREG);",
        "            wait;",
        "        end if;",
        "        file_close(data_file_RCREG);",
    };
    // With this wait the process halts after one pass through the file; without it, the text runs
    // from closing the file straight to the end of the process.
    if (stopAtEnd) l.push_back("        wait;");
    l.push_back("    end process" + (label.empty() ? "" : " " + label) + ";");
    l.push_back("");
    return l;
}

TEST(InjectionKdx, AMessageRowReadsItsPacketFileInsideTheSimulator) {
    CInjectionRow row = Row("RCREG", "Message", "frames.txt", Kind::PageRegister);
    row.format = "Pkt";
    row.wrap = "No";
    EXPECT_EQ(Generate({row}, 1, {17, 32767}), Lines(MessageProcess("Register Injection (message-based)", "", true)));
}

TEST(InjectionKdx, OnlyWrapNoStopsTheMessageProcessForGood) {
    // One-call rows turn wrapping on only for "Yes"; here only "No" turns it off. An empty or
    // miscased wrap text therefore means false in an accessin call, yet leaves a message process
    // without its final wait.
    for (const char* wrap : {"Yes", "", "no"}) {
        CInjectionRow row = Row("RCREG", "Message", "frames.txt", Kind::PageRegister);
        row.wrap = wrap;
        row.label = "uart";
        row.comment = "frames in";
        EXPECT_EQ(Generate({row}, 1, {17, 32767}), Lines(MessageProcess("frames in", "uart", false))) << wrap;
    }
}

TEST(InjectionKdx, EachMessageProcessTakesTheNextTwoSeeds) {
    CInjectionRow a = Row("RCREG", "Message", "a.txt", Kind::PageRegister);
    CInjectionRow b = Row("SSPBUF", "Message", "b.txt", Kind::PageRegister);
    // Seeds go out in row order, two per process: RCREG gets 1 and 2, SSPBUF 3 and 4. A row's
    // seeds thus depend on how many message rows stand before it.
    const std::string text = Generate({a, b}, 0, {1, 2, 3, 4});
    EXPECT_NE(text.find("variable rand_seed1_RCREG : integer := 1;\n"), std::string::npos);
    EXPECT_NE(text.find("variable rand_seed2_RCREG : integer := 2;\n"), std::string::npos);
    EXPECT_NE(text.find("variable rand_seed1_SSPBUF : integer := 3;\n"), std::string::npos);
    EXPECT_NE(text.find("variable rand_seed2_SSPBUF : integer := 4;\n"), std::string::npos);
    // Level 0: the frame starts at the margin.
    EXPECT_EQ(text.rfind("// Register Injection (message-based)\nprocess is\n    file     data_file_RCREG", 0), 0u);
}

TEST(InjectionKdx, ThePseudoRandomSequenceStaysInRangeAndFollowsItsSeed) {
    CPseudoRandom a(1), b(1), c(2);
    std::set<int> seen;
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const int x = a.Next();
        EXPECT_GE(x, 0);
        EXPECT_LE(x, CPseudoRandom::kMax);
        EXPECT_EQ(x, b.Next());
        // The || stops drawing from c after the first difference; until then c keeps step with a
        // and b.
        differs = differs || x != c.Next();
        seen.insert(x);
    }
    EXPECT_TRUE(differs);
    // Catches a source stuck in a short cycle, while leaving room for the repeats that 1000 draws
    // from a limited range bring.
    EXPECT_GT(seen.size(), 900u);
    // The sequence C's own example generator gives for seed 1.
    CPseudoRandom d(1);
    // Worked through: 1 * 1103515245 + 12345 = 1103527590, and divided by 65536 that is 16838. The
    // state carried on is 1103527590, not 16838, which is how the next draw comes to 5758.
    EXPECT_EQ(d.Next(), 16838);
    EXPECT_EQ(d.Next(), 5758);
}

}  // namespace
}  // namespace pulsebook
