#pragma once
// CRowKeyIndex: how many rows of a grid have each key, kept current as the
// grid changes, so that a page's "is this taken by another row?" is one
// lookup instead of a pass over the table.
//
// A row's key is made from its cells by the page's function (none: the row
// is not counted). The index watches the grid as a view does (IGridObserver):
// a cell of one of its columns written, rows inserted or removed, or a reset
// after a bulk change each update the keys they concern; a block of many rows
// is keyed afresh in one pass.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sheet/grid.h"

namespace pulsebook {

class CRowKeyIndex : public IGridObserver {
public:
    using KeyOf = std::function<std::optional<std::string>(const CGrid& grid, int row)>;
    // Rows from `firstRow` are keyed by `keyOf`, which reads only `columns`.
    CRowKeyIndex(int firstRow, std::vector<int> columns, KeyOf keyOf);
    ~CRowKeyIndex() override;
    CRowKeyIndex(const CRowKeyIndex&) = delete;
    CRowKeyIndex& operator=(const CRowKeyIndex&) = delete;

    // Watches `grid` from now on; watching it again does nothing.
    void Watch(CGrid& grid);
    // The rows keyed `key`, `row` (when it is one of them) not counted.
    size_t CountOthers(std::string_view key, int row) const;

    void GridChanged(const CGrid& grid, const CGridChange& change) override;

private:
    struct CHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    void Rekey(const CGrid& grid, int first, int last);
    void Rebuild(const CGrid& grid);
    void Count(const std::optional<std::string>& key, int by);
    bool Watches(int firstCol, int lastCol) const;

    const int firstRow_;
    const std::vector<int> columns_;
    const KeyOf keyOf_;
    CGrid* grid_ = nullptr;
    std::vector<std::optional<std::string>> keys_;  // by grid row
    std::unordered_map<std::string, size_t, CHash, std::equal_to<>> counts_;
};

}  // namespace pulsebook
