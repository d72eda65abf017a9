#pragma once
// Runs scripts in this process, on the demo device, and gives back what a
// caller of `pulsebook script` gets: the status, the transcript and the error.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/cli/script_runner.h"
#include "platform/file_io.h"
#include "tests/support/fixture.h"

namespace pulsebook::test {

struct CScriptRun {
    int status = -1;
    std::string out, err;

    // The transcript lines that start with `prefix`, each ended by a line feed.
    std::string Only(const std::string& prefix) const {
        std::istringstream in(out);
        std::string line, kept;
        while (std::getline(in, line))
            if (line.rfind(prefix, 0) == 0) kept += line + "\n";
        return kept;
    }
};

// Runs a whole script text; `folder` is the script's folder as given.
inline CScriptRun RunScriptText(const std::string& text, const std::string& folder) {
    // The component moves the current folder (Apply with a project); each run
    // starts where the test started.
    const std::string cwd = CurrentDirectory();
    std::ostringstream out, err;
    CScriptRun run;
    {
        cli::CScriptRunner runner(folder, out);
        run.status = runner.Run(text, err);
    }
    SetCurrentDirectory(cwd);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// The script's first line is "device <demo8>" (line 1), so `body` starts at line 2.
inline CScriptRun RunScript(const std::string& body, const std::string& folder = {},
                            const std::string& device = DevicePath("demo8")) {
    return RunScriptText("device " + device + "\n" + body, folder);
}

// With the host's project first ("project <project>", then the device), so
// `body` starts at line 3.
inline CScriptRun RunProjectScript(const std::string& project, const std::string& body, const std::string& folder) {
    return RunScriptText("project " + project + "\ndevice " + DevicePath("demo8") + "\n" + body, folder);
}

// Lines, each ended by a line feed.
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// The title row of the cleared Asynch sheet, as `show cells` prints it.
inline std::string AsynchTitles() {
    return Lines({"cell 0,0: Fire", "cell 0,1: Pin / SFR", "cell 0,2: Action", "cell 0,3: Width", "cell 0,4: Units",
                  "cell 0,5: Comments / Message"});
}

}  // namespace pulsebook::test
