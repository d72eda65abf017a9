// The sheet layer over a grid inside a page inside a workbook window: the
// grid's events reaching the page, column tool tips on the fake clock, the
// keyboard conventions, drop-down values, the column table, row supply and the
// error path. The page programs the grid directly, as pages do.
#include "sheet/stim_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/module.h"
#include "platform/ui/headless_ui.h"
#include "resources/strings.h"

namespace pulsebook {
namespace {

// Each request gets an empty or false answer, so the sheet finds no project directory, file or
// signal here. Only FocusAdvancedButton leaves a trace: its count tells the tab test whether the
// sheet handed the focus out of the grid.
struct Services : IModuleServices {
    int advancedFocused = 0;
    std::optional<std::string> ProjectDirectory() override { return std::nullopt; }
    void FocusAdvancedButton() override { ++advancedFocused; }
    void FilesWritten() override {}
    bool AttachKdxFile(const std::string&) override { return false; }
    bool PickSignals(std::vector<CSignalEntry>&) override { return false; }
};

// A page that can take keys before the conventions do.
struct Page : IGridEvents {
    // An unset function is skipped, so a test installs just the hook it needs. The key arrives by
    // reference, which lets a hook take it by writing 0.
    std::function<void(int&)> keyDown;
    std::function<void(CGrid&, int, int, bool&)> beforeEdit;
    std::function<void(CGrid&, int, int)> afterEdit;
    void KeyDown(CGrid&, int& key, int) override {
        if (keyDown) keyDown(key);
    }
    void BeforeEdit(CGrid& g, int r, int c, bool& cancel) override {
        if (beforeEdit) beforeEdit(g, r, c, cancel);
    }
    void AfterEdit(CGrid& g, int r, int c) override {
        if (afterEdit) afterEdit(g, r, c);
    }
};

// Workbook window (Exit 2, Advanced... 559) > page window > grid of 14 rows and
// 6 columns, 100 pixels each, 600 x 240 pixels.
struct SheetFixture : ::testing::Test {
    // The sheet is given the addresses of ui and services, so both stand before it: members are
    // destroyed in reverse order, and the two must outlive the sheet and its timers.
    CHeadlessUi ui;
    Services services;
    CDialogModel workbook{1211};
    CDialogModel pageWindow{1219};
    CStimSheet sheet{&ui, &services};
    Page page;
    int exits = 0;

