// The pages this build of the component has.
#include "component/pulsebook_dlg.h"
#include "sheets/advanced/advanced_page.h"
#include "sheets/asynch/asynch_page.h"
#include "sheets/clock/clock_page.h"
#include "sheets/injection/injection_page.h"
#include "sheets/pinreg/pinreg_page.h"
#include "sheets/trace/trace_page.h"

namespace pulsebook {

std::unique_ptr<IStimPage> CreateStandardPage(PageId id, CModule& module) {
    switch (id) {
        // Each page is handed the narrow parts of the module it uses.
        case PageId::Asynch: return std::make_unique<CAsynchPage>(module, module, module.asynchCounters);
        case PageId::PinReg: return std::make_unique<CPinRegActionsPage>(module, module);
        case PageId::Advanced: return std::make_unique<CAdvPinRegPage>(module, module, module);
        case PageId::Clock: return std::make_unique<CClockPage>(module, module, module, module.unnamedClocks);
        case PageId::Injection: return std::make_unique<CRegInjectionPage>(module, module, module);
        case PageId::Trace: return std::make_unique<CRegTracePage>(module, module, module);
        default: return nullptr;
    }
}

}  // namespace pulsebook
