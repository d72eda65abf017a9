// The Clock Stimulus page: the clock sheet, its two condition groups, the
// editing and steering rules, and the hand-over to the generator and the
// section (both read a snapshot of views into the cells).
//
// The page keeps two indexes up to date from the grid's cell-change events:
// the rows with a pin (an ordered set: the last used row and the nearest pin
// above a row are one lookup) and the labels in use (a count per label). Bulk
// writes hold the events and rebuild the indexes once afterwards.
#include "sheets/clock/clock_page.h"

#include <algorithm>
#include <iterator>

#include "core/labels.h"
#include "core/notation.h"
#include "files/workbook_file.h"
#include "host/signal_walk.h"
#include "platform/parallel.h"
#include "resources/strings.h"
#include "sheets/clock/clock_rules.h"
#include "sheets/clock/clock_section.h"

namespace pulsebook {

namespace {

// Rows of a snapshot taken at once, which may be taken side by side.
constexpr size_t kSnapshotGrain = 4096;

using namespace clock_text;

constexpr CPageIdentity kIdentity{PageId::Clock, IDD_CLOCK, "Clock Stimulus", CClockPage::kHelpTopic};
constexpr const char* kInitialList = "Low|High";
constexpr int kToolTipDelayMs = 1000;

// Static texts of the template: each group's title and the texts around its
// value controls.
constexpr int kBeginLabels = 1221;
// MakeGroup numbers seven static texts upward from each base, so Begin takes 1221 to 1227 and End
// 1231 to 1237. Another label in a group must stay below the next base.
constexpr int kEndLabels = 1231;

}  // namespace

// ---------------------------------------------------------------- construction

CClockPage::CClockPage(const CSignalCatalog& catalog, const CPageServices& services, const CPageTable& pages,
                       unsigned long long& unnamedClocks)
    : CSheetPage(kIdentity, catalog, services), pages_(pages), unnamedClocks_(unnamedClocks) {
    // Tab order of the template: the sheet, then the "Begin" and "End" groups.
    CreateSheet(IDC_CLOCK_SHEET);
    // The option buttons take four ids in a row from the first one given, so the ids after
    // IDC_BEGIN_AT_START and IDC_END_NEVER must be kept free for the "PC", "Cycle" and "Pin"
    // buttons.
    begin_ = MakeGroup(Group::Begin, kColBegin, kAtStart, IDC_BEGIN_AT_START, IDC_BEGIN_PC_VALUE, IDC_BEGIN_CYCLES,
                       IDC_BEGIN_CYCLES_FROM, IDC_BEGIN_PIN_NAME, IDC_BEGIN_PIN_LEVEL, kAfterLastClock, kBeginLabels);
    end_ = MakeGroup(Group::End, kColEnd, kNever, IDC_END_NEVER, IDC_END_PC_VALUE, IDC_END_CYCLES, IDC_END_CYCLES_FROM,
                     IDC_END_PIN_NAME, IDC_END_PIN_LEVEL, kFromClockStart, kEndLabels);
}

CClockPage::~CClockPage() = default;

// Builds one group's controls and wires them to the write methods, then returns the struct by
// value. The controls themselves belong to the window; the struct holds just pointers to them.
CClockPage::CConditionGroup CClockPage::MakeGroup(Group which, int column, const char* none, int firstId, int pcId,
                                                  int cyclesId, int cyclesFromId, int pinId, int levelId,
                                                  const char* relativeItem, int labelBase) {
    CConditionGroup g;
    g.which = which;
    g.column = column;
    g.none = none;
    window_.Add<CLabel>(labelBase, which == Group::Begin ? "Begin" : "End");
    g.options =
        &window_.AddRadioGroup({{firstId, none}, {firstId + 1, "PC"}, {firstId + 2, "Cycle"}, {firstId + 3, "Pin"}});
    // The position in optionIds is the number of the CClockCondition kind: None 0, ProgramCounter
    // 1, Cycle 2, PinLevel 3. ShowCondition and CheckedKind cast between the two, so the buttons,
    // this array and the enum must keep the same order.
    for (int k = 0; k < 4; ++k) g.optionIds[k] = firstId + k;
    window_.Add<CLabel>(labelBase + 1, "=");
    g.pc = &window_.Add<CComboBox>(pcId, ComboStyle::DropDown, true);
    window_.Add<CLabel>(labelBase + 2, "hex/label");
    window_.Add<CLabel>(labelBase + 3, "=");
    g.cycles = &window_.Add<CEditBox>(cyclesId);
    g.cycles->SetLimitText(kCountLimit);
    window_.Add<CLabel>(labelBase + 4, "dec");
    g.cyclesFrom = &window_.Add<CComboBox>(cyclesFromId, ComboStyle::DropDownList, false);
    // The order of the two items carries meaning: index 0 is an absolute count and index 1 a
    // relative one. ShowCondition selects by that index and WriteCycles tests for 1, whatever
    // wording relativeItem brings.
    g.cyclesFrom->AddString(kAbsoluteTime);
    g.cyclesFrom->AddString(relativeItem);
    window_.Add<CLabel>(labelBase + 5, "=");
    g.pin = &window_.Add<CComboBox>(pinId, ComboStyle::DropDownList, true);
    window_.Add<CLabel>(labelBase + 6, "is");
    g.level = &window_.Add<CComboBox>(levelId, ComboStyle::DropDownList, true);
    g.level->AddString(kLow);
    g.level->AddString(kHigh);

    // The handlers find their group by which one it is: the group structs are
    // members of the page, filled in after this returns.
    auto group = [this, which]() -> CConditionGroup& { return which == Group::Begin ? begin_ : end_; };
    // Most value controls write both when an item is chosen and when the focus leaves. The same
    // text may therefore be written several times, and a control may report while another kind is
    // checked; each write method first compares CheckedKind with its own kind and returns if they
    // differ.
    g.options->onChosen = [this, group](int id) { OptionChosen(group(), id); };
    g.cycles->onFocusLost = [this, group] { WriteCycles(group()); };
    g.cyclesFrom->onSelChosen = [this, group] { WriteCycles(group()); };
    g.cyclesFrom->onFocusLost = [this, group] { WriteCycles(group()); };
    g.pin->onSelChosen = [this, group] { WritePin(group()); };
    g.pin->onFocusLost = [this, group] { WritePin(group()); };
    g.level->onSelChosen = [this, group] { WritePin(group()); };
    g.level->onFocusLost = [this, group] { WritePin(group()); };
    g.pc->onSelChosen = [this, group] { WritePc(group()); };
    g.pc->onFocusLost = [this, group] { WritePc(group()); };
    return g;
}

// Row commands, generation, loading and saving refuse to work until initialised_ is set, which
// happens once the sheet has its columns. ClearPage comes last because it fills the pin lists,
// places the cell and leaves the page unmodified.
bool CClockPage::Create() {
    ResetGroup(begin_);
    ResetGroup(end_);
    if (!BuildSheet()) return false;
    initialised_ = true;
    sheet_.InstallToolTips(LoadString(IDS_TIPS_CLOCK), kToolTipDelayMs);
    ClearPage();
    return true;
}

bool CClockPage::BuildSheet() {
    CGrid& grid = sheet_.Grid();
    grid.SetRows(kInitialRows);
    grid.SetFixedRows(1);
    grid.SetFixedCols(0);
    // The definitions stand in the order of the column constants: label, pin, initial level, low
    // cycles, high cycles, begin, end, comments. Cells are addressed by those constants everywhere
    // else, so a column moved here must be moved there too.
    sheet_.DefineColumns({
        {LoadString(IDS_COL_LABEL).c_str(), 1100},
        {LoadString(IDS_COL_PIN).c_str(), 1000},
        {LoadString(IDS_COL_INITIAL).c_str(), 800, kInitialList},
        {LoadString(IDS_COL_LOW_CYCLES).c_str(), 1100, "", Align::Right},
        {LoadString(IDS_COL_HIGH_CYCLES).c_str(), 1100, "", Align::Right},
        {LoadString(IDS_COL_BEGIN).c_str(), 1600},
        {LoadString(IDS_COL_END).c_str(), 1600},
        {LoadString(IDS_COL_COMMENTS).c_str(), 2600},
    });
    FillProgramSymbols();
    return true;
}

// Gives the Pin column and both groups' pin boxes the same names. The column takes them joined by
// a bar, in the form of kInitialList, and that text is built before the names are moved into the
// shared list. Without a controller the names stay empty, and so do the lists.
void CClockPage::ReadPinNames() {
    std::vector<std::string> names;
    if (const auto ctrl = Controller()) names = StimSignalNames(*ctrl, kKindAsynchPin);
    std::string list;
    for (const std::string& name : names) {
        if (!list.empty()) list += '|';
        list += name;
    }
    sheet_.Grid().SetColumnList(kColPin, list);
    // One sorted list, shown by both groups' drop-downs.
    const CSharedItems pins = MakeSharedItems(std::move(names), true);
    for (CConditionGroup* g : {&begin_, &end_}) g->pin->ShareItems(pins);
}

void CClockPage::FillProgramSymbols() {
    for (CConditionGroup* g : {&begin_, &end_}) {
        // The text is taken before the list is exchanged and put back after it, so an address or a
        // name that is not in the new list stays in the box.
        const std::string typed = g->pc->Text();
        g->pc->ShareItems(catalog_.codeSymbols.SortedItems());
        g->pc->SetText(typed);
    }
}

// Brings the page back to an empty, unmodified sheet. The open edit is cancelled first, so that it
// cannot end in a cell that is about to go. dirty_ is cleared last, after the steps that may have
// marked the page as changed.
void CClockPage::ClearPage() {
    CGrid& grid = sheet_.Grid();
    grid.CancelEdit();
    {
        CGridBulkUpdate quiet(grid, true);
        // Shrinking to the heading row drops the data rows with their contents; growing again then
        // yields empty ones. Setting kInitialRows directly would keep the old texts in the rows
        // that remain.
        grid.SetRows(1);
        grid.SetRows(kInitialRows);
    }
    RebuildIndexes();
    ReadPinNames();
    ResetGroup(begin_);
    ResetGroup(end_);
    grid.SetCurrentCell(kFirstRow, kColLabel);
    steeredRow_ = kFirstRow;
    groupRow_ = kFirstRow;
    lastChanged_.reset();
    dirty_ = false;
}

// ---------------------------------------------------------------- rows

bool CClockPage::HasPin(int row) const {
    const CGrid& grid = sheet_.Grid();
    return row >= kFirstRow && row < grid.Rows() && !grid.TextView(row, kColPin).empty();
}

// Asks for the same six cells as IsCompleteClock, but on the live grid: a label and a comment are
// optional. A row outside the data rows counts as incomplete.
bool CClockPage::IsComplete(int row) const {
    const CGrid& grid = sheet_.Grid();
    if (row < kFirstRow || row >= grid.Rows()) return false;
    for (int col : {kColPin, kColInitial, kColLowCycles, kColHighCycles, kColBegin, kColEnd})
        if (grid.TextView(row, col).empty()) return false;
    return true;
}

// Gives 0, the heading row, when no row has a pin. Loops from kFirstRow up to this value then run
// zero times, and Snapshot takes no rows.
int CClockPage::LastUsedRow() const { return pinRows_.empty() ? 0 : *pinRows_.rbegin(); }

// The pin decides: a sheet that holds nothing but labels, counts or comments counts as having no
// data.
bool CClockPage::HasData() const { return initialised_ && !pinRows_.empty(); }

// The Pin cell is not looked at, because BeforeMove asks this of rows that have a pin. It also
// asks only after IsComplete has failed, so one of these cells is empty and the final return is
// just a fallback.
int CClockPage::FirstEmptyCell(int row) const {
    for (int col : {kColInitial, kColLowCycles, kColHighCycles, kColBegin, kColEnd})
        if (sheet_.Grid().TextView(row, col).empty()) return col;
    return kColInitial;
}

// lower_bound finds the first pin row at or below the given one, so the entry before it is the
// nearest pin strictly above. With pins in rows 1, 2 and 5, row 8 gives 6 and row 4 gives 3. With
// no pin above, the first data row is the answer.
int CClockPage::RowAfterPinAbove(int row) const {
    auto above = pinRows_.lower_bound(row);
    if (above == pinRows_.begin()) return kFirstRow;
    return *std::prev(above) + 1;
}

// The rows hold views into the grid's cells, so a snapshot must be used up before a cell is
// written or a row moved. The symbol flags decide how a condition is generated: "PC = ADD" is
// compared with the label ADD if that is a code symbol, otherwise with 16#ADD#. Without
// withCodeSymbols both flags stay false and the lookups are saved.
CClockSnapshot CClockPage::Snapshot(bool withCodeSymbols) const {
    CClockSnapshot snapshot;
    const CGrid& grid = sheet_.Grid();
    const int last = LastUsedRow();
    auto onCodeSymbol = [&](std::string_view condition) {
        if (!withCodeSymbols) return false;
        const auto value = ProgramCounterValue(condition);
        return value && IsCodeSymbol(catalog_, *value);
    };
    // Each row on its own, only read: taken in ranges side by side.
    const size_t rows = last >= kFirstRow ? static_cast<size_t>(last - kFirstRow + 1) : 0;
    // The vector gets its full size before the ranges start. Each range then writes only its own
    // elements, and nothing is reallocated while others are being filled.
    snapshot.rows.resize(rows);
    ParallelRanges(rows, kSnapshotGrain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const int r = kFirstRow + static_cast<int>(i);
            CClockRow& row = snapshot.rows[i];
            row.label = grid.TextView(r, kColLabel);
            row.pin = grid.TextView(r, kColPin);
            row.initial = grid.TextView(r, kColInitial);
            row.lowCycles = grid.TextView(r, kColLowCycles);
            row.highCycles = grid.TextView(r, kColHighCycles);
            row.begin = grid.TextView(r, kColBegin);
            row.end = grid.TextView(r, kColEnd);
            row.comment = grid.TextView(r, kColComments);
            row.beginOnCodeSymbol = onCodeSymbol(row.begin);
            row.endOnCodeSymbol = onCodeSymbol(row.end);
        }
    });
    return snapshot;
}

