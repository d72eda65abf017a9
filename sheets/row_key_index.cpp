// The row key index: one key per grid row and a count per key. A change of a
// few rows re-keys them one by one; more than a block of rows, a column
// move across a watched column or a reset keys every row again.
#include "sheets/row_key_index.h"

#include <algorithm>

namespace pulsebook {

namespace {
// The limit is tested against last - first, so a block of 1024 rows is still re-keyed row by row
// and one of 1025 rows causes a full rebuild.
constexpr int kRowsToRekey = 1024;
}  // namespace

CRowKeyIndex::CRowKeyIndex(int firstRow, std::vector<int> columns, KeyOf keyOf)
    : firstRow_(firstRow), columns_(std::move(columns)), keyOf_(std::move(keyOf)) {}

// The grid keeps a pointer to this observer until it is removed here, so a watched grid must
// outlive the index.
CRowKeyIndex::~CRowKeyIndex() {
    if (grid_) grid_->RemoveObserver(this);
}

void CRowKeyIndex::Watch(CGrid& grid) {
    if (grid_ == &grid) return;
    if (grid_) grid_->RemoveObserver(this);
    grid_ = &grid;
    grid.AddObserver(this);
    Rebuild(grid);
}

// With "A" in rows 2 and 5 the count is 2: asking for row 2 gives 1, asking for row 7, keyed
// otherwise, gives 2. A row outside the table, such as -1, excludes nothing.
size_t CRowKeyIndex::CountOthers(std::string_view key, int row) const {
    const auto it = counts_.find(key);
    if (it == counts_.end()) return 0;
    const bool self = row >= 0 && static_cast<size_t>(row) < keys_.size() && keys_[static_cast<size_t>(row)] &&
                      *keys_[static_cast<size_t>(row)] == key;
    return it->second - (self ? 1 : 0);
}

bool CRowKeyIndex::Watches(int firstCol, int lastCol) const {
    return std::any_of(columns_.begin(), columns_.end(), [&](int c) { return c >= firstCol && c <= lastCol; });
}

void CRowKeyIndex::Count(const std::optional<std::string>& key, int by) {
    if (!key) return;
    if (by > 0) {
        ++counts_[*key];
        return;
    }
    const auto it = counts_.find(*key);
    // A key leaves the map with its last row, so texts typed and later replaced do not pile up.
    if (it != counts_.end() && --it->second == 0) counts_.erase(it);
}

void CRowKeyIndex::GridChanged(const CGrid& grid, const CGridChange& change) {
    using K = CGridChange::Kind;
    const auto first = static_cast<size_t>(std::max(change.first, 0));
    switch (change.kind) {
        case K::Cells:
            if (Watches(change.firstCol, change.lastCol)) Rekey(grid, change.first, change.last);
            break;
        case K::RowsInserted:
            if (first <= keys_.size()) {
                const auto at = keys_.begin() + static_cast<std::ptrdiff_t>(first);
                keys_.insert(at, static_cast<size_t>(change.last - change.first) + 1, std::nullopt);
                Rekey(grid, change.first, change.last);  // an inserted row may come with a text
            }
            break;
        case K::RowsRemoved:
            if (static_cast<size_t>(change.last) < keys_.size()) {
                for (size_t r = first; r <= static_cast<size_t>(change.last); ++r) Count(keys_[r], -1);
                keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(first), keys_.begin() + change.last + 1);
            }
            break;
        case K::ColumnMoved:
            if (Watches(std::min(change.first, change.to), std::max(change.first, change.to))) Rebuild(grid);
            break;
        case K::ColumnsInserted:
        case K::ColumnsRemoved:
        case K::Reset: Rebuild(grid); break;
        default: break;
    }
    if (keys_.size() != static_cast<size_t>(grid.Rows())) Rebuild(grid);
}

void CRowKeyIndex::Rekey(const CGrid& grid, int first, int last) {
    first = std::max(first, firstRow_);
    last = std::min(last, grid.Rows() - 1);
    if (first > last) return;
    if (last - first >= kRowsToRekey || static_cast<size_t>(last) >= keys_.size()) {
        Rebuild(grid);
        return;
    }
    for (int r = first; r <= last; ++r) {
        std::optional<std::string> key = keyOf_(grid, r);
        auto& held = keys_[static_cast<size_t>(r)];
        if (key == held) continue;
        // The old key is uncounted before it is overwritten, and the new one is counted before it
        // is moved away, so the counts always match the held keys.
        Count(held, -1);
        Count(key, +1);
        held = std::move(key);
    }
}

void CRowKeyIndex::Rebuild(const CGrid& grid) {
    // Rows above firstRow_ keep an empty key and are not counted, but they still take a slot so
    // that the index into keys_ equals the grid row.
    keys_.assign(static_cast<size_t>(grid.Rows()), std::nullopt);
    counts_.clear();
    for (int r = firstRow_; r < grid.Rows(); ++r) {
        keys_[static_cast<size_t>(r)] = keyOf_(grid, r);
        Count(keys_[static_cast<size_t>(r)], +1);
    }
}

}  // namespace pulsebook
