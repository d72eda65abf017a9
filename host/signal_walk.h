#pragma once
// Walking the host's signals of one kind, the one way every caller does it:
// GetStimNames, Reset, then Next one signal at a time until nothing comes.
#include <functional>
#include <string>
#include <vector>

#include "host/interfaces.h"

namespace pulsebook {

// Calls `visit` for each signal of `kind` until it returns false. False when
// the host has no such list (GetStimNames failed).
bool ForEachStimSignal(IStimCtrl& ctrl, unsigned kind, const std::function<bool(IStimSignal&)>& visit);

// The names of the signals of `kind`, in the host's order; empty when it has none.
std::vector<std::string> StimSignalNames(IStimCtrl& ctrl, unsigned kind);

}  // namespace pulsebook
