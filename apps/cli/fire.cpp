// pulsebook fire: presses Fire cells of the Asynch sheet, as a mouse press in
// its first column does, and prints every text appended to the simulation as
// it is appended.
#include <iostream>

#include "apps/cli/commands.h"
#include "apps/cli/input.h"
#include "files/workbook_file.h"
#include "sheets/asynch/asynch_page.h"

namespace pulsebook::cli {

int RunFire(CSession& session, const CFireArgs& args, std::ostream& out) {
    CModule& module = session.Component().Module();
    if (!LoadInput(session, args.workbook)) return kExitFailed;
    auto* page = dynamic_cast<CAsynchPage*>(module.Page(PageId::Asynch));
    if (!page) {
        std::cerr << "pulsebook: this build has no Asynch sheet\n";
        return kExitFailed;
    }
    const int rows = page->FilledRowCount();
    for (int row : args.rows)
        if (row > rows) {
            std::cerr << "pulsebook: row " << row << " is not a row of the Asynch sheet of " << args.workbook
                      << " (it has " << rows << ")\n";
            return kExitFailed;
        }

    // Each appended text goes out as soon as its press is done and is not
    // kept: a long run holds no more than one press's calls, and stops as
    // soon as standard output fails.
    CBenchHost& host = session.Host();
    bool appended = false;
    for (int k = 0; k < args.times && out; ++k)
        for (int row : args.rows) {
            host.ClearCalls();
            page->PressFire(row);
            for (const auto& text : host.CallsOf("AppendKDX")) {
                out << text;
                appended = true;
            }
        }
    host.ClearCalls();
    return appended && out ? kExitOk : kExitFailed;
}

}  // namespace pulsebook::cli
