// The Clock page's processes, section and program names, from rows a user
// filled in: whole process texts, the configuration unit's labels, the
// workbook section through save and load, and the host's symbol events.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "component/workbook_dlg.h"
#include "core/notation.h"
#include "core/testbench.h"
#include "platform/file_io.h"
#include "sheet/sheet_texts.h"
#include "sheet/undo_stack.h"
#include "tests/sheets/clock/clock_fixture.h"

namespace pulsebook {
namespace {

using test::CClockFixture;
using test::Lines;
using P = CClockPage;

constexpr int B = P::kColBegin;
constexpr int E = P::kColEnd;

// Row `row` on `pin`, low and high for 2 and 3 cycles, from "At Start" until "Never".
void FillPlain(CClockFixture& f, int row, const std::string& pin, const std::string& label = "",
               const std::string& comment = "", const std::string& initial = "Low") {
    f.Fill(row, pin, initial, "2", "3", label, comment);
    f.TakeUp(row, B);
    f.TakeUp(row, E);
}

// An inserted row is a new empty row above the current one: the rows below
// keep their texts and their processes, and the index of their pins follows
// them, so a pin of a moved row is still taken.
TEST(ClockPage, InsertRowKeepsTheRowsBelowWithTheirPins) {
    CClockFixture f;
    FillPlain(f, 1, "RB0", "one");
    FillPlain(f, 2, "RB1", "two");
    const std::string before = f.Generate();
    ASSERT_TRUE(f.Grid().UserMoveTo(2, P::kColLabel));
    ASSERT_TRUE(f.component->Dialog().InsertRowCommand());
    EXPECT_EQ(f.Current(), std::make_pair(2, int(P::kColLabel)));
    EXPECT_EQ(f.Text(2, P::kColPin), "");
    EXPECT_EQ(f.Text(3, P::kColPin), "RB1");
    EXPECT_EQ(f.Text(3, P::kColLabel), "two");
    EXPECT_EQ(f.Generate(), before);
    EXPECT_EQ(f.Grid().FindRow("RB1", P::kColPin), 3);
    EXPECT_EQ(f.Page().SteeredRow(), 2);
}

TEST(ClockPage, AtStartAndNeverLoopForeverWithTheCommentReported) {
    CClockFixture f;
    EXPECT_FALSE(f.Page().HasData());
    FillPlain(f, 1, "RB0", "sclk", "the \"fast\" one");
    EXPECT_TRUE(f.Page().HasData());
    EXPECT_EQ(f.Generate(), Lines({
                                "    // the \"fast\" one",
                                "    sclk: process is",
                                "    begin",
                                "        report \"the \"\"fast\"\" one\";",
                                "        loop",
                                "            RB0 <= '0';",
                                "            wait for 2 ic;",
                                "            RB0 <= '1';",
                                "            wait for 3 ic;",
                                "        end loop;",
                                "        RB0 <= '1';",
                                "    end process sclk;",
                                "",
                            }));
}

TEST(ClockPage, AbsoluteBeginAndAnEndFromTheClockStart) {
    CClockFixture f;
    f.Fill(1, "RC1", "High", "4", "6", "burst");
    f.SetCycles(1, B, "100", false);
    f.SetCycles(1, E, "50", true);
    EXPECT_EQ(f.Generate(0), Lines({
                                 "burst: process is",
                                 "    variable burst_end: cycle;",
                                 "begin",
                                 "    wait for 100 ic;",
                                 "    burst_end:= 50 ic + 100 ic;",
                                 "    loop",
                                 "        RC1 <= '1';",
                                 "        if burst_end - now() < 6 ic then",
                                 "            wait for burst_end - now();",
                                 "        else",
                                 "            wait for 6 ic;",
                                 "        end if;",
                                 "        exit when now() >= burst_end;",
                                 "        RC1 <= '0';",
                                 "        if burst_end - now() < 4 ic then",
                                 "            wait for burst_end - now();",
                                 "        else",
                                 "            wait for 4 ic;",
                                 "        end if;",
                                 "        exit when now() >= burst_end;",
                                 "    end loop;",
                                 "    RC1 <= '0';",
                                 "    wait;",
                                 "end process burst;",
                                 "",
                             }));
    // Counted after the last clock instead: the end is counted from now, and
    // the process ends without a wait.
    ASSERT_TRUE(f.Grid().UserMoveTo(1, B));
    ASSERT_TRUE(f.Combo(IDC_BEGIN_CYCLES_FROM).UserChoose(1));
    ASSERT_EQ(f.Text(1, B), "100 cyc+");
    const std::string text = f.Generate(0);
    EXPECT_NE(text.find("    wait for 100 ic;\n    burst_end:= 50 ic + now();\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    RC1 <= '0';\nend process burst;\n"), std::string::npos) << text;
}

TEST(ClockPage, UnnamedClocksCountOnForTheLifeOfTheComponent) {
    CClockFixture f;
    FillPlain(f, 1, "RB0");
    FillPlain(f, 2, "RB1", "named");
    FillPlain(f, 3, "RB2");
    f.Fill(4, "RB3", "", "", "");  // incomplete: no process, no number
    auto names = [&] {
        std::string found;
        const std::string text = BuildTestbenchText(f.Module());
        for (const char* name : {"clk_1", "clk_2", "clk_3", "clk_4", "clk_5", "named"})
            if (text.find(std::string("    ") + name + ": process is\n") != std::string::npos)
                found += std::string(name) + " ";
        return found;
    };
    EXPECT_EQ(names(), "clk_1 clk_2 named ");
    EXPECT_EQ(names(), "clk_3 clk_4 named ");
    // A cleared workbook does not start the count again.
    f.component->Dialog().NewCommand();
    FillPlain(f, 1, "RB0");
    EXPECT_NE(f.Generate().find("    clk_5: process is\n"), std::string::npos);
}

TEST(ClockPage, ProgramCounterOnASymbolAndOnAnAddress) {
    CClockFixture f;
    f.Fill(1, "RB0", "Low", "2", "3", "sclk");
    f.ChoosePc(1, B, "main");
    f.TypePc(1, E, "1f4");
    ASSERT_EQ(f.Text(1, E), "PC = 01F4");
    const std::string text = BuildTestbenchText(f.Module());
    // The symbol is a shared label of the configuration unit; the address is not.
    EXPECT_EQ(text.substr(0, text.find("end configuration;")),
              "\nconfiguration for \"demo8\" is\n    shared label main;\n");
    EXPECT_NE(text.find(Lines({
                  "    sclk: process is",
                  "    begin",
                  "        wait until PC == main;",
                  "        loop",
                  "            RB0 <= '0';",
                  "            wait until PC == 16#01F4# for 2 ic;",
                  "            exit when PC == 16#01F4#;",
                  "            RB0 <= '1';",
                  "            wait until PC == 16#01F4# for 3 ic;",
                  "            exit when PC == 16#01F4#;",
                  "        end loop;",
                  "        RB0 <= '1';",
                  "    end process sclk;",
                  "",
              })),
              std::string::npos)
        << text;
}

TEST(ClockPage, PinConditionsStartAndStop) {
    CClockFixture f;
    f.Fill(1, "RB0", "High", "1", "1", "gated");
    f.SetPinLevel(1, B, "RA4", "High");
    f.SetPinLevel(1, E, "RA5", "Low");
    EXPECT_EQ(f.Generate(), Lines({
                                "    gated: process is",
                                "    begin",
                                "        wait until RA4 == '1';",
                                "        loop",
                                "            RB0 <= '1';",
                                "            wait until RA5 == '0' for 1 ic;",
                                "            exit when RA5 == '0';",
                                "            RB0 <= '0';",
                                "            wait until RA5 == '0' for 1 ic;",
                                "            exit when RA5 == '0';",
                                "        end loop;",
                                "        RB0 <= '0';",
                                "    end process gated;",
                                "",
                            }));
    LabelSet labels;
    f.Page().CollectCodeLabels(labels);
    EXPECT_TRUE(labels.empty());
}

TEST(ClockSectionOfThePage, SavedLoadedAndSavedAgainTheSame) {
    CClockFixture f;
    FillPlain(f, 1, "RB0", "sclk", "at once", "High");
    f.Fill(2, "RB1", "Low", "7", "8");
    f.ChoosePc(2, B, "cyclic_isr");
    f.SetCycles(2, E, "30", true);
    f.Fill(3, "RB2", "Low", "1", "1", "", "--");
    f.SetPinLevel(3, B, "RA0", "High");
    f.TypePc(3, E, "ff");
    ASSERT_TRUE(f.Page().IsDirty());
    const std::string saved = f.Section();
    EXPECT_FALSE(f.Page().IsDirty());
    EXPECT_EQ(saved, Lines({
                         "## CLOCK", "sclk", "RB0", "Always",          "Never",     "High", "3", "2", "at once",
                         "--",       "",     "RB1", "PC = cyclic_isr", "30 cyc+",   "Low",  "8", "7", "",
                         "--",       "",     "RB2", "RA0 is High",     "PC = 00FF", "Low",  "1", "1", "--",
                         "--",       "&",
                     }));
    const std::string generated = f.Generate();
    EXPECT_NE(generated.find("        wait until PC == cyclic_isr;\n"), std::string::npos) << generated;

    CClockFixture other;
    ASSERT_TRUE(other.Load(saved + "## STIMULUSFILE\n&\n"));
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(other.RowTexts(r), f.RowTexts(r)) << r;
    EXPECT_EQ(other.Text(1, B), "At Start");
    EXPECT_FALSE(other.Page().IsDirty());
    EXPECT_EQ(other.Section(), saved);
    // The name with "cyc" and "ic" in it reaches the process unchanged, and
    // the unnamed clock is the first this component numbers.
    EXPECT_EQ(other.Generate(), generated);
}

TEST(ClockSectionOfThePage, LoadingRewritesOlderCountsAndShowsTheFirstRow) {
    CClockFixture f;
    FillPlain(f, 1, "RC7", "old");  // replaced by the load
    const std::string section = Lines({
        "## CLOCK", "a",   "RB0",          "100 ic+",     "Always", "Low", "3", "2", "",   "--",
        "b",        "RB1", "PC = tick_ic", "RB4 is High", "High",   "1",   "1", "",  "--", "&",
    });
    // Every format version reads the one layout.
    for (const char* version : {format::kOldest, format::kOldLayout, format::kNoAsynch, format::kCurrent}) {
        SCOPED_TRACE(version);
        ASSERT_TRUE(f.Load(section, version));
        EXPECT_EQ(f.RowTexts(1), (std::vector<std::string>{"a", "RB0", "Low", "2", "3", "100 cyc+", "At Start", ""}));
        EXPECT_EQ(f.Text(2, B), "PC = tick_ic");
        EXPECT_EQ(f.Text(2, E), "RB4 is High");
        EXPECT_EQ(f.Page().LastUsedRow(), 2);
        EXPECT_FALSE(f.Page().IsLabelUsed("old", -1));
        EXPECT_TRUE(f.Page().IsLabelUsed("b", -1));
        EXPECT_EQ(f.Grid().Rows(), 8);
        EXPECT_EQ(std::pair(f.Grid().CurrentRow(), f.Page().GroupRow()), std::pair(1, 1));
        EXPECT_TRUE(f.Radio(IDC_BEGIN_CYCLE).IsChecked());
        EXPECT_EQ(f.Edit(IDC_BEGIN_CYCLES).Text(), "100");
        EXPECT_EQ(f.Combo(IDC_BEGIN_CYCLES_FROM).CurSel(), 1);
        EXPECT_TRUE(f.Radio(IDC_END_NEVER).IsChecked());  // "At Start" is no stop condition
    }
}

// A file can hold texts the groups never write. The groups show such a text
// as the process takes it: a stop on a pin that the process makes is not
// shown as "Never", and a text the process ignores is not shown as a count.
TEST(ClockSectionOfThePage, TheGroupsShowALoadedConditionAsTheProcessTakesIt) {
    CClockFixture f;
    ASSERT_TRUE(f.Load(Lines({
        "## CLOCK", "a",   "RB0",        "Always", "RB4 is  High", "Low", "3", "2", "",   "--",
        "b",        "RB1", "5 ic+ 3 ic", "Never",  "Low",          "3",   "2", "",  "--", "&",
    })));
    ASSERT_TRUE(f.Grid().UserMoveTo(1, P::kColLabel));
    EXPECT_TRUE(f.Radio(IDC_END_PIN).IsChecked());
    EXPECT_EQ(f.Combo(IDC_END_PIN_NAME).Text(), "RB4");
    EXPECT_EQ(f.Combo(IDC_END_PIN_LEVEL).Text(), "High");
    ASSERT_TRUE(f.Grid().UserMoveTo(2, P::kColLabel));
    EXPECT_TRUE(f.Radio(IDC_BEGIN_AT_START).IsChecked());
    EXPECT_EQ(f.Edit(IDC_BEGIN_CYCLES).Text(), "");

    const std::string text = f.Generate(0);
    EXPECT_NE(text.find("        exit when RB4 == '1';\n"), std::string::npos) << text;
    const std::string second = text.substr(text.find("b: process is"));
    EXPECT_NE(second.find("begin\n    loop\n"), std::string::npos) << "no begin wait: " << second;
}

TEST(ClockSectionOfThePage, RowsAreSuppliedAsTypingWouldAndAMissingSectionChangesNothing) {
    CClockFixture f;
    std::string section = "## CLOCK\n";
    for (int i = 0; i < 15; ++i) section += Lines({"", "RB0", "Always", "Never", "Low", "1", "1", "", "--"});
    ASSERT_TRUE(f.Load(section + "&\n"));
    EXPECT_EQ(f.Grid().Rows(), 28);  // eight, then ten at a time while fewer than row + 4
    EXPECT_EQ(f.Page().LastUsedRow(), 15);

    CLineReader in("## STIMULUSFILE\n&\n");
    EXPECT_FALSE(f.Page().LoadSection(in, SectionLayout::ClockCurrent));
    EXPECT_EQ(in.Position(), 0u);
    EXPECT_EQ(f.Page().LastUsedRow(), 15);
    CLineReader other(section);
    EXPECT_FALSE(f.Page().LoadSection(other, SectionLayout::TraceCurrent));
    EXPECT_EQ(other.Position(), 0u);
}

TEST(ClockSectionOfThePage, TheWorkbookFileCarriesTheClocks) {
    test::CScratchDir dir;
    std::string saved;
    {
        CClockFixture f;
        FillPlain(f, 1, "RB0", "sclk");
        ASSERT_TRUE(SaveWorkbook(f.Module(), dir.File("w.sbs")));
        saved = dir.Read("w.sbs");
    }
    EXPECT_NE(saved.find("## ADVPINREGACTIONS\r\n--\r\n&\r\n--\r\nCOND1\r\nAny\r\n\r\n\r\n\r\n\r\n\r\n\r\n--\r\n&\r\n"
                         "## CLOCK\r\nsclk\r\nRB0\r\nAlways\r\nNever\r\nLow\r\n3\r\n2\r\n\r\n--\r\n&\r\n"
                         "## STIMULUSFILE\r\n"),
              std::string::npos)
        << saved;
    CClockFixture f;
    ASSERT_TRUE(LoadWorkbook(f.Module(), dir.File("w.sbs")));
    EXPECT_EQ(f.Text(1, P::kColLabel), "sclk");
    EXPECT_EQ(f.Text(1, B), "At Start");

    // The oldest layout has a configuration section first, which the file skips.
    dir.Write("old.sbs",
              "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1\r\n## FORMAT:  v1.10.00\r\n"
              "## DEVICE:  DEMO8\r\n\r\n## CONFIG\r\n## CLOCK\r\n&\r\n"
              "## CLOCK\r\nold\r\nRB5\r\n20 ic\r\nNever\r\nHigh\r\n1\r\n1\r\n\r\n--\r\n&\r\n");
    ASSERT_TRUE(LoadWorkbook(f.Module(), dir.File("old.sbs")));
    EXPECT_EQ(f.RowTexts(1), (std::vector<std::string>{"old", "RB5", "High", "1", "1", "20 cyc", "Never", ""}));
}

TEST(ClockNames, SymbolsGoneFromTheProgramResetTheirConditions) {
    CClockFixture f;
    f.Fill(1, "RB0", "Low", "1", "1");
    f.ChoosePc(1, B, "isr");
    f.TypePc(1, E, "1f4");
    f.Fill(2, "RB1", "Low", "1", "1");
    f.ChoosePc(2, B, "main");
    f.ChoosePc(2, E, "read_adc");
    ASSERT_TRUE(f.Grid().UserMoveTo(1, P::kColLabel));
    ASSERT_TRUE(f.Radio(IDC_BEGIN_PC).IsChecked());

    // The program is rebuilt: "isr" and "read_adc" are gone, "reset" is new.
    f.host->SetSymbols({{"main", 6, 0}, {"reset", 7, 0}});
    f.host->RaiseHostEvent(6);
    EXPECT_EQ(f.Text(1, B), "At Start");
    EXPECT_EQ(f.Text(1, E), "PC = 01F4");  // an address is no symbol that could go
    EXPECT_EQ(f.Text(2, B), "PC = main");
    EXPECT_EQ(f.Text(2, E), "Never");
    // The groups show row 1 again: Begin on its first option with no value open.
    EXPECT_TRUE(f.Radio(IDC_BEGIN_AT_START).IsChecked());
    EXPECT_EQ(f.EnabledIn(B), (std::vector<int>{IDC_BEGIN_AT_START, IDC_BEGIN_PC, IDC_BEGIN_CYCLE, IDC_BEGIN_PIN}));
    EXPECT_EQ(f.Combo(IDC_END_PC_VALUE).Text(), "01F4");
    for (int id : {IDC_BEGIN_PC_VALUE, IDC_END_PC_VALUE}) {
        std::vector<std::string> items;
        for (const auto& item : f.Combo(id).Items()) items.push_back(item.text);
        EXPECT_EQ(items, (std::vector<std::string>{"main", "reset"}));
    }
    LabelSet labels;
    f.Page().CollectCodeLabels(labels);
    EXPECT_EQ(labels, (LabelSet{"main"}));
}

TEST(ClockPage, IsATabOfTheStandardComponent) {
    CBenchEmbedding embedding({.device = test::DemoDevice()},
                              [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); });
    CPulsebookDlg& component = *embedding.As<CPulsebookDlg>();
    CWorkbookDlg& dialog = component.Dialog();
    std::vector<std::string> captions;
    for (int i = 0; i < dialog.TabCount(); ++i) captions.push_back(dialog.TabCaption(i));
    EXPECT_EQ(captions, (std::vector<std::string>{"Asynch", "Pin / Register Actions", "Advanced Pin / Register",
                                                  "Clock Stimulus", "Register Injection", "Register Trace"}));
    dialog.SelectTab(3);
    EXPECT_EQ(dialog.HelpTopic(), 1304);
    auto* page = dynamic_cast<CClockPage*>(component.Module().Page(PageId::Clock));
    ASSERT_NE(page, nullptr);
    // Ctrl+Enter adds no line break to a cell.
    CGrid& grid = page->Sheet().Grid();
    ASSERT_TRUE(grid.UserBeginEdit(1, P::kColLabel));
    ASSERT_TRUE(grid.UserType("a"));
    ASSERT_TRUE(grid.UserPressKey(kKeyReturn, kCtrl));
    ASSERT_TRUE(grid.UserType("b"));
    ASSERT_TRUE(grid.UserPressKey(kKeyReturn));
    EXPECT_EQ(grid.Text(1, P::kColLabel), "ab");
}

TEST(ClockPage, ClearPageEmptiesEverythingAndNothingIsGeneratedBeforeCreate) {
    CClockFixture f;
    FillPlain(f, 1, "RB0", "sclk");
    f.SetCycles(1, E, "5", false);
    f.Page().ClearPage();
    EXPECT_FALSE(f.Page().HasData());
    EXPECT_FALSE(f.Page().IsDirty());
    EXPECT_EQ(f.Grid().Rows(), 8);
    EXPECT_EQ(f.RowTexts(1), std::vector<std::string>(8));
    EXPECT_FALSE(f.Page().IsLabelUsed("sclk", -1));
    EXPECT_TRUE(f.Radio(IDC_END_NEVER).IsChecked());
    EXPECT_TRUE(f.EnabledIn(E).empty());
    EXPECT_EQ(f.Generate(), "");
    EXPECT_EQ(f.Section(), "## CLOCK\n&\n");

    CModule module;
    auto page = CreateStandardPage(PageId::Clock, module);
    CStringWriter out;
    EXPECT_FALSE(page->GenerateKDX(out, 1));
    EXPECT_FALSE(page->HasData());
    EXPECT_EQ(out.Text(), "");
}

// ---- the check

TEST(ClockFindings, RowsTheTestbenchLeavesOutAndClocksThatNeverAdvance) {
    const std::string loops =
        "loop-without-time: Low Cycles and High Cycles are both 0: the clock toggles for ever at one moment of "
        "simulated time";
    const std::string leftOut = "; the testbench leaves the clock out";
    struct {
        const char* what;
        std::function<void(CClockFixture&)> fill;
        std::vector<std::string> findings;
    } cases[] = {
        {"a complete clock", [](CClockFixture& f) { FillPlain(f, 1, "RB0"); }, {}},
        {"an empty row between two clocks",
         [](CClockFixture& f) {
             FillPlain(f, 1, "RB0");
             FillPlain(f, 3, "RB1");
         },
         {}},
        {"counts without conditions",
         [](CClockFixture& f) { f.Fill(1, "RB0", "Low", "2", "3"); },
         {"CLOCK row 1 not-ready: not ready: no Begin, End" + leftOut}},
        {"a pin and a condition alone",
         [](CClockFixture& f) {
             f.Fill(1, "RB0", "", "", "");
             f.TakeUp(1, B);
         },
         {"CLOCK row 1 not-ready: not ready: no Initial, Low Cycles, High Cycles, End" + leftOut}},
        {"both counts 0",
         [](CClockFixture& f) {
             f.Fill(1, "RB0", "High", "0", "0");
             f.TakeUp(1, B);
             f.TakeUp(1, E);
         },
         {"CLOCK row 1 " + loops}},
        {"one count 0",
         [](CClockFixture& f) {
             f.Fill(1, "RB0", "High", "0", "1");
             f.TakeUp(1, B);
             f.TakeUp(1, E);
         },
         {}},
        {"several, in row order",
         [](CClockFixture& f) {
             f.Fill(1, "RB0", "Low", "0", "0");
             f.TakeUp(1, B);
             f.TakeUp(1, E);
             FillPlain(f, 2, "RB1");
             f.Fill(3, "RB2", "Low", "1", "1");
         },
         {"CLOCK row 1 " + loops, "CLOCK row 3 not-ready: not ready: no Begin, End" + leftOut}},
    };
    for (const auto& c : cases) {
        CClockFixture f;
        c.fill(f);
        EXPECT_EQ(f.Findings(), c.findings) << c.what;
    }
}

// The names of the processes in a generated text, in order.
std::vector<std::string> GeneratedNames(const std::string& text) {
    std::vector<std::string> names;
    const std::string marker = ": process is\n";
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        const size_t lineEnd = text.rfind('\n', at);
        const size_t start = lineEnd == std::string::npos ? 0 : lineEnd + 1;
        names.push_back(std::string(TrimBlanks(std::string_view(text).substr(start, at - start))));
    }
    return names;
}

