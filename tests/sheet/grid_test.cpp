// The grid model: structure operations with their data, the text form of a
// selection, list strings, and the order and re-entry of its events.
#include "sheet/grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pulsebook {
namespace {

// Records every event as one line; hooks let a test react inside an event.
struct Recorder : IGridEvents {
    std::vector<std::string> log;
    std::function<void(CGrid&, int, int, bool&)> beforeEdit, beforeMove;
    std::function<void(CGrid&, int, int)> cellChanged, afterEdit;
    std::function<void(CGrid&, int&)> keyDown;

    void Add(const std::string& what, int a, int b) {
        log.push_back(what + " " + std::to_string(a) + " " + std::to_string(b));
    }
    void BeforeEdit(CGrid& g, int r, int c, bool& cancel) override {
        Add("BeforeEdit", r, c);
        if (beforeEdit) beforeEdit(g, r, c, cancel);
    }
    void StartEdit(CGrid&, int r, int c, bool&) override { Add("StartEdit", r, c); }
    void AfterEdit(CGrid& g, int r, int c) override {
        Add("AfterEdit", r, c);
        if (afterEdit) afterEdit(g, r, c);
    }
    void CellChanged(CGrid& g, int r, int c) override {
        Add("CellChanged", r, c);
        if (cellChanged) cellChanged(g, r, c);
    }
    void BeforeMove(CGrid& g, int, int, int r, int c, bool& cancel) override {
        Add("BeforeMove", r, c);
        if (beforeMove) beforeMove(g, r, c, cancel);
    }
    void ListItemChosen(CGrid& g) override { Add("ListItemChosen", g.EditRow(), g.EditCol()); }
    void Click(CGrid&, int r, int c) override { Add("Click", r, c); }
    void MouseDown(CGrid&, int, int, int x, int y) override { Add("MouseDown", x, y); }
    void MouseUp(CGrid&, int, int, int x, int y) override { Add("MouseUp", x, y); }
    void MouseMove(CGrid&, int, int, int x, int y) override { Add("MouseMove", x, y); }
    void KeyDown(CGrid& g, int& key, int) override {
        Add("KeyDown", key, 0);
        if (keyDown) keyDown(g, key);
    }
    void KeyPress(CGrid&, int& ch) override { Add("KeyPress", ch, 0); }
    void CellButton(CGrid&, int r, int c) override { Add("CellButton", r, c); }
};

// A grid of 6 rows (one header row) and 4 columns, 100 pixels each.
struct GridFixture : ::testing::Test {
    CGrid grid{524};
    Recorder rec;
    GridFixture() {
        grid.SetRows(6);
        grid.SetCols(4);
        for (int c = 0; c < 4; ++c) grid.SetColumnWidth(c, 1500);
        grid.SetEvents(&rec);
    }
    std::vector<std::string> Take() { return std::exchange(rec.log, {}); }
};

using Log = std::vector<std::string>;

TEST_F(GridFixture, CountsGrowAndShrinkKeepingWhatRemains) {
    grid.SetText(2, 1, "kept");
    grid.SetText(5, 3, "dropped");
    grid.SetRows(3);
    grid.SetCols(2);
    grid.SetRows(6);
    grid.SetCols(4);
    EXPECT_EQ(grid.Text(2, 1), "kept");
    EXPECT_EQ(grid.Text(5, 3), "");  // a cell of a dropped row and column comes back empty
    EXPECT_EQ(grid.Text(4, 2), "");  // never written

    try {
        grid.Text(6, 0);
        FAIL() << "no error for a row out of range";
    } catch (const CGridError& e) {
        EXPECT_EQ(e.Code(), Status::InvalidArgument);
        EXPECT_EQ(e.Operation(), "Text");
        EXPECT_NE(std::string(e.what()).find("CGrid"), std::string::npos);
    }
    EXPECT_THROW(grid.SetRows(0), CGridError);  // below the header rows
    EXPECT_THROW(grid.SetFixedRows(7), CGridError);
    EXPECT_THROW(grid.RemoveRow(0), CGridError);  // header rows stay
    EXPECT_THROW(grid.InsertRow("x", 0), CGridError);
    EXPECT_EQ(grid.Rows(), 6);
    EXPECT_EQ(grid.FixedRows(), 1);
}

TEST_F(GridFixture, RowDataAndObjectsMoveWithTheirRowAndAreReleasedWithIt) {
    auto file = std::make_shared<int>(101);
    std::weak_ptr<int> watch = file;
    grid.SetRowData(3, 101);
    grid.SetText(3, 0, "row three");
    grid.SetCellObject(3, 3, std::move(file));
    grid.SetCellData(3, 1, 7);

    grid.InsertRow("new", 1);
    EXPECT_EQ(grid.Text(4, 0), "row three");
    EXPECT_EQ(grid.RowData(4), 101);
    EXPECT_EQ(grid.CellData(4, 1), 7);
    ASSERT_NE(grid.CellObjectAs<std::shared_ptr<int>>(4, 3), nullptr);
    EXPECT_EQ(**grid.CellObjectAs<std::shared_ptr<int>>(4, 3), 101);
    EXPECT_EQ(grid.CellObjectAs<std::string>(4, 3), nullptr);  // asked as the wrong type
    EXPECT_EQ(grid.Text(1, 0), "new");
    EXPECT_EQ(grid.RowData(1), 0);

    grid.RemoveRow(2);
    EXPECT_EQ(grid.RowData(3), 101);
    EXPECT_FALSE(watch.expired());
    grid.RemoveRow(3);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(grid.Rows(), 5);

    auto again = std::make_shared<int>(1);
    watch = again;
    grid.SetCellObject(4, 3, std::move(again));
    grid.SetCols(3);
    EXPECT_TRUE(watch.expired());
}

// Rows are slots taken again after a removal: a row that takes the place of a
// removed one starts empty in every respect, and the rows around it keep theirs.
TEST_F(GridFixture, ARowInTheSlotOfARemovedOneStartsEmpty) {
    grid.SetText(2, 0, "gone");
    grid.SetText(2, 3, "a longer text than a cell holds");
    grid.SetRowData(2, 9);
    grid.SetCellData(2, 1, 5);
    grid.SetCellBackColor(2, 2, CColor::Rgb(1, 2, 3));
    const std::string shown = grid.Text(2, 3);
    grid.SetText(3, 0, "stays");
    grid.RemoveRow(2);
    grid.InsertRow("", 4);
    grid.SetRows(8);
    for (int r : {4, 6, 7}) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(grid.TextView(r, c), "") << r << "," << c;
            EXPECT_EQ(grid.CellData(r, c), 0);
            EXPECT_TRUE(grid.CellBackColor(r, c).IsDefault());
        }
        EXPECT_EQ(grid.RowData(r), 0);
    }
    EXPECT_EQ(grid.Text(2, 0), "stays");
    EXPECT_EQ(grid.TextView(2, 0), "stays");

    // The string Text() gives for a cell with a text is the cell's from then on.
    grid.SetText(0, 1, "RB7");
    const std::string& title = grid.Text(0, 1);
    grid.SetText(0, 1, "ADCON0.CHS");
    EXPECT_EQ(title, "ADCON0.CHS");
    grid.SetText(0, 2, "RB0");
    grid.MoveColumn(1, 3);
    EXPECT_EQ(title, "ADCON0.CHS");
    EXPECT_EQ(&grid.Text(0, 3), &title);
    grid.SetText(0, 3, "");
    EXPECT_EQ(title, "");
    EXPECT_EQ(shown, "a longer text than a cell holds");  // read before its row went
}

