#pragma once
// CDesktopBench: the component on the bench host, embedded the way the desktop
// window hosts it. The bench host answers for the device, the program's
// symbols and the project; the simulator is the simulation host's controller,
// which runs what the component hands it, and the bench host records each
// call the simulator took (for the window to show the texts); the window owns
// the panel framework: its panel manager closes the panel, its event source
// carries the host events, and the panel title and the close callback reach
// the window through the hooks. The run itself is driven through Run().
//
// This is the one place that brings the component up and takes it down; it
// knows nothing of Qt.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "component/pulsebook_dlg.h"
#include "host/bench/bench_host.h"
#include "host/bench/workspace_file.h"
#include "host/sim/run_session.h"
#include "host/sim/sim_stim_ctrl.h"
#include "platform/ui/ui_services.h"

namespace pulsebook::desktop {

class CDesktopShell;

struct CDesktopHooks {
    std::function<void(const std::string& title)> panelTitle;      // the component titled its panel
    std::function<void()> closePanel;                              // the component asked to close its panel
    std::function<void()> closeCallback;                           // the component called its close callback
    std::function<void(const CStimCall& call)> stimCall;           // a call the simulator took or wrote
    std::function<void(const std::string& chosen)> nothingLoaded;  // Load took nothing of the file chosen
};

class CDesktopBench {
public:
    // `ui` outlives the bench. `run` is how the simulator runs: the files the
    // stimulus writes (trace rows) go to its output folder, else where the
    // testbench's names resolve (the project folder); its program trace moves
    // the program counter.
    CDesktopBench(CDeviceDescription device, std::optional<std::string> projectDir, IUiServices& ui,
                  CDesktopHooks hooks, CSimRunOptions run = {});
    ~CDesktopBench();
    CDesktopBench(const CDesktopBench&) = delete;
    CDesktopBench& operator=(const CDesktopBench&) = delete;

    // A new component, brought up as the IDE does: AttachHost, the device read,
    // the close callback, a new workspace storage (InitNew), Initialize. False
    // when it could not be initialised.
    bool Embed();
    // A workspace opened: the component there goes (its window must be gone),
    // the storage holds `streams`, and a new component comes up from them as
    // the IDE brings one up from its workspace: Load, then AttachHost, the
    // device, the close callback and Initialize, which restores what Load read
    // (the workbook the streams name). False when it could not be initialised.
    bool EmbedFromWorkspace(WorkspaceStreams streams);
    // The component keeps its state in the storage (Save, SaveCompleted): the
    // streams the workspace holds then. Without a component, the storage as it is.
    WorkspaceStreams SaveWorkspace();
    bool IsEmbedded() const { return component_ != nullptr; }
    // The panel's window is gone: the component is told, the host detaches and
    // lets go of it. Nothing happens without a component.
    void Release();

    CBenchHost& Host() { return *host_; }
    // The simulator the component hands its testbenches to, and the run of what it took.
    CSimStimCtrl& Simulator() { return *simulator_; }
    CRunSession& Run() { return *run_; }
    // Null while no component is embedded.
    CPulsebookDlg* Component() { return component_.get(); }
    int CloseCallbackCount() const { return closeCallbacks_; }

    // ---- what the window's menus do
    // A device change of the host: the device is replaced and the component reads it again.
    void ChangeDevice(CDeviceDescription device);
    // A host event to every advised sink (4 and 6: the program's symbols changed).
    void RaiseHostEvent(unsigned code);
    // The host's workbook commands: 0 new, 1 open (the component asks), 4 save, 5 save as.
    Status WorkbookMode(unsigned mode);
    // The host opens this workbook file (a recent file, the command line).
    Status OpenWorkbook(const std::string& path);
    // The window is about to close: the component may offer to save. False: the user cancelled.
    bool QueryClose();
    // With no project folder of its own (none named on the command line) the
    // project is the folder of the workbook open: after every workbook command
    // it follows the workbook's file, so that a data file chosen beside the
    // workbook is stored by its name.
    void SetProjectFollowsWorkbook(bool follows) { projectFollowsWorkbook_ = follows; }

private:
    friend class CDesktopShell;
    // Brings a made component up; `restore` says whether it loads the storage or starts a new one.
    bool BringUp(bool restore);
    void FollowWorkbookFolder();

    IUiServices& ui_;
    CDesktopHooks hooks_;
    std::shared_ptr<CBenchHost> host_;
    std::shared_ptr<CSimStimCtrl> simulator_;
    std::unique_ptr<CRunSession> run_;     // set on the simulator, which it outlives not
    std::shared_ptr<IStimCtrl> stimCtrl_;  // what the component is given: the simulator, recorded
    std::shared_ptr<CDesktopShell> shell_;
    std::shared_ptr<CPulsebookDlg> component_;
    int closeCallbacks_ = 0;
    bool projectFollowsWorkbook_ = false;
};

}  // namespace pulsebook::desktop
