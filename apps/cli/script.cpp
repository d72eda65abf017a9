// pulsebook script: reads a script from its file (or standard input for "-")
// and replays it; relative paths in it are taken from the script's folder.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "apps/cli/commands.h"
#include "apps/cli/script_runner.h"

namespace pulsebook::cli {

namespace {

class CScriptCommand : public CCommand {
public:
    CLI::App* Add(CLI::App& app) override {
        CLI::App* cmd = app.add_subcommand("script", "Replay a script of workbook edits and print the transcript");
        cmd->add_option("file", file_, "Script file (- for standard input)")->required();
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
    std::ostringstream text;
    std::string folder;
    if (file_ == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream in(file_, std::ios::binary);
        if (!in) {
            err << "pulsebook: cannot read the script " << file_ << "\n";
            return kExitUsage;
        }
        text << in.rdbuf();
        folder = std::filesystem::path(file_).parent_path().string();
    }
    CScriptRunner runner(folder, out);
    return runner.Run(text.str(), err) == 0 ? kExitOk : kExitUsage;
}

}  // namespace

std::unique_ptr<CCommand> ScriptCommand() { return std::make_unique<CScriptCommand>(); }

}  // namespace pulsebook::cli
