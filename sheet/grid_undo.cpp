// The grid's undo records. Each record holds what one programming call
// changed, by row and column index, with the state before and after: a cell's
// text, a check, a cell's extras, a row's data, a row removed (all of its
// cells), rows or columns appended or dropped, a column moved, a column's
// look, a block of texts. Indexes stay true because a stack applies records
// strictly in reverse (undo) or in order (redo). Nothing is kept by row slot:
// slots are handed out again as rows come and go, indexes are not.
// Cell objects are not kept: they hold what a page opened for a row (a file)
// and go with their row; a page opens them again from the cells when undo
// brings a row back (IStimPage::ContentRestored).
#include <utility>

#include "sheet/grid.h"
#include "sheet/undo_stack.h"

namespace pulsebook {

// A row as it stood: every column's text, the cells with extras, the row's data.
struct CRowSnapshot {
    // Filled from the first column the snapshot was taken at, so item k belongs to column first +
    // k. A removed row starts at column 0, dropped columns start at the new column count.
    CUndoTexts texts;
    // The column here is the grid's own index, not counted from the snapshot's first column as the
    // texts are.
    std::vector<std::pair<int, std::any>> extras;  // column, CGrid::CellExtra
    bool hasData = false;
    long data = 0;
    // An estimate: each cell with extras is charged a flat 64 bytes, whatever its std::any holds.
    size_t Bytes() const { return sizeof(*this) + extras.size() * 64 + texts.Bytes(); }
};

class CGridRecord : public IUndoRecord {
public:
    enum class Kind { Text, Check, Extra, RowData, Rows, Cols, RowRemoved, RowInserted, ColumnMoved, Look, Block };

    CGridRecord(CGrid& grid, Kind kind) : grid_(grid), kind_(kind) {}
    CGrid* Grid() const override { return &grid_; }
    size_t Bytes() const override {
        size_t n = sizeof(*this) + before_.size() + after_.size() + beforeBlock_.Bytes() + afterBlock_.Bytes();
        for (const auto& r : rows_) n += r.Bytes();
        return n;
    }
    void Undo() override { Apply(true); }
    void Redo() override { Apply(false); }

    // A cell's extras as a record keeps them: without the cell's object.
    static std::any Kept(const CGrid::CellExtra& extra) {
        // Works on a copy, so resetting the object leaves the live cell's object in place.
        CGrid::CellExtra kept = extra;
        kept.object.reset();
        return kept;
    }
    // Puts kept extras into a cell, leaving the object the cell holds.
    static void Put(CGrid::CellExtra& cell, const std::any& kept) {
        // The object is taken out first because the assignment below replaces the whole CellExtra,
        // and the kept one has an empty object.
        std::any object = std::move(cell.object);
        cell = std::any_cast<const CGrid::CellExtra&>(kept);
        cell.object = std::move(object);
    }

