#pragma once
// CMainWindow: the host shell around the component. It is the IDE of the
// desktop: the Stimulus panel in a dock, the Output dock with the lines the
// component writes to the host's output window, the Simulator dock with what
// the simulator holds and the controls of its run, the Timing dock drawing the
// pages' preview or the run, the menus of the host's commands, and a status
// bar naming the device. The component is embedded through
// CDesktopBench; the panel framework (panel manager, event source, close
// callback, panel title) is this window's.
#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "apps/desktop/panel_view.h"
#include "host/bench/device_file.h"
#include "host/bench/workspace_file.h"

class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QPlainTextEdit;

namespace pulsebook::desktop {

class CDesktopBench;
class CFirmwareRun;
class CQtUi;
class CSimulatorView;
class CTimingView;

class CProgramTraceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CDesktopOptions {
    std::string deviceFile;
    std::optional<std::string> workbook;
    std::optional<std::string> projectDir;
    bool projectFollowsWorkbook = false;  // no folder named: the project is the open workbook's folder
    bool keepLayout = true;               // the docks' sizes from and to the settings (off: always the default)
    std::optional<std::string> traceDir;  // where the run writes its trace files; unset: the project folder
    std::optional<std::string> pcTrace;   // the program's run the simulator follows (sim/signal_target.h)
    std::string helpFolder;
};

class CMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Throws CDeviceFileError when the device file cannot be read, and
    // CProgramTraceError when the program trace cannot.
    explicit CMainWindow(const CDesktopOptions& options, QWidget* parent = nullptr);
    ~CMainWindow() override;

    CQtUi& Ui() const { return *ui_; }
    CDesktopBench& Bench() const { return *bench_; }
    // Null while the panel is closed.
    CPanelView* Panel() const { return panel_; }
    QDockWidget* PanelDock() const { return panelDock_; }
    QDockWidget* OutputDock() const { return outputDock_; }
    QDockWidget* SimulatorDock() const { return simulatorDock_; }
    QPlainTextEdit* Output() const { return output_; }
    CSimulatorView* Simulator() const { return simulator_; }
    CTimingView* Timing() const { return timing_; }
    QDockWidget* TimingDock() const { return timingDock_; }
    QLabel* DeviceLabel() const { return deviceLabel_; }
    QAction* ReopenPanelAction() const { return reopenPanel_; }
    QAction* UndoAction() const { return undo_; }
    QAction* RedoAction() const { return redo_; }
    QMenu* EditMenu() const { return editMenu_; }

    // The host's commands, as the menus run them.
    void NewWorkbook();
    void OpenWorkbook();
    void OpenWorkbookFile(const QString& path);
    void SaveWorkbook(bool saveAs);
    // Workspaces: the component's storage saved into a workspace file, and a
    // component brought up from one (workspace_file.h).
    void OpenWorkspace();
    void OpenWorkspaceFile(const QString& path);
    void SaveWorkspace();
    void OpenDeviceFile();
    void ChangeDevice(const QString& path);
    void ReloadSymbols();
    // Device > Load Firmware...: a file dialog, then LoadFirmwareFile.
    void LoadFirmware();
    // The firmware runs in the simulator from now on: its symbols become the
    // program's, and the run starts again on it (an applied workbook is
    // applied again). False, after an error box with the reason, when it
    // cannot run.
    bool LoadFirmwareFile(const QString& path);
    CFirmwareRun& Firmware() const { return *firmware_; }
    void ReopenPanel();
    void HelpOnCurrentTab();
    // The Edit menu's commands, on the grid that has the focus (or the current
    // page's first one): Cut, Copy, Paste, Delete and Insert Row are the keys
    // the grid takes for them, so the page's own rules run.
    void UndoStep();
    void RedoStep();
    void SendEditKey(int qtKey, Qt::KeyboardModifiers modifiers);
    void SelectAll();

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void BuildMenus();
    void BuildEditMenu();
    // The title, the dock's title and the Edit menu follow the undo stack.
    void FollowUndoStack();
    void ShowModified();
    // A new component in the panel; from the streams of a workspace when given.
    void ShowPanel(std::optional<WorkspaceStreams> workspace = std::nullopt);
    void ShowPanelTitle();
    // The component asked to close the panel: its window goes once the call is over.
    void PanelCloseRequested();
    void DestroyPanel();
    void Remember(const char* key, const QString& path);
    void FillRecent(QMenu* menu, const char* key, bool workbooks);
    void RememberWorkbook();
    void ShowDeviceName();
    // The device file's warnings, in the output pane, brought to the front.
    void TellDeviceWarnings();
    QString WorkspaceFolder() const;

    // The firmware goes when the device does: the run starts again without it.
    void DropFirmware();

    std::shared_ptr<CFirmwareRun> firmware_;
    std::unique_ptr<CQtUi> ui_;
    std::unique_ptr<CDesktopBench> bench_;
    QPointer<CPanelView> panel_;
    QDockWidget* panelDock_ = nullptr;
    QDockWidget* outputDock_ = nullptr;
    QDockWidget* simulatorDock_ = nullptr;
    QPlainTextEdit* output_ = nullptr;
    CSimulatorView* simulator_ = nullptr;
    CTimingView* timing_ = nullptr;
    QDockWidget* timingDock_ = nullptr;
    QLabel* deviceLabel_ = nullptr;
    QAction* reopenPanel_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    int panelHeight_ = 0;  // the Stimulus dock's height when its panel last closed
    QMenu* recentWorkbooks_ = nullptr;
    QMenu* recentDevices_ = nullptr;
    QString panelTitle_;
    QString deviceFile_;
    QString workspaceFile_;
    bool closing_ = false;
    bool keepLayout_ = true;
    bool layoutRestored_ = false;  // the docks' sizes came from the settings
    bool panelShared_ = false;     // the Stimulus dock was given its default share
    bool closeScheduled_ = false;
    bool simulatorRefreshQueued_ = false;
};

}  // namespace pulsebook::desktop
