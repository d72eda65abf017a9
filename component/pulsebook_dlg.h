#pragma once
// CPulsebookDlg: the component object the host creates and embeds. It speaks
// the host's interfaces (IKDXBuilderDlg, the panel framework's IPanelControl,
// IPanelWindow and IHostEventSink, IStoragePersistence for the workspace;
// IUnattendedClose and IPanelWindowGone for our own hosts), reads
// the device's signal lists and the program's symbols from the host into the
// shared CModule, and owns the workbook dialog with its pages.
//
// Everything runs on the host's user-interface thread; the host calls in, the
// component calls the host back synchronously.
#include <memory>
#include <string>

#include "component/workbook_dlg.h"
#include "core/module.h"
#include "core/testbench.h"
#include "host/interfaces.h"

namespace pulsebook {

class IUiServices;

// State the host's workspace restores before Initialize applies it.
struct CRestoredState {
    std::string attachedKdxPath;  // re-attach this KDX file
    bool reloadWorkbook = false;  // clear and reload `workbookPath`
    std::string workbookPath;
    std::string scenarioText;  // a scenario to load, when not empty
    bool applied = false;      // Apply again once everything is loaded
};

// The class the host creates.
inline constexpr CClassId kPulsebookDlgClassId = {
    0x275c4490, 0x1c93, 0x447e, {0xa0, 0x00, 0xde, 0x61, 0x53, 0xe1, 0x0a, 0xdd}};

// The pages this build of the component has; null for one it lacks.
std::unique_ptr<IStimPage> CreateStandardPage(PageId id, CModule& module);

class CPulsebookDlg : public IKDXBuilderDlg,
                      public IPanelControl,
                      public IPanelWindow,
                      public IHostEventSink,
                      public IStoragePersistence,
                      public IUnattendedClose,
                      public IPanelWindowGone,
                      public IModuleServices,
                      public IWorkbookOwner,
                      public std::enable_shared_from_this<CPulsebookDlg> {
public:
    // `ui` must outlive the component.
    static std::shared_ptr<CPulsebookDlg> Create(IUiServices& ui, PageFactory pages = CreateStandardPage);
    ~CPulsebookDlg() override;

    // ---- IKDXBuilderDlg ----
    Status Initialize(const ObjectPtr& host, const std::shared_ptr<IStimCtrl>& stimCtrl) override;
    Status Close() override;  // also IPanelWindow::Close
    Status SetCloseCallback(const std::shared_ptr<ICallback>& callback) override;
    Status SetWorkbookMode(unsigned mode) override;
    Status SetWorkbookModeParam(unsigned mode, const ObjectPtr& param) override;

    // ---- IPanelControl ----
    Status GetTitle(std::u16string& title) override;
    Status AttachHost(const ObjectPtr& host) override;
    Status OnDeviceChanged(unsigned value) override;
    Status DetachHost() override;
    Status Reserved5() override { return Status::Ok; }

    // ---- IPanelWindow ----
    Status Reserved1(unsigned) override { return Status::Ok; }
    Status QueryClose() override;
    Status GetPanelInfo(unsigned* info) override;
    Status GetPanelStyle(unsigned* style) override;

    // ---- IHostEventSink ----
    Status OnHostEvent(unsigned value, unsigned code, unsigned extra) override;

    // ---- IStoragePersistence (persistence.cpp) ----
    Status GetClassID(CClassId& id) override;
    // Also the dirty query of stream persistence: Ok exactly when the workbook has content.
    Status IsDirty() override;
    Status InitNew(const std::shared_ptr<IWorkspaceStorage>& storage) override;
    Status Load(const std::shared_ptr<IWorkspaceStorage>& storage) override;
    Status Save(const std::shared_ptr<IWorkspaceStorage>& storage, bool sameAsLoad) override;
    Status SaveCompleted(const std::shared_ptr<IWorkspaceStorage>& storage) override;
    Status HandsOffStorage() override;
    bool HoldsStorage() const { return storage_ != nullptr; }
    // Set by InitNew, cleared by Save and Load.
    bool NeedsSave() const { return needsSave_; }

    // What the Load command does with a chosen scenario file (persistence.cpp).
    bool LoadScenarioFile(const std::string& path);

    // ---- IUnattendedClose ----
    Status DontAskOnClose() override {
        askOnClose_ = false;
        return Status::Ok;
    }

    // The error record of the last device read: "Stimulus - No device" while
    // the host has none, empty once a read succeeds.
    const std::string& LastError() const { return lastError_; }
    // ---- IPanelWindowGone: the component's window is destroyed; the close callback is told.
    void WindowDestroyed() override;

    CModule& Module() { return module_; }
    const CModule& Module() const { return module_; }
    CWorkbookDlg& Dialog() { return dialog_; }
    CConversionWriter& Converter() { return converter_; }
    CRestoredState& Restored() { return restored_; }
    bool AskOnClose() const { return askOnClose_; }
    bool HasHostServices() const { return hostServices_ != nullptr; }
    bool HasEventSource() const { return eventSource_ != nullptr; }
    bool HasCloseCallback() const { return closeCallback_ != nullptr; }

    // The panel title for a workbook path: "[Untitled]" for none, otherwise the
    // path with the folders between its first and last separator shortened to "...".
    static std::string PanelTitleOf(const std::string& path);

    // ---- IModuleServices ----
    std::optional<std::string> ProjectDirectory() override;
    void FocusAdvancedButton() override { dialog_.FocusAdvancedButton(); }
    void FilesWritten() override;
    bool AttachKdxFile(const std::string& path) override { return dialog_.AttachKdxFile(path); }
    bool DetachKdxFile() override { return dialog_.DetachKdxFile(); }
    bool PickSignals(std::vector<CSignalEntry>& signals) override;

    // ---- IWorkbookOwner ----
    void SetPanelTitleFromPath(const std::string& path) override;
    void ClearAskOnClose() override { askOnClose_ = false; }
    void ClosePanel() override { Close(); }

private:
    CPulsebookDlg(IUiServices& ui, PageFactory pages);
    void ReadSignalLists();
    void ReadSymbolLists();
    // Offers to save, then clears the workbook; false when the user cancelled.
    bool OfferAndClear();
    // The Asynch page reads its section with no format gate, clearing itself first.
    void ReadAsynchSection(CLineReader& in);
    // Loads the scenario text the workspace left, once the pages exist.
    void ApplyPendingScenario();

    IUiServices& ui_;
    PageFactory pageFactory_;
    CModule module_;
    CWorkbookDlg dialog_;
    CConversionWriter converter_;
    CRestoredState restored_;

    std::shared_ptr<IHostServices> hostServices_;
    std::shared_ptr<IPanelManager> panelManager_;
    std::shared_ptr<IHostEventSource> eventSource_;
    std::shared_ptr<ICallback> closeCallback_;
    bool askOnClose_ = true;
    std::string lastError_;
    std::shared_ptr<IWorkspaceStorage> storage_;  // the workspace's, between Load or InitNew and HandsOffStorage
    bool needsSave_ = false;
};

}  // namespace pulsebook
