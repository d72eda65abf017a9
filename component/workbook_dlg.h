#pragma once
// The workbook dialog: the component's window. It owns the pages (one tab
// each), keeps the workbook-level state in the module, and turns its buttons
// and the host's workbook commands into operations on the pages, the
// workbook file and the simulator.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/module.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_services.h"
#include "sheet/undo_stack.h"

namespace pulsebook {

// Dialog ids of the workbook dialog's controls.
enum WorkbookControlId : int {
    IDC_TABS = 356,
    IDC_ADVANCED = 559,
    IDC_APPLY = 557,
    IDC_REMOVE = 558,
    IDC_DELETE_ROW = 543,
    IDC_SAVE = 468,
    IDC_EXIT = 2,
    IDC_HELP = 216,
    IDC_LOAD_COMMAND = 469,
};

// What the dialog needs from the component that embeds it.
class IWorkbookOwner {
public:
    virtual ~IWorkbookOwner() = default;
    virtual void SetPanelTitleFromPath(const std::string& path) = 0;  // "" shows "[Untitled]"
    virtual void ClearAskOnClose() = 0;
    virtual void ClosePanel() = 0;
};

using PageFactory = std::function<std::unique_ptr<IStimPage>(PageId, CModule&)>;

// The Load command's rule for a chosen file: the name's last three
// characters, as they stand, are "sbs" (a workbook) or "stc" (a scenario).
// Any other file is not loaded, and the command says nothing of it.
enum class LoadKind { Workbook, Scenario, None };
LoadKind LoadKindOf(const std::string& chosen);

// What a host says when the Load command took nothing of the file chosen.
inline constexpr const char* kNothingLoaded = "nothing loaded: a workbook ends in .sbs and a scenario in .stc";

// Results of OfferToSave.
enum OfferResult : int { kOfferGoOn = 1, kOfferCancel = 2, kOfferNo = 7 };

class CWorkbookDlg {
public:
    CWorkbookDlg(CModule& module, IUiServices& ui, IWorkbookOwner& owner);
    ~CWorkbookDlg();

    // Creates the pages that `factory` can make, in creation order, and adds a tab
    // for each; false (and no pages) when one that it makes cannot be created.
    bool CreatePages(const PageFactory& factory);
    void DestroyPages();
    bool HasPages() const { return !tabs_.empty(); }

    // ---- commands ----
    void NewCommand();
    void ApplyCommand();
    void RemoveCommand();
    void DeleteRowCommand();
    // An empty row above the current one of the current page (IStimPage::InsertRow).
    bool InsertRowCommand();
    // Sort by Time on the current page (IStimPage::SortRowsByTime), one step.
    bool SortByTimeCommand();
    // True when the workbook was written.
    bool SaveCommand(bool saveAs);
    bool LoadCommand();
    // Called with the chosen file when Load took nothing of it (by the rule
    // above): the component stays silent, and a host that wants to can say so.
    std::function<void(const std::string& chosen)> onNothingLoaded;
    void ExitCommand();
    void HelpCommand();
    OfferResult OfferToSave(bool withCancel);
    void DeviceChanged(const std::string& newName);
    // Runs the command of a button or menu id; false for an unknown id.
    bool Command(int id);

    // "Remove" after a workbook was read: a workbook saved applied loads
    // applied, and Remove is on exactly when the flag is (and no KDX file
    // runs in place of the workbook).
    void FollowAppliedFlag();

    // Attaching a KDX file in place of the workbook, and detaching it. Both
    // are steps of the undo stack.
    bool AttachKdxFile(const std::string& path);
    bool DetachKdxFile();

    // ---- undo ----
    // The workbook's one stack: every grid of every page records into it; a
    // load or New empties it and a save marks its clean point.
    CUndoStack& Undo() { return undo_; }
    // Undo: an editor open with a changed text is cancelled (that is the
    // change taken back); else the last step is undone. False: nothing to undo.
    bool UndoCommand();
    bool RedoCommand();
    // The workbook was replaced by one read or made anew, outside the dialog's
    // own commands: the stack starts empty with the workbook saved.
    void WorkbookReplaced();
    // After every workbook the dialog wrote, with its path.
    std::function<void(const std::string& path)> onSaved;
    // Changes since the last save or load. Pages whose grids record nothing
    // into the stack (none of the sheet layer's) count as changed always.
    bool IsModified() const { return !tracking_ || !undo_.IsClean(); }

    // ---- state ----
    bool HasContent() const;
    bool HasSyncStimulus() const;
    bool IsApplyEnabled() const { return window_.Get<CButton>(IDC_APPLY).IsEnabled(); }
    bool IsRemoveEnabled() const { return window_.Get<CButton>(IDC_REMOVE).IsEnabled(); }

    // The dialog's window: the tab control and the buttons, by id.
    CDialogModel& Window() { return window_; }
    // The keyboard hook: routes a key-down in the dialog or one of its pages the
    // way dialog navigation would. True when the key was consumed.
    bool RouteKey(int key, int shift);
    // The Tab key left a page at its end: the focus goes to "Advanced...".
    void FocusAdvancedButton();

    // Tabs, in display order: the pages that exist.
    int TabCount() const { return static_cast<int>(tabs_.size()); }
    int CurrentTab() const { return currentTab_; }
    IStimPage* TabPage(int index) const;
    std::string TabCaption(int index) const;
    IStimPage* CurrentPage() const { return TabPage(currentTab_); }
    // The user selects another tab: the old page hides its tool tip.
    void SelectTab(int index);
    int HelpTopic() const;

    // Operations that live elsewhere: loading a scenario file, the Advanced
    // Operations dialog. Unset, the dialog does nothing for them.
    void SetScenarioLoader(std::function<bool(const std::string&)> load) { loadScenario_ = std::move(load); }
    void SetAdvancedOps(std::function<void()> run) { advancedOps_ = std::move(run); }

private:
    void SetPanelTitleFromWorkbook();
    std::optional<std::string> AskSavePath(bool inProjectDir);
    // Writes the workbook; a written one is the stack's clean point.
    bool Save(const std::string& path);
    void SimMessage(const std::string& text);

    CModule& module_;
    IUiServices& ui_;
    IWorkbookOwner& owner_;
    std::vector<std::unique_ptr<IStimPage>> owned_;  // creation order
    std::vector<IStimPage*> tabs_;                   // display order
    void SetApplied(bool applied);
    void ShowCurrentPage();
    bool NavigateIn(CDialogModel& dialog, int key, int shift);

    void AttachUndo();
    void PagesRestored(const std::vector<CGrid*>& grids);
    // The grid of the current page that has an open editor, or null.
    CGrid* EditingGrid() const;

    int currentTab_ = -1;
    CDialogModel window_;
    CUndoStack undo_;
    bool tracking_ = false;  // some page's grids record into undo_
    std::function<bool(const std::string&)> loadScenario_;
    std::function<void()> advancedOps_;
};

}  // namespace pulsebook
