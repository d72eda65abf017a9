// pulsebook fire: presses Fire cells of the Asynch sheet.
#include "apps/cli/commands.h"

#include <iostream>

#include "files/workbook_file.h"

namespace pulsebook::cli {

int RunFire(CSession& session, const CFireArgs& args, std::ostream&) {
    if (!LoadWorkbook(session.Component().Module(), args.workbook)) return kExitFailed;
    std::cerr << "pulsebook: this build has no Asynch sheet to fire\n";
    return kExitFailed;
}

}  // namespace pulsebook::cli
