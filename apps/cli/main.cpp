// pulsebook: the command line over the component and the bench host.
//
// Standard output carries only the payload of a command; message boxes and
// the host's output-window lines go to standard error, one line each (the
// script command's payload is the transcript of them all). Where
// the component reports a file it could not read or write, the system's
// reason follows its message on a line of its own. Standard output is checked
// once the last of it is written: a payload that did not arrive whole is a
// failure. Whatever goes wrong ends in one line and status 1, never an abort.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <new>

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "apps/cli/commands.h"
#include "apps/cli/conventions.h"
#include "apps/cli/discovery.h"
#include "platform/file_io.h"
#include "apps/cli/vcd.h"
#include "resources/version.h"

using namespace pulsebook;
using namespace pulsebook::cli;

namespace {

// The component's own error messages stay as they are ("Error loading
// Stimulus Workbook."); the reason the file layer gave comes after the box
// that carries it, and after no other.
void TellFileReasons(CSession& session) {
    session.Ui().onMessageBox = [shown = session.Ui().onMessageBox](const RecordedMessageBox& box) {
        if (shown) shown(box);
        if (!box.reason.empty()) std::cerr << "pulsebook: " << OneLine(box.reason) << "\n";
    };
}

// With a standard stream closed, the next file opened would take its number
// and be sent what is meant for the stream. A closed one is held by /dev/null
// opened for reading: no file takes its place, and writing to it still fails,
// so a closed standard output is reported as any other that cannot be written.
void HoldClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = ::open("/dev/null", O_RDONLY | O_NOCTTY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

// Standard output as the commands write it: buffered and written with
// write(2), keeping the system's reason of the first write that failed (a
// stdio stream has long forgotten it by the time the last write is checked).
// After a failure nothing more is written.
class COutputBuffer : public std::streambuf {
public:
    explicit COutputBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    int Error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (!Drain()) return traits_type::eof();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    int sync() override { return Drain() ? 0 : -1; }
    // A text larger than the buffer is written as it stands, not copied through it.
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        if (count < static_cast<std::streamsize>(sizeof buffer_)) return std::streambuf::xsputn(text, count);
        if (!Drain() || !WriteAll(text, text + count)) return 0;
        return count;
    }

private:
    bool WriteAll(const char* p, const char* end) {
        while (p < end && error_ == 0) {
            const ssize_t n = ::write(fd_, p, static_cast<size_t>(end - p));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                error_ = n < 0 ? errno : EIO;
            else
                p += n;
        }
        return error_ == 0;
    }
    bool Drain() {
        WriteAll(pbase(), pptr());
        setp(buffer_, buffer_ + sizeof buffer_);
        return error_ == 0;
    }

    int fd_;
    int error_ = 0;
    char buffer_[64 * 1024];
};

// Status 1 with a message when standard output did not take all it was given.
int FinishStandardOutput(int status, const COutputBuffer& buffer) {
    std::cout.flush();
    if (buffer.Error() == 0 && std::cout) return status;
    std::cerr << "pulsebook: cannot write standard output: "
              << (buffer.Error() != 0 ? std::strerror(buffer.Error()) : "write error") << "\n";
    return kExitFailed;
}

// An output that names one of the inputs (by any path or link) would be
// overwritten by what is made from it: refused before anything is read.
bool RefusedAsOutput(const std::string& output, const std::string& input, const char* what) {
    if (output.empty() || !SameFile(output, input)) return false;
    std::cerr << "pulsebook: the output " << output << " is the " << what << " " << input
              << " itself; it would be overwritten\n";
    return true;
}

int Run(int argc, char** argv) {
    CLI::App app{"Pulsebook: stimulus workbooks for microcontroller simulation", "pulsebook"};
    app.set_version_flag("-V,--version", VersionText(), "Print the version, the workbook format and the libraries");
    app.require_subcommand(0, 1);  // a missing or unknown command is told by ParseCommandLine

    CSessionOptions options;
    std::string answer;
    auto addCommon = [&](CLI::App* cmd) {
        cmd->add_option("--device", options.deviceFile, "Device description file (JSON)")
            ->type_name("FILE")
            ->required()
            ->check(ExistingFileArgument());
        cmd->add_option("--project", options.projectDir,
                        "Folder of the open project (relative names in workbooks resolve there)")
            ->type_name("DIR")
            ->check(ExistingFolderArgument());
        cmd->add_option("--answer", answer, "Answer every question box with no or cancel (default: yes / OK)")
            ->type_name("yes|no|cancel")
            ->check(OneOf({"yes", "no", "cancel"}));
        cmd->add_flag("-q,--quiet", options.quiet,
                      "Leave out the information lines on standard error (notices, output window)");
    };

    CGenerateArgs generate;
    CLI::App* generateCmd = app.add_subcommand("generate", "Generate the testbench of a workbook");
    generateCmd->add_option("workbook", generate.workbook, "Workbook file (.sbs) or scenario file (.stc)")->required();
    generateCmd->add_option("-o,--output", generate.output, "Write a KDX file (-: its text to standard output)")
        ->type_name("FILE");
    addCommon(generateCmd);

    CFireArgs fire;
    CLI::App* fireCmd = app.add_subcommand("fire", "Fire rows of the Asynch sheet and print what is appended");
    fireCmd->add_option("workbook", fire.workbook, "Workbook file (.sbs) or scenario file (.stc)")->required();
    fireCmd->add_option("--row", fire.rows, "Data row to fire, from 1 (repeatable, fired in order)")
        ->required()
        ->check(WholeNumberFromOne());
    fireCmd->add_option("--times", fire.times, "Repeat the whole sequence this many times")->check(WholeNumberFromOne())
        ->capture_default_str();
    addCommon(fireCmd);

    CResaveArgs resave;
    CLI::App* resaveCmd = app.add_subcommand("resave", "Load a workbook and save it in the current format");
    resaveCmd->add_option("input", resave.input, "Workbook (.sbs) or scenario file (.stc) to read")->required();
    resaveCmd->add_option("output", resave.output, "Workbook to write")->required();
    addCommon(resaveCmd);

    CImportArgs import;
    CLI::App* importCmd = app.add_subcommand(
        "import", "Attach a KDX file, converting an older stimulus file first, or merge a file into an attached one");
    importCmd->add_option("file", import.file, "KDX file or older stimulus file (.sti, .ssti, .psti, .fsti)")
        ->required();
    importCmd->add_option("--into", import.into, "Attach this KDX file first, then merge FILE into it");
    importCmd->add_option("--save", import.save, "Save the workbook to this file afterwards (.sbs)");
    addCommon(importCmd);

    CScriptArgs script;
    CLI::App* scriptCmd = app.add_subcommand("script", "Replay a script of workbook edits and print the transcript");
    scriptCmd->add_option("file", script.file, "Script file (- for standard input)")->required();
    CSignalsArgs signals;
    CLI::App* signalsCmd = AddSignalsCommand(app, signals);
    addCommon(signalsCmd);
    CNewArgs created;
    CLI::App* newCmd = AddNewCommand(app, created);
    addCommon(newCmd);
    CCheckArgs check;
    CLI::App* checkCmd = AddCheckCommand(app, check);
    addCommon(checkCmd);

    CVcdCommands vcd(app, addCommon);

    if (const auto status = ParseCommandLine(app, argc, argv, std::cout, std::cerr)) return *status;
    if (scriptCmd->parsed()) return RunScript(script, std::cout, std::cerr);
    if (answer == "no") options.answer = MsgAnswer::No;
    if (answer == "cancel") options.answer = MsgAnswer::Cancel;
    if (generateCmd->parsed() && (RefusedAsOutput(generate.output, generate.workbook, "workbook") ||
                                  RefusedAsOutput(generate.output, options.deviceFile, "device file")))
        return kExitUsage;
    if (resaveCmd->parsed() && RefusedAsOutput(resave.output, options.deviceFile, "device file")) return kExitUsage;

    try {
        CSession session(options, std::cerr);
        TellFileReasons(session);
        if (generateCmd->parsed()) return RunGenerate(session, generate, std::cout);
        if (fireCmd->parsed()) return RunFire(session, fire, std::cout);
        if (resaveCmd->parsed()) return RunResave(session, resave);
        if (importCmd->parsed()) return RunImport(session, import, std::cout);
        if (signalsCmd->parsed()) return RunSignals(session, signals, std::cout);
        if (newCmd->parsed()) return RunNew(session, created, std::cerr);
        if (checkCmd->parsed()) return RunCheck(session, check, std::cout);
        if (auto status = vcd.Run(session, std::cout, std::cerr)) return *status;
    } catch (const CDeviceFileError& e) {
        std::cerr << "pulsebook: " << e.what() << "\n";
        return kExitUsage;
    }
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    HoldClosedStandardStreams();
    // Past the file-size limit a write fails and is reported, standard output's
    // as any other, instead of the process being ended without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    static COutputBuffer output(STDOUT_FILENO);
    std::streambuf* const stdioOutput = std::cout.rdbuf(&output);
    int status = kExitFailed;
    try {
        status = Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "pulsebook: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "pulsebook: " << OneLine(e.what()) << "\n";
    } catch (...) {
        std::cerr << "pulsebook: unexpected error\n";
    }
    status = FinishStandardOutput(status, output);
    std::cout.rdbuf(stdioOutput);
    return status;
}
