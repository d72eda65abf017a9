// The bench embedding: builds the bench host and the headless UI services from
// the options, has the factory make the component and embeds it; at the end
// tells it that no one is there to answer, detaches it and lets it go.
#include "host/bench/bench_embedding.h"

#include <utility>

namespace pulsebook {

namespace {
std::shared_ptr<CBenchHost> MakeHost(std::variant<CDeviceDescription, std::string>& device) {
    if (auto* path = std::get_if<std::string>(&device)) return CBenchHost::FromFile(*path);
    return CBenchHost::Create(std::move(std::get<CDeviceDescription>(device)));
}
}  // namespace

CBenchEmbedding::CBenchEmbedding(CBenchEmbeddingOptions options, const ComponentFactory& makeComponent)
    : host_(MakeHost(options.device)) {
    host_->SetProjectFolder(std::move(options.projectFolder));
    stimCtrl_ = options.stimCtrl ? options.stimCtrl(host_) : host_->StimCtrl();
    ui_.SetDefaultAnswer(options.answer);
    ui_.UseSystemClock(options.systemClock);
    component_ = makeComponent(ui_);
    if (options.embed) Embed();
}

Status CBenchEmbedding::Embed() {
    embedded_ = true;
    return host_->Embed(component_, stimCtrl_);
}

void CBenchEmbedding::Release() {
    if (!component_) return;
    if (embedded_) {
        // As the IDE lets go: no one is there to answer, the window goes, the host detaches.
        if (auto unattended = Query<IUnattendedClose>(component_)) unattended->DontAskOnClose();
        if (auto window = Query<IPanelWindowGone>(component_)) window->WindowDestroyed();
        if (auto panel = Query<IPanelControl>(component_)) panel->DetachHost();
    }
    component_.reset();
}

}  // namespace pulsebook
