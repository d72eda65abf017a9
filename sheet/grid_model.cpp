// The grid model: structure, cells with their row and cell data, columns, the
// selection and its text form, colours, the views' notifications, the error
// type and list strings.
//
// Each column keeps its own cells (CCellColumn), indexed by row slot; a row
// is a slot number in one vector. So inserting or removing a row moves slot
// numbers, never cells; moving a column moves one column object; growing by
// thousands of rows appends slot numbers; and a big grid goes in a handful of
// frees. Cell data, objects, colours and checks are few: each column holds
// them in a map by slot, as the rows' data are held by slot.
#include "sheet/grid.h"

#include <algorithm>
#include <numeric>

#include "core/name_list.h"
#include "platform/parallel.h"
#include "sheet/grid_internal.h"

namespace pulsebook {

namespace {

// CellObject returns a reference, so a cell without an entry needs an empty object that outlives
// the call.
const std::any kNoObject;
// Cells of a block below which its columns are written on the calling thread.
constexpr size_t kParallelCells = 16 * 1024;
// Rows added at once from which the columns make room for all of them.
constexpr int kReserveRows = 4096;

}  // namespace

// The pieces are joined into what(), while the status and the operation are also kept apart, so a
// handler can tell errors by them without parsing the message.
CGridError::CGridError(Status status, const std::string& operation, const std::string& detail)
    : std::runtime_error(std::string(Interface()) + "::" + operation + ": " + detail + " (" + StatusName(status) + ")"),
      status_(status),
      operation_(operation) {}

// The first tab of an item splits it in two and later tabs stay in the second part: "1\tOne|2"
// gives {"1", "One"} and {"2", ""}.
std::vector<CListItem> ParseListString(std::string_view list) {
    std::vector<CListItem> items;
    if (list == kButtonList) return items;
    // back() on the next line needs at least one piece, so SplitAtBars has to return one even for
    // an empty text.
    std::vector<std::string_view> pieces = SplitAtBars(list);
    if (pieces.back().empty()) pieces.pop_back();  // a closing "|" (or no text at all) opens no item
    items.reserve(pieces.size());
    for (const std::string_view item : pieces) {
        const size_t tab = item.find('\t');
        if (tab == std::string_view::npos)
            items.push_back({std::string(item), {}});
        else
            items.push_back({std::string(item.substr(0, tab)), std::string(item.substr(tab + 1))});
    }
    return items;
}

// ---------------------------------------------------------------- basics

CGrid::CGrid(int id) : CControl(ControlKind::Grid, id), columns_(2), life_(std::make_shared<char>(0)) {
    // A new grid starts with two rows, on slots 0 and 1, and the two columns made above. The
    // scroll position has to be set before FixCurrent, which clamps it along with the current
    // cell.
    slots_ = {NewSlot(), NewSlot()};
    topRow_ = fixedRows_;
    leftCol_ = fixedCols_;
    FixCurrent();
}

// Expires the weak_ptr that a running Fire holds, before any member is torn down. That is how Fire
// learns that a handler destroyed the grid, and then leaves depth_ alone.
CGrid::~CGrid() { life_.reset(); }

// Null and an observer already in the list are ignored, so one observer is told once per change
// however often it is added.
void CGrid::AddObserver(IGridObserver* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void CGrid::RemoveObserver(IGridObserver* observer) { std::erase(observers_, observer); }

// Both branches walk a copy, so tell may add or remove observers without upsetting the loop. One
// added meanwhile waits for the next change; one removed meanwhile is still told in this round, so
// it has to stay alive until the round ends.
template <class F>
void CGrid::TellObservers(F&& tell) {
    // An observer may remove itself: the ones told are those there were, and a
    // few of them are copied without a heap allocation (a page's indexes and a view).
    constexpr size_t kFew = 8;
    if (observers_.size() <= kFew) {
        IGridObserver* few[kFew];
        const size_t n = observers_.size();
        std::copy(observers_.begin(), observers_.end(), few);
        for (size_t i = 0; i < n; ++i) tell(*few[i]);
        return;
    }
    const auto observers = observers_;
    for (IGridObserver* o : observers) tell(*o);
}

// With redraw off the change is dropped, not queued. SetRedraw(true) makes up for it with a single
// Reset.
void CGrid::Notify(const CGridChange& change) {
    if (!redraw_ || observers_.empty()) return;
    TellObservers([&](IGridObserver& o) { o.GridChanged(*this, change); });
}

// Sent while the grid still holds its old state, so that an observer can read what is about to go.
// Callers must therefore run it before they touch slots_ or columns_.
void CGrid::NotifyBefore(const CGridChange& change) {
    if (!redraw_ || observers_.empty()) return;
    TellObservers([&](IGridObserver& o) { o.GridAboutToChange(*this, change); });
}

void CGrid::NotifyCells(int row1, int col1, int row2, int col2) {
    Notify({CGridChange::Kind::Cells, row1, row2, col1, col2, 0});
}

// Header rows count as rows here; a call that is meant for data rows only has to compare with
// fixedRows_ itself.
void CGrid::CheckRow(const char* op, int row) const {
    if (row < 0 || row >= Rows())
        throw CGridError(Status::InvalidArgument, op,
                         "row " + std::to_string(row) + " out of 0.." + std::to_string(Rows() - 1));
}

void CGrid::CheckCol(const char* op, int col) const {
    if (col < 0 || col >= Cols())
        throw CGridError(Status::InvalidArgument, op,
                         "column " + std::to_string(col) + " out of 0.." + std::to_string(Cols() - 1));
}

void CGrid::CheckCell(const char* op, int row, int col) const {
    CheckRow(op, row);
    CheckCol(op, col);
}

// Turns a refused write into an exception naming the operation and the column. The block writers
// call Set directly and come here only after it has failed, to raise the error.
void CGrid::PutText(const char* op, int row, int col, std::string_view text) {
    if (!Col(col).texts.Set(Slot(row), text))
        throw CGridError(Status::OutOfMemory, op, "column " + std::to_string(col) + " holds no more text");
}

// Looks without creating: null means that the cell has no entry, and the readers then give their
// defaults. Extra, in contrast, adds an entry when there is none, so it is for writers.
const CGrid::CellExtra* CGrid::FindExtra(int row, int col) const {
    const auto& extras = Col(col).extras;
    if (extras.empty()) return nullptr;
    const auto it = extras.find(Slot(row));
    return it == extras.end() ? nullptr : &it->second;
}

CGrid::CellExtra& CGrid::Extra(int row, int col) { return Col(col).extras[Slot(row)]; }

// The slot released last is used again first; only when none is free does the numbering go on. So
// slot numbers need not follow the order of rows.
uint32_t CGrid::NewSlot() {
    if (freeSlots_.empty()) return slotCount_++;
    const uint32_t slot = freeSlots_.back();
    freeSlots_.pop_back();
    return slot;
}

// Clears all that is keyed by the slot before the slot becomes free, because NewSlot hands it out
// as it is and a new row would otherwise show the old row's cells. It leaves slots_ alone: the
// caller takes the row out of there.
void CGrid::ReleaseSlot(uint32_t slot) {
    for (Column& c : columns_) {
        c.texts.Release(slot);
        if (!c.extras.empty()) c.extras.erase(slot);
    }
    if (!rowData_.empty()) rowData_.erase(slot);
    freeSlots_.push_back(slot);
}

// Drops all rows from the given one on and renumbers the slots of the rest from 0. With slots_ {4,
// 0, 2} and two rows kept, slot 4 becomes 0 and slot 0 becomes 1; afterwards slots_ is {0, 1},
// slotCount_ is 2 and no slot is free. The work for slots_ follows the rows kept, not the rows
// dropped.
void CGrid::KeepFirstRows(int rows) {
    const std::vector<uint32_t> kept(slots_.begin(), slots_.begin() + rows);
    // Node by node, so a kept cell's data and object stay where they are.
    auto keep = [&kept](auto& bySlot) {
        if (bySlot.empty()) return;
        // A second map is needed because old and new numbers overlap: putting slot 4 back as 0 in
        // the same map would collide with the old slot 0, which has not been moved yet.
        std::remove_reference_t<decltype(bySlot)> moved;
        for (size_t k = 0; k < kept.size(); ++k) {
            auto node = bySlot.extract(kept[k]);
            if (!node) continue;
            node.key() = static_cast<uint32_t>(k);
            moved.insert(std::move(node));
        }
        bySlot.swap(moved);
    };
    for (Column& c : columns_) {
        // The column has to renumber its cells by the same list and order as the maps, or texts
        // and cell data would end up on different rows.
        c.texts = c.texts.Kept(kept);
        keep(c.extras);
    }
    keep(rowData_);
    slots_.resize(kept.size());
    for (size_t k = 0; k < kept.size(); ++k) slots_[k] = static_cast<uint32_t>(k);
    // The free list holds old numbers, which after the renumbering could name slots in use.
    freeSlots_.clear();
    slotCount_ = static_cast<uint32_t>(kept.size());
}

// ---------------------------------------------------------------- structure

void CGrid::SetRows(int rows) {
    if (rows < fixedRows_)
        throw CGridError(Status::InvalidArgument, "SetRows",
                         std::to_string(rows) + " rows, fewer than the " + std::to_string(fixedRows_) + " fixed rows");
    // The count is read before anything changes, as the change, the branches below and the reuse
    // of slots all work from it. A count equal to the fixed rows passes the check above and leaves
    // no data row.
    const int old = Rows();
    if (rows == old) return;
    using K = CGridChange::Kind;
    // The range names the rows added or dropped, both ends included: going from 5 to 8 rows
    // inserts 5..7, and going back removes 5..7.
    const CGridChange change = rows > old ? CGridChange{K::RowsInserted, old, rows - 1, 0, 0, 0}
                                          : CGridChange{K::RowsRemoved, rows, old - 1, 0, 0, 0};
    // The edit, the undo record and the early notice all come before the first change, while the
    // rows about to go can still be read.
    if (editor_.open && editor_.row >= rows) CancelEdit();
    if (Recording()) RecordRows(rows);
    NotifyBefore(change);
    // When far more rows go than stay, rebuilding the few kept is cheaper than releasing the
    // others one by one. From 1000 rows to 100, 900 go, more than 264, so the columns are rebuilt;
    // from 300 to 100 only 200 go and they are released singly.
    if (rows < old && old - rows > 2 * rows + 64) {
        KeepFirstRows(rows);
    } else if (rows < old) {
        // Released before the resize, since Slot(r) reads the entry that the resize drops.
        for (int r = rows; r < old; ++r) ReleaseSlot(Slot(r));
        slots_.resize(static_cast<size_t>(rows));
    } else {
        // Slots let go of first; then new ones, numbered on, all at once.
        int r = old;
        // With slot 3 free, slotCount_ 5 and three rows to add, this loop hands out 3; the lines
        // below then number the other two 5 and 6 and leave slotCount_ at 7.
        for (; r < rows && !freeSlots_.empty(); ++r) slots_.push_back(NewSlot());
        slots_.resize(static_cast<size_t>(rows));
        std::iota(slots_.begin() + r, slots_.end(), slotCount_);
        slotCount_ += static_cast<uint32_t>(rows - r);
        // Many rows at once are a load's: the columns make room for them once.
        if (rows - old >= kReserveRows)
            for (Column& c : columns_) c.texts.Reserve(slotCount_);
    }
    // A remembered row number may now stand for another row or for none.
    pressRow_ = -1;
    // The current cell, the selection and the scroll position are put in range before the
    // observers hear of the change, as they may read them at once.
    FixCurrent();
    Notify(change);
    Notify({CGridChange::Kind::Current});
}

void CGrid::SetCols(int cols) {
    if (cols < fixedCols_)
        throw CGridError(
            Status::InvalidArgument, "SetCols",
            std::to_string(cols) + " columns, fewer than the " + std::to_string(fixedCols_) + " fixed columns");
    const int old = Cols();
    if (cols == old) return;
    using K = CGridChange::Kind;
    const CGridChange change = cols > old ? CGridChange{K::ColumnsInserted, old, cols - 1, 0, 0, 0}
                                          : CGridChange{K::ColumnsRemoved, cols, old - 1, 0, 0, 0};
    // An editor in a column that stays is left open, since dropping or adding columns at the end
    // does not change its number.
    if (editor_.open && editor_.col >= cols) CancelEdit();
    if (Recording()) RecordCols(cols);
    NotifyBefore(change);
    columns_.resize(static_cast<size_t>(cols));  // a column dropped takes its cells along
    pressCol_ = -1;
    FixCurrent();
    Notify(change);
    Notify({CGridChange::Kind::Current});
}

void CGrid::SetFixedRows(int n) {
    // All rows may be fixed: the grid then has no data cell and FixCurrent sets the current cell
    // to -1.
    if (n < 0 || n > Rows())
        throw CGridError(Status::InvalidArgument, "SetFixedRows",
                         std::to_string(n) + " fixed rows of " + std::to_string(Rows()));
    fixedRows_ = n;
    CloseEditorIfGone();
    // Moves the current cell out of the header if the header has grown over it: with the current
    // row at 1 and two fixed rows, it becomes 2, provided there is such a row.
    FixCurrent();
    Notify({CGridChange::Kind::Layout});
    Notify({CGridChange::Kind::Current});
}

void CGrid::SetFixedCols(int n) {
    if (n < 0 || n > Cols())
        throw CGridError(Status::InvalidArgument, "SetFixedCols",
                         std::to_string(n) + " fixed columns of " + std::to_string(Cols()));
    fixedCols_ = n;
    CloseEditorIfGone();
    FixCurrent();
    Notify({CGridChange::Kind::Layout});
    Notify({CGridChange::Kind::Current});
}

void CGrid::RemoveRow(int row) {
    CheckRow("RemoveRow", row);
    if (row < fixedRows_)
        throw CGridError(Status::InvalidArgument, "RemoveRow", "row " + std::to_string(row) + " is a header row");
    const CGridChange change{CGridChange::Kind::RowsRemoved, row, row, 0, 0, 0};
    // The edit ends whichever row it is in, because the numbers of the rows below the removed one
    // change.
    CancelEdit();
    if (Recording()) RecordRowRemoved(row);
    NotifyBefore(change);
    // Read before the erase; afterwards Slot(row) would name the following row, and that row's
    // cells would be released instead.
    const uint32_t slot = Slot(row);
    slots_.erase(slots_.begin() + row);
    ReleaseSlot(slot);
    // Keeps the same row current: if row 3 goes while row 5 is current, that row is now 4. If the
    // current row itself goes, the number stays and names the next row, or FixCurrent pulls it
    // back to the last one.
    if (curRow_ > row) --curRow_;
    pressRow_ = -1;
    FixCurrent();
    Notify(change);
    Notify({CGridChange::Kind::Current});
}

void CGrid::InsertRow(const std::string& col0Text, int position) {
    // A position equal to Rows() is allowed and appends the row.
    if (position < fixedRows_ || position > Rows())
        throw CGridError(Status::InvalidArgument, "InsertRow",
                         "position " + std::to_string(position) + " out of " + std::to_string(fixedRows_) + ".." +
                             std::to_string(Rows()));
    if (!col0Text.empty() && Cols() == 0)
        throw CGridError(Status::InvalidArgument, "InsertRow", "no column for the text");
    const CGridChange change{CGridChange::Kind::RowsInserted, position, position, 0, 0, 0};
    CancelEdit();
    if (Recording()) RecordRowInserted(col0Text, position);
    NotifyBefore(change);
    // The slot may be a used one, but ReleaseSlot has emptied it, so the row starts blank.
    slots_.insert(slots_.begin() + position, NewSlot());
    if (!col0Text.empty()) PutText("InsertRow", position, 0, col0Text);
    // A row inserted at the current row's own position pushes that row down too, hence >= and not
    // >.
    if (curRow_ >= position) ++curRow_;
    pressRow_ = -1;
    FixCurrent();
    Notify(change);
    Notify({CGridChange::Kind::Current});
}

void CGrid::MoveColumn(int col, int position) {
    CheckCol("MoveColumn", col);
    CheckCol("MoveColumn", position);
    // The position is the number the column has after the move. With columns A B C D, moving 0 to
    // 2 gives B C A D and moving 3 to 1 gives A D B C; the columns outside that span keep their
    // numbers.
    if (col == position) return;
    const CGridChange change{CGridChange::Kind::ColumnMoved, col, col, 0, 0, position};
    CancelEdit();
    if (Recording()) RecordColumnMoved(col, position);
    NotifyBefore(change);
    // The column takes its cells along.
    if (col < position)
        std::rotate(columns_.begin() + col, columns_.begin() + col + 1, columns_.begin() + position + 1);
    else
        std::rotate(columns_.begin() + position, columns_.begin() + col, columns_.begin() + col + 1);
    pressCol_ = -1;
    Notify(change);
}

// Restores the rules that hold after any change of structure: without data cells the current cell
// and the selection are all -1; otherwise the current cell is a data cell and both corners of the
// selection are cells. As -1 is clamped up too, a grid that gets data cells again has its first
// one as the current cell.
void CGrid::FixCurrent() {
    if (Rows() <= fixedRows_ || Cols() <= fixedCols_) {
        curRow_ = curCol_ = -1;
        selection_ = {-1, -1, -1, -1};
    } else {
        curRow_ = std::clamp(curRow_, fixedRows_, Rows() - 1);
        curCol_ = std::clamp(curCol_, fixedCols_, Cols() - 1);
        // A selection that still fits is kept; one with a corner outside the grid shrinks to the
        // current cell as a whole.
        if (!IsCell(selection_.row1, selection_.col1) || !IsCell(selection_.row2, selection_.col2))
            selection_ = {curRow_, curCol_, curRow_, curCol_};
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow: with one row, and that one fixed, the bounds are 1..1 instead of 1..0.
    topRow_ = std::clamp(topRow_, fixedRows_, std::max(fixedRows_, Rows() - 1));
    leftCol_ = std::clamp(leftCol_, fixedCols_, std::max(fixedCols_, Cols() - 1));
}

// ---------------------------------------------------------------- cells

const std::string& CGrid::Text(int row, int col) const {
    CheckCell("Text", row, col);
    return Col(col).texts.Shown(Slot(row));
}

// By value, as the pages' calls hand their strings over (std::move).
void CGrid::SetText(int row, int col, std::string text) {  // NOLINT(performance-unnecessary-value-param)
    CheckCell("SetText", row, col);
    // The result tells whether the grid outlived the event. Nothing here touches the grid
    // afterwards, so it can be dropped.
    StoreText(row, col, text);
}

// Writes part of a row with one undo record and one notice for all its cells. Unlike SetText it
// fires no CellChanged event.
void CGrid::SetRowTexts(int row, int col, std::span<const std::string_view> texts) {
    CheckCell("SetRowTexts", row, col);
    if (texts.empty()) return;
    const int last = col + static_cast<int>(texts.size()) - 1;
    CheckCol("SetRowTexts", last);
    const uint32_t slot = Slot(row);
    const CGridRange range{row, col, row, last};
    const bool rec = Recording();
    // The old texts have to be copied before the loop overwrites them.
    CUndoTexts before = rec ? BlockTexts(range) : CUndoTexts{};
    for (int c = col; c <= last; ++c) {
        const std::string_view text = texts[static_cast<size_t>(c - col)];
        // An editor open on a written cell takes the new text as well, so that a later commit does
        // not bring back the old one.
        if (editor_.open && editor_.row == row && editor_.col == c) editor_.text = text;
        if (!Col(c).texts.Set(slot, text)) PutText("SetRowTexts", row, c, text);  // says why
    }
    if (rec) RecordBlock(range, std::move(before));
    NotifyCells(row, col, row, last);
}

// The texts lie column by column: with 3 rows and 6 texts, the first three fill the first column
// from the top and the next three the second. Texts that do not fill a whole column are ignored,
// so a seventh would be dropped.
void CGrid::SetBlockTexts(int row, int col, int rows, std::span<const std::string_view> texts) {
    // This also keeps the division below from dividing by zero and makes the block at least one
    // column wide.
    if (rows <= 0 || texts.size() < static_cast<size_t>(rows)) return;
    const auto height = static_cast<size_t>(rows);
    const size_t width = texts.size() / height;
    CheckCell("SetBlockTexts", row, col);
    CheckCell("SetBlockTexts", row + rows - 1, col + static_cast<int>(width) - 1);
    const CGridRange range{row, col, row + rows - 1, col + static_cast<int>(width) - 1};
    const bool rec = Recording();
    CUndoTexts before = rec ? BlockTexts(range) : CUndoTexts{};
    // Each column is its own: a thread writes one column's cells and nothing
    // else. Rows whose slots follow each other (fresh rows) go in as one run.
    auto fill = [&](size_t k) {
        const int c = col + static_cast<int>(k);
        CCellColumn& column = Col(c).texts;
        const std::string_view* run = texts.data() + k * height;
        // Splits the column into runs of consecutive slots: rows on slots 7, 8, 9, 2 are written
        // as a run of three from 7 and a run of one. When SetRun refuses a run, its cells are
        // tried one at a time, so that an error comes from the cell that does not fit.
        for (size_t r = 0; r < height;) {
            const uint32_t first = Slot(row + static_cast<int>(r));
            size_t n = 1;
            while (r + n < height && Slot(row + static_cast<int>(r + n)) == first + n) ++n;
            if (!column.SetRun(first, {run + r, n}))
                for (size_t j = r; j < r + n; ++j)
                    if (!column.Set(Slot(row + static_cast<int>(j)), run[j]))
                        PutText("SetBlockTexts", row + static_cast<int>(j), c, run[j]);  // says why
            r += n;
        }
    };
    // The test is on cells, not rows: 2000 rows by 10 columns are 20000 cells and go to the
    // threads, 1000 by 10 stay here. Other members are only read while the threads run; the
    // editor, the undo record and the notice wait until they are done.
    if (height * width >= kParallelCells)
        ParallelFor(width, fill);
    else
        for (size_t k = 0; k < width; ++k) fill(k);
    if (editor_.open && editor_.row >= row && editor_.row < row + rows && editor_.col >= col &&
        editor_.col < col + static_cast<int>(width))
        editor_.text = Col(editor_.col).texts.Text(Slot(editor_.row));
    if (rec) RecordBlock(range, std::move(before));
    NotifyCells(row, col, row + rows - 1, col + static_cast<int>(width) - 1);
}

// Returns false if the event's handler destroyed the grid; the caller must then not touch it
// again.
bool CGrid::StoreText(int row, int col, const std::string& text) {
    if (editor_.open && editor_.row == row && editor_.col == col && editor_.text != text) {
        editor_.text = text;
        Notify({CGridChange::Kind::Editor});
    }
    // An unchanged text makes no undo record, notice or event, so a handler that sets the same
    // text again does not start another round. The editor is dealt with first because it may
    // differ from the cell even when the stored text is equal.
    if (Col(col).texts.Text(Slot(row)) == text) return true;
    // Recorded while the cell still holds its old text; only the new one is passed along.
    if (Recording()) RecordText(row, col, text);
    PutText("SetText", row, col, text);
    NotifyCells(row, col, row, col);
    // The event comes last, with the cell written and the observers told, because the grid may be
    // gone when it returns.
    return Fire([&](IGridEvents& e) { e.CellChanged(*this, row, col); });
}

// Compares whole texts, row by row. A negative start means the first data row, whereas 0 includes
// the header rows; a start past the end finds nothing and gives -1.
int CGrid::FindRow(const std::string& text, int col, int fromRow) const {
    CheckCol("FindRow", col);
    const CCellColumn& texts = Col(col).texts;
    for (int r = fromRow < 0 ? fixedRows_ : fromRow; r < Rows(); ++r)
        if (texts.Text(Slot(r)) == text) return r;
    return -1;
}

// A row without data reads as 0, so a stored 0 cannot be told from none.
long CGrid::RowData(int row) const {
    CheckRow("RowData", row);
    if (rowData_.empty()) return 0;
    const auto it = rowData_.find(Slot(row));
    return it == rowData_.end() ? 0 : it->second;
}

void CGrid::SetRowData(int row, long data) {
    CheckRow("SetRowData", row);
    if (Recording(false)) RecordRowData(row, data);
    rowData_[Slot(row)] = data;
}

long CGrid::CellData(int row, int col) const {
    CheckCell("CellData", row, col);
    const CellExtra* extra = FindExtra(row, col);
    return extra ? extra->data : 0;
}

void CGrid::SetCellData(int row, int col, long data) {
    CheckCell("SetCellData", row, col);
    const bool rec = Recording(false);
    // A copy, because Extra below creates the entry or changes it in place. It stays empty if the
    // cell had no entry, which the record receives as null, distinct from an entry with default
    // values.
    std::optional<CellExtra> before;
    if (rec)
        if (const CellExtra* e = FindExtra(row, col)) before = *e;
    Extra(row, col).data = data;
    if (rec) RecordExtra(row, col, before ? &*before : nullptr, Extra(row, col));
}

const std::any& CGrid::CellObject(int row, int col) const {
    CheckCell("CellObject", row, col);
    const CellExtra* extra = FindExtra(row, col);
    return extra ? extra->object : kNoObject;
}

void CGrid::SetCellObject(int row, int col, std::any object) {
    CheckCell("SetCellObject", row, col);
    Extra(row, col).object = std::move(object);  // not recorded: see grid_undo.cpp
}

// Adds an entry even if the caller only reads. Changes made through the reference reach neither
// the observers nor the undo records.
std::any& CGrid::MutableCellObject(int row, int col) {
    CheckCell("CellObject", row, col);
    return Extra(row, col).object;
}

void CGrid::SetColumnCheckBox(int col, bool checkBox) {
    CheckCol("SetColumnCheckBox", col);
    const bool rec = Recording(false);
    ColumnLook before = rec ? LookOf(col) : ColumnLook{};
    columns_[static_cast<size_t>(col)].checkBox = checkBox;
    if (rec) RecordColumnLook(col, std::move(before));
    Notify({CGridChange::Kind::Layout});
}

bool CGrid::IsColumnCheckBox(int col) const {
    CheckCol("IsColumnCheckBox", col);
    return columns_[static_cast<size_t>(col)].checkBox;
}

// The cell's own check goes before the column's setting. In a check box column a header cell
// without a check of its own still reads as kCheckNone.
int CGrid::CellCheck(int row, int col) const {
    CheckCell("CellCheck", row, col);
    const CellExtra* extra = FindExtra(row, col);
    if (extra && extra->check != kCheckNone) return extra->check;
    // A box that was never ticked reads as clear.
    return columns_[static_cast<size_t>(col)].checkBox && row >= fixedRows_ ? kCheckClear : kCheckNone;
}

void CGrid::SetCellCheck(int row, int col, int value) {
    CheckCell("SetCellCheck", row, col);
    if (value != kCheckNone && value != kCheckTicked && value != kCheckClear)
        throw CGridError(Status::InvalidArgument, "SetCellCheck", "check value " + std::to_string(value));
    // Compares with the value as read, not as stored: clearing a box that was never ticked
    // therefore adds no entry, undo record or event.
    if (CellCheck(row, col) == value) return;
    if (Recording()) RecordCheck(row, col, value);
    Extra(row, col).check = value;
    NotifyCells(row, col, row, col);
    Fire([&](IGridEvents& e) { e.CellChanged(*this, row, col); });
}

// ---------------------------------------------------------------- columns

void CGrid::SetColumnTabStop(int col, bool tabStop) {
    CheckCol("SetColumnTabStop", col);
    Col(col).tabStop = tabStop;
}

bool CGrid::IsColumnTabStop(int col) const {
    CheckCol("IsColumnTabStop", col);
    return Col(col).tabStop;
}

// Searches from the right and stops before the fixed columns, so a tab stop set on a header column
// does not count.
int CGrid::LastTabStopColumn() const {
    for (int c = Cols() - 1; c >= fixedCols_; --c)
        if (Col(c).tabStop) return c;
    return -1;
}

// The header rows take their share of the window: 300 pixels at 20 a row are 15 rows, less one
// fixed row makes 14. The result is at least 1, even before the window has a height.
int CGrid::PageRows() const { return std::max(1, windowHeight_ / RowHeightPx() - fixedRows_); }

void CGrid::SetColumnKey(int col, std::string key) {
    CheckCol("SetColumnKey", col);
    const bool rec = Recording(false);
    ColumnLook before = rec ? LookOf(col) : ColumnLook{};
    columns_[static_cast<size_t>(col)].key = std::move(key);
    if (rec) RecordColumnLook(col, std::move(before));
}

const std::string& CGrid::ColumnKey(int col) const {
    CheckCol("ColumnKey", col);
    return columns_[static_cast<size_t>(col)].key;
}

// Keys are not checked for duplicates when set; the leftmost match wins. The number found is good
// only until columns are moved or dropped.
int CGrid::FindColumnKey(const std::string& key) const {
    for (int c = 0; c < Cols(); ++c)
        if (columns_[static_cast<size_t>(c)].key == key) return c;
    return -1;
}

void CGrid::SetColumnWidth(int col, int twips) {
    CheckCol("SetColumnWidth", col);
    // A width of 0 is accepted. Unlike the alignment or the list, the width makes no undo record.
    if (twips < 0) throw CGridError(Status::InvalidArgument, "SetColumnWidth", "width " + std::to_string(twips));
    columns_[static_cast<size_t>(col)].width = twips;
    Notify({CGridChange::Kind::Layout});
}

int CGrid::ColumnWidth(int col) const {
    CheckCol("ColumnWidth", col);
    return columns_[static_cast<size_t>(col)].width;
}

void CGrid::SetColumnAlignment(int col, Align align) {
    CheckCol("SetColumnAlignment", col);
    const bool rec = Recording(false);
    ColumnLook before = rec ? LookOf(col) : ColumnLook{};
    columns_[static_cast<size_t>(col)].align = align;
    if (rec) RecordColumnLook(col, std::move(before));
    Notify({CGridChange::Kind::Layout});
}

Align CGrid::ColumnAlignment(int col) const {
    CheckCol("ColumnAlignment", col);
    return columns_[static_cast<size_t>(col)].align;
}

void CGrid::SetColumnList(int col, std::string list) {
    CheckCol("SetColumnList", col);
    const bool rec = Recording(false);
    ColumnLook before = rec ? LookOf(col) : ColumnLook{};
    columns_[static_cast<size_t>(col)].list = std::move(list);
    if (rec) RecordColumnLook(col, std::move(before));
    Notify({CGridChange::Kind::Layout});
}

const std::string& CGrid::ColumnList(int col) const {
    CheckCol("ColumnList", col);
    return columns_[static_cast<size_t>(col)].list;
}

void CGrid::SetOwnerDraw(int col, OwnerDraw draw) {
    CheckCol("SetOwnerDraw", col);
    const bool rec = Recording(false);
    ColumnLook before = rec ? LookOf(col) : ColumnLook{};
    columns_[static_cast<size_t>(col)].draw = std::move(draw);
    if (rec) RecordColumnLook(col, std::move(before));
    Notify({CGridChange::Kind::Layout});
}

bool CGrid::IsOwnerDrawn(int col) const {
    CheckCol("IsOwnerDrawn", col);
    return static_cast<bool>(columns_[static_cast<size_t>(col)].draw);
}

// No value means that the column has no draw function. Otherwise the function is called anew each
// time and its result is not kept.
std::optional<CCellLook> CGrid::CellLook(int row, int col) const {
    CheckCell("CellLook", row, col);
    const auto& draw = columns_[static_cast<size_t>(col)].draw;
    if (!draw) return std::nullopt;
    return draw(row, col);
}

// ---------------------------------------------------------------- selection

void CGrid::SelectRange(int row1, int col1, int row2, int col2) {
    CheckCell("SelectRange", row1, col1);
    CheckCell("SelectRange", row2, col2);
    // The corners may come in any order: (5, 3) and (2, 1) are stored as rows 2..5 and columns
    // 1..3. The other methods count on row1 <= row2 and col1 <= col2. The current cell stays where
    // it is.
    selection_ = {std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)};
    Notify({CGridChange::Kind::Current});
}

void CGrid::ClearSelection() {
    const CGridRange s = selection_;
    // Without data cells the selection is all -1 and there is nothing to clear.
    if (!IsCell(s.row1, s.col1) || !IsCell(s.row2, s.col2)) return;
    const bool rec = Recording();
    CUndoTexts before = rec ? BlockTexts(s) : CUndoTexts{};
    for (int c = s.col1; c <= s.col2; ++c) {
        CCellColumn& texts = Col(c).texts;
        for (int r = s.row1; r <= s.row2; ++r) texts.Set(Slot(r), {});
    }
    if (editor_.open && s.Contains(editor_.row, editor_.col)) editor_.text.clear();
    if (rec) RecordBlock(s, std::move(before));
    NotifyCells(s.row1, s.col1, s.row2, s.col2);
}

// Tabs stand between the cells and each row ends in "\r\n", the last one too: two rows of two
// cells give "a\tb\r\nc\td\r\n". Tabs or line ends inside a cell are not escaped.
std::string CGrid::SelectionText() const {
    const CGridRange s = selection_;
    std::string out;
    if (!IsCell(s.row1, s.col1) || !IsCell(s.row2, s.col2)) return out;
    for (int r = s.row1; r <= s.row2; ++r) {
        for (int c = s.col1; c <= s.col2; ++c) {
            if (c > s.col1) out += '\t';
            out += Col(c).texts.Text(Slot(r));
        }
        out += "\r\n";
    }
    return out;
}

// Lays the text over the selection from its top left cell. What reaches beyond the selection is
// dropped, and cells the text does not reach keep theirs: on a selection of two by two,
// "a\tb\tc\r\nd" writes a and b, drops c, writes d and leaves the fourth cell alone.
void CGrid::SetSelectionText(const std::string& text) {
    const CGridRange s = selection_;
    if (!IsCell(s.row1, s.col1) || !IsCell(s.row2, s.col2)) return;
    const bool rec = Recording();
    CUndoTexts before = rec ? BlockTexts(s) : CUndoTexts{};
    int r = s.row1;
    size_t pos = 0;
    while (pos < text.size() && r <= s.row2) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        size_t lineEnd = end;
        // Lines may end in "\n" or "\r\n"; the "\r" must not become part of the last field.
        if (lineEnd > pos && text[lineEnd - 1] == '\r') --lineEnd;
        int c = s.col1;
        size_t field = pos;
        for (;;) {
            size_t tab = text.find('\t', field);
            // The search runs on into later lines, so a tab found behind this line's end counts as
            // none and the field ends with the line.
            if (tab == std::string::npos || tab > lineEnd) tab = lineEnd;
            if (c > s.col2) break;
            const std::string_view value = std::string_view(text).substr(field, tab - field);
            if (editor_.open && editor_.row == r && editor_.col == c) editor_.text = value;
            if (Col(c).texts.Text(Slot(r)) != value) PutText("SetSelectionText", r, c, value);
            ++c;
            // Tested after the write, so an empty last field counts: "a\t" empties the second
            // cell, and an empty line empties the first cell of its row.
            if (tab == lineEnd) break;
            field = tab + 1;
        }
        ++r;
        pos = end + 1;
    }
    if (rec) RecordBlock(s, std::move(before));
    NotifyCells(s.row1, s.col1, s.row2, s.col2);
}

// ---------------------------------------------------------------- look

void CGrid::SetRedraw(bool on) {
    if (on == redraw_) return;
    if (!on) {
        // Sent while redraw_ is still on, as NotifyBefore would drop it otherwise; for the same
        // reason the other branch sets redraw_ before its Reset. Calls do not nest: one
        // SetRedraw(true) ends any number of SetRedraw(false).
        NotifyBefore({CGridChange::Kind::Reset});
        redraw_ = false;
    } else {
        redraw_ = true;
        Notify({CGridChange::Kind::Reset});
    }
}

void CGrid::SetColors(CColor back, CColor fore) {
    back_ = back;
    fore_ = fore;
    Notify({CGridChange::Kind::Look});
}

void CGrid::SetCellBackColor(int row, int col, CColor color) {
    CheckCell("SetCellBackColor", row, col);
    const bool rec = Recording(false);
    // As in SetCellData, the old entry is copied before Extra can create or change it.
    std::optional<CellExtra> before;
    if (rec)
        if (const CellExtra* e = FindExtra(row, col)) before = *e;
    Extra(row, col).back = color;
    if (rec) RecordExtra(row, col, before ? &*before : nullptr, Extra(row, col));
    NotifyCells(row, col, row, col);
}

// Changes nothing in the grid; it only has the observers told, for instance when what a column's
// draw function returns has changed.
void CGrid::RedrawCell(int row, int col) {
    CheckCell("RedrawCell", row, col);
    NotifyCells(row, col, row, col);
}

void CGrid::SetCellForeColor(int row, int col, CColor color) {
    CheckCell("SetCellForeColor", row, col);
    const bool rec = Recording(false);
    std::optional<CellExtra> before;
    if (rec)
        if (const CellExtra* e = FindExtra(row, col)) before = *e;
    Extra(row, col).fore = color;
    if (rec) RecordExtra(row, col, before ? &*before : nullptr, Extra(row, col));
    NotifyCells(row, col, row, col);
}

CColor CGrid::CellBackColor(int row, int col) const {
    CheckCell("CellBackColor", row, col);
    const CellExtra* extra = FindExtra(row, col);
    return extra ? extra->back : CColor{};
}

CColor CGrid::CellForeColor(int row, int col) const {
    CheckCell("CellForeColor", row, col);
    const CellExtra* extra = FindExtra(row, col);
    return extra ? extra->fore : CColor{};
}

}  // namespace pulsebook
