// The Register Trace generator from snapshots built here: no grid, no host.
// Each case compares the whole text written.
#include "sheets/trace/trace_kdx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pulsebook {
namespace {

using Kind = CRegisterFacts::Kind;

// Builds a row ready to be written: it has a file, and its label and comment hold the placeholder,
// so the process gets no label and the title Register Trace. The width 8 reaches the call only
// when the operand is not an SFR.
CTraceRow Row(std::string_view reg, std::string_view trigger, std::string_view pc, Kind kind) {
    CTraceRow row{"(optional)", reg, trigger, pc, "8", "out.txt", "Hex", "(optional)", {}};
    row.facts.kind = kind;
    return row;
}

// Puts the rows in one snapshot and returns all the text written for them. The default level 1
// indents by four spaces, which is what CallProcess expects.
std::string Generate(const std::vector<CTraceRow>& rows, int level = 1) {
    CStringWriter out;
    GenerateTraceKDX({rows}, out, level);
    return out.Take();
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

// The expected text of one process at level 1. The label trc1 gives "trc1: process is" and "end
// process trc1;", an empty one leaves out both. The closing empty line belongs to the process, so
// the texts of several rows can simply be joined.
std::string CallProcess(const std::string& comment, const std::string& label, const std::string& call) {
    return Lines({"    // " + comment, "    " + (label.empty() ? "" : label + ": ") + "process is", "    begin",
                  "        " + call, "        wait;", "    end process" + (label.empty() ? "" : " " + label) + ";",
                  ""});
}

TEST(TraceKdx, TheCallOfEachKindOfRow) {
    struct Case {
        const char* what;
        CTraceRow row;
        const char* call;
    };
    // Changes a copy of the row. With the flag the PC text goes out as a bare name, main; without
    // it 1A becomes 16#1A#.
    auto pcLabel = [](CTraceRow row) {
        row.facts.pcIsCodeSymbol = true;
        return row;
    };
    // The name replaces the address and the width goes: 019 is written as TXREG, while 20 without
    // a name becomes 16#20# followed by 8.
    auto sfrAt = [](CTraceRow row, const char* name) {
        row.facts.sfrName = name;
        return row;
    };
    const Case cases[] = {
        {"on demand on an SFR: three arguments", Row("R1", "Demand", "", Kind::PageRegister),
         "accessout(\"out.txt\", hex_mode, R1);"},
        {"at a PC value on an SFR", Row("R1", "PC = ", "1A", Kind::PageRegister),
         "triggerout(\"out.txt\", hex_mode, R1, 16#1A#);"},
        {"at an empty PC value", Row("R1", "PC = ", "", Kind::PageRegister),
         "triggerout(\"out.txt\", hex_mode, R1, 16#0#);"},
        {"at a code label", pcLabel(Row("R1", "PC = ", "main", Kind::PageRegister)),
         "triggerout(\"out.txt\", hex_mode, R1, main);"},
        {"an address without SFR at a PC value", Row("20", "PC = ", "1A", Kind::Address),
         "triggerout_gpr(\"out.txt\", hex_mode, 16#20#, 16#1A#, 8);"},
        {"an address without SFR on demand", Row("20", "Demand", "", Kind::Address),
         "accessout(\"out.txt\", hex_mode, 16#20#, 8);"},
        {"an address the host names", sfrAt(Row("019", "Demand", "", Kind::SfrAtAddress), "TXREG"),
         "accessout(\"out.txt\", hex_mode, TXREG);"},
        {"a program variable keeps its name", pcLabel(Row("count", "PC = ", "isr", Kind::DataSymbol)),
         "triggerout_gpr(\"out.txt\", hex_mode, count, isr, 8);"},
    };
    for (const Case& c : cases) EXPECT_EQ(Generate({c.row}), CallProcess("Register Trace", "", c.call)) << c.what;
}

TEST(TraceKdx, ModesLabelsCommentsAndRowsWithoutAFile) {
    CTraceRow raw = Row("R1", "Demand", "", Kind::PageRegister);
    raw.format = "Raw";
    raw.label = "trc\n1";
    raw.comment = "port\r\nlog";
    CTraceRow browse = Row("R2", "Demand", "", Kind::PageRegister);
    browse.file = "Browse for Filename";
    CTraceRow kdx = Row("R3", "Demand", "", Kind::PageRegister);
    kdx.format = "KDX";
    CTraceRow dec = Row("R4", "Demand", "", Kind::PageRegister);
    dec.format = "Dec";
    dec.comment = "(optional)";
    EXPECT_EQ(Generate({raw, browse, kdx, dec}),
              CallProcess("portlog", "trc1", "accessout(\"out.txt\", binary_mode, R1);") +
                  CallProcess("Register Trace", "", "accessout(\"out.txt\", formatted_mode, R3);") +
                  CallProcess("Register Trace", "", "accessout(\"out.txt\", dec_mode, R4);"));
    // Level 0: at the margin.
    EXPECT_EQ(Generate({kdx}, 0),
              Lines({"// Register Trace", "process is", "begin", "    accessout(\"out.txt\", formatted_mode, R3);",
                     "    wait;", "end process;", ""}));
}

}  // namespace
}  // namespace pulsebook
