// The command line's component session.
#include "apps/cli/session.h"

#include <ostream>

namespace pulsebook::cli {

CSession::CSession(const CSessionOptions& options, std::ostream& err)
    : embedding_({.device = options.deviceFile,
                  .projectFolder = options.projectDir,
                  .answer = options.answer,
                  .systemClock = true,  // file headers carry the real time (or SOURCE_DATE_EPOCH)
                  .embed = false,       // embedded below, once what it shows is printed
                  .stimCtrl = options.stimCtrl},
                 [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); }) {
    const bool quiet = options.quiet;
    Ui().onMessageBox = [&err, quiet](const RecordedMessageBox& box) {
        if (quiet && box.icon == MsgIcon::Information) return;
        err << "message: " << box.title << ": " << MsgIconName(box.icon) << ": " << OneLine(box.text) << "\n";
    };
    Host().onCall = [&err, quiet](const CStimCall& call) {
        if (call.method == "WriteSimMessage" && !quiet) err << "output: " << OneLine(call.text) << "\n";
    };
    embedding_.Embed();
}

}  // namespace pulsebook::cli
