// The layout hints, by dialog template: the signal picker is a table of two
// lists with their buttons between them; the Advanced Operations dialog a
// table of the attached file's path with its buttons beside it; the workbook
// dialog frames its pages; the Pin / Register Actions page puts the notations
// after their boxes.
#include "apps/desktop/layout_hints.h"

#include "component/advanced_ops.h"
#include "component/signal_picker.h"
#include "component/workbook_dlg.h"
#include "sheets/pinreg/pinreg_page.h"

namespace pulsebook::desktop {

namespace {

// The captions of the picker's two lists (static texts of its template).
constexpr int kPickerAvailableLabel = 1001;
constexpr int kPickerChosenLabel = 1002;
// The caption of the Advanced Operations dialog's attach row.
constexpr int kOpsAttachLabel = 1001;
constexpr int kWorkbookDialogId = 1211;
// The Pin / Register Actions page's static texts: "after:", "(dec)", "restart at:", "(dec)".
constexpr int kPinRegAfter = 1101, kPinRegAfterNotation = 1102, kPinRegRestart = 1103, kPinRegRestartNotation = 1104;

const std::vector<CLayoutHint>& Hints() {
    static const std::vector<CLayoutHint> hints = {
        {IDD_SIGNAL_PICKER,
         {
             {IDC_PICK_FILTER, 0, 0},
             {kPickerAvailableLabel, 1, 0},
             {kPickerChosenLabel, 1, 2},
             {IDC_PICK_AVAILABLE, 2, 0, 6, 1},
             {IDC_PICK_ADD, 2, 1},
             {IDC_PICK_REMOVE, 3, 1},
             {IDC_PICK_UP, 5, 1},
             {IDC_PICK_DOWN, 6, 1},
             {IDC_PICK_CHOSEN, 2, 2, 6, 1},
             {IDC_PICK_OK, 0, 3},
             {IDC_PICK_CANCEL, 1, 3},
             {IDC_PICK_HELP, 2, 3},
         },
         {},
         {},
         false,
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
         {IDC_OPS_ATTACHED_PATH}},
        {kWorkbookDialogId, {}, {}, {}, true, {}},
        // The notation of the delay and of the restart time reads after their boxes.
        {IDD_PINREG,
         {},
         {},
         {IDC_PINREG_UNITS, IDC_PINREG_REPEAT, kPinRegAfter, IDC_PINREG_DELAY, kPinRegAfterNotation, kPinRegRestart,
          IDC_PINREG_RESTART, kPinRegRestartNotation},
         false,
         {}},
    };
    return hints;
}

}  // namespace

const CLayoutHint* LayoutHintOf(int dialogId) {
    for (const CLayoutHint& h : Hints())
        if (h.dialogId == dialogId) return &h;
    return nullptr;
}

}  // namespace pulsebook::desktop
