#pragma once
// The signal columns of a sheet: one column per signal, keyed by the signal's
// name, from a page's first signal column up to the add-signals column, which
// always stays last. The pages with signal columns (Pin / Register Actions,
// Advanced) arrange them here when the signal picker answers.
#include <functional>
#include <string>
#include <vector>

#include "core/module.h"
#include "sheet/grid.h"

namespace pulsebook {

// The column keyed `name` at or after `from` (and at or after `first`), before
// `addCol`; -1 when there is none.
int FindSignalColumn(const CGrid& grid, const std::string& name, int first, int from, int addCol);

// The titles of the signal columns, in column order.
std::vector<std::string> SignalColumnNames(const CGrid& grid, int first, int addCol, int titleRow = 0);

// Puts the signal columns in the order of `signals`: a column already there
// moves with its cells, a new one is made, and the columns of signals no
// longer chosen go. `dress(col, name)` gives each column its title, key and
// look and returns the column's tool-tip item, appended to `tips`. Returns
// where the add-signals column now belongs (the grid has one column more).
int ArrangeSignalColumns(CGrid& grid, const std::vector<CSignalEntry>& signals, int first, int addCol,
                         const std::function<std::string(int col, const std::string& name)>& dress, std::string& tips);

// The picker's entries for the current columns: each name with the kind and
// width the host gives it (a name it does not know stays a pin of one bit).
std::vector<CSignalEntry> PickerEntries(const CSignalCatalog& catalog, const std::vector<std::string>& names);

}  // namespace pulsebook
