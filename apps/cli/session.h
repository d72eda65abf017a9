#pragma once
// One run of the component on the bench host, as the command line drives it:
// headless UI services whose message boxes and the host's output lines go to
// standard error, one line each.
#include <iosfwd>
#include <optional>
#include <string>

#include "component/pulsebook_dlg.h"
#include "core/kdx_text.h"  // OneLine: what a session prints stays on one line
#include "host/bench/bench_embedding.h"
#include "platform/ui/headless_ui.h"

namespace pulsebook::cli {

struct CSessionOptions {
    std::string deviceFile;
    std::optional<std::string> projectDir;
    std::optional<MsgAnswer> answer;     // for every question box; default OK / Yes
    bool quiet = false;                  // information boxes and output-window lines are not printed
    StimCtrlFactory stimCtrl = nullptr;  // the controller to embed with; the bench host's recording one when unset
};

class CSession {
public:
    // Throws CDeviceFileError when the device file cannot be read.
    CSession(const CSessionOptions& options, std::ostream& err);

    CHeadlessUi& Ui() { return embedding_.Ui(); }
    CBenchHost& Host() { return embedding_.Host(); }
    CPulsebookDlg& Component() { return *embedding_.As<CPulsebookDlg>(); }
    const std::shared_ptr<IStimCtrl>& StimCtrl() const { return embedding_.StimCtrl(); }
    // Without --project the folder of the workbook or scenario file being
    // loaded is the project folder, as the desktop makes it: the names the
    // file gives (packet and data files, its KDX file) are found beside it.
    void FollowLoadedFile(const std::string& path);

private:
    CBenchEmbedding embedding_;
    bool projectGiven_ = false;
};

}  // namespace pulsebook::cli