// A grid cut down to a few rows builds its columns again: what stays keeps its
// texts (the strings Text() gave too), data and objects; what goes is released.
TEST_F(GridFixture, CuttingABigGridDownKeepsWhatStaysAndReleasesTheRest) {
    grid.SetRows(400);
    for (int r = 1; r < 400; ++r) grid.SetText(r, r % 4, "row " + std::to_string(r));
    grid.RemoveRow(2);  // slots out of row order
    grid.InsertRow("inserted", 1);
    auto kept = std::make_shared<int>(1), dropped = std::make_shared<int>(2);
    std::weak_ptr<int> keptWatch = kept, droppedWatch = dropped;
    grid.SetCellObject(3, 2, std::move(kept));
    grid.SetCellObject(300, 2, std::move(dropped));
    grid.SetRowData(4, 44);
    grid.SetCellData(4, 1, 41);
    grid.SetRowData(350, 35);
    const std::string& shown = grid.Text(4, 3);
    const std::vector<std::string> before = {grid.Text(1, 0), grid.Text(2, 1), grid.Text(3, 3), grid.Text(4, 3)};

    grid.SetRows(5);
    EXPECT_EQ((std::vector<std::string>{grid.Text(1, 0), grid.Text(2, 1), grid.Text(3, 3), grid.Text(4, 3)}), before);
    EXPECT_EQ(&grid.Text(4, 3), &shown);
    EXPECT_FALSE(keptWatch.expired());
    EXPECT_TRUE(droppedWatch.expired());
    EXPECT_EQ(grid.RowData(4), 44);
    EXPECT_EQ(grid.CellData(4, 1), 41);
    ASSERT_NE(grid.CellObjectAs<std::shared_ptr<int>>(3, 2), nullptr);

    grid.SetRows(400);
    for (int r = 5; r < 400; ++r) {
        for (int c = 0; c < 4; ++c) ASSERT_EQ(grid.TextView(r, c), "") << r << "," << c;
        ASSERT_EQ(grid.RowData(r), 0) << r;
    }
    grid.SetText(399, 3, "last");
    EXPECT_EQ(grid.Text(399, 3), "last");
    EXPECT_EQ(shown, before[3]);
}

TEST_F(GridFixture, MoveColumnTakesCellsKeyAndWidthAlong) {
    struct Case {
        int from, to;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {1, 3, {"A", "C", "D", "B"}},
        {3, 0, {"D", "A", "B", "C"}},
        {2, 2, {"A", "B", "C", "D"}},
    };
    for (const Case& k : cases) {
        CGrid g;
        g.SetRows(3);
        g.SetCols(4);
        const std::string names[] = {"A", "B", "C", "D"};
        for (int c = 0; c < 4; ++c) {
            g.SetText(0, c, names[c]);
            g.SetColumnKey(c, names[c]);
            g.SetColumnWidth(c, 100 * (c + 1));
        }
        g.SetText(2, k.from, "value");
        g.MoveColumn(k.from, k.to);
        std::vector<std::string> order;
        for (int c = 0; c < 4; ++c) {
            order.push_back(g.Text(0, c));
            EXPECT_EQ(g.ColumnKey(c), g.Text(0, c));
            EXPECT_EQ(g.ColumnWidth(c), 100 * (g.Text(0, c)[0] - 'A' + 1));
        }
        EXPECT_EQ(order, k.order) << k.from << " -> " << k.to;
        EXPECT_EQ(g.FindColumnKey(names[k.from]), k.to);
        EXPECT_EQ(g.Text(2, k.to), "value");
    }
    EXPECT_EQ(grid.FindColumnKey("nothing"), -1);
}

