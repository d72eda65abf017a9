// The load, save and reload of a workbook the fuzz targets share, with the
// checks each step must pass. A run saves before it fires, and both runs of a
// file fire in the same order, so message counters and packet files stand
// alike in both.
//
// The testbenches of the two runs are built (their generators see every
// loaded row) but not compared: the file keeps
// some cells apart from its own record ends with a blank ("--" saves as
// "-- "), so a testbench may differ by design where the saved text may not.
#include "fuzz/fuzz_round_trip.h"

#include <algorithm>
#include <set>

#include "core/testbench.h"
#include "files/workbook_file.h"
#include "fuzz/fuzz_session.h"
#include "platform/file_io.h"
#include "sheets/asynch/asynch_page.h"
#include "sheets/injection/injection_page.h"

namespace pulsebook::fuzz {

namespace {

// Enough rows to fire every row of any seed; a fuzzed section may have thousands.
constexpr int kMaxFiredRows = 64;

std::string Lines(const std::vector<std::string>& texts) {
    std::string all;
    for (const auto& t : texts) all += t + "\n----\n";
    return all;
}

}  // namespace

bool IsLoadMessage(const RecordedMessageBox& box) {
    static const std::set<std::string> texts = {
        workbook_messages::kErrLoading,
        workbook_messages::kErrNotWorkbook,
        workbook_messages::kErrFormat,
        workbook_messages::kErrDevice,
    };
    static const std::string migrated = CRegInjectionPage::MigrationMessage("");
    const bool notice = box.icon == MsgIcon::Information && box.text.size() > migrated.size() &&
                        box.text.compare(box.text.size() - migrated.size(), migrated.size(), migrated) == 0;
    return box.title == "Stimulus" &&
           (texts.count(box.text) || box.text.rfind("Failed to open file ", 0) == 0 || notice);
}

CFuzzSession& SharedSession() {
    static CFuzzSession session;
    return session;
}

CWorkbookRun RunWorkbook(CFuzzSession& session, const std::string& from, const std::string& to, bool mustLoad,
                         const std::function<void(CModule&)>& loaded) {
    session.RememberNewState();
    // Reset when the run ends rather than before it starts: the memory a run
    // takes is given back within the same run, so libFuzzer sees no run that
    // mallocs more than it frees (each such run it repeats to look for leaks).
    struct CResetOnExit {
        CFuzzSession& session;
        ~CResetOnExit() { session.Reset(); }
    } resetOnExit{session};
    CModule& module = session.Module();
    CWorkbookRun run;
    run.loaded = LoadWorkbook(module, from);
    for (const auto& box : session.ui.Boxes()) {
        if (!IsLoadMessage(box)) Broken("a load showed \"" + box.text + "\"");
        run.boxes.push_back(box.text);
    }
    if (!run.loaded) {
        if (mustLoad) Broken("a saved workbook does not load again");
        if (session.ui.Boxes().empty()) Broken("a workbook was refused without a message");
        return run;
    }
    if (loaded) loaded(module);
    run.testbench = BuildTestbenchText(module);
    if (!SaveWorkbook(module, to)) Broken("a loaded workbook cannot be saved");
    auto text = ReadWholeFile(to);
    if (!text) Broken("the saved workbook cannot be read");
    run.saved = std::move(*text);

    if (auto* asynch = dynamic_cast<CAsynchPage*>(module.Page(PageId::Asynch))) {
        const int rows = std::min(asynch->FilledRowCount(), kMaxFiredRows);
        for (int row = 1; row <= rows; ++row) {
            const size_t before = session.embedding.Host().CallsOf("AppendKDX").size();
            asynch->PressFire(row);
            const auto appended = session.embedding.Host().CallsOf("AppendKDX");
            run.fired.push_back(appended.size() > before ? appended.back() : std::string());
        }
    }
    return run;
}

void CheckReload(CFuzzSession& session, const CWorkbookRun& first, const std::string& savedPath,
                 const std::string& to) {
    const CWorkbookRun again = RunWorkbook(session, savedPath, to, true);
    if (again.saved != first.saved)
        Broken("a saved workbook does not save again as it was:\n" + first.saved + "\n----\n" + again.saved);
    if (again.fired != first.fired)
        Broken("the Asynch rows of a saved workbook fire otherwise:\n" + Lines(first.fired) + "====\n" +
               Lines(again.fired));
}

}  // namespace pulsebook::fuzz
