// pulsebook import: what the Advanced Operations dialog's Attach and
// Import/Merge buttons do with a chosen file, and a save of the workbook
// afterwards. Prints the attached KDX file's path.
#include <ostream>

#include "apps/cli/commands.h"
#include "component/advanced_ops.h"
#include "files/workbook_file.h"
#include "host/sim/sim_stim_ctrl.h"
#include "platform/file_io.h"

namespace pulsebook::cli {

namespace {

class CImportCommand : public CCommand {
public:
    CLI::App* Add(CLI::App& app) override {
        CLI::App* cmd = app.add_subcommand(
            "import",
            "Attach a KDX file, converting an older stimulus file first, or merge a file into an attached one");
        cmd->add_option("file", file_, "KDX file or older stimulus file (.sti, .ssti, .psti, .fsti)")->required();
        cmd->add_option("--into", into_, "Attach this KDX file first, then merge FILE into it")->type_name("FILE");
        cmd->add_option("--save", save_, "Save the workbook to this file afterwards (.sbs; -: to standard output)")
            ->type_name("FILE");
        return cmd;
    }

    int Run(CCommandContext& context) override;

private:
    std::string file_;  // a KDX file or an older stimulus file
    std::string into_;  // attached first, then `file_` merged into it; empty: `file_` is attached
    std::string save_;  // the workbook is saved here afterwards; empty: not saved
};

int CImportCommand::Run(CCommandContext& context) {
    if (RefusedAsOutput(save_,
                        {{file_, "file to import"}, {into_, "KDX file"}, {context.Options().deviceFile, "device file"}},
                        context.Err()))
        return kExitUsage;
    // The simulator compiles what is attached, and refuses a file that is no
    // testbench for the device, each error on its output window.
    CSimStimCtrl* ctrl = nullptr;
    CSession& session = context.EngineSession({}, ctrl);
    CPulsebookDlg& component = session.Component();
    CModule& module = component.Module();
    // Every name is held as taken from where the command started, as the component holds the files it attaches.
    const std::string file = AbsolutePath(file_);
    const std::string into = AbsolutePath(into_);
    const bool saveToOutput = save_ == kStandardOutput;
    const std::string save = saveToOutput ? std::string() : AbsolutePath(save_);

    CAdvancedOpsDlg ops(module, component.Dialog(), component.Converter(), session.Ui());
    bool ok = into.empty() ? ops.AttachChosen(file) : ops.AttachChosen(into) && ops.ImportChosen(file);
    const std::string& attached = module.workbook.attachedKdxPath;
    // The workbook's text is the payload when it goes to standard output.
    if (!attached.empty() && !saveToOutput) context.Out() << attached << "\n";
    // A conversion's KDX file is known only now.
    if (ok && RefusedAsOutput(save, attached, "attached KDX file", context.Err())) return kExitUsage;
    if (ok && !save.empty()) ok = SaveWorkbook(module, save);
    if (ok && saveToOutput) {
        CLargeTextWriter text(true);
        WriteWorkbookText(module, text);
        context.Out() << text.Text();
    }
    return ok ? kExitOk : kExitFailed;
}

}  // namespace

std::unique_ptr<CCommand> ImportCommand() { return std::make_unique<CImportCommand>(); }

}  // namespace pulsebook::cli
