// The pages this build of the component has.
#include "component/pulsebook_dlg.h"

namespace pulsebook {

std::unique_ptr<IStimPage> CreateStandardPage(PageId id, CModule& module) {
    (void)module;
    switch (id) {
        default: return nullptr;
    }
}

}  // namespace pulsebook
