#pragma once
// CBenchEmbedding: a component brought up on the bench host the way the IDE
// brings it up, with headless UI services, and let go of the way the IDE lets
// go of it. The command line, the tests, the benchmarks and the fuzz targets
// all embed the component through it.
//
// The bench host sits below the component, so the embedding never names the
// component's class: a factory makes it, and the embedding speaks to it only
// through the host interfaces (IPanelControl, IKDXBuilderDlg, IUnattendedClose).
// A front end that needs the component's own class asks As<T>().
//
// The embedding owns the component, and the UI services the component holds
// a reference to, so the component never outlives them. Front ends reach the
// component through As<T>() and do not keep it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "host/bench/bench_host.h"
#include "host/bench/device_file.h"
#include "host/interfaces.h"
#include "platform/ui/headless_ui.h"

namespace pulsebook {

// Makes the component, holding on to `ui` for its whole life.
using ComponentFactory = std::function<ObjectPtr(IUiServices& ui)>;
// Makes the stimulus controller the component is embedded with, on the bench
// host (whose device facts and output window it may use).
using StimCtrlFactory = std::function<std::shared_ptr<IStimCtrl>(const std::shared_ptr<CBenchHost>& host)>;

struct CBenchEmbeddingOptions {
    // The device: its description, or the path of a device file to read it from.
    std::variant<CDeviceDescription, std::string> device;
    std::optional<std::string> projectFolder = std::nullopt;  // the open project; none without
    std::optional<MsgAnswer> answer = std::nullopt;           // for every question box; OK / Yes when unset
    bool systemClock = false;                                 // the machine's time instead of the fixed test clock
    bool embed = true;                                        // false: created only; the caller embeds with Embed()
    // The controller to embed with; the bench host's own recording one when unset.
    StimCtrlFactory stimCtrl = nullptr;
};

class CBenchEmbedding {
public:
    // Throws CDeviceFileError when the device file cannot be read.
    CBenchEmbedding(CBenchEmbeddingOptions options, const ComponentFactory& makeComponent);
    ~CBenchEmbedding() { Release(); }
    CBenchEmbedding(const CBenchEmbedding&) = delete;
    CBenchEmbedding& operator=(const CBenchEmbedding&) = delete;

    // AttachHost, OnDeviceChanged, Initialize (CBenchHost::Embed); the status of Initialize.
    Status Embed();
    // Lets go of the component now, as the IDE does: the host says no one is
    // there to answer (IUnattendedClose), so nothing asks to save; detaches it
    // (DetachHost) when it was embedded; and drops the embedding's reference.
    // The destructor does the same; a second Release does nothing.
    void Release();

    // The component as one of its classes or interfaces; null when it is not
    // one, or has been released.
    template <class T>
    T* As() const {
        return Query<T>(component_).get();
    }

    CHeadlessUi& Ui() { return ui_; }
    CBenchHost& Host() { return *host_; }
    // The controller the component is (or will be) embedded with.
    const std::shared_ptr<IStimCtrl>& StimCtrl() const { return stimCtrl_; }
    const std::shared_ptr<CBenchHost>& HostPtr() const { return host_; }

private:
    CHeadlessUi ui_;  // declared first: it outlives the component
    std::shared_ptr<CBenchHost> host_;
    std::shared_ptr<IStimCtrl> stimCtrl_;
    ObjectPtr component_;
    bool embedded_ = false;
};

}  // namespace pulsebook
