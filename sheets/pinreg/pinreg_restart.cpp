// The restart times: a row time per grid row and a sorted vector of each
// time with the number of rows that have it, which the list's items are read
// from. A written cell changes one count; a count that reaches or leaves zero
// changes the items. Whatever touches more rows than a few (a reset after a
// bulk change, a pasted or cleared block, a column move of the time column)
// counts afresh in one pass (over the processors for a big table) and one
// sort.
#include "sheets/pinreg/pinreg_restart.h"

#include <algorithm>
#include <limits>

#include "core/notation.h"
#include "platform/parallel.h"
#include "sheets/pinreg/pinreg_kdx.h"

namespace pulsebook {

namespace {
// Past this many rows a changed block is counted afresh rather than row by row.
constexpr int kRowsToReread = 1024;
// Rows a thread reads the times of at least, in a count afresh.
constexpr size_t kRowsToRecountApart = 8192;

// Below this many times a comparison sort is quicker than clearing and
// summing the counting passes' 65,537 buckets twice.
constexpr size_t kTimesToSortByCounting = 16384;

// Two counting passes of 16 bits each: a table's times in a few passes over them.
void SortTimes(std::vector<uint32_t>& times) {
    if (times.size() < kTimesToSortByCounting) {
        std::sort(times.begin(), times.end());
        return;
    }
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
            if (first <= rowTimes_.size()) {
                const size_t added = static_cast<size_t>(change.last - change.first) + 1;
                rowTimes_.insert(rowTimes_.begin() + static_cast<std::ptrdiff_t>(first), added, kNoTime);
                for (uint32_t& r : topRows_)
                    if (r >= first) r += static_cast<uint32_t>(added);
            }
            break;
        case K::RowsRemoved:
            if (static_cast<size_t>(change.last) < rowTimes_.size()) {
                const size_t last = static_cast<size_t>(change.last), removed = last - first + 1;
                for (size_t r = first; r <= last; ++r) Count(RowTime(r), -1);
                rowTimes_.erase(rowTimes_.begin() + static_cast<std::ptrdiff_t>(first),
                                rowTimes_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
                std::erase_if(topRows_, [&](uint32_t r) { return r >= first && r <= last; });
                for (uint32_t& r : topRows_)
                    if (r > last) r -= static_cast<uint32_t>(removed);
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

std::optional<uint32_t> CPinRegRestartTimes::RowTime(size_t row) const {
    const uint32_t t = rowTimes_[row];
    if (t != kNoTime) return t;
    if (std::binary_search(topRows_.begin(), topRows_.end(), static_cast<uint32_t>(row))) return kNoTime;
    return std::nullopt;
}

void CPinRegRestartTimes::SetRowTime(size_t row, std::optional<uint32_t> time) {
    const auto r = static_cast<uint32_t>(row);
    const auto at = std::lower_bound(topRows_.begin(), topRows_.end(), r);
    const bool top = at != topRows_.end() && *at == r;
    if (time == kNoTime && !top) topRows_.insert(at, r);
    if (time != kNoTime && top) topRows_.erase(at);
    rowTimes_[row] = time.value_or(kNoTime);
}

void CPinRegRestartTimes::Count(std::optional<uint32_t> time, int by) {
    if (!time) return;
    const uint32_t t = *time;
    const auto at = std::lower_bound(times_.begin(), times_.end(), t);
    const bool found = at != times_.end() && *at == t;
    const auto more = std::lower_bound(more_.begin(), more_.end(), t,
                                       [](const std::pair<uint32_t, uint32_t>& c, uint32_t v) { return c.first < v; });
    const bool many = more != more_.end() && more->first == t;
    if (by > 0) {
        if (found) {
            if (many)
                ++more->second;
            else
                more_.insert(more, {t, 2});
            return;
        }
        times_.insert(at, t);
    } else {
        if (!found) return;
        if (many) {
            if (--more->second == 1) more_.erase(more);
            return;
        }
        times_.erase(at);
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
        const std::optional<uint32_t> now =
            text.empty() ? std::nullopt : std::optional<uint32_t>(PinRegTimeCount(text, hms_));
        const std::optional<uint32_t> had = RowTime(static_cast<size_t>(r));
        if (now == had) continue;
        Count(had, -1);
        Count(now, +1);
        SetRowTime(static_cast<size_t>(r), now);
    }
}

void CPinRegRestartTimes::Recount(const CGrid& grid) {
    rowTimes_.assign(static_cast<size_t>(grid.Rows()), kNoTime);
    topRows_.clear();
    // A big table's times are read over the processors, each part its own rows.
    const size_t first = static_cast<size_t>(firstRow_), rows = rowTimes_.size();
    ParallelRanges(rows > first ? rows - first : 0, kRowsToRecountApart, [&](size_t begin, size_t end) {
        for (size_t r = first + begin; r < first + end; ++r) {
            const std::string_view text = grid.TextView(static_cast<int>(r), col_);
            if (!text.empty()) rowTimes_[r] = PinRegTimeCount(text, hms_);
        }
    });
    // The few rows whose time is the one that also means none.
    for (size_t r = first; r < rows; ++r)
        if (rowTimes_[r] == kNoTime && !grid.TextView(static_cast<int>(r), col_).empty())
            topRows_.push_back(static_cast<uint32_t>(r));
    // A table in time order, as an import writes it, gives its times sorted
    // as they are; any other is sorted first. Either way the times are held
    // once each, and apart the times more than one row has, with how many.
    bool sorted = true;
    size_t distinct = 0;
    std::optional<uint32_t> last;
    for (size_t r = first; r < rows && sorted; ++r) {
        const std::optional<uint32_t> t = RowTime(r);
        if (!t) continue;
        sorted = !last || *last <= *t;
        if (!last || *last != *t) ++distinct;
        last = t;
    }
    std::vector<uint32_t> times;
    std::vector<std::pair<uint32_t, uint32_t>> more;
    const auto keep = [&](uint32_t t) {
        if (times.empty() || times.back() != t)
            times.push_back(t);
        else if (more.empty() || more.back().first != t)
            more.emplace_back(t, 2);
        else
            ++more.back().second;
    };
    if (sorted) {
        times.reserve(distinct);
        for (size_t r = first; r < rows; ++r)
            if (const std::optional<uint32_t> t = RowTime(r)) keep(*t);
    } else {
        std::vector<uint32_t> all;
        all.reserve(rows - std::min(rows, first));
        for (size_t r = first; r < rows; ++r)
            if (const std::optional<uint32_t> t = RowTime(r)) all.push_back(*t);
        SortTimes(all);
        // In place: the distinct times never outrun the ones read.
        times.swap(all);
        size_t kept = 0;
        for (size_t k = 0; k < times.size(); ++k) {
            const uint32_t t = times[k];
            if (kept > 0 && times[kept - 1] == t) {
                if (more.empty() || more.back().first != t)
                    more.emplace_back(t, 2);
                else
                    ++more.back().second;
                continue;
            }
            times[kept++] = t;
        }
        times.resize(kept);
        times.shrink_to_fit();
    }
    // The items change only if the set of times does.
    if (times != times_) changed_ = true;
    times_ = std::move(times);
    more_ = std::move(more);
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
int CPinRegRestartTimes::ItemCount() const { return static_cast<int>(times_.size()) + Leading(); }

std::string CPinRegRestartTimes::Item(int index) const {
    const int at = index - Leading();
    return ItemText(at < 0 ? 0 : times_[static_cast<size_t>(at)]);
}

int CPinRegRestartTimes::FindItem(const std::string& text) const {
    if (text.empty()) return -1;
    // Only the text an item is written as finds it: "007" is not "7".
    const uint32_t time = PinRegTimeCount(text, hms_);
    if (ItemText(time) != text) return -1;
    if (time == 0) return 0;
    const auto at = std::lower_bound(times_.begin(), times_.end(), time);
    if (at == times_.end() || *at != time) return -1;
    return static_cast<int>(at - times_.begin()) + Leading();
}

}  // namespace pulsebook