bool CClockPage::InsertRow() {
    if (!IsEnabled() || !initialised_) return false;
    CGrid& grid = sheet_.Grid();
    const int row = grid.CurrentRow(), col = grid.CurrentCol();
    if (row < kFirstRow) return false;
    grid.InsertRow("", row);
    // The new row shifts the rows from here on down by one, so the row numbers held in the indexes
    // no longer fit and have to be read again.
    RebuildIndexes();
    // The cell is on the new row, placed there as the page places it on a row to fill.
    steeredRow_ = row;
    grid.SetCurrentCell(row, col);
    MarkDirty();
    groupRow_ = -1;  // the row shown moved: show the new current row
    ShowGroups(row);
    return true;
}

// A row moves among the rows a save writes; the indexes are by row number and
// are read again, and the groups show the current row wherever it went.
void CClockPage::RowDragged(CGrid& grid, int row, int position, bool& moved) {
    if (&grid != &sheet_.Grid() || !IsEnabled() || !initialised_) return;
    const int last = LastUsedRow();
    if (row < kFirstRow || position < kFirstRow || row > last || position > last) return;
    grid.MoveRow(row, position);
    // steeredRow_ must keep pointing at the same row while the others close up around the moved
    // one. If row 2 goes to position 5, a steered row 4 becomes 3; if row 5 goes to position 2, a
    // steered row 4 becomes 5. Rows outside the span keep their numbers.
    if (steeredRow_ == row)
        steeredRow_ = position;
    else if (row < position && steeredRow_ > row && steeredRow_ <= position)
        --steeredRow_;
    else if (position < row && steeredRow_ >= position && steeredRow_ < row)
        ++steeredRow_;
    RebuildIndexes();
    MarkDirty();
    groupRow_ = -1;
    ShowGroups(grid.CurrentRow());
    moved = true;
}