std::vector<std::string> NamesOnly(const std::vector<CProcessName>& names) {
    std::vector<std::string> out;
    for (const CProcessName& n : names) out.push_back(n.name);
    return out;
}

TEST(ClockFindings, ProcessNamesAreTheOnesTheNextGenerationGives) {
    CClockFixture f;
    // A typed label never holds the cell's placeholder text, a workbook file's
    // may: to the generator it is a label like any other.
    ASSERT_TRUE(f.Load(Lines({
        "## CLOCK", "sclk",   "RB0",    "Always", "Never", "Low", "1",  "1",  "",   "--",
        "",         "RB1",    "Always", "Never",  "Low",   "1",   "1",  "",   "--", kOptionalHint,
        "RB2",      "Always", "Never",  "Low",    "1",     "1",   "",   "--", "",   "RB3",
        "Always",   "Never",  "Low",    "",       "1",     "",    "--",  // incomplete: no process, no number
        "",         "RB4",    "Always", "Never",  "Low",   "1",   "1",  "",   "--", "&",
    })));
    EXPECT_EQ(f.ProcessNames(), (std::vector<std::string>{"CLOCK row 1 sclk", "CLOCK row 2 clk_1 (made up)",
                                                          "CLOCK row 3 (optional)", "CLOCK row 5 clk_2 (made up)"}));
    EXPECT_EQ(f.ProcessNames(), f.ProcessNames()) << "asking moves no counter";
    for (int generation = 0; generation < 2; ++generation) {
        const std::vector<std::string> predicted = NamesOnly(f.Page().ProcessNames());
        EXPECT_EQ(predicted, GeneratedNames(f.Generate())) << generation;
    }
    EXPECT_EQ(NamesOnly(f.Page().ProcessNames()), (std::vector<std::string>{"sclk", "clk_5", "(optional)", "clk_6"}));
}