TEST_F(GridFixture, MoveRowTakesTextsDataColoursAndTheCurrentCellAlong) {
    struct Case {
        int from, to;
        std::string order;  // column 0 of rows 1..5 after the move
    };
    const Case cases[] = {
        {2, 5, "ACDEB"},
        {5, 1, "EABCD"},
        {1, 2, "BACDE"},
        {3, 3, "ABCDE"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.from) + " -> " + std::to_string(k.to));
        CGrid g;
        g.SetRows(6);
        g.SetCols(2);
        for (int r = 1; r < 6; ++r) g.SetText(r, 0, std::string(1, static_cast<char>('A' + r - 1)));
        g.SetRowData(k.from, 77);
        g.SetCellForeColor(k.from, 1, CColor::Rgb(1, 2, 3));
        g.SetCellCheck(k.from, 1, kCheckTicked);
        g.SetCurrentCell(k.from, 1);
        g.MoveRow(k.from, k.to);
        std::string order;
        for (int r = 1; r < 6; ++r) order += g.Text(r, 0);
        EXPECT_EQ(order, k.order);
        EXPECT_EQ(g.RowData(k.to), 77);
        EXPECT_EQ(g.CellForeColor(k.to, 1), CColor::Rgb(1, 2, 3));
        EXPECT_EQ(g.CellCheck(k.to, 1), kCheckTicked);
        EXPECT_EQ(g.CurrentRow(), k.to);
        for (int r = 1; r < 6; ++r) {
            if (r != k.to) {
                EXPECT_EQ(g.RowData(r), 0) << r;
            }
        }
    }
    // Header rows stay, and an order must be a permutation.
    EXPECT_THROW(grid.MoveRow(0, 2), CGridError);
    EXPECT_THROW(grid.MoveRow(2, 0), CGridError);
    EXPECT_THROW(grid.MoveRow(2, 6), CGridError);
    const int twice[] = {0, 0};
    EXPECT_THROW(grid.ReorderRows(1, twice), CGridError);
    const int beyond[] = {0, 2};
    EXPECT_THROW(grid.ReorderRows(1, beyond), CGridError);
    const int tooMany[] = {0, 1, 2, 3, 4, 5};
    EXPECT_THROW(grid.ReorderRows(1, tooMany), CGridError);
}

TEST_F(GridFixture, SelectionTextRoundTripsAndPasteStaysInsideTheSelection) {
    grid.SetText(1, 0, "a");
    grid.SetText(1, 1, "b");
    grid.SetText(2, 1, "d");
    Take();
    grid.SelectRange(2, 1, 1, 0);  // corners in any order
    const std::string copied = grid.SelectionText();
    EXPECT_EQ(copied, "a\tb\r\n\td\r\n");

    grid.SelectRange(3, 2, 5, 3);
    grid.SetSelectionText(copied);
    EXPECT_EQ(grid.Text(3, 2), "a");
    EXPECT_EQ(grid.Text(3, 3), "b");
    EXPECT_EQ(grid.Text(4, 2), "");
    EXPECT_EQ(grid.Text(4, 3), "d");

    grid.SetText(5, 2, "keep");
    Take();
    grid.SelectRange(4, 2, 5, 2);
    grid.SetSelectionText("x\ty\tz\nw\n");  // "\n" lines; columns past the selection are dropped
    EXPECT_EQ(grid.Text(4, 2), "x");
    EXPECT_EQ(grid.Text(4, 3), "d");
    EXPECT_EQ(grid.Text(5, 2), "w");

    grid.SetRowData(4, 9);
    grid.SelectRange(3, 2, 4, 3);
    grid.ClearSelection();
    EXPECT_EQ(grid.SelectionText(), "\t\r\n\t\r\n");
    EXPECT_EQ(grid.RowData(4), 9);
    EXPECT_TRUE(Take().empty());  // bulk writes fire no cell events
}

TEST_F(GridFixture, FindRowSearchesTheDataRows) {
    grid.SetText(0, 0, "Label");
    grid.SetText(4, 0, "Label");
    EXPECT_EQ(grid.FindRow("Label", 0), 4);
    EXPECT_EQ(grid.FindRow("Label", 0, 5), -1);
    EXPECT_EQ(grid.FindRow("", 1), 1);
}

TEST(ListString, ItemsAndValueParts) {
    struct Case {
        const char* list;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"Low|High", {"Low", "High"}},
        {"cyc\tinstruction cycle|ns\tnanosecond|us\tmicrosecond|ms\tmillisecond|sec\tsecond|",
         {"cyc", "ns", "us", "ms", "sec"}},
        {"Cont\tContinuous|1x\t One Time", {"Cont", "1x"}},
        {"Demand|PC = |Message", {"Demand", "PC = ", "Message"}},
        {"", {}},
        {"...", {}},
        // Only the one closing "|" is dropped; empty items elsewhere stay.
        {"|", {""}},
        {"a||b", {"a", "", "b"}},
        {"|a", {"", "a"}},
        {"a||", {"a", ""}},
    };
    for (const Case& k : cases) {
        std::vector<std::string> values;
        for (const CListItem& item : ParseListString(k.list)) values.push_back(item.value);
        EXPECT_EQ(values, k.values) << k.list;
    }
    EXPECT_EQ(ParseListString("1x\t One Time")[0].description, " One Time");
}

TEST_F(GridFixture, AnEditRunsMoveBeforeEditStartEditCellChangedAfterEdit) {
    EXPECT_TRUE(grid.UserEdit(2, 1, "10"));
    EXPECT_EQ(Take(), (Log{"BeforeMove 2 1", "BeforeEdit 2 1", "StartEdit 2 1", "CellChanged 2 1", "AfterEdit 2 1"}));
    EXPECT_EQ(grid.Text(2, 1), "10");
    EXPECT_FALSE(grid.IsEditing());

    EXPECT_TRUE(grid.UserEdit(2, 1, "10"));  // the same text: finished, but no change
    EXPECT_EQ(Take(), (Log{"BeforeEdit 2 1", "StartEdit 2 1", "AfterEdit 2 1"}));
}

TEST_F(GridFixture, RefusalsStopTheSequence) {
    rec.beforeEdit = [](CGrid&, int, int c, bool& cancel) { cancel = c == 3; };
    EXPECT_FALSE(grid.UserEdit(1, 3, "no"));
    EXPECT_EQ(Take(), (Log{"BeforeMove 1 3", "BeforeEdit 1 3"}));
    EXPECT_EQ(grid.Text(1, 3), "");
    EXPECT_FALSE(grid.IsEditing());

    rec.beforeMove = [](CGrid& g, int r, int, bool& cancel) {
        if (r == 4) {
            g.SetCurrentCell(2, 0);  // redirect
            cancel = true;
        }
    };
    EXPECT_FALSE(grid.UserEdit(4, 1, "no"));
    EXPECT_EQ(Take(), Log{"BeforeMove 4 1"});
    EXPECT_EQ(grid.CurrentRow(), 2);
    EXPECT_EQ(grid.CurrentCol(), 0);
    EXPECT_FALSE(grid.UserMoveTo(0, 1));  // a header cell is no place for the cursor
    EXPECT_FALSE(grid.UserEdit(9, 9, "x"));
    EXPECT_TRUE(Take().empty());
}

