// The undo stack: steps of records, the open step, the clean point and the
// memory bound. Undo applies a step's records last first, so each record
// finds the grid as it left it (row and column indexes stay true); redo
// applies them in order again.
#include "sheet/undo_stack.h"

#include <algorithm>

#include "sheet/grid.h"

namespace pulsebook {

void CUndoStack::BeginStep() {
    if (depth_++ > 0) return;
    open_ = Step{};
    discard_ = false;
    joinOpen_ = joinEnding_ = false;
}

void CUndoStack::EndStep() {
    if (depth_ == 0 || --depth_ > 0) return;
    Step step = std::move(open_);
    open_ = Step{};
    const bool joinNext = joinOpen_, joinEnds = joinEnding_;
    joinOpen_ = joinEnding_ = false;
    if (step.records.empty() || discard_) {
        if (joinEnds) joinLast_ = joinNext;
        return;
    }
    if (step.before.grid) {
        step.after = {step.before.grid, step.before.grid->CurrentRow(), step.before.grid->CurrentCol()};
    }
    if (joinLast_ && done_ == steps_.size() && done_ > 0) {
        Step& last = steps_.back();
        for (auto& record : step.records) last.records.push_back(std::move(record));
        last.bytes += step.bytes;
        bytes_ += step.bytes;
        if (step.after.grid) last.after = step.after;
        if (clean_ == static_cast<long long>(done_)) clean_ = -1;  // the saved state was the half of it
        joinLast_ = joinNext;
        Trim();
        Changed();
        return;
    }
    joinLast_ = joinNext;
    // The undone steps go; a clean point among them cannot come back.
    for (size_t i = done_; i < steps_.size(); ++i) bytes_ -= steps_[i].bytes;
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
    if (clean_ > static_cast<long long>(done_)) clean_ = -1;
    bytes_ += step.bytes;
    steps_.push_back(std::move(step));
    done_ = steps_.size();
    Trim();
    Changed();
}

void CUndoStack::Record(std::unique_ptr<IUndoRecord> record) {
    if (!IsRecording() || !record) return;
    const size_t bytes = record->Bytes();
    open_.bytes += bytes;
    open_.records.push_back(std::move(record));
}

void CUndoStack::NoteCursor(CGrid* grid, int row, int col) {
    if (IsRecording() && !open_.before.grid) open_.before = {grid, row, col};
}

void CUndoStack::Trim() {
    // The oldest steps go first; the newest always stays, however big.
    size_t drop = 0;
    while (bytes_ > byteLimit_ && drop + 1 < steps_.size()) bytes_ -= steps_[drop++].bytes;
    if (drop == 0) return;
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(drop));
    done_ -= drop;
    clean_ = clean_ >= static_cast<long long>(drop) ? clean_ - static_cast<long long>(drop) : -1;
}

void CUndoStack::Apply(Step& step, bool undo) {
    applying_ = true;
    std::vector<CGrid*> grids;
    // Each grid's pages see none of the writes as edits of their own.
    std::vector<std::pair<CGrid*, IGridEvents*>> held;
    auto hold = [&](CGrid* grid) {
        if (!grid || std::find(grids.begin(), grids.end(), grid) != grids.end()) return;
        grids.push_back(grid);
        held.emplace_back(grid, grid->Events());
        grid->CancelEdit();
        grid->SetEvents(nullptr);
    };
    for (auto& record : step.records) hold(record->Grid());
    hold(step.before.grid);
    struct Release {
        std::vector<std::pair<CGrid*, IGridEvents*>>& held;
        bool& applying;
        ~Release() {
            for (auto& [grid, events] : held) grid->SetEvents(events);
            applying = false;
        }
    } release{held, applying_};
    if (undo) {
        for (auto it = step.records.rbegin(); it != step.records.rend(); ++it) (*it)->Undo();
    } else {
        for (auto& record : step.records) record->Redo();
    }
    const Cursor& at = undo ? step.before : step.after;
    if (at.grid && at.row >= at.grid->FixedRows() && at.row < at.grid->Rows() && at.col >= at.grid->FixedCols() &&
        at.col < at.grid->Cols())
        at.grid->SetCurrentCell(at.row, at.col);
    if (onRestored) onRestored(grids);
}

bool CUndoStack::Undo() {
    if (!CanUndo()) return false;
    joinLast_ = false;
    Apply(steps_[done_ - 1], true);
    --done_;
    Changed();
    return true;
}

bool CUndoStack::Redo() {
    if (!CanRedo()) return false;
    joinLast_ = false;
    Apply(steps_[done_], false);
    ++done_;
    Changed();
    return true;
}

void CUndoStack::Clear() {
    const bool had = !steps_.empty() || !IsClean();
    steps_.clear();
    open_ = Step{};
    discard_ = depth_ > 0;
    joinLast_ = false;
    done_ = 0;
    clean_ = 0;
    bytes_ = 0;
    if (had) Changed();
}

void CUndoStack::ChangedOutsideStep() {
    const bool was = !steps_.empty() || clean_ != -1;
    steps_.clear();
    open_ = Step{};
    discard_ = depth_ > 0;
    joinLast_ = false;
    done_ = 0;
    clean_ = -1;
    bytes_ = 0;
    if (was) Changed();
}

void CUndoStack::MarkClean() {
    if (clean_ == static_cast<long long>(done_)) return;
    clean_ = static_cast<long long>(done_);
    Changed();
}

void CUndoStack::Changed() {
    if (onChanged) onChanged();
}

}  // namespace pulsebook
