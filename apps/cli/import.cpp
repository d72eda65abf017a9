// pulsebook import: what the Advanced Operations dialog's Attach and
// Import/Merge buttons do with a chosen file, and a save of the workbook
// afterwards. Prints the attached KDX file's path.
#include <ostream>

#include "apps/cli/commands.h"
#include "component/advanced_ops.h"
#include "files/workbook_file.h"
#include "platform/file_io.h"

namespace pulsebook::cli {

int RunImport(CSession& session, const CImportArgs& args, std::ostream& out) {
    CPulsebookDlg& component = session.Component();
    CModule& module = component.Module();
    // Attaching moves the current directory: every name is taken from where the command started.
    const std::string file = AbsolutePath(args.file);
    const std::string into = AbsolutePath(args.into);
    const std::string save = AbsolutePath(args.save);

    CAdvancedOpsDlg ops(module, component.Dialog(), component.Converter(), session.Ui());
    bool ok = into.empty() ? ops.AttachChosen(file) : ops.AttachChosen(into) && ops.ImportChosen(file);
    const std::string& attached = module.workbook.attachedKdxPath;
    if (!attached.empty()) out << attached << "\n";
    if (ok && !save.empty()) ok = SaveWorkbook(module, save);
    return ok ? kExitOk : kExitFailed;
}

}  // namespace pulsebook::cli