TEST_F(GridFixture, AHandlersOwnWritesFireCellChangedAgainAndEndWhenNothingChanges) {
    rec.cellChanged = [](CGrid& g, int r, int c) {
        if (c == 1) g.SetText(r, 2, g.Text(r, 1) == "Pulse High" ? "1" : "");
        if (c == 2) g.SetText(r, 3, g.Text(r, 2).empty() ? "" : "cyc");
    };
    grid.UserEdit(1, 1, "Pulse High");
    EXPECT_EQ(Take(), (Log{"BeforeMove 1 1", "BeforeEdit 1 1", "StartEdit 1 1", "CellChanged 1 1", "CellChanged 1 2",
                           "CellChanged 1 3", "AfterEdit 1 1"}));
    EXPECT_EQ(grid.Text(1, 3), "cyc");

    grid.SetText(1, 1, "Toggle");  // a page's write passes through the same rules
    EXPECT_EQ(Take(), (Log{"CellChanged 1 1", "CellChanged 1 2", "CellChanged 1 3"}));
    EXPECT_EQ(grid.Text(1, 2), "");
}

TEST_F(GridFixture, ARunawayHandlerEndsInAGridErrorAndLeavesTheGridUsable) {
    int n = 0;
    rec.cellChanged = [&](CGrid& g, int r, int c) { g.SetText(r, c, std::to_string(++n)); };
    EXPECT_THROW(grid.SetText(1, 1, "start"), CGridError);
    EXPECT_EQ(n, CGrid::kMaxEventDepth);
    rec.cellChanged = nullptr;
    Take();
    EXPECT_TRUE(grid.UserEdit(2, 2, "fine"));
    EXPECT_EQ(Take().size(), 5u);

    rec.afterEdit = [](CGrid& g, int, int) { g.Text(99, 0); };  // a failing call inside an event
    EXPECT_THROW(grid.UserEdit(3, 2, "x"), CGridError);
    EXPECT_FALSE(grid.IsEditing());
    rec.afterEdit = nullptr;
    EXPECT_TRUE(grid.UserEdit(3, 2, "y"));
}

TEST_F(GridFixture, ChoosingAnItemPutsItsValuePartIntoTheCellAtOnce) {
    grid.SetColumnList(2, "cyc\tinstruction cycle|ns\tnanosecond|");
    EXPECT_TRUE(grid.UserChooseItem(1, 2, 1));
    EXPECT_EQ(grid.Text(1, 2), "ns");
    EXPECT_EQ(Take(),
              (Log{"BeforeMove 1 2", "BeforeEdit 1 2", "StartEdit 1 2", "CellChanged 1 2", "ListItemChosen 1 2"}));
    EXPECT_TRUE(grid.IsEditing());  // the drop-down closed, the cell editor stays
    EXPECT_FALSE(grid.UserChooseItem(1, 2, 2));
    grid.UserKeyPress(kCharReturn);
    EXPECT_EQ(Take(), (Log{"KeyPress 13 0", "AfterEdit 1 2"}));
    EXPECT_EQ(grid.Text(1, 2), "ns");

    // The page's editor list replaces the column list for one edit only.
    rec.beforeEdit = [](CGrid& g, int r, int, bool&) {
        if (r == 2) g.SetEditList("File Message|Direct Message");
    };
    EXPECT_TRUE(grid.UserChooseValue(2, 2, "Direct Message"));
    EXPECT_EQ(grid.Text(2, 2), "Direct Message");
    EXPECT_FALSE(grid.UserChooseValue(3, 2, "Direct Message"));
    EXPECT_TRUE(grid.UserChooseValue(3, 2, "cyc"));
    EXPECT_EQ(grid.Text(3, 2), "cyc");
}

TEST_F(GridFixture, CellButtonsShowOnlyWhereTheListIsAButton) {
    EXPECT_FALSE(grid.UserPressCellButton(1, 1));
    rec.beforeEdit = [](CGrid& g, int, int, bool&) { g.SetEditList(kButtonList); };
    ASSERT_TRUE(grid.UserBeginEdit(1, 1));
    grid.UserType("typed");  // a button editor takes no typing
    EXPECT_EQ(grid.EditText(), "");
    Take();
    EXPECT_TRUE(grid.UserPressCellButton(1, 1));
    EXPECT_EQ(Take(), Log{"CellButton 1 1"});

    grid.SetColumnList(3, kButtonList);  // a browse column: every cell shows its button
    EXPECT_TRUE(grid.UserPressCellButton(4, 3));
    EXPECT_EQ(Take(), (Log{"AfterEdit 1 1", "BeforeMove 4 3", "CellButton 4 3"}));
}

TEST_F(GridFixture, KeysTypeCommitCancelAndMove) {
    grid.SetCurrentCell(1, 3);
    grid.UserType("ab");
    grid.UserPressKey(kKeyReturn, kCtrl);  // a line feed: the plain grid takes it as a line break
    grid.UserType("c");
    grid.UserPressKey(kKeyReturn);
    EXPECT_EQ(grid.Text(1, 3), "ab\nc");

    grid.UserType("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80!");  // typed one character at a time
    grid.UserPressKey(kKeyBack);
    grid.UserPressKey(kKeyBack);  // takes the whole four-byte character
    EXPECT_EQ(grid.EditText(), "\xC3\xA4\xE2\x82\xAC");
    grid.UserPressKey(kKeyEscape);
    EXPECT_EQ(grid.Text(1, 3), "ab\nc");

    grid.UserType("zz");
    grid.UserPressKey(kKeyEscape);
    EXPECT_EQ(grid.Text(1, 3), "ab\nc");
    EXPECT_FALSE(grid.IsEditing());

    Take();
    grid.UserPressKey(kKeyTab);  // the end of a row wraps to the next row
    EXPECT_EQ(grid.CurrentRow(), 2);
    EXPECT_EQ(grid.CurrentCol(), 0);
    grid.UserPressKey(kKeyTab, kShift);
    EXPECT_EQ(grid.CurrentRow(), 1);
    EXPECT_EQ(grid.CurrentCol(), 3);
    rec.keyDown = [](CGrid&, int& key) { key = 0; };  // a page takes the key
    grid.UserPressKey(kKeyTab);
    EXPECT_EQ(grid.CurrentRow(), 1);
    EXPECT_EQ(grid.CurrentCol(), 3);
}

