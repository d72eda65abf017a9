#pragma once
// CGrid: our own grid control, a headless model of a table of text cells with
// fixed (header) rows and columns, per-column key, width, alignment and list
// string, an editor, row and cell data, colours, a selection, the current cell
// and the cell under the mouse. Views draw it; pages program it; the user API
// does what a user does and raises the grid's events.
//
// Indexes count from 0. A programming call with an index out of range, or any
// other call the grid cannot carry out, throws CGridError and changes nothing.
// The user API never throws for bad coordinates: a user cannot click outside
// the grid, so such a call simply does nothing and returns false.
//
// ----------------------------------------------------------------- events
// One sink (IGridEvents) receives the events. Every user action below fires its
// events in this order, synchronously, and the grid re-checks its state after
// each event: when a handler removed the cell being worked on, refused, or
// redirected, the action stops there.
//
//  UserMoveTo(r, c)          open editor committed (see Commit); if (r, c) is not
//                            the current cell: BeforeMove(old r, old c, r, c, cancel).
//                            Not cancelled: (r, c) becomes current and the selection.
//                            To redirect, a handler sets the current cell and cancels.
//  UserBeginEdit(r, c)       UserMoveTo(r, c) unless current; BeforeEdit(r, c, cancel)
//                            (the editor list starts as the column list; the handler
//                            may replace it with SetEditList); StartEdit(r, c, cancel);
//                            then the editor is open with the cell's text.
//  Commit (Enter, a move,    the editor closes; its text is stored; CellChanged(r, c)
//   focus loss)              when the text differs; AfterEdit(r, c) in every case.
//  UserEdit(r, c, text)      UserBeginEdit, the editor's text replaced, Commit. No key
//                            events (UserType gives those).
//  UserChooseItem(r, c, k)   UserBeginEdit unless (r, c) is being edited; the value part
//                            of item k of the editor list goes into the editor and the
//                            cell (CellChanged when it differs); ListItemChosen. The
//                            editor stays open, as a drop-down in a cell does.
//  UserPressCellButton(r, c) only where a button shows: the column list is "..." (after
//                            UserMoveTo), or (r, c) is being edited with the editor
//                            list "..."; then CellButton(r, c).
//  UserSelectTo(r, c)        the selection becomes the range from the current cell to
//                            the data cell (r, c); the current cell stays, as its anchor.
//                            When that changes the selection, an open editor is committed
//                            first (see Commit). No event of its own.
//  UserMouseDown(x, y)       MouseDown(button, shift, x, y); a left press on a data
//                            cell then moves there (UserMoveTo), or with Shift held and
//                            a current cell selects to there (UserSelectTo).
//  UserMouseUp(x, y)         MouseUp; a left release on the cell of the press: a check
//                            box there flips (CellChanged), then Click(r, c).
//  UserMouseMove(x, y)       MouseMove(buttons, shift, x, y); then, while the left button
//                            is held from a left press that a data cell followed (the
//                            move or the Shift selection above), a drag: UserSelectTo the
//                            data cell under the pointer.
//  UserClick(r, c)           scrolls the cell into view, moves the pointer to its middle
//                            (UserMouseMove when it moves), UserMouseDown, UserMouseUp.
//  UserKeyDown(key, shift)   KeyDown(key, shift); a handler may change the key (0: no
//                            further effect). Then Tab / Shift+Tab commit and move one
//                            data cell right / left, across row ends; arrows move one
//                            cell when no editor is open, with Shift the selection's
//                            far corner instead (UserSelectTo); Escape closes an open editor
//                            without committing; F2 begins editing the current cell.
//                            Without an editor: PageUp / PageDown move by the rows the
//                            window shows, Home / End to the row's first / last data
//                            column, Ctrl+Home / Ctrl+End to the first data cell / the
//                            last row's last column (with Shift the selection's far
//                            corner goes there). Tab skips columns that are no tab stop
//                            (SetColumnTabStop).
//  UserKeyPress(ch)          KeyPress(ch); a handler may change the character (0: none).
//                            In an open editor: Return commits (with SetReturnMoves, then
//                            moves one row down, up after Shift+Return; without an editor
//                            it moves only), Backspace deletes, a
//                            line feed (Ctrl+Enter) adds a line break, other characters
//                            from 32 are typed. Without an editor a character from 32
//                            begins editing the current cell with that character as its
//                            text. A button editor ("...") takes no typing.
//  UserPressKey(key, shift)  UserKeyDown, then UserKeyPress of the character the key
//                            types (Return 13, Ctrl+Return 10, Ctrl+letter 1..26, ...).
//
// Programming calls fire no events, except:
//  - SetText and SetCellCheck fire CellChanged when the content actually changes,
//    from inside any handler too (so a page's own writes pass through its
//    cell-change rules). A write of the text a cell already holds fires nothing,
//    which is what ends a chain of writes.
//  - EditCell opens the editor on the current cell with BeforeEdit and StartEdit.
//  - SetCurrentCell commits an editor open on another cell.
//  Bulk writes (SetRows, InsertRow, ClearSelection, SetSelectionText, SetRowTexts,
//  SetBlockTexts, MoveColumn) fire no cell events. RemoveRow, InsertRow, MoveColumn and a count change that
//  removes the editor's cell close an open editor without committing.
//
// Re-entry: handlers may make any programming call, and user calls too. Events
// nest; nesting deeper than kMaxEventDepth throws CGridError (a handler that
// writes a new text on every change would otherwise never end). A handler may
// destroy the grid; the grid then touches nothing on the way out.
// An exception thrown by a handler (CGridError from a failing call) passes out
// of the user call unchanged and leaves the grid consistent: the nesting count
// restored, an editor whose commit was under way closed.
//
// ----------------------------------------------------------------- geometry
// Pages give widths in twips; the grid works in pixels at 15 twips per pixel
// (96 pixels per inch). Rows are kRowHeightTwips high. The fixed rows and columns
// are always shown at the top and left; the scrolled part starts at TopRow()
// and LeftCol(). Mouse coordinates are pixels in the grid's window.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/status.h"
#include "platform/ui/controls.h"
#include "sheet/cell_column.h"
#include "sheet/undo_stack.h"

