#pragma once
// What the workbook fuzz targets hold every loaded workbook to: it builds its
// testbench, saves and fires its Asynch rows; the saved file loads again into
// a session that saves the same text and fires the same texts. A save writes
// what was read, or a second save (or a second fire) would differ.
#include <functional>
#include <string>
#include <vector>

#include "core/module.h"
#include "fuzz/fuzz_session.h"
#include "platform/ui/headless_ui.h"

namespace pulsebook::fuzz {

// The boxes a load may show: the workbook file's refusals, the Asynch page's
// for a packet file a row names that cannot be opened, and the Register
// Injection page's notice for an older "Demand" row on a message register.
bool IsLoadMessage(const RecordedMessageBox& box);

// What a session made of one workbook file.
struct CWorkbookRun {
    bool loaded = false;
    std::vector<std::string> boxes;  // the texts of the boxes the load showed
    std::string testbench;           // the testbench text it built
    std::string saved;               // the file a save wrote
    std::vector<std::string> fired;  // the texts the Asynch rows' Fire cells appended, row by row
    bool operator==(const CWorkbookRun&) const = default;
};

// The process's one session for the workbook targets, built on first use.
CFuzzSession& SharedSession();

// Loads `from` into `session`, new (as made, or as the last run left it);
// when it loads, hands the module to `loaded` (a target's own checks), builds
// the testbench, saves to `to` and fires the Asynch rows; then resets the
// session (CFuzzSession::Reset). `mustLoad`: a refusal breaks the run.
CWorkbookRun RunWorkbook(CFuzzSession& session, const std::string& from, const std::string& to, bool mustLoad,
                         const std::function<void(CModule&)>& loaded = {});

// Loads the file `first` saved into `session` (saving to `to`) and
// holds the two runs to the same text and fired texts.
void CheckReload(CFuzzSession& session, const CWorkbookRun& first, const std::string& savedPath, const std::string& to);

}  // namespace pulsebook::fuzz
