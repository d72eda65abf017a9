// The command line's component session.
#include "apps/cli/session.h"

#include <filesystem>
#include <ostream>

#include "platform/file_io.h"

namespace pulsebook::cli {

CSession::CSession(const CSessionOptions& options, std::ostream& err)
    : embedding_({.device = options.deviceFile,
                  .projectFolder = options.projectDir,
                  .answer = options.answer,
                  .systemClock = true,  // file headers carry the real time (or SOURCE_DATE_EPOCH)
                  .embed = false,       // embedded below, once what it shows is printed
                  .stimCtrl = options.stimCtrl},
                 [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); }),
      projectGiven_(options.projectDir.has_value()) {
    const bool quiet = options.quiet;
    Ui().onMessageBox = [&err, quiet](const RecordedMessageBox& box) {
        if (quiet && box.icon == MsgIcon::Information) return;
        err << "message: " << box.title << ": " << MsgIconName(box.icon) << ": " << OneLine(box.text) << "\n";
    };
    Host().onCall = [&err, quiet](const CStimCall& call) {
        if (call.method == "WriteSimMessage" && !quiet) err << "output: " << OneLine(call.text) << "\n";
    };
    // Before anything the component says: what follows may be what the warning foretold.
    for (const std::string& warning : Host().Device().warnings) err << "warning: " << OneLine(warning) << "\n";
    embedding_.Embed();
}

void CSession::FollowLoadedFile(const std::string& path) {
    if (projectGiven_ || path.empty()) return;
    Host().SetProjectFolder(std::filesystem::path(AbsolutePath(path)).parent_path().string());
}

}  // namespace pulsebook::cli