// The navigation keys of a table, from the current cell (2, 1) of a grid of
// 40 rows with one fixed row, in a window that holds 10 rows: each key's cell.
TEST_F(GridFixture, NavigationKeysGoWhereASpreadsheetsDo) {
    grid.SetRows(40);
    grid.SetFixedRows(1);
    grid.SetWindowSize(600, 11 * CGrid::RowHeightPx());
    ASSERT_EQ(grid.PageRows(), 10);
    struct Case {
        const char* name;
        int key, shift;
        int row, col;                    // where the current cell is then
        int selRow2 = -1, selCol2 = -1;  // with Shift: the far corner of the selection
    };
    const Case cases[] = {
        {"PageDown", kKeyPageDown, kShiftNone, 12, 1},
        {"PageUp stops at the first data row", kKeyPageUp, kShiftNone, 1, 1},
        {"Home", kKeyHome, kShiftNone, 2, 0},
        {"End", kKeyEnd, kShiftNone, 2, 3},
        {"Ctrl+Home", kKeyHome, kCtrl, 1, 0},
        {"Ctrl+End", kKeyEnd, kCtrl, 39, 3},
        {"Shift+PageDown extends", kKeyPageDown, kShift, 2, 1, 12, 1},
        {"Shift+Ctrl+End extends", kKeyEnd, kShift | kCtrl, 2, 1, 39, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid.SetCurrentCell(2, 1);
        grid.SelectRange(2, 1, 2, 1);
        ASSERT_TRUE(grid.UserKeyDown(c.key, c.shift));
        EXPECT_EQ(grid.CurrentRow(), c.row);
        EXPECT_EQ(grid.CurrentCol(), c.col);
        if (c.selRow2 >= 0) {
            EXPECT_EQ(grid.Selection().row2, c.selRow2);
            EXPECT_EQ(grid.Selection().col2, c.selCol2);
        }
    }
    // A page's refusal holds them as it holds any move.
    grid.SetCurrentCell(2, 1);
    rec.beforeMove = [](CGrid&, int, int, bool& cancel) { cancel = true; };
    grid.UserKeyDown(kKeyPageDown);
    EXPECT_EQ(grid.CurrentRow(), 2);
}

TEST_F(GridFixture, ReturnCommitsAndMovesDownOrUpWhenTheGridSaysSo) {
    grid.SetCurrentCell(2, 1);
    grid.UserType("a");
    grid.UserPressKey(kKeyReturn);  // by default Return only commits
    EXPECT_EQ(grid.Text(2, 1), "a");
    EXPECT_EQ(grid.CurrentRow(), 2);

    grid.SetReturnMoves(true);
    grid.UserType("b");
    grid.UserPressKey(kKeyReturn);
    EXPECT_EQ(grid.Text(2, 1), "b");
    EXPECT_EQ(grid.CurrentRow(), 3);
    grid.UserType("c");
    grid.UserPressKey(kKeyReturn, kShift);
    EXPECT_EQ(grid.Text(3, 1), "c");
    EXPECT_EQ(grid.CurrentRow(), 2);
    grid.UserPressKey(kKeyReturn);  // no editor: it moves only
    EXPECT_EQ(grid.CurrentRow(), 3);
    EXPECT_EQ(grid.Text(3, 1), "c");
    grid.SetCurrentCell(5, 1);  // the last row: nowhere to go, the commit stands
    grid.UserType("d");
    grid.UserPressKey(kKeyReturn);
    EXPECT_EQ(grid.Text(5, 1), "d");
    EXPECT_EQ(grid.CurrentRow(), 5);
}

TEST_F(GridFixture, TabPassesOverColumnsThatAreNoTabStop) {
    grid.SetColumnTabStop(2, false);
    EXPECT_EQ(grid.LastTabStopColumn(), 3);
    grid.SetCurrentCell(1, 1);
    grid.UserPressKey(kKeyTab);
    EXPECT_EQ(grid.CurrentCol(), 3);
    grid.UserPressKey(kKeyTab, kShift);
    EXPECT_EQ(grid.CurrentCol(), 1);
    grid.UserKeyDown(kKeyRight);  // arrows still reach it
    EXPECT_EQ(grid.CurrentCol(), 2);
    grid.SetColumnTabStop(3, false);
    EXPECT_EQ(grid.LastTabStopColumn(), 1);
    grid.SetCurrentCell(1, 1);
    grid.UserPressKey(kKeyTab);  // past the row's end onto the next row
    EXPECT_EQ(grid.CurrentRow(), 2);
    EXPECT_EQ(grid.CurrentCol(), 0);
}

TEST_F(GridFixture, AClickIsMoveDownMoveUpAndFindsItsCellByPixels) {
    EXPECT_TRUE(grid.UserClick(3, 2));
    // Row height 16 px, header row first: row 3 spans y 48..63; column 2 spans x 200..299.
    EXPECT_EQ(Take(), (Log{"MouseMove 250 56", "MouseDown 250 56", "BeforeMove 3 2", "MouseUp 250 56", "Click 3 2"}));
    EXPECT_EQ(grid.MouseRow(), 3);
    EXPECT_EQ(grid.MouseCol(), 2);

    EXPECT_TRUE(grid.UserClick(0, 1));  // a title cell: a click, no move
    EXPECT_EQ(Take(), (Log{"MouseMove 150 8", "MouseDown 150 8", "MouseUp 150 8", "Click 0 1"}));
    EXPECT_EQ(grid.CurrentRow(), 3);

    grid.SetScroll(4, 0);
    EXPECT_EQ(grid.RowAt(20), 4);
    EXPECT_EQ(grid.RowAt(5), 0);
    EXPECT_EQ(grid.ColumnAt(450), -1);
    grid.UserMouseLeave();
    EXPECT_EQ(grid.MouseRow(), -1);
}

// The middle of a cell in the fixture's pixels: rows 16 px with one header row, columns 100 px.
constexpr int X(int col) { return col * 100 + 50; }
constexpr int Y(int row) { return row * 16 + 8; }

TEST_F(GridFixture, ADragSelectsFromThePressedCellWhichStaysCurrent) {
    ASSERT_TRUE(grid.UserMouseDown(X(1), Y(2)));
    ASSERT_TRUE(grid.UserMouseMove(X(3), Y(4), kMouseLeft));
    EXPECT_EQ(grid.Selection(), (CGridRange{2, 1, 4, 3}));
    EXPECT_EQ(grid.CurrentRow(), 2);
    EXPECT_EQ(grid.CurrentCol(), 1);
    // Back across the pressed cell: the range turns round it.
    grid.UserMouseMove(X(0), Y(1), kMouseLeft);
    EXPECT_EQ(grid.Selection(), (CGridRange{1, 0, 2, 1}));
    // Over the header row and past the last column the selection stays.
    grid.UserMouseMove(X(2), Y(0), kMouseLeft);
    grid.UserMouseMove(450, Y(3), kMouseLeft);
    EXPECT_EQ(grid.Selection(), (CGridRange{1, 0, 2, 1}));
    ASSERT_TRUE(grid.UserMouseUp(X(0), Y(1)));
    // One move for the press; the drag fires no move, and a release elsewhere is no click.
    EXPECT_EQ(Take(), (Log{"MouseDown 150 40", "BeforeMove 2 1", "MouseMove 350 72", "MouseMove 50 24",
                           "MouseMove 250 8", "MouseMove 450 56", "MouseUp 50 24"}));

    // After the release, and with another button held, the pointer selects nothing.
    grid.UserMouseMove(X(3), Y(5), kMouseLeft);
    grid.UserMouseDown(X(3), Y(3), kMouseRight);
    grid.UserMouseMove(X(0), Y(5), kMouseRight);
    EXPECT_EQ(grid.Selection(), (CGridRange{1, 0, 2, 1}));
    grid.UserMouseUp(X(0), Y(5), kMouseRight);

    // The selection copies as tab-separated text, row by row.
    grid.SetText(1, 0, "a");
    grid.SetText(2, 1, "d");
    EXPECT_EQ(grid.SelectionText(), "a\t\r\n\td\r\n");
}

TEST_F(GridFixture, ShiftExtendsTheSelectionFromTheCurrentCell) {
    grid.SetCurrentCell(2, 1);
    Take();
    // Shift+press: the range to the pressed cell; the current cell stays, no move is asked.
    ASSERT_TRUE(grid.UserMouseDown(X(2), Y(4), kMouseLeft, kShift));
    EXPECT_EQ(grid.Selection(), (CGridRange{2, 1, 4, 2}));
    grid.UserMouseMove(X(3), Y(5), kMouseLeft, kShift);  // and a drag goes on from there
    grid.UserMouseUp(X(3), Y(5), kMouseLeft, kShift);
    EXPECT_EQ(grid.Selection(), (CGridRange{2, 1, 5, 3}));
    EXPECT_EQ(grid.CurrentRow(), 2);
    EXPECT_EQ(grid.CurrentCol(), 1);
    EXPECT_EQ(Take(), (Log{"MouseDown 250 72", "MouseMove 350 88", "MouseUp 350 88"}));

    // Shift+arrows move the far corner, across the current cell and up to the edges.
    struct Step {
        int key;
        CGridRange after;
    } steps[] = {
        {kKeyUp, {2, 1, 4, 3}},   {kKeyLeft, {2, 1, 4, 2}}, {kKeyLeft, {2, 1, 4, 1}},
        {kKeyLeft, {2, 0, 4, 1}}, {kKeyLeft, {2, 0, 4, 1}}, {kKeyUp, {2, 0, 3, 1}},
        {kKeyUp, {2, 0, 2, 1}},   {kKeyUp, {1, 0, 2, 1}},   {kKeyUp, {1, 0, 2, 1}},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(grid.UserPressKey(s.key, kShift));
        EXPECT_EQ(grid.Selection(), s.after) << "after key " << s.key;
    }
    EXPECT_EQ(grid.CurrentRow(), 2);
    // A plain arrow moves the current cell, which is the whole selection again.
    grid.UserPressKey(kKeyDown);
    EXPECT_EQ(grid.Selection(), (CGridRange{3, 1, 3, 1}));

    // Only data cells: a header cell and one outside the grid change nothing.
    EXPECT_FALSE(grid.UserSelectTo(0, 1));
    EXPECT_FALSE(grid.UserSelectTo(9, 1));
    EXPECT_EQ(grid.Selection(), (CGridRange{3, 1, 3, 1}));
}

TEST_F(GridFixture, SelectingCommitsAnEditorOnlyWhenTheSelectionChanges) {
    ASSERT_TRUE(grid.UserBeginEdit(2, 2));
    grid.UserType("v");
    Take();
    // Shift+press on the cell being edited selects what is selected already: the editor stays open.
    grid.UserMouseDown(X(2), Y(2), kMouseLeft, kShift);
    grid.UserMouseMove(X(2) + 3, Y(2) + 1, kMouseLeft, kShift);
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.EditText(), "v");
    // Dragging on to another cell commits it first.
    grid.UserMouseMove(X(3), Y(3), kMouseLeft, kShift);
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.Text(2, 2), "v");
    EXPECT_EQ(grid.Selection(), (CGridRange{2, 2, 3, 3}));
    EXPECT_EQ(Take(),
              (Log{"MouseDown 250 40", "MouseMove 253 41", "MouseMove 350 56", "CellChanged 2 2", "AfterEdit 2 2"}));
    grid.UserMouseUp(X(3), Y(3));

    // A commit whose handler removes the rows of the range selects nothing there.
    grid.SetCurrentCell(2, 2);
    ASSERT_TRUE(grid.UserBeginEdit(2, 2));
    grid.UserType("w");
    rec.afterEdit = [](CGrid& g, int, int) { g.SetRows(4); };
    EXPECT_FALSE(grid.UserSelectTo(5, 3));
    EXPECT_EQ(grid.Text(2, 2), "vw");  // the editor began with the cell's text
    EXPECT_EQ(grid.Selection(), (CGridRange{2, 2, 2, 2}));
}

