// The Clock, Advanced, Register Injection and Register Trace generators on
// tables of several parts, written into every kind of writer: the serial
// string writer, the large writer (LF and CRLF) and the wide writer, the last
// three making the parts side by side. The expected text is built here row by
// row, one generation per row, carrying on what a generator numbers as it
// goes (unlabelled clocks, repeated labels, random seeds): a part boundary
// that lost, doubled or misnumbered a row shows as a difference.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/text_io.h"
#include "core/text_parts.h"
#include "platform/text.h"
#include "sheet/sheet_texts.h"
#include "sheets/advanced/advanced_kdx.h"
#include "sheets/clock/clock_kdx.h"
#include "sheets/injection/injection_kdx.h"
#include "sheets/trace/trace_kdx.h"

namespace pulsebook {
namespace {

// Enough rows for four parts and a short last one.
constexpr size_t kRows = 4 * kItemsPerPart + 700;

// Where two long texts first differ, as a line number and the two lines; empty when they are equal.
template <class Text>
std::string FirstDifference(const Text& got, const Text& expected) {
    if (got == expected) return {};
    size_t at = 0, line = 1;
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) {
        if (got[at] == '\n') ++line;
        ++at;
    }
    return "differs at line " + std::to_string(line) + " (sizes " + std::to_string(got.size()) + " and " +
           std::to_string(expected.size()) + ")";
}

// Runs generate(writer) into each writer, a fresh one each time; generate
// itself checks what else the run leaves behind (a counter, a random source).
template <class Generate>
void ExpectEveryWriterWrites(const std::string& expected, const Generate& generate) {
    {
        CStringWriter out;
        generate(out);
        EXPECT_EQ(FirstDifference(out.Text(), expected), "") << "string writer";
    }
    {
        CLargeTextWriter out;
        generate(out);
        EXPECT_EQ(FirstDifference(std::string(out.Text()), expected), "") << "large writer";
    }
    {
        CLargeTextWriter out(true);
        generate(out);
        EXPECT_EQ(FirstDifference(std::string(out.Text()), ToCrlf(expected)), "") << "large CRLF writer";
    }
    {
        CWideTextWriter out;
        generate(out);
        EXPECT_EQ(FirstDifference(std::u16string(out.Text()), Widen(expected)), "") << "wide writer";
    }
}

// Texts the snapshots view; they live as long as the test.
struct CTexts {
    std::deque<std::string> kept;
    std::string_view Keep(std::string text) { return kept.emplace_back(std::move(text)); }
};

TEST(GeneratorParts, ClockNumbersUnlabelledClocksAcrossParts) {
    static const char* const kBegins[] = {"At Start", "100 cyc", "40 cyc+", "PC = main", "RB1 is High", "PC = 01F4"};
    static const char* const kEnds[] = {"Never", "500 cyc", "60 cyc+", "PC = isr", "RB2 is Low"};
    CTexts texts;
    CClockSnapshot clocks;
    for (size_t r = 0; r < kRows; ++r) {
        CClockRow row;
        // Labelled, empty, or only line ends: the last two are named "clk_N".
        row.label = r % 3 == 0 ? texts.Keep("c" + std::to_string(r)) : r % 3 == 1 ? "" : "\r\n";
        row.pin = r % 7 == 3 ? "" : texts.Keep("RB" + std::to_string(r % 8));  // incomplete rows make no process
        row.initial = r % 2 ? "Low" : "High";
        row.lowCycles = texts.Keep(std::to_string(1 + r % 7));
        row.highCycles = texts.Keep(std::to_string(1 + r % 5));
        row.begin = kBegins[r % 6];
        row.end = kEnds[r % 5];
        row.comment = r % 4 ? "" : texts.Keep("clock \xC3\xA9 \"" + std::to_string(r) + "\"");
        row.beginOnCodeSymbol = row.begin == "PC = main";
        row.endOnCodeSymbol = row.end == "PC = isr";
        clocks.rows.push_back(row);
    }
    unsigned long long expectedCount = 5;
    std::string expected;
    for (const CClockRow& row : clocks.rows) {
        CStringWriter one;
        WriteClockProcesses(one, 1, CClockSnapshot{{row}}, expectedCount);
        expected += one.Text();
    }
    ASSERT_GT(expectedCount - 5, kItemsPerPart);  // unlabelled clocks in several parts
    // The processes' names, told apart from the generator: a label, or the next
    // clk_ number for a clock without one (a label of line ends only included).
    std::string names, expectedNames;
    unsigned long long unnamed = 5;
    for (size_t r = 0; r < kRows; ++r)
        if (r % 7 != 3)
            expectedNames += (r % 3 == 0 ? "c" + std::to_string(r) : "clk_" + std::to_string(++unnamed)) + "\n";
    for (size_t at = expected.find(": process is\n"); at != std::string::npos;
         at = expected.find(": process is\n", at + 1))
        names += expected.substr(expected.rfind(' ', at) + 1, at - expected.rfind(' ', at) - 1) + "\n";
    EXPECT_EQ(FirstDifference(names, expectedNames), "");
    ExpectEveryWriterWrites(expected, [&](CTextWriter& out) {
        unsigned long long count = 5;
        WriteClockProcesses(out, 1, clocks, count);
        EXPECT_EQ(count, expectedCount);
    });
}

TEST(GeneratorParts, AdvancedCountsRepeatedLabelsAcrossParts) {
    CTexts texts;
    CAdvancedSnapshot s;
    s.signalNames = {"RB0", "REG0", "NOSUCH"};
    s.signalFacts = {{CSignalType{7, 1}, false}, {CSignalType{120, 8}, false}, {}};
    // COND0..COND38 exist; COND39 is waited for but has no row.
    for (int c = 0; c < 39; ++c) {
        static const char* const kTypes[] = {"Pin", "SFR", "Any", "PC"};
        const std::string name = "COND" + std::to_string(c);
        s.conditions.push_back({texts.Keep(name),
                                kTypes[c % 4],
                                c % 4 == 0   ? "RB1"
                                : c % 4 == 3 ? "PC"
                                             : "REG1",
                                c % 2 ? "=" : "!=",
                                c % 4 == 3 ? "main" : "1",
                                c % 3 ? "5" : "",
                                "ms",
                                c % 5 ? "" : texts.Keep("on \xC3\xA9 " + name),
                                {CSignalType{c % 4 == 0 ? 7u : 120u, c % 4 == 0 ? 1u : 8u}, c % 4 == 3}});
    }
    const size_t triggers = 2 * kRows;  // about half make a process
    for (size_t t = 0; t < triggers; ++t) {
        const bool enabled = t % 2 == 0 || t % 7 == 1;
        const std::string_view condition = t % 11 == 0 ? "" : texts.Keep("COND" + std::to_string(t % 40));
        s.triggers.push_back(
            {enabled, condition, t % 4 == 0 ? "Cont" : "1x", t % 8 == 0 ? "" : "10", t % 3 ? "cyc" : "ms"});
        s.values.push_back(t % 3 == 0 ? "1" : t % 3 == 1 ? "X" : "");
        s.values.push_back(texts.Keep(std::to_string(t % 200)));
        s.values.push_back(t % 5 ? "" : "7");
    }
    // Row by row: each trigger alone, its label numbered as the n-th of its name.
    std::map<std::string, int, std::less<>> seen;
    std::string expected;
    size_t processes = 0;
    CAdvancedSnapshot one{s.signalNames, s.signalFacts, {}, {}, s.conditions};
    for (size_t t = 0; t < triggers; ++t) {
        one.triggers = {s.triggers[t]};
        one.values.assign(s.values.begin() + static_cast<ptrdiff_t>(3 * t),
                          s.values.begin() + static_cast<ptrdiff_t>(3 * t + 3));
        CStringWriter out;
        GenerateAdvancedKdx(one, out, 1);
        std::string text = out.Take();
        if (text.empty()) continue;
        ++processes;
        const std::string name(s.triggers[t].condition);
        if (const int n = ++seen[name]; n > 1) {
            const std::string label = name + "_" + std::to_string(n);
            for (const auto& [from, to] : {std::pair{name + ": process is\n", label + ": process is\n"},
                                           std::pair{"end process " + name + ";\n", "end process " + label + ";\n"}}) {
                const size_t at = text.find(from);
                ASSERT_NE(at, std::string::npos) << text;
                text.replace(at, from.size(), to);
            }
        }
        expected += text;
    }
    ASSERT_GT(processes, 3 * kItemsPerPart);
    ExpectEveryWriterWrites(expected, [&](CTextWriter& out) { GenerateAdvancedKdx(s, out, 1); });
}

TEST(GeneratorParts, InjectionDrawsTheSeedsInRowOrderAcrossParts) {
    using Kind = CRegisterFacts::Kind;
    CTexts texts;
    CInjectionSnapshot snapshot;
    for (size_t r = 0; r < kRows; ++r) {
        static const char* const kTriggers[] = {"Message", "Demand", "PC = "};
        CInjectionRow row{r % 2 ? texts.Keep("L" + std::to_string(r)) : "(optional)",
                          texts.Keep("R" + std::to_string(r % 10)),
                          kTriggers[r % 3],
                          r % 4 ? "1A" : "",
                          "8",
                          r % 5 == 4 ? kBrowseForFilename : texts.Keep("in" + std::to_string(r) + ".txt"),
                          r % 2 ? "Yes" : "No",
                          r % 3 == 0 ? "Pkt" : "Hex",
                          r % 4 ? "(optional)" : texts.Keep("inj \xC3\xA9 " + std::to_string(r)),
                          {}};
        row.facts.kind = r % 3 ? Kind::PageRegister : Kind::Address;
        row.facts.pcIsCodeSymbol = r % 8 == 1;
        snapshot.rows.push_back(row);
    }
    CPseudoRandom expectedSeeds(7);
    std::string expected;
    for (const CInjectionRow& row : snapshot.rows) {
        CStringWriter one;
        GenerateInjectionKDX({{row}}, expectedSeeds, one, 1);
        expected += one.Text();
    }
    const int nextSeed = expectedSeeds.Next();
    ExpectEveryWriterWrites(expected, [&](CTextWriter& out) {
        CPseudoRandom seeds(7);
        GenerateInjectionKDX(snapshot, seeds, out, 1);
        EXPECT_EQ(seeds.Next(), nextSeed);  // two seeds per message process, none more
    });
}

TEST(GeneratorParts, TraceWritesEveryRowOnceAcrossParts) {
    using Kind = CRegisterFacts::Kind;
    CTexts texts;
    CTraceSnapshot snapshot;
    for (size_t r = 0; r < kRows; ++r) {
        CTraceRow row{r % 2 ? texts.Keep("T" + std::to_string(r)) : "(optional)",
                      texts.Keep("R" + std::to_string(r % 10)),
                      r % 3 ? "Demand" : "PC = ",
                      r % 4 ? "2B" : "",
                      "16",
                      r % 5 == 4 ? kBrowseForFilename : texts.Keep("out" + std::to_string(r) + ".txt"),
                      r % 2 ? "Hex" : "Raw",
                      r % 4 ? "(optional)" : texts.Keep("trace \xC3\xA9 " + std::to_string(r)),
                      {}};
        row.facts.kind = r % 3 ? Kind::PageRegister : Kind::DataSymbol;
        snapshot.rows.push_back(row);
    }
    std::string expected;
    for (const CTraceRow& row : snapshot.rows) {
        CStringWriter one;
        GenerateTraceKDX({{row}}, one, 1);
        expected += one.Text();
    }
    ExpectEveryWriterWrites(expected, [&](CTextWriter& out) { GenerateTraceKDX(snapshot, out, 1); });
}

}  // namespace
}  // namespace pulsebook
