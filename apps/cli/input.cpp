// Loading a command's input file. The suffix decides, without regard to
// case: scripts name files as their file systems spell them. "-" is standard
// input, read as a file is: bounded, and refused with the reason past the
// limit.
#include "apps/cli/input.h"

#include <iostream>

#include "files/workbook_file.h"
#include "platform/file_io.h"

namespace pulsebook::cli {

bool IsScenarioFile(const std::string& path) {
    constexpr std::string_view suffix = ".stc";
    if (path.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        const char c = path[path.size() - suffix.size() + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != suffix[i]) return false;
    }
    return true;
}

bool LoadInput(CSession& session, const std::string& path) {
    CPulsebookDlg& component = session.Component();
    if (path == kStandardInput) {
        Result<std::string> text = ReadStreamBounded(std::cin, kStandardInputName);
        if (!text) {
            session.Ui().FileErrorBox(nullptr, workbook_messages::kErrLoading, kMessageTitle, text.error().message);
            return false;
        }
        CLineReader in(std::move(*text));
        return LoadWorkbookFrom(component.Module(), in, {}, kStandardInputName);
    }
    session.FollowLoadedFile(path);
    if (IsScenarioFile(path)) return component.LoadScenarioFile(path);
    return LoadWorkbook(component.Module(), path);
}

}  // namespace pulsebook::cli
