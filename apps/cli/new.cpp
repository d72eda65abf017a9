// pulsebook new: an empty workbook of the current format, as the component
// writes one: the dialog's New, then the workbook file's save under the name
// given. An existing file is kept unless --force says to replace it.
#include <filesystem>
#include <ostream>

#include "apps/cli/commands.h"
#include "files/workbook_file.h"

namespace pulsebook::cli {

namespace {

class CNewCommand : public CCommand {
public:
    CLI::App* Add(CLI::App& app) override {
        CLI::App* cmd = app.add_subcommand("new", "Write an empty workbook of the current format");
        cmd->add_option("output", output_, "Workbook file to write (.sbs); - writes it to standard output")->required();
        cmd->add_flag("--force", force_, "Replace the file if it is there");
        return cmd;
    }
    int Run(CCommandContext& context) override;

private:
    std::string output_;
    bool force_ = false;  // replace a file that is there
};

int CNewCommand::Run(CCommandContext& context) {
    CSession& session = context.Session();
    std::ostream& err = context.Err();
    if (RefusedAsOutput(output_, context.Options().deviceFile, "device file", err)) return kExitUsage;
    CPulsebookDlg& component = session.Component();
    if (output_ == kStandardOutput) {
        component.Dialog().NewCommand();
        CLargeTextWriter text(true);
        WriteWorkbookText(component.Module(), text);
        context.Out() << text.Text();
        return kExitOk;
    }
    std::error_code ec;
    const auto type = std::filesystem::symlink_status(output_, ec).type();
    if (!force_ && type != std::filesystem::file_type::not_found) {
        err << "pulsebook new: " << output_ << " is there already; --force replaces it\n";
        return kExitFailed;
    }
    component.Dialog().NewCommand();
    return SaveWorkbook(component.Module(), output_) ? kExitOk : kExitFailed;
}

}  // namespace

std::unique_ptr<CCommand> NewCommand() { return std::make_unique<CNewCommand>(); }

}  // namespace pulsebook::cli
