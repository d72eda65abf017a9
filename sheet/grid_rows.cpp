// Reordering rows: a row is an index of a row slot, so a new order of rows is
// a new order of slot indexes; no cell moves.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sheet/grid.h"
#include "sheet/grid_internal.h"
#include "sheet/undo_stack.h"

namespace pulsebook {

// Undoes a new order by its inverse; redoes it as recorded.
class CRowOrderRecord : public IUndoRecord {
public:
    // The order is copied, because the span belongs to the caller and the record outlives the
    // call.
    CRowOrderRecord(CGrid& grid, int first, std::span<const int> order)
        : grid_(grid), first_(first), order_(order.begin(), order.end()) {}
    CGrid* Grid() const override { return &grid_; }
    size_t Bytes() const override { return sizeof(*this) + order_.capacity() * sizeof(int); }
    void Undo() override {
        std::vector<int> inverse(order_.size());
        // For the order {2, 0, 1} the inverse is {1, 2, 0}: applying one after the other puts each
        // row back in its place.
        for (size_t k = 0; k < order_.size(); ++k) inverse[static_cast<size_t>(order_[k])] = static_cast<int>(k);
        grid_.ReorderRows(first_, inverse);
    }
    void Redo() override { grid_.ReorderRows(first_, order_); }

private:
    CGrid& grid_;
    int first_;
    std::vector<int> order_;
};

void CGrid::RecordRowOrder(int first, std::span<const int> order) {
    undo_->Record(std::make_unique<CRowOrderRecord>(*this, first, order));
}

// order[k] is the place, counted from first, of the row that goes to first + k. With rows A B C
// from row 4 on, {2, 0, 1} gives C A B.
void CGrid::ReorderRows(int first, std::span<const int> order) {
    const int n = static_cast<int>(order.size());
    if (n == 0) return;
    CheckRow("ReorderRows", first);
    CheckRow("ReorderRows", first + n - 1);
    if (first < fixedRows_)
        throw CGridError(Status::InvalidArgument, "ReorderRows", "row " + std::to_string(first) + " is a header row");
    // n different numbers within 0..n-1 are a permutation, so no slot is lost or used by two rows.
    std::vector<char> seen(order.size(), 0);
    for (const int k : order) {
        if (k < 0 || k >= n || seen[static_cast<size_t>(k)])
            throw CGridError(Status::InvalidArgument, "ReorderRows",
                             "the order is no permutation of 0.." + std::to_string(n - 1));
        seen[static_cast<size_t>(k)] = 1;
    }
    // An order that changes nothing returns before the edit is cancelled or an undo step is
    // recorded.
    bool same = true;
    for (int k = 0; k < n && same; ++k) same = order[static_cast<size_t>(k)] == k;
    if (same) return;
    CancelEdit();
    if (Recording()) RecordRowOrder(first, order);
    // The slots are gathered apart, since writing into slots_ directly would overwrite entries
    // still to be read.
    std::vector<uint32_t> moved(order.size());
    for (int k = 0; k < n; ++k) moved[static_cast<size_t>(k)] = Slot(first + order[static_cast<size_t>(k)]);
    std::copy(moved.begin(), moved.end(), slots_.begin() + first);
    // The current row goes along with its slot: in the example above, current row 4 is found at k
    // = 1 and becomes 5. The selection shrinks to that cell, as its rows may now lie apart.
    if (curRow_ >= first && curRow_ < first + n) {
        const auto at = std::find(order.begin(), order.end(), curRow_ - first);
        const int row = first + static_cast<int>(at - order.begin());
        curRow_ = row;
        selection_ = {row, curCol_, row, curCol_};
    }
    pressRow_ = -1;
    NotifyCells(first, 0, first + n - 1, std::max(0, Cols() - 1));
    Notify({CGridChange::Kind::Current});
}

bool CGrid::UserDragRow(int row, int position) {
    const CUndoStep step(undo_);
    if (!IsUsable() || !IsDataCell(row, fixedCols_) || !IsDataCell(position, fixedCols_)) return false;
    if (!CommitEdit()) return false;
    // The row numbers are tested again because committing the edit may have changed the number of
    // rows.
    if (row == position || row >= Rows() || position >= Rows()) return false;
    bool moved = false;
    // The grid moves nothing itself: the handler does, and says so through moved. When Fire
    // returns false the grid is gone.
    if (!Fire([&](IGridEvents& e) { e.RowDragged(*this, row, position, moved); })) return false;
    return moved;
}

void CGrid::MoveRow(int row, int position) {
    CheckRow("MoveRow", row);
    CheckRow("MoveRow", position);
    if (row < fixedRows_ || position < fixedRows_)
        throw CGridError(Status::InvalidArgument, "MoveRow",
                         "row " + std::to_string(std::min(row, position)) + " is a header row");
    if (row == position) return;
    const int first = std::min(row, position), n = std::abs(row - position) + 1;
    std::vector<int> order(static_cast<size_t>(n));
    // Moving row 2 to 4 gives first 2 and the order {1, 2, 0}; moving 4 to 2 gives {2, 0, 1}.
    for (int k = 0; k < n; ++k) order[static_cast<size_t>(k)] = k;
    if (row < position)
        std::rotate(order.begin(), order.begin() + 1, order.end());
    else
        std::rotate(order.begin(), order.end() - 1, order.end());
    ReorderRows(first, order);
}

}  // namespace pulsebook