namespace pulsebook {

// A grid call that could not be carried out. It ends the operation that made
// the call and reaches that operation's caller.
class CGridError : public std::runtime_error {
public:
    CGridError(Status status, const std::string& operation, const std::string& detail);
    Status Code() const { return status_; }
    // The programming interface that failed.
    static constexpr const char* Interface() { return "CGrid"; }
    const std::string& Operation() const { return operation_; }

private:
    Status status_;
    std::string operation_;
};

// A colour: the grid's own (default), a numbered system colour, or RGB.
struct CColor {
    enum class Kind : uint8_t { Default, System, Rgb };
    Kind kind = Kind::Default;
    uint32_t value = 0;

    static constexpr CColor System(int index) { return {Kind::System, static_cast<uint32_t>(index)}; }
    static constexpr CColor Rgb(uint8_t r, uint8_t g, uint8_t b) {
        return {Kind::Rgb, static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b};
    }
    bool IsDefault() const { return kind == Kind::Default; }
    friend bool operator==(const CColor&, const CColor&) = default;
};

// System colour numbers the sheets use.
enum SysColor : int {
    kSysColorWindow = 5,
    kSysColorWindowText = 8,
    kSysColorButtonFace = 15,
    kSysColorGrayText = 17,
    kSysColor3dLight = 22,
};

enum class Align { Left, Center, Right };

// Check-box values of a cell: none, ticked, clear.
enum CheckValue : int { kCheckNone = 0, kCheckTicked = 1, kCheckClear = 2 };

// One item of a list string: "value" or "value\tdescription".
struct CListItem {
    std::string value;
    std::string description;
};

// Items of a list string: split at "|"; a trailing "|" adds no item; an item's
// value is the text before its first tab. The list "..." is a cell button, not a list.
std::vector<CListItem> ParseListString(std::string_view list);
inline constexpr const char* kButtonList = "...";

// What an owner-drawn cell shows instead of its text.
struct CCellLook {
    bool button = false;
    bool pushed = false;
    std::string label;
};
using OwnerDraw = std::function<CCellLook(int row, int col)>;

struct CGridRange {
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;  // row1 <= row2, col1 <= col2
    bool Contains(int r, int c) const { return r >= row1 && r <= row2 && c >= col1 && c <= col2; }
    friend bool operator==(const CGridRange&, const CGridRange&) = default;
};

struct CPixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class CGrid;
class CUndoStack;
struct CRowSnapshot;

// The grid's events. Defaults do nothing. See the contract at the top.
class IGridEvents {
public:
    virtual ~IGridEvents() = default;
    virtual void BeforeEdit(CGrid&, int /*row*/, int /*col*/, bool& /*cancel*/) {}
    virtual void StartEdit(CGrid&, int /*row*/, int /*col*/, bool& /*cancel*/) {}
    virtual void AfterEdit(CGrid&, int /*row*/, int /*col*/) {}
    virtual void CellChanged(CGrid&, int /*row*/, int /*col*/) {}
    virtual void BeforeMove(CGrid&, int /*oldRow*/, int /*oldCol*/, int /*newRow*/, int /*newCol*/, bool& /*cancel*/) {}
    // The cell being edited is EditRow(), EditCol(); it already holds the chosen value.
    virtual void ListItemChosen(CGrid&) {}
    virtual void Click(CGrid&, int /*row*/, int /*col*/) {}
    virtual void MouseDown(CGrid&, int /*button*/, int /*shift*/, int /*x*/, int /*y*/) {}
    virtual void MouseUp(CGrid&, int /*button*/, int /*shift*/, int /*x*/, int /*y*/) {}
    virtual void MouseMove(CGrid&, int /*buttons*/, int /*shift*/, int /*x*/, int /*y*/) {}
    virtual void KeyDown(CGrid&, int& /*key*/, int /*shift*/) {}
    virtual void KeyPress(CGrid&, int& /*ch*/) {}
    virtual void CellButton(CGrid&, int /*row*/, int /*col*/) {}
    // The user dragged data row `row` by its row number to `position`. A page
    // that lets its rows move does the move (MoveRow, within its rules) and
    // sets `moved`; by default rows stay where they are.
    virtual void RowDragged(CGrid&, int /*row*/, int /*position*/, bool& /*moved*/) {}
};

// What changed, for views. Rows and columns ranges are inclusive.
struct CGridChange {
    enum class Kind {
        Cells,            // rows first..last, columns firstCol..lastCol: texts, checks, colours
        RowsInserted,     // rows first..last
        RowsRemoved,      // rows first..last (the indexes before removal)
        ColumnsInserted,  // columns first..last
        ColumnsRemoved,   // columns first..last
        ColumnMoved,      // column first moved to position `to`
        Layout,           // fixed counts, widths, alignment, lists, keys, scrolling, window size
        Current,          // current cell or selection
        Editor,           // the editor opened, closed, or its text or list changed
        Look,             // grid colours, enabled state
        Reset,            // everything: the view reads the grid again
    };
    Kind kind = Kind::Reset;
    int first = 0, last = 0;
    int firstCol = 0, lastCol = 0;
    int to = 0;
};

// A view. Inserting, removing and moving rows and columns, and a reset, are
// announced before they happen (GridAboutToChange) and after (GridChanged);
// other changes only after. With redraw off nothing is reported until redraw
// comes on again; redraw off announces a reset and redraw on completes it.
class IGridObserver {
public:
    virtual ~IGridObserver() = default;
    virtual void GridAboutToChange(const CGrid&, const CGridChange&) {}
    virtual void GridChanged(const CGrid&, const CGridChange&) = 0;
};

class CGrid : public CControl {
public:
    static constexpr int kTwipsPerPixel = 15;
    static constexpr int kDefaultColumnWidthTwips = 960;
    static constexpr int kRowHeightTwips = 240;
    static constexpr int kMaxEventDepth = 64;

