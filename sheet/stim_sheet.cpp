// The sheet layer: owns a grid and its tool tip, forwards the grid's events to
// the page and adds the conventions every page shares (tool-tip tracking,
// Escape, Shift+Tab, Tab out of the last cell, no line breaks in cells).
// A page handler may end the whole dialog (Escape, Exit); every forward checks
// afterwards that the sheet still exists before touching it again.
#include "sheet/stim_sheet.h"

#include "core/module.h"

namespace pulsebook {

// The char in life_ has no meaning; what counts is whether its owner still exists, which weak
// pointers can test.
CStimSheet::CStimSheet(IUiServices* ui, IModuleServices* services)
    : ui_(ui), services_(services), life_(std::make_shared<char>(0)) {}

CStimSheet::~CStimSheet() {
    // Expires the weak pointers first, so code still running in a forward sees the sheet as gone.
    // The tip goes before the grid because it holds a reference to it.
    life_.reset();
    tip_.reset();
    grid_.reset();
}

// Later calls return the existing grid and ignore their controlId. Grid and tip are made together,
// so a sheet with a grid also has a tip.
CGrid& CStimSheet::Create(int controlId) {
    if (!grid_) {
        grid_ = std::make_unique<CGrid>(controlId);
        grid_->SetEvents(this);
        tip_ = std::make_unique<CColumnToolTip>(ui_, *grid_);
        // Reads onToolTipChanged when the tip changes, so a page may set or replace it after
        // Create.
        tip_->onChanged = [this] {
            if (onToolTipChanged) onToolTipChanged();
        };
    }
    return *grid_;
}

CGrid& CStimSheet::Grid() {
    if (!grid_) throw CGridError(Status::InvalidPointer, "Grid", "the sheet has no grid");
    return *grid_;
}

// Shares the check and the exception of the non-const version, which changes nothing.
const CGrid& CStimSheet::Grid() const { return const_cast<CStimSheet*>(this)->Grid(); }

bool CStimSheet::EnsureRows(int row, int growBy) {
    CGrid& grid = Grid();
    if (grid.Rows() >= row + 4) return false;
    // A step of zero or less would keep the loop below from ending. With 8 rows, row = 5 and
    // growBy = 3, the grid has fewer than 9 rows and grows to 11.
    const int step = growBy > 0 ? growBy : 1;
    int rows = grid.Rows();
    while (rows < row + 4) rows += step;
    grid.SetRows(rows);
    return true;
}

void CStimSheet::DefineColumns(std::initializer_list<CSheetColumn> columns) {
    CGrid& grid = Grid();
    // The columns must exist before their widths, titles and lists can be set.
    grid.SetCols(static_cast<int>(columns.size()));
    int c = 0;
    for (const CSheetColumn& column : columns) {
        grid.SetColumnWidth(c, column.widthTwips);
        grid.SetText(0, c, column.title);
        grid.SetColumnList(c, column.list);
        grid.SetColumnAlignment(c, column.align);
        ++c;
    }
}

void CStimSheet::SetGreyed(bool greyed) {
    if (greyed)
        Grid().SetColors(CColor::System(kSysColorButtonFace), CColor::System(kSysColorGrayText));
    else
        Grid().SetColors(CColor{}, CColor{});
}

void CStimSheet::FocusAdvancedButton() {
    if (services_) services_->FocusAdvancedButton();
}

void CStimSheet::InstallToolTips(const std::string& list, int delayMs) {
    // Called for its exception: without a grid there is no tip to dereference. SetToolTipList does
    // the same, while the tip queries and HideToolTip quietly accept a missing tip.
    Grid();
    tip_->Install(list, delayMs);
}

void CStimSheet::SetToolTipList(const std::string& list) {
    Grid();
    tip_->SetList(list);
}

std::string CStimSheet::ToolTipOf(int col) const { return tip_ ? tip_->TipOf(col) : std::string(); }

void CStimSheet::HideToolTip() {
    if (tip_) tip_->Hide();
}

CToolTipView CStimSheet::ToolTip() const { return tip_ ? tip_->View() : CToolTipView{}; }

// ---------------------------------------------------------------- event delivery

template <class F>
bool CStimSheet::Dispatch(F&& call) {
    // Held on the stack, so it can be asked after the call even when the handler has destroyed
    // this sheet.
    const std::weak_ptr<char> alive = life_;
    auto run = [&] { call(*page_, *grid_); };
    if (page_) {
        // Without an error handler nothing is caught, and the exception leaves through the grid's
        // event call.
        if (!onGridError) {
            run();
        } else {
            const auto report = onGridError;  // the handler may have destroyed the sheet
            try {
                run();
            } catch (const CGridError& e) {
                report(e);
            }
        }
    }
    // Reads no member, since `this` may be gone. With no page connected the result is true, so the
    // shared key conventions still work.
    return !alive.expired();
}

// The result of Dispatch can be ignored here, as in the other plain forwards, because nothing
// touches the sheet afterwards.
void CStimSheet::BeforeEdit(CGrid&, int row, int col, bool& cancel) {
    Dispatch([&](IGridEvents& p, CGrid& g) { p.BeforeEdit(g, row, col, cancel); });
}

void CStimSheet::StartEdit(CGrid&, int row, int col, bool& cancel) {
    Dispatch([&](IGridEvents& p, CGrid& g) { p.StartEdit(g, row, col, cancel); });
}

void CStimSheet::AfterEdit(CGrid&, int row, int col) {
    Dispatch([&](IGridEvents& p, CGrid& g) { p.AfterEdit(g, row, col); });
}

void CStimSheet::CellChanged(CGrid&, int row, int col) {
    Dispatch([&](IGridEvents& p, CGrid& g) { p.CellChanged(g, row, col); });
}

void CStimSheet::BeforeMove(CGrid&, int oldRow, int oldCol, int newRow, int newCol, bool& cancel) {
    Dispatch([&](IGridEvents& p, CGrid& g) { p.BeforeMove(g, oldRow, oldCol, newRow, newCol, cancel); });
}

void CStimSheet::ListItemChosen(CGrid&) {
    Dispatch([&](IGridEvents& p, CGrid& g) { p.ListItemChosen(g); });
}

void CStimSheet::Click(CGrid&, int row, int col) {
    Dispatch([&](IGridEvents& p, CGrid& g) { p.Click(g, row, col); });
}

void CStimSheet::MouseDown(CGrid&, int button, int shift, int x, int y) {
    // Comes before the page's handler, which may end the sheet and the tip with it.
    tip_->ButtonPressed();
    Dispatch([&](IGridEvents& p, CGrid& g) { p.MouseDown(g, button, shift, x, y); });
}

void CStimSheet::MouseUp(CGrid&, int button, int shift, int x, int y) {
    Dispatch([&](IGridEvents& p, CGrid& g) { p.MouseUp(g, button, shift, x, y); });
}

void CStimSheet::MouseMove(CGrid&, int buttons, int shift, int x, int y) {
    tip_->PointerMoved(x, y);
    Dispatch([&](IGridEvents& p, CGrid& g) { p.MouseMove(g, buttons, shift, x, y); });
}

void CStimSheet::KeyDown(CGrid& grid, int& key, int shift) {
    // The page sees the key first and takes it by setting it to 0. If the sheet is gone, the
    // return comes before keys_ or the grid is used.
    if (!Dispatch([&](IGridEvents& p, CGrid& g) { p.KeyDown(g, key, shift); }) || key == 0) return;
    const bool shifted = (shift & kShift) != 0;
    // In an open editor Escape is the grid's own: it cancels the edit.
    if (key == kKeyEscape && keys_.escapeExits && !grid.IsEditing()) {
        // The key is cleared and the tip hidden before the command is sent, because neither may be
        // touched afterwards.
        key = 0;
        tip_->Hide();
        if (CDialogModel* workbook = grid.Root()) workbook->SendCommand(kExitCommandId);  // may end the sheet
        return;
    }
    // Ctrl+Insert that the page did not take (the Pin / Register page copies with
    // it), and Ctrl+Shift+Insert on every page: the workbook dialog's Insert Row.
    if (key == kKeyInsert && (shift & kCtrl) && !grid.IsEditing()) {
        key = 0;
        if (CDialogModel* workbook = grid.Root()) workbook->SendCommand(kInsertRowCommandId);
        return;
    }
    if (key != kKeyTab) return;
    if (shifted) {
        // With one fixed row and the default keys, Shift+Tab leaves from row 1, column 0. In other
        // cells the key stays set and is left to the grid.
        const int row = keys_.backTabRow < 0 ? grid.FixedRows() : keys_.backTabRow;
        if (grid.CurrentRow() != row || grid.CurrentCol() != keys_.backTabCol) return;
        key = 0;
        CControl* target = keys_.backTabToWorkbook ? static_cast<CControl*>(grid.Root()) : grid.Parent();
        if (target) target->SetFocus();
        return;
    }
    // Columns beyond the last tab stop count as well, since Tab has no further stop to go to from
    // there.
    if (keys_.tabOutAtLastCell && grid.CurrentRow() == grid.Rows() - 1 &&
        grid.CurrentCol() >= grid.LastTabStopColumn()) {
        key = 0;
        FocusAdvancedButton();
    }
}

void CStimSheet::KeyPress(CGrid&, int& ch) {
    if (!Dispatch([&](IGridEvents& p, CGrid& g) { p.KeyPress(g, ch); })) return;
    // Tested after the page's handler, so a line feed that the page itself puts into ch is
    // converted or dropped too.
    if (ch == kCharLineFeed) ch = keys_.lineFeedAsReturn ? kCharReturn : 0;
}

void CStimSheet::CellButton(CGrid&, int row, int col) {
    Dispatch([&](IGridEvents& p, CGrid& g) { p.CellButton(g, row, col); });
}

void CStimSheet::RowDragged(CGrid&, int row, int position, bool& moved) {
    Dispatch([&](IGridEvents& p, CGrid& g) { p.RowDragged(g, row, position, moved); });
}

}  // namespace pulsebook