    // Create comes before any use of the grid, because a sheet without one fails with CGridError.
    // The widths are in twips, 15 to the pixel here: 1500 gives 100 pixels, and six columns fill
    // the 600 pixels exactly. The focus goes to the grid last, once it hangs under both windows.
    SheetFixture() {
        workbook.Add<CButton>(559, "Advanced...");
        workbook.Add<CButton>(2, "Exit").onClicked = [this] { ++exits; };
        workbook.Attach(pageWindow);
        CGrid& grid = sheet.Create(555);
        pageWindow.Attach(grid);
        sheet.Connect(&page);
        grid.SetRows(14);
        grid.SetCols(6);
        for (int c = 0; c < 6; ++c) grid.SetColumnWidth(c, 1500);
        grid.SetWindowSize(600, 240);
        grid.SetFocus();
    }
    CGrid& Grid() { return sheet.Grid(); }
    // The pointer over the middle of column `col`, row 1.
    void Hover(int col, int dx = 0) { Grid().UserMouseMove(col * 100 + 50 + dx, 24); }
    bool Shown() const { return sheet.ToolTip().visible; }
};

// One page object serves both sheets, so the grid reference passed with the event is all it has to
// tell them apart. A write by the program and an edit by the user both have to arrive, once each
// and in order.
TEST(SheetEvents, APageWithTwoSheetsTellsThemApartByTheGrid) {
    struct TwoSheetPage : IGridEvents {
        std::vector<const CGrid*> changedIn;
        void CellChanged(CGrid& g, int, int) override { changedIn.push_back(&g); }
    };
    CStimSheet a, b;
    a.Create(1);
    b.Create(2);
    TwoSheetPage page;
    a.Connect(&page);
    b.Connect(&page);
    a.Grid().SetText(1, 1, "x");
    b.Grid().UserEdit(1, 0, "y");
    EXPECT_EQ(page.changedIn, (std::vector<const CGrid*>{&a.Grid(), &b.Grid()}));

    // Connecting a null page disconnects the sheet: the write still goes through, but the list
    // stays at two entries.
    a.Connect(nullptr);
    a.Grid().SetText(1, 1, "unheard");
    EXPECT_EQ(page.changedIn.size(), 2u);
}

// EMPTY_TIP holds the place of a column without a tip, so "decimal" lands on column 3. Columns 4
// and 5 lie beyond the list and must stay silent as well. The steps of 999 and 1 ms pin the delay
// to exactly 1000 ms.
TEST_F(SheetFixture, TipsShowAfterTheDelayOnlyOverColumnsWithATip) {
    sheet.InstallToolTips("EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|decimal|");
    for (int col = 0; col < 6; ++col) {
        Hover(col);
        ui.AdvanceMs(999);
        EXPECT_FALSE(Shown()) << col;
        ui.AdvanceMs(1);
        EXPECT_EQ(Shown(), col == 3) << "column " << col;
    }
    // The loop ended over column 5, so this is a real movement and starts a new delay.
    Hover(3);
    ui.AdvanceMs(1000);
    const CToolTipView tip = sheet.ToolTip();
    EXPECT_EQ(tip.text, "decimal");
    EXPECT_EQ(tip.column, 3);
    // The tip starts at the pointer's own x, 3 * 100 + 50, and 20 pixels below its y, which keeps
    // it clear of the pointer.
    EXPECT_EQ(tip.x, 350);
    EXPECT_EQ(tip.y, 24 + 20);
}

TEST_F(SheetFixture, AnyPointerMoveHidesTheTipAndRestartsTheDelay) {
    sheet.InstallToolTips("EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|decimal|");
    Hover(3);
    ui.AdvanceMs(1000);
    ASSERT_TRUE(Shown());
    Hover(3, 1);
    EXPECT_FALSE(Shown());
    ui.AdvanceMs(999);
    EXPECT_FALSE(Shown());
    ui.AdvanceMs(1);
    EXPECT_TRUE(Shown());

    Hover(3, 1);  // the same position again is no movement
    EXPECT_TRUE(Shown());
    // The tip is still up from the step before; the move to 352 hides it and the one to 353
    // restarts the delay. Had the move to 354 not restarted it again, the tip would appear 500 ms
    // into the 999 ms wait.
    ui.AdvanceMs(200);
    Hover(3, 2);
    Hover(3, 3);
    ui.AdvanceMs(500);
    Hover(3, 4);  // moves inside the delay keep pushing it back
    ui.AdvanceMs(999);
    EXPECT_FALSE(Shown());
    ui.AdvanceMs(1);
    EXPECT_TRUE(Shown());
}

// Two ways for a tip to end without a pointer event over the grid: its time runs out at 5000 ms,
// or a periodic check finds the pointer gone.
TEST_F(SheetFixture, AShownTipHidesAfterFiveSecondsOrAtTheFirstTickOutside) {
    sheet.InstallToolTips("EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|decimal|");
    Hover(3);
    ui.AdvanceMs(1000);
    ui.AdvanceMs(4999);
    EXPECT_TRUE(Shown());
    ui.AdvanceMs(1);
    EXPECT_FALSE(Shown());
    // A tip that timed out must leave neither the delay nor the periodic check running.
    EXPECT_EQ(ui.ActiveTimerCount(), 0);

    Hover(3, 1);
    ui.AdvanceMs(1000);
    // The tip has been up for 100 ms when the pointer leaves. After 399 more it is at 499 and
    // still visible; the next millisecond brings the tick at 500, which hides it.
    ui.AdvanceMs(100);
    Grid().UserMouseLeave();
    ui.AdvanceMs(399);
    EXPECT_TRUE(Shown());  // noticed at the next tick, not before
    ui.AdvanceMs(1);
    EXPECT_FALSE(Shown());

    Hover(3, 2);
    Grid().UserMouseLeave();  // the delay expires with the pointer elsewhere
    ui.AdvanceMs(1000);
    EXPECT_FALSE(Shown());
}

// The presses fall on the very position of the last hover, so the button alone, not a movement,
// hides the tip. The long waits afterwards show that neither press nor release starts a new delay.
TEST_F(SheetFixture, AButtonPressHidesTheTipAtOnceAndDropsAPendingDelay) {
    sheet.InstallToolTips("EMPTY_TIP|EMPTY_TIP|EMPTY_TIP|decimal|");
    Hover(3);
    ui.AdvanceMs(1000);
    Grid().UserMouseDown(350, 24);
    EXPECT_FALSE(Shown());
    Grid().UserMouseUp(350, 24);
    ui.AdvanceMs(5000);
    EXPECT_FALSE(Shown());

    // Here the press comes halfway through the delay, before any tip is visible, and the pending
    // tip must never appear.
    Hover(3, 5);
    ui.AdvanceMs(500);
    Grid().UserMouseDown(355, 24);
    ui.AdvanceMs(5000);
    EXPECT_FALSE(Shown());
}

TEST_F(SheetFixture, TipsStayInsideTheGridAndAreCut) {
    const std::string longTip(400, 'x');
    sheet.InstallToolTips("a|b|c|d|e|" + longTip);
    // The 400 characters are cut to 259 when the list is installed, so ToolTipOf already returns
    // the short form.
    EXPECT_EQ(sheet.ToolTipOf(5).size(), 259u);
    Grid().UserMouseMove(595, 24);
    ui.AdvanceMs(1000);
    const CToolTipView tip = sheet.ToolTip();
    ASSERT_TRUE(tip.visible);
    EXPECT_EQ(tip.x, 0);  // wider than the grid: at its left edge

    // The move hides the long tip and restarts the delay; the list is exchanged while that delay
    // runs. At 590 a tip starting at the pointer would cross the right edge, so it is shifted left
    // until it ends at 600.
    Grid().UserMouseMove(590, 24);
    sheet.SetToolTipList("a|b|c|d|e|hex");
    ui.AdvanceMs(1000);
    EXPECT_EQ(sheet.ToolTip().x + sheet.ToolTip().width, 600);
    EXPECT_LT(sheet.ToolTip().x, 590);
}

// Some rows list more columns than carry a tip, so the empty strings also check that a column
// without one reads back as empty text, not as the placeholder.
TEST(SheetToolTips, TheResourceListsGiveTheirColumnsTips) {
    struct Case {
        int resource;
        std::vector<std::string> tips;
    };
    const Case cases[] = {
        {IDS_TIPS_ASYNCH, {"Fire Button", "", "", "decimal", ""}},
        {IDS_TIPS_ADV_TRIGGER, {"", "", "", "decimal", "", ""}},
        {IDS_TIPS_ADV_CONDITION, {"", "", "", "", "", "decimal", "", ""}},
        {IDS_TIPS_CLOCK, {"", "", "", "decimal", "decimal", ""}},
        {IDS_TIPS_INJECTION, {"", "", "", "hex", ""}},
        {IDS_TIPS_TRACE, {"", "", "", "hex", ""}},
        {IDS_TIP_BINARY, {"binary", ""}},
    };
    // A new sheet for each list keeps tips of the previous list from passing for those of this
    // one. It has no ui, since reading the tips back needs no timer.
    for (const Case& k : cases) {
        CStimSheet sheet;
        sheet.Create(1);
        sheet.InstallToolTips(LoadString(k.resource));
        for (size_t col = 0; col < k.tips.size(); ++col)
            EXPECT_EQ(sheet.ToolTipOf(static_cast<int>(col)), k.tips[col]) << k.resource << " column " << col;
    }
}

// The inner sheet shares the fixture's ui and dies with a delay pending. If its destructor left
// that timer registered, the clock would later call into a destroyed object.
TEST_F(SheetFixture, TheSheetsTimersEndWithIt) {
    {
        CStimSheet other(&ui);
        CGrid& g = other.Create(7);
        other.InstallToolTips("tip|");
        g.UserMouseMove(10, 10);
        // The fixture's own sheet has no tips and no pointer over it, so the one timer belongs to
        // the inner sheet.
        EXPECT_EQ(ui.ActiveTimerCount(), 1);
    }
    EXPECT_EQ(ui.ActiveTimerCount(), 0);
    ui.AdvanceMs(2000);  // nothing left to call
}

// The "c" typed after Ctrl+Enter joins "ab", which shows that the key neither broke the line nor
// closed the editor. Plain Return then commits "abc" and stays on the cell, so the second half can
// type there again.
TEST_F(SheetFixture, CtrlEnterAddsNoLineBreak) {
    Grid().SetCurrentCell(1, 5);
    Grid().UserType("ab");
    Grid().UserPressKey(kKeyReturn, kCtrl);
    Grid().UserType("c");
    Grid().UserPressKey(kKeyReturn);
    EXPECT_EQ(Grid().Text(1, 5), "abc");

    sheet.Keys().lineFeedAsReturn = true;  // the Asynch sheet's variant: it commits
    Grid().UserType("de");
    Grid().UserPressKey(kKeyReturn, kCtrl);
    EXPECT_FALSE(Grid().IsEditing());
    EXPECT_EQ(Grid().Text(1, 5), "de");
}

// In an item the part before the tab is the value and the rest is shown to the user only. Items
// count from 0: cyc, ns, us, then 3 is ms.
TEST_F(SheetFixture, ADropDownItemWithADescriptionPutsOnlyItsValueIntoTheCell) {
    Grid().SetColumnList(4, "cyc\tinstruction cycle|ns\tnanosecond|us\tmicrosecond|ms\tmillisecond|sec\tsecond|");
    EXPECT_TRUE(Grid().UserChooseItem(2, 4, 3));
    EXPECT_EQ(Grid().Text(2, 4), "ms");
    EXPECT_EQ(Grid().EditItems().size(), 5u);  // the trailing "|" adds no item

    // Column 2 has no list of its own; the page supplies one for this edit alone, just before the
    // editor opens. The space after the tab in the second item belongs to the description, so the
    // cell gets "1x" exactly.
    page.beforeEdit = [](CGrid& g, int, int c, bool&) {
        if (c == 2) g.SetEditList("Cont\tContinuous|1x\t One Time");
    };
    EXPECT_TRUE(Grid().UserChooseItem(3, 2, 1));
    EXPECT_EQ(Grid().Text(3, 2), "1x");
}

// Escape presses button 2 of the outermost window, two levels above the grid. The page sees the
// key first, and a key it has set to 0 goes no further.
TEST_F(SheetFixture, EscapeSendsTheWorkbookItsExitCommandUnlessThePageTookTheKey) {
    Grid().UserPressKey(kKeyEscape);
    EXPECT_EQ(exits, 1);
    page.keyDown = [](int& key) {
        if (key == kKeyEscape) key = 0;
    };
    Grid().UserPressKey(kKeyEscape);
    EXPECT_EQ(exits, 1);
}

TEST_F(SheetFixture, EscapeInAnOpenEditorCancelsTheEditAndSendsNoExit) {
    // Typing opens the editor over the old text, and the cell keeps that text until a commit, so
    // cancelling has nothing to restore.
    Grid().SetText(2, 1, "kept");
    Grid().SetCurrentCell(2, 1);
    ASSERT_TRUE(Grid().UserType("typed"));
    ASSERT_TRUE(Grid().IsEditing());
    Grid().UserPressKey(kKeyEscape);
    EXPECT_FALSE(Grid().IsEditing());
    EXPECT_EQ(Grid().Text(2, 1), "kept");
    EXPECT_EQ(exits, 0);
    Grid().UserPressKey(kKeyEscape);  // no editor now: the workbook's rule
    EXPECT_EQ(exits, 1);
}

// From row 2, column 0 the grid steps back to the last column of the row above. From row 1, column
// 0 there is no data cell before it, so the focus leaves and the current cell stays where it was.
TEST_F(SheetFixture, ShiftTabLeavesTheFirstDataCellBackwards) {
    Grid().SetCurrentCell(2, 0);
    Grid().UserPressKey(kKeyTab, kShift);  // not the first data cell: the grid moves
    EXPECT_EQ(Grid().CurrentRow(), 1);
    EXPECT_EQ(Grid().CurrentCol(), 5);
    EXPECT_TRUE(Grid().HasFocus());

    Grid().SetCurrentCell(1, 0);
    Grid().UserPressKey(kKeyTab, kShift);
    EXPECT_EQ(workbook.FocusedControl(), &pageWindow);
    EXPECT_EQ(Grid().CurrentRow(), 1);

    sheet.Keys().backTabRow = 1;  // the Asynch sheet: row 1, column 1, to the workbook dialog
    sheet.Keys().backTabCol = 1;
    sheet.Keys().backTabToWorkbook = true;
    // The previous Shift+Tab took the focus out of the grid, so it has to come back before the
    // next key.
    Grid().SetFocus();
    Grid().SetCurrentCell(1, 1);
    Grid().UserPressKey(kKeyTab, kShift);
    EXPECT_EQ(workbook.FocusedControl(), &workbook);
}

// With 14 rows and 6 columns the last cell is row 13, column 5. The first Tab leaves the cell
// unchanged, so the second starts from the same place with only the flag different. One column
// earlier, Tab still moves within the grid even with the flag set.
TEST_F(SheetFixture, TabOutOfTheLastCellGoesToTheAdvancedButtonWhereThePageAsks) {
    Grid().SetCurrentCell(13, 5);
    Grid().UserPressKey(kKeyTab);
    EXPECT_EQ(services.advancedFocused, 0);  // the grid has nowhere to go
    sheet.Keys().tabOutAtLastCell = true;
    Grid().UserPressKey(kKeyTab);
    EXPECT_EQ(services.advancedFocused, 1);
    Grid().SetCurrentCell(13, 4);
    Grid().UserPressKey(kKeyTab);
    EXPECT_EQ(services.advancedFocused, 1);
    EXPECT_EQ(Grid().CurrentCol(), 5);
}

TEST_F(SheetFixture, DefineColumnsGivesTheGridExactlyTheTableColumns) {
    // What the table leaves at its defaults must not survive from before.
    Grid().SetColumnList(1, "old|list");
    Grid().SetColumnAlignment(2, Align::Right);
    Grid().SetText(0, 2, "old title");
    // The third entry gives just a title and must come out with the default width, no list and
    // left alignment. Its column is the one that was right-aligned above.
    sheet.DefineColumns({
        {"Pin", 1200, "RA0|RA1|", Align::Left},
        {"Value", 600, kButtonList, Align::Center},
        {"Unit"},
    });
    struct Expected {
        std::string title;
        int width;
        std::string list;
        Align align;
    };
    const Expected expected[] = {
        {"Pin", 1200, "RA0|RA1|", Align::Left},
        {"Value", 600, "...", Align::Center},
        {"Unit", CGrid::kDefaultColumnWidthTwips, "", Align::Left},
    };
    ASSERT_EQ(Grid().Cols(), 3);
    for (int c = 0; c < 3; ++c) {
        const Expected& e = expected[c];
        EXPECT_EQ(Grid().Text(0, c), e.title) << "column " << c;
        EXPECT_EQ(Grid().ColumnWidth(c), e.width) << "column " << c;
        EXPECT_EQ(Grid().ColumnList(c), e.list) << "column " << c;
        EXPECT_EQ(Grid().ColumnAlignment(c), e.align) << "column " << c;
    }
    EXPECT_EQ(Grid().Rows(), 14);  // the rows are the page's business

    // The grid now grows from 3 to 7 columns. Columns 0 and 1 exist already, with width 1200 and
    // the button list, and both must fall back to the defaults.
    sheet.DefineColumns({{"A"}, {"B"}, {"C"}, {"D"}, {"E"}, {"F"}, {"G"}});
    ASSERT_EQ(Grid().Cols(), 7);
    EXPECT_EQ(Grid().Text(0, 0), "A");
    EXPECT_EQ(Grid().Text(0, 6), "G");
    EXPECT_EQ(Grid().ColumnWidth(0), CGrid::kDefaultColumnWidthTwips);
    EXPECT_EQ(Grid().ColumnList(1), "");
}

// Rows are added in steps of growBy while the row count less the touched row is under 4. 14 - 10
// is 4 and adds none; 14 - 11 is 3 and adds one step of 12. For row 40 the count goes 24, 34, 44,
// where the difference reaches 4.
TEST_F(SheetFixture, RowSupplyKeepsFourRowsBelowTheTouchedRow) {
    struct Case {
        int rows, touched, growBy, after;
    };
    const Case cases[] = {
        {14, 10, 12, 14},
        {14, 11, 12, 26},
        {14, 13, 10, 24},
        {14, 40, 10, 44},  // a jump far below: whole steps until there is room
    };
    for (const Case& k : cases) {
        Grid().SetRows(k.rows);
        // The return value tells the caller whether the grid grew.
        EXPECT_EQ(sheet.EnsureRows(k.touched, k.growBy), k.after != k.rows);
        EXPECT_EQ(Grid().Rows(), k.after) << "row " << k.touched;
    }
}

TEST_F(SheetFixture, AFailingGridCallEndsThePageOperationAndReachesItsCaller) {
    CStimSheet empty;
    try {
        empty.Grid().SetText(1, 1, "x");
        FAIL() << "a sheet without a grid did not fail";
    } catch (const CGridError& e) {
        EXPECT_EQ(e.Code(), Status::InvalidPointer);
    }

    // The grid has columns 0 to 5, so the write to column 9 throws and the second write must not
    // run. Without an onGridError handler the exception passes through the grid's event call and
    // out of UserEdit.
    page.afterEdit = [](CGrid& g, int r, int) {
        g.SetText(r, 9, "no such column");
        g.SetText(r, 0, "not reached");
    };
    EXPECT_THROW(Grid().UserEdit(1, 1, "v"), CGridError);
    EXPECT_EQ(Grid().Text(1, 0), "");

    std::vector<std::string> reported;
    // With a handler set, the same error is reported once, under the name of the failed operation,
    // and UserEdit returns normally. The typed "v" stays, as AfterEdit runs once the value is in
    // the cell.
    sheet.onGridError = [&](const CGridError& e) { reported.push_back(e.Operation()); };
    EXPECT_TRUE(Grid().UserEdit(2, 1, "v"));
    EXPECT_EQ(reported, std::vector<std::string>{"SetText"});
    EXPECT_EQ(Grid().Text(2, 1), "v");
}

// Un-greying goes back to the grid's default background, not to a colour remembered from before.
TEST_F(SheetFixture, GreyedAndNormalColours) {
    sheet.SetGreyed(true);
    EXPECT_EQ(Grid().BackColor(), CColor::System(kSysColorButtonFace));
    EXPECT_EQ(Grid().ForeColor(), CColor::System(kSysColorGrayText));
    sheet.SetGreyed(false);
    EXPECT_TRUE(Grid().BackColor().IsDefault());
}

}  // namespace
}  // namespace pulsebook