bool CClockPage::DeleteCurrentRow() {
    if (!IsEnabled() || !initialised_) return false;
    CGrid& grid = sheet_.Grid();
    const int row = grid.CurrentRow();
    if (row < kFirstRow) return false;
    grid.RemoveRow(row);
    // A row is added at the end for the one removed, so the sheet keeps its length.
    grid.SetRows(grid.Rows() + 1);
    RebuildIndexes();
    // A steered row below the deleted one moves up with its contents. If the deleted row was the
    // steered one, the number stays and now means the row that took its place.
    if (steeredRow_ > row) --steeredRow_;
    MarkDirty();
    groupRow_ = -1;  // the row shown is gone: show the new current row whatever its number
    ShowGroups(grid.CurrentRow());
    return true;
}

// ---------------------------------------------------------------- indexes

void CClockPage::IndexPin(int row) {
    if (HasPin(row))
        pinRows_.insert(row);
    else
        pinRows_.erase(row);
}

// When the event arrives the cell already holds its new text, so the old label is taken from
// labelOfRow_. If rows 2 and 5 both hold "clkA" and row 5 becomes "clkB", the count of "clkA"
// falls from 2 to 1 and "clkB" starts at 1. A count that reaches 0 is removed, and an empty label
// is not entered at all.
void CClockPage::IndexLabel(int row) {
    const std::string_view now = sheet_.Grid().TextView(row, kColLabel);
    auto held = labelOfRow_.find(row);
    if (held != labelOfRow_.end()) {
        if (held->second == now) return;
        if (auto count = labelCount_.find(held->second); count != labelCount_.end() && --count->second == 0)
            labelCount_.erase(count);
        labelOfRow_.erase(held);
    }
    if (now.empty()) return;
    labelOfRow_.emplace(row, now);
    ++labelCount_[std::string(now)];
}

