#pragma once
// CColumnToolTip: the tool tip of a sheet's columns, one per grid.
//
// The tip list holds one item per column, items separated by "|" (empty items
// are skipped, so item k is the k-th non-empty one); "EMPTY_TIP", or no item,
// means no tip for that column.
//
// Timing, on the UI services' timers:
//  - a pointer move over the grid to a new position hides a shown tip, makes the
//    column under the pointer the tip's column and restarts the delay (1000 ms);
//  - when the delay expires with the pointer still over the grid and the column
//    has a tip, the tip shows 20 pixels below the pointer, moved left when it
//    would pass the grid's right edge (never left of the grid's left edge);
//  - while shown, a 500 ms tick hides it once 5000 ms have passed (on the
//    monotonic clock) or at the first tick that finds the pointer outside;
//  - a mouse button press over the grid hides the tip and drops a pending delay,
//    so no tip pops up under a press; the next move starts over.
// A tip text is cut to 259 characters. Without UI services no tip ever shows.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ui_services.h"

namespace pulsebook {

class CGrid;

// What a view draws: a box at (x, y) in the grid's window, `width` estimated
// from the text at kCharWidthPx per character.
struct CToolTipView {
    bool visible = false;
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;
    int column = -1;
};

class CColumnToolTip {
public:
    static constexpr int kDefaultDelayMs = 1000;
    static constexpr int kTickMs = 500;
    static constexpr int kShowMs = 5000;
    static constexpr int kBelowPointerPx = 20;
    static constexpr size_t kMaxChars = 259;
    static constexpr int kCharWidthPx = 6;
    static constexpr int kPaddingPx = 8;
    static constexpr int kHeightPx = 18;

    CColumnToolTip(IUiServices* ui, const CGrid& grid);
    ~CColumnToolTip();
    CColumnToolTip(const CColumnToolTip&) = delete;
    CColumnToolTip& operator=(const CColumnToolTip&) = delete;

    // Creates the tip window with its list; tips show only once installed.
    void Install(const std::string& list, int delayMs = kDefaultDelayMs);
    bool IsInstalled() const { return installed_; }
    // A new list; a shown tip keeps its text until it hides.
    void SetList(const std::string& list);
    // The tip of a column, empty when it has none.
    std::string TipOf(int col) const;

    void PointerMoved(int x, int y);
    void ButtonPressed();
    void Hide();

    const CToolTipView& View() const { return view_; }
    // The tip showed or hid.
    std::function<void()> onChanged;

private:
    void DelayExpired();
    void Tick();
    void StopTimer(std::optional<TimerId>& timer);

    IUiServices* ui_;
    const CGrid& grid_;
    std::vector<std::string> tips_;
    bool installed_ = false;
    int delayMs_ = kDefaultDelayMs;
    std::optional<TimerId> delayTimer_, tickTimer_;
    std::optional<std::pair<int, int>> lastPointer_;
    int column_ = -1;
    int64_t shownAt_ = 0;
    CToolTipView view_;
};

}  // namespace pulsebook
