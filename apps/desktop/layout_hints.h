#pragma once
// Layout hints: the little a dialog view needs to know about a window that the
// generic layout does not place well. Everything else is laid out from the
// dialog model alone (dialog_view.h).
#include <string>
#include <vector>

class QDockWidget;
class QMainWindow;

namespace pulsebook::desktop {

// A control placed in a cell of a table layout.
struct CCellPlacement {
    int id;
    int row, col;
    int rowSpan = 1, colSpan = 1;
};

struct CLayoutHint {
    int dialogId;
    // When set, the window is this table of its controls; the others follow in rows below.
    std::vector<CCellPlacement> table;
    // In the generic layout, the control rows start a new line before these
    // controls, and only there (without them, before a caption of radio buttons).
    std::vector<int> breakBefore;
    // In the generic layout, the control rows show these controls first, in this
    // order (a label after the box it describes); the others follow in tab order.
    std::vector<int> order;
    // The tab area of a dialog with a tab control is framed.
    bool frameChildDialogs = false;
    // In the generic layout, the control rows are columns too: the n-th control
    // of every row stands in the same column (rows made alike line up).
    bool alignRows = false;
    // Edit boxes that take the width their place gives them (a path), not a number's.
    std::vector<int> wide;
    // A path box with a "..." button beside it that presses the dialog's button
    // that asks for the file (`button`), while the box is empty (nothing chosen yet).
    struct CBrowse {
        int edit, button;
    };
    std::vector<CBrowse> browse;
};

// The hint of a dialog template, or null: the generic layout alone.
const CLayoutHint* LayoutHintOf(int dialogId);

// The second header line of columns that share a title (the Advanced page's
// "Re-Arm Delay", "When Changed", "Wait"): which part of the group each is.
// By the grid's page (its dialog id), the grid's id and the column; empty
// where a column has none.
std::vector<std::string> ColumnSubtitlesOf(int pageId, int gridId);

// The main window's docks. Their sizes and places are kept in the settings
// when the window closes and come back when it opens (QMainWindow's state);
// without a kept state the Stimulus dock (`panel`) takes kPanelShare of the
// height the docks share with `below` (the docks under it), so that a table
// shows most of its rows.
inline constexpr double kPanelShare = 0.68;
// True when a kept state was restored.
bool RestoreWindowLayout(QMainWindow& window);
void SaveWindowLayout(const QMainWindow& window);
void GivePanelItsShare(QMainWindow& window, QDockWidget* panel, QDockWidget* below);

}  // namespace pulsebook::desktop
