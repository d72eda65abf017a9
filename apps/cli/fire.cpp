// pulsebook fire: presses Fire cells of the Asynch sheet, as a mouse press in
// its first column does, and prints every text appended to the simulation.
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

    const size_t before = session.Host().CallsOf("AppendKDX").size();
    for (int k = 0; k < args.times; ++k)
        for (int row : args.rows) page->PressFire(row);
    const auto appended = session.Host().CallsOf("AppendKDX");
    for (size_t i = before; i < appended.size(); ++i) out << appended[i];
    return appended.size() > before ? kExitOk : kExitFailed;
}

}  // namespace pulsebook::cli
