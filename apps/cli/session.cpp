// The command line's component session.
#include "apps/cli/session.h"

#include <ostream>

namespace pulsebook::cli {

std::string OneLine(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' || text[i] == '\r')
            out += "\\n";
        else
            out += text[i];
    }
    return out;
}

CSession::CSession(const CSessionOptions& options, std::ostream& err) {
    host_ = CBenchHost::FromFile(options.deviceFile);
    host_->SetProjectFolder(options.projectDir);
    ui_.SetDefaultAnswer(options.answer);
    ui_.UseSystemClock(true);  // file headers carry the real time (or SOURCE_DATE_EPOCH)
    ui_.onMessageBox = [&err](const RecordedMessageBox& box) {
        err << "message: " << box.title << ": " << MsgIconName(box.icon) << ": " << OneLine(box.text) << "\n";
    };
    host_->onCall = [&err](const CStimCall& call) {
        if (call.method == "WriteSimMessage") err << "output: " << OneLine(call.text) << "\n";
    };
    component_ = CPulsebookDlg::Create(ui_);
    host_->Embed(component_);
}

CSession::~CSession() {
    // The host lets go of the panel the way the IDE does: the window goes, then
    // the host detaches.
    component_->ClearAskOnClose();
    component_->WindowDestroyed();
    component_->DetachHost();
}

}  // namespace pulsebook::cli
