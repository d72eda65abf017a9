// The commands of the command line, each a short script of what a user does
// in the workbook dialog.
#include "apps/cli/commands.h"

#include <ostream>

#include "core/testbench.h"
#include "files/workbook_file.h"

namespace pulsebook::cli {

int RunGenerate(CSession& session, const CGenerateArgs& args, std::ostream& out) {
    CPulsebookDlg& component = session.Component();
    if (!LoadWorkbook(component.Module(), args.workbook)) return kExitFailed;
    CWorkbookDlg& dialog = component.Dialog();
    if (!dialog.HasSyncStimulus()) {
        if (args.output.empty())
            dialog.ApplyCommand();  // says so in the output window
        else
            session.Ui().MessageBox("Nothing to generate. Please define some synchronous stimulus first.", "Stimulus",
                                    MsgIcon::Information, MsgButtons::Ok);
        return kExitFailed;
    }
    if (!args.output.empty()) return WriteKdxFile(component.Module(), args.output) ? kExitOk : kExitFailed;

    dialog.ApplyCommand();
    // The host's own copy of what it was given: the testbench is not copied again.
    const std::string* applied = session.Host().AttachedBuffer();
    if (!component.Module().workbook.applied || !applied) return kExitFailed;
    out << *applied;
    return kExitOk;
}

int RunResave(CSession& session, const CResaveArgs& args) {
    CModule& module = session.Component().Module();
    if (!LoadWorkbook(module, args.input)) return kExitFailed;
    return SaveWorkbook(module, args.output) ? kExitOk : kExitFailed;
}

}  // namespace pulsebook::cli
