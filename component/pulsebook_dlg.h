#pragma once
// CPulsebookDlg: the component object the host creates and embeds. It speaks
// the host's interfaces (IKDXBuilderDlg, the panel framework's IPanelControl,
// IPanelWindow and IHostEventSink; IUnattendedClose for our own hosts), reads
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
    std::string scenarioText;     // a scenario to load, when not empty
    bool applied = false;         // Apply again once everything is loaded
};

// The pages this build of the component has; null for one it lacks.
std::unique_ptr<IStimPage> CreateStandardPage(PageId id, CModule& module);

class CPulsebookDlg : public IKDXBuilderDlg,
                      public IPanelControl,
                      public IPanelWindow,
                      public IHostEventSink,
                      public IUnattendedClose,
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

    // ---- IUnattendedClose ----
    Status DontAskOnClose() override {
        askOnClose_ = false;
        return Status::Ok;
    }

    // The dirty query of stream persistence: true exactly when the workbook has content.
    bool IsDirty() const { return dialog_.HasContent(); }
    // The error record of the last device read: "Stimulus - No device" while
    // the host has none, empty once a read succeeds.
    const std::string& LastError() const { return lastError_; }
    // The component's window is destroyed: the close callback is told.
    void WindowDestroyed();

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
};

}  // namespace pulsebook
