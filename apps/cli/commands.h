#pragma once
// The pulsebook commands. Each is one class: it adds its arguments and
// options to the command line, and runs when it is the one parsed, returning
// the process exit status: 0 done, 1 the operation failed or produced
// nothing, 2 bad usage. A new command is one more class and one more line in
// the list main.cpp keeps.
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>

#include <CLI/CLI.hpp>

#include "apps/cli/session.h"
#include "host/sim/sim_stim_ctrl.h"
#include "platform/result.h"

namespace pulsebook::cli {

enum ExitCode : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// "-o -": the file's text goes to standard output, its header naming it so.
inline constexpr const char* kStandardOutput = "-";
inline constexpr const char* kStandardOutputName = "(standard output)";

// What a command runs with: standard output for its payload, standard error
// for everything else, and the component on the bench host, made with the
// device the common options name when first asked for (so that a command can
// refuse its arguments before the device file is read).
class CCommandContext {
public:
    CCommandContext(const CSessionOptions& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err) {}

    const CSessionOptions& Options() const { return options_; }
    // Throws CDeviceFileError when the device file cannot be read.
    CSession& Session();
    // The same, the component embedded with the controller `stimCtrl` makes
    // (when this is the first call: the session is made once).
    CSession& Session(const StimCtrlFactory& stimCtrl);
    // The session on the simulation host (the engine's controller), made
    // with `options`. Where --quiet leaves out the output window, the errors
    // of a refused testbench still go to standard error, "pulsebook: ERROR".
    CSession& EngineSession(const CSimRunOptions& options, CSimStimCtrl*& controller);
    // True when the session showed an error box: the command did not succeed, whatever it returns.
    bool ErrorShown();
    std::ostream& Out() { return out_; }
    std::ostream& Err() { return err_; }

private:
    const CSessionOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    std::optional<CSession> session_;
};

class CCommand {
public:
    virtual ~CCommand() = default;
    // Adds the command with its own arguments and options to `app`.
    virtual CLI::App* Add(CLI::App& app) = 0;
    // A command on a device takes the common options too (--device, --project,
    // --answer, --quiet), after its own.
    virtual bool OnDevice() const { return true; }
    virtual int Run(CCommandContext& context) = 0;
};

std::unique_ptr<CCommand> GenerateCommand();
std::unique_ptr<CCommand> FireCommand();
std::unique_ptr<CCommand> ResaveCommand();
std::unique_ptr<CCommand> ImportCommand();
// Builds its own component (the script names the device): not on a device.
std::unique_ptr<CCommand> ScriptCommand();
std::unique_ptr<CCommand> SignalsCommand();
std::unique_ptr<CCommand> NewCommand();
std::unique_ptr<CCommand> CheckCommand();
std::unique_ptr<CCommand> VcdCommand();
std::unique_ptr<CCommand> VcdImportCommand();
std::unique_ptr<CCommand> RunCommand();
// pulsebook help [COMMAND]: the program's help, or one command's.
std::unique_ptr<CCommand> HelpCommand();

// An output that names `input` (by any path or link) would be overwritten by
// what is made from it: true, and said on `err`, before anything is read.
bool RefusedAsOutput(const std::string& output, const std::string& input, const char* what, std::ostream& err);

// The system's reason of a failed read or write of `path`, without the name
// the file layer puts before it ("Permission denied").
std::string ReasonOf(const Error& error, const std::string& path);

// One input of a command and what the user calls it ("workbook", "device file", ...).
struct CCommandInput {
    const std::string& path;
    const char* what;
};

// The same check of one output against every input of a command: the first
// input it names is said on `err`.
bool RefusedAsOutput(const std::string& output, std::initializer_list<CCommandInput> inputs, std::ostream& err);

}  // namespace pulsebook::cli
