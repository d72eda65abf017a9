#pragma once
// CPinRegRestartTimes: the times the "restart at:" list offers, kept current
// with the sheet as it changes rather than gathered again on every edit.
//
// It watches the sheet's grid as a view does (IGridObserver): a cell of the
// time column written, rows inserted or removed, or a reset after a bulk
// change, each updates the count of every row time. The list itself is
// brought up to date only when the page asks (Show), with what changed since:
// an edit inserts or deletes at most a few items; a bulk change compares the
// whole list once.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "sheet/grid.h"

namespace pulsebook {

class CPinRegRestartTimes : public IGridObserver, public IItemSource {
public:
    // `firstRow` is the first data row and `col` the time column of `grid`.
    CPinRegRestartTimes(int firstRow, int col) : firstRow_(firstRow), col_(col) {}
    ~CPinRegRestartTimes() override;
    CPinRegRestartTimes(const CPinRegRestartTimes&) = delete;
    CPinRegRestartTimes& operator=(const CPinRegRestartTimes&) = delete;

    // Watches `grid` from now on (again after a rebuild of its sheet: nothing happens twice).
    void Watch(CGrid& grid);
    // Times are read as the generator reads them under the unit: seconds for h:m:s.
    void SetHms(bool hms);
    // Shows the times in `list` (0 first, then every row time once, in order,
    // written in the unit's notation) and selects item `index`, clamped to the list.
    void Show(CComboBox& list, int index);

    int ItemCount() const override;
    std::string Item(int index) const override;
    int FindItem(const std::string& text) const override;

    void GridAboutToChange(const CGrid&, const CGridChange&) override {}
    void GridChanged(const CGrid& grid, const CGridChange& change) override;

private:
    // What a row without a time holds; a row whose time is this one too is
    // listed in topRows_.
    static constexpr uint32_t kNoTime = std::numeric_limits<uint32_t>::max();
    void Recount(const CGrid& grid);
    void Reread(const CGrid& grid, int first, int last);
    std::optional<uint32_t> RowTime(size_t row) const;
    void SetRowTime(size_t row, std::optional<uint32_t> time);
    void Count(std::optional<uint32_t> time, int by);
    std::string ItemText(uint32_t time) const;
    // Items before the first of times_: 1 while no row has time 0 (the list's
    // first item is 0 all the same).
    int Leading() const { return times_.empty() || times_.front() != 0 ? 1 : 0; }

    const int firstRow_, col_;
    CGrid* grid_ = nullptr;
    bool hms_ = false;
    std::vector<uint32_t> rowTimes_;  // by grid row
    std::vector<uint32_t> topRows_;   // in order: the rows whose time is kNoTime
    // Every row time once, in order, and apart, in order, the times more
    // than one row has, each with how many: a table of distinct times, as an
    // import gives, holds four bytes a time.
    std::vector<uint32_t> times_;
    std::vector<std::pair<uint32_t, uint32_t>> more_;
    // Whether the list's items changed since it was last shown.
    bool changed_ = true;
};

}  // namespace pulsebook
