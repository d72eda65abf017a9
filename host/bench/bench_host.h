#pragma once
// The bench host: a complete host built from a device description. It is the
// fixture of the tests, the host of the command line and the host inside the
// desktop app.
//
// It records every call the component makes to the stimulus controller and
// the panel framework, can make chosen operations fail, can have an open
// project or none, and raises host events and device changes.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/bench/device_file.h"
#include "host/interfaces.h"

namespace pulsebook {

struct CStimCall {
    std::string method;  // "AttachKDXBuf", "AppendKDX", "AttachKDX", "DetachKDX", "DetachKDXBuf", "WriteSimMessage"
    std::string text;    // the text or path passed, UTF-8
};

class CBenchHost;

class CBenchStimCtrl : public IStimCtrl {
public:
    explicit CBenchStimCtrl(std::shared_ptr<CBenchHost> host) : host_(std::move(host)) {}
    Status GetStimNames(unsigned idType, std::shared_ptr<IEnumStimSignals>& names) override;
    Status AttachKDX(const std::u16string& file) override;
    Status AttachKDXBuf(std::u16string_view text) override;
    Status DetachKDX() override;
    Status DetachKDXBuf() override;
    Status AppendKDX(std::u16string_view text) override;
    Status IsKDXReservedWord(const std::u16string& token, int& reserved) override;
    Status IsPinOrSFR(const std::u16string& name, int& isPinOrSfr) override;
    Status GetSFRFieldType(const std::u16string& field, unsigned& type, unsigned& width) override;
    Status GetSFRType(const std::u16string& name, unsigned& type) override;
    Status GetSFRName(unsigned address, std::u16string& name) override;
    Status WriteSimMessage(const std::u16string& text) override;

private:
    std::shared_ptr<CBenchHost> host_;  // the controller keeps its host alive, never the reverse
};

// The host's panel-framework object: the one object handed to AttachHost.
class CBenchHost : public IHostServices,
                   public IPanelManager,
                   public IHostEventSource,
                   public IProjectNotify,
                   public IWorkspaceStorage,
                   public std::enable_shared_from_this<CBenchHost> {
public:
    static std::shared_ptr<CBenchHost> Create(CDeviceDescription device);
    static std::shared_ptr<CBenchHost> FromFile(const std::string& path);  // throws CDeviceFileError

    // ---- set-up and control ----
    const CDeviceDescription& Device() const { return device_; }
    // Replaces the device; when a component is attached it is told (OnDeviceChanged).
    void ChangeDevice(CDeviceDescription device);
    void SetHasDevice(bool has) { hasDevice_ = has; }
    void SetFailing(const std::string& operation, bool fail);
    bool IsFailing(const std::string& operation) const { return device_.failing.count(operation) != 0; }
    void SetProjectFolder(std::optional<std::string> folder) { projectFolder_ = std::move(folder); }
    const std::optional<std::string>& ProjectFolder() const { return projectFolder_; }
    void SetHasSymbolTable(bool has) { device_.hasSymbolTable = has; }
    void SetSymbols(std::vector<CSymbolEntry> symbols) { device_.symbols = std::move(symbols); }
    // Tells every advised sink of a host event (4 and 6: the program's symbols changed).
    void RaiseHostEvent(unsigned code, unsigned value = 0, unsigned extra = 0);

    // Brings a component up the way the IDE does: AttachHost, OnDeviceChanged,
    // Initialize with `stimCtrl` (the host's own controller when null).
    Status Embed(const ObjectPtr& component, std::shared_ptr<IStimCtrl> stimCtrl = nullptr);
    // The host's one stimulus controller (made on first use).
    std::shared_ptr<CBenchStimCtrl> StimCtrl();

    // ---- what the component did ----
    const std::vector<CStimCall>& Calls() const { return calls_; }
    std::vector<std::string> CallsOf(const std::string& method) const;
    std::vector<std::string> SimMessages() const { return CallsOf("WriteSimMessage"); }
    // Forgets the calls; an attached text stays attached.
    void ClearCalls();
    const std::vector<std::string>& PanelTitles() const { return panelTitles_; }
    void ClearPanelTitles() { panelTitles_.clear(); }
    int ClosePanelCount() const { return closePanelCount_; }
    int RefreshCount() const { return refreshCount_; }
    int AdvisedCount() const { return static_cast<int>(sinks_.size()); }
    // The attached testbench text (from AttachKDXBuf) while attached; null otherwise.
    // It is the text of the call that attached it: a testbench is held once.
    const std::string* AttachedBuffer() const;
    const std::optional<std::string>& AttachedFile() const { return attachedFile_; }
    std::map<std::u16string, std::string>& Streams() { return streams_; }

    // Called for each recorded call as it happens (the command line prints
    // them), for each panel title as it is set and for each close request.
    std::function<void(const CStimCall&)> onCall;
    // When set, a testbench that AttachKDXBuf is given goes here, during the
    // call, instead of being kept: the command line prints it and holds no
    // copy. The call is recorded with an empty text, and AttachedBuffer()
    // stays null.
    std::function<void(std::u16string_view text)> onAttachedText;
    std::function<void(const std::string& title)> onPanelTitle;
    std::function<void()> onClosePanel;

    // ---- IHostServices ----
    Status GetDevice(std::shared_ptr<IDevice>& device) override;
    Status GetSymbolSource(ObjectPtr& source) override;
    Status GetProject(std::shared_ptr<IProject>& project) override;
    Status SetPanelTitle(const std::shared_ptr<IPanelWindow>& panel, const std::u16string& title) override;
    // ---- IPanelManager ----
    Status ClosePanel(const std::shared_ptr<IPanelWindow>& panel) override;
    Status QueryPanelInfo(const std::shared_ptr<IPanelWindow>& panel, unsigned& info, unsigned flags) override;
    // ---- IHostEventSource ----
    Status Advise(const std::shared_ptr<IHostEventSink>& sink, unsigned cookie) override;
    Status Unadvise(const std::shared_ptr<IHostEventSink>& sink, unsigned cookie) override;
    // ---- IProjectNotify ----
    Status Refresh(unsigned what) override;
    // ---- IWorkspaceStorage ----
    Status ReadStream(const std::u16string& name, std::string& bytes) override;
    Status WriteStream(const std::u16string& name, const std::string& bytes) override;
    Status DeleteStream(const std::u16string& name) override;

private:
    friend class CBenchStimCtrl;
    explicit CBenchHost(CDeviceDescription device);
    void Record(const std::string& method, std::string text);
    const CSfrEntry* FindRegister(const std::string& name) const;

    CDeviceDescription device_;
    bool hasDevice_ = true;
    std::optional<std::string> projectFolder_;
    std::weak_ptr<CBenchStimCtrl> stimCtrl_;
    // Sinks are held weakly: the component holds the host, not the other way round.
    std::vector<std::weak_ptr<IHostEventSink>> sinks_;
    std::weak_ptr<IPanelControl> panel_;
    std::vector<CStimCall> calls_;
    std::vector<std::string> panelTitles_;
    int closePanelCount_ = 0;
    int refreshCount_ = 0;
    std::optional<size_t> attachedCall_;       // the AttachKDXBuf call in calls_ whose text is attached
    std::optional<std::string> attachedKept_;  // that text once ClearCalls forgot the call
    std::optional<std::string> attachedFile_;
    std::map<std::u16string, std::string> streams_;
};

// The words of the KDX language (the parser's own table), for highlighting.
const std::vector<std::string>& DefaultKdxReservedWords();

}  // namespace pulsebook