TEST_F(GridFixture, ARefusedMoveStartsNoDrag) {
    grid.SetCurrentCell(1, 0);
    rec.beforeMove = [](CGrid&, int, int, bool& cancel) { cancel = true; };
    grid.UserMouseDown(X(2), Y(3));
    grid.UserMouseMove(X(3), Y(5), kMouseLeft);
    EXPECT_EQ(grid.Selection(), (CGridRange{1, 0, 1, 0}));
    grid.UserMouseUp(X(3), Y(5));
    // A handler that moves the current cell elsewhere redirects the press; no drag follows either.
    rec.beforeMove = [](CGrid& g, int, int, bool& cancel) {
        g.SetCurrentCell(4, 0);
        cancel = true;
    };
    grid.UserMouseDown(X(2), Y(3));
    grid.UserMouseMove(X(3), Y(5), kMouseLeft);
    EXPECT_EQ(grid.Selection(), (CGridRange{4, 0, 4, 0}));
}

TEST_F(GridFixture, ACheckBoxFlipsOnAClickOfTheCurrentCell) {
    grid.SetColumnCheckBox(0, true);
    EXPECT_EQ(grid.CellCheck(2, 0), kCheckClear);
    EXPECT_EQ(grid.CellCheck(0, 0), kCheckNone);  // the title cell has no box
    grid.UserClick(2, 0);                         // the press makes it current, the release flips it
    EXPECT_EQ(grid.CellCheck(2, 0), kCheckTicked);
    grid.UserClick(2, 0);
    EXPECT_EQ(grid.CellCheck(2, 0), kCheckClear);
    const Log log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "CellChanged 2 0"), 2);
    EXPECT_FALSE(grid.UserBeginEdit(2, 0));  // a box has no text editor
}

