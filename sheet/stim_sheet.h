#pragma once
// CStimSheet: the layer every page uses over one grid. It owns the grid and
// its column tool tip and hands the grid out: pages program cells, rows and
// columns on the grid itself. What the sheet adds is its own: the columns a
// page defines in one table (titles, widths, lists, alignment), the row
// supply, the tool tips, the keyboard conventions all pages share, the greyed
// look of a disabled page and the grid-error path.
//
// Event delivery (one route): the sheet is the grid's event sink and forwards
// every event to the connected page, as the grid's own IGridEvents with the
// grid as the first argument, in the grid's order (grid.h). A page with two
// sheets tells them apart by that grid. Around the page's handler it adds:
//  - mouse move: the tool tip follows the pointer first (tooltip.h);
//  - mouse down: the tool tip hides first;
//  - key down, after the page's handler, when the key is still set:
//      Escape           with no editor open, the workbook dialog (the grid's root
//                       dialog) receives the command of its "Exit" button; in an
//                       open editor it stays the grid's, which cancels the edit;
//      Shift+Tab        in the first data cell (or the cell the page names) the
//                       focus leaves the grid for the page's window (or the
//                       workbook dialog);
//      Tab              in the last cell, when the page asks for it, the focus
//                       goes to the workbook dialog's "Advanced..." button;
//    the key is then consumed;
//  - key press, after the page's handler: a line feed (Ctrl+Enter) is dropped,
//    or handed on as Return where the page asks for that, so no cell holds a
//    line break.
//
// Errors: a CGridError from a page's handler ends that handler. With
// `onGridError` set the sheet reports it there and the grid carries on with the
// event; without, it passes on to whoever drove the grid.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "sheet/grid.h"
#include "sheet/sheet_texts.h"
#include "sheet/tooltip.h"

namespace pulsebook {

class IUiServices;
class IModuleServices;
class CStimSheet;

// The keyboard conventions; a page changes what differs on its sheet.
struct CSheetKeys {
    bool escapeExits = true;
    int backTabRow = -1;  // the cell Shift+Tab leaves from; -1: the first data row
    int backTabCol = 0;
    bool backTabToWorkbook = false;  // leave to the workbook dialog instead of the page
    bool tabOutAtLastCell = false;   // Tab in the last cell: the "Advanced..." button
    bool lineFeedAsReturn = false;   // a line feed commits as Return, instead of being dropped
};

// The workbook dialog's "Exit" button, whose command Escape sends.
inline constexpr int kExitCommandId = 2;
// The workbook dialog's commands for the current page's rows: its "Delete Row"
// button, and Insert Row (no button: Ctrl+Insert, a context menu, the Edit menu).
inline constexpr int kDeleteRowCommandId = 543;
inline constexpr int kInsertRowCommandId = 32771;
// Sort by Time (the grid's context menu, the Edit menu): the current page's
// rows in the order of their times.
inline constexpr int kSortByTimeCommandId = 32772;

// One column as a page defines it: its title (row 0), width, drop-down list
// ("" none, "..." a cell button) and alignment.
struct CSheetColumn {
    const char* title = "";
    int widthTwips = CGrid::kDefaultColumnWidthTwips;
    const char* list = "";
    Align align = Align::Left;
};

// The grid's event sink is its sheet, and a view finds the sheet of a grid (its
// tool tip) from there: the base is public for that.
class CStimSheet : public IGridEvents {
public:
    explicit CStimSheet(IUiServices* ui = nullptr, IModuleServices* services = nullptr);
    ~CStimSheet() override;
    CStimSheet(const CStimSheet&) = delete;
    CStimSheet& operator=(const CStimSheet&) = delete;

    // Makes the grid (once); the page attaches it to its window.
    CGrid& Create(int controlId);
    bool HasGrid() const { return grid_ != nullptr; }
    // The grid; a sheet without one fails like a failing grid call.
    CGrid& Grid();
    const CGrid& Grid() const;

    // Connects the page to the grid's events; null disconnects.
    void Connect(IGridEvents* page) { page_ = page; }
    // Tells whether the sheet still exists (for an owner that may outlive it).
    std::weak_ptr<const void> Alive() const { return life_; }

    // Gives the grid exactly these columns, titles in row 0.
    void DefineColumns(std::initializer_list<CSheetColumn> columns);

    // ---- rows
    // Row supply: when the grid has fewer than row + 4 rows, `growBy` rows are
    // appended (again, in the rare case one step is not enough). True when it grew.
    bool EnsureRows(int row, int growBy);

    // ---- look
    // The greyed colours of a disabled page, or the normal window colours.
    void SetGreyed(bool greyed);

    // ---- keyboard and focus
    CSheetKeys& Keys() { return keys_; }
    void FocusAdvancedButton();

    // ---- tool tips
    void InstallToolTips(const std::string& list, int delayMs = CColumnToolTip::kDefaultDelayMs);
    void SetToolTipList(const std::string& list);
    std::string ToolTipOf(int col) const;
    void HideToolTip();
    CToolTipView ToolTip() const;
    std::function<void()> onToolTipChanged;

    std::function<void(const CGridError&)> onGridError;

private:
    template <class F>
    bool Dispatch(F&& call);

    void BeforeEdit(CGrid&, int row, int col, bool& cancel) override;
    void StartEdit(CGrid&, int row, int col, bool& cancel) override;
    void AfterEdit(CGrid&, int row, int col) override;
    void CellChanged(CGrid&, int row, int col) override;
    void BeforeMove(CGrid&, int oldRow, int oldCol, int newRow, int newCol, bool& cancel) override;
    void ListItemChosen(CGrid&) override;
    void Click(CGrid&, int row, int col) override;
    void MouseDown(CGrid&, int button, int shift, int x, int y) override;
    void MouseUp(CGrid&, int button, int shift, int x, int y) override;
    void MouseMove(CGrid&, int buttons, int shift, int x, int y) override;
    void KeyDown(CGrid&, int& key, int shift) override;
    void KeyPress(CGrid&, int& ch) override;
    void CellButton(CGrid&, int row, int col) override;
    void RowDragged(CGrid&, int row, int position, bool& moved) override;

    IUiServices* ui_;
    IModuleServices* services_;
    IGridEvents* page_ = nullptr;
    CSheetKeys keys_;
    std::unique_ptr<CGrid> grid_;
    std::unique_ptr<CColumnToolTip> tip_;
    std::shared_ptr<char> life_;
};

}  // namespace pulsebook
