// Signal enumeration over IEnumStimSignals.
#include "host/signal_walk.h"

#include "platform/text.h"

namespace pulsebook {

// Hands the host's signals one by one to a visitor; the name list is built on that same walk with
// a visitor that never stops it.
bool ForEachStimSignal(IStimCtrl& ctrl, unsigned kind, const std::function<bool(IStimSignal&)>& visit) {
    std::shared_ptr<IEnumStimSignals> signals;
    if (Failed(ctrl.GetStimNames(kind, signals)) || !signals) return false;
    signals->Reset();
    for (;;) {
        std::shared_ptr<IStimSignal> signal;
        unsigned fetched = 0;
        // A failing Next ends the walk just as the list's end does, and the result is still true.
        if (Failed(signals->Next(1, signal, fetched)) || fetched == 0 || !signal) break;
        if (!visit(*signal)) break;
    }
    return true;
}

std::vector<std::string> StimSignalNames(IStimCtrl& ctrl, unsigned kind) {
    std::vector<std::string> names;
    ForEachStimSignal(ctrl, kind, [&](IStimSignal& signal) {
        std::u16string name;
        // A signal whose name can't be read is left out, so positions may not match the host's.
        if (Succeeded(signal.Name(name))) names.push_back(Narrow(name));
        return true;
    });
    return names;
}

}  // namespace pulsebook