// Needed after anything that changes cells while their events are held, or that renumbers rows.
// Rows are visited in ascending order, so each insertion can be hinted at the end of its index.
void CClockPage::RebuildIndexes() {
    pinRows_.clear();
    labelOfRow_.clear();
    labelCount_.clear();
    const CGrid& grid = sheet_.Grid();
    for (int r = kFirstRow; r < grid.Rows(); ++r) {
        if (!grid.TextView(r, kColPin).empty()) pinRows_.insert(pinRows_.end(), r);
        if (const std::string_view label = grid.TextView(r, kColLabel); !label.empty()) {
            labelOfRow_.emplace_hint(labelOfRow_.end(), r, label);
            ++labelCount_[std::string(label)];
        }
    }
}

// The row's own entry is taken off before the count is judged. If row 3 alone holds "clkA", asking
// for row 3 compares 1 with 1 and finds it free; asking for row 4 compares 1 with 0 and finds it
// used.
bool CClockPage::IsLabelUsed(const std::string& label, int row) const {
    const auto count = labelCount_.find(label);
    if (count == labelCount_.end()) return false;
    const auto own = labelOfRow_.find(row);
    const bool rowHoldsIt = own != labelOfRow_.end() && own->second == label;
    return count->second > (rowHoldsIt ? 1 : 0);
}

int CClockPage::LabelRow(const std::string& label, int row) const {
    // The count settles the common case of a free label without walking through the labelled rows.
    if (!IsLabelUsed(label, row)) return -1;
    for (const auto& [r, held] : labelOfRow_)
        if (r != row && held == label) return r;
    return -1;
}

// ---------------------------------------------------------------- grid events

void CClockPage::CellChanged(CGrid&, int row, int col) {
    MarkDirty();
    if (col == kColPin) IndexPin(row);
    if (col == kColLabel) IndexLabel(row);
}

// Begin and End are not typed into: on a row with a pin the edit is cancelled and the group takes
// up the condition instead. Without a pin nothing is cancelled here, and StartEdit refuses the
// edit. An empty Initial cell of a clock is set to "Low" before its editor opens.
void CClockPage::BeforeEdit(CGrid& grid, int row, int col, bool& cancel) {
    if (col == kColBegin || col == kColEnd) {
        // Rows without a pin are refused when editing starts.
        if (HasPin(row)) {
            cancel = true;
            TakeUpCondition(row, col);
        }
        return;
    }
    if (col == kColInitial && HasPin(row) && grid.Text(row, col).empty()) grid.SetText(row, col, kLow);
}

