// pulsebook script: reads a script from its file (or standard input for "-")
// and replays it; relative paths in it are taken from the script's folder.
#include <filesystem>
#include <iostream>

#include "apps/cli/commands.h"
#include "apps/cli/script_runner.h"
#include "platform/file_io.h"

namespace pulsebook::cli {

namespace {

class CScriptCommand : public CCommand {
public:
    CLI::App* Add(CLI::App& app) override {
        CLI::App* cmd = app.add_subcommand("script", "Replay a script of workbook edits and print the transcript");
        cmd->add_option("file", file_, "Script file (- for standard input)")->required()->type_name("FILE");
        return cmd;
    }
    bool OnDevice() const override { return false; }
    int Run(CCommandContext& context) override;

private:
    std::string file_;  // "-": standard input
};

int CScriptCommand::Run(CCommandContext& context) {
    std::ostream& out = context.Out();
    std::ostream& err = context.Err();
    std::string folder;
    // A script is read as any input is: a FIFO, a device or a folder is refused, and its size is bounded.
    Result<std::string> text = file_ == "-" ? ReadStreamBounded(std::cin, "standard input") : ReadWholeFile(file_);
    if (!text) {
        err << "pulsebook: cannot read the script " << text.error().message << "\n";
        return kExitUsage;
    }
    if (file_ != "-") folder = std::filesystem::path(file_).parent_path().string();
    CScriptRunner runner(folder, out);
    return runner.Run(*text, err) == 0 ? kExitOk : kExitUsage;
}

}  // namespace

std::unique_ptr<CCommand> ScriptCommand() { return std::make_unique<CScriptCommand>(); }

}  // namespace pulsebook::cli
