// The script runner's core: the table of commands, the run with its modal
// dialogs, the transcript hooks, and the commands of the workbook and the
// host. The commands that act inside a window (cells, keys, controls, the
// signal picker) and `show` are in script_controls.cpp.
//
// A command that cannot be carried out throws a failure that Execute turns
// into the run's error; it never passes through the component, because every
// command inside a modal dialog runs in its own Execute below the component's
// call of the dialog.
#include "apps/cli/script_runner.h"

#include <filesystem>
#include <new>
#include <ostream>
#include <stdexcept>

#include "component/pulsebook_dlg.h"
#include "component/workbook_dlg.h"
#include "core/kdx_text.h"
#include "host/bench/bench_embedding.h"
#include "platform/text.h"
#include "platform/ui/headless_ui.h"

namespace pulsebook::cli {

namespace {

class CScriptFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The parameter of the host's "open this workbook" command.
class CScriptWorkbookFile : public IWorkbookFileSource {
public:
    explicit CScriptWorkbookFile(std::string path) : path_(std::move(path)) {}
    Status GetFileName(std::u16string& name) override {
        name = Widen(path_);
        return Status::Ok;
    }

private:
    std::string path_;
};

std::string CheckKey(const CScriptLine& line) {
    if (ScriptKeyCode(line.words[0])) return {};
    return "key: unknown key \"" + line.words[0] +
           "\" (Tab, Escape, Delete, Insert, Enter, F1, F2, Up, Down, Left, Right, A-Z)";
}

std::string CheckShow(const CScriptLine& line) {
    const bool control = line.words[0] == "control";
    if (control && line.numbers.empty()) return "show control: ID is missing (show control ID)";
    if (!control && !line.numbers.empty())
        return "show " + line.words[0] + ": unexpected \"" + std::to_string(line.numbers[0]) + "\"";
    return {};
}

}  // namespace

// One command: its name, its syntax (script_parser.h), its handler, and a
// check of what the syntax cannot say (an error text, or empty).
struct CScriptRunner::CCommand {
    const char* name;
    const char* syntax;
    void (CScriptRunner::*run)(const CScriptLine&);
    std::string (*check)(const CScriptLine&) = nullptr;
};

const CScriptRunner::CCommand* CScriptRunner::FindCommand(std::string_view name) {
    static const CCommand kCommands[] = {
        {"device", "FILE", &CScriptRunner::Device},
        {"project", "DIR", &CScriptRunner::Project},
        {"load", "FILE", &CScriptRunner::Load},
        {"save", "FILE", &CScriptRunner::Save},
        {"mode", "N [PATH]", &CScriptRunner::Mode},
        {"tab", "CAPTION", &CScriptRunner::Tab},
        {"grid", "N", &CScriptRunner::Grid},
        {"edit", "ROW COL TEXT", &CScriptRunner::Edit},
        {"choose", "ROW COL VALUE", &CScriptRunner::Choose},
        {"move", "ROW COL", &CScriptRunner::Move},
        {"press", "ROW COL", &CScriptRunner::Press},
        {"key", "NAME [shift] [ctrl]", &CScriptRunner::Key, CheckKey},
        {"select", "ROW1 COL1 ROW2 COL2", &CScriptRunner::Select},
        {"char", "CODE", &CScriptRunner::Char},
        {"button", "TEXT", &CScriptRunner::Button},
        {"control", "NAME VALUE", &CScriptRunner::Control},
        {"pick", "NAME...", &CScriptRunner::Pick},
        {"answer", "yes|no|cancel|ok", &CScriptRunner::Answer},
        {"file", "PATH", &CScriptRunner::File},
        {"clipboard", "TEXT", &CScriptRunner::Clipboard},
        {"event", "CODE", &CScriptRunner::Event},
        {"switch-device", "FILE", &CScriptRunner::SwitchDevice},
        {"undo", "", &CScriptRunner::UndoStep},
        {"redo", "", &CScriptRunner::RedoStep},
        {"sort-by-time", "", &CScriptRunner::SortByTime},
        {"drag-row", "ROW1 ROW2", &CScriptRunner::DragRow},
        {"show", "cells|page|focus|state|clipboard|control [ID]", &CScriptRunner::Show, CheckShow},
    };
    for (const CCommand& command : kCommands)
        if (name == command.name) return &command;
    return nullptr;
}

std::variant<std::vector<CScriptLine>, CScriptError> CScriptRunner::Parse(std::string_view script) {
    std::vector<CScriptLine> lines;
    bool device = false, project = false;
    for (const CCommandText& text : SplitScript(script)) {
        const CCommand* command = FindCommand(text.command);
        if (!command) return CScriptError{text.number, "unknown command \"" + text.command + "\""};
        auto parsed = ParseArguments(text, command->syntax);
        if (auto* error = std::get_if<CScriptError>(&parsed)) return *error;
        CScriptLine& line = std::get<CScriptLine>(parsed);
        if (command->check)
            if (std::string what = command->check(line); !what.empty()) return CScriptError{line.number, what};
        // The component is made once, by `device`, with the project it is to have.
        if (line.command == "project") {
            if (device) return CScriptError{line.number, "project must come before device"};
            if (project) return CScriptError{line.number, "project is given twice"};
            project = true;
        } else if (line.command == "device") {
            if (device) return CScriptError{line.number, "device is given twice (switch-device changes it)"};
            device = true;
        } else if (!device) {
            return CScriptError{line.number, "there is no device yet: a script begins with device FILE"};
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

CScriptRunner::CScriptRunner(std::string folder, std::ostream& out)
    : folder_(std::move(folder)), startDir_(std::filesystem::current_path().string()), out_(out) {}

CScriptRunner::~CScriptRunner() {
    printing_ = false;
    embedding_.reset();
}

int CScriptRunner::Run(std::string_view script, std::ostream& err) {
    auto parsed = Parse(script);
    if (auto* error = std::get_if<CScriptError>(&parsed)) {
        err << "error: " << error->line << ": " << error->what << "\n";
        return 2;
    }
    lines_ = std::move(std::get<std::vector<CScriptLine>>(parsed));
    next_ = 0;
    RunLines(nullptr);
    // The transcript ends with the script: letting go of the component is
    // no part of it.
    printing_ = false;
    if (embedding_) embedding_->Ui().onModal = nullptr;
    embedding_.reset();
    out_.flush();
    if (error_) {
        err << "error: " << error_->line << ": " << error_->what << "\n";
        return 2;
    }
    return 0;
}

void CScriptRunner::RunLines(CDialogModel* modal) {
    while (!error_ && next_ < lines_.size()) {
        const CScriptLine& line = lines_[next_++];
        Execute(line);
        if (modal && !modal->IsVisible()) return;  // the command ended the dialog
    }
}

void CScriptRunner::Execute(const CScriptLine& line) {
    try {
        (this->*FindCommand(line.command)->run)(line);
    } catch (const std::bad_alloc&) {
        throw;  // no failure of the line: the process ends with "out of memory"
    } catch (const std::exception& e) {
        // The first error stands: the commands it interrupts report nothing more.
        if (!error_) error_ = CScriptError{line.number, line.command + ": " + e.what()};
    }
}

void CScriptRunner::RunModal(CDialogModel& dialog) {
    modals_.push_back({&dialog});
    RunLines(&dialog);
    modals_.pop_back();
}

void CScriptRunner::Fail(const std::string& what) { throw CScriptFailure(what); }

std::string CScriptRunner::Resolve(const std::string& path) const {
    namespace fs = std::filesystem;
    const fs::path given(path);
    if (given.is_absolute()) return path;
    fs::path resolved = folder_.empty() ? given : fs::path(folder_) / given;
    // Taken from where the script started even should the current folder
    // have moved (the component moves it no more).
    std::error_code ec;
    if (fs::current_path(ec) != fs::path(startDir_)) resolved = fs::path(startDir_) / resolved;
    return resolved.string();
}

std::string CScriptRunner::DialogAnswer(const std::string& path) const {
    // A dialog hands back a full path, never one relative to a current folder;
    // the pages cut the project's folder off a file chosen inside it.
    namespace fs = std::filesystem;
    const std::string resolved = Resolve(path);
    std::error_code ec;
    fs::path full = fs::absolute(resolved, ec);
    if (ec) full = resolved;
    return full.lexically_normal().string();
}

CPulsebookDlg& CScriptRunner::Component() const {
    CPulsebookDlg* component = embedding_ ? embedding_->As<CPulsebookDlg>() : nullptr;
    if (!component) Fail("there is no component");
    return *component;
}

IKDXBuilderDlg& CScriptRunner::Builder() const {
    IKDXBuilderDlg* builder = embedding_ ? embedding_->As<IKDXBuilderDlg>() : nullptr;
    if (!builder) Fail("there is no component");
    return *builder;
}

// ---------------------------------------------------------------- transcript

void CScriptRunner::Print(const std::string& line) {
    if (printing_ && !error_) out_ << line << "\n";
}

void CScriptRunner::PrintBlock(const char* open, const std::string& text, const char* close) {
    if (!printing_ || error_) return;
    out_ << open << "\n" << text;
    if (text.empty() || text.back() != '\n') out_ << "\n";
    out_ << close << "\n";
}

void CScriptRunner::PrintCall(const CStimCall& call) {
    if (call.method == "AttachKDXBuf")
        PrintBlock("attach-buf:", call.text, "end-attach-buf");
    else if (call.method == "AppendKDX")
        PrintBlock("append:", call.text, "end-append");
    else if (call.method == "AttachKDX")
        Print("attach: " + call.text);
    else if (call.method == "DetachKDX")
        Print("detach");
    else if (call.method == "DetachKDXBuf")
        Print("detach-buf");
    else if (call.method == "WriteSimMessage")
        Print("output: " + OneLine(call.text));
}

void CScriptRunner::InstallHooks() {
    CHeadlessUi& ui = embedding_->Ui();
    ui.onMessageBox = [this](const RecordedMessageBox& box) {
        Print("message: " + box.title + ": " + MsgIconName(box.icon) + ": " + OneLine(box.text) + " -> " +
              MsgAnswerName(box.answer));
    };
    ui.onFileDialog = [this](const RecordedFileDialog& dialog) {
        std::string filters;
        for (const FileFilter& filter : dialog.request.filters)
            filters += (filters.empty() ? "" : "|") + filter.description;
        Print(std::string("file-dialog: ") + (dialog.request.save ? "save" : "open") + ": " + filters + " -> " +
              dialog.answer.value_or("cancel"));
    };
    ui.onHelp = [this](int topic) { Print("help: " + std::to_string(topic)); };
    ui.onModal = [this](CDialogModel& dialog) { RunModal(dialog); };
    CBenchHost& host = embedding_->Host();
    host.onCall = [this](const CStimCall& call) { PrintCall(call); };
    host.onPanelTitle = [this](const std::string& title) { Print("title: " + title); };
    host.onClosePanel = [this] { Print("close-panel"); };
}

// ---------------------------------------------------------------- set-up

void CScriptRunner::Project(const CScriptLine& line) {
    // The host holds an open project's folder whole, as the IDE does: the
    // component moves into it and must find it again from there.
    const std::string folder = Resolve(*line.text);
    if (!std::filesystem::is_directory(folder)) Fail("project: no folder " + folder);
    project_ = std::filesystem::absolute(folder).lexically_normal().string();
}

void CScriptRunner::Device(const CScriptLine& line) {
    CBenchEmbeddingOptions options{.device = Resolve(*line.text),
                                   .projectFolder = project_,
                                   .systemClock = true,  // file headers carry the real time (or SOURCE_DATE_EPOCH)
                                   .embed = false};      // embedded once the hooks print what it shows
    try {
        embedding_ = std::make_unique<CBenchEmbedding>(
            std::move(options), [](IUiServices& ui) -> ObjectPtr { return CPulsebookDlg::Create(ui); });
    } catch (const CDeviceFileError& e) {
        Fail(e.what());
    }
    InstallHooks();
    TellDeviceWarnings(embedding_->Host().Device());
    embedding_->Embed();
    // The component leaves a file its Load does not take unsaid; the host says it.
    Component().Dialog().onNothingLoaded = [this](const std::string& chosen) {
        Print("host: " + chosen + ": " + kNothingLoaded);
    };
}

// ---------------------------------------------------------------- the workbook and the host

void CScriptRunner::Load(const CScriptLine& line) {
    CHeadlessUi& ui = embedding_->Ui();
    const size_t dialogs = ui.FileDialogs().size();
    ui.ChooseFileFirst(DialogAnswer(*line.text));
    Component().Dialog().Window().SendCommand(IDC_LOAD_COMMAND);
    // Cancelled before its file dialog: the file answers nothing else.
    if (ui.FileDialogs().size() == dialogs) ui.DropFirstFileAnswer();
}

void CScriptRunner::Save(const CScriptLine& line) {
    CHeadlessUi& ui = embedding_->Ui();
    const size_t dialogs = ui.FileDialogs().size();
    ui.ChooseFileFirst(DialogAnswer(*line.text));
    // The dialog has no command of its own for Save As: the host's is the one.
    Builder().SetWorkbookModeParam(kWorkbookSaveAs, nullptr);
    if (ui.FileDialogs().size() == dialogs) ui.DropFirstFileAnswer();
}

void CScriptRunner::Mode(const CScriptLine& line) {
    ObjectPtr param;
    if (line.text) param = std::make_shared<CScriptWorkbookFile>(Resolve(*line.text));
    Builder().SetWorkbookModeParam(static_cast<unsigned>(line.numbers[0]), param);
}

void CScriptRunner::Tab(const CScriptLine& line) {
    auto& tabs = Workbook().Get<CTabControl>(IDC_TABS);
    std::string captions;
    for (int i = 0; i < tabs.Count(); ++i) {
        if (tabs.ItemText(i) == *line.text) {
            if (!tabs.UserSelect(i)) Fail("the tabs are disabled");
            grid_ = 0;
            return;
        }
        captions += (i ? "|" : "") + tabs.ItemText(i);
    }
    Fail("no tab \"" + *line.text + "\" (tabs: " + captions + ")");
}

void CScriptRunner::UndoStep(const CScriptLine&) {
    if (!Component().Dialog().UndoCommand()) Print("undo: nothing to undo");
}

void CScriptRunner::RedoStep(const CScriptLine&) {
    if (!Component().Dialog().RedoCommand()) Print("redo: nothing to redo");
}

void CScriptRunner::SortByTime(const CScriptLine&) {
    if (!Component().Dialog().SortByTimeCommand()) Print("sort-by-time: the page has no times to sort by");
}

void CScriptRunner::Answer(const CScriptLine& line) {
    const std::string& word = line.words[0];
    const MsgAnswer answer = word == "yes"      ? MsgAnswer::Yes
                             : word == "no"     ? MsgAnswer::No
                             : word == "cancel" ? MsgAnswer::Cancel
                                                : MsgAnswer::Ok;
    embedding_->Ui().AnswerNextBox(answer);
}

void CScriptRunner::File(const CScriptLine& line) {
    if (*line.text == "cancel")
        embedding_->Ui().CancelNextFileDialog();
    else
        embedding_->Ui().ChooseFileNext(DialogAnswer(*line.text));
}

void CScriptRunner::Clipboard(const CScriptLine& line) {
    std::string text;
    const std::string& given = *line.text;
    for (size_t i = 0; i < given.size(); ++i) {
        if (given[i] == '\\' && i + 1 < given.size() && (given[i + 1] == 't' || given[i + 1] == 'n')) {
            text += given[++i] == 't' ? '\t' : '\n';
        } else {
            text += given[i];
        }
    }
    embedding_->Ui().SetClipboardText(text);
}

void CScriptRunner::Event(const CScriptLine& line) {
    embedding_->Host().RaiseHostEvent(static_cast<unsigned>(line.numbers[0]));
}

void CScriptRunner::SwitchDevice(const CScriptLine& line) {
    CDeviceDescription device;
    try {
        device = LoadDeviceFile(Resolve(*line.text));
    } catch (const CDeviceFileError& e) {
        Fail(e.what());
    }
    TellDeviceWarnings(device);
    embedding_->Host().ChangeDevice(std::move(device));
}

void CScriptRunner::TellDeviceWarnings(const CDeviceDescription& device) {
    for (const std::string& warning : device.warnings) Print("warning: " + OneLine(warning));
}

}  // namespace pulsebook::cli