void CClockPage::StartEdit(CGrid&, int, int col, bool& cancel) {
    if (col == kColBegin || col == kColEnd) cancel = true;
}

void CClockPage::AfterEdit(CGrid& grid, int row, int col) {
    MarkDirty();
    sheet_.EnsureRows(row, kRowGrowth);
    // Builds a place such as "Low Cycles row 3" from the heading in row 0. Rows are counted from 1
    // at the first data row, the same way the findings number them.
    const std::string where = std::string(grid.TextView(0, col)) + " row " + std::to_string(row - kFirstRow + 1);
    if (col == kColLowCycles || col == kColHighCycles || col == kColInitial) {
        const std::string_view typed = grid.TextView(row, col);
        const CCellVerdict verdict = col == kColInitial ? ClockInitialRule(typed) : ClockCountRule(typed);
        // The cell is rewritten only if the rule changed the text. typed is a view into that cell,
        // so it must not be read after SetText.
        if (verdict.written != typed) grid.SetText(row, col, verdict.written);
        TellRewrite(where, verdict);
    } else if (col == kColLabel) {
        CheckLabel(row);
    }
}

bool CClockPage::LabelTaken(const std::string& label, int row) const {
    return IsLabelUsed(label, row) || IsLabelUsedElsewhere(pages_, label, PageId::Clock);
}

// The order matters: the typed label is compared with those in use first, then validated, and
// compared again if validation shortened it. In both refusals the cell keeps what was typed, since
// the shortened form is written only at the end; a label that fails validation is emptied instead.
void CClockPage::CheckLabel(int row) {
    CGrid& grid = sheet_.Grid();
    std::string label = grid.Text(row, kColLabel);
    // The mark of an earlier refusal goes first, so a corrected or emptied label does not keep it.
    MarkCellRefused(grid, row, kColLabel, false);
    if (label.empty()) return;  // the label is optional
    if (LabelTaken(label, row)) {
        // The typed label stays for the user to correct; the box says which row holds it.
        ShowLabelInUse(services_, pages_, label, PageId::Clock, row);
        MarkCellRefused(grid, row, kColLabel, true);
        return;
    }
    const std::string typed = label;
    if (!ValidateLabel(catalog_, services_, label)) {
        grid.SetText(row, kColLabel, "");
        return;
    }
    // A label cut at a character it may not hold must be free as well.
    if (label != typed && LabelTaken(label, row)) {
        ShowLabelInUse(services_, pages_, label, PageId::Clock, row);
        MarkCellRefused(grid, row, kColLabel, true);
        return;
    }
    grid.SetText(row, kColLabel, label);
}

// Keeps clocks contiguous and complete while the user moves about. A row with a pin may be left
// once its cells are filled; from a row without one, moves to a row other than steeredRow_ are
// cancelled and redirected. With pins in rows 1 and 2 and the cell on row 3, also the steered row,
// a click on row 7 leads back to the Pin cell of row 3, and a click on row 2 to the Pin cell of
// row 2.
void CClockPage::BeforeMove(CGrid& grid, int oldRow, int oldCol, int newRow, int newCol, bool& cancel) {
    if (oldRow >= kFirstRow && HasPin(oldRow)) {
        // The row is finished first, whichever row was to be entered: its
        // first empty cell is edited.
        if (newRow != oldRow && !IsComplete(oldRow)) {
            cancel = true;
            Steer(oldRow, FirstEmptyCell(oldRow));
            grid.EditCell();
            return;
        }
    } else if (oldRow >= kFirstRow && newRow != steeredRow_) {
        // From a row without a pin, only the row the page placed the cell on
        // is open; every other move is sent to the Pin cell of a row in turn.
        cancel = true;
        // A row may be entered if it is the first data row or the row above it has a pin;
        // otherwise a gap would open between clocks.
        if (newRow != oldRow && (newRow - 1 < kFirstRow || HasPin(newRow - 1))) {
            Steer(newRow, kColPin);
            Enter(newRow, kColPin);
        } else if (oldCol == kColComments && newRow == oldRow + 1 && newCol == kColLabel) {
            // Tab out of the first row without a pin leaves the sheet.
            sheet_.FocusAdvancedButton();
        } else {
            // The target would leave a gap, or lies in the same row: the cell goes to the row just
            // below the nearest pin above the old one.
            const int row = RowAfterPinAbove(oldRow);
            Steer(row, kColPin);
            Enter(row, kColPin);
        }
        return;
    }
    Enter(newRow, newCol);
}

// Remembers the row as the one the page chose. BeforeMove then lets the cell travel within that
// row, or to it, although it has no pin yet.
void CClockPage::Steer(int row, int col) {
    sheet_.Grid().SetCurrentCell(row, col);
    steeredRow_ = row;
}

void CClockPage::Enter(int row, int col) {
    // The groups are loaded again only when the row changes, so moving along a row does not
    // discard a value that is still being typed in a box.
    if (row != groupRow_) ShowGroups(row);
    if ((col == kColBegin || col == kColEnd) && HasPin(row)) TakeUpCondition(row, col);
}

