// The commands of the command line, each a short script of what a user does
// in the workbook dialog, and the checks the dialog leaves to its user.
#include "apps/cli/commands.h"

#include <iostream>

#include "apps/cli/input.h"
#include "core/testbench.h"
#include "files/workbook_file.h"

namespace pulsebook::cli {

int RunGenerate(CSession& session, const CGenerateArgs& args, std::ostream& out) {
    CPulsebookDlg& component = session.Component();
    if (!LoadInput(session, args.workbook)) return kExitFailed;
    CWorkbookDlg& dialog = component.Dialog();
    if (!dialog.HasSyncStimulus()) {
        if (args.output.empty())
            dialog.ApplyCommand();  // says so in the output window
        else
            session.Ui().MessageBox(nullptr, "Nothing to generate. Please define some synchronous stimulus first.",
                                    "Stimulus", MsgIcon::Information, MsgButtons::Ok);
        return kExitFailed;
    }
    if (args.output == kStandardOutput) {
        out << ToCrlf(KdxFileText(component.Module(), kStandardOutputName));
        return kExitOk;
    }
    if (!args.output.empty()) return WriteKdxFile(component.Module(), args.output) ? kExitOk : kExitFailed;

    dialog.ApplyCommand();
    // The host's own copy of what it was given: the testbench is not copied again.
    const std::string* applied = session.Host().AttachedBuffer();
    if (!component.Module().workbook.applied || !applied) return kExitFailed;
    out << *applied;
    return kExitOk;
}

namespace {

// True when a file of `version` has no section this build reads: a workbook
// of a newer format loads as empty, and saving it would lose all it holds.
bool NothingReadable(const std::string& version) {
    for (FileSection section : kLoadOrder) {
        const bool read =
            PageOf(section) ? PageLayout(section, version).has_value() : OwnSectionLayout(section, version).has_value();
        if (read) return false;
    }
    return true;
}

}  // namespace

int RunResave(CSession& session, const CResaveArgs& args) {
    CModule& module = session.Component().Module();
    if (!LoadInput(session, args.input)) return kExitFailed;
    if (const std::string& version = module.workbook.formatVersion; NothingReadable(version)) {
        std::cerr << "pulsebook: " << args.input << ": nothing could be read: the workbook's format \"" << version
                  << "\" is not one this build reads (it reads up to " << kWorkbookFormat
                  << "), so it is not saved\n";
        return kExitFailed;
    }
    return SaveWorkbook(module, args.output) ? kExitOk : kExitFailed;
}

}  // namespace pulsebook::cli
