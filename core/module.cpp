// Shared module state.
#include "core/module.h"

namespace pulsebook {

const CSignalList& CModule::Signals(unsigned kind) const {
    static const CSignalList empty;
    auto it = signalLists.find(kind);
    return it == signalLists.end() ? empty : it->second;
}

}  // namespace pulsebook