void CClockPage::TakeUpCondition(int row, int col) {
    if (row != groupRow_) ShowGroups(row);
    CConditionGroup& g = GroupOf(col);
    CGrid& grid = sheet_.Grid();
    // An empty cell receives "At Start" or "Never", which counts as filled in, so visiting Begin
    // and End is enough to complete a clock that has no conditions. The group is shown from the
    // cell afterwards, because ShowGroups may have read it while it was still empty.
    if (grid.Text(row, col).empty()) grid.SetText(row, col, g.none);
    ShowCondition(g, grid.Text(row, col));
}

// ---------------------------------------------------------------- the groups

void CClockPage::ShowGroups(int row) {
    // groupRow_ is also the row that the groups write to, so it is set together with what they
    // show. A row outside the sheet shows as empty text, which leaves both groups disabled.
    groupRow_ = row;
    const CGrid& grid = sheet_.Grid();
    const bool valid = row >= kFirstRow && row < grid.Rows();
    ShowCondition(begin_, valid ? grid.Text(row, kColBegin) : std::string());
    ShowCondition(end_, valid ? grid.Text(row, kColEnd) : std::string());
}

void CClockPage::ResetGroup(CConditionGroup& g) {
    // While showing_ is set, OptionChosen and the write methods return at once. Otherwise filling
    // the controls from a cell could write back into the sheet halfway through.
    showing_ = true;
    g.options->Check(g.optionIds[0]);
    g.pc->SetText("");
    g.cycles->SetText("");
    g.cyclesFrom->SetCurSel(0);
    g.pin->SetCurSel(-1);
    g.level->SetCurSel(-1);
    EnableGroup(g, false, std::nullopt);
    showing_ = false;
}

// An empty text leaves the group disabled, while "At Start" or "Never" enables its options with
// the first one checked. "12 cyc+" is parsed to the value "12" with relative set, so the box shows
// 12 and the second counting item is selected.
void CClockPage::ShowCondition(CConditionGroup& g, const std::string& text) {
    ResetGroup(g);
    if (text.empty()) return;
    // ResetGroup has cleared the flag on its way out, so it is raised again for the values set
    // below.
    showing_ = true;
    const CClockCondition c = ParseClockCondition(text);
    const Kind kind = c.kind;
    switch (kind) {
        case Kind::None: break;
        case Kind::ProgramCounter: g.pc->SetText(c.value); break;
        case Kind::Cycle:
            g.cycles->SetText(c.value);
            g.cyclesFrom->SetCurSel(c.relative ? 1 : 0);
            break;
        case Kind::PinLevel:
            g.pin->SetText(c.value);
            g.level->SetText(c.high ? kHigh : kLow);
            break;
    }
    g.options->Check(g.optionIds[static_cast<int>(kind)]);
    EnableGroup(g, true, kind);
    showing_ = false;
}

// Just the controls of the given kind are enabled. An empty values equals none of the kinds, so it
// disables them all; that is how ResetGroup switches a whole group off.
void CClockPage::EnableGroup(CConditionGroup& g, bool options, std::optional<Kind> values) {
    for (CRadioButton* b : g.options->Buttons()) EnableControl(*b, options);
    EnableControl(*g.pc, values == Kind::ProgramCounter);
    EnableControl(*g.cycles, values == Kind::Cycle);
    EnableControl(*g.cyclesFrom, values == Kind::Cycle);
    EnableControl(*g.pin, values == Kind::PinLevel);
    EnableControl(*g.level, values == Kind::PinLevel);
}

CClockPage::Kind CClockPage::CheckedKind(const CConditionGroup& g) const {
    const int id = g.options->CheckedId();
    for (int k = 0; k < 4; ++k)
        if (g.optionIds[k] == id) return static_cast<Kind>(k);
    return Kind::None;
}

// Choosing a kind writes its condition at once if its value controls are already filled. If they
// are not, the write method returns and the cell keeps its old condition until a value is given:
// with "PC = 1F" in the cell and an empty count, choosing "Cycle" changes only which controls are
// enabled. Values of the other kinds stay in their boxes for a later switch back.
void CClockPage::OptionChosen(CConditionGroup& g, int id) {
    if (showing_) return;
    const Kind kind = CheckedKind(g);
    // An event for a button that is no longer the checked one is dropped, so one choice is handled
    // once.
    if (g.optionIds[static_cast<int>(kind)] != id) return;
    EnableGroup(g, true, kind);
    MarkDirty();
    lastChanged_ = g.which;
    switch (kind) {
        case Kind::None: WriteCondition(g, g.none); break;
        case Kind::ProgramCounter: WritePc(g); break;
        case Kind::Cycle: WriteCycles(g); break;
        case Kind::PinLevel: WritePin(g); break;
    }
}

