// The Clock page as a user edits it: the sheet, the steering of the current
// cell, the two condition groups and the label rules.
#include <gtest/gtest.h>

#include "core/labels.h"
#include "resources/strings.h"
#include "tests/sheets/clock/clock_fixture.h"

namespace pulsebook {
namespace {

using test::CClockFixture;
using P = CClockPage;

constexpr int B = P::kColBegin;
constexpr int E = P::kColEnd;

std::pair<int, int> Cell(int row, int col) { return {row, col}; }

TEST(ClockSheet, ColumnsListsTipsAndGroupsAsBuilt) {
    CClockFixture f;
    CGrid& grid = f.Grid();
    EXPECT_EQ(f.RowTexts(0), (std::vector<std::string>{"Label", "Pin", "Initial", "Low Cycles", "High Cycles", "Begin",
                                                       "End", "Comments"}));
    EXPECT_EQ(grid.Rows(), 8);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.ColumnList(P::kColInitial), "Low|High");
    EXPECT_EQ(grid.ColumnList(P::kColPin).rfind("RA0|RA1|RA2|", 0), 0u) << grid.ColumnList(P::kColPin);
    std::vector<std::string> tips;
    for (int c = 0; c < P::kColumnCount; ++c) tips.push_back(f.Page().Sheet().ToolTipOf(c));
    EXPECT_EQ(tips, (std::vector<std::string>{"", "", "", "decimal", "decimal", "", "", ""}));
    EXPECT_EQ(f.Page().Caption(), "Clock Stimulus");
    EXPECT_EQ(f.Page().Window()->Id(), 1214);

