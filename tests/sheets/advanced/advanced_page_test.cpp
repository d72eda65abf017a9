// The Advanced Pin / Register page inside the real component on the bench
// host, made by the standard page factory, worked as a user works it:
// through the grids' user API, the signal picker and the headless UI.
#include "sheets/advanced/advanced_page.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "component/pulsebook_dlg.h"
#include "component/signal_picker.h"
#include "component/workbook_dlg.h"
#include "core/testbench.h"
#include "files/kept_section_page.h"
#include "files/workbook_file.h"
#include "host/bench/bench_host.h"
#include "platform/ui/headless_ui.h"
#include "sheet/undo_stack.h"
#include "tests/support/fixture.h"
#include "tests/support/page_fixture.h"

namespace pulsebook {
namespace {

using P = CAdvPinRegPage;

std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// The demo device, whose register list also offers the program counter.
CDeviceDescription DeviceWithPc() {
    CDeviceDescription d = test::DemoDevice();
    d.stimNames[kKindSfr].push_back("PC");
    return d;
}

// The page with a stand-in Clock page whose labels (`clockLabels`) the
// condition names must pass over.
class CAdvancedFixture : public test::CPageFixture<CAdvPinRegPage, PageId::Advanced> {
public:
    explicit CAdvancedFixture(std::vector<std::string> clockLabels = {})
        : CPageFixture({.device = DeviceWithPc(), .standIns = {PageId::Clock}}) {
        StandIn(PageId::Clock).usedLabels = {clockLabels.begin(), clockLabels.end()};
    }

    CGrid& Triggers() { return page->Triggers().Grid(); }
    CGrid& Conditions() { return page->Conditions().Grid(); }
    CDialogModel& Workbook() { return component->Dialog().Window(); }

    // The user moves into a cell; a new row opens on the second attempt.
    void Enter(CGrid& g, int r, int c) {
        if (!g.UserMoveTo(r, c)) {
            EXPECT_TRUE(g.UserMoveTo(r, c)) << r << "," << c;
        }
    }
    void Type(CGrid& g, int r, int c, const std::string& text) {
        Enter(g, r, c);
        EXPECT_TRUE(g.UserEdit(r, c, text)) << r << "," << c << " " << text;
    }
    void Choose(CGrid& g, int r, int c, const std::string& value) {
        Enter(g, r, c);
        EXPECT_TRUE(g.UserChooseValue(r, c, value)) << r << "," << c << " " << value;
        EXPECT_TRUE(g.UserPressKey(kKeyReturn));
    }
    // A condition row as the user fills it: type, signal (when not the
    // type's first), value, wait and its unit, comment; empty texts are skipped.
    void Condition(int r, const std::string& type, const std::string& signal, const std::string& value,
                   const std::string& wait = "", const std::string& unit = "", const std::string& comment = "") {
        Choose(Conditions(), r, P::kCondType, type);
        if (!signal.empty()) Choose(Conditions(), r, P::kCondSignal, signal);
        if (!value.empty()) Type(Conditions(), r, P::kCondValue, value);
        if (!wait.empty()) Type(Conditions(), r, P::kCondWait, wait);
        if (!unit.empty()) Choose(Conditions(), r, P::kCondWaitUnit, unit);
        if (!comment.empty()) Type(Conditions(), r, P::kCondComment, comment);
    }
    // A trigger row: its condition, its type (and re-arm delay), then values.
    void Trigger(int r, const std::string& condition, const std::string& type, const std::string& delay = "",
                 const std::vector<std::string>& values = {}) {
        Choose(Triggers(), r, P::kTrigCondition, condition);
        Choose(Triggers(), r, P::kTrigType, type);
        if (!delay.empty()) Type(Triggers(), r, P::kTrigRearm, delay);
        for (size_t k = 0; k < values.size(); ++k)
            if (!values[k].empty()) Type(Triggers(), r, P::kFirstSignalColumn + static_cast<int>(k), values[k]);
    }

    // The user opens the picker on the add-signals title and leaves exactly `names` chosen.
    void PickSignals(const std::vector<std::string>& names) {
        test::AnswerSignalPicker(ui, names);
        const int modals = ui.ModalCount();
        const auto rect = Triggers().CellRect(0, page->AddSignalsColumn());
        ASSERT_TRUE(rect);
        Triggers().UserMouseDown(rect->x + 2, rect->y + 2);
        Triggers().UserMouseUp(rect->x + 2, rect->y + 2);
        EXPECT_EQ(ui.ModalCount(), modals + 1);
    }

