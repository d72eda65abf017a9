// Signal columns keyed by name: lookup, titles, the arrangement after a
// signal-picker answer (one pass over the chosen signals, each a column move),
// and the picker's entries for the columns a sheet has.
#include "sheets/signal_columns.h"

#include <algorithm>

#include "core/notation.h"

namespace pulsebook {

int FindSignalColumn(const CGrid& grid, const std::string& name, int first, int from, int addCol) {
    for (int c = std::max(from, first); c < addCol; ++c)
        if (grid.ColumnKey(c) == name) return c;
    return -1;
}

std::vector<std::string> SignalColumnNames(const CGrid& grid, int first, int addCol, int titleRow) {
    std::vector<std::string> names;
    for (int c = first; c < addCol; ++c) names.push_back(grid.Text(titleRow, c));
    return names;
}

int ArrangeSignalColumns(CGrid& grid, const std::vector<CSignalEntry>& signals, int first, int addCol,
                         const std::function<std::string(int col, const std::string& name)>& dress, std::string& tips) {
    int j = first;
    for (const CSignalEntry& signal : signals) {
        const int found = FindSignalColumn(grid, signal.name, first, j, addCol);
        if (found >= 0) {
            grid.MoveColumn(found, j);
        } else {
            const int added = grid.Cols();
            grid.SetCols(added + 1);
            grid.MoveColumn(added, j);
            ++addCol;
        }
        tips += dress(j, signal.name);
        ++j;
    }
    // What lies between the chosen columns and the add-signals column goes.
    if (addCol != j) grid.MoveColumn(addCol, j);
    grid.SetCols(j + 1);
    return j;
}

std::vector<CSignalEntry> PickerEntries(const CSignalCatalog& catalog, const std::vector<std::string>& names) {
    std::vector<CSignalEntry> entries;
    entries.reserve(names.size());
    for (const std::string& name : names) {
        CSignalEntry entry;
        entry.name = name;
        if (const auto type = LookupSignal(catalog, name)) {
            entry.kind = type->kind == kSignalPin                                     ? CSignalEntry::kPin
                         : type->kind == kSignalBit || type->kind == kSignalBitString ? CSignalEntry::kBitField
                                                                                      : CSignalEntry::kRegister;
            entry.bitLength = type->width;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace pulsebook