TEST_F(GridFixture, ADisabledGridTakesNoUserInput) {
    grid.Enable(false);
    EXPECT_FALSE(grid.UserEdit(1, 1, "x"));
    EXPECT_FALSE(grid.UserClick(1, 1));
    EXPECT_FALSE(grid.UserPressKey('A'));
    EXPECT_TRUE(Take().empty());
    grid.SetText(1, 1, "code may");  // programming calls still work
    EXPECT_EQ(grid.Text(1, 1), "code may");
}

TEST(GridLifetime, AHandlerMayDestroyTheGrid) {
    auto grid = std::make_unique<CGrid>();
    Recorder rec;
    rec.keyDown = [&](CGrid&, int&) { grid.reset(); };
    grid->SetEvents(&rec);
    CGrid* raw = grid.get();
    EXPECT_FALSE(raw->UserPressKey(kKeyEscape));
    EXPECT_EQ(grid, nullptr);
}

struct Watcher : IGridObserver {
    std::vector<std::string> seen;
    std::vector<CGridChange> changes;  // the after-reports, in full
    void GridAboutToChange(const CGrid&, const CGridChange& c) override { seen.push_back("before " + Name(c)); }
    void GridChanged(const CGrid&, const CGridChange& c) override {
        seen.push_back(Name(c));
        changes.push_back(c);
    }
    static std::string Name(const CGridChange& c) {
        switch (c.kind) {
            case CGridChange::Kind::RowsInserted:
                return "inserted " + std::to_string(c.first) + ".." + std::to_string(c.last);
            case CGridChange::Kind::RowsRemoved:
                return "removed " + std::to_string(c.first) + ".." + std::to_string(c.last);
            case CGridChange::Kind::Cells: return "cells";
            case CGridChange::Kind::Reset: return "reset";
            default: return "other";
        }
    }
};

TEST_F(GridFixture, ViewsHearStructuralChangesBeforeAndAfterAndNothingWhileRedrawIsOff) {
    Watcher w;
    grid.AddObserver(&w);
    grid.SetRows(8);
    grid.RemoveRow(2);
    EXPECT_EQ(w.seen, (std::vector<std::string>{"before inserted 6..7", "inserted 6..7", "other", "before removed 2..2",
                                                "removed 2..2", "other"}));
    w.seen.clear();
    grid.SetRedraw(false);
    grid.SetRows(100);
    grid.SetText(50, 1, "x");
    grid.SetRedraw(true);
    EXPECT_EQ(w.seen, (std::vector<std::string>{"before reset", "reset"}));
    grid.RemoveObserver(&w);
}

TEST_F(GridFixture, RedrawCellReportsThatOneCellToTheViewsAndNothingElse) {
    Watcher w;
    grid.AddObserver(&w);
    struct Case {
        int row, col;
    };
    for (const Case k : {Case{3, 2}, Case{0, 0}, Case{5, 3}}) {  // a data cell, a title cell, the last cell
        w.seen.clear();
        w.changes.clear();
        grid.RedrawCell(k.row, k.col);
        EXPECT_EQ(w.seen, std::vector<std::string>{"cells"}) << k.row << ", " << k.col;  // no announcement
        ASSERT_EQ(w.changes.size(), 1u);
        const CGridChange& c = w.changes[0];
        EXPECT_EQ(c.first, k.row);
        EXPECT_EQ(c.last, k.row);
        EXPECT_EQ(c.firstCol, k.col);
        EXPECT_EQ(c.lastCol, k.col);
    }

    grid.SetRedraw(false);
    w.seen.clear();
    grid.RedrawCell(2, 1);
    EXPECT_TRUE(w.seen.empty());
    grid.SetRedraw(true);
    EXPECT_EQ(w.seen, std::vector<std::string>{"reset"});  // not the cell: the whole grid is read again

    w.seen.clear();
    for (const Case k : {Case{-1, 0}, Case{6, 0}, Case{1, -1}, Case{1, 4}}) {
        try {
            grid.RedrawCell(k.row, k.col);
            ADD_FAILURE() << "no error for " << k.row << ", " << k.col;
        } catch (const CGridError& e) {
            EXPECT_EQ(e.Operation(), "RedrawCell");
            EXPECT_EQ(e.Code(), Status::InvalidArgument);
        }
    }
    EXPECT_TRUE(w.seen.empty());
    EXPECT_TRUE(Take().empty());  // a programming call: no events
    grid.RemoveObserver(&w);
}

