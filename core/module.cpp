// Shared module state.
#include "core/module.h"

#include <filesystem>
#include <string>

namespace pulsebook {

// The reference points into the map or at one shared static list, so callers never hold a
// temporary. Using find keeps a lookup from adding an entry for an unknown kind.
const CSignalList& CSignalCatalog::Signals(unsigned kind) const {
    static const CSignalList empty;
    auto it = signalLists.find(kind);
    return it == signalLists.end() ? empty : it->second;
}

// Folders in `path` are dropped: with project "/p", "sub/a.txt" gives "/p/a.txt".
std::optional<std::string> CPageServices::ProjectPathOf(const std::string& path) const {
    const auto dir = ProjectDirectory();
    if (!dir) return std::nullopt;
    return (std::filesystem::path(*dir) / std::filesystem::path(path).filename()).string();
}

namespace {
// The project directory as the start of the paths inside it, ending in the
// separator the directory itself uses.
std::string FolderPrefix(const std::string& dir) {
    // An empty directory stays empty, because adding a separator would turn relative names into
    // paths from the root.
    if (dir.empty() || dir.back() == '/' || dir.back() == '\\') return dir;
    // One forward slash anywhere decides for '/': "C:\w" gets a backslash, "C:/w\x" gets '/'.
    const bool backslashes = dir.find('\\') != std::string::npos && dir.find('/') == std::string::npos;
    return dir + (backslashes ? '\\' : '/');
}
}  // namespace

std::string CPageServices::ProjectRelative(const std::string& path) const {
    const auto dir = ProjectDirectory();
    if (!dir) return path;
    const std::string prefix = FolderPrefix(*dir);
    // The match is by exact text. The prefix's closing separator keeps "/p/ab" from counting as
    // inside "/p/a", and the strict size test keeps the result from being empty.
    if (!prefix.empty() && path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
        return path.substr(prefix.size());
    return path;
}

std::string CPageServices::ResolveInProject(const std::string& name) const {
    const auto dir = ProjectDirectory();
    // An absolute name must return here, since the join below is plain text concatenation.
    if (!dir || std::filesystem::path(name).is_absolute()) return name;
    return FolderPrefix(*dir) + name;
}

MsgAnswer ShowMessage(const CPageServices& services, std::string_view text, MsgIcon icon, MsgButtons buttons) {
    if (!services.ui) return MsgAnswer::Ok;
    return services.ui->MessageBox(services.messageOwner, std::string(text), kMessageTitle, icon, buttons);
}

void ShowFileError(const CPageServices& services, std::string_view text, const std::optional<Error>& reason) {
    if (!reason) {
        ShowMessage(services, text, MsgIcon::Error);
        return;
    }
    // This branch calls the window system directly, so it needs its own null check; the one above
    // relies on ShowMessage's.
    if (services.ui)
        services.ui->FileErrorBox(services.messageOwner, std::string(text), kMessageTitle, reason->message);
}

}  // namespace pulsebook