    std::vector<std::string> Row(CGrid& g, int r, int from, int to) {
        std::vector<std::string> out;
        for (int c = from; c <= to; ++c) out.push_back(g.Text(r, c));
        return out;
    }
    std::vector<std::string> ConditionRow(int r) { return Row(Conditions(), r, 0, P::kConditionColumns - 1); }
};

using Cells = std::vector<std::string>;

// What a build without the page writes for it, and what a cleared page saves.
std::string KeptSection() {
    CKeptSectionPage kept(PageId::Advanced);
    CStringWriter out;
    kept.SaveSection(out);
    return out.Take();
}

TEST(AdvancedPage, AClearedPageHasOneTriggerRowAndCond1) {
    CAdvancedFixture f;
    P& p = f.Page();
    EXPECT_FALSE(p.HasData());
    EXPECT_EQ(f.Triggers().Rows(), P::kClearedRows);
    EXPECT_EQ(f.Conditions().Rows(), P::kClearedRows);
    EXPECT_EQ(f.Triggers().CellCheck(1, P::kTrigEnable), kCheckTicked);
    EXPECT_EQ(f.Triggers().Text(1, P::kTrigCondition), "");
    EXPECT_EQ(f.ConditionRow(1), (Cells{"COND1", "Any", "", "", "", "", "", ""}));
    EXPECT_EQ(f.Conditions().RowData(1), P::kTypeAny);
    EXPECT_EQ(p.ConditionList(), "COND1");
    EXPECT_EQ(f.Generate(), "");
    const std::string cleared =
        Lines({"## ADVPINREGACTIONS", "--", "&", "--", "COND1", "Any", "", "", "", "", "", "", "--", "&"});
    EXPECT_EQ(f.Section(), cleared);
    EXPECT_EQ(KeptSection(), cleared);

    // Clearing after edits gives the same page, names counting from 1 again.
    f.Condition(2, "Any", "", "", "5", "ms");
    f.Trigger(1, "COND2", "1x");
    EXPECT_TRUE(p.HasData());
    p.ClearPage();
    EXPECT_EQ(f.Section(), cleared);
    EXPECT_EQ(p.NextConditionNumber(), 2u);
}

TEST(AdvancedPage, ColumnsTitlesListsAndTips) {
    CAdvancedFixture f;
    CGrid& t = f.Triggers();
    CGrid& c = f.Conditions();
    EXPECT_EQ(f.Row(t, 0, 0, t.Cols() - 1),
              (Cells{"Enable", "Condition", "Type", "Re-Arm Delay", "Re-Arm Delay", "Click here to Add Signals"}));
    EXPECT_EQ(f.Row(c, 0, 0, c.Cols() - 1), (Cells{"Condition", "When Changed", "When Changed", "When Changed",
                                                   "When Changed", "Wait", "Wait", "Comments"}));
    std::vector<int> widths;
    for (int k = 0; k < t.Cols(); ++k) widths.push_back(t.ColumnWidth(k));
    EXPECT_EQ(widths, (std::vector<int>{600, 900, 500, 900, 600, 900}));
    widths.clear();
    for (int k = 0; k < c.Cols(); ++k) widths.push_back(c.ColumnWidth(k));
    EXPECT_EQ(widths, (std::vector<int>{750, 600, 900, 500, 900, 900, 600, 900}));
    EXPECT_EQ(t.ColumnList(P::kTrigType), "Cont\tContinuous|1x\t One Time");
    EXPECT_EQ(c.ColumnList(P::kCondType), "SFR\tSFR|Bit\tBitfield|Pin\tPin|Any\tAny Signal");
    EXPECT_EQ(c.ColumnList(P::kCondComparison), "=|!=|<=|>=|<|>");
    EXPECT_EQ(t.ColumnList(P::kTrigRearmUnit), kUnitListWithHms);
    EXPECT_EQ(c.ColumnList(P::kCondWaitUnit), kUnitListWithHms);

    // Tips: only the delays are decimal; each signal column by its notation.
    f.PickSignals({"RB0", "TMR0", "PORTB.RB"});
    std::vector<std::string> tips;
    for (int k = 0; k <= f.Page().AddSignalsColumn(); ++k) tips.push_back(f.Page().Triggers().ToolTipOf(k));
    EXPECT_EQ(tips, (Cells{"", "", "", "decimal", "", "binary", "hex", "binary", ""}));
    EXPECT_EQ(f.Row(t, 0, 5, 8), (Cells{"RB0", "TMR0", "PORTB.RB", "Click here to Add Signals"}));
    EXPECT_EQ(t.ColumnWidth(6), 900);
    tips.clear();
    for (int k = 0; k < c.Cols(); ++k) tips.push_back(f.Page().Conditions().ToolTipOf(k));
    EXPECT_EQ(tips, (Cells{"", "", "", "", "", "decimal", "", ""}));
}

TEST(AdvancedPage, EachGridFollowsItsCaptionInTabOrder) {
    CAdvancedFixture f;
    std::vector<std::string> order;
    for (const CControl* c : f.Page().Window()->Children())
        order.push_back(c->Kind() == ControlKind::Grid ? "grid " + std::to_string(c->Id()) : c->Text());
    EXPECT_EQ(order, (Cells{"Define Triggers", "grid 540", "Define Conditions", "grid 542"}));
}

TEST(AdvancedPage, TheValueTipFollowsTheRowUnderThePointer) {
    CAdvancedFixture f;
    f.Condition(1, "Bit", "", "");
    f.Condition(2, "SFR", "TMR0", "");
    f.Condition(3, "Any", "", "", "1", "ms");
    f.Condition(4, "SFR", "PC", "");  // the host has no type for it
    CStimSheet& sheet = f.Page().Conditions();
    const struct {
        int row;
        std::string tip;
    } cases[] = {{1, "binary"}, {2, "hex"}, {3, ""}, {4, ""}, {2, "hex"}, {0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const auto rect = f.Conditions().CellRect(c.row, P::kCondValue);
        ASSERT_TRUE(rect);
        f.Conditions().UserMouseMove(rect->x + 3, rect->y + 3);
        EXPECT_EQ(sheet.ToolTipOf(P::kCondValue), c.tip);
        f.ui.AdvanceMs(1000);
        EXPECT_EQ(sheet.ToolTip().visible, !c.tip.empty());
        if (!c.tip.empty()) {
            EXPECT_EQ(sheet.ToolTip().text, c.tip);
        }
    }
}

TEST(AdvancedPage, ConditionsAreNamedSkippingNamesUsedElsewhere) {
    CAdvancedFixture f({"COND3"});
    // A type chosen in a new row stays; the row gets the next name.
    f.Condition(2, "Pin", "", "");
    EXPECT_EQ(f.ConditionRow(2), (Cells{"COND2", "Pin", "RA0", "=", "0", "", "", ""}));
    EXPECT_EQ(f.Conditions().RowData(2), P::kTypePin);
    // Any edit names a new row; COND3 is a label of the Clock page.
    f.Type(f.Conditions(), 3, P::kCondComment, "later");
    EXPECT_EQ(f.ConditionRow(3), (Cells{"COND4", "Any", "", "", "", "", "", "later"}));
    EXPECT_EQ(f.Page().ConditionList(), "COND1|COND2|COND4");
    // The trigger's Condition column offers them.
    ASSERT_TRUE(f.Triggers().UserBeginEdit(1, P::kTrigCondition));
    std::vector<std::string> items;
    for (const auto& item : f.Triggers().EditItems()) items.push_back(item.value);
    EXPECT_EQ(items, (Cells{"COND1", "COND2", "COND4"}));
    // The name is the page's own: it is never edited.
    EXPECT_FALSE(f.Conditions().UserBeginEdit(2, P::kCondName));
}

TEST(AdvancedPage, TheTypeDecidesSignalComparisonAndValue) {
    CAdvancedFixture f;
    CGrid& c = f.Conditions();
    // Any tests nothing: nothing of the test can be edited.
    EXPECT_FALSE(c.UserBeginEdit(1, P::kCondSignal));
    EXPECT_FALSE(c.UserBeginEdit(1, P::kCondComparison));
    EXPECT_FALSE(c.UserBeginEdit(1, P::kCondValue));
    EXPECT_EQ(f.ConditionRow(1), (Cells{"COND1", "Any", "", "", "", "", "", ""}));

    f.Condition(1, "SFR", "", "");
    EXPECT_EQ(f.ConditionRow(1), (Cells{"COND1", "SFR", "PORTA", "=", "00", "", "", ""}));
    f.Choose(c, 1, P::kCondSignal, "TMR0");
    f.Choose(c, 1, P::kCondComparison, ">=");
    f.Type(c, 1, P::kCondValue, "3f");
    EXPECT_EQ(f.ConditionRow(1), (Cells{"COND1", "SFR", "TMR0", ">=", "3F", "", "", ""}));
    f.Condition(1, "Bit", "", "");
    EXPECT_EQ(f.ConditionRow(1), (Cells{"COND1", "Bit", "PORTA.RA", "=", "00000000", "", "", ""}));
    f.Type(c, 1, P::kCondValue, "11");
    EXPECT_EQ(c.Text(1, P::kCondValue), "00000011");
    // A typed type is read as the list spells it; anything else is Any.
    f.Type(c, 1, P::kCondType, "pin");
    EXPECT_EQ(f.ConditionRow(1), (Cells{"COND1", "Pin", "RA0", "=", "0", "", "", ""}));
    f.Type(c, 1, P::kCondType, "nonsense");
    EXPECT_EQ(f.ConditionRow(1), (Cells{"COND1", "Any", "", "", "", "", "", ""}));
    EXPECT_EQ(c.RowData(1), P::kTypeAny);
    // An empty value cell starts editing with 0.
    f.Condition(1, "Pin", "RA2", "");
    c.SetText(1, P::kCondValue, "");
    ASSERT_TRUE(c.UserBeginEdit(1, P::kCondValue));
    EXPECT_EQ(c.EditText(), "0");
}

TEST(AdvancedPage, ThreeTriggersOnOneConditionAndADisabledOne) {
    CAdvancedFixture f;
    f.PickSignals({"RB0", "TMR0"});
    f.Condition(2, "Pin", "RA1", "1", "5", "ms", "say \"go\"");
    f.Trigger(1, "COND2", "1x", "", {"1"});
    f.Trigger(2, "COND2", "1x", "", {"0", "80"});
    f.Trigger(3, "COND2", "Cont", "20", {"x"});
    f.Trigger(4, "COND2", "1x", "", {"1"});
    // The third trigger's box is cleared by a click.
    ASSERT_TRUE(f.Triggers().UserClick(3, P::kTrigEnable));
    EXPECT_EQ(f.Triggers().CellCheck(3, P::kTrigEnable), kCheckClear);
    EXPECT_EQ(f.Triggers().Text(3, 5), "X");
    const auto process = [](const std::string& label, const std::vector<std::string>& actions) {
        std::vector<std::string> lines{"    // say \"go\"",
                                       "    " + label + ": process is",
                                       "    begin",
                                       "        wait until RA1 == '1';",
                                       "        wait for 5 ms;",
                                       "        report \"say \"\"go\"\"\";"};
        for (const auto& a : actions) lines.push_back("        " + a);
        lines.insert(lines.end(), {"        wait;", "    end process " + label + ";", ""});
        return Lines(lines);
    };
    const std::string expected = process("COND2", {"RB0 <= '1';"}) +
                                 process("COND2_2", {"RB0 <= '0';", "TMR0 <= 16#80#;"}) +
                                 process("COND2_3", {"RB0 <= '1';"});
    EXPECT_EQ(f.Generate(), expected);
    EXPECT_EQ(f.Generate(), expected);  // the next generation counts from the start again
}

TEST(AdvancedPage, AnyWithAWaitAndHmsWaits) {
    CAdvancedFixture f;
    f.PickSignals({"RB0"});
    f.Type(f.Conditions(), 1, P::kCondWait, "10");
    f.Choose(f.Conditions(), 1, P::kCondWaitUnit, "ms");
    f.Condition(2, "Any", "", "", "0:01:30");
    EXPECT_EQ(f.Row(f.Conditions(), 2, P::kCondWait, P::kCondWaitUnit), (Cells{"1:30", "h:m:s"}));
    f.Condition(3, "Any", "", "", "", "", "idle");
    f.Trigger(1, "COND1", "1x", "", {"1"});
    f.Trigger(2, "COND2", "Cont", "1:00:00", {"0"});
    f.Trigger(3, "COND3", "Cont", "", {"1"});
    EXPECT_EQ(f.Triggers().Text(3, P::kTrigRearm), "0");
    EXPECT_EQ(f.Generate(0), Lines({
                                 "COND1: process is",
                                 "begin",
                                 "    wait for 10 ms;",
                                 "    RB0 <= '1';",
                                 "    wait;",
                                 "end process COND1;",
                                 "",
                                 "COND2: process is",
                                 "begin",
                                 "    wait for 90 sec;",
                                 "    RB0 <= '0';",
                                 "    wait for 3600 sec;",
                                 "end process COND2;",
                                 "",
                                 // No wait and a re-arm delay of 0: nothing holds the loop.
                                 "// idle",
                                 "COND3: process is",
                                 "begin",
                                 "    report \"idle\";",
                                 "    RB0 <= '1';",
                                 "end process COND3;",
                                 "",
                             }));
}

TEST(AdvancedPage, ReArmDelaysAreNormalisedUnderTheirUnit) {
    CAdvancedFixture f;
    CGrid& t = f.Triggers();
    f.Trigger(1, "COND1", "Cont");
    EXPECT_EQ(f.Row(t, 1, P::kTrigRearm, P::kTrigRearmUnit), (Cells{"0", "cyc"}));
    const struct {
        const char* name;
        std::string unitBefore, typed;
        Cells after;
    } cases[] = {
        {"a colon selects h:m:s", "cyc", "1:30", {"1:30", "h:m:s"}},
        {"seconds under h:m:s", "h:m:s", "90", {"1:30", "h:m:s"}},
        {"leading zeros go", "cyc", "007", {"7", "cyc"}},
        {"an invalid colon time", "cyc", "2:75", {"0", "h:m:s"}},
        {"letters", "us", "abc", {"0", "us"}},
        {"an emptied delay empties its unit", "ms", "", {"", ""}},
        {"a delay without unit counts cycles", "", "12", {"12", "cyc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        t.SetText(1, P::kTrigRearm, "5");
        t.SetText(1, P::kTrigRearmUnit, c.unitBefore);
        f.Type(t, 1, P::kTrigRearm, c.typed);
        EXPECT_EQ(f.Row(t, 1, P::kTrigRearm, P::kTrigRearmUnit), c.after);
    }
    // Choosing a unit normalises the delay under it, without converting.
    f.Type(t, 1, P::kTrigRearm, "1:30");
    f.Choose(t, 1, P::kTrigRearmUnit, "cyc");
    EXPECT_EQ(f.Row(t, 1, P::kTrigRearm, P::kTrigRearmUnit), (Cells{"1", "cyc"}));
    f.Type(t, 1, P::kTrigRearm, "90");
    f.Choose(t, 1, P::kTrigRearmUnit, "h:m:s");
    EXPECT_EQ(f.Row(t, 1, P::kTrigRearm, P::kTrigRearmUnit), (Cells{"1:30", "h:m:s"}));
    // The same rule for a condition's Wait.
    f.Type(f.Conditions(), 1, P::kCondWait, "3600");
    f.Choose(f.Conditions(), 1, P::kCondWaitUnit, "h:m:s");
    EXPECT_EQ(f.Row(f.Conditions(), 1, P::kCondWait, P::kCondWaitUnit), (Cells{"1:00:00", "h:m:s"}));
    f.Type(f.Conditions(), 1, P::kCondWait, "");
    EXPECT_EQ(f.Row(f.Conditions(), 1, P::kCondWait, P::kCondWaitUnit), (Cells{"", ""}));
}

TEST(AdvancedPage, OnceTriggersHaveNoReArmDelay) {
    CAdvancedFixture f;
    CGrid& t = f.Triggers();
    f.Trigger(1, "COND1", "Cont", "250");
    f.Choose(t, 1, P::kTrigType, "1x");
    EXPECT_EQ(f.Row(t, 1, P::kTrigRearm, P::kTrigRearmUnit), (Cells{"", ""}));
    EXPECT_EQ(t.CellBackColor(1, P::kTrigRearm), CColor::System(kSysColor3dLight));
    EXPECT_EQ(t.CellBackColor(1, P::kTrigRearmUnit), CColor::System(kSysColor3dLight));
    EXPECT_FALSE(t.UserBeginEdit(1, P::kTrigRearm));
    EXPECT_FALSE(t.UserBeginEdit(1, P::kTrigRearmUnit));
    f.Choose(t, 1, P::kTrigType, "Cont");
    EXPECT_EQ(f.Row(t, 1, P::kTrigRearm, P::kTrigRearmUnit), (Cells{"0", "cyc"}));
    EXPECT_EQ(t.CellBackColor(1, P::kTrigRearm), CColor{});
    EXPECT_TRUE(t.UserBeginEdit(1, P::kTrigRearm));
    EXPECT_TRUE(t.UserPressKey(kKeyReturn));
    // A typed type is spelt as the list spells it.
    f.Type(t, 1, P::kTrigType, "1X");
    EXPECT_EQ(f.Row(t, 1, P::kTrigType, P::kTrigRearmUnit), (Cells{"1x", "", ""}));
    f.Type(t, 1, P::kTrigType, "cont");
    EXPECT_EQ(f.Row(t, 1, P::kTrigType, P::kTrigRearmUnit), (Cells{"Cont", "0", "cyc"}));
    // An emptied type is no repeat either; neither the Enable box nor the
    // add-signals column is text.
    f.Type(t, 1, P::kTrigType, "");
    EXPECT_EQ(f.Row(t, 1, P::kTrigRearm, P::kTrigRearmUnit), (Cells{"", ""}));
    EXPECT_FALSE(t.UserBeginEdit(1, P::kTrigEnable));
    EXPECT_FALSE(t.UserBeginEdit(1, f.Page().AddSignalsColumn()));
}

TEST(AdvancedPage, SignalValuesAreNormalisedForTheirColumn) {
    CAdvancedFixture f;
    f.PickSignals({"RB0", "TMR0", "PORTB.RB"});
    f.Trigger(1, "COND1", "1x", "", {"101", "abc", "11", ""});
    EXPECT_EQ(f.Row(f.Triggers(), 1, 5, 7), (Cells{"1", "BC", "00000011"}));
    f.Type(f.Triggers(), 1, 5, "x");
    f.Type(f.Triggers(), 1, 6, "");
    EXPECT_EQ(f.Row(f.Triggers(), 1, 5, 7), (Cells{"X", "", "00000011"}));
    EXPECT_EQ(f.Generate(0), Lines({"COND1: process is", "begin", "    PORTB.RB <= B\"00000011\";", "    wait;",
                                    "end process COND1;", ""}));
    // Reordering keeps each column's cells; a signal no longer chosen goes.
    f.PickSignals({"PORTB.RB", "RB0"});
    EXPECT_EQ(f.Row(f.Triggers(), 0, 5, 7), (Cells{"PORTB.RB", "RB0", "Click here to Add Signals"}));
    EXPECT_EQ(f.Row(f.Triggers(), 1, 5, 6), (Cells{"00000011", "X"}));
    EXPECT_EQ(f.Triggers().Cols(), 8);
}

TEST(AdvancedPage, SavedAndLoadedWithNamesContinuing) {
    std::string saved;
    {
        CAdvancedFixture f;
        f.PickSignals({"RB0", "TMR0"});
        f.Type(f.Conditions(), 1, P::kCondWait, "10");
        f.Condition(2, "Pin", "RA1", "1", "1:30", "", "go -- now");
        f.Condition(3, "SFR", "TMR0", "80", "", "", "--");
        f.Trigger(1, "COND2", "Cont", "100", {"1", "3F"});
        f.Trigger(2, "COND3", "1x", "", {"", "7"});
        ASSERT_TRUE(f.Triggers().UserClick(2, P::kTrigEnable));
        saved = f.Section();
        EXPECT_EQ(saved, Lines({"## ADVPINREGACTIONS",
                                "RB0",
                                "TMR0",
                                "--",
                                "1",
                                "COND2",
                                "Cont",
                                "100",
                                "cyc",
                                "1",
                                "3F",
                                "--",
                                "2",
                                "COND3",
                                "1x",
                                "",
                                "",
                                "",
                                "07",
                                "--",
                                "&",
                                "--",
                                "COND1",
                                "Any",
                                "",
                                "",
                                "",
                                "10",
                                "cyc",
                                "",
                                "--",
                                "COND2",
                                "Pin",
                                "RA1",
                                "=",
                                "1",
                                "1:30",
                                "h:m:s",
                                "go -- now",
                                "--",
                                "COND3",
                                "SFR",
                                "TMR0",
                                "=",
                                "80",
                                "",
                                "",
                                "-- ",
                                "--",
                                "&"}));
    }
    CAdvancedFixture g;
    ASSERT_TRUE(g.Load(saved + "## CLOCK\n&\n"));
    EXPECT_EQ(g.Section(), saved);
    EXPECT_EQ(g.Triggers().CellCheck(1, P::kTrigEnable), kCheckTicked);
    EXPECT_EQ(g.Triggers().CellCheck(2, P::kTrigEnable), kCheckClear);
    EXPECT_EQ(g.Conditions().RowData(2), P::kTypePin);
    EXPECT_EQ(g.Conditions().RowData(3), P::kTypeSfr);
    EXPECT_EQ(g.Triggers().CellBackColor(2, P::kTrigRearm), CColor::System(kSysColor3dLight));
    EXPECT_EQ(g.Page().ConditionList(), "COND1|COND2|COND3");
    g.Type(g.Conditions(), 4, P::kCondComment, "new");
    EXPECT_EQ(g.Conditions().Text(4, P::kCondName), "COND4");

    // Names continue above the largest loaded number, whatever the order.
    ASSERT_TRUE(g.Load(Lines({"## ADVPINREGACTIONS",
                              "--",
                              "&",
                              "--",
                              "COND7",
                              "Any",
                              "",
                              "",
                              "",
                              "",
                              "",
                              "",
                              "--",
                              "GO_2",
                              "Any",
                              "",
                              "",
                              "",
                              "",
                              "",
                              "",
                              "--",
                              "COND2",
                              "Any",
                              "",
                              "",
                              "",
                              "",
                              "",
                              "",
                              "--",
                              "&"})));
    EXPECT_EQ(g.Page().ConditionList(), "COND7|GO_2|COND2");
    g.Type(g.Conditions(), 4, P::kCondComment, "next");
    EXPECT_EQ(g.Conditions().Text(4, P::kCondName), "COND8");
    EXPECT_EQ(g.Triggers().CellCheck(1, P::kTrigEnable), kCheckTicked);  // no trigger loaded: row 1 prepared
}

TEST(AdvancedPage, AnOlderWorkbooksTimedStimulusIsConverted) {
    CAdvancedFixture f;
    const std::string old = Lines({
        "## STIMULUS", "RB0",        "unused",     "--", "TMR0",        "unused",   "--",         "&",     "0",
        "RB0 <= '1'",  "TMR0 <= 3F", "--",         "10", "RB0 <= 0",    "--",       "&",          "5",     "TMR0",
        "RB1 <= 1",    "--",         "&",          "--", "GO",          "RA0 == 1", "100 cycles", "start", "0",
        "--",          "STOP",       "TMR0 != 80", "No", "stop \"it\"", "5",        "--",         "&",
    });
    ASSERT_TRUE(f.Load(old + "## CLOCK\n&\n", format::kOldLayout));
    EXPECT_EQ(f.Page().SignalNames(), (Cells{"RB0", "TMR0", "RB1"}));
    EXPECT_EQ(f.Row(f.Triggers(), 1, 1, 7), (Cells{"GO", "Cont", "110", "cyc", "1", "3F", ""}));
    EXPECT_EQ(f.Row(f.Triggers(), 2, 1, 7), (Cells{"GO_2", "Cont", "100", "cyc", "0", "", ""}));
    EXPECT_EQ(f.Row(f.Triggers(), 3, 1, 7), (Cells{"STOP", "1x", "", "", "", "", "1"}));
    EXPECT_EQ(f.ConditionRow(1), (Cells{"GO", "Pin", "RA0", "=", "1", "0", "cyc", "start"}));
    EXPECT_EQ(f.ConditionRow(2), (Cells{"GO_2", "Pin", "RA0", "=", "1", "10", "cyc", "start"}));
    EXPECT_EQ(f.ConditionRow(3), (Cells{"STOP", "SFR", "TMR0", "!=", "80", "5", "ms", "stop \"it\""}));
    EXPECT_EQ(f.Page().ConditionList(), "GO|GO_2|STOP");
    EXPECT_EQ(f.Generate(), Lines({
                                "    // start",
                                "    GO: process is",
                                "    begin",
                                "        wait until RA0 == '1';",
                                "        report \"start\";",
                                "        RB0 <= '1';",
                                "        TMR0 <= 16#3F#;",
                                "        wait for 110 ic;",
                                "    end process GO;",
                                "",
                                "    // start",
                                "    GO_2: process is",
                                "    begin",
                                "        wait until RA0 == '1';",
                                "        wait for 10 ic;",
                                "        report \"start\";",
                                "        RB0 <= '0';",
                                "        wait for 100 ic;",
                                "    end process GO_2;",
                                "",
                                "    // stop \"it\"",
                                "    STOP: process is",
                                "    begin",
                                "        wait until TMR0 != 16#80#;",
                                "        wait for 5 ms;",
                                "        report \"stop \"\"it\"\"\";",
                                "        RB1 <= '1';",
                                "        wait;",
                                "    end process STOP;",
                                "",
                            }));
    // The counter is not raised by the old names; a new condition still gets a free one.
    f.Type(f.Conditions(), 4, P::kCondComment, "mine");
    EXPECT_EQ(f.Conditions().Text(4, P::kCondName), "COND1");

    // Versions past the current one leave the page as it was; a missing section too.
    const std::string before = f.Section();
    EXPECT_FALSE(f.Load(Lines({"## ADVPINREGACTIONS", "--", "&", "--", "&"}), "v2.00.02"));
    EXPECT_FALSE(f.Load("## CLOCK\n&\n", format::kOldLayout));
    EXPECT_EQ(f.Section(), before);
}

TEST(AdvancedPage, TheShortSectionOfOlderBuildsReadsAsAClearedPage) {
    CAdvancedFixture f;
    f.Condition(2, "Pin", "", "1");
    f.Trigger(1, "COND2", "1x");
    CLineReader in(Lines({"## ADVPINREGACTIONS", "&", "## CLOCK", "clk", "&"}));
    ASSERT_TRUE(f.Page().LoadSection(in, SectionLayout::AdvancedCurrent));
    EXPECT_EQ(f.Section(), KeptSection());
    std::string next;
    ASSERT_TRUE(in.ReadLine(next));
    EXPECT_EQ(next, "## CLOCK");

    // A whole workbook of such a build: the section after it is still found.
    f.Condition(2, "Pin", "", "1");
    test::CScratchDir dir;
    dir.Write("old.sbs",
              "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1.4\r\n## FORMAT:  v1.40.00\r\n"
              "## DEVICE:  DEMO8\r\n\r\n## ADVPINREGACTIONS\r\n&\r\n## CLOCK\r\nclk1\r\n&\r\n");
    ASSERT_TRUE(LoadWorkbook(f.component->Module(), dir.File("old.sbs")));
    EXPECT_EQ(f.StandIn(PageId::Clock).rows, (Cells{"clk1"}));
    EXPECT_EQ(f.Section(), KeptSection());
}

TEST(AdvancedPage, ProgramCounterConditionsFollowTheProgramsSymbols) {
    CAdvancedFixture f;
    CGrid& c = f.Conditions();
    f.Condition(1, "SFR", "PC", "");
    EXPECT_EQ(f.ConditionRow(1), (Cells{"COND1", "SFR", "PC", "=", "0000", "", "", ""}));
    // The program counter compares only with "=".
    c.SetText(1, P::kCondComparison, ">");
    EXPECT_FALSE(c.UserBeginEdit(1, P::kCondComparison));
    EXPECT_EQ(c.Text(1, P::kCondComparison), "=");
    // Its value is one of the program's code symbols or an address.
    ASSERT_TRUE(c.UserBeginEdit(1, P::kCondValue));
    std::vector<std::string> items;
    for (const auto& item : c.EditItems()) items.push_back(item.value);
    EXPECT_EQ(items, (Cells{"main", "isr", "read_adc", "uart_rx"}));
    f.Choose(c, 1, P::kCondValue, "main");
    f.Condition(2, "SFR", "PC", "2abc");
    f.Condition(3, "SFR", "PC", "isr");
    f.Condition(4, "Pin", "", "1");
    EXPECT_EQ(f.Row(c, 1, P::kCondValue, P::kCondValue), (Cells{"main"}));
    EXPECT_EQ(f.Row(c, 2, P::kCondValue, P::kCondValue), (Cells{"1FFF"}));
    // Within the range a typed address keeps its places: any other character is a 0 there.
    for (const auto& [typed, shown] : {std::pair{"1g", "0010"}, {"x1", "0001"}, {"2abc", "1FFF"}}) {
        f.Type(c, 2, P::kCondValue, typed);
        EXPECT_EQ(c.Text(2, P::kCondValue), shown) << typed;
    }
    f.Trigger(1, "COND1", "1x");
    EXPECT_EQ(f.Generate(0), Lines({"COND1: process is", "begin", "    wait until PC == main;", "    wait;",
                                    "end process COND1;", ""}));
    LabelSet labels;
    f.Page().CollectCodeLabels(labels);
    EXPECT_EQ(labels, (LabelSet{"isr", "main"}));
    EXPECT_NE(BuildTestbenchText(f.component->Module()).find("    shared label isr;\n    shared label main;\n"),
              std::string::npos);

    // The program is built again without main.
    f.host->SetSymbols({{"isr", 6, 0}, {"start", 6, 0}});
    f.host->RaiseHostEvent(4);
    EXPECT_EQ(c.Text(1, P::kCondValue), "0");
    EXPECT_EQ(c.Text(2, P::kCondValue), "1FFF");  // an address does not depend on the symbols
    EXPECT_EQ(c.Text(3, P::kCondValue), "isr");
    EXPECT_EQ(c.Text(4, P::kCondValue), "1");
    labels.clear();
    f.Page().CollectCodeLabels(labels);
    EXPECT_EQ(labels, (LabelSet{"isr"}));
    // And once more without isr, told by the other symbol event.
    f.host->SetSymbols({{"start", 6, 0}});
    f.host->RaiseHostEvent(6);
    EXPECT_EQ(c.Text(3, P::kCondValue), "0");
    f.host->RaiseHostEvent(5);  // no symbol event: nothing is refreshed
}

TEST(AdvancedPage, NewRowsAreEnteredOneAtATime) {
    CAdvancedFixture f;
    CGrid& t = f.Triggers();
    CControl* advanced = f.Workbook().Find(IDC_ADVANCED);
    ASSERT_TRUE(t.SetFocus());
    // Nothing filled yet: the first row is where the table starts.
    EXPECT_FALSE(t.UserMoveTo(3, 2));
    EXPECT_EQ(std::pair(t.CurrentRow(), t.CurrentCol()), std::pair(1, 2));
    EXPECT_EQ(f.Workbook().FocusedControl(), advanced);
    EXPECT_TRUE(t.UserEdit(1, 1, "COND1"));
    ASSERT_TRUE(t.SetFocus());
    // Beyond the filled rows: back to the last filled row, in the column moved to.
    EXPECT_FALSE(t.UserMoveTo(3, 4));
    EXPECT_EQ(std::pair(t.CurrentRow(), t.CurrentCol()), std::pair(1, 4));
    EXPECT_EQ(f.Workbook().FocusedControl(), advanced);
    EXPECT_FALSE(t.UserMoveTo(3, 4));  // only the row after the filled ones opens
    EXPECT_TRUE(t.UserMoveTo(2, 3));
    EXPECT_TRUE(t.UserMoveTo(1, 0));
    EXPECT_TRUE(t.UserMoveTo(2, 0));  // the remembered row stays open
    EXPECT_TRUE(t.UserMoveTo(2, 3));  // within a row nothing is asked

    // The condition grid keys on the type; using it puts the trigger grid's
    // selection back on its first cell.
    CGrid& c = f.Conditions();
    EXPECT_FALSE(c.UserMoveTo(4, 5));
    EXPECT_EQ(std::pair(c.CurrentRow(), c.CurrentCol()), std::pair(1, 5));
    EXPECT_EQ(std::pair(t.CurrentRow(), t.CurrentCol()), std::pair(1, 0));
    EXPECT_FALSE(c.UserMoveTo(3, 5));
    EXPECT_TRUE(c.UserMoveTo(2, 5));
    EXPECT_TRUE(t.UserMoveTo(1, 3));
    EXPECT_EQ(std::pair(c.CurrentRow(), c.CurrentCol()), std::pair(1, 0));
}

TEST(AdvancedPage, HasDataCountsTriggersOrASecondCondition) {
    CAdvancedFixture f;
    EXPECT_FALSE(f.Page().HasData());
    f.Type(f.Conditions(), 1, P::kCondWait, "4");  // one condition is no data
    EXPECT_FALSE(f.Page().HasData());
    f.Type(f.Conditions(), 2, P::kCondComment, "c");
    EXPECT_TRUE(f.Page().HasData());  // named "Any": filled
    EXPECT_EQ(f.Page().ConditionRowCount(), 3);
    f.Page().ClearPage();
    f.Trigger(1, "COND1", "1x");
    EXPECT_TRUE(f.Page().HasData());
    EXPECT_EQ(f.Page().TriggerRowCount(), 2);

    // Nothing before the page's window exists.
    CModule& m = f.component->Module();
    CAdvPinRegPage fresh(m, m, m);
    CStringWriter out;
    EXPECT_FALSE(fresh.GenerateKDX(out, 1));
    EXPECT_FALSE(fresh.HasData());
    EXPECT_EQ(out.Text(), "");
}

TEST(AdvancedPage, RowSupplyKeepsFourRowsBelowTheOneEdited) {
    CAdvancedFixture f;
    for (int r = 1; r <= 8; ++r) f.Trigger(r, "COND1", "1x");
    EXPECT_EQ(f.Triggers().Rows(), P::kClearedRows);  // four rows below row 8
    f.Trigger(9, "COND1", "1x");
    EXPECT_EQ(f.Triggers().Rows(), P::kClearedRows + P::kRowsPerSupply);
    for (int r = 2; r <= 9; ++r) f.Type(f.Conditions(), r, P::kCondComment, "c");
    EXPECT_EQ(f.Conditions().Rows(), P::kClearedRows + P::kRowsPerSupply);
}

TEST(AdvancedPage, DeleteRowActsOnTheGridUsedLastWhileEnabled) {
    CAdvancedFixture f;
    f.Condition(2, "Any", "", "", "5");
    f.Condition(3, "Any", "", "", "6");
    f.Trigger(1, "COND2", "1x");
    f.Trigger(2, "COND3", "1x");
    EXPECT_EQ(f.component->Dialog().TabCaption(0), "Advanced Pin / Register");
    EXPECT_EQ(f.Page().HelpTopic(), 1302);
    CButton& deleteRow = f.Workbook().Get<CButton>(IDC_DELETE_ROW);
    f.Enter(f.Triggers(), 1, 2);
    deleteRow.Click();
    EXPECT_EQ(f.Triggers().Text(1, P::kTrigCondition), "COND3");
    EXPECT_EQ(f.Triggers().Rows(), P::kClearedRows);
    f.Enter(f.Conditions(), 2, 5);
    deleteRow.Click();
    EXPECT_EQ(f.ConditionRow(2), (Cells{"COND3", "Any", "", "", "", "6", "cyc", ""}));
    EXPECT_EQ(f.Page().ConditionList(), "COND1|COND3");

    // Disabled: greyed, closed to the user, and Delete Row does nothing.
    f.Page().SetEnabled(false);
    EXPECT_EQ(f.Conditions().BackColor(), CColor::System(kSysColorButtonFace));
    EXPECT_FALSE(f.Triggers().UserEdit(1, P::kTrigRearm, "9"));
    EXPECT_FALSE(f.Conditions().UserMoveTo(1, 1));
    deleteRow.Click();
    EXPECT_EQ(f.ConditionRow(2)[0], "COND3");
    f.Page().SetEnabled(false);  // no change
    f.Page().SetEnabled(true);
    EXPECT_EQ(f.Conditions().BackColor(), CColor{});
    EXPECT_TRUE(f.Conditions().UserMoveTo(1, 1));
    deleteRow.Click();
    EXPECT_EQ(f.ConditionRow(1)[0], "COND3");
}

// A typed trigger type, re-arm delay, value, comparison or wait that the
// page rewrites tells the status line why; one it only tidies tells nothing.
TEST(AdvancedPage, ARewrittenCellTellsTheStatusLineWhy) {
    CAdvancedFixture f;
    f.PickSignals({"RA0"});
    f.Condition(1, "Pin", "", "1", "10", "us");
    f.Trigger(1, "COND1", "Cont", "5", {"1"});
    f.ui.ClearRecords();
    f.Type(f.Triggers(), 1, P::kTrigRearm, "ten");
    f.Type(f.Triggers(), 1, P::kFirstSignalColumn, "7");
    f.Type(f.Conditions(), 1, P::kCondComparison, "~");
    f.Type(f.Conditions(), 1, P::kCondWait, "007");
    f.Type(f.Triggers(), 1, P::kTrigType, "sometimes");
    EXPECT_EQ(f.Triggers().Text(1, P::kTrigType), "1x");
    EXPECT_EQ(f.ui.Statuses(), (std::vector<std::string>{
                                   "Re-Arm Delay trigger 1: \"ten\" is not a time in cyc; 0 was written",
                                   "RA0 trigger 1: \"7\" is not a binary value; 0 was written",
                                   "Comparison condition 1: \"~\" is not a comparison; = was written",
                                   "Type trigger 1: \"sometimes\" is not Cont or 1x; 1x was written",
                               }));
}

// ---- the check

// An Advanced section: the signal columns, the triggers (each "1" enabled or
// "2" not, condition, type, re-arm delay and unit, then one value per
// column), and the conditions (name, type, signal, comparison, value, wait,
// unit, comment).
std::string AdvancedSection(const std::vector<std::string>& signals,
                            const std::vector<std::vector<std::string>>& triggers,
                            const std::vector<std::vector<std::string>>& conditions) {
    std::vector<std::string> lines = {"## ADVPINREGACTIONS"};
    lines.insert(lines.end(), signals.begin(), signals.end());
    lines.push_back("--");
    for (const auto& t : triggers) {
        lines.insert(lines.end(), t.begin(), t.end());
        lines.push_back("--");
    }
    lines.insert(lines.end(), {"&", "--"});
    for (const auto& c : conditions) {
        lines.insert(lines.end(), c.begin(), c.end());
        lines.push_back("--");
    }
    lines.push_back("&");
    return Lines(lines);
}

TEST(AdvancedFindings, SignalsConditionsAndTriggersTheTestbenchCannotUse) {
    const std::vector<std::string> pinTest = {"COND1", "Pin", "RA1", "=", "1", "", "", ""};
    struct {
        const char* what;
        std::vector<std::string> signals;
        std::vector<std::vector<std::string>> triggers, conditions;
        std::vector<std::string> findings;
    } cases[] = {
        {"a trigger on a pin test", {"RB0"}, {{"1", "COND1", "1x", "", "", "1"}}, {pinTest}, {}},
        {"a column the device does not have",
         {"RB0", "NOSUCH"},
         {{"1", "COND1", "1x", "", "", "1", "1"}},
         {pinTest},
         {"ADVPINREGACTIONS column NOSUCH unknown-signal: the device has no signal NOSUCH: its values are written "
          "into the testbench as they stand"}},
        {"a condition name given twice, a test of a signal the device lacks",
         {"RB0"},
         {{"1", "COND1", "1x", "", "", "1"}},
         {pinTest, {"COND1", "Any", "", "", "", "5", "cyc", ""}, {"COND2", "Pin", "NOSUCH", "=", "1", "", "", ""}},
         {"ADVPINREGACTIONS condition 2 label-collision: the condition name COND1 is also the name of condition 1, "
          "which triggers wait for: this row is never used",
          "ADVPINREGACTIONS condition 3 unknown-signal: the device has no signal NOSUCH to test"}},
        {"values without a condition, a condition no row names, a disabled trigger on one",
         {"RB0"},
         {{"1", "", "1x", "", "", "1"}, {"1", "GO", "1x", "", "", "0"}, {"2", "STOP", "1x", "", "", "0"}},
         {pinTest},
         {"ADVPINREGACTIONS trigger 1 not-ready: not ready: no condition; the testbench leaves the trigger out",
          "ADVPINREGACTIONS trigger 2 unknown-condition: no condition row is named GO: the process acts at once, "
          "waiting for nothing"}},
        {"a Cont trigger waiting for nothing, and one with a re-arm delay",
         {"RB0"},
         {{"1", "COND1", "Cont", "0", "cyc", "1"}, {"1", "COND1", "Cont", "10", "cyc", "0"}},
         {{"COND1", "Any", "", "", "", "", "", ""}},
         {"ADVPINREGACTIONS trigger 1 loop-without-time: a Cont trigger that waits for nothing (no test, no wait, a "
          "re-arm delay of 0): it runs for ever at one moment of simulated time"}},
    };
    for (const auto& c : cases) {
        CAdvancedFixture f;
        ASSERT_TRUE(f.Load(AdvancedSection(c.signals, c.triggers, c.conditions) + "## CLOCK\n&\n")) << c.what;
        EXPECT_EQ(f.Findings(), c.findings) << c.what;
    }
}

TEST(AdvancedFindings, ProcessNamesAreTheGeneratorsLabels) {
    CAdvancedFixture f;
    ASSERT_TRUE(f.Load(
        AdvancedSection({"RB0"},
                        {{"1", "COND1", "1x", "", "", "1"},
                         {"2", "COND1", "1x", "", "", "1"},  // disabled: no process
                         {"1", "COND2", "1x", "", "", "0"},
                         {"1", "COND1", "1x", "", "", "0"},
                         {"1", "", "1x", "", "", "0"}},  // no condition: no process
                        {{"COND1", "Any", "", "", "", "5", "cyc", ""}, {"COND2", "Any", "", "", "", "5", "cyc", ""}}) +
        "## CLOCK\n&\n"));
    const std::vector<std::string> names = f.ProcessNames();
    EXPECT_EQ(names, (std::vector<std::string>{"ADVPINREGACTIONS trigger 1 COND1", "ADVPINREGACTIONS trigger 3 COND2",
                                               "ADVPINREGACTIONS trigger 4 COND1_2"}));
    const std::string generated = f.Generate(0);
    for (const char* label : {"COND1", "COND2", "COND1_2"})
        EXPECT_NE(generated.find(std::string(label) + ": process is\n"), std::string::npos) << label;
}

// A saved section with the records of one grid put in `order` by hand.
std::string Reordered(const std::string& section, bool triggers, const std::vector<int>& order) {
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = section.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(section.substr(at, end - at));
    size_t k = 1;
    while (lines[k] != "--") ++k;  // the signal names
    ++k;
    // The trigger records up to "&" "--", then the condition records up to "&".
    std::vector<std::vector<std::string>> records[2];
    for (int part = 0; part < 2; ++part) {
        while (lines[k] != "&") {
            std::vector<std::string> record;
            while (lines[k] != "--") record.push_back(lines[k++]);
            ++k;
            records[part].push_back(std::move(record));
        }
        k += part == 0 ? 2 : 1;
    }
    auto& moved = records[triggers ? 0 : 1];
    std::vector<std::vector<std::string>> now;
    for (const int i : order) now.push_back(moved[static_cast<size_t>(i)]);
    moved = std::move(now);
    std::string out;
    size_t head = 0;
    while (lines[head] != "--") out += lines[head++] + "\n";
    out += "--\n";
    for (int part = 0; part < 2; ++part) {
        for (const auto& record : records[part]) {
            for (const auto& line : record) out += line + "\n";
            out += "--\n";
        }
        out += part == 0 ? "&\n--\n" : "&\n";
    }
    return out;
}

// A filled trigger or condition row dragged by its row number leaves the page
// as loading its section with the rows in the new order leaves it: triggers
// still name their conditions, the names are offered in row order. One undo
// step, undone and redone to the saved text byte for byte.
TEST(AdvancedEdit, FilledRowsMoveByTheirRowNumberAsIfLoadedInTheNewOrder) {
    struct Case {
        bool triggers;
        int row, position;
        std::vector<int> order;  // the records of the grid, in the order the drag leaves them
    };
    const Case cases[] = {
        {true, 3, 1, {2, 0, 1}},
        {true, 1, 2, {1, 0, 2}},
        {false, 3, 1, {2, 0, 1}},
        {false, 1, 3, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.triggers ? "triggers " : "conditions ") + std::to_string(c.row) + " to " +
                     std::to_string(c.position));
        CAdvancedFixture f;
        CUndoStack& undo = f.component->Dialog().Undo();  // the workbook's, telling the page what it gave back
        CGrid& g = c.triggers ? f.Triggers() : f.Conditions();
        f.PickSignals({"RB0", "TMR0"});
        f.Type(f.Conditions(), 1, P::kCondWait, "10");
        f.Condition(2, "Pin", "RA1", "1", "1:30", "", "go");
        f.Condition(3, "SFR", "TMR0", "80");
        f.Trigger(1, "COND2", "Cont", "100", {"1", "3F"});
        f.Trigger(2, "COND3", "1x", "", {"", "7"});
        f.Trigger(3, "COND1", "Cont", "5", {"0"});
        ASSERT_TRUE(f.Triggers().UserClick(2, P::kTrigEnable));
        const std::string before = f.Section();
        const std::string expected = Reordered(before, c.triggers, c.order);
        ASSERT_NE(expected, before);
        CAdvancedFixture loaded;
        ASSERT_TRUE(loaded.Load(expected + "## CLOCK\n&\n"));

        const size_t steps = undo.UndoCount();
        ASSERT_TRUE(g.UserDragRow(c.row, c.position));
        EXPECT_EQ(undo.UndoCount(), steps + 1);
        EXPECT_EQ(f.Section(), loaded.Section());
        EXPECT_EQ(f.page->ConditionList(), loaded.page->ConditionList());
        EXPECT_EQ(f.Findings(), loaded.Findings());
        EXPECT_EQ(f.Generate(), loaded.Generate());

        ASSERT_TRUE(undo.Undo());
        EXPECT_EQ(f.Section(), before);
        EXPECT_EQ(f.page->ConditionList(), "COND1|COND2|COND3");
        ASSERT_TRUE(undo.Redo());
        EXPECT_EQ(f.Section(), loaded.Section());
        EXPECT_EQ(f.page->ConditionList(), loaded.page->ConditionList());
    }
}

// Rows below the last filled one of a grid neither move nor are moved past.
TEST(AdvancedEdit, RowsBelowTheLastFilledStayWhereTheyAre) {
    CAdvancedFixture f;
    f.Condition(2, "Pin", "RA1", "1");
    f.Trigger(1, "COND2", "Cont");
    const std::string before = f.Section();
    EXPECT_FALSE(f.Triggers().UserDragRow(1, 2));
    EXPECT_FALSE(f.Triggers().UserDragRow(3, 1));
    EXPECT_FALSE(f.Conditions().UserDragRow(1, 3));
    EXPECT_FALSE(f.Conditions().UserDragRow(4, 2));
    EXPECT_EQ(f.Section(), before);
    ASSERT_TRUE(f.Conditions().UserDragRow(2, 1));
    EXPECT_EQ(f.page->ConditionList(), "COND2|COND1");
}

}  // namespace
}  // namespace pulsebook