void CClockPage::WriteCycles(CConditionGroup& g) {
    if (showing_ || CheckedKind(g) != Kind::Cycle) return;
    const std::string count = g.cycles->Text().substr(0, kCountLimit);
    if (count.empty()) return;
    // A count that is none starts or stops the clock at cycle 0, counted from nothing.
    const bool relative = IsPlainDecimal(count) && g.cyclesFrom->CurSel() == 1;
    // The rule judges the whole condition as the cell would hold it: a count of 12 is passed as
    // "12 cyc", or as "12 cyc+" when it is relative. It is also told whether the text is for Begin
    // or End.
    const CCellVerdict verdict =
        ClockConditionRule(count + kCycles + (relative ? kRelative : ""), g.which == Group::Begin);
    // The box keeps what was typed, and each of its writes (the count left,
    // how it counts chosen) writes it again: only a write that changes the
    // cell is told.
    const CGrid& grid = sheet_.Grid();
    // This has to be compared before WriteCondition; afterwards the cell would already equal the
    // new text and no rewrite would be reported.
    const bool changes =
        groupRow_ >= kFirstRow && groupRow_ < grid.Rows() && grid.TextView(groupRow_, g.column) != verdict.written;
    WriteCondition(g, verdict.written);
    if (changes)
        TellRewrite(std::string(g.which == Group::Begin ? "Begin" : "End") + " row " +
                        std::to_string(groupRow_ - kFirstRow + 1),
                    verdict);
}

void CClockPage::WritePin(CConditionGroup& g) {
    if (showing_ || CheckedKind(g) != Kind::PinLevel) return;
    // A pin without a level, or a level without a pin, is no condition yet. The cell is left alone
    // until both are selected, even if the focus moves between the two boxes.
    if (g.pin->CurSel() < 0 || g.level->CurSel() < 0) return;
    WriteCondition(g, g.pin->Text() + kIs + g.level->Text());
}

void CClockPage::WritePc(CConditionGroup& g) {
    if (showing_ || CheckedKind(g) != Kind::ProgramCounter) return;
    const std::string value = g.pc->Text();
    // Nothing typed is no address: the cell keeps its condition.
    if (TrimBlanks(value).empty()) return;
    const CCellVerdict verdict = ProgramAddressRule(catalog_, value);
    // The box takes the rule's form of the address or name, so it shows the same value that
    // follows "PC = " in the cell.
    g.pc->SetText(verdict.written);
    WriteCondition(g, kPcPrefix + verdict.written);
    TellRewrite(
        std::string(g.which == Group::Begin ? "Begin" : "End") + " row " + std::to_string(groupRow_ - kFirstRow + 1),
        verdict);
}

// The target is the row the groups show, not the grid's current row, so a box that reports late
// still writes where its value belongs. If that row is outside the sheet, nothing is written. The
// sheet is then extended as after a typed edit.
void CClockPage::WriteCondition(CConditionGroup& g, const std::string& text) {
    CGrid& grid = sheet_.Grid();
    if (groupRow_ < kFirstRow || groupRow_ >= grid.Rows()) return;
    lastChanged_ = g.which;
    grid.SetText(groupRow_, g.column, text);
    sheet_.EnsureRows(groupRow_, kRowGrowth);
}

// ---------------------------------------------------------------- names

void CClockPage::RefreshNames() {
    if (!initialised_) return;
    FillProgramSymbols();
    CGrid& grid = sheet_.Grid();
    const int last = LastUsedRow();
    for (int r = kFirstRow; r <= last; ++r) {
        for (CConditionGroup* g : {&begin_, &end_}) {
            const std::string_view condition = grid.TextView(r, g->column);
            const auto value = ProgramCounterValue(condition);
            // A symbol the program no longer has; an address stays an address.
            if (value && !IsCodeSymbol(catalog_, *value) && !IsProgramAddress(*value))
                grid.SetText(r, g->column, g->none);
        }
    }
    ShowGroups(groupRow_);
}

// Adds the code symbols that conditions refer to; addresses and unknown names are passed over.
// Rows up to the last pin are read whether or not they make a complete clock.
void CClockPage::CollectCodeLabels(LabelSet& labels) {
    if (!initialised_) return;
    const CGrid& grid = sheet_.Grid();
    const int last = LastUsedRow();
    for (int r = kFirstRow; r <= last; ++r) {
        for (int col : {kColBegin, kColEnd}) {
            const std::string_view condition = grid.TextView(r, col);
            const auto value = ProgramCounterValue(condition);
            if (value && IsCodeSymbol(catalog_, *value)) labels.emplace(*value);
        }
    }
}

// ---------------------------------------------------------------- generation and the workbook file

bool CClockPage::GenerateKDX(CTextWriter& out, int level) {
    if (!initialised_) return false;
    // This advances the counter shared through unnamedClocks_: if it stands at 2, the first clock
    // without a label is named "clk_3". The snapshot lives until the call returns, so its views
    // hold while the processes are written.
    WriteClockProcesses(out, level, Snapshot(), unnamedClocks_);
    return true;
}