    explicit CGrid(int id = 0);
    ~CGrid() override;

    // Connects the event sink (one at a time); null disconnects.
    void SetEvents(IGridEvents* events) { events_ = events; }
    IGridEvents* Events() const { return events_; }
    void AddObserver(IGridObserver* observer);
    void RemoveObserver(IGridObserver* observer);
    // The workbook's undo stack (undo_stack.h), null for none. While one of
    // its steps is open the grid records every change of its cells, checks,
    // row and cell data, rows and columns there; every user call below opens
    // a step of its own. A change of those outside a step tells the stack.
    // Widths, colours and scrolling are the views' and are not recorded, and
    // neither are cell objects (they go with their row and come back by the
    // page's ContentRestored).
    void SetUndoStack(CUndoStack* stack) { undo_ = stack; }
    CUndoStack* UndoStack() const { return undo_; }

    // ------------------------------------------------------------ structure
    int Rows() const { return static_cast<int>(slots_.size()); }
    // Growing appends empty rows; shrinking drops rows at the end. At least FixedRows().
    void SetRows(int rows);
    int Cols() const { return static_cast<int>(columns_.size()); }
    // Growing appends empty columns at the right; shrinking drops them there. At least FixedCols().
    void SetCols(int cols);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int n);  // 0..Rows()
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int n);  // 0..Cols()
    // Removes a data row; the rows below move up.
    void RemoveRow(int row);
    // A new row at `position` (FixedRows()..Rows()) with `col0Text` in column 0;
    // the rows at and below move down.
    void InsertRow(const std::string& col0Text, int position);
    // The column with its cells, key, width, alignment and list moves to `position`;
    // the columns between shift by one.
    void MoveColumn(int col, int position);
    // Rows first..first + n - 1 become, in turn, the rows that were at
    // first + order[k] (`order` a permutation of 0..n - 1), each with its
    // cells, checks, colours and row and cell data; the current cell goes with
    // its row. One change (a Cells change over the rows), recorded as one
    // record; an open editor closes without committing.
    void ReorderRows(int first, std::span<const int> order);
    // The data row `row` with everything it holds moves to `position` (a data
    // row); the rows between shift by one. A ReorderRows of the rows between.
    void MoveRow(int row, int position);

    // ------------------------------------------------------------ cells
    // A cell never written reads as empty. (Text() and SetText(text) without a
    // cell are the control's caption.) For a cell that holds a text, the string
    // Text() gives stays that cell's until its row or column goes: later writes
    // of the cell show in it.
    //
    // Text() is const but not for the worker pool: it makes the string on
    // first demand, in a cache all callers share. TextView writes nothing, so
    // tasks of one ParallelFor may read cells side by side with it.
    using CControl::SetText;
    using CControl::Text;
    const std::string& Text(int row, int col) const;
    // The same text as a view, valid until the grid is next changed; what reads
    // many cells (generators, saving, searching) reads them this way.
    std::string_view TextView(int row, int col) const {
        if (!IsCell(row, col)) CheckCell("TextView", row, col);
        return Col(col).texts.Text(Slot(row));
    }
    void SetText(int row, int col, std::string text);
    // Writes `texts` into `row` from `col` on, as one bulk write: no cell events,
    // the views hear of the cells once. What a load puts into a fresh sheet.
    void SetRowTexts(int row, int col, std::span<const std::string_view> texts);
    // Writes a block of `rows` rows from (row, col) on, given column by column:
    // column col + k takes texts[k * rows + r] into row row + r, for as many
    // columns as `texts` holds whole runs of `rows`. One bulk write, as
    // SetRowTexts is; a big block has its columns written side by side over
    // the processors. When a column cannot hold its texts the call throws, with
    // the other columns written.
    void SetBlockTexts(int row, int col, int rows, std::span<const std::string_view> texts);
    // The first data row at or after `fromRow` (-1: the first data row) whose cell
    // in `col` is exactly `text`, or -1.
    int FindRow(const std::string& text, int col, int fromRow = -1) const;

    // Row data and cell data: a whole number; a cell also holds an object of any
    // copyable type (hold a resource in a std::shared_ptr). Both move with their
    // row and are released when the row, the column or the grid goes.
    long RowData(int row) const;
    void SetRowData(int row, long data);
    long CellData(int row, int col) const;
    void SetCellData(int row, int col, long data);
    const std::any& CellObject(int row, int col) const;
    void SetCellObject(int row, int col, std::any object);
    template <class T>
    T* CellObjectAs(int row, int col) {
        return std::any_cast<T>(&MutableCellObject(row, col));
    }

    // Check boxes: a column made a check-box column shows a box in its data cells;
    // a click on the current cell flips it between ticked and clear.
    void SetColumnCheckBox(int col, bool checkBox);
    // A column that is no tab stop is passed over by Tab and Shift+Tab (an
    // action column such as the add-signals one); the mouse and arrows still reach it.
    void SetColumnTabStop(int col, bool tabStop);
    bool IsColumnTabStop(int col) const;
    // The last column Tab stops at, or -1.
    int LastTabStopColumn() const;
    // Return goes on to the next row (Shift+Return: the one above) after its
    // commit, as a spreadsheet's does. Off by default: scripts and the pages'
    // own rules count on Return only committing.
    void SetReturnMoves(bool moves) { returnMoves_ = moves; }
    bool ReturnMoves() const { return returnMoves_; }
    // The data rows a page of the window holds (PageUp / PageDown), at least 1.
    int PageRows() const;
    bool IsColumnCheckBox(int col) const;
    int CellCheck(int row, int col) const;  // CheckValue
    void SetCellCheck(int row, int col, int value);

    // ------------------------------------------------------------ columns
    void SetColumnKey(int col, std::string key);
    const std::string& ColumnKey(int col) const;
    // The first column whose key is exactly `key`, or -1.
    int FindColumnKey(const std::string& key) const;
    void SetColumnWidth(int col, int twips);
    int ColumnWidth(int col) const;  // twips
    int ColumnWidthPx(int col) const;
    void SetColumnAlignment(int col, Align align);
    Align ColumnAlignment(int col) const;
    // The column's drop-down list string ("" none, "..." a cell button).
    void SetColumnList(int col, std::string list);
    const std::string& ColumnList(int col) const;
    // Cells of the column are drawn by `draw` (null: as text).
    void SetOwnerDraw(int col, OwnerDraw draw);
    bool IsOwnerDrawn(int col) const;
    std::optional<CCellLook> CellLook(int row, int col) const;

    // ------------------------------------------------------------ editor
    // The list of the cell about to be edited, set from BeforeEdit or StartEdit
    // (or while the editor is open): "" a plain text editor, "..." a button
    // editor that takes no typing, else a drop-down list string.
    void SetEditList(std::string list);
    bool IsEditing() const { return editor_.open; }
    int EditRow() const { return editor_.open ? editor_.row : -1; }
    int EditCol() const { return editor_.open ? editor_.col : -1; }
    const std::string& EditText() const { return editor_.text; }
    const std::string& EditList() const { return editor_.list; }
    std::vector<CListItem> EditItems() const;
    // Opens the editor on the current cell, through BeforeEdit and StartEdit.
    // False when refused or when there is no current cell.
    bool EditCell();
    // Closes the editor without storing its text.
    void CancelEdit();

    // ------------------------------------------------------------ selection
    void SelectRange(int row1, int col1, int row2, int col2);
    const CGridRange& Selection() const { return selection_; }
    // Empties the text of every selected cell.
    void ClearSelection();
    // The selected cells as text: cells separated by tabs, every row ended by "\r\n".
    std::string SelectionText() const;
    // Writes a text of that form into the selection from its top-left cell; lines
    // may end in "\r\n" or "\n"; what lies outside the selection is dropped.
    void SetSelectionText(const std::string& text);
    // The current cell, (-1, -1) when the grid has no data cell.
    int CurrentRow() const { return curRow_; }
    int CurrentCol() const { return curCol_; }
    // Makes a data cell current and the selection.
    void SetCurrentCell(int row, int col);
    // The cell under the pointer, -1 when there is none.
    int MouseRow() const;
    int MouseCol() const;

    // ------------------------------------------------------------ look
    void SetRedraw(bool on);
    bool Redraw() const { return redraw_; }
    void SetColors(CColor back, CColor fore);
    CColor BackColor() const { return back_; }
    CColor ForeColor() const { return fore_; }
    void SetCellBackColor(int row, int col, CColor color);
    // Tells the views to draw one cell again (its owner-drawn look changed);
    // nothing is reported while redraw is off.
    void RedrawCell(int row, int col);
    void SetCellForeColor(int row, int col, CColor color);
    CColor CellBackColor(int row, int col) const;
    CColor CellForeColor(int row, int col) const;

    // ------------------------------------------------------------ geometry
    void SetWindowSize(int widthPx, int heightPx);
    int WindowWidth() const { return windowWidth_; }
    int WindowHeight() const { return windowHeight_; }
    static constexpr int RowHeightPx() { return kRowHeightTwips / kTwipsPerPixel; }
    void SetScroll(int topRow, int leftCol);
    int TopRow() const { return topRow_; }
    int LeftCol() const { return leftCol_; }
    void EnsureVisible(int row, int col);
    int RowAt(int y) const;     // -1 outside the rows
    int ColumnAt(int x) const;  // -1 outside the columns
    // The cell's rectangle in the window, or nothing when it is scrolled out of view.
    std::optional<CPixelRect> CellRect(int row, int col) const;
    int PointerX() const { return pointerX_; }
    int PointerY() const { return pointerY_; }
    // The pointer is over the grid's window (moved there and not left since).
    bool PointerInside() const;

    // ------------------------------------------------------------ user API
    bool UserMoveTo(int row, int col);
    bool UserBeginEdit(int row, int col);
    bool UserEdit(int row, int col, const std::string& text);
    // A data row dragged by its row number to another data row: an open
    // editor committed, then RowDragged; true when the page moved the row.
    bool UserDragRow(int row, int position);
    bool UserChooseItem(int row, int col, int item);
    // Chooses the first item of the editor list whose value part is `value`.
    bool UserChooseValue(int row, int col, const std::string& value);
    bool UserPressCellButton(int row, int col);
    // False without a current cell, or when (row, col) is no data cell.
    bool UserSelectTo(int row, int col);
    bool UserMouseMove(int x, int y, int buttons = kMouseNone, int shift = kShiftNone);
    bool UserMouseDown(int x, int y, int button = kMouseLeft, int shift = kShiftNone);
    bool UserMouseUp(int x, int y, int button = kMouseLeft, int shift = kShiftNone);
    // The pointer leaves the grid's window.
    void UserMouseLeave();
    bool UserClick(int row, int col, int shift = kShiftNone);
    bool UserKeyDown(int key, int shift = kShiftNone);
    bool UserKeyPress(int ch);
    bool UserPressKey(int key, int shift = kShiftNone);
    // One key press per character (UTF-8 text).
    bool UserType(const std::string& text);

