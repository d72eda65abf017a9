// Workbook dialog commands. Every user-visible outcome is a message box
// titled "Stimulus" or a line in the host's output window.
#include "component/workbook_dlg.h"

#include <filesystem>

#include "core/testbench.h"
#include "files/kept_section_page.h"
#include "files/workbook_file.h"
#include "host/interfaces.h"
#include "platform/file_io.h"
#include "platform/text.h"
#include "platform/ui/ui_services.h"
#include "sheet/stim_sheet.h"
#include "sheets/sheet_page.h"

namespace pulsebook {

namespace {
// The texts below are of two kinds: SimMessage() writes kMsgNoSync, kMsgApplyFailed and
// kMsgApplied to the host's output window, the others go into message boxes.
constexpr const char* kMsgNoSync = "Please define some synchronous stimulus first.";
constexpr const char* kMsgApplyFailed = "Failed to apply synchronous stimulus.";
constexpr const char* kMsgSendFailed = "Failed to send synchronous stimulus to simulator.";
constexpr const char* kMsgApplied = "Synchronous stimulus applied successfully.";
// Has no question mark because OfferToSave() finishes the sentence, with the workbook's path when
// there is one.
constexpr const char* kAskSave = "Do you want to save the current stimulus workbook";
constexpr const char* kMsgNothingToSave = "Nothing to save. Please define something first.";
constexpr const char* kAskOverwrite = "Loading will overwrite existing workbook. OK to proceed?";
constexpr const char* kAskDeviceChanged =
    "Device has changed and Stimulus will be reset. Do you want to save the current Stimulus workbook?";

// What HelpTopic() answers while no page is current, for instance before CreatePages() or after
// DestroyPages().
constexpr int kHelpNoTab = 1300;

// Filters of the save dialog. The list is built on the first call and lives until the program
// ends, so the reference stays valid.
const std::vector<FileFilter>& WorkbookFilters() {
    static const std::vector<FileFilter> f = {{"Stimulus Workbook Files (*.sbs)", "*.sbs"}, {"All Files (*.*)", "*.*"}};
    return f;
}

// Filters of the load dialog. They only narrow what is listed: LoadCommand() decides how to read
// the file from its name, through LoadKindOf(), not from the filter picked.
const std::vector<FileFilter>& LoadFilters() {
    static const std::vector<FileFilter> f = {{"Stimulus Workbook Files (*.sbs)", "*.sbs"},
                                              {"Stimulus Scenerio Files (*.stc)", "*.stc"},
                                              {"All Files (*.*)", "*.*"}};
    return f;
}

}  // namespace

// Builds the tab control and the buttons but no pages; those come with CreatePages(). The module,
// the UI services and the owner are held by reference and must outlive the dialog.
CWorkbookDlg::CWorkbookDlg(CModule& module, IUiServices& ui, IWorkbookOwner& owner)
    : module_(module), ui_(ui), owner_(owner), window_(1211) {
    auto& tabs = window_.Add<CTabControl>(IDC_TABS);
    // Runs while currentTab_ still has the old index, so the page being left is the one whose tool
    // tips are hidden.
    tabs.onSelChanging = [this] {
        if (IStimPage* old = CurrentPage()) old->HideToolTips();
    };
    tabs.onSelChanged = [this, &tabs] {
        // Must come before ShowCurrentPage(), which compares every tab's index with currentTab_.
        currentTab_ = tabs.CurSel();
        ShowCurrentPage();
        tabs.SetFocus();
    };
    window_.Add<CButton>(IDC_ADVANCED, "Advanced...");
    window_.Add<CButton>(IDC_APPLY, "Apply");
    // Nothing is applied at the start; SetApplied() and FollowAppliedFlag() switch the button from
    // then on.
    window_.Add<CButton>(IDC_REMOVE, "Remove").Enable(false);
    window_.Add<CButton>(IDC_DELETE_ROW, "Delete Row");
    window_.Add<CButton>(IDC_SAVE, "Save");
    window_.Add<CButton>(IDC_EXIT, "Exit");
    window_.Add<CButton>(IDC_HELP, "Help");
    // Each button goes through Command(), as menu and key commands do, so that each click is one
    // undo step. The id is captured by value because the loop variable is gone when the button is
    // clicked.
    for (int id : {IDC_ADVANCED, IDC_APPLY, IDC_REMOVE, IDC_DELETE_ROW, IDC_SAVE, IDC_EXIT, IDC_HELP})
        window_.Get<CButton>(id).onClicked = [this, id] { Command(id); };
    window_.onCommand = [this](int id) { Command(id); };
    window_.onHelpRequest = [this] { HelpCommand(); };
    // An undo or redo changes grids behind their pages' backs; this lets the pages owning them
    // catch up.
    undo_.onRestored = [this](const std::vector<CGrid*>& grids) { PagesRestored(grids); };
    // Each user action in the window or a page is one step.
    window_.onUserAction = [this, alive = undo_.Alive()](bool begin) {
        // The end call can come after the component is gone, so this test has to stand before any
        // use of undo_, which is reached through `this`.
        if (alive.expired()) return;  // the action's handler let go of the component
        if (begin)
            undo_.BeginStep();
        else
            undo_.EndStep();
    };
}

// The pages go first, while window_, undo_ and module_ can still be told to let go of them.
CWorkbookDlg::~CWorkbookDlg() { DestroyPages(); }

// Makes one page per entry of kFileOrder, then the tabs in PageId order. Calling it again replaces
// the earlier pages. On false no page is left, neither here nor in the module.
bool CWorkbookDlg::CreatePages(const PageFactory& factory) {
    DestroyPages();
    for (PageId id : kFileOrder) {
        std::unique_ptr<IStimPage> page = factory ? factory(id, module_) : nullptr;
        // A page this build does not have still keeps its section of a workbook.
        if (!page) page = std::make_unique<CKeptSectionPage>(id);
        // The module gets a plain pointer; owned_ keeps the page alive. It is set before Create(),
        // so a page can already be found through the module while it is being created.
        module_.pages[static_cast<size_t>(id)] = page.get();
        owned_.push_back(std::move(page));
        // Refers to the page itself, not to the slot in owned_, so later growth of the vector does
        // not disturb it. `page` is empty after the move above and must not be used.
        IStimPage& created = *owned_.back();
        // The pages take the controller right after their window exists, the
        // Asynch page just before (its window reads names from the host).
        if (id == PageId::Asynch) created.SetSignalSource(module_.stimCtrl);
        const bool ok = created.Create();
        // The Asynch page has had the controller already, and the Clock page is not given one
        // here.
        if (ok && id != PageId::Asynch && id != PageId::Clock) created.SetSignalSource(module_.stimCtrl);
        if (!ok) {
            // Also takes down the pages created before the failing one, so that the module keeps
            // no pointer to a half-built set.
            DestroyPages();
            return false;
        }
    }
    auto& tabControl = window_.Get<CTabControl>(IDC_TABS);
    // The tabs show the pages in PageId order, Asynch first.
    for (int index = 0; index < kPageCount; ++index) {
        IStimPage* page = module_.Page(static_cast<PageId>(index));
        // A kept section gets no tab but stays in owned_ and in the module, where loops over
        // kFileOrder still meet it.
        if (!page || dynamic_cast<CKeptSectionPage*>(page)) continue;
        tabs_.push_back(page);
        // The page is already in tabs_, so its index is the count less one. Tab indexes are not
        // PageId values: if the page with id 1 is only a kept section, the page with id 2 gets tab
        // 1.
        tabControl.InsertItem(TabCount() - 1, TabCaption(TabCount() - 1));
        if (CDialogModel* w = page->Window()) {
            w->SetControlParent(false);
            window_.Attach(*w);
            // Only the first page starts visible, matching the tab index 0 chosen below.
            w->Show(tabs_.size() == 1);
        }
    }
    // With no tabs the index is -1, for which TabPage() returns null.
    currentTab_ = tabs_.empty() ? -1 : 0;
    tabControl.SetCurSel(currentTab_);
    // Has to wait until all pages are created, since it walks their sheets for grids.
    AttachUndo();
    return true;
}

// Hands the one shared undo stack to every grid of the sheet pages. tracking_ ends up true only if
// at least one grid was found.
void CWorkbookDlg::AttachUndo() {
    tracking_ = false;
    for (const auto& page : owned_)
        if (auto* sheets = dynamic_cast<CSheetPage*>(page.get()))
            for (CStimSheet* sheet : sheets->Sheets())
                if (sheet->HasGrid()) {
                    sheet->Grid().SetUndoStack(&undo_);
                    tracking_ = true;
                }
    // Drops whatever was recorded so far, so the history starts from the pages as they were
    // created.
    undo_.Clear();
}

// Tells each page owning one of `grids` that its content was put back. Grids are matched by
// address, and HasGrid() is asked first because a sheet may have none.
void CWorkbookDlg::PagesRestored(const std::vector<CGrid*>& grids) {
    for (const auto& page : owned_) {
        auto* sheets = dynamic_cast<CSheetPage*>(page.get());
        if (!sheets) continue;
        bool touched = false;
        for (CStimSheet* sheet : sheets->Sheets())
            for (CGrid* grid : grids) touched = touched || (sheet->HasGrid() && &sheet->Grid() == grid);
        // Called once per page however many of its grids changed: a page with two sheets that are
        // both in the list gets one call.
        if (touched) page->ContentRestored();
    }
}

// The grid with an open cell editor, looked for on the current page only; null when there is none
// or the page has no sheets.
CGrid* CWorkbookDlg::EditingGrid() const {
    auto* sheets = dynamic_cast<CSheetPage*>(CurrentPage());
    if (!sheets) return nullptr;
    for (CStimSheet* sheet : sheets->Sheets())
        if (sheet->HasGrid() && sheet->Grid().IsEditing()) return &sheet->Grid();
    return nullptr;
}

// An open cell editor is dealt with before the stack. With "5" in the cell and "57" in the editor,
// undo only drops the typing and the stack is not touched. With "5" in both, the editor is closed
// and the last step is undone.
bool CWorkbookDlg::UndoCommand() {
    if (CGrid* grid = EditingGrid()) {
        // Compared before CancelEdit(), which ends the edit that the text, row and column belong
        // to.
        const bool changed = grid->EditText() != grid->TextView(grid->EditRow(), grid->EditCol());
        grid->CancelEdit();
        if (changed) return true;
    }
    return undo_.Undo();
}

// Unlike undo, this drops any open edit and goes on to the stack even if text had been typed.
bool CWorkbookDlg::RedoCommand() {
    if (CGrid* grid = EditingGrid()) grid->CancelEdit();
    return undo_.Redo();
}

// The recorded steps describe the content that was replaced, so none of them may be played back on
// the new one.
void CWorkbookDlg::WorkbookReplaced() { undo_.Clear(); }

// The order matters: undo records, window links and the module's pointers all refer to pages and
// must be gone before the pages are. Does no harm when there are no pages.
void CWorkbookDlg::DestroyPages() {
    // The records point into the pages' grids.
    undo_.Clear();
    for (IStimPage* page : tabs_)
        if (CDialogModel* w = page->Window()) window_.Detach(*w);
    window_.Get<CTabControl>(IDC_TABS).DeleteAllItems();
    // Done before the pages are destroyed, so a lookup through the module meanwhile finds null and
    // not a dying page.
    module_.pages.fill(nullptr);
    tabs_.clear();
    currentTab_ = -1;
    // Destroy in reverse creation order.
    while (!owned_.empty()) owned_.pop_back();
}

// Null for an index out of range, including the -1 that currentTab_ holds without tabs.
IStimPage* CWorkbookDlg::TabPage(int index) const {
    return index >= 0 && index < TabCount() ? tabs_[static_cast<size_t>(index)] : nullptr;
}

// Empty for an index without a page; a longer caption is cut to 260 chars.
std::string CWorkbookDlg::TabCaption(int index) const {
    IStimPage* page = TabPage(index);
    if (!page) return {};
    std::string caption = page->Caption();
    if (caption.size() > 260) caption.resize(260);
    return caption;
}

// Does nothing for an index out of range or the tab already shown. currentTab_ is not set here:
// the tab control's onSelChanged handler does that.
void CWorkbookDlg::SelectTab(int index) {
    if (index < 0 || index >= TabCount() || index == currentTab_) return;
    window_.Get<CTabControl>(IDC_TABS).UserSelect(index);
}

void CWorkbookDlg::ShowCurrentPage() {
    for (int i = 0; i < TabCount(); ++i)
        if (CDialogModel* w = tabs_[static_cast<size_t>(i)]->Window()) w->Show(i == currentTab_);
}

// Sets Remove from the workbook's state without changing that state, as is needed after a load. An
// attached KDX file keeps the button off even when the applied flag is set.
void CWorkbookDlg::FollowAppliedFlag() {
    window_.Get<CButton>(IDC_REMOVE).Enable(module_.workbook.applied && module_.workbook.attachedKdxPath.empty());
}

void CWorkbookDlg::SetApplied(bool applied) {
    module_.workbook.applied = applied;
    window_.Get<CButton>(IDC_REMOVE).Enable(applied);
}

void CWorkbookDlg::FocusAdvancedButton() { window_.Get<CButton>(IDC_ADVANCED).SetFocus(); }

// Handles help, Tab and Escape for `dialog`, and returns false for other keys so that the caller
// can pass them on. `shift` is a bit mask, so Shift is tested with & and not by equality.
bool CWorkbookDlg::NavigateIn(CDialogModel& dialog, int key, int shift) {
    switch (key) {
        case kKeyF1: return dialog.UserRequestHelp();
        case kKeyTab: return dialog.FocusNextTabStop((shift & kShift) != 0);
        // Escape is the workbook's Exit from wherever it is pressed: a page's
        // own window has no Exit of its own to send it to.
        case kKeyEscape: window_.SendCommand(IDC_EXIT); return true;
        default: return false;
    }
}

// Joins the tab orders of two windows, the workbook's and the current page's, into one. Tab on the
// tab control enters the page, and Tab on the page's last stop goes to the control after the tab
// control. True means the key was used.
bool CWorkbookDlg::RouteKey(int key, int shift) {
    CControl* focus = window_.FocusedControl();
    auto& tabControl = window_.Get<CTabControl>(IDC_TABS);
    CDialogModel* pageWindow = CurrentPage() ? CurrentPage()->Window() : nullptr;
    if (focus == &tabControl) {
        if (key == kKeyTab && pageWindow) {
            // A null start asks for the page's first tab stop.
            if (CControl* first = pageWindow->NextTabStop(nullptr, false)) return first->SetFocus();
            return false;
        }
        return NavigateIn(window_, key, shift);
    }
    if (pageWindow && focus && pageWindow->ContainsFocus()) {
        // A grid takes its keys itself: Tab walks its cells and leaves the grid
        // at its end on its own.
        if (focus->Kind() == ControlKind::Grid) return false;
        // Only a forward Tab leaves the page here; Shift+Tab falls through to the page's own
        // navigation.
        if (key == kKeyTab && !(shift & kShift) && pageWindow->IsLastTabStop(*focus)) {
            if (CControl* next = window_.NextTabStop(&tabControl, false)) return next->SetFocus();
            return false;
        }
        return NavigateIn(*pageWindow, key, shift);
    }
    // Reached with the focus on one of the workbook's buttons, or with no focus at all.
    return NavigateIn(window_, key, shift);
}

int CWorkbookDlg::HelpTopic() const {
    IStimPage* page = CurrentPage();
    return page ? page->HelpTopic() : kHelpNoTab;
}

// Without a controller the text is dropped, so callers need no check of their own.
void CWorkbookDlg::SimMessage(const std::string& text) {
    if (module_.stimCtrl) module_.stimCtrl->WriteSimMessage(Widen(text));
}

void CWorkbookDlg::SetPanelTitleFromWorkbook() { owner_.SetPanelTitleFromPath(module_.workbook.path); }

// True if any page has data or a KDX file is attached. This decides whether there is something to
// save or overwrite, whereas HasSyncStimulus() looks at the synchronous pages alone and ignores
// the KDX file.
bool CWorkbookDlg::HasContent() const {
    for (PageId id : kFileOrder)
        if (IStimPage* page = module_.Page(id); page && page->HasData()) return true;
    return !module_.workbook.attachedKdxPath.empty();
}

bool CWorkbookDlg::HasSyncStimulus() const {
    for (PageId id : kSyncPageOrder)
        if (IStimPage* page = module_.Page(id); page && page->HasData()) return true;
    return false;
}

// Goes by the last three characters, with case and without the dot: "run.sbs" is a workbook,
// "run.stc" a scenario, and "RUN.SBS" is None.
LoadKind LoadKindOf(const std::string& chosen) {
    const std::string last3 = chosen.size() >= 3 ? chosen.substr(chosen.size() - 3) : chosen;
    if (last3 == "sbs") return LoadKind::Workbook;
    if (last3 == "stc") return LoadKind::Scenario;
    return LoadKind::None;
}

// ---- commands ---------------------------------------------------------------

void CWorkbookDlg::NewCommand() {
    undo_.Clear();  // nothing of what follows is undone
    for (PageId id : kFileOrder)
        if (IStimPage* page = module_.Page(id)) page->ClearPage();
    // Detaching also enables the synchronous pages and the Apply button again.
    if (!module_.workbook.attachedKdxPath.empty()) DetachKdxFile();
    if (module_.workbook.applied) {
        if (module_.stimCtrl) module_.stimCtrl->DetachKDXBuf();
        SetApplied(false);
    }
    // With no path, the next Save asks for a file.
    module_.workbook.path.clear();
    // Needed a second time: DetachKdxFile() above records a step of its own, which would otherwise
    // bring the old file back.
    undo_.Clear();
    SetPanelTitleFromWorkbook();
}

void CWorkbookDlg::ApplyCommand() {
    // While a KDX file runs in place of the workbook there is nothing to apply.
    if (!IsApplyEnabled()) return;
    // Data on other pages does not count: only the pages of kSyncPageOrder make something to
    // apply.
    if (!HasSyncStimulus()) {
        SimMessage(kMsgNoSync);
        return;
    }
    // Cleared before the attempt, so every failure below leaves the flag false and Remove
    // disabled.
    SetApplied(false);
    // The text is made wide for the host as it is generated, so a big
    // testbench is held twice at most (ours wide, the host's copy).
    CWideTextWriter text;
    BuildWideTestbenchText(module_, text);
    // The current directory stays where the process started: the controller
    // resolves the names inside the text against the project folder itself,
    // and every path a user gave still means what it meant.
    const Status status = module_.stimCtrl ? module_.stimCtrl->AttachKDXBuf(text.Text()) : Status::Fail;
    // A missing controller was turned into Status::Fail above and is reported like a refusal.
    if (Failed(status)) {
        SimMessage(kMsgApplyFailed);
        ShowMessage(module_, kMsgSendFailed, MsgIcon::Error);
        return;
    }
    SimMessage(kMsgApplied);
    SetApplied(true);
}

void CWorkbookDlg::RemoveCommand() {
    if (!module_.workbook.applied) return;
    if (module_.stimCtrl) module_.stimCtrl->DetachKDXBuf();
    SetApplied(false);
}

void CWorkbookDlg::DeleteRowCommand() {
    // Command() already holds a step when this comes from a button; this one serves direct
    // callers.
    const CUndoStep step(&undo_);
    if (IStimPage* page = CurrentPage()) page->DeleteRow();
}

// False when there is no current page or the page did not insert a row.
bool CWorkbookDlg::InsertRowCommand() {
    const CUndoStep step(&undo_);
    IStimPage* page = CurrentPage();
    return page && page->InsertRow();
}

bool CWorkbookDlg::SortByTimeCommand() {
    const CUndoStep step(&undo_);
    IStimPage* page = CurrentPage();
    return page && page->SortRowsByTime();
}

// All saves go through here. Only a successful one marks the undo stack clean and calls onSaved,
// which is given the path held in the workbook and not the argument.
bool CWorkbookDlg::Save(const std::string& path) {
    if (!SaveWorkbook(module_, path)) return false;
    undo_.MarkClean();
    if (onSaved) onSaved(module_.workbook.path);
    return true;
}

// Asks for a file to save to; nothing when the user gives up. `inProjectDir` opens the dialog in
// the project's folder, if there is one.
std::optional<std::string> CWorkbookDlg::AskSavePath(bool inProjectDir) {
    FileDialogRequest request;
    request.save = true;
    request.filters = WorkbookFilters();
    request.defaultSuffix = "sbs";
    request.hideReadOnly = true;
    request.askBeforeOverwrite = true;
    if (inProjectDir)
        if (auto dir = module_.ProjectDirectory()) request.initialFolder = *dir;
    return ui_.FileDialog(request);
}

// Callers must stop on kOfferCancel only; kOfferNo means the user chose to lose the changes.
// `withCancel` says whether the caller can still be stopped.
OfferResult CWorkbookDlg::OfferToSave(bool withCancel) {
    // A workbook as it was read or saved has nothing to lose.
    if (!HasContent() || !IsModified()) return kOfferGoOn;
    const std::string& path = module_.workbook.path;
    // With no path the question ends "stimulus workbook?"; with the path a.sbs it ends "stimulus
    // workbook a.sbs?".
    const std::string text = path.empty() ? std::string(kAskSave) + "?" : std::string(kAskSave) + " " + path + "?";
    const MsgAnswer answer =
        ShowMessage(module_, text, MsgIcon::Question, withCancel ? MsgButtons::YesNoCancel : MsgButtons::YesNo);
    if (answer == MsgAnswer::Cancel) return kOfferCancel;
    if (answer == MsgAnswer::No) return kOfferNo;
    // A save that fails must not be followed by clearing the workbook: where the
    // caller can still stop, the failure reads as Cancel.
    const OfferResult failed = withCancel ? kOfferCancel : kOfferGoOn;
    if (!path.empty()) return Save(path) ? kOfferGoOn : failed;
    auto chosen = AskSavePath(false);
    // Giving up in the file dialog counts as Cancel even when the question had no Cancel button.
    if (!chosen) return kOfferCancel;
    if (!Save(*chosen)) return failed;
    SetPanelTitleFromWorkbook();
    return kOfferGoOn;
}

bool CWorkbookDlg::SaveCommand(bool saveAs) {
    if (!HasContent()) {
        ShowMessage(module_, kMsgNothingToSave, MsgIcon::Information);
        return false;
    }
    // Only a plain Save of a workbook that has a path skips the file dialog.
    if (!saveAs && !module_.workbook.path.empty()) {
        const bool ok = Save(module_.workbook.path);
        SetPanelTitleFromWorkbook();
        return ok;
    }
    auto chosen = AskSavePath(true);
    if (!chosen) return false;
    const bool ok = Save(*chosen);
    SetPanelTitleFromWorkbook();
    return ok;
}

// Asks before overwriting but does not offer to save. False means that the user backed out, the
// file could not be read, or its name is of no known kind.
bool CWorkbookDlg::LoadCommand() {
    if (HasContent() && ShowMessage(module_, kAskOverwrite, MsgIcon::Question, MsgButtons::OkCancel) != MsgAnswer::Ok)
        return false;
    FileDialogRequest request;
    request.filters = LoadFilters();
    request.defaultSuffix = "sbs";
    request.initialFile = module_.workbook.path;
    if (auto dir = module_.ProjectDirectory()) request.initialFolder = *dir;
    auto chosen = ui_.FileDialog(request);
    if (!chosen) return false;
    const std::string& file = *chosen;
    bool ok = false;
    switch (LoadKindOf(file)) {
        case LoadKind::Workbook:
            undo_.Clear();  // the workbook read replaces everything: no step of it is kept
            ok = LoadWorkbook(module_, file);
            // Clears again after a successful load, to drop any steps that filling the pages
            // recorded.
            if (ok) undo_.Clear();
            if (ok) SetPanelTitleFromWorkbook();
            // Runs after a failed load too, so that Remove agrees with whatever state the workbook
            // is in now.
            FollowAppliedFlag();
            break;
        case LoadKind::Scenario:
            // Without a scenario loader set, the file is left alone and the command returns false.
            if (loadScenario_) {
                undo_.Clear();
                ok = loadScenario_(file);
                if (ok) undo_.Clear();
                if (ok) owner_.SetPanelTitleFromPath(file);
            }
            break;
        case LoadKind::None:
            if (onNothingLoaded) onNothingLoaded(file);
            break;
    }
    return ok;
}

void CWorkbookDlg::ExitCommand() {
    // Both "No" and a successful save go on to clear the workbook.
    if (OfferToSave(true) == kOfferCancel) return;
    owner_.ClearAskOnClose();
    NewCommand();
    owner_.ClosePanel();
}

void CWorkbookDlg::HelpCommand() { ui_.ShowHelp(HelpTopic()); }

void CWorkbookDlg::DeviceChanged(const std::string&) {
    // There is no Cancel, as the device has already changed. The question comes only when a
    // synchronous page has data.
    if (HasSyncStimulus() &&
        ShowMessage(module_, kAskDeviceChanged, MsgIcon::Question, MsgButtons::YesNo) == MsgAnswer::Yes) {
        // The workbook is cleared next whatever happens, so a save that fails
        // asks for another file until one is written or the user gives up.
        while (auto chosen = AskSavePath(false))
            if (Save(*chosen)) break;
    }
    NewCommand();
}

// True means the id is one of these commands, not that it succeeded: a cancelled load still
// returns true.
bool CWorkbookDlg::Command(int id) {
    // A command is one step, however it came (a button, a menu, a key).
    const CUndoStep step(&undo_);
    switch (id) {
        case IDC_APPLY: ApplyCommand(); return true;
        case IDC_REMOVE: RemoveCommand(); return true;
        case IDC_DELETE_ROW: DeleteRowCommand(); return true;
        case kInsertRowCommandId: InsertRowCommand(); return true;
        case kSortByTimeCommandId: SortByTimeCommand(); return true;
        case IDC_SAVE: SaveCommand(false); return true;
        case IDC_LOAD_COMMAND: LoadCommand(); return true;
        case IDC_EXIT: ExitCommand(); return true;
        case IDC_HELP: HelpCommand(); return true;
        case IDC_ADVANCED:
            if (advancedOps_) advancedOps_();
            return true;
        default: return false;
    }
}

// ---- attaching a KDX file in place of the workbook ---------------------------

bool CWorkbookDlg::AttachKdxFile(const std::string& requested) {
    if (requested.empty()) return false;
    const CUndoStep step(&undo_);
    // Read before anything changes, since undoing has to bring this file back.
    const std::string before = module_.workbook.attachedKdxPath;
    // Held absolute, against where the process started (attaching moves no
    // current directory: the controller reads the names inside the file
    // against the file's own folder).
    const std::string path = AbsolutePath(requested);
    // Starts as a failure, so a file found nowhere or a missing controller ends in the failure
    // branch below.
    Status status = Status::Fail;
    std::string attached = path;
    if (FileExists(path)) {
        if (module_.stimCtrl) status = module_.stimCtrl->AttachKDX(Widen(path));
    } else {
        SimMessage("KDX file \"" + requested + "\" not found.");
        if (auto alt = module_.ProjectPathOf(path); alt && FileExists(*alt)) {
            SimMessage("KDX file \"" + *alt + "\" found instead.");
            attached = *alt;
            if (module_.stimCtrl) status = module_.stimCtrl->AttachKDX(Widen(*alt));
        }
    }
    if (Failed(status)) {
        module_.workbook.attachedKdxPath.clear();
        return false;
    }
    // Holds the file really attached, which is the one from the project when the requested path
    // did not exist.
    module_.workbook.attachedKdxPath = attached;
    // While the KDX file stands in for the workbook, Apply, Remove and the synchronous pages are
    // off; DetachKdxFile() turns them on again.
    window_.Get<CButton>(IDC_APPLY).Enable(false);
    window_.Get<CButton>(IDC_REMOVE).Enable(false);
    for (PageId id : kSyncPageOrder)
        if (IStimPage* page = module_.Page(id)) page->SetEnabled(false);
    // Undo returns to the file attached before, or detaches if there was none. Redo uses the path
    // that was found, so it does not repeat the search.
    undo_.Record(std::make_unique<CFunctionRecord>(
        [this, before] {
            if (before.empty())
                DetachKdxFile();
            else
                AttachKdxFile(before);
        },
        [this, attached] { AttachKdxFile(attached); }));
    return true;
}

bool CWorkbookDlg::DetachKdxFile() {
    const CUndoStep step(&undo_);
    const std::string before = module_.workbook.attachedKdxPath;
    const Status status = module_.stimCtrl ? module_.stimCtrl->DetachKDX() : Status::Fail;
    // Nothing has been changed yet at this point, so a failed detach leaves the path, the buttons
    // and the pages as they were.
    if (Failed(status)) return false;
    module_.workbook.attachedKdxPath.clear();
    window_.Get<CButton>(IDC_APPLY).Enable(true);
    // "Remove" follows the applied flag again.
    window_.Get<CButton>(IDC_REMOVE).Enable(module_.workbook.applied);
    for (PageId id : kSyncPageOrder)
        if (IStimPage* page = module_.Page(id)) page->SetEnabled(true);
    // With no file attached before, there is nothing an undo could bring back, so no step is
    // recorded.
    if (!before.empty())
        undo_.Record(
            std::make_unique<CFunctionRecord>([this, before] { AttachKdxFile(before); }, [this] { DetachKdxFile(); }));
    return true;
}

}  // namespace pulsebook
