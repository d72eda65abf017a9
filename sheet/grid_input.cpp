// The grid's geometry and input: column widths in pixels, scrolling, the cell
// at a pixel and a cell's rectangle, the pointer; and the mapping of mouse and
// keyboard input onto moves, edits and the grid's events, down to the
// character a key types.
#include "sheet/grid.h"

#include <algorithm>
#include <utility>

#include "platform/text.h"
#include "sheet/grid_internal.h"
#include "sheet/undo_stack.h"

namespace pulsebook {

namespace {

void PopUtf8(std::string& s) {
    // Takes off one whole character. For C3 A9, A9 & C0 is 80, a continuation byte, so the loop
    // goes on; C3 & C0 is C0, so it stops with both bytes gone.
    while (!s.empty()) {
        const auto c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;  // stop after the lead byte
    }
}

// The character a key types, or -1.
int CharOfKey(int key, int shift) {
    const bool ctrl = (shift & kCtrl) != 0;
    switch (key) {
        case kKeyReturn: return ctrl ? kCharLineFeed : kCharReturn;
        case kKeyTab: return kCharTab;
        case kKeyEscape: return kCharEscape;
        case kKeyBack: return kCharBackspace;
        case kKeySpace: return ' ';
        default: break;
    }
    // Letter keys carry the capital's code: A alone gives 97, with Shift 65, and Ctrl+C gives 67 -
    // 65 + 1 = 3. Ctrl is tested first, so it wins over Shift.
    if (key >= 'A' && key <= 'Z') return ctrl ? key - 'A' + 1 : (shift & kShift) ? key : key + ('a' - 'A');
    if (key >= '0' && key <= '9') return ctrl ? -1 : key;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------- geometry

int CGrid::ColumnWidthPx(int col) const { return (ColumnWidth(col) + kTwipsPerPixel / 2) / kTwipsPerPixel; }

void CGrid::SetWindowSize(int widthPx, int heightPx) {
    // A negative size becomes 0, and RowAt and ColumnAt then find no cell at any pixel.
    windowWidth_ = std::max(0, widthPx);
    windowHeight_ = std::max(0, heightPx);
    Notify({CGridChange::Kind::Layout});
}

void CGrid::SetScroll(int topRow, int leftCol) {
    // The upper bound is never below the lower, as std::clamp requires. With 1 fixed row and no
    // others, both bounds are 1.
    topRow_ = std::clamp(topRow, fixedRows_, std::max(fixedRows_, Rows() - 1));
    leftCol_ = std::clamp(leftCol, fixedCols_, std::max(fixedCols_, Cols() - 1));
    Notify({CGridChange::Kind::Layout});
}

void CGrid::EnsureVisible(int row, int col) {
    CheckCell("EnsureVisible", row, col);
    const int top = topRow_, left = leftCol_;
    if (row >= fixedRows_) {
        const int h = RowHeightPx();
        // At least one row counts as visible, even in a window lower than its headers. With height
        // 100, rows of 20 and 1 fixed row, 4 rows fit; showing row 10 from above sets the top row
        // to 10 - 4 + 1 = 7.
        const int visible = std::max(1, (windowHeight_ - fixedRows_ * h) / h);
        if (row < topRow_)
            topRow_ = row;
        else if (row >= topRow_ + visible)
            topRow_ = row - visible + 1;
    }
    // Fixed columns do not scroll, so a cell in one needs no sideways change, as with fixed rows
    // above.
    if (col >= fixedCols_) {
        if (col < leftCol_) {
            leftCol_ = col;
        } else {
            int fixedWidth = 0;
            for (int c = 0; c < fixedCols_; ++c) fixedWidth += ColumnWidthPx(c);
            // Reads leftCol_ afresh at each call, so the loop below scrolls one column at a time
            // until the cell's right edge fits. It stops at the column itself, which leaves one
            // wider than the window starting at the left.
            auto rightEdge = [&] {
                int x = fixedWidth;
                for (int c = leftCol_; c <= col; ++c) x += ColumnWidthPx(c);
                return x;
            };
            while (leftCol_ < col && rightEdge() > windowWidth_) ++leftCol_;
        }
    }
    if (top != topRow_ || left != leftCol_) Notify({CGridChange::Kind::Layout});
}

int CGrid::RowAt(int y) const {
    if (y < 0 || y >= windowHeight_) return -1;
    const int h = RowHeightPx();
    const int fixedHeight = fixedRows_ * h;
    // Below the fixed rows, counting starts at the scrolled top row: with rows of 20, 1 fixed row
    // and top row 7, y = 45 gives 7 + 25 / 20 = 8.
    const int row = y < fixedHeight ? y / h : topRow_ + (y - fixedHeight) / h;
    return row < Rows() ? row : -1;
}

int CGrid::ColumnAt(int x) const {
    if (x < 0 || x >= windowWidth_) return -1;
    int left = 0;
    for (int c = 0; c < Cols(); ++c) {
        // Jumps from the fixed columns to the first scrolled one: with 1 fixed column and leftCol_
        // 4 the columns visited are 0, 4, 5 and on. The jump can pass the end, hence the next
        // check.
        if (c == fixedCols_) c = std::max(c, leftCol_);
        if (c >= Cols()) break;
        const int w = ColumnWidthPx(c);
        // A column of width 0 never matches, because x is already at or beyond its left edge.
        if (x < left + w) return c;
        left += w;
    }
    return -1;
}

// The reverse of RowAt and ColumnAt. A cell scrolled away or starting beyond the window gives no
// rectangle; one partly in view gives its full size, not cut at the window's edge.
std::optional<CPixelRect> CGrid::CellRect(int row, int col) const {
    CheckCell("CellRect", row, col);
    const int h = RowHeightPx();
    int y;
    if (row < fixedRows_)
        y = row * h;
    else if (row < topRow_)
        return std::nullopt;
    else
        y = fixedRows_ * h + (row - topRow_) * h;
    int x = 0;
    if (col < fixedCols_) {
        for (int c = 0; c < col; ++c) x += ColumnWidthPx(c);
    } else {
        if (col < leftCol_) return std::nullopt;
        for (int c = 0; c < fixedCols_; ++c) x += ColumnWidthPx(c);
        for (int c = leftCol_; c < col; ++c) x += ColumnWidthPx(c);
    }
    if (x >= windowWidth_ || y >= windowHeight_) return std::nullopt;
    return CPixelRect{x, y, ColumnWidthPx(col), h};
}

bool CGrid::PointerInside() const {
    // The stored position is tested against the present size, since the window may have shrunk
    // after the last mouse event.
    return pointerIn_ && pointerX_ >= 0 && pointerY_ >= 0 && pointerX_ < windowWidth_ && pointerY_ < windowHeight_;
}

// Worked out at each call from the stored pixel, so scrolling under a resting pointer changes the
// answer.
int CGrid::MouseRow() const { return PointerInside() ? RowAt(pointerY_) : -1; }
int CGrid::MouseCol() const { return PointerInside() ? ColumnAt(pointerX_) : -1; }

// ---------------------------------------------------------------- user API

bool CGrid::UserSelectTo(int row, int col) {
    const CUndoStep step(undo_);
    if (!IsUsable() || !IsDataCell(row, col) || curRow_ < 0) return false;
    // A function rather than a value, because it is needed again after the commit, when the
    // current cell may differ. Corners are put in order: current cell (5, 3) and target (2, 4)
    // give rows 2 to 5, columns 3 to 4.
    auto rangeTo = [&] {
        return CGridRange{std::min(curRow_, row), std::min(curCol_, col), std::max(curRow_, row),
                          std::max(curCol_, col)};
    };
    // Nothing to change: an editor open in the one selected cell stays open
    // (a press in it that jitters is no drag).
    if (rangeTo() == selection_) return true;
    if (!CommitEdit()) return false;
    // The commit's handlers may have moved the current cell or removed cells.
    if (curRow_ < 0 || !IsDataCell(row, col)) return false;
    selection_ = rangeTo();
    EnsureVisible(row, col);
    Notify({CGridChange::Kind::Current});
    return true;
}

bool CGrid::UserMouseMove(int x, int y, int buttons, int shift) {
    const CUndoStep step(undo_);
    if (!IsUsable()) return false;
    // Stored before the event, so a handler that asks for MouseRow or MouseCol gets the new
    // position.
    pointerX_ = x;
    pointerY_ = y;
    pointerIn_ = true;
    if (!Fire([&](IGridEvents& e) { e.MouseMove(*this, buttons, shift, x, y); })) return false;
    // A button released where the grid got no mouse-up shows here as no longer held, which ends
    // the drag.
    if (!(buttons & kMouseLeft)) dragSelect_ = false;
    if (!dragSelect_) return true;
    // Looked up after the event, since its handlers may have scrolled or resized the grid.
    const int r = RowAt(y), c = ColumnAt(x);
    if (!IsDataCell(r, c)) return true;  // over a header or past the cells: the selection stays
    // UserSelectTo returns false for a refused selection too, so the life token is what tells
    // whether the grid still exists. A refused one is no failure of the mouse move.
    const std::weak_ptr<char> alive = life_;
    UserSelectTo(r, c);
    return !alive.expired();
}

bool CGrid::UserMouseDown(int x, int y, int button, int shift) {
    const CUndoStep step(undo_);
    if (!IsUsable()) return false;
    const std::weak_ptr<char> alive = life_;
    SetFocus();
    // Taking the focus can end this grid, so no member may be touched before this test.
    if (alive.expired()) return false;
    pointerX_ = x;
    pointerY_ = y;
    pointerIn_ = true;
    // The pressed cell is noted before handlers can scroll; UserMouseUp compares it with the cell
    // under the release.
    pressRow_ = RowAt(y);
    pressCol_ = ColumnAt(x);
    dragSelect_ = false;
    if (!Fire([&](IGridEvents& e) { e.MouseDown(*this, button, shift, x, y); })) return false;
    if (button != kMouseLeft) return true;
    const int r = RowAt(y), c = ColumnAt(x);
    if (!IsDataCell(r, c)) return true;
    // Shift extends from the current cell, so without one the press is an ordinary move.
    const bool extend = (shift & kShift) != 0 && curRow_ >= 0;
    const bool followed = extend ? UserSelectTo(r, c) : UserMoveTo(r, c);
    if (alive.expired()) return false;
    // A refused or redirected move starts no drag.
    dragSelect_ = followed;
    return true;
}

bool CGrid::UserMouseUp(int x, int y, int button, int shift) {
    const CUndoStep step(undo_);
    if (!IsUsable()) return false;
    pointerX_ = x;
    pointerY_ = y;
    pointerIn_ = true;
    const int pressRow = pressRow_, pressCol = pressCol_;
    // Copied and cleared before the event, so one press can yield one click at most.
    pressRow_ = pressCol_ = -1;
    dragSelect_ = false;
    if (!Fire([&](IGridEvents& e) { e.MouseUp(*this, button, shift, x, y); })) return false;
    if (button != kMouseLeft) return true;
    const int r = RowAt(y), c = ColumnAt(x);
    // A click needs press and release in the same cell. Header cells qualify too; only the tick
    // box below asks for a data cell.
    if (r < 0 || c < 0 || r != pressRow || c != pressCol) return true;
    // The box toggles only in the current cell, so a press whose move was refused leaves it as it
    // was. Any state other than ticked becomes ticked.
    if (IsDataCell(r, c) && columns_[static_cast<size_t>(c)].checkBox && r == curRow_ && c == curCol_) {
        const std::weak_ptr<char> alive = life_;
        SetCellCheck(r, c, CellCheck(r, c) == kCheckTicked ? kCheckClear : kCheckTicked);
        if (alive.expired()) return false;
        // The change's handlers may have removed the cell, and then there is no Click to report.
        if (!IsCell(r, c)) return true;
    }
    return Fire([&](IGridEvents& e) { e.Click(*this, r, c); });
}

// A drag under way is kept: it goes on if the pointer comes back with the left button still held.
void CGrid::UserMouseLeave() { pointerIn_ = false; }

bool CGrid::UserClick(int row, int col, int shift) {
    const CUndoStep step(undo_);
    if (!IsUsable() || !IsCell(row, col)) return false;
    EnsureVisible(row, col);
    const auto rect = CellRect(row, col);
    // A column of width 0 has no pixel to click.
    if (!rect || rect->width == 0) return false;
    // Aims at the middle of the part in view: a cell at x = 250, 100 wide, in a window of 300 is
    // clicked at 250 + 50 / 2 = 275.
    const int x = rect->x + std::min(rect->width, windowWidth_ - rect->x) / 2;
    const int y = rect->y + std::min(rect->height, windowHeight_ - rect->y) / 2;
    // No second move is sent when the pointer already rests on that pixel.
    if (!(PointerInside() && pointerX_ == x && pointerY_ == y) && !UserMouseMove(x, y, kMouseNone, shift)) return false;
    return UserMouseDown(x, y, kMouseLeft, shift) && UserMouseUp(x, y, kMouseLeft, shift);
}

bool CGrid::UserKeyDown(int key, int shift) {
    const CUndoStep step(undo_);
    if (!IsUsable()) return false;
    if (!Fire([&](IGridEvents& e) { e.KeyDown(*this, key, shift); })) return false;
    const std::weak_ptr<char> alive = life_;
    switch (key) {
        case kKeyTab:
            // Committed here although UserMoveTo would do it, because MoveBy gives up before that
            // when there is no next cell, as with Tab in the last one.
            if (!CommitEdit()) return false;
            MoveBy(0, (shift & kShift) ? -1 : 1, true);
            break;
        case kKeyLeft:
        case kKeyRight:
        case kKeyUp:
        case kKeyDown: {
            // While an editor is open the arrow keys do not move the current cell.
            if (editor_.open) break;
            const int dRow = key == kKeyUp ? -1 : key == kKeyDown ? 1 : 0;
            const int dCol = key == kKeyLeft ? -1 : key == kKeyRight ? 1 : 0;
            if ((shift & kShift) != 0 && curRow_ >= 0)
                ExtendSelectionBy(dRow, dCol);
            else
                MoveBy(dRow, dCol, false);
            break;
        }
        case kKeyPageUp:
        case kKeyPageDown:
        case kKeyHome:
        case kKeyEnd:
            if (!editor_.open) MoveByNavigationKey(key, shift);
            break;
        // The character that follows carries no Shift state, so the direction is kept for
        // UserKeyPress.
        case kKeyReturn: returnStep_ = (shift & kShift) ? -1 : 1; break;
        case kKeyEscape: CancelEdit(); break;
        case kKeyF2:
            if (!editor_.open && curRow_ >= 0) UserBeginEdit(curRow_, curCol_);
            break;
        default: break;  // 0 after a handler took the key, or a key the grid has no use for
    }
    return !alive.expired();
}

bool CGrid::MoveByNavigationKey(int key, int shift) {
    if (curRow_ < 0) return false;
    const bool ctrl = (shift & kCtrl) != 0, extend = (shift & kShift) != 0;
    // From the far corner of a range when extending it, else from the current cell.
    int row = curRow_, col = curCol_;
    if (extend) {
        // With current cell (5, 2) and a selection of rows 3 to 5, columns 2 to 4, the far corner
        // is (3, 4). In a selection of one cell it is the current cell itself.
        row = selection_.row1 == curRow_ ? selection_.row2 : selection_.row1;
        col = selection_.col1 == curCol_ ? selection_.col2 : selection_.col1;
    }
    switch (key) {
        case kKeyPageUp: row -= PageRows(); break;
        case kKeyPageDown: row += PageRows(); break;
        case kKeyHome:
            col = fixedCols_;
            if (ctrl) row = fixedRows_;
            break;
        case kKeyEnd:
            col = Cols() - 1;
            if (ctrl) row = Rows() - 1;
            break;
        default: return false;
    }
    // A page beyond the ends stops at the first or last data row instead of failing.
    row = std::clamp(row, fixedRows_, Rows() - 1);
    col = std::clamp(col, fixedCols_, Cols() - 1);
    if (!IsDataCell(row, col)) return false;
    if (extend) return UserSelectTo(row, col);
    const bool moved = UserMoveTo(row, col);
    // UserMoveTo returns early when the cell is already current, so a cell scrolled out of view is
    // brought back here.
    if (moved) EnsureVisible(row, col);
    return moved;
}

void CGrid::ExtendSelectionBy(int dRow, int dCol) {
    // The corner away from the current cell moves; the current cell anchors the other.
    const int farRow = selection_.row1 == curRow_ ? selection_.row2 : selection_.row1;
    const int farCol = selection_.col1 == curCol_ ? selection_.col2 : selection_.col1;
    // At the grid's edge the far corner stays put, and UserSelectTo then finds nothing to change.
    const int row = std::clamp(farRow + dRow, fixedRows_, Rows() - 1);
    const int col = std::clamp(farCol + dCol, fixedCols_, Cols() - 1);
    UserSelectTo(row, col);
}

bool CGrid::UserKeyPress(int ch) {
    const CUndoStep undoStep(undo_);
    if (!IsUsable()) return false;
    if (!Fire([&](IGridEvents& e) { e.KeyPress(*this, ch); })) return false;
    // A handler that sets the character to 0 has dealt with it.
    if (ch == 0) return true;
    // Reset by any character, so Shift+Return turns the direction for one press only.
    const int step = std::exchange(returnStep_, 1);
    if (ch == kCharReturn && returnMoves_) {
        // Return commits, then goes on down (up with Shift), as a spreadsheet's does.
        const std::weak_ptr<char> alive = life_;
        const bool wasOpen = editor_.open;
        if (wasOpen && !CommitEdit()) return false;
        if (alive.expired()) return false;
        if (editor_.open) return true;  // the page kept the editor open (a refused value)
        // At the last row MoveBy refuses, yet the key still counts as handled; only a destroyed
        // grid makes this false.
        if (wasOpen || curRow_ >= 0) MoveBy(step, 0, false);
        return !alive.expired();
    }
    if (editor_.open) {
        // Reached when Return is not set to move: it commits and stays in the cell.
        if (ch == kCharReturn) return CommitEdit();
        // A button cell's text cannot be typed, so the character is swallowed.
        if (editor_.list == kButtonList) return true;
        if (ch == kCharBackspace)
            PopUtf8(editor_.text);
        else if (ch == kCharLineFeed)
            editor_.text += '\n';
        else if (ch >= 32 && ch != 127)
            AppendUtf8(editor_.text, static_cast<char32_t>(ch));
        else
            return true;
        Notify({CGridChange::Kind::Editor});
        return true;
    }
    // Control characters open no editor, so Backspace or Escape on a closed cell changes nothing
    // here.
    if (ch < 32 || ch == 127 || curRow_ < 0) return true;
    const std::weak_ptr<char> alive = life_;
    // A refused edit is no failure of the key press.
    if (!UserBeginEdit(curRow_, curCol_)) return !alive.expired();
    // Handlers may have closed the editor or made it a button while it opened, so both are checked
    // before the text is replaced.
    if (editor_.open && editor_.list != kButtonList) {
        editor_.text.clear();  // typing over a cell replaces its text
        AppendUtf8(editor_.text, static_cast<char32_t>(ch));
        Notify({CGridChange::Kind::Editor});
    }
    return true;
}

bool CGrid::UserPressKey(int key, int shift) {
    const CUndoStep step(undo_);
    // Key down goes first, as it sets the step that Return uses. Keys without a character, such as
    // the arrows, end after it.
    if (!UserKeyDown(key, shift)) return false;
    const int ch = CharOfKey(key, shift);
    return ch < 0 || UserKeyPress(ch);
}

bool CGrid::UserType(const std::string& text) {
    const CUndoStep step(undo_);
    // Goes by whole characters, not bytes. The first failure stops the rest, and what was typed
    // before it stays.
    for (const char32_t cp : DecodeUtf8(text))
        if (!UserKeyPress(static_cast<int>(cp))) return false;
    return true;
}

}  // namespace pulsebook
