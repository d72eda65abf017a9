#pragma once
// Private to the grid's own sources. Fire is the one path every event takes;
// it is a template over the handler call, so each source that fires events
// needs its definition.
#include <memory>
#include <string>

#include "sheet/grid.h"

namespace pulsebook {

template <class F>
bool CGrid::Fire(F&& call) {
    if (!events_) return true;
    if (depth_ >= kMaxEventDepth)
        throw CGridError(Status::Fail, "event", "events nested more than " + std::to_string(kMaxEventDepth) + " deep");
    const std::weak_ptr<char> alive = life_;
    IGridEvents& sink = *events_;
    ++depth_;
    try {
        call(sink);
    } catch (...) {
        if (!alive.expired()) --depth_;
        throw;
    }
    if (alive.expired()) return false;
    --depth_;
    return true;
}

}  // namespace pulsebook