    int row_ = 0, col_ = 0;
    // For a column move a_ is where the column came from and b_ where it went; for Rows and Cols
    // they are the old and new counts.
    int a_ = 0, b_ = 0;  // before and after: a check, a count, a column position
    std::string before_, after_;
    std::any beforeExtra_, afterExtra_;
    // Tells "no entry" apart from an entry with default values, so that undo can erase the entry
    // instead of writing a default.
    bool hadBefore_ = false;
    long beforeData_ = 0, afterData_ = 0;
    // Item k is row b_ + k for a Rows record and row k for a Cols record; a RowRemoved record has
    // a single item.
    std::vector<CRowSnapshot> rows_;  // removed rows, or dropped columns' cells by row (see Cols)
    std::vector<CGrid::ColumnLook> looks_;
    CGrid::ColumnLook lookBefore_, lookAfter_;
    CGridRange range_;
    CUndoTexts beforeBlock_, afterBlock_;

private:
    void Apply(bool undo);
    CGrid& grid_;
    Kind kind_;
};

namespace {

// The texts of one row's columns firstCol..lastCol; the caller adds the extras.
CRowSnapshot SnapRow(const CGrid& grid, int row, int firstCol, int lastCol) {
    CRowSnapshot snap;
    for (int c = firstCol; c <= lastCol; ++c) snap.texts.Add(grid.TextView(row, c));
    return snap;
}

}  // namespace

bool CGrid::Recording(bool content) {
    // True tells the caller to make a record. The cursor is noted at that moment, while it still
    // stands where it was before the change.
    if (!undo_) return false;
    if (undo_->IsRecording()) {
        undo_->NoteCursor(this, curRow_, curCol_);
        return true;
    }
    // A content change that is neither recorded, nor part of a step, nor made by the stack while
    // it applies a record is reported, since the indexes in the stack's records may no longer fit
    // the grid.
    if (content && !undo_->IsApplying() && !undo_->InStep()) undo_->ChangedOutsideStep();
    return false;
}

// Has to run before the new text is stored, because the old text is read from the grid here.
void CGrid::RecordText(int row, int col, std::string_view after) {
    auto r = std::make_unique<CGridRecord>(*this, CGridRecord::Kind::Text);
    r->row_ = row;
    r->col_ = col;
    // Assigning the view to a std::string copies the characters, so the record does not depend on
    // the cell's storage once the text changes.
    r->before_ = TextView(row, col);
    r->after_ = after;
    undo_->Record(std::move(r));
}

void CGrid::RecordCheck(int row, int col, int after) {
    auto r = std::make_unique<CGridRecord>(*this, CGridRecord::Kind::Check);
    r->row_ = row;
    r->col_ = col;
    r->a_ = CellCheck(row, col);
    r->b_ = after;
    undo_->Record(std::move(r));
}

// A null `before` means the cell had no extras; undo then erases the entry.
void CGrid::RecordExtra(int row, int col, const CellExtra* before, const CellExtra& after) {
    auto r = std::make_unique<CGridRecord>(*this, CGridRecord::Kind::Extra);
    r->row_ = row;
    r->col_ = col;
    r->hadBefore_ = before != nullptr;
    if (before) r->beforeExtra_ = CGridRecord::Kept(*before);
    r->afterExtra_ = CGridRecord::Kept(after);
    undo_->Record(std::move(r));
}

void CGrid::RecordRowData(int row, long after) {
    auto r = std::make_unique<CGridRecord>(*this, CGridRecord::Kind::RowData);
    r->row_ = row;
    // The slot serves for this lookup and is not stored; Apply asks for the row's slot again.
    const auto it = rowData_.find(Slot(row));
    r->hadBefore_ = it != rowData_.end();
    r->beforeData_ = r->hadBefore_ ? it->second : 0;
    r->afterData_ = after;
    undo_->Record(std::move(r));
}

// Takes the columns from firstCol to the last one. Row data is optional because dropping columns
// leaves the rows, and so their data, in place.
CRowSnapshot CGrid::SnapForUndo(int row, int firstCol, bool withRowData) const {
    CRowSnapshot snap = SnapRow(*this, row, firstCol, Cols() - 1);
    for (int c = firstCol; c < Cols(); ++c)
        if (const CellExtra* e = FindExtra(row, c)) snap.extras.emplace_back(c, CGridRecord::Kept(*e));
    if (withRowData) {
        const auto it = rowData_.find(Slot(row));
        snap.hasData = it != rowData_.end();
        snap.data = snap.hasData ? it->second : 0;
    }
    return snap;
}

// Call before the grid is resized: Rows() must still be the old count. Going from 10 rows to 7
// stores a_ = 10, b_ = 7 and snapshots of rows 7, 8 and 9. When the grid grows the loop does not
// run and the two counts are enough.
void CGrid::RecordRows(int rows) {
    auto r = std::make_unique<CGridRecord>(*this, CGridRecord::Kind::Rows);
    r->a_ = Rows();
    r->b_ = rows;
    for (int row = rows; row < Rows(); ++row) r->rows_.push_back(SnapForUndo(row, 0, true));
    undo_->Record(std::move(r));
}

void CGrid::RecordCols(int cols) {
    auto r = std::make_unique<CGridRecord>(*this, CGridRecord::Kind::Cols);
    r->a_ = Cols();
    r->b_ = cols;
    // Added columns need no snapshot, as undo just drops them again.
    if (cols < Cols()) {
        // looks_[0] is the look of column `cols`, the first one dropped; Apply subtracts b_ to
        // find it.
        for (int c = cols; c < Cols(); ++c) r->looks_.push_back(LookOf(c));
        // By row: each snapshot holds the dropped columns of one row.
        for (int row = 0; row < Rows(); ++row) r->rows_.push_back(SnapForUndo(row, cols, false));
    }
    undo_->Record(std::move(r));
}

// Call while the row is still there, since its cells and data are read here.
void CGrid::RecordRowRemoved(int row) {
    auto r = std::make_unique<CGridRecord>(*this, CGridRecord::Kind::RowRemoved);
    r->row_ = row;
    r->rows_.push_back(SnapForUndo(row, 0, true));
    undo_->Record(std::move(r));
}

// Keeps what InsertRow needs to repeat the insertion: the text for column 0 and the position.
void CGrid::RecordRowInserted(const std::string& col0Text, int position) {
    auto r = std::make_unique<CGridRecord>(*this, CGridRecord::Kind::RowInserted);
    r->row_ = position;
    r->after_ = col0Text;
    undo_->Record(std::move(r));
}

void CGrid::RecordColumnMoved(int col, int position) {
    auto r = std::make_unique<CGridRecord>(*this, CGridRecord::Kind::ColumnMoved);
    r->a_ = col;
    r->b_ = position;
    undo_->Record(std::move(r));
}

// The braces fill ColumnLook by position, so this order must match the order of its fields.
CGrid::ColumnLook CGrid::LookOf(int col) const {
    const Column& c = Col(col);
    return {c.key, c.align, c.list, c.checkBox, c.draw};
}

// Unlike the text and check records, this one is made after the change: the caller passes the old
// look and the new one is read from the grid.
void CGrid::RecordColumnLook(int col, ColumnLook before) {
    auto r = std::make_unique<CGridRecord>(*this, CGridRecord::Kind::Look);
    r->col_ = col;
    r->lookBefore_ = std::move(before);
    r->lookAfter_ = LookOf(col);
    undo_->Record(std::move(r));
}

// Goes down each column before moving to the next. The texts carry no positions, so Apply must
// walk the range in the same order.
CUndoTexts CGrid::BlockTexts(const CGridRange& range) const {
    CUndoTexts texts;
    for (int c = range.col1; c <= range.col2; ++c)
        for (int r = range.row1; r <= range.row2; ++r) texts.Add(TextView(r, c));
    return texts;
}

// Made after the block has changed: `before` comes from an earlier BlockTexts call over the same
// range, and the texts after are read here.
void CGrid::RecordBlock(const CGridRange& range, CUndoTexts before) {
    auto r = std::make_unique<CGridRecord>(*this, CGridRecord::Kind::Block);
    r->range_ = range;
    r->beforeBlock_ = std::move(before);
    r->afterBlock_ = BlockTexts(range);
    undo_->Record(std::move(r));
}

// ---------------------------------------------------------------- applying

void CGridRecord::Apply(bool undo) {
    CGrid& g = grid_;
    using K = Kind;
    // Restores the extras of one snapshot. Put leaves the cell's current object alone, and each
    // cell is announced by itself.
    auto putExtras = [&g](int row, const CRowSnapshot& snap) {
        for (const auto& [c, extra] : snap.extras) {
            Put(g.Extra(row, c), extra);
            g.NotifyCells(row, c, row, c);
        }
    };
    switch (kind_) {
        case K::Text: g.SetText(row_, col_, undo ? before_ : after_); break;
        case K::Check: g.SetCellCheck(row_, col_, undo ? a_ : b_); break;
        case K::Extra:
            // The slot is looked up now, since the row may sit in another slot than when the
            // change was recorded.
            if (undo && !hadBefore_)
                g.Col(col_).extras.erase(g.Slot(row_));
            else
                Put(g.Extra(row_, col_), undo ? beforeExtra_ : afterExtra_);
            g.NotifyCells(row_, col_, row_, col_);
            break;
        case K::RowData:
            if (undo && !hadBefore_)
                g.rowData_.erase(g.Slot(row_));
            else
                g.rowData_[g.Slot(row_)] = undo ? beforeData_ : afterData_;
            break;
        case K::Rows:
            // The row count comes first, because the rows must exist before texts and extras can
            // be put into them. Redo, and undo of appended rows, need nothing more.
            g.SetRows(undo ? a_ : b_);
            if (undo && a_ > b_) {
                for (int k = 0; k < static_cast<int>(rows_.size()); ++k) {
                    // With 10 rows cut to 7, b_ is 7, so snapshots 0, 1 and 2 go back to rows 7, 8
                    // and 9.
                    const int row = b_ + k;
                    const CRowSnapshot& snap = rows_[static_cast<size_t>(k)];
                    auto texts = snap.texts.Read();
                    for (int c = 0; c < static_cast<int>(snap.texts.Size()) && c < g.Cols(); ++c)
                        g.PutText("Undo", row, c, texts.Next());
                    putExtras(row, snap);
                    // Written after SetRows has brought the row back, so the data goes under the
                    // slot the row has now.
                    if (snap.hasData) g.rowData_[g.Slot(row)] = snap.data;
                }
                // One notice covers the texts of the restored rows.
                g.NotifyCells(b_, 0, a_ - 1, g.Cols() - 1);
            }
            break;
        case K::Cols:
            g.SetCols(undo ? a_ : b_);
            if (undo && a_ > b_) {
                // With 5 columns cut to 3, columns 3 and 4 take looks_[0] and looks_[1].
                for (int c = b_; c < a_; ++c) {
                    CGrid::Column& column = g.Col(c);
                    const CGrid::ColumnLook& look = looks_[static_cast<size_t>(c - b_)];
                    column.key = look.key;
                    column.align = look.align;
                    column.list = look.list;
                    column.checkBox = look.checkBox;
                    column.draw = look.draw;
                }
                for (int row = 0; row < static_cast<int>(rows_.size()) && row < g.Rows(); ++row) {
                    const CRowSnapshot& snap = rows_[static_cast<size_t>(row)];
                    auto texts = snap.texts.Read();
                    // Next() is called for each item, even an empty one that is not written.
                    // Skipping the call would shift the later texts one column to the left.
                    for (int k = 0; k < static_cast<int>(snap.texts.Size()); ++k)
                        if (const std::string_view text = texts.Next(); !text.empty())
                            g.PutText("Undo", row, b_ + k, text);
                    putExtras(row, snap);
                }
                // The looks were written straight into the columns, so the layout change has to be
                // announced here.
                g.Notify({CGridChange::Kind::Layout});
                g.NotifyCells(0, b_, g.Rows() - 1, a_ - 1);
            }
            break;
        case K::RowRemoved:
            if (!undo) {
                g.RemoveRow(row_);
                break;
            } else {
                const CRowSnapshot& snap = rows_.front();
                // The row goes in with an empty first column; the loop below starts at column 0
                // and supplies that text too.
                g.InsertRow({}, row_);
                auto texts = snap.texts.Read();
                for (int c = 0; c < static_cast<int>(snap.texts.Size()) && c < g.Cols(); ++c)
                    g.PutText("Undo", row_, c, texts.Next());
                putExtras(row_, snap);
                if (snap.hasData) g.rowData_[g.Slot(row_)] = snap.data;
                g.NotifyCells(row_, 0, row_, g.Cols() - 1);
            }
            break;
        case K::RowInserted:
            if (undo)
                g.RemoveRow(row_);
            else
                g.InsertRow(after_, row_);
            break;
        case K::ColumnMoved:
            // The inverse swaps the two positions: a move from 2 to 5 is undone by moving 5 to 2.
            if (undo)
                g.MoveColumn(b_, a_);
            else
                g.MoveColumn(a_, b_);
            break;
        // Sets the fields directly and sends one layout notice after the last of them.
        case K::Look: {
            CGrid::Column& column = g.Col(col_);
            const CGrid::ColumnLook& look = undo ? lookBefore_ : lookAfter_;
            column.key = look.key;
            column.align = look.align;
            column.list = look.list;
            column.checkBox = look.checkBox;
            column.draw = look.draw;
            g.Notify({CGridChange::Kind::Layout});
            break;
        }
        case K::Block: {
            auto texts = (undo ? beforeBlock_ : afterBlock_).Read();
            // Columns outside, rows inside, as in BlockTexts. For rows 1 to 2 and columns 3 to 4
            // the texts go to (1,3), (2,3), (1,4), (2,4).
            for (int c = range_.col1; c <= range_.col2; ++c)
                for (int r = range_.row1; r <= range_.row2; ++r) g.PutText("Undo", r, c, texts.Next());
            g.NotifyCells(range_.row1, range_.col1, range_.row2, range_.col2);
            break;
        }
    }
}

}  // namespace pulsebook
