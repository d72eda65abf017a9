// The pages this build of the component has.
#include "component/pulsebook_dlg.h"
#include "sheets/advanced/advanced_page.h"
#include "sheets/asynch/asynch_page.h"
#include "sheets/pinreg/pinreg_page.h"

namespace pulsebook {

std::unique_ptr<IStimPage> CreateStandardPage(PageId id, CModule& module) {
    switch (id) {
        case PageId::Asynch: return std::make_unique<CAsynchPage>(module);
        case PageId::PinReg: return std::make_unique<CPinRegActionsPage>(module);
        // The catalog, the page services and the page table (for label checks).
        case PageId::Advanced: return std::make_unique<CAdvPinRegPage>(module, module, module);
        default: return nullptr;
    }
}

}  // namespace pulsebook