    for (int col : {B, E}) {
        SCOPED_TRACE(col);
        EXPECT_TRUE(f.Radio(CClockFixture::FirstOption(col)).IsChecked());
        EXPECT_TRUE(f.EnabledIn(col).empty());
        const CComboBox& from = f.Combo(CClockFixture::CyclesFrom(col));
        ASSERT_EQ(from.Count(), 2);
        EXPECT_EQ(from.ItemText(0), "absolute time");
        EXPECT_EQ(from.ItemText(1), col == B ? "after last clock" : "from clock start");
        const CComboBox& level = f.Combo(CClockFixture::LevelBox(col));
        EXPECT_EQ((std::vector<std::string>{level.ItemText(0), level.ItemText(1)}),
                  (std::vector<std::string>{"High", "Low"}));
        const CComboBox& pc = f.Combo(CClockFixture::PcBox(col));
        EXPECT_EQ(pc.Style(), ComboStyle::DropDown);
        std::vector<std::string> symbols;
        for (const auto& item : pc.Items()) symbols.push_back(item.text);
        EXPECT_EQ(symbols, (std::vector<std::string>{"cyclic_isr", "isr", "main", "read_adc", "uart_rx"}));
        EXPECT_EQ(f.Combo(CClockFixture::PinBox(col)).FindStringExact("MCLR"), 0);  // sorted
    }
    EXPECT_EQ(f.Edit(IDC_BEGIN_CYCLES).LimitText(), 10u);
}

// The Begin and End groups offer the program's symbols and the pins from one
// list each, held once: a big program costs one sorted list, not one per box.
TEST(ClockSheet, BothGroupsShowOneSharedListOfSymbolsAndOfPins) {
    CClockFixture f;
    for (const int box : {CClockFixture::PcBox(P::kColBegin), CClockFixture::PinBox(P::kColBegin)}) {
        const int other = box == CClockFixture::PcBox(P::kColBegin) ? CClockFixture::PcBox(P::kColEnd)
                                                                    : CClockFixture::PinBox(P::kColEnd);
        const CComboBox& a = f.Combo(box);
        const CComboBox& b = f.Combo(other);
        ASSERT_GT(a.Count(), 1);
        ASSERT_EQ(a.Count(), b.Count());
        for (int i = 0; i < a.Count(); ++i) EXPECT_EQ(&a.ItemText(i), &b.ItemText(i)) << box << " item " << i;
    }
}

TEST(ClockSheet, AnIncompleteRowCannotBeLeft) {
    CClockFixture f;
    CGrid& grid = f.Grid();
    f.Fill(1, "RB0", "", "", "");
    // The first empty cell is edited, and an empty Initial starts as "Low".
    EXPECT_FALSE(grid.UserMoveTo(2, P::kColPin));
    EXPECT_EQ(grid.CurrentRow(), 1);
    EXPECT_EQ(grid.EditCol(), P::kColInitial);
    EXPECT_EQ(grid.EditText(), "Low");
    ASSERT_TRUE(grid.UserPressKey(kKeyReturn));
    f.Fill(1, "", "", "2", "3");
    // The Begin cell: it takes "At Start" as soon as it is entered, with its group open.
    EXPECT_FALSE(grid.UserMoveTo(4, P::kColLowCycles));
    EXPECT_EQ(grid.CurrentRow(), 1);
    EXPECT_EQ(grid.CurrentCol(), B);
    EXPECT_EQ(f.Text(1, B), "At Start");
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_TRUE(f.Radio(IDC_BEGIN_AT_START).IsChecked());
    EXPECT_EQ(f.EnabledIn(B), (std::vector<int>{IDC_BEGIN_AT_START, IDC_BEGIN_PC, IDC_BEGIN_CYCLE, IDC_BEGIN_PIN}));
    EXPECT_TRUE(f.EnabledIn(E).empty());
    // Then the End cell, and then the row is complete and may be left.
    EXPECT_FALSE(grid.UserMoveTo(2, P::kColPin));
    EXPECT_EQ(grid.CurrentCol(), E);
    EXPECT_EQ(f.Text(1, E), "Never");
    EXPECT_TRUE(f.Page().IsComplete(1));
    EXPECT_TRUE(grid.UserMoveTo(2, P::kColPin));
    // The groups follow the row entered: its cells are empty, so nothing is open.
    EXPECT_EQ(f.Page().GroupRow(), 2);
    EXPECT_TRUE(f.EnabledIn(B).empty());
    EXPECT_TRUE(f.EnabledIn(E).empty());
    // Row 2 is left only once it is complete too: not even for row 1, where
    // the page itself placed the cell last.
    f.Fill(2, "RB1", "", "", "");
    ASSERT_EQ(f.Page().SteeredRow(), 1);
    EXPECT_FALSE(grid.UserMoveTo(1, 0));
    EXPECT_EQ(grid.CurrentRow(), 2);
    EXPECT_EQ(grid.EditCol(), P::kColInitial);
}

TEST(ClockSheet, RowsAreFilledInOrder) {
    CClockFixture f;
    CGrid& grid = f.Grid();
    // Nothing filled: any cell leads to the Pin cell of the first row.
    EXPECT_FALSE(grid.UserMoveTo(5, P::kColLowCycles));
    EXPECT_EQ(f.Current(), Cell(1, P::kColPin));
    // The row the page placed the cell on may be walked before it has a pin.
    EXPECT_TRUE(grid.UserMoveTo(1, P::kColLabel));
    EXPECT_TRUE(grid.UserMoveTo(1, P::kColComments));

    f.Fill(1, "RB0", "Low", "1", "1");
    f.TakeUp(1, B);
    f.TakeUp(1, E);
    // A complete row may be left for any row; from a row without a pin any
    // move then leads to the Pin cell of the row after the last with one.
    EXPECT_TRUE(grid.UserMoveTo(6, P::kColComments));
    EXPECT_FALSE(grid.UserMoveTo(6, P::kColLowCycles));
    EXPECT_EQ(f.Current(), Cell(2, P::kColPin));
    EXPECT_EQ(f.Page().SteeredRow(), 2);
    // Tab from the Comments cell of the first row without a pin leaves the sheet.
    ASSERT_TRUE(grid.UserMoveTo(2, P::kColComments));
    ASSERT_TRUE(grid.SetFocus());
    ASSERT_TRUE(grid.UserPressKey(kKeyTab));
    EXPECT_EQ(f.Current(), Cell(2, P::kColComments));
    EXPECT_TRUE(f.component->Dialog().Window().Get<CButton>(IDC_ADVANCED).HasFocus());
    // From a row without a pin into a row below one with a pin: its Pin cell.
    EXPECT_FALSE(grid.UserMoveTo(1, P::kColHighCycles));
    EXPECT_EQ(f.Current(), Cell(1, P::kColPin));
}

TEST(ClockSheet, MovesWithinARowWithoutAPinGoBackToItsPinCell) {
    CClockFixture f;
    CGrid& grid = f.Grid();
    f.Fill(1, "RB0", "Low", "1", "1");
    f.TakeUp(1, B);
    f.TakeUp(1, E);
    f.Fill(2, "RB1", "Low", "1", "1");
    f.TakeUp(2, B);
    f.TakeUp(2, E);
    ASSERT_TRUE(grid.UserMoveTo(1, P::kColLabel));
    // Row 3 is entered from a complete row; the page did not place the cell there.
    ASSERT_TRUE(grid.UserMoveTo(3, P::kColComments));
    EXPECT_FALSE(grid.UserMoveTo(3, P::kColLowCycles));
    EXPECT_EQ(f.Current(), Cell(3, P::kColPin));
}

TEST(ClockSheet, CountsAreNormalisedWhenTyped) {
    const std::pair<const char*, const char*> cases[] = {
        {"12", "12"}, {"007", "7"}, {"+5", "5"}, {" 5", "5"}, {"12abc", "12"}, {"-3", "0"}, {"x", "0"}, {"", ""},
    };
    CClockFixture f;
    f.Fill(1, "RB0", "", "", "");
    for (const auto& [typed, kept] : cases) {
        for (int col : {P::kColLowCycles, P::kColHighCycles}) {
            ASSERT_TRUE(f.Grid().UserEdit(1, col, typed));
            EXPECT_EQ(f.Text(1, col), kept) << "'" << typed << "'";
        }
    }
    EXPECT_TRUE(f.Page().IsDirty());
}

TEST(ClockGroups, EachOptionWritesItsConditionIntoTheRowShown) {
    CClockFixture f;
    f.Fill(1, "RB0", "Low", "2", "3");

    f.SetCycles(1, B, "100", false);
    EXPECT_EQ(f.Text(1, B), "100 cyc");
    EXPECT_EQ(f.EnabledIn(B), (std::vector<int>{IDC_BEGIN_AT_START, IDC_BEGIN_PC, IDC_BEGIN_CYCLE, IDC_BEGIN_PIN,
                                                IDC_BEGIN_CYCLES, IDC_BEGIN_CYCLES_FROM}));
    EXPECT_TRUE(f.Combo(IDC_BEGIN_CYCLES_FROM).UserChoose(1));
    EXPECT_EQ(f.Text(1, B), "100 cyc+");
    EXPECT_EQ(f.Page().LastChangedGroup(), P::Group::Begin);

    f.SetCycles(1, E, "50", true);
    EXPECT_EQ(f.Text(1, E), "50 cyc+");
    EXPECT_EQ(f.Page().LastChangedGroup(), P::Group::End);

    f.SetPinLevel(1, E, "RB7", "High");
    EXPECT_EQ(f.Text(1, E), "RB7 is High");
    f.ChoosePc(1, E, "main");
    EXPECT_EQ(f.Text(1, E), "PC = main");
    // The address rule: upper case, the device's digit count, kept in range.
    f.TypePc(1, E, " 1f4 ");
    EXPECT_EQ(f.Text(1, E), "PC = 01F4");
    EXPECT_EQ(f.Combo(IDC_END_PC_VALUE).Text(), "01F4");
    f.TypePc(1, E, "1g");
    EXPECT_EQ(f.Text(1, E), "PC = 0010");
    EXPECT_EQ(f.Combo(IDC_END_PC_VALUE).Text(), "0010");
    f.TypePc(1, E, "x1");
    EXPECT_EQ(f.Text(1, E), "PC = 0001");
    f.TypePc(1, E, "2abc");
    EXPECT_EQ(f.Text(1, E), "PC = 1FFF");
    ASSERT_TRUE(f.Radio(IDC_END_NEVER).Click());
    EXPECT_EQ(f.Text(1, E), "Never");
    EXPECT_TRUE(f.EnabledIn(E) == (std::vector<int>{IDC_END_NEVER, IDC_END_PC, IDC_END_CYCLE, IDC_END_PIN}));
}

TEST(ClockGroups, ValuesThatMakeNoConditionWriteNothingOrZero) {
    CClockFixture f;
    f.Fill(1, "RB0", "Low", "2", "3");
    f.TakeUp(1, B);
    ASSERT_EQ(f.Text(1, B), "At Start");
    // Chosen options without a value leave the cell as it was.
    ASSERT_TRUE(f.Radio(IDC_BEGIN_CYCLE).Click());
    ASSERT_TRUE(f.Radio(IDC_BEGIN_PIN).Click());
    ASSERT_TRUE(f.Combo(IDC_BEGIN_PIN_NAME).UserChoose(0));  // a pin, but no level yet
    ASSERT_TRUE(f.Radio(IDC_BEGIN_PC).Click());
    EXPECT_EQ(f.Text(1, B), "At Start");
    // A count that is not a plain number is written as 0; the box keeps it.
    f.SetCycles(1, B, "12x", true);
    EXPECT_EQ(f.Text(1, B), "0 cyc");
    EXPECT_EQ(f.Edit(IDC_BEGIN_CYCLES).Text(), "12x");
    // At most ten characters are typed.
    f.SetCycles(1, B, "123456789012", false);
    EXPECT_EQ(f.Edit(IDC_BEGIN_CYCLES).Text(), "1234567890");
    EXPECT_EQ(f.Text(1, B), "1234567890 cyc");
    // Leaving the count box writes it again.
    ASSERT_TRUE(f.Edit(IDC_BEGIN_CYCLES).SetFocus());
    ASSERT_TRUE(f.Edit(IDC_BEGIN_CYCLES).UserType("77"));
    EXPECT_EQ(f.Text(1, B), "1234567890 cyc");
    ASSERT_TRUE(f.Grid().SetFocus());
    EXPECT_EQ(f.Text(1, B), "77 cyc");
}

TEST(ClockGroups, TheGroupsShowTheConditionsOfTheRowEntered) {
    CClockFixture f;
    f.Fill(1, "RB0", "Low", "2", "3");
    f.SetPinLevel(1, B, "RB7", "Low");
    f.SetCycles(1, E, "40", true);
    f.Fill(2, "RB1", "High", "1", "1");
    f.ChoosePc(2, B, "isr");
    f.TakeUp(2, E);

    ASSERT_TRUE(f.Grid().UserMoveTo(1, P::kColLabel));
    EXPECT_TRUE(f.Radio(IDC_BEGIN_PIN).IsChecked());
    EXPECT_EQ(f.Combo(IDC_BEGIN_PIN_NAME).Text(), "RB7");
    EXPECT_EQ(f.Combo(IDC_BEGIN_PIN_LEVEL).Text(), "Low");
    EXPECT_EQ(f.EnabledIn(B), (std::vector<int>{IDC_BEGIN_AT_START, IDC_BEGIN_PC, IDC_BEGIN_CYCLE, IDC_BEGIN_PIN,
                                                IDC_BEGIN_PIN_NAME, IDC_BEGIN_PIN_LEVEL}));
    EXPECT_TRUE(f.Radio(IDC_END_CYCLE).IsChecked());
    EXPECT_EQ(f.Edit(IDC_END_CYCLES).Text(), "40");
    EXPECT_EQ(f.Combo(IDC_END_CYCLES_FROM).CurSel(), 1);

    ASSERT_TRUE(f.Grid().UserMoveTo(2, P::kColLabel));
    EXPECT_TRUE(f.Radio(IDC_BEGIN_PC).IsChecked());
    EXPECT_EQ(f.Combo(IDC_BEGIN_PC_VALUE).Text(), "isr");
    EXPECT_EQ(f.Combo(IDC_BEGIN_PIN_NAME).CurSel(), -1);  // the other row's values are gone
    EXPECT_TRUE(f.Radio(IDC_END_NEVER).IsChecked());
    EXPECT_EQ(f.Edit(IDC_END_CYCLES).Text(), "");
    // What the groups change now goes into row 2.
    ASSERT_TRUE(f.Combo(IDC_BEGIN_PC_VALUE).UserChoose(f.Combo(IDC_BEGIN_PC_VALUE).FindStringExact("main")));
    EXPECT_EQ(f.Text(2, B), "PC = main");
    EXPECT_EQ(f.Text(1, B), "RB7 is Low");
}

TEST(ClockGroups, EditingABeginOrEndCellOpensItsGroupInstead) {
    CClockFixture f;
    CGrid& grid = f.Grid();
    f.Fill(1, "RB0", "Low", "2", "3");
    ASSERT_TRUE(grid.UserMoveTo(1, P::kColLowCycles));
    EXPECT_FALSE(grid.UserBeginEdit(1, E));
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(f.Text(1, E), "Never");
    EXPECT_TRUE(f.Radio(IDC_END_NEVER).IsEnabled());
    // Typing into it changes nothing.
    EXPECT_FALSE(grid.UserEdit(1, E, "soon"));
    EXPECT_EQ(f.Text(1, E), "Never");
    // On a row without a pin the cell is not edited either (nor taken up).
    f.TakeUp(1, B);
    ASSERT_TRUE(grid.UserMoveTo(2, P::kColLabel));
    EXPECT_FALSE(grid.UserMoveTo(2, P::kColLowCycles));  // to the Pin cell, where the page put it
    ASSERT_EQ(f.Page().SteeredRow(), 2);
    EXPECT_FALSE(grid.UserBeginEdit(2, B));
    EXPECT_EQ(f.Current(), Cell(2, B));
    EXPECT_EQ(f.Text(2, B), "");
    EXPECT_TRUE(f.EnabledIn(B).empty());
}

TEST(ClockLabels, ATakenLabelLeftForCorrectionIsOneUndoStep) {
    CClockFixture f;
    f.Fill(1, "RB0", "Low", "1", "1", "sclk");
    f.TakeUp(1, B);
    f.TakeUp(1, E);
    ASSERT_TRUE(f.Grid().UserEdit(2, P::kColLabel, "mclk"));
    CUndoStack undo;
    f.Grid().SetUndoStack(&undo);
    f.ui.ClearRecords();
    ASSERT_TRUE(f.Grid().UserEdit(2, P::kColLabel, "sclk"));
    ASSERT_EQ(f.ui.Boxes().size(), 1u);
    EXPECT_EQ(undo.UndoCount(), 1u);
    ASSERT_TRUE(undo.Undo());
    EXPECT_EQ(f.Text(2, P::kColLabel), "mclk");
    EXPECT_FALSE(IsCellMarkedRefused(f.Grid(), 2, P::kColLabel));
    ASSERT_TRUE(undo.Redo());
    EXPECT_EQ(f.Text(2, P::kColLabel), "sclk");
    EXPECT_TRUE(IsCellMarkedRefused(f.Grid(), 2, P::kColLabel));
    // Correcting it clears the mark.
    ASSERT_TRUE(f.Grid().UserEdit(2, P::kColLabel, "sclk2"));
    EXPECT_EQ(f.Text(2, P::kColLabel), "sclk2");
    EXPECT_FALSE(IsCellMarkedRefused(f.Grid(), 2, P::kColLabel));
    f.Grid().SetUndoStack(nullptr);
}

TEST(ClockLabels, TakenLabelsAreRefusedAndInvalidOnesEmptied) {
    CClockFixture f;
    f.StandIn(PageId::Trace).usedLabels = {"traced"};
    f.Fill(1, "RB0", "Low", "1", "1", "sclk");
    f.TakeUp(1, B);
    f.TakeUp(1, E);
    f.ui.ClearRecords();

    struct Case {
        const char* typed;
        const char* kept;
        std::vector<std::string> boxes;
    } cases[] = {
        {"sclk",
         "sclk",
         {"This label is already being used. It is the label of row 1 of Clock Stimulus."}},  // row 1 has it
        {"traced", "traced", {"This label is already being used."}},
        {"mclk", "mclk", {}},
        {"", "", {}},  // the label is optional
        {"9lives", "", {"A label must start with an alphabetic character."}},
        {"a__b", "", {"A label may not include two successive underline characters."}},
        {"ab$cd", "ab", {}},
        {"sclk$2",
         "sclk$2",
         {"This label is already being used. It is the label of row 1 of Clock Stimulus."}},  // cut to a label row 1
                                                                                              // has
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        f.ui.ClearRecords();
        ASSERT_TRUE(f.Grid().UserEdit(2, P::kColLabel, c.typed));
        EXPECT_EQ(f.Text(2, P::kColLabel), c.kept);
        EXPECT_EQ(f.BoxTexts(), c.boxes);
        // A taken label stays for correction, drawn as refused; any other outcome is not marked.
        const bool taken = !c.boxes.empty() && c.boxes[0].starts_with("This label is already");
        EXPECT_EQ(IsCellMarkedRefused(f.Grid(), 2, P::kColLabel), taken);
        for (const auto& box : f.ui.Boxes()) {
            EXPECT_EQ(box.title, "Stimulus");
            EXPECT_EQ(box.icon, MsgIcon::Error);
        }
    }
    // The row's own label is no conflict with itself.
    f.ui.ClearRecords();
    ASSERT_TRUE(f.Grid().UserEdit(1, P::kColLabel, "sclk"));
    EXPECT_EQ(f.Text(1, P::kColLabel), "sclk");
    EXPECT_TRUE(f.ui.Boxes().empty());
}

TEST(ClockLabels, OtherPagesSeeTheClockLabels) {
    CClockFixture f;
    f.Fill(1, "RB0", "", "", "", "sclk");
    EXPECT_TRUE(IsLabelUsedElsewhere(f.Module(), "sclk", PageId::Trace));
    EXPECT_TRUE(IsLabelUsedElsewhere(f.Module(), "sclk", PageId::Advanced));
    EXPECT_FALSE(IsLabelUsedElsewhere(f.Module(), "sclk", PageId::Clock));
    EXPECT_TRUE(f.Page().IsLabelUsed("sclk", -1));
    EXPECT_FALSE(f.Page().IsLabelUsed("sclk", 1));
    // A label changed or emptied is free again; the index follows every write.
    ASSERT_TRUE(f.Grid().UserEdit(1, P::kColLabel, "mclk"));
    EXPECT_FALSE(f.Page().IsLabelUsed("sclk", -1));
    EXPECT_TRUE(f.Page().IsLabelUsed("mclk", -1));
    ASSERT_TRUE(f.Grid().UserEdit(1, P::kColLabel, ""));
    EXPECT_FALSE(f.Page().IsLabelUsed("mclk", -1));
}

TEST(ClockRows, DeleteRowRemovesTheCurrentRowAndShowsTheNext) {
    CClockFixture f;
    CGrid& grid = f.Grid();
    f.Fill(1, "RB0", "Low", "1", "1", "first");
    f.TakeUp(1, B);
    f.TakeUp(1, E);
    f.Fill(2, "RB1", "High", "2", "2", "second");
    f.SetCycles(2, B, "9", false);
    f.TakeUp(2, E);
    ASSERT_TRUE(grid.UserMoveTo(1, P::kColLabel));
    const int rows = grid.Rows();
    ASSERT_TRUE(f.Page().DeleteCurrentRow());
    EXPECT_EQ(grid.Rows(), rows);
    EXPECT_EQ(f.Text(1, P::kColLabel), "second");
    EXPECT_EQ(f.Page().LastUsedRow(), 1);
    EXPECT_FALSE(f.Page().IsLabelUsed("first", -1));
    EXPECT_TRUE(f.Radio(IDC_BEGIN_CYCLE).IsChecked());
    EXPECT_EQ(f.Edit(IDC_BEGIN_CYCLES).Text(), "9");
    // Through the workbook dialog's button, on the page shown.
    ASSERT_TRUE(f.component->Dialog().Window().Get<CButton>(IDC_DELETE_ROW).Click());
    EXPECT_FALSE(f.Page().HasData());
    EXPECT_TRUE(f.Page().IsDirty());
}

TEST(ClockRows, ADisabledPageKeepsItsControlsAsTheyWereLeft) {
    CClockFixture f;
    f.Fill(1, "RB0", "Low", "1", "1");
    f.ChoosePc(1, B, "isr");
    f.TakeUp(1, E);
    const std::vector<int> begin = f.EnabledIn(B);
    f.Page().SetEnabled(false);
    EXPECT_TRUE(f.EnabledIn(B).empty());
    EXPECT_FALSE(f.Grid().IsEnabled());
    EXPECT_FALSE(f.Page().DeleteCurrentRow());
    // The program loses "isr" meanwhile: the condition goes back to "At Start".
    std::vector<CSymbolEntry> symbols = {{"main", 6, 0}};
    f.host->SetSymbols(symbols);
    f.host->RaiseHostEvent(4);
    EXPECT_EQ(f.Text(1, B), "At Start");
    EXPECT_TRUE(f.EnabledIn(B).empty());
    f.Page().SetEnabled(true);
    EXPECT_EQ(f.EnabledIn(B), (std::vector<int>{IDC_BEGIN_AT_START, IDC_BEGIN_PC, IDC_BEGIN_CYCLE, IDC_BEGIN_PIN}));
    EXPECT_NE(begin, f.EnabledIn(B));
    EXPECT_TRUE(f.Grid().IsEnabled());
}

// A typed Initial level or cycle count that the page rewrites tells the
// status line why; one it only tidies tells nothing.
// The groups write a condition through the same rules: a count or an
// address that is none is written as the rule writes it, and said so.
TEST(ClockEdit, AConditionTheGroupRewritesTellsTheStatusLineWhy) {
    CClockFixture f;
    f.Fill(1, "RB0", "Low", "2", "3");
    f.ui.ClearRecords();
    f.SetCycles(1, P::kColBegin, "ten", true);
    EXPECT_EQ(f.Grid().Text(1, P::kColBegin), "0 cyc");
    f.TypePc(1, P::kColEnd, "zz");
    EXPECT_EQ(f.ui.Statuses(), (std::vector<std::string>{
                                   "Begin row 1: \"ten cyc\" is not a count of cycles; 0 cyc was written",
                                   "End row 1: \"zz\" is neither a program symbol nor a hex address; 0000 was written",
                               }));
}

TEST(ClockEdit, ARewrittenCellTellsTheStatusLineWhy) {
    CClockFixture f;
    f.Fill(1, "RB0", "Low", "2", "3");
    f.ui.ClearRecords();
    EXPECT_TRUE(f.Grid().UserEdit(1, P::kColInitial, "high"));
    EXPECT_EQ(f.Grid().Text(1, P::kColInitial), "High");
    EXPECT_TRUE(f.Grid().UserEdit(1, P::kColInitial, "Medium"));
    EXPECT_EQ(f.Grid().Text(1, P::kColInitial), "Low");
    EXPECT_TRUE(f.Grid().UserEdit(1, P::kColLowCycles, "ten"));
    EXPECT_EQ(f.Grid().Text(1, P::kColLowCycles), "0");
    EXPECT_TRUE(f.Grid().UserEdit(1, P::kColHighCycles, "007"));
    EXPECT_EQ(f.Grid().Text(1, P::kColHighCycles), "7");
    EXPECT_EQ(f.ui.Statuses(), (std::vector<std::string>{
                                   "Initial row 1: \"Medium\" is not Low or High; Low was written",
                                   "Low Cycles row 1: \"ten\" is not a count of cycles; 0 was written",
                               }));
}

}  // namespace
}  // namespace pulsebook