// A text for cell (r, c) of a test's block: empty, short, just too long for
// a cell of its own, long, and with a line break; `salt` makes another set.
std::string BlockText(int r, int c, int salt) {
    const unsigned h = static_cast<unsigned>(r * 7919 + c * 104729 + salt * 31) % 11;
    switch (h) {
        case 0:
        case 1: return "";
        case 2: return std::to_string(h + static_cast<unsigned>(r));
        case 3: return "abc";
        case 4: return "abcd";
        case 5: return "a text long enough for the store " + std::to_string(r) + "/" + std::to_string(c);
        case 6: return "two\r\nlines";
        default: return std::to_string(r * 100 + c);
    }
}

// A grid whose data rows' slots are out of row order (rows came and went),
// with texts in many cells already.
void PrepareBlockGrid(CGrid& g, int rows, int cols) {
    g.SetCols(cols);
    g.SetRows(rows / 2);
    for (int k = 0; k < 4; ++k) g.InsertRow("inserted", 1 + k);
    g.RemoveRow(6);
    g.SetRows(rows);
    for (int r = 0; r < rows; r += 3)
        for (int c = 0; c < cols; ++c) g.SetText(r, c, BlockText(r, c, 1));
}

TEST(GridBlockTexts, ABlockHoldsWhatItsCellsWrittenOneByOneHold) {
    struct Case {
        const char* name;
        int rows, cols;  // of the block, which leaves a row and a column around it
    } cases[] = {{"a few cells, on the calling thread", 9, 3}, {"many cells, over the processors", 1500, 14}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int gridRows = k.rows + 3, gridCols = k.cols + 2;
        CGrid block, single;
        PrepareBlockGrid(block, gridRows, gridCols);
        PrepareBlockGrid(single, gridRows, gridCols);
        // Texts given out before the write show the cells' new texts: a
        // stored text written over with a longer one, a short one emptied, a
        // stored one made short.
        const std::string& shownLonger = block.Text(3, 1);
        const std::string& shownEmptied = block.Text(6, 2);
        const std::string& shownShorter = block.Text(9, 3);
        ASSERT_EQ(shownEmptied, "602");
        std::vector<std::string> storage;
        for (int c = 0; c < k.cols; ++c)
            for (int r = 0; r < k.rows; ++r) storage.push_back(BlockText(r, c, 2));
        const std::vector<std::string_view> texts(storage.begin(), storage.end());

        block.SetBlockTexts(2, 1, k.rows, texts);
        for (int c = 0; c < k.cols; ++c)
            for (int r = 0; r < k.rows; ++r)
                single.SetText(2 + r, 1 + c,
                               storage[static_cast<size_t>(c) * static_cast<size_t>(k.rows) + static_cast<size_t>(r)]);

        for (int r = 0; r < gridRows; ++r)
            for (int c = 0; c < gridCols; ++c) {
                ASSERT_EQ(block.TextView(r, c), single.TextView(r, c)) << r << ", " << c;
                ASSERT_EQ(block.Text(r, c), single.Text(r, c)) << r << ", " << c;
            }
        EXPECT_EQ(shownLonger, "two\r\nlines");
        EXPECT_EQ(shownEmptied, "");
        EXPECT_EQ(shownShorter, single.Text(9, 3));
        EXPECT_EQ(shownShorter.size(), 3u);
    }
}

TEST_F(GridFixture, ABlockIsOneBulkWriteTheViewsHearOnce) {
    Watcher w;
    grid.AddObserver(&w);
    grid.SetCurrentCell(3, 2);
    ASSERT_TRUE(grid.EditCell());
    Take();
    w.changes.clear();
    // Two columns of three rows; the last text is no whole column and is left out.
    const std::vector<std::string_view> texts = {"a", "b", "c", "long text d", "e", "f", "left out"};
    grid.SetBlockTexts(2, 1, 3, texts);
    EXPECT_EQ(grid.Text(2, 1), "a");
    EXPECT_EQ(grid.Text(4, 1), "c");
    EXPECT_EQ(grid.Text(2, 2), "long text d");
    EXPECT_EQ(grid.Text(4, 2), "f");
    EXPECT_EQ(grid.Text(2, 3), "");
    EXPECT_EQ(grid.EditText(), "e");  // the open editor shows its cell's new text
    EXPECT_TRUE(Take().empty());      // no cell events
    ASSERT_EQ(w.changes.size(), 1u);
    const CGridChange& c = w.changes[0];
    EXPECT_EQ(c.kind, CGridChange::Kind::Cells);
    EXPECT_EQ(std::vector<int>({c.first, c.last, c.firstCol, c.lastCol}), std::vector<int>({2, 4, 1, 2}));

    // A block that does not fit changes nothing.
    w.changes.clear();
    struct Bad {
        int row, col, rows;
        size_t texts;
    } bad[] = {{4, 1, 3, 6}, {2, 3, 2, 4}, {-1, 1, 1, 1}, {2, -1, 1, 1}};
    const std::vector<std::string_view> many(8, "x");
    for (const Bad& b : bad) {
        try {
            grid.SetBlockTexts(b.row, b.col, b.rows, std::span(many).first(b.texts));
            ADD_FAILURE() << "no error for " << b.row << ", " << b.col;
        } catch (const CGridError& e) {
            EXPECT_EQ(e.Operation(), "SetBlockTexts");
            EXPECT_EQ(e.Code(), Status::InvalidArgument);
        }
    }
    for (int r = 0; r < grid.Rows(); ++r)
        for (int col = 0; col < grid.Cols(); ++col) EXPECT_NE(grid.Text(r, col), "x") << r << ", " << col;
    EXPECT_TRUE(w.changes.empty());
    grid.RemoveObserver(&w);
}

}  // namespace
}  // namespace pulsebook
