// pulsebook script: reads a script from its file (or standard input for "-")
// and replays it; relative paths in it are taken from the script's folder.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "apps/cli/commands.h"
#include "apps/cli/script_runner.h"

namespace pulsebook::cli {

int RunScript(const CScriptArgs& args, std::ostream& out, std::ostream& err) {
    std::ostringstream text;
    std::string folder;
    if (args.file == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream in(args.file, std::ios::binary);
        if (!in) {
            err << "pulsebook: cannot read the script " << args.file << "\n";
            return kExitUsage;
        }
        text << in.rdbuf();
        folder = std::filesystem::path(args.file).parent_path().string();
    }
    CScriptRunner runner(folder, out);
    return runner.Run(text.str(), err) == 0 ? kExitOk : kExitUsage;
}

}  // namespace pulsebook::cli
