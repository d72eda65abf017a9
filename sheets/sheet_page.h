#pragma once
// CSheetPage: what every page with sheets has, so that a page holds only what
// is its own. It keeps the page's identity (id, dialog, caption, help topic),
// its window, its main sheet and any further sheets, the catalog and services
// it was given, the controller for its host calls, and the enabled state with
// the memory of each control's state while the page is disabled.
//
// The page contract (core/page.h) is served here where it is the same for
// every page: identity, SetSignalSource, HideToolTips and SetEnabled. The grid
// events of every sheet arrive at the page's IGridEvents overrides (one route:
// stim_sheet.h). Every sheet is the base's own, a further one too (AddSheet),
// so the base's destructor lets go of all their events before anything of
// them goes: no event can reach a page that is half destroyed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/finding.h"
#include "core/module.h"
#include "core/page.h"
#include "platform/ui/controls.h"
#include "sheet/stim_sheet.h"

namespace pulsebook {

// A page's fixed identity.
struct CPageIdentity {
    PageId id;
    int dialogId;         // the page's dialog template
    const char* caption;  // the tab's caption
    int helpTopic;
};

// A typed text a page refused but leaves in its cell for the user to correct
// is drawn in the refused colour; an accepted text clears the mark.
inline constexpr CColor kRefusedTextColor = CColor::Rgb(0xC0, 0x00, 0x00);
void MarkCellRefused(CGrid& grid, int row, int col, bool refused);
inline bool IsCellMarkedRefused(const CGrid& grid, int row, int col) {
    return grid.CellForeColor(row, col) == kRefusedTextColor;
}

class CSheetPage : public IStimPage, protected IGridEvents {
public:
    CSheetPage(const CPageIdentity& identity, const CSignalCatalog& catalog, const CPageServices& services);
    ~CSheetPage() override;
    CSheetPage(const CSheetPage&) = delete;
    CSheetPage& operator=(const CSheetPage&) = delete;

    // ---- page contract: the same for every page
    PageId Id() const final { return identity_.id; }
    CDialogModel* Window() final { return &window_; }
    std::string Caption() const final { return identity_.caption; }
    int HelpTopic() const final { return identity_.helpTopic; }
    void SetSignalSource(const std::shared_ptr<IStimCtrl>& stimCtrl) override { stimCtrl_ = stimCtrl; }
    void HideToolTips() override;
    // Disabling remembers each control's state and greys the sheets;
    // enabling gives every control back the state it had (or was given since,
    // through EnableControl). Setting the state the page has does nothing.
    void SetEnabled(bool enabled) override;

    bool IsEnabled() const { return enabled_; }
    CStimSheet& Sheet() { return sheet_; }
    const CStimSheet& Sheet() const { return sheet_; }
    // Every sheet of the page, the main one first.
    const std::vector<CStimSheet*>& Sheets() const { return sheets_; }

protected:
    // Makes the main sheet's grid (control `gridId`), places it last in the
    // window's tab order and connects its events to the page.
    CGrid& CreateSheet(int gridId);
    // A further sheet of the page with its grid made the same way; it lives
    // as long as the page.
    CStimSheet& AddSheet(int gridId);
    // The sheet whose grid raised an event; null for a grid of no sheet here.
    CStimSheet* SheetOf(const CGrid& grid);

    // A change of the page beside its cells (a control's state), as a step of
    // the workbook's undo stack: `undo` takes it back, `redo` makes it again.
    // Nothing is recorded outside a user action.
    void RecordChange(std::function<void()> undo, std::function<void()> redo);

    // Enables or disables a control of the page; while the page is disabled
    // the state is remembered for when it is enabled again.
    void EnableControl(CControl& control, bool enabled);

    // The controller of the page's host calls: the one it was given, else the
    // component's.
    std::shared_ptr<IStimCtrl> Controller() const { return stimCtrl_ ? stimCtrl_ : catalog_.stimCtrl; }
    MsgAnswer Message(std::string_view text, MsgIcon icon, MsgButtons buttons = MsgButtons::Ok) const {
        return ShowMessage(services_, text, icon, buttons);
    }
    // Tells the host's status line why a rule rewrote what the user typed
    // into the cell `where` names ("RB0 row 3"); nothing when it only tidied it.
    void TellRewrite(const std::string& where, const CCellVerdict& verdict) const {
        if (verdict.Tells() && services_.ui) services_.ui->ShowStatus(RewriteNotice(where, verdict));
    }

    const CSignalCatalog& catalog_;
    const CPageServices& services_;
    CDialogModel window_;
    CStimSheet sheet_;

private:
    struct CRemembered {
        CControl* control;
        bool enabled;
    };
    CRemembered* Remembered(CControl& control);

    CPageIdentity identity_;
    std::shared_ptr<IStimCtrl> stimCtrl_;
    void Connect(CStimSheet& sheet, int gridId);

    std::vector<std::unique_ptr<CStimSheet>> further_;
    std::vector<CStimSheet*> sheets_;  // every connected sheet, as created
    bool enabled_ = true;
    std::vector<CRemembered> remembered_;  // while disabled
};

}  // namespace pulsebook
