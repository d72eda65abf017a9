// pulsebook: the command line over the component and the bench host.
//
// Standard output carries only the payload of a command; message boxes and
// the host's output-window lines go to standard error, one line each (the
// script command's payload is the transcript of them all). Where
// the component reports a file it could not read or write, the system's
// reason follows its message on a line of its own. Standard output is checked
// once the last of it is written: a payload that did not arrive whole is a
// failure. Whatever goes wrong ends in one line and status 1, never an abort.
// No status but 0 goes without a line on standard error, and a run that
// showed an error box does not end with 0.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "apps/cli/commands.h"
#include "apps/cli/conventions.h"
#include "platform/memory.h"
#include "resources/version.h"

using namespace pulsebook;
using namespace pulsebook::cli;

namespace {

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

// Standard error as the commands write it, counting what they write: a
// failure that said nothing is told so rather than passing without a word.
class CCountingBuffer : public std::streambuf {
public:
    explicit CCountingBuffer(std::streambuf* to) : to_(to) {}
    size_t Count() const { return count_; }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        ++count_;
        return to_->sputc(traits_type::to_char_type(c));
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        count_ += static_cast<size_t>(count);
        return to_->sputn(text, count);
    }
    int sync() override { return to_->pubsync(); }

private:
    std::streambuf* to_;
    size_t count_ = 0;
};

// The commands, in the order the help lists them.
std::vector<std::unique_ptr<CCommand>> Commands() {
    std::vector<std::unique_ptr<CCommand>> commands;
    commands.push_back(GenerateCommand());
    commands.push_back(FireCommand());
    commands.push_back(ResaveCommand());
    commands.push_back(ImportCommand());
    commands.push_back(ScriptCommand());
    commands.push_back(SignalsCommand());
    commands.push_back(NewCommand());
    commands.push_back(CheckCommand());
    commands.push_back(VcdCommand());
    commands.push_back(VcdImportCommand());
    commands.push_back(RunCommand());
    commands.push_back(HelpCommand());
    return commands;
}

// The options of every command on a device; --answer as typed, until parsed.
struct CCommonArgs {
    CSessionOptions options;
    std::string answer;
};

void AddCommonOptions(CLI::App& cmd, CCommonArgs& common) {
    cmd.add_option("--device", common.options.deviceFile, "Device description file (JSON)")
        ->type_name("FILE")
        ->required()
        ->check(ExistingFileArgument());
    cmd.add_option("--project", common.options.projectDir,
                   "Folder of the open project, where names in workbooks resolve (default: the workbook's folder)")
        ->type_name("DIR")
        ->check(ExistingFolderArgument());
    cmd.add_option("--answer", common.answer, "Answer every question box with yes, no or cancel (default: yes / OK)")
        ->type_name("yes|no|cancel")
        ->check(OneOf({"yes", "no", "cancel"}));
    cmd.add_flag("-q,--quiet", common.options.quiet,
                 "Leave out the information lines on standard error (notices, output window)");
}

std::optional<MsgAnswer> AnswerOf(const std::string& word) {
    if (word == "no") return MsgAnswer::No;
    if (word == "cancel") return MsgAnswer::Cancel;
    return std::nullopt;
}

int RunCommand(CCommand& command, CCommandContext& context, const CCountingBuffer& err, const std::string& name) {
    const size_t said = err.Count();
    int status = kExitFailed;
    try {
        status = command.Run(context);
    } catch (const CDeviceFileError& e) {
        std::cerr << "pulsebook: " << e.what() << "\n";
        return kExitUsage;
    }
    if (status == kExitOk && context.ErrorShown()) {
        std::cerr << "pulsebook " << name << ": an error was shown above, so the command did not succeed\n";
        return kExitFailed;
    }
    if (status != kExitOk && err.Count() == said)
        std::cerr << "pulsebook " << name << ": the command failed (exit status " << status << ")\n";
    return status;
}

int Run(int argc, char** argv, const CCountingBuffer& err) {
    CLI::App app{"Pulsebook: stimulus workbooks for microcontroller simulation", "pulsebook"};
    app.set_version_flag("-V,--version", VersionText(), "Print the version, the workbook format and the libraries");
    app.require_subcommand(0, 1);  // a missing or unknown command is told by ParseCommandLine

    CCommonArgs common;
    const std::vector<std::unique_ptr<CCommand>> commands = Commands();
    std::vector<CLI::App*> parsers;
    for (const auto& command : commands) {
        CLI::App* cmd = command->Add(app);
        if (command->OnDevice()) AddCommonOptions(*cmd, common);
        parsers.push_back(cmd);
    }
    UseHelpConventions(app);

    if (const auto status = ParseCommandLine(app, argc, argv, std::cout, std::cerr)) return *status;
    common.options.answer = AnswerOf(common.answer);
    CCommandContext context(common.options, std::cout, std::cerr);
    for (size_t i = 0; i < commands.size(); ++i) {
        if (parsers[i]->parsed()) return RunCommand(*commands[i], context, err, parsers[i]->get_name());
    }
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    HoldClosedStandardStreams();
    // Also where no catch below is reached (a function that may not throw).
    EndUncaughtWithOneLine("pulsebook");
    // Past the file-size limit a write fails and is reported, standard output's
    // as any other, instead of the process being ended without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    static COutputBuffer output(STDOUT_FILENO);
    std::streambuf* const stdioOutput = std::cout.rdbuf(&output);
    static CCountingBuffer errors(std::cerr.rdbuf());
    std::streambuf* const stdioErrors = std::cerr.rdbuf(&errors);
    int status = kExitFailed;
    try {
        status = Run(argc, argv, errors);
    } catch (const std::bad_alloc&) {
        std::cerr << "pulsebook: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "pulsebook: " << OneLine(e.what()) << "\n";
    } catch (...) {
        std::cerr << "pulsebook: unexpected error\n";
    }
    status = FinishStandardOutput(status, output);
    std::cout.rdbuf(stdioOutput);
    std::cerr.rdbuf(stdioErrors);
    return status;
}
