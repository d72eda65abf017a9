// The grid's editing: the editor, begin-edit and commit, moves of the current
// cell, and the user calls that edit. Every user action runs its events through
// Fire (grid_internal.h), which guards against deep nesting and notices when a
// handler destroyed the grid; after each event the action checks again that
// the cell it works on still exists.
#include "sheet/grid.h"

#include "sheet/grid_internal.h"
#include "sheet/undo_stack.h"

namespace pulsebook {

// ---------------------------------------------------------------- editor

void CGrid::SetEditList(std::string list) {
    // The list is copied here and moved only into the open editor below, so the next opening can
    // still read it. BeginEditAt clears it before its events, so for an opening only a list set by
    // a BeforeEdit or StartEdit handler counts.
    pendingList_ = list;
    pendingListSet_ = true;
    if (editor_.open && editor_.list != list) {
        editor_.list = std::move(list);
        Notify({CGridChange::Kind::Editor});
    }
}

std::vector<CListItem> CGrid::EditItems() const {
    return editor_.open ? ParseListString(editor_.list) : std::vector<CListItem>{};
}

// A negative current row means there is no current cell, hence nothing to edit.
bool CGrid::EditCell() {
    if (curRow_ < 0) return false;
    return BeginEditAt(curRow_, curCol_);
}

void CGrid::CancelEdit() {
    if (!editor_.open) return;
    // BeginEditAt asked the undo stack to join what follows, so that joining has to end here as
    // well as in CommitEdit. The editor's text is dropped without StoreText or AfterEdit.
    if (undo_) undo_->JoinEnds();
    editor_ = Editor{};
    Notify({CGridChange::Kind::Editor});
}

// For use after cells may have gone: the open text is discarded, since there is no longer a data
// cell to store it in.
void CGrid::CloseEditorIfGone() {
    if (editor_.open && !IsDataCell(editor_.row, editor_.col)) CancelEdit();
}

bool CGrid::BeginEditAt(int row, int col) {
    if (editor_.open && editor_.row == row && editor_.col == col) return true;
    // The old editor is committed before the new cell is checked, because the handlers that run
    // during a commit may remove rows or columns.
    if (!CommitEdit()) return false;
    if (!IsDataCell(row, col) || columns_[static_cast<size_t>(col)].checkBox) return false;
    // Cleared before the events, so a list left from earlier cannot reach this editor.
    pendingList_.clear();
    pendingListSet_ = false;
    bool cancel = false;
    if (!Fire([&](IGridEvents& e) { e.BeforeEdit(*this, row, col, cancel); })) return false;
    if (cancel || !IsDataCell(row, col)) return false;
    cancel = false;
    if (!Fire([&](IGridEvents& e) { e.StartEdit(*this, row, col, cancel); })) return false;
    if (cancel || !IsDataCell(row, col)) return false;
    // The flag, not the text, decides between the handler's list and the column's, so a handler
    // can also set an empty list to override the column's.
    editor_ = Editor{true, row, col, std::string(TextView(row, col)),
                     pendingListSet_ ? pendingList_ : columns_[static_cast<size_t>(col)].list};
    pendingListSet_ = false;
    // What the page wrote as the editor opened is undone with what it commits.
    if (undo_) undo_->JoinWithNext();
    Notify({CGridChange::Kind::Editor});
    return true;
}

bool CGrid::CommitEdit() {
    // With no open editor this is a success, so callers can commit without asking first. False
    // means that StoreText refused the text or that Fire failed after it.
    if (!editor_.open) return true;
    if (undo_) undo_->JoinEnds();
    // The editor is taken out and closed before anything is stored. Handlers run by the store then
    // find it closed, and a nested CommitEdit returns at once instead of storing the text twice.
    Editor e = std::move(editor_);
    editor_ = Editor{};
    Notify({CGridChange::Kind::Editor});
    // A cell removed meanwhile has nowhere to put the text. That counts as committed, so the
    // caller's action goes on; the same test follows the store, before AfterEdit names the cell.
    if (!IsCell(e.row, e.col)) return true;
    if (!StoreText(e.row, e.col, e.text)) return false;
    if (!IsCell(e.row, e.col)) return true;
    return Fire([&](IGridEvents& ev) { ev.AfterEdit(*this, e.row, e.col); });
}

void CGrid::FocusLost() {
    const CUndoStep step(undo_);
    CommitEdit();
}

// ---------------------------------------------------------------- current cell

void CGrid::SetCurrentCell(int row, int col) {
    CheckCell("SetCurrentCell", row, col);
    if (!IsDataCell(row, col))
        throw CGridError(Status::InvalidArgument, "SetCurrentCell",
                         "cell (" + std::to_string(row) + ", " + std::to_string(col) + ") is a header cell");
    // An editor in the target cell stays open. Any other is committed first, and the move is
    // dropped quietly if that fails or its handlers remove the target. Unlike UserMoveTo, this
    // path fires no BeforeMove.
    if (editor_.open && (editor_.row != row || editor_.col != col)) {
        if (!CommitEdit()) return;
        if (!IsDataCell(row, col)) return;
    }
    SetCurrent(row, col);
}

void CGrid::SetCurrent(int row, int col) {
    curRow_ = row;
    curCol_ = col;
    // The selection shrinks to the new current cell, given as first row, first column, last row,
    // last column.
    selection_ = {row, col, row, col};
    EnsureVisible(row, col);
    Notify({CGridChange::Kind::Current});
}

// ---------------------------------------------------------------- user API

bool CGrid::UserMoveTo(int row, int col) {
    const CUndoStep step(undo_);
    if (!IsUsable() || !IsDataCell(row, col)) return false;
    if (!CommitEdit()) return false;
    if (!IsDataCell(row, col)) return false;
    // Tested after the commit, whose handlers may have moved the current cell. Staying put fires
    // no BeforeMove, but an open editor has been committed by then.
    if (row == curRow_ && col == curCol_) return true;
    bool cancel = false;
    const int oldRow = curRow_, oldCol = curCol_;
    if (!Fire([&](IGridEvents& e) { e.BeforeMove(*this, oldRow, oldCol, row, col, cancel); })) return false;
    if (!cancel && IsDataCell(row, col)) {
        // A BeforeMove handler may itself have opened an editor. It may stay only if it is in the
        // target cell, and committing it can remove that cell, hence the further check.
        if (editor_.open && (editor_.row != row || editor_.col != col) && !CommitEdit()) return false;
        if (IsDataCell(row, col)) SetCurrent(row, col);
    }
    // The answer is where the current cell ended up, so a cancelled or redirected move gives
    // false.
    return curRow_ == row && curCol_ == col;
}

bool CGrid::MoveBy(int dRow, int dCol, bool wrap) {
    if (curRow_ < 0) return false;
    int r = curRow_ + dRow, c = curCol_ + dCol;
    // Tab (the wrapping move) passes over the columns that are no tab stop.
    for (int tries = 0; tries <= Cols(); ++tries) {
        // With 4 columns, 1 of them fixed, Tab from (2, 3) makes c 4 and wraps to (3, 1);
        // Shift+Tab from (2, 1) makes c 0 and wraps to (1, 3).
        if (wrap && c >= Cols()) {
            c = fixedCols_;
            ++r;
        } else if (wrap && c < fixedCols_) {
            c = Cols() - 1;
            --r;
        }
        // A plain move leaves on the first pass. A wrapping one also stops outside the grid, where
        // Col(c) must not be asked, and the check below then refuses the move. The count of tries
        // ends the loop when no column is a tab stop.
        if (!wrap || !IsCell(r, c) || Col(c).tabStop) break;
        c += dCol < 0 ? -1 : 1;
    }
    if (!IsDataCell(r, c)) return false;
    return UserMoveTo(r, c);
}

bool CGrid::UserBeginEdit(int row, int col) {
    const CUndoStep step(undo_);
    if (!IsUsable() || !IsDataCell(row, col)) return false;
    if (editor_.open && editor_.row == row && editor_.col == col) return true;
    // Editing needs the cell to be current, so a refused move also refuses the edit.
    if ((row != curRow_ || col != curCol_) && !UserMoveTo(row, col)) return false;
    return BeginEditAt(row, col);
}

bool CGrid::UserEdit(int row, int col, const std::string& text) {
    const CUndoStep step(undo_);
    if (!UserBeginEdit(row, col)) return false;
    if (!editor_.open || editor_.row != row || editor_.col != col) return false;
    // Read before CommitEdit closes the editor. A button cell takes no typed text: its editor is
    // committed unchanged and the call returns false.
    const bool typed = editor_.list != kButtonList;
    if (typed && editor_.text != text) {
        editor_.text = text;
        Notify({CGridChange::Kind::Editor});
    }
    return CommitEdit() && typed;
}

bool CGrid::UserChooseItem(int row, int col, int item) {
    const CUndoStep step(undo_);
    if (!IsUsable() || !IsDataCell(row, col)) return false;
    const bool editing = editor_.open && editor_.row == row && editor_.col == col;
    if (!editing && !UserBeginEdit(row, col)) return false;
    // The items are a copy, so handlers run by StoreText may change the editor's list without harm
    // to the chosen value.
    const auto items = EditItems();
    if (item < 0 || static_cast<size_t>(item) >= items.size()) return false;
    if (!StoreText(row, col, items[static_cast<size_t>(item)].value)) return false;
    if (!editor_.open || editor_.row != row || editor_.col != col) return true;  // a handler closed it
    return Fire([&](IGridEvents& e) { e.ListItemChosen(*this); });
}

bool CGrid::UserChooseValue(int row, int col, const std::string& value) {
    const CUndoStep step(undo_);
    if (!IsUsable() || !IsDataCell(row, col)) return false;
    const bool editing = editor_.open && editor_.row == row && editor_.col == col;
    if (!editing && !UserBeginEdit(row, col)) return false;
    const auto items = EditItems();
    // With equal values the first item wins. The editor is normally open by now, so UserChooseItem
    // goes on with it rather than opening it again.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].value == value) return UserChooseItem(row, col, static_cast<int>(i));
    return false;
}

bool CGrid::UserPressCellButton(int row, int col) {
    const CUndoStep step(undo_);
    if (!IsUsable() || !IsDataCell(row, col)) return false;
    const bool editing = editor_.open && editor_.row == row && editor_.col == col;
    const bool shown =
        (editing && editor_.list == kButtonList) || columns_[static_cast<size_t>(col)].list == kButtonList;
    if (!shown) return false;
    // While the cell is being edited no move is made, since UserMoveTo would commit and close the
    // editor before the button event.
    if (!editing && !UserMoveTo(row, col)) return false;
    return Fire([&](IGridEvents& e) { e.CellButton(*this, row, col); });
}

}  // namespace pulsebook
