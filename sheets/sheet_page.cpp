// The base of the sheet pages: identity, window, sheets, controller and the
// enabled state with its memory of each control.
#include "sheets/sheet_page.h"

#include <algorithm>

#include "sheet/undo_stack.h"

namespace pulsebook {

CSheetPage::CSheetPage(const CPageIdentity& identity, const CSignalCatalog& catalog, const CPageServices& services)
    : catalog_(catalog),
      services_(services),
      window_(identity.dialogId, identity.caption),
      sheet_(services.ui, services.services),
      identity_(identity) {}

CSheetPage::~CSheetPage() {
    for (CStimSheet* sheet : sheets_) sheet->Connect(nullptr);
}

void CSheetPage::Connect(CStimSheet& sheet, int gridId) {
    const bool known = std::find(sheets_.begin(), sheets_.end(), &sheet) != sheets_.end();
    CGrid& grid = sheet.Create(gridId);
    // Create runs on each call, but a sheet already known is neither attached to the window nor
    // listed a second time.
    if (known) return;
    sheets_.push_back(&sheet);
    window_.Attach(grid);
    sheet.Connect(static_cast<IGridEvents*>(this));
}

CGrid& CSheetPage::CreateSheet(int gridId) {
    Connect(sheet_, gridId);
    return sheet_.Grid();
}

CStimSheet& CSheetPage::AddSheet(int gridId) {
    // Each sheet is held by its own pointer, so the returned reference and the entry in sheets_
    // stay valid when further_ grows.
    further_.push_back(std::make_unique<CStimSheet>(services_.ui, services_.services));
    Connect(*further_.back(), gridId);
    return *further_.back();
}

CStimSheet* CSheetPage::SheetOf(const CGrid& grid) {
    for (CStimSheet* sheet : sheets_)
        if (sheet->HasGrid() && &sheet->Grid() == &grid) return sheet;
    return nullptr;
}

void CSheetPage::HideToolTips() {
    for (CStimSheet* sheet : sheets_) sheet->HideToolTip();
}

CSheetPage::CRemembered* CSheetPage::Remembered(CControl& control) {
    for (CRemembered& r : remembered_)
        if (r.control == &control) return &r;
    return nullptr;
}

void CSheetPage::SetEnabled(bool enabled) {
    // Without this return, disabling twice would record every control as disabled, and enabling
    // the page would then leave them all disabled.
    if (enabled == enabled_) return;
    if (!enabled) {
        remembered_.clear();
        // Static texts stay as they are: they take no input.
        for (CControl* c : window_.Children()) {
            if (c->Kind() == ControlKind::Label) continue;
            // The state is stored before the control is switched off; a control already disabled
            // is remembered so and stays disabled when the page is enabled again.
            remembered_.push_back({c, c->IsEnabled()});
            c->Enable(false);
        }
    } else {
        for (const CRemembered& r : remembered_) r.control->Enable(r.enabled);
        remembered_.clear();
    }
    for (CStimSheet* sheet : sheets_) sheet->SetGreyed(!enabled);
    enabled_ = enabled;
}

void CSheetPage::RecordChange(std::function<void()> undo, std::function<void()> redo) {
    if (!sheet_.HasGrid()) return;
    if (CUndoStack* stack = sheet_.Grid().UndoStack(); stack && stack->IsRecording())
        stack->Record(std::make_unique<CFunctionRecord>(std::move(undo), std::move(redo)));
}

// On a disabled page only the remembered state changes, and the control itself is set when
// SetEnabled(true) replays the list. The last request wins.
void CSheetPage::EnableControl(CControl& control, bool enabled) {
    if (enabled_) {
        control.Enable(enabled);
    } else if (CRemembered* r = Remembered(control)) {
        r->enabled = enabled;
    } else {
        // A control without an entry, such as a label that SetEnabled skipped, gets one here, so
        // the request is not lost.
        remembered_.push_back({&control, enabled});
    }
}

void MarkCellRefused(CGrid& grid, int row, int col, bool refused) {
    const CColor want = refused ? kRefusedTextColor : CColor{};
    if (!(grid.CellForeColor(row, col) == want)) grid.SetCellForeColor(row, col, want);
}

}  // namespace pulsebook
