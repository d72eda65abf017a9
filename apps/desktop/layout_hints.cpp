// The layout hints, by dialog template: the signal picker is a table of two
// lists with their buttons between them; the Advanced Operations dialog a
// table of the attached file's path with its buttons beside it; the workbook
// dialog frames its pages; the Pin / Register Actions page puts the notations
// after their boxes; the Clock Stimulus page gives each condition of its Begin
// and End groups its fields right after its radio button, a group a line,
// the two lined up.
#include "apps/desktop/layout_hints.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QSettings>
#include <algorithm>

#include "component/advanced_ops.h"
#include "component/signal_picker.h"
#include "component/workbook_dlg.h"
#include "sheets/clock/clock_page.h"
#include "sheets/pinreg/pinreg_page.h"

namespace pulsebook::desktop {

namespace {

// The captions of the picker's two lists (static texts of its template).
constexpr int kPickerAvailableLabel = 1001;
constexpr int kPickerChosenLabel = 1002;
constexpr int kPickerTextLabel = 1003;  // over the box of the text the names contain
// The caption of the Advanced Operations dialog's attach row.
constexpr int kOpsAttachLabel = 1001;
constexpr int kWorkbookDialogId = 1211;
// The Pin / Register Actions page's static texts: "after:", "(dec)", "restart at:", "(dec)".
// The static texts of the Clock Stimulus groups, from their caption on:
// "Begin" / "End", "=", "hex/label", "=", "dec", "=", "is".
constexpr int kClockBeginLabels = 1221, kClockEndLabels = 1231;
constexpr int kPinRegAfter = 1101, kPinRegAfterNotation = 1102, kPinRegRestart = 1103, kPinRegRestartNotation = 1104;

// A condition group of the Clock Stimulus page: caption, then each radio
// button followed by the fields of its condition and their texts.
std::vector<int> ClockGroupOrder(int labels, int none, int pcValue, int cycles, int cyclesFrom, int pin, int level) {
    return {labels, none,       none + 1,   labels + 1, pcValue,    labels + 2, none + 2,   labels + 3,
            cycles, labels + 4, cyclesFrom, none + 3,   labels + 5, pin,        labels + 6, level};
}

std::vector<int> ClockOrder() {
    std::vector<int> order =
        ClockGroupOrder(kClockBeginLabels, IDC_BEGIN_AT_START, IDC_BEGIN_PC_VALUE, IDC_BEGIN_CYCLES,
                        IDC_BEGIN_CYCLES_FROM, IDC_BEGIN_PIN_NAME, IDC_BEGIN_PIN_LEVEL);
    const std::vector<int> end = ClockGroupOrder(kClockEndLabels, IDC_END_NEVER, IDC_END_PC_VALUE, IDC_END_CYCLES,
                                                 IDC_END_CYCLES_FROM, IDC_END_PIN_NAME, IDC_END_PIN_LEVEL);
    order.insert(order.end(), end.begin(), end.end());
    return order;
}

const std::vector<CLayoutHint>& Hints() {
    static const std::vector<CLayoutHint> hints = {
        {IDD_SIGNAL_PICKER,
         {
             {IDC_PICK_FILTER, 0, 0},
             {kPickerTextLabel, 1, 0},
             {IDC_PICK_TEXT, 2, 0},
             {kPickerAvailableLabel, 3, 0},
             {kPickerChosenLabel, 3, 2},
             {IDC_PICK_AVAILABLE, 4, 0, 6, 1},
             {IDC_PICK_ADD, 4, 1},
             {IDC_PICK_REMOVE, 5, 1},
             {IDC_PICK_UP, 7, 1},
             {IDC_PICK_DOWN, 8, 1},
             {IDC_PICK_CHOSEN, 4, 2, 6, 1},
             {IDC_PICK_OK, 0, 3},
             {IDC_PICK_CANCEL, 1, 3},
             {IDC_PICK_HELP, 2, 3},
         },
         {},
         {},
         false,
         false,
         {IDC_PICK_TEXT},
         {}},
        // The path of the attached file with the buttons that work on it; OK and Help at the side.
        {IDD_ADVANCED_OPS,
         {
             {kOpsAttachLabel, 0, 0},
             {IDC_OPS_ATTACHED_PATH, 1, 0},
             {IDC_OPS_ATTACH, 1, 1},
             {IDC_OPS_IMPORT, 2, 1},
             {IDC_OPS_GENERATE, 3, 1},
             {IDC_OPS_OK, 0, 2},
             {IDC_OPS_HELP, 1, 2},
         },
         {},
         {},
         false,
         false,
         {IDC_OPS_ATTACHED_PATH},
         {{IDC_OPS_ATTACHED_PATH, IDC_OPS_ATTACH}}},
        {kWorkbookDialogId, {}, {}, {}, true, false, {}, {}},
        // The notation of the delay and of the restart time reads after their boxes.
        {IDD_PINREG,
         {},
         {},
         {IDC_PINREG_UNITS, IDC_PINREG_REPEAT, kPinRegAfter, IDC_PINREG_DELAY, kPinRegAfterNotation, kPinRegRestart,
          IDC_PINREG_RESTART, kPinRegRestartNotation},
         false,
         false,
         {},
         {}},
        // The two groups are alike: their conditions line up.
        {IDD_CLOCK, {}, {kClockBeginLabels, kClockEndLabels}, ClockOrder(), false, true, {}, {}},
    };
    return hints;
}

}  // namespace

const CLayoutHint* LayoutHintOf(int dialogId) {
    for (const CLayoutHint& h : Hints())
        if (h.dialogId == dialogId) return &h;
    return nullptr;
}

std::vector<std::string> ColumnSubtitlesOf(int pageId, int gridId) {
    // The Advanced Pin / Register page: its trigger grid and its condition grid.
    constexpr int kAdvancedPage = 1218, kTriggers = 540, kConditions = 542;
    if (pageId != kAdvancedPage) return {};
    if (gridId == kTriggers) return {"", "", "", "time", "unit"};
    if (gridId == kConditions) return {"", "type", "signal", "test", "value", "time", "unit"};
    return {};
}

namespace {
constexpr const char* kWindowGeometry = "window/geometry";
constexpr const char* kWindowState = "window/state";
constexpr int kWindowStateVersion = 1;
}  // namespace

bool RestoreWindowLayout(QMainWindow& window) {
    QSettings settings;
    const QByteArray geometry = settings.value(kWindowGeometry).toByteArray();
    const QByteArray state = settings.value(kWindowState).toByteArray();
    if (!geometry.isEmpty()) window.restoreGeometry(geometry);
    return !state.isEmpty() && window.restoreState(state, kWindowStateVersion);
}

void SaveWindowLayout(const QMainWindow& window) {
    QSettings settings;
    settings.setValue(kWindowGeometry, window.saveGeometry());
    settings.setValue(kWindowState, window.saveState(kWindowStateVersion));
}

void GivePanelItsShare(QMainWindow& window, QDockWidget* panel, QDockWidget* below) {
    if (!panel || !below) return;
    const int shared = std::max(100, panel->height() + below->height());
    const int top = static_cast<int>(shared * kPanelShare);
    window.resizeDocks({panel, below}, {top, shared - top}, Qt::Vertical);
}

}  // namespace pulsebook::desktop
