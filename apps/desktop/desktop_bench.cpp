// The desktop's embedding of the component: a shell object that is the host's
// panel framework (services, panel manager, event source, project notices,
// workspace storage), passing what the bench host knows through to it and
// keeping for itself what belongs to the window: closing and titling the panel
// and the event sinks.
#include "apps/desktop/desktop_bench.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/file_io.h"
#include "platform/text.h"

namespace pulsebook::desktop {

class CDesktopShell : public IHostServices,
                      public IPanelManager,
                      public IHostEventSource,
                      public IProjectNotify,
                      public IWorkspaceStorage {
public:
    explicit CDesktopShell(CDesktopBench& bench) : bench_(bench) {}

    Status GetDevice(std::shared_ptr<IDevice>& device) override { return bench_.host_->GetDevice(device); }
    Status GetSymbolSource(ObjectPtr& source) override { return bench_.host_->GetSymbolSource(source); }
    Status GetProject(std::shared_ptr<IProject>& project) override { return bench_.host_->GetProject(project); }
    Status SetPanelTitle(const std::shared_ptr<IPanelWindow>& panel, const std::u16string& title) override {
        bench_.host_->SetPanelTitle(panel, title);  // kept in the bench host's record too
        if (bench_.hooks_.panelTitle) bench_.hooks_.panelTitle(Narrow(title));
        return Status::Ok;
    }

    Status ClosePanel(const std::shared_ptr<IPanelWindow>& panel) override {
        bench_.host_->ClosePanel(panel);
        if (bench_.hooks_.closePanel) bench_.hooks_.closePanel();
        return Status::Ok;
    }
    Status QueryPanelInfo(const std::shared_ptr<IPanelWindow>& panel, unsigned& info, unsigned flags) override {
        return bench_.host_->QueryPanelInfo(panel, info, flags);
    }

    Status Advise(const std::shared_ptr<IHostEventSink>& sink, unsigned) override {
        if (!sink) return Status::InvalidPointer;
        sinks_.push_back(sink);
        return Status::Ok;
    }
    Status Unadvise(const std::shared_ptr<IHostEventSink>& sink, unsigned) override {
        auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const std::weak_ptr<IHostEventSink>& w) {
            return !w.owner_before(sink) && !sink.owner_before(w);
        });
        if (it == sinks_.end()) return Status::Fail;
        sinks_.erase(it);
        return Status::Ok;
    }
    void Raise(unsigned code) {
        auto sinks = sinks_;  // a sink may unadvise while it is told
        for (auto& weak : sinks)
            if (auto sink = weak.lock()) sink->OnHostEvent(0, code, 0);
    }

    Status Refresh(unsigned what) override { return bench_.host_->Refresh(what); }
    Status ReadStream(const std::u16string& name, std::string& bytes) override {
        return bench_.host_->ReadStream(name, bytes);
    }
    Status WriteStream(const std::u16string& name, const std::string& bytes) override {
        return bench_.host_->WriteStream(name, bytes);
    }
    Status DeleteStream(const std::u16string& name) override { return bench_.host_->DeleteStream(name); }

private:
    CDesktopBench& bench_;
    // Held weakly: the component holds the host, not the other way round.
    std::vector<std::weak_ptr<IHostEventSink>> sinks_;
};

namespace {

class CCloseCallback : public ICallback {
public:
    explicit CCloseCallback(std::function<void()> run) : run_(std::move(run)) {}
    Status DoCallback(const ObjectPtr&) override {
        if (run_) run_();
        return Status::Ok;
    }

private:
    std::function<void()> run_;
};

// The simulator the component is given: each call goes to the simulation
// host's controller, and one it took goes on to the bench host's recording
// controller, so the window sees exactly what the run has. The run session
// hears of a testbench taken, let go of, or fired.
class CRunStimCtrl : public IStimCtrl {
public:
    CRunStimCtrl(std::shared_ptr<CSimStimCtrl> run, std::shared_ptr<CBenchStimCtrl> record, CRunSession& session)
        : run_(std::move(run)), record_(std::move(record)), session_(session) {}

    Status AttachKDX(const std::u16string& file) override {
        return Took(run_->AttachKDX(file), [&] { return record_->AttachKDX(file); });
    }
    Status AttachKDXBuf(std::u16string_view text) override {
        return Took(run_->AttachKDXBuf(text), [&] { return record_->AttachKDXBuf(text); });
    }
    Status DetachKDX() override {
        return Took(run_->DetachKDX(), [&] { return record_->DetachKDX(); });
    }
    Status DetachKDXBuf() override {
        return Took(run_->DetachKDXBuf(), [&] { return record_->DetachKDXBuf(); });
    }
    Status AppendKDX(std::u16string_view text) override {
        const Status status = run_->AppendKDX(text);
        if (Failed(status)) return status;
        session_.Fired(FiredSummary(Narrow(text)));
        record_->AppendKDX(text);
        return status;
    }

