// The restart times: a row time per grid row and a sorted vector of each
// time with the number of rows that have it, which the list's items are read
// from. A written cell changes one count; a count that reaches or leaves zero
// changes the items. Whatever touches more rows than a few (a reset after a
// bulk change, a pasted or cleared block, a column move of the time column)
// counts afresh in one pass (over the processors for a big table) and one
// sort.
#include "sheets/pinreg/pinreg_restart.h"

#include <algorithm>

#include "core/notation.h"
#include "platform/parallel.h"
#include "sheets/pinreg/pinreg_kdx.h"

namespace pulsebook {

namespace {
// Past this many rows a changed block is counted afresh rather than row by row.
constexpr int kRowsToReread = 1024;
// Rows a thread reads the times of at least, in a count afresh.
constexpr size_t kRowsToRecountApart = 8192;

// Two counting passes of 16 bits each: a table's times in a few passes over them.
void SortTimes(std::vector<uint32_t>& times) {
    std::vector<uint32_t> other(times.size());
    std::vector<uint32_t> starts(65537);
    for (int shift : {0, 16}) {
        std::fill(starts.begin(), starts.end(), 0);
        for (uint32_t t : times) ++starts[((t >> shift) & 0xFFFF) + 1];
        for (size_t k = 1; k < starts.size(); ++k) starts[k] += starts[k - 1];
        for (uint32_t t : times) other[starts[(t >> shift) & 0xFFFF]++] = t;
        times.swap(other);
    }
}
}  // namespace

CPinRegRestartTimes::~CPinRegRestartTimes() {
    if (grid_) grid_->RemoveObserver(this);
}

void CPinRegRestartTimes::Watch(CGrid& grid) {
    if (grid_ == &grid) return;
    if (grid_) grid_->RemoveObserver(this);
    grid_ = &grid;
    grid.AddObserver(this);
    Recount(grid);
}

void CPinRegRestartTimes::SetHms(bool hms) {
    if (hms == hms_) return;
    hms_ = hms;
    changed_ = true;  // the texts are written in the other notation
    if (grid_) Recount(*grid_);
}

void CPinRegRestartTimes::GridChanged(const CGrid& grid, const CGridChange& change) {
    using K = CGridChange::Kind;
    const size_t first = static_cast<size_t>(std::max(change.first, 0));
    switch (change.kind) {
        case K::Cells:
            if (change.firstCol <= col_ && col_ <= change.lastCol) Reread(grid, change.first, change.last);
            break;
        case K::RowsInserted:
            if (first <= rowTimes_.size())
                rowTimes_.insert(rowTimes_.begin() + static_cast<std::ptrdiff_t>(first),
                                 static_cast<size_t>(change.last - change.first) + 1, kNoTime);
            break;
        case K::RowsRemoved:
            if (static_cast<size_t>(change.last) < rowTimes_.size()) {
                for (size_t r = first; r <= static_cast<size_t>(change.last); ++r) Count(rowTimes_[r], -1);
                rowTimes_.erase(rowTimes_.begin() + static_cast<std::ptrdiff_t>(first),
                                rowTimes_.begin() + change.last + 1);
            }
            break;
        case K::ColumnMoved:
            if (std::min(change.first, change.to) <= col_ && col_ <= std::max(change.first, change.to)) Recount(grid);
            break;
        case K::ColumnsRemoved:
            if (change.first <= col_) Recount(grid);
            break;
        case K::Reset: Recount(grid); break;
        default: break;
    }
    // Anything the changes above did not account for: count afresh.
    if (rowTimes_.size() != static_cast<size_t>(grid.Rows())) Recount(grid);
}

void CPinRegRestartTimes::Count(int64_t time, int by) {
    if (time == kNoTime) return;
    const auto t = static_cast<uint32_t>(time);
    auto at = std::lower_bound(counts_.begin(), counts_.end(), t,
                               [](const std::pair<uint32_t, uint32_t>& c, uint32_t v) { return c.first < v; });
    const bool found = at != counts_.end() && at->first == t;
    if (by > 0) {
        if (found) {
            ++at->second;
            return;
        }
        counts_.insert(at, {t, 1});
    } else {
        if (!found) return;
        if (--at->second > 0) return;
        counts_.erase(at);
    }
    changed_ = true;
}

void CPinRegRestartTimes::Reread(const CGrid& grid, int first, int last) {
    first = std::max(first, firstRow_);
    last = std::min(last, grid.Rows() - 1);
    if (first > last) return;
    if (last - first >= kRowsToReread || static_cast<size_t>(last) >= rowTimes_.size()) {
        Recount(grid);
        return;
    }
    for (int r = first; r <= last; ++r) {
        const std::string_view text = grid.TextView(r, col_);
        // Read as the generator reads it, so that every row time can be the
        // restart time, also a pasted colon time that does not convert.
        const int64_t now = text.empty() ? kNoTime : PinRegTimeCount(text, hms_);
        int64_t& had = rowTimes_[static_cast<size_t>(r)];
        if (now == had) continue;
        Count(had, -1);
        Count(now, +1);
        had = now;
    }
}

void CPinRegRestartTimes::Recount(const CGrid& grid) {
    rowTimes_.assign(static_cast<size_t>(grid.Rows()), kNoTime);
    // A big table's times are read over the processors, each part its own rows.
    const size_t first = static_cast<size_t>(firstRow_), rows = rowTimes_.size();
    ParallelRanges(rows > first ? rows - first : 0, kRowsToRecountApart, [&](size_t begin, size_t end) {
        for (size_t r = first + begin; r < first + end; ++r) {
            const std::string_view text = grid.TextView(static_cast<int>(r), col_);
            if (!text.empty()) rowTimes_[r] = PinRegTimeCount(text, hms_);
        }
    });
    std::vector<uint32_t> times;
    times.reserve(rows);
    for (const int64_t t : rowTimes_)
        if (t != kNoTime) times.push_back(static_cast<uint32_t>(t));
    SortTimes(times);
    std::vector<std::pair<uint32_t, uint32_t>> counts;
    for (uint32_t t : times) {
        if (counts.empty() || counts.back().first != t)
            counts.emplace_back(t, 1);
        else
            ++counts.back().second;
    }
    // The items change only if the set of times does.
    if (!std::equal(counts.begin(), counts.end(), counts_.begin(), counts_.end(),
                    [](const auto& a, const auto& b) { return a.first == b.first; }))
        changed_ = true;
    counts_ = std::move(counts);
}

std::string CPinRegRestartTimes::ItemText(uint32_t time) const {
    std::string text = std::to_string(time);
    if (hms_) SecondsToHms(text);
    return text;
}

void CPinRegRestartTimes::Show(CComboBox& list, int index) {
    // In the middle of a bulk change the grid tells nothing yet.
    if (grid_ && !grid_->Redraw()) Recount(*grid_);
    if (list.Source() != this)
        list.ShowSource(this);
    else if (changed_)
        list.SourceChanged();
    changed_ = false;
    list.SetCurSel(std::clamp(index, 0, list.Count() - 1));
}

// The items: 0, which a saved and reloaded workbook restarts at, then every
// row time once.
int CPinRegRestartTimes::ItemCount() const { return static_cast<int>(counts_.size()) + Leading(); }

std::string CPinRegRestartTimes::Item(int index) const {
    const int at = index - Leading();
    return ItemText(at < 0 ? 0 : counts_[static_cast<size_t>(at)].first);
}

int CPinRegRestartTimes::FindItem(const std::string& text) const {
    if (text.empty()) return -1;
    // Only the text an item is written as finds it: "007" is not "7".
    const uint32_t time = PinRegTimeCount(text, hms_);
    if (ItemText(time) != text) return -1;
    if (time == 0) return 0;
    const auto at = std::lower_bound(counts_.begin(), counts_.end(), time,
                                     [](const std::pair<uint32_t, uint32_t>& c, uint32_t v) { return c.first < v; });
    if (at == counts_.end() || at->first != time) return -1;
    return static_cast<int>(at - counts_.begin()) + Leading();
}

}  // namespace pulsebook
