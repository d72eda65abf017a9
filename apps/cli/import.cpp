// pulsebook import: what the Advanced Operations dialog's Attach and
// Import/Merge buttons do with a chosen file, and a save of the workbook
// afterwards. Prints the attached KDX file's path.
#include <iostream>
#include <ostream>
#include <string_view>

#include "apps/cli/commands.h"
#include "component/advanced_ops.h"
#include "files/legacy_import.h"
#include "files/workbook_file.h"
#include "platform/file_io.h"

namespace pulsebook::cli {

namespace {

// Why the text of a file named to be attached as it is cannot be a KDX
// testbench; empty when it can. A testbench is text, and holds its unit from
// the line that opens it to the line that closes it.
std::string NotKdxReason(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return "it holds a NUL byte, so it is no text";
    bool opened = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (!opened && line.starts_with("testbench for \"")) opened = true;
        if (opened && line == "end testbench;") return {};
    }
    return opened ? "its testbench unit has no line \"end testbench;\""
                  : "it has no line that opens a testbench unit (testbench for \"DEVICE\" is)";
}

// A file attached as it is, rather than converted: false, and said, when it
// is no KDX file (a missing one is the component's to tell).
bool RefusedAsKdx(const std::string& path, std::ostream& err) {
    if (FindLegacySuffix(path) || !FileExists(path)) return false;
    const auto text = ReadWholeFile(path);
    if (!text) {
        err << "pulsebook: " << LastFileError() << "\n";
        return true;
    }
    const std::string reason = NotKdxReason(*text);
    if (reason.empty()) return false;
    err << "pulsebook: " << path << ": not a KDX file: " << reason << "\n";
    return true;
}

class CImportCommand : public CCommand {
public:
    CLI::App* Add(CLI::App& app) override {
        CLI::App* cmd = app.add_subcommand(
            "import",
            "Attach a KDX file, converting an older stimulus file first, or merge a file into an attached one");
        cmd->add_option("file", file_, "KDX file or older stimulus file (.sti, .ssti, .psti, .fsti)")->required();
        cmd->add_option("--into", into_, "Attach this KDX file first, then merge FILE into it");
        cmd->add_option("--save", save_, "Save the workbook to this file afterwards (.sbs)");
        return cmd;
    }

    int Run(CCommandContext& context) override;

private:
    std::string file_;  // a KDX file or an older stimulus file
    std::string into_;  // attached first, then `file_` merged into it; empty: `file_` is attached
    std::string save_;  // the workbook is saved here afterwards; empty: not saved
};

int CImportCommand::Run(CCommandContext& context) {
    CSession& session = context.Session();
    CPulsebookDlg& component = session.Component();
    CModule& module = component.Module();
    // Attaching moves the current directory: every name is taken from where the command started.
    const std::string file = AbsolutePath(file_);
    const std::string into = AbsolutePath(into_);
    const std::string save = AbsolutePath(save_);

    if (RefusedAsKdx(into.empty() ? file : into, context.Err())) return kExitFailed;

    CAdvancedOpsDlg ops(module, component.Dialog(), component.Converter(), session.Ui());
    bool ok = into.empty() ? ops.AttachChosen(file) : ops.AttachChosen(into) && ops.ImportChosen(file);
    const std::string& attached = module.workbook.attachedKdxPath;
    if (!attached.empty()) context.Out() << attached << "\n";
    if (ok && !save.empty()) ok = SaveWorkbook(module, save);
    return ok ? kExitOk : kExitFailed;
}

}  // namespace

std::unique_ptr<CCommand> ImportCommand() { return std::make_unique<CImportCommand>(); }

}  // namespace pulsebook::cli
