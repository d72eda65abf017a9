// Column tool tips: a small state machine (idle, waiting for the delay, shown)
// driven by pointer moves and presses from the sheet and by two timers of the
// UI services, a one-shot delay (a repeating timer stopped at its first tick)
// and the 500 ms tick that watches a shown tip.
#include "sheet/tooltip.h"

#include <algorithm>

#include "core/name_list.h"
#include "sheet/grid.h"
#include "sheet/sheet_texts.h"

namespace pulsebook {

CColumnToolTip::CColumnToolTip(IUiServices* ui, const CGrid& grid) : ui_(ui), grid_(grid) {}

CColumnToolTip::~CColumnToolTip() {
    StopTimer(delayTimer_);
    StopTimer(tickTimer_);
}

void CColumnToolTip::StopTimer(std::optional<TimerId>& timer) {
    if (timer && ui_) ui_->StopTimer(*timer);
    timer.reset();
}

void CColumnToolTip::Install(const std::string& list, int delayMs) {
    installed_ = true;
    delayMs_ = delayMs > 0 ? delayMs : kDefaultDelayMs;
    SetList(list);
}

void CColumnToolTip::SetList(const std::string& list) {
    tips_.clear();
    for (const std::string_view tip : SplitAtBars(list))
        if (!tip.empty()) tips_.emplace_back(tip);  // an empty piece names no column
}

std::string CColumnToolTip::TipOf(int col) const {
    if (col < 0 || static_cast<size_t>(col) >= tips_.size()) return {};
    const std::string& tip = tips_[static_cast<size_t>(col)];
    if (tip == kEmptyTip) return {};
    return tip.substr(0, kMaxChars);
}

void CColumnToolTip::PointerMoved(int x, int y) {
    if (lastPointer_ && lastPointer_->first == x && lastPointer_->second == y) return;
    lastPointer_ = std::make_pair(x, y);
    Hide();
    column_ = grid_.ColumnAt(x);
    if (!installed_ || !ui_) return;
    delayTimer_ = ui_->StartTimer(delayMs_, [this] { DelayExpired(); });
}

void CColumnToolTip::ButtonPressed() { Hide(); }

void CColumnToolTip::Hide() {
    StopTimer(delayTimer_);
    StopTimer(tickTimer_);
    if (!view_.visible) return;
    view_ = CToolTipView{};
    if (onChanged) onChanged();
}

void CColumnToolTip::DelayExpired() {
    StopTimer(delayTimer_);
    if (!grid_.PointerInside()) return;
    const std::string text = TipOf(column_);
    if (text.empty()) return;
    const int width = kPaddingPx + kCharWidthPx * static_cast<int>(text.size());
    const int x = std::max(0, std::min(grid_.PointerX(), grid_.WindowWidth() - width));
    view_ = CToolTipView{true, text, x, grid_.PointerY() + kBelowPointerPx, width, kHeightPx, column_};
    shownAt_ = ui_->TickCount();
    tickTimer_ = ui_->StartTimer(kTickMs, [this] { Tick(); });
    if (onChanged) onChanged();
}

void CColumnToolTip::Tick() {
    if (!grid_.PointerInside() || ui_->TickCount() - shownAt_ >= kShowMs) Hide();
}

}  // namespace pulsebook