    Status GetStimNames(unsigned idType, std::shared_ptr<IEnumStimSignals>& names) override {
        return run_->GetStimNames(idType, names);
    }
    Status IsKDXReservedWord(const std::u16string& token, int& reserved) override {
        return run_->IsKDXReservedWord(token, reserved);
    }
    Status IsPinOrSFR(const std::u16string& name, int& isPinOrSfr) override {
        return run_->IsPinOrSFR(name, isPinOrSfr);
    }
    Status GetSFRFieldType(const std::u16string& field, unsigned& type, unsigned& width) override {
        return run_->GetSFRFieldType(field, type, width);
    }
    Status GetSFRType(const std::u16string& name, unsigned& type) override { return run_->GetSFRType(name, type); }
    Status GetSFRName(unsigned address, std::u16string& name) override { return run_->GetSFRName(address, name); }
    Status WriteSimMessage(const std::u16string& text) override { return run_->WriteSimMessage(text); }

private:
    // A testbench taken or let go of: the run starts again, and the record shows it.
    template <class Record>
    Status Took(Status status, Record record) {
        if (Failed(status)) return status;
        session_.Restarted();
        record();
        return status;
    }

    std::shared_ptr<CSimStimCtrl> run_;
    std::shared_ptr<CBenchStimCtrl> record_;
    CRunSession& session_;
};

class CFileSource : public IWorkbookFileSource {
public:
    explicit CFileSource(std::string path) : path_(std::move(path)) {}
    Status GetFileName(std::u16string& name) override {
        name = Widen(path_);
        return Status::Ok;
    }

private:
    std::string path_;
};

}  // namespace

CDesktopBench::CDesktopBench(CDeviceDescription device, std::optional<std::string> projectDir, IUiServices& ui,
                             CDesktopHooks hooks, CSimRunOptions run)
    : ui_(ui), hooks_(std::move(hooks)), host_(CBenchHost::Create(std::move(device))) {
    host_->SetProjectFolder(std::move(projectDir));
    host_->onCall = [this](const CStimCall& call) {
        if (hooks_.stimCall) hooks_.stimCall(call);
    };
    // Names in a testbench resolve against the project folder; without one, the folder the app started in.
    if (run.dataFolder.empty()) run.dataFolder = CurrentDirectory();
    if (!run.outputFolder.empty()) run.outputFolder = AbsolutePath(run.outputFolder);
    simulator_ = std::make_shared<CSimStimCtrl>(host_, std::move(run));
    run_ = std::make_unique<CRunSession>(*simulator_, *host_);
    stimCtrl_ = std::make_shared<CRunStimCtrl>(simulator_, host_->StimCtrl(), *run_);
    shell_ = std::make_shared<CDesktopShell>(*this);
}

CDesktopBench::~CDesktopBench() {
    if (component_) {
        component_->ClearAskOnClose();  // the window asked already, or there is no one left to ask
        Release();
    }
}

bool CDesktopBench::Embed() {
    if (component_) return true;
    return BringUp(false);
}

bool CDesktopBench::EmbedFromWorkspace(WorkspaceStreams streams) {
    Release();
    host_->Streams() = std::move(streams);
    return BringUp(true);
}

WorkspaceStreams CDesktopBench::SaveWorkspace() {
    if (component_) {
        // A storage that refuses a stream costs the workspace that stream, not its save.
        component_->Save(shell_, true);
        component_->SaveCompleted(nullptr);
    }
    return host_->Streams();
}

bool CDesktopBench::BringUp(bool restore) {
    component_ = CPulsebookDlg::Create(ui_);
    component_->Dialog().onNothingLoaded = [this](const std::string& chosen) {
        if (hooks_.nothingLoaded) hooks_.nothingLoaded(chosen);
    };
    // The workspace first: what it restores waits for Initialize, once the pages exist.
    if (restore)
        component_->Load(shell_);
    else
        component_->InitNew(shell_);
    component_->AttachHost(shell_);
    component_->OnDeviceChanged(0);
    component_->SetCloseCallback(std::make_shared<CCloseCallback>([this] {
        ++closeCallbacks_;
        if (hooks_.closeCallback) hooks_.closeCallback();
    }));
    if (Failed(component_->Initialize(nullptr, stimCtrl_))) {
        Release();
        return false;
    }
    return true;
}

void CDesktopBench::Release() {
    if (!component_) return;
    // Released only after the detach has returned: the component is still at work inside it.
    const std::shared_ptr<CPulsebookDlg> component = component_;
    component->WindowDestroyed();
    component->DetachHost();
    component_.reset();
}

void CDesktopBench::ChangeDevice(CDeviceDescription device) {
    host_->ChangeDevice(std::move(device));
    if (component_) component_->OnDeviceChanged(0);
}

void CDesktopBench::RaiseHostEvent(unsigned code) { shell_->Raise(code); }

Status CDesktopBench::WorkbookMode(unsigned mode) {
    if (!component_) return Status::Fail;
    const Status status = component_->SetWorkbookModeParam(mode, nullptr);
    FollowWorkbookFolder();
    return status;
}

Status CDesktopBench::OpenWorkbook(const std::string& path) {
    if (!component_) return Status::Fail;
    const Status status = component_->SetWorkbookModeParam(kWorkbookOpenPath, std::make_shared<CFileSource>(path));
    FollowWorkbookFolder();
    return status;
}

void CDesktopBench::FollowWorkbookFolder() {
    if (!projectFollowsWorkbook_ || !component_) return;
    const std::string& path = component_->Module().workbook.path;
    if (path.empty()) return;
    const std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(path)).parent_path();
    host_->SetProjectFolder(folder.string());
}

bool CDesktopBench::QueryClose() { return !component_ || component_->QueryClose() == Status::Ok; }

}  // namespace pulsebook::desktop
