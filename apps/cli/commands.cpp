// The commands of the command line that are a short script of what a user
// does in the workbook dialog (generate, resave), the checks the dialog
// leaves to its user, and what every command runs with.
#include "apps/cli/commands.h"
#include "apps/cli/notes.h"

#include <iostream>

#include "apps/cli/conventions.h"
#include "apps/cli/input.h"
#include "core/testbench.h"
#include "files/workbook_file.h"
#include "platform/file_io.h"
#include "platform/memory.h"
#include "platform/text.h"

namespace pulsebook::cli {

namespace {

// The component's own error messages stay as they are ("Error loading
// Stimulus Workbook."); the reason the file layer gave comes after the box
// that carries it, and after no other.
void TellFileReasons(CSession& session, std::ostream& err) {
    session.Ui().onMessageBox = [shown = session.Ui().onMessageBox, &err](const RecordedMessageBox& box) {
        if (shown) shown(box);
        if (!box.reason.empty()) err << "pulsebook: " << OneLine(box.reason) << "\n";
    };
}

}  // namespace

CSession& CCommandContext::Session() { return Session(nullptr); }

bool CCommandContext::ErrorShown() {
    if (!session_) return false;
    for (const RecordedMessageBox& box : session_->Ui().Boxes())
        if (box.icon == MsgIcon::Error) return true;
    return false;
}

CSession& CCommandContext::Session(const StimCtrlFactory& stimCtrl) {
    if (!session_) {
        CSessionOptions options = options_;
        options.stimCtrl = stimCtrl;
        session_.emplace(options, err_);
        TellFileReasons(*session_, err_);
    }
    return *session_;
}

CSession& CCommandContext::EngineSession(const CSimRunOptions& options, CSimStimCtrl*& controller) {
    CSimStimCtrl* made = nullptr;
    CSession& session = Session([&](const std::shared_ptr<CBenchHost>& host) {
        auto ctrl = std::make_shared<CSimStimCtrl>(host, options);
        made = ctrl.get();
        return ctrl;
    });
    controller = made ? made : dynamic_cast<CSimStimCtrl*>(session.StimCtrl().get());
    if (controller && options_.quiet)
        controller->onRefused = [this](const std::vector<std::string>& errors) {
            for (const std::string& e : errors) err_ << "pulsebook: " << OneLine(e) << "\n";
        };
    return session;
}

bool RefusedAsOutput(const std::string& output, const std::string& input, const char* what, std::ostream& err) {
    if (output.empty() || !SameFile(output, input)) return false;
    err << "pulsebook: the output " << output << " is the " << what << " " << input
        << " itself; it would be overwritten\n";
    return true;
}

std::string ReasonOf(const Error& error, const std::string& path) {
    const std::string named = path + ": ";
    return error.message.starts_with(named) ? error.message.substr(named.size()) : error.message;
}

bool RefusedAsOutput(const std::string& output, std::initializer_list<CCommandInput> inputs, std::ostream& err) {
    for (const CCommandInput& input : inputs)
        if (RefusedAsOutput(output, input.path, input.what, err)) return true;
    return false;
}

namespace {

class CGenerateCommand : public CCommand {
public:
    CLI::App* Add(CLI::App& app) override {
        CLI::App* cmd = app.add_subcommand("generate", "Generate the testbench of a workbook");
        cmd->add_option("workbook", workbook_, "Workbook file (.sbs) or scenario file (.stc); - reads standard input")
            ->required();
        cmd->add_option("-o,--output", output_, "Write a KDX file (-: its text to standard output)")->type_name("FILE");
        return cmd;
    }