// Three clocks, each with its own Begin or End condition, filled in `order`
// (indexes into the clocks) from row 1 on.
void FillClocks(CClockFixture& f, const std::vector<int>& order) {
    for (size_t k = 0; k < order.size(); ++k) {
        const int row = static_cast<int>(k) + 1;
        switch (order[k]) {
            case 0: FillPlain(f, row, "RB0", "one"); break;
            case 1:
                FillPlain(f, row, "RB1", "two", "late");
                f.SetCycles(row, B, "100", false);
                break;
            default:
                FillPlain(f, row, "RB2", "three", "", "High");
                f.SetCycles(row, E, "50", true);
                break;
        }
    }
}

// A clock dragged by its row number leaves the page as loading its rows saved
// in the new order leaves it: the groups show the current row's conditions
// and the labels are known at their new rows. One undo step, undone and redone
// to the saved text byte for byte.
TEST(ClockEdit, RowsMoveByTheirRowNumberAsIfLoadedInTheNewOrder) {
    struct Case {
        int row, position;
        std::vector<int> order;  // the clocks, in the order the drag leaves them
    };
    const Case cases[] = {{3, 1, {2, 0, 1}}, {1, 3, {1, 2, 0}}, {2, 1, {1, 0, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + " to " + std::to_string(c.position));
        CClockFixture f;
        CGrid& g = f.Grid();
        CUndoStack& undo = f.component->Dialog().Undo();  // the workbook's, telling the page what it gave back
        FillClocks(f, {0, 1, 2});
        f.TakeUp(c.row, B);
        const std::string shownBegin = f.Edit(IDC_BEGIN_CYCLES).Text();
        const std::string before = f.Section();

        CClockFixture typed;
        FillClocks(typed, c.order);
        CClockFixture loaded;
        ASSERT_TRUE(loaded.Load(typed.Section()));

        const size_t steps = undo.UndoCount();
        ASSERT_TRUE(g.UserDragRow(c.row, c.position));
        EXPECT_EQ(undo.UndoCount(), steps + 1);
        EXPECT_EQ(f.Section(), loaded.Section());
        EXPECT_EQ(f.Current().first, c.position) << "the current row goes with the row";
        EXPECT_EQ(f.Edit(IDC_BEGIN_CYCLES).Text(), shownBegin);
        EXPECT_EQ(f.Findings(), loaded.Findings());
        // The label index follows: the moved row's label is its own, and is taken elsewhere.
        const std::string label = f.Text(c.position, P::kColLabel);
        EXPECT_TRUE(g.UserEdit(c.position, P::kColLabel, label));
        EXPECT_EQ(f.Text(c.position, P::kColLabel), label);
        f.ui.ClearRecords();
        const int other = c.position == 1 ? 2 : 1;
        EXPECT_TRUE(g.UserEdit(other, P::kColLabel, label));
        EXPECT_FALSE(f.ui.Boxes().empty()) << "a label held by the moved row is refused elsewhere";

        while (undo.UndoCount() > steps) ASSERT_TRUE(undo.Undo());
        EXPECT_EQ(f.Section(), before);
        ASSERT_TRUE(undo.Redo());
        EXPECT_EQ(f.Section(), loaded.Section());
    }
}

// Rows below the last a save writes neither move nor are moved past.
TEST(ClockEdit, RowsBelowTheLastUsedStayWhereTheyAre) {
    CClockFixture f;
    CGrid& g = f.Grid();
    FillClocks(f, {0, 1});
    const std::string before = f.Section();
    EXPECT_FALSE(g.UserDragRow(3, 1));
    EXPECT_FALSE(g.UserDragRow(1, 3));
    EXPECT_FALSE(g.UserDragRow(5, 2));
    EXPECT_EQ(f.Section(), before);
}

}  // namespace
}  // namespace pulsebook
