// Editing the Pin / Register Actions page: cell rules, the unit strip, the
// repeat controls, the signal columns, the keys, row deletion, enabling.
#include "component/workbook_dlg.h"
#include "tests/sheets/pinreg/pinreg_fixture.h"

namespace pulsebook {
namespace {

using test::CPinRegFixture;
using V = std::vector<std::string>;

TEST(PinRegEdit, ANewPageHasTheHeaderRowsAndTwelveEmptyRows) {
    CPinRegFixture f;
    CGrid& g = f.Grid();
    EXPECT_TRUE(f.Page().IsInitialised());
    EXPECT_EQ(g.Rows(), 14);
    EXPECT_EQ(g.FixedRows(), 2);
    EXPECT_EQ(g.Cols(), 2);
    EXPECT_EQ(f.RowTexts(0), V{"Time"});
    EXPECT_EQ(g.Text(0, 1), "Click here to Add Signals");
    EXPECT_EQ(g.Text(1, 0), "(dec)");
    EXPECT_EQ(f.Page().ToolTipList(), "decimal|");
    EXPECT_EQ(f.Units().Text(0, 0), "Time Units");
    EXPECT_EQ(f.Units().Text(0, 1), "cyc");
    EXPECT_EQ(f.Page().Unit(), "cyc");
    EXPECT_FALSE(f.Page().IsRepeat());
    EXPECT_FALSE(f.Page().DelayField().IsEnabled());
    EXPECT_EQ(f.Page().DelayField().Text(), "1");
    EXPECT_FALSE(f.Page().RestartList().IsEnabled());
    EXPECT_EQ(f.RestartItems(), V{"0"});
    EXPECT_FALSE(f.Page().IsDirty());
    EXPECT_EQ(f.Page().UsedRowCount(), 1);
    EXPECT_EQ(f.Page().Caption(), "Pin / Register Actions");
    EXPECT_EQ(f.Page().HelpTopic(), 1301);
}

TEST(PinRegEdit, TypedCellsAreNormalisedForTheirColumn) {
    struct Case {
        int col;  // 0 time; 1 RA0 (pin); 2 TMR0 (8-bit register); 3 ADCON0.CHS (3 bits); 4 unknown to the host
        std::string typed, stored;
    } cases[] = {
        {0, "250", "250"},  {0, "007", "7"},      {0, "", "0"},
        {0, "abc", "0"},    {0, " 12x", "12"},    {1, "1010", "0"},
        {1, "1", "1"},      {1, "x", "X"},        {1, " 1 ", "1"},
        {1, "", ""},        {1, "q", "0"},        {2, "3f", "3F"},
        {2, "1234", "34"},  {2, "g1", "01"},      {3, "11", "011"},
        {3, "10a1", "001"}, {3, "111111", "111"}, {4, " anything ", " anything "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("column " + std::to_string(c.col) + " typed '" + c.typed + "'");
        CPinRegFixture f;
        // A column the host does not know comes only from a workbook.
        ASSERT_TRUE(f.Load(
            test::Lines({"## PINREGACTIONS", "cyc", "No Repeat", "RA0", "TMR0", "ADCON0.CHS", "NOSUCH", "--", "&"}),
            "v2.00.01"));
        ASSERT_EQ(f.Page().SignalNames(), (V{"RA0", "TMR0", "ADCON0.CHS", "NOSUCH"}));
        EXPECT_TRUE(f.Grid().UserEdit(2, c.col, c.typed));
        EXPECT_EQ(f.Grid().Text(2, c.col), c.stored);
        EXPECT_TRUE(f.Page().IsDirty());
    }
}

// A rewrite that changes what the typed text means tells the host why and
// what was written; one that only tidies the text tells nothing.
TEST(PinRegEdit, ARewrittenValueTellsTheStatusLineWhy) {
    struct Case {
        int col;  // as above
        std::string typed, stored, status;
    } cases[] = {
        {1, "2", "0", "RA0 row 3: \"2\" is not a binary value; 0 was written"},
        {1, "1010", "0", "RA0 row 3: \"1010\" is more than one binary digit; 0 was written"},
        {1, " 1 ", "1", ""},
        {2, "zz", "00", "TMR0 row 3: \"zz\" is not a hex value; 00 was written"},
        {2, "1234", "34", "TMR0 row 3: \"1234\" has more than the 2 hex digits the cell keeps; 34 was written"},
        {2, "003f", "3F", ""},
        {3, "10a1", "001", "ADCON0.CHS row 3: \"10a1\" is not a binary value; 001 was written"},
        {3, "1", "001", ""},
        {0, "abc", "0", "Time row 3: \"abc\" is not a time in cyc; 0 was written"},
        {0, " 12x", "12", "Time row 3: \" 12x\" is not a time in cyc; 12 was written"},
        {0, "007", "7", ""},
        {4, "anything", "anything", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("column " + std::to_string(c.col) + " typed '" + c.typed + "'");
        CPinRegFixture f;
        ASSERT_TRUE(f.Load(
            test::Lines({"## PINREGACTIONS", "cyc", "No Repeat", "RA0", "TMR0", "ADCON0.CHS", "NOSUCH", "--", "&"}),
            "v2.00.01"));
        EXPECT_TRUE(f.Grid().UserEdit(4, c.col, c.typed));
        EXPECT_EQ(f.Grid().Text(4, c.col), c.stored);
        EXPECT_EQ(f.ui.Statuses(), c.status.empty() ? V{} : V{c.status});
    }
    CPinRegFixture f;
    ASSERT_TRUE(f.Units().UserEdit(0, 1, "fortnights"));
    EXPECT_EQ(f.ui.Statuses(), V{"Time Units: \"fortnights\" is not a time unit; cyc was written"});
}

TEST(PinRegEdit, EditingStartsFromZeroAndTheAddSignalsColumnTakesNoEdit) {
    CPinRegFixture f;
    f.PickSignals({"RA0"});
    // Opening the editor on an empty cell starts it at 0.
    ASSERT_TRUE(f.Grid().UserBeginEdit(3, 1));
    EXPECT_EQ(f.Grid().EditText(), "0");
    EXPECT_EQ(f.Grid().EditList(), "");
    f.Grid().CancelEdit();
    EXPECT_FALSE(f.Grid().UserEdit(2, f.Page().AddSignalsColumn(), "1"));
    EXPECT_EQ(f.Grid().Text(2, 2), "");
    // A line feed (Ctrl+Enter) never reaches a cell.
    ASSERT_TRUE(f.Grid().UserBeginEdit(2, 0));
    f.Grid().UserPressKey(kKeyReturn, kCtrl);
    EXPECT_EQ(f.Grid().EditText().find('\n'), std::string::npos);
}

TEST(PinRegEdit, RowsAreSuppliedAheadOfTheLastEditedRow) {
    CPinRegFixture f;
    ASSERT_EQ(f.Grid().Rows(), 14);
    f.Grid().UserEdit(10, 0, "1");  // 10 + 4 rows fit in 14
    EXPECT_EQ(f.Grid().Rows(), 14);
    f.Grid().UserEdit(11, 0, "");
    EXPECT_EQ(f.Grid().Rows(), 26);
    EXPECT_EQ(f.Page().UsedRowCount(), 12);
}

TEST(PinRegEdit, UnitChangeRenormalisesTimesWithoutConvertingThem) {
    CPinRegFixture f;
    f.PickSignals({"RA0"});
    f.ChooseUnit("h:m:s");
    EXPECT_EQ(f.Page().Unit(), "h:m:s");
    EXPECT_TRUE(f.Page().IsDirty());
    f.Fill({{"90"}, {"3600"}, {"1:60"}, {"0:00:05"}, {""}, {"30", "1"}});
    EXPECT_EQ(f.Column(0, 2, 7), (V{"1:30", "1:00:00", "0", "5", "", "30"}));
    // Ordered by seconds, shown in the colon form, 0 always first.
    EXPECT_EQ(f.RestartItems(), (V{"0", "5", "30", "1:30", "1:00:00"}));

    f.ChooseUnit("cyc");
    // 1:30 read as cycles is 1; a row without a time keeps none.
    EXPECT_EQ(f.Column(0, 2, 7), (V{"1", "1", "0", "5", "", "30"}));
    EXPECT_EQ(f.RestartItems(), (V{"0", "1", "5", "30"}));
    f.ChooseUnit("h:m:s");
    EXPECT_EQ(f.Column(0, 2, 7), (V{"1", "1", "0", "5", "", "30"}));
    f.Grid().UserEdit(2, 0, "75");
    EXPECT_EQ(f.Grid().Text(2, 0), "1:15");
}

TEST(PinRegEdit, ATypedUnitMustBeOneOfTheList) {
    CPinRegFixture f;
    f.Fill({{"90"}});
    ASSERT_TRUE(f.Units().UserEdit(0, 1, "H:M:S"));
    EXPECT_EQ(f.Units().Text(0, 1), "h:m:s");
    EXPECT_EQ(f.Page().Unit(), "h:m:s");
    EXPECT_EQ(f.Grid().Text(2, 0), "1:30");
    ASSERT_TRUE(f.Units().UserEdit(0, 1, "fortnights"));
    EXPECT_EQ(f.Units().Text(0, 1), "h:m:s");
    EXPECT_EQ(f.Page().Unit(), "h:m:s");
    // The title cell of the strip is not a unit.
    EXPECT_FALSE(f.Units().UserEdit(0, 0, "ms"));
}

TEST(PinRegEdit, RepeatBoxEnablesTheDelayAndRestartList) {
    CPinRegFixture f;
    CPinRegActionsPage& p = f.Page();
    ASSERT_TRUE(p.RepeatBox().Click());
    EXPECT_TRUE(p.IsRepeat());
    EXPECT_TRUE(p.DelayField().IsEnabled());
    EXPECT_TRUE(p.RestartList().IsEnabled());
    ASSERT_TRUE(p.RepeatBox().Click());
    EXPECT_FALSE(p.IsRepeat());
    EXPECT_FALSE(p.DelayField().IsEnabled());
    EXPECT_FALSE(p.RestartList().IsEnabled());
}

TEST(PinRegEdit, DelayIsNormalisedWhenItLosesTheFocus) {
    struct Case {
        const char* unit;
        std::string typed, kept;
    } cases[] = {
        {"cyc", "90", "90"}, {"cyc", "007", "7"},    {"cyc", "12abc", "12"},       {"cyc", "abc", "1"},
        {"cyc", "0", "1"},   {"cyc", "", "1"},       {"cyc", "-4", "1"},           {"h:m:s", "90", "1:30"},
        {"h:m:s", "0", "1"}, {"h:m:s", "1:60", "1"}, {"h:m:s", "3600", "1:00:00"}, {"h:m:s", "", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " '" + c.typed + "'");
        CPinRegFixture f;
        f.ChooseUnit(c.unit);
        f.Page().RepeatBox().Click();
        ASSERT_TRUE(f.Page().DelayField().SetFocus());
        f.Page().DelayField().UserType(c.typed);
        EXPECT_EQ(f.Page().DelayField().Text(), c.typed);  // not while typing
        ASSERT_TRUE(f.Grid().SetFocus());
        EXPECT_EQ(f.Page().DelayField().Text(), c.kept);
    }
    // A unit change re-normalises the delay under the new unit.
    CPinRegFixture f;
    f.Page().RepeatBox().Click();
    f.Page().DelayField().SetFocus();
    f.Page().DelayField().UserType("90");
    f.Grid().SetFocus();
    f.ChooseUnit("h:m:s");
    EXPECT_EQ(f.Page().DelayField().Text(), "1:30");
    f.ChooseUnit("ms");
    EXPECT_EQ(f.Page().DelayField().Text(), "1");
}

TEST(PinRegEdit, RestartListKeepsItsSelectionAcrossRefreshes) {
    CPinRegFixture f;
    f.Fill({{"300"}, {"100"}, {"100"}, {""}, {"200"}});
    EXPECT_EQ(f.RestartItems(), (V{"0", "100", "200", "300"}));
    f.Page().RepeatBox().Click();
    ASSERT_TRUE(f.Page().RestartList().UserChoose(3));
    f.Grid().UserEdit(2, 0, "400");
    EXPECT_EQ(f.RestartItems(), (V{"0", "100", "200", "400"}));
    EXPECT_EQ(f.Page().RestartList().Text(), "400");  // the index stays
    // Fewer items: the index is clamped to the last one.
    for (int i = 0; i < 3; ++i) {
        f.Grid().UserMoveTo(2, 0);
        ASSERT_TRUE(f.Page().DeleteCurrentRow());
    }
    EXPECT_EQ(f.RestartItems(), (V{"0", "200"}));
    EXPECT_EQ(f.Page().RestartList().Text(), "200");
}

TEST(PinRegEdit, SignalPickerKeepsMovesAddsAndRemovesColumnsByName) {
    CPinRegFixture f;
    CGrid& g = f.Grid();
    f.PickSignals({"RA0", "TMR0"});
    EXPECT_EQ(f.Page().SignalNames(), (V{"RA0", "TMR0"}));
    EXPECT_EQ(f.RowTexts(1), (V{"(dec)", "(bin)", "(hex)"}));
    EXPECT_EQ(g.Text(0, 3), "Click here to Add Signals");
    EXPECT_EQ(f.Page().AddSignalsColumn(), 3);
    EXPECT_EQ(f.Page().ToolTipList(), "decimal|binary|hex|");
    EXPECT_EQ(f.Page().Sheet().ToolTipOf(2), "hex");
    EXPECT_EQ(g.ColumnKey(1), "RA0");
    f.Fill({{"10", "1", "3F"}, {"20", "0", "01"}});

    // B, A for a sheet with A, B: the columns swap with their cells.
    f.PickSignals({"TMR0", "RA0"});
    EXPECT_EQ(f.RowTexts(0), (V{"Time", "TMR0", "RA0"}));
    EXPECT_EQ(f.RowTexts(1), (V{"(dec)", "(hex)", "(bin)"}));
    EXPECT_EQ(f.RowTexts(2), (V{"10", "3F", "1"}));
    EXPECT_EQ(f.RowTexts(3), (V{"20", "01", "0"}));
    EXPECT_EQ(f.Page().ToolTipList(), "decimal|hex|binary|");
    EXPECT_EQ(g.ColumnKey(1), "TMR0");

    // A new signal comes in empty at its place; a dropped one goes with its cells.
    f.PickSignals({"RB0", "RA0"});
    EXPECT_EQ(f.RowTexts(0), (V{"Time", "RB0", "RA0"}));
    EXPECT_EQ(f.RowTexts(2), (V{"10", "", "1"}));
    EXPECT_EQ(g.Cols(), 4);
    EXPECT_EQ(g.Text(0, 3), "Click here to Add Signals");
    EXPECT_EQ(g.Text(2, 3), "");

    // A press on a notation cell opens the picker too; nothing chosen leaves the time column.
    f.ui.OnNextModal([](CDialogModel& d) {
        auto& chosen = d.Get<CListBox>(IDC_PICK_CHOSEN);
        EXPECT_EQ(chosen.ItemText(0), "RB0");
        for (int i = 0; i < chosen.Count(); ++i) chosen.SetSel(i, true);
        d.Get<CButton>(IDC_PICK_REMOVE).Click();
        d.Get<CButton>(IDC_PICK_OK).Click();
    });
    ASSERT_TRUE(g.UserClick(1, 2));
    EXPECT_EQ(g.Cols(), 2);
    EXPECT_EQ(f.Page().AddSignalsColumn(), 1);
    EXPECT_EQ(f.RowTexts(2), V{"10"});
    EXPECT_EQ(f.Page().ToolTipList(), "decimal|");
    EXPECT_EQ(f.ui.ModalCount(), 4);
}

TEST(PinRegEdit, CancelledPickerChangesNothingAndTheTimeHeaderOpensNone) {
    CPinRegFixture f;
    f.PickSignals({"RA0"});
    f.Fill({{"10", "1"}});
    ASSERT_FALSE(f.Section().empty());  // saving clears dirty
    f.ui.OnNextModal([](CDialogModel& d) {
        d.Get<CListBox>(IDC_PICK_CHOSEN).SetSel(0, true);
        d.Get<CButton>(IDC_PICK_REMOVE).Click();
        d.Get<CButton>(IDC_PICK_CANCEL).Click();
    });
    ASSERT_TRUE(f.Grid().UserClick(0, 1));
    EXPECT_EQ(f.Page().SignalNames(), V{"RA0"});
    EXPECT_EQ(f.RowTexts(2), (V{"10", "1"}));
    EXPECT_FALSE(f.Page().IsDirty());
    const int modals = f.ui.ModalCount();
    f.Grid().UserClick(0, 0);
    f.Grid().UserClick(1, 0);
    f.Grid().UserClick(2, 1);
    EXPECT_EQ(f.ui.ModalCount(), modals);
    // A data cell of the add-signals column opens it, once per click.
    f.Grid().UserClick(3, 2);
    EXPECT_EQ(f.ui.ModalCount(), modals + 1);
    // A press of another button on a header row opens it too, not on the time column.
    const auto title = f.Grid().CellRect(0, 1), timeTitle = f.Grid().CellRect(0, 0);
    ASSERT_TRUE(title && timeTitle);
    f.Grid().UserMouseDown(title->x + 2, title->y + 2, kMouseRight);
    EXPECT_EQ(f.ui.ModalCount(), modals + 2);
    f.Grid().UserMouseDown(timeTitle->x + 2, timeTitle->y + 2, kMouseRight);
    EXPECT_EQ(f.ui.ModalCount(), modals + 2);
}

TEST(PinRegEdit, ClipboardKeysCopyCutDeleteAndPaste) {
    CPinRegFixture f;
    CGrid& g = f.Grid();
    f.PickSignals({"RA0", "TMR0"});
    f.Fill({{"100", "1", "3F"}, {"250", "0", "01"}});
    f.Section();  // clears dirty

    g.UserMoveTo(2, 0);
    g.SelectRange(2, 0, 3, 1);
    ASSERT_TRUE(g.UserPressKey('C', kCtrl));
    EXPECT_EQ(f.ui.GetClipboardText(), "100\t1\r\n250\t0\r\n");
    EXPECT_FALSE(f.Page().IsDirty());

    // Paste fills from the current cell; pasted text is not normalised.
    f.ui.SetClipboardText("7\tx\t3\textra\r\n 8\t1010\r\n");
    g.UserMoveTo(5, 0);
    ASSERT_TRUE(g.UserPressKey(kKeyInsert, kShift));
    EXPECT_EQ(f.RowTexts(5), (V{"7", "x", "3"}));
    EXPECT_EQ(f.RowTexts(6), (V{" 8", "1010", ""}));
    EXPECT_EQ(g.Text(5, 3), "");  // the add-signals column takes nothing
    EXPECT_EQ(g.Selection(), (CGridRange{5, 0, 5, 0}));
    EXPECT_TRUE(f.Page().IsDirty());
    EXPECT_EQ(f.RestartItems(), (V{"0", "7", "8", "100", "250"}));

    // Cut copies and clears; Delete clears only; header rows are never cleared.
    g.UserMoveTo(2, 1);
    g.SelectRange(2, 1, 2, 2);
    ASSERT_TRUE(g.UserPressKey('X', kCtrl));
    EXPECT_EQ(f.ui.GetClipboardText(), "1\t3F\r\n");
    EXPECT_EQ(f.RowTexts(2), (V{"100", "", ""}));
    g.SelectRange(0, 0, 3, 2);
    ASSERT_TRUE(g.UserPressKey(kKeyDelete));
    EXPECT_EQ(f.ui.GetClipboardText(), "1\t3F\r\n");
    EXPECT_EQ(f.RowTexts(0), (V{"Time", "RA0", "TMR0"}));
    EXPECT_EQ(f.RowTexts(1), (V{"(dec)", "(bin)", "(hex)"}));
    EXPECT_EQ(f.RowTexts(3), (V{"", "", ""}));
    EXPECT_EQ(f.RestartItems(), (V{"0", "7", "8"}));
    // Ctrl+V at the last row drops what does not fit.
    f.ui.SetClipboardText("1\r\n2\r\n3\r\n");
    g.UserMoveTo(g.Rows() - 1, 0);
    ASSERT_TRUE(g.UserPressKey('V', kCtrl));
    EXPECT_EQ(g.Text(g.Rows() - 1, 0), "1");
    EXPECT_EQ(g.Rows(), 14);
}

TEST(PinRegEdit, EscapeExitsTabLeavesAtTheEndShiftTabAtTheStart) {
    CPinRegFixture f;
    CGrid& g = f.Grid();
    CDialogModel& workbook = f.component->Dialog().Window();
    // Tab in the last cell: on to "Advanced...".
    g.SetFocus();
    g.UserMoveTo(g.Rows() - 1, g.Cols() - 1);
    ASSERT_TRUE(g.UserKeyDown(kKeyTab));
    EXPECT_TRUE(workbook.Get<CButton>(IDC_ADVANCED).HasFocus());
    // Elsewhere Tab stays in the sheet.
    g.SetFocus();
    g.UserMoveTo(3, 0);
    ASSERT_TRUE(g.UserKeyDown(kKeyTab));
    EXPECT_TRUE(g.HasFocus());
    // Shift+Tab in the first data cell: back to the page.
    g.UserMoveTo(2, 0);
    ASSERT_TRUE(g.UserKeyDown(kKeyTab, kShift));
    EXPECT_TRUE(f.Page().Window()->HasFocus());

    // Escape is the workbook's Exit: with content it offers to save first.
    f.Fill({{"5"}});
    f.ui.AnswerNextBox(MsgAnswer::No);
    ASSERT_TRUE(g.SetFocus());
    g.UserKeyDown(kKeyEscape);
    ASSERT_EQ(f.ui.Boxes().size(), 1u);
    EXPECT_EQ(f.ui.Boxes()[0].text, "Do you want to save the current stimulus workbook?");
    EXPECT_EQ(f.host->ClosePanelCount(), 1);
    EXPECT_FALSE(f.Page().HasData());  // exit cleared the workbook
}

// The add-signals column is reached by the mouse (a click opens the picker)
// but Tab passes over it: from the last signal column on to the next row, and
// in the last row on to "Advanced...".
TEST(PinRegEdit, TabPassesOverTheAddSignalsColumn) {
    CPinRegFixture f;
    CGrid& g = f.Grid();
    const int add = f.Page().AddSignalsColumn();
    ASSERT_EQ(add, g.Cols() - 1);
    g.SetFocus();
    g.UserMoveTo(3, add - 1);
    ASSERT_TRUE(g.UserPressKey(kKeyTab));
    EXPECT_EQ(g.CurrentRow(), 4);
    EXPECT_EQ(g.CurrentCol(), 0);
    g.UserPressKey(kKeyTab, kShift);
    EXPECT_EQ(g.CurrentRow(), 3);
    EXPECT_EQ(g.CurrentCol(), add - 1);
    g.UserMoveTo(g.Rows() - 1, add - 1);
    ASSERT_TRUE(g.UserKeyDown(kKeyTab));
    EXPECT_TRUE(f.component->Dialog().Window().Get<CButton>(IDC_ADVANCED).HasFocus());
}

// Insert Row puts an empty row above the current one and goes there; the
// rows below keep their texts, one further down. Ctrl+Insert stays the
// page's Copy; Ctrl+Shift+Insert inserts, as the workbook's command does.
TEST(PinRegEdit, InsertRowOpensAnEmptyRowAboveTheCurrentOne) {
    CPinRegFixture f;
    f.PickSignals({"RA0"});
    CGrid& g = f.Grid();
    const int first = CPinRegActionsPage::kFirstDataRow;
    f.Fill({{"10", "1"}, {"20", "0"}});
    const int rows = g.Rows();
    g.SetFocus();
    g.UserMoveTo(first + 1, 1);
    ASSERT_TRUE(g.UserKeyDown(kKeyInsert, kCtrl | kShift));
    EXPECT_EQ(g.Rows(), rows + 1);
    EXPECT_EQ(g.CurrentRow(), first + 1);
    EXPECT_EQ(g.CurrentCol(), 1);
    EXPECT_EQ(g.Text(first, 0), "10");
    EXPECT_EQ(g.Text(first + 1, 0), "");
    EXPECT_EQ(g.Text(first + 1, 1), "");
    EXPECT_EQ(g.Text(first + 2, 0), "20");
    EXPECT_EQ(g.Text(first + 2, 1), "0");
    EXPECT_TRUE(f.component->Dialog().InsertRowCommand());
    EXPECT_EQ(g.Text(first + 3, 0), "20");
    g.UserMoveTo(first, 0);
    ASSERT_TRUE(g.UserKeyDown(kKeyInsert, kCtrl));  // the page's Copy
    EXPECT_EQ(g.Text(first, 0), "10");
    EXPECT_EQ(f.ui.GetClipboardText().substr(0, 2), "10");
}

// Sort by Time orders the used rows by their times as the generator reads
// them; rows of one time keep their order, rows without a time go last, and
// the whole sort is one undo step.
TEST(PinRegEdit, SortByTimeOrdersTheRowsStablyWithUntimedRowsLast) {
    struct Case {
        const char* name;
        const char* unit;  // "" keeps the page's unit
        std::vector<std::vector<std::string>> rows;
        V times, values;  // columns 0 and 1 after the sort, over the rows filled
    };
    const Case cases[] = {
        {"numbers, not texts", "", {{"30", "1"}, {"4", "0"}, {"100", "1"}}, {"4", "30", "100"}, {"0", "1", "1"}},
        {"one time keeps its rows' order",
         "",
         {{"20", "1"}, {"10", "0"}, {"20", "0"}, {"10", "1"}},
         {"10", "10", "20", "20"},
         {"0", "1", "1", "0"}},
        {"a row without a time goes last", "", {{"50", "1"}, {"", "1"}, {"5", "0"}}, {"5", "50", ""}, {"0", "1", "1"}},
        {"colon times",
         "h:m:s",
         {{"1:00", "1"}, {"59", "0"}, {"1:00:00", "1"}},
         {"59", "1:00", "1:00:00"},
         {"0", "1", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPinRegFixture f;
        f.PickSignals({"RA0"});
        if (*c.unit) f.ChooseUnit(c.unit);
        f.Fill(c.rows);
        const int first = CPinRegActionsPage::kFirstDataRow;
        const int last = first + static_cast<int>(c.rows.size()) - 1;
        const V timesBefore = f.Column(0, first, last), valuesBefore = f.Column(1, first, last);
        CUndoStack& undo = f.component->Dialog().Undo();
        const size_t steps = undo.UndoCount();
        ASSERT_TRUE(f.component->Dialog().Command(kSortByTimeCommandId));
        EXPECT_EQ(f.Column(0, first, last), c.times);
        EXPECT_EQ(f.Column(1, first, last), c.values);
        EXPECT_EQ(f.Column(0, last + 1, last + 1), V{""});  // the empty rows stay below
        EXPECT_EQ(undo.UndoCount(), steps + 1);
        ASSERT_TRUE(f.component->Dialog().UndoCommand());
        EXPECT_EQ(f.Column(0, first, last), timesBefore);
        EXPECT_EQ(f.Column(1, first, last), valuesBefore);
        ASSERT_TRUE(f.component->Dialog().RedoCommand());
        EXPECT_EQ(f.Column(0, first, last), c.times);
    }
}

// A row dragged by its row number moves with its cells, as one undo step.
TEST(PinRegEdit, ARowDraggedByItsNumberMovesAndTheMoveUndoes) {
    CPinRegFixture f;
    f.PickSignals({"RA0"});
    f.Fill({{"10", "1"}, {"20", "0"}, {"30", "1"}});
    const int first = CPinRegActionsPage::kFirstDataRow;
    CGrid& g = f.Grid();
    CUndoStack& undo = f.component->Dialog().Undo();
    const size_t steps = undo.UndoCount();
    ASSERT_TRUE(g.UserDragRow(first + 2, first));
    EXPECT_EQ(f.Column(0, first, first + 2), (V{"30", "10", "20"}));
    EXPECT_EQ(f.Column(1, first, first + 2), (V{"1", "1", "0"}));
    EXPECT_EQ(undo.UndoCount(), steps + 1);
    EXPECT_TRUE(f.Page().IsDirty());
    EXPECT_FALSE(g.UserDragRow(first, CPinRegActionsPage::kNotationRow));  // the header rows stay
    ASSERT_TRUE(f.component->Dialog().UndoCommand());
    EXPECT_EQ(f.Column(0, first, first + 2), (V{"10", "20", "30"}));
    f.Page().SetEnabled(false);
    EXPECT_FALSE(g.UserDragRow(first, first + 1));
    EXPECT_EQ(f.Column(0, first, first + 2), (V{"10", "20", "30"}));
}

TEST(PinRegEdit, DeleteRowRemovesTheCurrentDataRowOnly) {
    CPinRegFixture f;
    f.PickSignals({"RA0"});
    f.Fill({{"100", "1"}, {"200", "0"}, {"300", "1"}});
    f.Section();  // clears dirty
    const int rows = f.Grid().Rows();
    f.Grid().UserMoveTo(3, 1);
    f.component->Dialog().Command(IDC_DELETE_ROW);
    EXPECT_EQ(f.Column(0, 2, 4), (V{"100", "300", ""}));
    EXPECT_EQ(f.Column(1, 2, 4), (V{"1", "1", ""}));
    EXPECT_EQ(f.Grid().Rows(), rows);
    EXPECT_TRUE(f.Page().IsDirty());
    EXPECT_EQ(f.RestartItems(), (V{"0", "100", "300"}));

    f.Page().SetEnabled(false);
    f.Grid().SetCurrentCell(2, 0);
    EXPECT_FALSE(f.Page().DeleteCurrentRow());
    EXPECT_EQ(f.Grid().Text(2, 0), "100");
}

TEST(PinRegEdit, SetEnabledRemembersEachControl) {
    CPinRegFixture f;
    CPinRegActionsPage& p = f.Page();
    p.RepeatBox().Click();  // delay and restart list on
    p.SetEnabled(false);
    for (CControl* c :
         std::initializer_list<CControl*>{&f.Grid(), &f.Units(), &p.RepeatBox(), &p.DelayField(), &p.RestartList()})
        EXPECT_FALSE(c->IsEnabled()) << c->Id();
    EXPECT_EQ(f.Grid().BackColor(), CColor::System(kSysColorButtonFace));
    p.SetEnabled(false);  // no change: the remembered states stay
    p.SetEnabled(true);
    EXPECT_TRUE(f.Grid().IsEnabled());
    EXPECT_TRUE(f.Units().IsEnabled());
    EXPECT_TRUE(p.RepeatBox().IsEnabled());
    EXPECT_TRUE(p.DelayField().IsEnabled());
    EXPECT_TRUE(p.RestartList().IsEnabled());
    EXPECT_TRUE(f.Grid().BackColor().IsDefault());

    // A load while disabled decides what enabling brings back.
    p.SetEnabled(false);
    ASSERT_TRUE(f.Load(test::Lines({"## PINREGACTIONS", "cyc", "No Repeat", "--", "&"}), "v2.00.01"));
    EXPECT_FALSE(p.DelayField().IsEnabled());
    p.SetEnabled(true);
    EXPECT_FALSE(p.DelayField().IsEnabled());
    EXPECT_FALSE(p.RestartList().IsEnabled());
    EXPECT_TRUE(p.RepeatBox().IsEnabled());
}

TEST(PinRegEdit, AttachingAKdxFileDisablesThePage) {
    CPinRegFixture f;
    test::CScratchDir dir;
    dir.Write("a.kdx", "testbench for \"demo8\" is\nbegin\nend testbench;\n");
    ASSERT_TRUE(f.component->Dialog().AttachKdxFile(dir.File("a.kdx")));
    EXPECT_FALSE(f.Page().IsEnabled());
    EXPECT_FALSE(f.Grid().UserEdit(2, 0, "5"));
    ASSERT_TRUE(f.component->Dialog().DetachKdxFile());
    EXPECT_TRUE(f.Grid().UserEdit(2, 0, "5"));
}

TEST(PinRegEdit, DirtyIsSetByChangesAndClearedBySaveAndClear) {
    CPinRegFixture f;
    CPinRegActionsPage& p = f.Page();
    EXPECT_FALSE(p.IsDirty());
    f.Fill({{"5"}});
    EXPECT_TRUE(p.IsDirty());
    f.Section();
    EXPECT_FALSE(p.IsDirty());
    f.PickSignals({"RA0"});
    EXPECT_TRUE(p.IsDirty());
    p.ClearPage();
    EXPECT_FALSE(p.IsDirty());
    f.ChooseUnit("ms");
    EXPECT_TRUE(p.IsDirty());
    p.ClearPage();
    EXPECT_EQ(f.Units().Text(0, 1), "cyc");
    p.RepeatBox().Click();
    EXPECT_TRUE(p.IsDirty());
    // Clearing keeps the repeat settings.
    p.ClearPage();
    EXPECT_TRUE(p.IsRepeat());
    EXPECT_TRUE(p.DelayField().IsEnabled());
}

}  // namespace
}  // namespace pulsebook