    int Run(CCommandContext& context) override {
        if (RefusedAsOutput(output_, {{workbook_, "workbook"}, {context.Options().deviceFile, "device file"}},
                            context.Err()))
            return kExitUsage;
        CSession& session = context.Session();
        // One load and one generation, then the process ends: the system takes
        // the big texts back then, for less than giving them back one by one.
        LeaveMemoryToExit();
        if (!LoadInput(session, workbook_)) return kExitFailed;
        PrintLeftOutRows(session.Component().Module(), kGeneratedPages, context.Options().quiet, context.Err());
        CWorkbookDlg& dialog = session.Component().Dialog();
        // The dialog's Apply is off while an attached KDX file runs in place of the workbook.
        if (const std::string& attached = session.Component().Module().workbook.attachedKdxPath;
            output_.empty() && !attached.empty() && !dialog.IsApplyEnabled()) {
            context.Err() << "pulsebook: " << workbook_ << ": nothing to generate: the attached KDX file " << attached
                          << " runs in place of the workbook's stimulus\n";
            return kExitFailed;
        }
        if (!dialog.HasSyncStimulus()) {
            if (output_.empty())
                dialog.ApplyCommand();  // says so in the output window
            else
                session.Ui().MessageBox(nullptr, "Nothing to generate. Please define some synchronous stimulus first.",
                                        "Stimulus", MsgIcon::Information, MsgButtons::Ok);
            // --quiet leaves out the notice; the reason of the status stays.
            if (context.Options().quiet)
                context.Err() << "pulsebook: " << workbook_ << ": nothing to generate: no synchronous stimulus\n";
            return kExitFailed;
        }
        CModule& module = session.Component().Module();
        if (output_ == kStandardOutput) {
            context.Out() << ToCrlf(KdxFileText(module, kStandardOutputName));
            return kExitOk;
        }
        if (!output_.empty()) return WriteKdxFile(module, output_) ? kExitOk : kExitFailed;
        return PrintTestbench(session, context.Out());
    }

private:
    // Apply, with the host printing the testbench as it is handed over and keeping no copy.
    static int PrintTestbench(CSession& session, std::ostream& out) {
        bool printed = false;
        session.Host().onAttachedText = [&](std::u16string_view text) {
            NarrowInPieces(text, [&](std::string_view piece) {
                out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            });
            printed = true;
        };
        session.Component().Dialog().ApplyCommand();
        session.Host().onAttachedText = nullptr;
        return session.Component().Module().workbook.applied && printed ? kExitOk : kExitFailed;
    }

    std::string workbook_;
    std::string output_;  // empty: Apply and print the testbench; kStandardOutput: the file's text printed
};

class CResaveCommand : public CCommand {
public:
    CLI::App* Add(CLI::App& app) override {
        CLI::App* cmd = app.add_subcommand("resave", "Load a workbook and save it in the current format");
        cmd->add_option("input", input_, "Workbook (.sbs) or scenario file (.stc) to read; - reads standard input")
            ->required();
        cmd->add_option("output", output_, "Workbook to write; - writes it to standard output")->required();
        return cmd;
    }

    int Run(CCommandContext& context) override {
        if (RefusedAsOutput(output_, context.Options().deviceFile, "device file", context.Err())) return kExitUsage;
        CSession& session = context.Session();
        CModule& module = session.Component().Module();
        if (!LoadInput(session, input_)) return kExitFailed;
        if (const std::string& version = module.workbook.formatVersion; NothingReadable(version)) {
            context.Err() << "pulsebook: " << input_ << ": nothing could be read: the workbook's format \"" << version
                          << "\" is not one this build reads (it reads up to " << kWorkbookFormat
                          << "), so it is not saved\n";
            return kExitFailed;
        }
        if (output_ == kStandardOutput) {
            CLargeTextWriter text(true);
            WriteWorkbookText(module, text);
            context.Out() << text.Text();
            return kExitOk;
        }
        return SaveWorkbook(module, output_) ? kExitOk : kExitFailed;
    }

private:
    // True when a file of `version` has no section this build reads: a workbook
    // of a newer format loads as empty, and saving it would lose all it holds.
    static bool NothingReadable(const std::string& version) {
        for (FileSection section : kLoadOrder) {
            const bool read = PageOf(section) ? PageLayout(section, version).has_value()
                                              : OwnSectionLayout(section, version).has_value();
            if (read) return false;
        }
        return true;
    }

    std::string input_, output_;
};

// pulsebook help [COMMAND]: what --help prints, for the program or one command.
class CHelpCommand : public CCommand {
public:
    CLI::App* Add(CLI::App& app) override {
        app_ = &app;
        CLI::App* cmd = app.add_subcommand("help", "Print the help of pulsebook, or of one command");
        cmd->add_option("command", command_, "The command whose help to print")->type_name("COMMAND");
        return cmd;
    }
    bool OnDevice() const override { return false; }
    int Run(CCommandContext& context) override {
        if (command_.empty()) {
            // The program's own help (App::help would give this command's, the one parsed).
            context.Out() << app_->get_formatter()->make_help(app_, app_->get_name(), CLI::AppFormatMode::Normal);
            return kExitOk;
        }
        for (CLI::App* cmd : app_->get_subcommands([](CLI::App*) { return true; }))
            if (cmd->get_name() == command_) {
                context.Out() << cmd->help(app_->get_name());
                return kExitOk;
            }
        context.Err() << "pulsebook help: " << UnknownText("command", command_, CommandNames(*app_))
                      << "; see pulsebook --help\n";
        return kExitUsage;
    }

private:
    CLI::App* app_ = nullptr;
    std::string command_;
};

}  // namespace

std::unique_ptr<CCommand> HelpCommand() { return std::make_unique<CHelpCommand>(); }
std::unique_ptr<CCommand> GenerateCommand() { return std::make_unique<CGenerateCommand>(); }
std::unique_ptr<CCommand> ResaveCommand() { return std::make_unique<CResaveCommand>(); }

}  // namespace pulsebook::cli