protected:
    void FocusLost() override;

private:
    friend class CGridRecord;
    struct CellExtra {
        long data = 0;
        std::any object;
        CColor back, fore;
        int check = kCheckNone;
    };
    // A column holds its cells: moving a column moves no cell, and a cell's
    // row is its row slot, which stays the same while rows come and go above it.
    struct Column {
        std::string key;
        int width = kDefaultColumnWidthTwips;
        Align align = Align::Left;
        std::string list;
        bool checkBox = false;
        bool tabStop = true;
        OwnerDraw draw;
        CCellColumn texts;                               // by row slot
        std::unordered_map<uint32_t, CellExtra> extras;  // by row slot: the few cells that have any
    };
    struct Editor {
        bool open = false;
        int row = -1, col = -1;
        std::string text;
        std::string list;
    };

    // ---- undo recording (grid_undo.cpp); each is called before the change.
    // Recording(): a step is open; outside one, a content change tells the stack.
    bool Recording(bool content = true);
    void RecordText(int row, int col, std::string_view after);
    void RecordCheck(int row, int col, int after);
    void RecordExtra(int row, int col, const CellExtra* before, const CellExtra& after);
    void RecordRowData(int row, long after);
    void RecordRows(int rows);
    void RecordCols(int cols);
    void RecordRowRemoved(int row);
    // Row `row` from column `firstCol` on, as an undo record keeps it: texts and
    // cell extras, and the row's data when a record takes the row itself.
    CRowSnapshot SnapForUndo(int row, int firstCol, bool withRowData) const;
    void RecordRowInserted(const std::string& col0Text, int position);
    void RecordColumnMoved(int col, int position);
    void RecordRowOrder(int first, std::span<const int> order);
    // These two are called after the change, with what was there before.
    struct ColumnLook {
        std::string key;
        Align align = Align::Left;
        std::string list;
        bool checkBox = false;
        OwnerDraw draw;
    };
    ColumnLook LookOf(int col) const;
    void RecordColumnLook(int col, ColumnLook before);
    CUndoTexts BlockTexts(const CGridRange& range) const;
    void RecordBlock(const CGridRange& range, CUndoTexts before);

    void CheckCell(const char* op, int row, int col) const;
    void CheckRow(const char* op, int row) const;
    void CheckCol(const char* op, int col) const;
    bool IsCell(int row, int col) const { return row >= 0 && row < Rows() && col >= 0 && col < Cols(); }
    bool IsDataCell(int row, int col) const { return IsCell(row, col) && row >= fixedRows_ && col >= fixedCols_; }
    uint32_t Slot(int row) const { return slots_[static_cast<size_t>(row)]; }
    Column& Col(int col) { return columns_[static_cast<size_t>(col)]; }
    const Column& Col(int col) const { return columns_[static_cast<size_t>(col)]; }
    // Writes a cell's text without events; throws when the column cannot hold it.
    void PutText(const char* op, int row, int col, std::string_view text);
    const CellExtra* FindExtra(int row, int col) const;
    CellExtra& Extra(int row, int col);
    std::any& MutableCellObject(int row, int col);
    uint32_t NewSlot();
    // Empties a slot's cells and row data for a row to come.
    void ReleaseSlot(uint32_t slot);
    // Drops every row from `rows` on by building the columns again with the
    // rows kept: what a grid cut down to its header rows costs.
    void KeepFirstRows(int rows);

    // Fires one event; false when the grid was destroyed by the handler.
    template <class F>
    bool Fire(F&& call);
    bool StoreText(int row, int col, const std::string& text);
    bool BeginEditAt(int row, int col);
    bool CommitEdit();
    bool MoveBy(int dRow, int dCol, bool wrap);
    void ExtendSelectionBy(int dRow, int dCol);
    // PageUp / PageDown / Home / End, with Ctrl and Shift: the cell they go to.
    bool MoveByNavigationKey(int key, int shift);
    void SetCurrent(int row, int col);
    void FixCurrent();
    void CloseEditorIfGone();

    template <class F>
    void TellObservers(F&& tell);
    void Notify(const CGridChange& change);
    void NotifyBefore(const CGridChange& change);
    void NotifyCells(int row1, int col1, int row2, int col2);

    // Rows are indexes of row slots: inserting or removing a row moves indexes,
    // never cells. A slot let go of is empty and taken again by the next new row.
    std::vector<uint32_t> slots_;
    std::vector<uint32_t> freeSlots_;
    uint32_t slotCount_ = 0;
    std::unordered_map<uint32_t, long> rowData_;  // by row slot
    std::vector<Column> columns_;
    int fixedRows_ = 1, fixedCols_ = 0;
    int curRow_ = -1, curCol_ = -1;
    CGridRange selection_;
    Editor editor_;
    std::string pendingList_;
    bool pendingListSet_ = false;

    bool redraw_ = true;
    CColor back_, fore_;
    int windowWidth_ = 640, windowHeight_ = 400;
    bool returnMoves_ = false;
    int returnStep_ = 1;  // where Return moves after its commit: +1 down, -1 up
    int topRow_ = 0, leftCol_ = 0;
    int pointerX_ = -1, pointerY_ = -1;
    bool pointerIn_ = false;
    int pressRow_ = -1, pressCol_ = -1;
    bool dragSelect_ = false;  // the left button went down on a data cell the grid followed

    IGridEvents* events_ = nullptr;
    CUndoStack* undo_ = nullptr;
    std::vector<IGridObserver*> observers_;
    int depth_ = 0;
    std::shared_ptr<char> life_;
};

// Turns a grid's redraw off for a bulk change by its page, and on again (as it
// was) however the change ends. With holdEvents the grid's event sink is also
// disconnected meanwhile: the page's own writes need none of its cell rules,
// and the grid skips the dispatch per cell.
class CGridBulkUpdate {
public:
    CGridBulkUpdate(CGrid& grid, bool holdEvents)
        : grid_(grid), holdEvents_(holdEvents), events_(grid.Events()), redraw_(grid.Redraw()) {
        if (holdEvents_) grid_.SetEvents(nullptr);
        grid_.SetRedraw(false);
    }
    ~CGridBulkUpdate() {
        if (holdEvents_) grid_.SetEvents(events_);
        grid_.SetRedraw(redraw_);
    }
    CGridBulkUpdate(const CGridBulkUpdate&) = delete;
    CGridBulkUpdate& operator=(const CGridBulkUpdate&) = delete;

private:
    CGrid& grid_;
    bool holdEvents_;
    IGridEvents* events_;
    bool redraw_;
};

}  // namespace pulsebook
