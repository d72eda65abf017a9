// Workbook files through the real component and its real pages: any input is
// either refused with one of the system's message boxes or loaded; a loaded workbook builds its
// testbench, saves, and its saved file loads again into the same saved text.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "core/testbench.h"
#include "files/workbook_file.h"
#include "fuzz/fuzz_session.h"
#include "platform/file_io.h"
#include "sheets/injection/injection_page.h"

using namespace pulsebook;

namespace {

// The boxes a load may show: the workbook file's refusals, the Asynch
// page's for a packet file a row names that cannot be opened, and the
// Register Injection page's notice for an older "Demand" row on a message register.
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

std::string LoadAndSave(const std::string& from, const std::string& to, bool mustLoad) {
    fuzz::CFuzzSession session;
    CModule& module = session.Module();
    const bool loaded = LoadWorkbook(module, from);
    for (const auto& box : session.ui.Boxes())
        if (!IsLoadMessage(box)) fuzz::Broken("a load showed \"" + box.text + "\"");
    if (!loaded) {
        if (mustLoad) fuzz::Broken("a saved workbook does not load again");
        if (session.ui.Boxes().empty()) fuzz::Broken("a workbook was refused without a message");
        return {};
    }
    BuildTestbenchText(module);
    if (!SaveWorkbook(module, to)) fuzz::Broken("a loaded workbook cannot be saved");
    auto text = ReadWholeFile(to);
    if (!text) fuzz::Broken("the saved workbook cannot be read");
    return *text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string input = fuzz::ScratchFile("input.sbs");
    static const std::string first = fuzz::ScratchFile("first.sbs");
    static const std::string second = fuzz::ScratchFile("second.sbs");
    fuzz::CCurrentDirectoryGuard cwd;
    fuzz::WriteScratch(input, data, size);

    const std::string saved = LoadAndSave(input, first, false);
    if (saved.empty()) return 0;
    const std::string again = LoadAndSave(first, second, true);
    if (again != saved) fuzz::Broken("a saved workbook does not save again as it was:\n" + saved + "\n----\n" + again);
    return 0;
}