std::vector<CFinding> CClockPage::Findings() const {
    const std::string section = SectionName(PageId::Clock);
    // IsCompleteClock and ClockLoopsWithoutTime do not read the symbol flags, so the lookups are
    // left out.
    const CClockSnapshot s = Snapshot(false);
    std::vector<CFinding> findings;
    for (size_t r = 0; r < s.rows.size(); ++r) {
        const CClockRow& row = s.rows[r];
        if (!IsCompleteClock(row)) {
            if (row.pin.empty()) continue;  // an empty row between clocks
            std::string missing;
            // The pin is known to be filled and the row to be incomplete, so at least one of these
            // five is empty and the message has something to name, for example "Initial, End".
            const std::pair<std::string_view, const char*> cells[] = {{row.initial, "Initial"},
                                                                      {row.lowCycles, "Low Cycles"},
                                                                      {row.highCycles, "High Cycles"},
                                                                      {row.begin, "Begin"},
                                                                      {row.end, "End"}};
            for (const auto& [text, title] : cells)
                if (text.empty()) missing += (missing.empty() ? "" : ", ") + std::string(title);
            findings.push_back({.section = section,
                                .place = FindingPlace::Row,
                                .number = r + 1,
                                .kind = finding_kind::kNotReady,
                                .message = "not ready: no " + missing + "; the testbench leaves the clock out"});
            continue;
        }
        if (ClockLoopsWithoutTime(row))
            findings.push_back({.section = section,
                                .place = FindingPlace::Row,
                                .number = r + 1,
                                .kind = finding_kind::kLoopWithoutTime,
                                .message = "Low Cycles and High Cycles are both 0: the clock toggles for ever at one "
                                           "moment of simulated time"});
    }
    std::vector<CFinding> cells = ClockCellFindings(catalog_, sheet_.Grid().ColumnList(kColPin), s);
    findings.insert(findings.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
    return findings;
}

std::vector<CProcessName> CClockPage::ProcessNames() const {
    const CClockSnapshot s = Snapshot(false);
    unsigned long long unnamed = unnamedClocks_;  // the next generation's numbers, the counter left as it is
    std::vector<CProcessName> names;
    // Names come from the same two functions that WriteClockProcesses uses, so they match what is
    // generated from the same counter. With the counter at 4, a labelled row followed by two
    // unlabelled ones gives the label, "clk_5" and "clk_6".
    for (const CClockProcess& p : ClockProcesses(s, unnamed))
        names.push_back({.name = ClockProcessName(s.rows[p.row], p.unnamed),
                         .section = SectionName(PageId::Clock),
                         .place = FindingPlace::Row,
                         .number = p.row + 1,
                         .madeUp = p.unnamed != 0});
    return names;
}

std::vector<CDrivenSignal> CClockPage::DrivenSignals() const {
    const CClockSnapshot s = Snapshot(false);
    // ClockProcesses advances the counter it is given, so it works on a copy here; the numbers
    // themselves are not used. Incomplete clocks drive nothing, as they make no process.
    unsigned long long unnamed = unnamedClocks_;
    std::vector<CDrivenSignal> driven;
    for (const CClockProcess& p : ClockProcesses(s, unnamed))
        driven.push_back({.signal = std::string(TrimBlanks(s.rows[p.row].pin)),
                          .section = SectionName(PageId::Clock),
                          .place = FindingPlace::Row,
                          .number = p.row + 1});
    return driven;
}

bool CClockPage::SaveSection(CTextWriter& out) {
    if (!initialised_) return false;
    WriteClockSection(out, Snapshot(false));
    dirty_ = false;
    return true;
}

// The cells were replaced without the page following each change, so the indexes and groups are
// read afresh. Unlike a load, this leaves the page marked as changed.
void CClockPage::ContentRestored() {
    if (!initialised_) return;
    RebuildIndexes();
    ShowGroups(sheet_.Grid().CurrentRow());
    dirty_ = true;
}

bool CClockPage::LoadSection(CLineReader& in, SectionLayout layout) {
    if (layout != SectionLayout::ClockCurrent || !initialised_) return false;
    if (!FindSection(in, PageId::Clock)) return false;
    // The records are read completely before the sheet is cleared, and both refusals above return
    // earlier still, so a section that is not found leaves the present contents in place.
    std::vector<CClockRecord> records = ReadClockCurrent(in);
    ClearPage();
    CGrid& grid = sheet_.Grid();
    // The rows a user typing these records would have been given.
    const int lastRow = static_cast<int>(records.size());
    // The sheet grows in steps of kRowGrowth until it has at least four rows more than there are
    // records, which leaves room for the heading and for further clocks.
    int rows = kInitialRows;
    while (rows < lastRow + 4) rows += kRowGrowth;
    {
        CGridBulkUpdate quiet(grid, true);
        grid.SetRows(rows);
        int r = kFirstRow;
        for (CClockRecord& record : records) {
            const std::pair<int, std::string*> cells[] = {
                {kColLabel, &record.label},         {kColPin, &record.pin},
                {kColBegin, &record.begin},         {kColEnd, &record.end},
                {kColInitial, &record.initial},     {kColHighCycles, &record.highCycles},
                {kColLowCycles, &record.lowCycles}, {kColComments, &record.comment}};
            for (const auto& [col, text] : cells)
                if (!text->empty()) grid.SetText(r, col, std::move(*text));
            // The row advances even for a record whose texts are all empty, so the records after
            // it keep their places in the sheet.
            ++r;
        }
    }
    // Cell events were held during the writes, so neither pins nor labels have been indexed yet;
    // until this runs the page would still look empty to LastUsedRow.
    RebuildIndexes();
    ShowGroups(grid.CurrentRow());
    dirty_ = false;
    return true;
}

}  // namespace pulsebook
