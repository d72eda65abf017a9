// The commands of the command line, each a short script of what a user does
// in the workbook dialog, and the checks the dialog leaves to its user.
#include "apps/cli/commands.h"

#include <iostream>

#include "apps/cli/input.h"
#include "core/testbench.h"
#include "files/workbook_file.h"
#include "platform/memory.h"
#include "platform/text.h"

namespace pulsebook::cli {


int RunGenerate(CSession& session, const CGenerateArgs& args, std::ostream& out) {
    // One load and one generation, then the process ends: the system takes
    // the big texts back then, for less than giving them back one by one.
    LeaveMemoryToExit();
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

    // The host prints the testbench as it is handed over and keeps no copy.
    bool printed = false;
    session.Host().onAttachedText = [&](std::u16string_view text) {
        NarrowInPieces(text, [&](std::string_view piece) {
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        });
        printed = true;
    };
    dialog.ApplyCommand();
    session.Host().onAttachedText = nullptr;
    return component.Module().workbook.applied && printed ? kExitOk : kExitFailed;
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
