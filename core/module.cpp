// Shared module state.
#include "core/module.h"

#include <filesystem>
#include <string>

namespace pulsebook {

const CSignalList& CSignalCatalog::Signals(unsigned kind) const {
    static const CSignalList empty;
    auto it = signalLists.find(kind);
    return it == signalLists.end() ? empty : it->second;
}

std::optional<std::string> CPageServices::ProjectPathOf(const std::string& path) const {
    const auto dir = ProjectDirectory();
    if (!dir) return std::nullopt;
    return (std::filesystem::path(*dir) / std::filesystem::path(path).filename()).string();
}

MsgAnswer ShowMessage(const CPageServices& services, std::string_view text, MsgIcon icon, MsgButtons buttons) {
    if (!services.ui) return MsgAnswer::Ok;
    return services.ui->MessageBox(services.messageOwner, std::string(text), kMessageTitle, icon, buttons);
}

}  // namespace pulsebook
