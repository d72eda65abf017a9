// The undo stack over a grid: every kind of change a grid records, made inside
// one step, undone to the state before and redone to the state after; steps
// from user calls with the page's own writes in them; the clean point; what a
// change outside a step does; the memory bound and the cursor.
#include "sheet/undo_stack.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sheet/grid.h"

namespace pulsebook {
namespace {

// Everything a page or a file reads of a grid, as one comparable text (cell
// objects aside: no record keeps them).
std::string Dump(const CGrid& g) {
    // Column widths, the scroll position and the cursor are left out on purpose of the comparison:
    // undo may move the cursor and the states must still compare equal. Row 0 is included, so
    // titles count. Row 2 of the fixture starts with "42:", its row data.
    std::string out = std::to_string(g.Rows()) + "x" + std::to_string(g.Cols()) + "\n";
    for (int c = 0; c < g.Cols(); ++c)
        out += "[" + g.ColumnKey(c) + "|" + g.ColumnList(c) + "|" + (g.IsColumnCheckBox(c) ? "box" : "") + "]";
    out += "\n";
    for (int r = 0; r < g.Rows(); ++r) {
        out += std::to_string(g.RowData(r)) + ":";
        for (int c = 0; c < g.Cols(); ++c) {
            out += std::string(g.TextView(r, c)) + "/" + std::to_string(g.CellCheck(r, c)) + "/" +
                   std::to_string(g.CellData(r, c));
            out += ",";
        }
        out += "\n";
    }
    return out;
}

// A page whose rule writes a second cell: column 1 echoes column 0 upper-cased.
struct EchoPage : IGridEvents {
    int changes = 0;
    void CellChanged(CGrid& g, int row, int col) override {
        ++changes;
        // The write to column 1 below is a cell change too; without this test the rule would
        // answer its own write.
        if (col != 0) return;
        // The text is copied first because the view points at text the grid owns. The cast to
        // unsigned char is needed since std::toupper is undefined for negative values.
        std::string up(g.TextView(row, 0));
        for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        g.SetText(row, 1, up);
    }
};

// The stack stands before the grid that keeps a pointer to it, and so is destroyed after it.
struct UndoFixture : ::testing::Test {
    CUndoStack stack;
    CGrid grid{1};
    EchoPage page;
    UndoFixture() {
        grid.SetRows(6);
        grid.SetCols(4);
        grid.SetColumnCheckBox(3, true);
        grid.SetWindowSize(400, 200);
        for (int r = 1; r < 6; ++r) grid.SetText(r, 0, "r" + std::to_string(r));
        // The row data, the cell data and the object sit in three different rows, so removing or
        // moving one row tests one kind of data at a time.
        grid.SetRowData(2, 42);
        grid.SetCellData(3, 2, 7);
        grid.SetCellObject(4, 2, 5);
        // Page and stack are attached after the filling. Column 1 therefore starts empty instead
        // of echoing "r1" to "r5", and the stack starts clean with no steps.
        grid.SetEvents(&page);
        grid.SetUndoStack(&stack);
    }
};

struct Case {
    const char* name;
    std::function<void(CGrid&)> action;
};

TEST_F(UndoFixture, EveryRecordedChangeUndoesToBeforeAndRedoesToAfter) {
    const Case cases[] = {
        {"a cell and the rule's write", [](CGrid& g) { g.SetText(2, 0, "typed"); }},
        {"a check", [](CGrid& g) { g.SetCellCheck(1, 3, kCheckTicked); }},
        {"row and cell data",
         [](CGrid& g) {
             g.SetRowData(2, 9);
             g.SetRowData(5, 3);
             g.SetCellData(3, 2, 8);
         }},
        {"a row removed with its data", [](CGrid& g) { g.RemoveRow(2); }},
        {"a row removed with cell data", [](CGrid& g) { g.RemoveRow(3); }},
        {"a row inserted", [](CGrid& g) { g.InsertRow("new", 3); }},
        {"rows appended", [](CGrid& g) { g.SetRows(9); }},
        {"rows dropped", [](CGrid& g) { g.SetRows(2); }},
        {"a column appended and defined",
         [](CGrid& g) {
             // The order matters: column 4 exists only after SetCols(5). Undo has to take back its
             // key, list and texts before the column itself goes.
             g.SetCols(5);
             g.SetColumnKey(4, "PB0");
             g.SetColumnList(4, "0|1");
             g.SetText(0, 4, "PB0");
             g.SetText(2, 4, "1");
         }},
        {"columns dropped", [](CGrid& g) { g.SetCols(2); }},
        {"a column moved", [](CGrid& g) { g.MoveColumn(0, 2); }},
        {"a paste",
         [](CGrid& g) {
             // Tabs part the columns and line ends the rows, so a and b go to row 1 and c and d to
             // row 2, in columns 1 and 2.
             g.SelectRange(1, 1, 2, 2);
             g.SetSelectionText("a\tb\r\nc\td\r\n");
         }},
        {"a clear",
         [](CGrid& g) {
             // Clearing column 0 also sets off the page's rule for column 1, so the clear and the
             // page's writes overlap in the same cells.
             g.SelectRange(1, 0, 5, 1);
             g.ClearSelection();
         }},
        {"a block and a row",
         [](CGrid& g) {
             // Four texts make a block of 2 by 2 from row 1, column 1. The row of two then starts
             // in column 0, which brings in the page's rule again.
             const std::string_view block[] = {"x", "y", "z", "w"};
             g.SetBlockTexts(1, 1, 2, block);
             const std::string_view row[] = {"p", "q"};
             g.SetRowTexts(5, 0, row);
         }},
        {"a row moved down with its data", [](CGrid& g) { g.MoveRow(2, 5); }},
        {"a row moved up with its cell data", [](CGrid& g) { g.MoveRow(3, 1); }},
        {"rows reordered",
         [](CGrid& g) {
             // Five rows from row 1 on are permuted. The order is one cycle through all five, so
             // applying it twice does not restore the rows: undo needs the true inverse.
             const int order[] = {3, 0, 4, 2, 1};
             g.ReorderRows(1, order);
         }},
        {"several changes in order",
         [](CGrid& g) {
             // Each row number here depends on the changes before it. The insert pushes "r2" from
             // row 2 to row 3, where RemoveRow takes it with its 42, and row 7 exists only after
             // SetRows(8). Undo has to run strictly backwards.
             g.InsertRow("", 1);
             g.SetText(1, 0, "first");
             g.RemoveRow(3);
             g.MoveColumn(2, 0);
             g.SetRows(8);
             g.SetText(7, 2, "last");
         }},
    };
    // All cases share one grid. That works because each ends with an undo to the starting state,
    // and Clear then drops the redo step it leaves.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = Dump(grid);
        {
            // The step closes with this scope. Until then the stack refuses to undo, so the block
            // must end before the checks.
            const CUndoStep step(&stack);
            c.action(grid);
        }
        const std::string after = Dump(grid);
        // An action that changed nothing would pass all the comparisons below, so this stops the
        // case early.
        ASSERT_NE(before, after);
        ASSERT_EQ(stack.UndoCount(), 1u);
        const int changesBefore = page.changes;
        EXPECT_TRUE(stack.Undo());
        EXPECT_EQ(Dump(grid), before);
        EXPECT_TRUE(stack.Redo());
        EXPECT_EQ(Dump(grid), after);
        // A second undo after the redo shows that replaying a step does not use up what it
        // recorded.
        EXPECT_TRUE(stack.Undo());
        EXPECT_EQ(Dump(grid), before);
        // Replayed texts must not reach CellChanged; the rule's own write is in the record already
        // and would otherwise be made a second time.
        EXPECT_EQ(page.changes, changesBefore) << "undo and redo are no edits of the page";
        EXPECT_EQ(grid.Events(), &page);
        stack.Clear();
    }
}

TEST_F(UndoFixture, ACellObjectGoesWithItsRowAndIsNotBroughtBack) {
    auto held = std::make_shared<int>(1);
    grid.SetCellObject(4, 2, held);
    // The weak pointer watches the object without keeping it alive. After the reset the grid is
    // the owner, so expiry after RemoveRow proves that the undo record took no share.
    const std::weak_ptr<int> file = held;
    held.reset();
    {
        const CUndoStep step(&stack);
        grid.RemoveRow(4);
    }
    EXPECT_TRUE(file.expired()) << "the stack holds no object of a removed row";
    // The row returns with its text, but its object cell is empty.
    ASSERT_TRUE(stack.Undo());
    EXPECT_EQ(grid.Text(4, 0), "r4");
    EXPECT_FALSE(grid.CellObject(4, 2).has_value());
}

TEST(UndoTexts, EmptyTextsCostNothingUntilATextComesAndReadBackInOrder) {
    CUndoTexts empty;
    // A hundred thousand empty texts must fit in under 256 bytes, so they can only be counted, not
    // stored one by one. Reading still has to deliver them.
    for (int i = 0; i < 100000; ++i) empty.Add("");
    EXPECT_EQ(empty.Size(), 100000u);
    EXPECT_EQ(empty.Read().Next(), "");
    EXPECT_LT(empty.Bytes(), 256u);
    CUndoTexts mixed;
    const std::string longText(300, 'x');  // a length of two bytes
    // Empty texts stand before, between and after the others. The two leading ones are the hard
    // case: they were merely counted when "ab" arrives, and must still be read before it.
    for (const std::string& t :
         {std::string(), std::string(), std::string("ab"), std::string(), longText, std::string("c"), std::string()})
        mixed.Add(t);
    ASSERT_EQ(mixed.Size(), 7u);
    std::string read;
    // One reader is kept for the whole loop, since each Next continues where the last one stopped.
    auto reader = mixed.Read();
    for (size_t i = 0; i < mixed.Size(); ++i) read += "[" + std::string(reader.Next()) + "]";
    EXPECT_EQ(read, "[][][ab][][" + longText + "][c][]");
}

// No CUndoStep appears here: UserEdit opens the step itself, and the page's write of "ABC" falls
// inside it. One undo therefore clears both cells.
TEST_F(UndoFixture, AUserEditIsOneStepWithWhatThePageWroteBecauseOfIt) {
    const std::string before = Dump(grid);
    ASSERT_TRUE(grid.UserEdit(3, 0, "abc"));
    EXPECT_EQ(grid.Text(3, 1), "ABC");
    grid.UserMoveTo(1, 2);  // a move alone records nothing
    grid.UserPressKey(kKeyRight);
    EXPECT_EQ(stack.UndoCount(), 1u);
    ASSERT_TRUE(stack.Undo());
    EXPECT_EQ(Dump(grid), before);
    EXPECT_EQ(grid.CurrentRow(), 3);  // the cursor goes back to the cell the edit changed
    EXPECT_EQ(grid.CurrentCol(), 0);
}

// The "\r" commits the typed text as the Return key does. Moving to row 1 afterwards puts the
// cursor elsewhere, so its return to row 4 comes from the undo; the redo must leave it there too.
TEST_F(UndoFixture, TypingThenReturnIsOneStepAndTheCursorFollowsUndoAndRedo) {
    grid.SetCurrentCell(4, 0);
    ASSERT_TRUE(grid.UserType("xy\r"));
    ASSERT_TRUE(grid.UserMoveTo(1, 1));
    EXPECT_EQ(stack.UndoCount(), 1u);
    ASSERT_TRUE(stack.Undo());
    EXPECT_EQ(grid.Text(4, 0), "r4");
    EXPECT_EQ(grid.Text(4, 1), "");
    EXPECT_EQ(grid.CurrentRow(), 4);
    ASSERT_TRUE(stack.Redo());
    EXPECT_EQ(grid.Text(4, 1), "XY");
    EXPECT_EQ(grid.CurrentRow(), 4);
}

// A page that writes a fallback into an empty cell as its editor opens.
struct FallbackPage : EchoPage {
    void StartEdit(CGrid& g, int row, int col, bool&) override {
        if (g.TextView(row, col).empty()) g.SetText(row, col, "0");
    }
};

TEST_F(UndoFixture, WhatThePageWroteAsTheEditorOpenedIsUndoneWithTheCommit) {
    FallbackPage fallback;
    grid.SetEvents(&fallback);
    grid.SetCurrentCell(2, 2);
    // While the editor holds "4", the cell already holds the page's "0", a write made before there
    // is any commit. It is held open for joining, so the later "42" and this "0" form one step and
    // undo goes straight to the empty cell.
    ASSERT_TRUE(grid.UserType("4"));  // the editor opens: the page writes its 0
    ASSERT_EQ(grid.Text(2, 2), "0");
    ASSERT_TRUE(grid.UserType("2\r"));
    ASSERT_EQ(grid.Text(2, 2), "42");
    EXPECT_EQ(stack.UndoCount(), 1u);
    ASSERT_TRUE(stack.Undo());
    EXPECT_EQ(grid.Text(2, 2), "");

    // An editor cancelled ends the join: the next edit is a step of its own.
    grid.SetCurrentCell(3, 2);
    // Escape drops the typed "5" but not the page's "0", which stays in the cell as a step. With
    // the next edit that makes two, and one undo takes back "next" alone.
    ASSERT_TRUE(grid.UserType("5"));
    grid.UserPressKey(kKeyEscape);
    ASSERT_TRUE(grid.UserEdit(4, 0, "next"));
    EXPECT_EQ(stack.UndoCount(), 2u);
    ASSERT_TRUE(stack.Undo());
    EXPECT_EQ(grid.Text(3, 2), "0");
    EXPECT_EQ(grid.Text(4, 0), "r4");
}

TEST_F(UndoFixture, ANewStepDropsWhatWasUndone) {
    grid.UserEdit(1, 0, "one");
    grid.UserEdit(2, 0, "two");
    ASSERT_TRUE(stack.Undo());
    EXPECT_TRUE(stack.CanRedo());
    // After the undo the stack holds "one" to undo and "two" to redo. The new edit replaces "two",
    // which leaves two steps to undo and none to redo.
    grid.UserEdit(3, 0, "three");
    EXPECT_FALSE(stack.CanRedo());
    EXPECT_EQ(stack.UndoCount(), 2u);
    EXPECT_FALSE(stack.Redo());
}

// Clean is a position among the steps, not a flag. Marked after "one", it is met again by undoing
// "two" and left again by undoing "one", although the grid is then as it was at the start.
TEST_F(UndoFixture, TheCleanPointComesBackByUndoAndIsLostWhenItsStepsAreDropped) {
    EXPECT_TRUE(stack.IsClean());
    grid.UserEdit(1, 0, "one");
    EXPECT_FALSE(stack.IsClean());
    stack.MarkClean();
    grid.UserEdit(2, 0, "two");
    EXPECT_FALSE(stack.IsClean());
    stack.Undo();
    EXPECT_TRUE(stack.IsClean());
    stack.Undo();
    EXPECT_FALSE(stack.IsClean());
    grid.UserEdit(3, 0, "other");  // the saved state is gone from the stack for good
    stack.Undo();
    EXPECT_FALSE(stack.IsClean());
}

// Recorded steps describe the grid as they left it; a change they know nothing of would make
// replaying them wrong, so all of them go. The write is in column 2, where the page adds none, so
// onChanged is called exactly once.
TEST_F(UndoFixture, AChangeOutsideAStepForgetsEveryStepAndIsUnsaved) {
    grid.UserEdit(1, 0, "one");
    stack.MarkClean();
    int told = 0;
    stack.onChanged = [&] { ++told; };
    grid.SetColumnWidth(1, 2000);  // a view's layout is no change of the workbook
    grid.SetScroll(2, 0);
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(stack.CanUndo());
    grid.SetText(5, 2, "by a timer");
    EXPECT_FALSE(stack.CanUndo());
    EXPECT_FALSE(stack.IsClean());
    EXPECT_EQ(told, 1);
    stack.Clear();  // what a load does
    EXPECT_TRUE(stack.IsClean());
}

// A load may run inside a user call that has already opened a step. Clear has to void that step
// too, or its end would add a record mixing the old contents with the loaded ones.
TEST_F(UndoFixture, AClearDuringAStepLeavesNothingOfThatStep) {
    {
        const CUndoStep step(&stack);
        grid.SetText(1, 2, "before the load");
        stack.Clear();
        grid.SetText(2, 2, "the load's own");
    }
    EXPECT_FALSE(stack.CanUndo());
    EXPECT_TRUE(stack.IsClean());
}

TEST_F(UndoFixture, TheOldestStepsGoBeyondTheByteLimitAndTheNewestStays) {
    stack.SetByteLimit(2000);
    // The rows go round 1 to 5 while the letter moves on, so each edit really changes its cell.
    // The 40 texts come to 4000 characters, twice the limit, which forces old steps out.
    for (int i = 0; i < 40; ++i) grid.UserEdit(1 + i % 5, 2, std::string(100, static_cast<char>('a' + i % 26)));
    EXPECT_LT(stack.UndoCount(), 40u);
    EXPECT_GE(stack.UndoCount(), 1u);
    EXPECT_LE(stack.Bytes(), 2000u + 400u);
    // Undo returns false once no step is left. The grid is then at the oldest state still
    // reachable, not at the clean start.
    while (stack.Undo()) {}
    EXPECT_FALSE(stack.IsClean());  // the saved state was among the dropped steps
}

TEST_F(UndoFixture, NoUndoWhileAStepIsOpen) {
    grid.UserEdit(1, 0, "one");
    // The step stays open to the end of the test, so the edit recorded before it is there but
    // cannot be undone.
    const CUndoStep step(&stack);
    EXPECT_FALSE(stack.CanUndo());
    EXPECT_FALSE(stack.Undo());
}

}  // namespace
}  // namespace pulsebook
