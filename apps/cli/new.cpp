// pulsebook new: an empty workbook of the current format, as the component
// writes one: the dialog's New, then the workbook file's save under the name
// given. An existing file is kept unless --force says to replace it.
#include <filesystem>
#include <ostream>

#include "apps/cli/commands.h"
#include "apps/cli/discovery.h"
#include "files/workbook_file.h"

namespace pulsebook::cli {

CLI::App* AddNewCommand(CLI::App& app, CNewArgs& args) {
    CLI::App* cmd = app.add_subcommand("new", "Write an empty workbook of the current format");
    cmd->add_option("output", args.output, "Workbook file to write (.sbs)")->required();
    cmd->add_flag("--force", args.force, "Replace the file if it is there");
    return cmd;
}

int RunNew(CSession& session, const CNewArgs& args, std::ostream& err) {
    std::error_code ec;
    const auto type = std::filesystem::symlink_status(args.output, ec).type();
    if (!args.force && type != std::filesystem::file_type::not_found) {
        err << "pulsebook new: " << args.output << " is there already; --force replaces it\n";
        return kExitFailed;
    }
    CPulsebookDlg& component = session.Component();
    component.Dialog().NewCommand();
    return SaveWorkbook(component.Module(), args.output) ? kExitOk : kExitFailed;
}

}  // namespace pulsebook::cli
