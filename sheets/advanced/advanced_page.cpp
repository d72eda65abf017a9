// The Advanced Pin / Register page: its two grids, the editing rules, the
// condition names, the signal columns chosen with the signal picker, and the
// hand-over to the generator and the section readers and writer.
//
// Host lookups of signals are made once per distinct name for a generation
// (and per row under the pointer for the Value tip), never once per cell.
#include "sheets/advanced/advanced_page.h"
#include "sheets/signal_columns.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "core/labels.h"
#include "core/notation.h"
#include "files/workbook_file.h"
#include "platform/parallel.h"
#include "platform/text.h"
#include "resources/strings.h"
#include "sheet/sheet_texts.h"
#include "sheets/advanced/advanced_rules.h"

namespace pulsebook {

namespace {

using namespace advanced;

// Trigger rows of a snapshot taken at once, which may be taken side by side.
constexpr size_t kSnapshotGrain = 4096;

// The page's fixed identity, handed to the CSheetPage constructor; SectionName(PageId::Advanced)
// takes the workbook section's name from the same id.
constexpr CPageIdentity kIdentity{PageId::Advanced, IDD_ADVANCED, "Advanced Pin / Register",
                                  CAdvPinRegPage::kHelpTopic};

// The amount and its unit are two columns under one title, so these titles are given to several
// neighbouring columns in BuildSheet.
constexpr const char* kRearmTitle = "Re-Arm Delay";
constexpr const char* kWhenChangedTitle = "When Changed";
constexpr const char* kWaitTitle = "Wait";
constexpr const char* kDefaultUnit = "cyc";
constexpr const char* kHmsUnit = "h:m:s";
// The re-arm delay a trigger gets when its type asks for one and the cell is empty; the generator
// counts it as 0 and writes no re-arm wait.
constexpr const char* kDelayFallback = "0";

constexpr int kSignalColumnTwips = 900;
constexpr int kValueTipColumn = 4;  // of the condition grid's tip list

using T = CAdvPinRegPage;

// A condition row without a type is handled as "Any": it tests no signal and waits at most for its
// delay.
bool IsAnyOrNone(const std::string& type) { return type.empty() || type == kAny; }

// Compares the exact spelling of the list. "sfr", an empty text or any other word gives kTypeAny,
// so text a user typed goes through AdvancedConditionTypeRule first.
long TypeNumber(const std::string& type) {
    if (type == kSfr) return T::kTypeSfr;
    if (type == kBit) return T::kTypeBit;
    if (type == kPin) return T::kTypePin;
    return T::kTypeAny;
}

// The items of a tool-tip list, as the tip splits it.
std::vector<std::string> TipItems(const std::string& list) {
    // Empty pieces are dropped, so the bar that closes a list makes no item: "a|b|" gives a and b.
    // A column without a tip therefore needs a real item, see EmptyTip.
    std::vector<std::string> items;
    for (std::string_view piece : SplitAtBars(list))
        if (!piece.empty()) items.emplace_back(piece);
    return items;
}

// The condition grid's tips with `valueTip` (one item and its "|") for the Value column.
std::string ConditionTips(const std::string& valueTip) {
    // Takes the list apart and joins it again with the item at kValueTipColumn replaced. The other
    // items get their bar back here, while valueTip must bring its own, or it would run into the
    // item after it.
    std::vector<std::string> items = TipItems(LoadString(IDS_TIPS_ADV_CONDITION));
    std::string list;
    for (size_t i = 0; i < items.size(); ++i) list += i == kValueTipColumn ? valueTip : items[i] + "|";
    return list;
}

// A filler item rather than an empty one: TipItems would drop an empty piece and the tips after it
// would move one column to the left.
std::string EmptyTip() { return std::string(kEmptyTip) + "|"; }

// A "PC" value that is an address rather than a symbol: hexadecimal digits only.
bool IsAddressText(std::string_view text) {
    // Blanks around the text do not count: " 1F0 " is an address, "LOOP" is not.
    text = TrimBlanks(text);
    // all_of is true for an empty range, so the test for emptiness is what keeps a blank value
    // from passing as an address.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) {
        return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
    });
}

}  // namespace

// ---------------------------------------------------------------- construction

CAdvPinRegPage::CAdvPinRegPage(const CSignalCatalog& catalog, const CPageServices& services, const CPageTable& pages)
    : CSheetPage(kIdentity, catalog, services), pages_(pages), conditions_([this]() -> CStimSheet& {
          // Tab order of the template: the triggers, then the conditions, each after its caption.
          window_.Add<CLabel>(kLabelTriggers, "Define Triggers");
          // The lambda runs in the member initializer list because conditions_ is set from what
          // AddSheet returns. Both grids thus exist before the constructor's body, and the order
          // of the calls is the tab order.
          CreateSheet(IDC_ADV_TRIGGERS);
          window_.Add<CLabel>(kLabelConditions, "Define Conditions");
          return AddSheet(IDC_ADV_CONDITIONS);
      }()) {}

// ClearPage comes first because BuildSheet, which it reaches through ResetPage, fills triggerTips_
// and valueTip_ that are installed here. created_ is set last; until then methods such as
// InsertRow, GenerateKDX and LoadSection refuse to work.
bool CAdvPinRegPage::Create() {
    ClearPage();
    sheet_.InstallToolTips(triggerTips_);
    conditions_.InstallToolTips(ConditionTips(valueTip_));
    lastGrid_ = &sheet_.Grid();
    created_ = true;
    return true;
}

// Expects both grids to be without columns and the name list to be empty, as ResetPage leaves
// them. The order of the columns has to match the kTrig and kCond indexes, by which the rest of
// the page addresses the cells.
void CAdvPinRegPage::BuildSheet() {
    sheet_.DefineColumns({{"Enable", 600},
                          {"Condition", 900},
                          {"Type", 500, kTypeList},
                          {kRearmTitle, 900},
                          {kRearmTitle, 600, kUnitListWithHms},
                          {kAddSignalsTitle, kSignalColumnTwips}});
    CGrid& triggers = sheet_.Grid();
    triggers.SetColumnCheckBox(kTrigEnable, true);
    // The list given here is the present conditionList_, so the flag may say that grid and list
    // agree. From now on AddConditionName and RemoveConditionName clear the flag and
    // SyncConditionList sets it again.
    triggers.SetColumnList(kTrigCondition, conditionList_);
    conditionListShown_ = true;
    // No signal column exists yet, so the add-signals column stands where the first one will go.
    // The signal columns are those from kFirstSignalColumn up to, but not including, addCol_.
    addCol_ = kFirstSignalColumn;
    triggerTips_ = LoadString(IDS_TIPS_ADV_TRIGGER);
    sheet_.SetToolTipList(triggerTips_);

    conditions_.DefineColumns({{"Condition", 750},
                               {kWhenChangedTitle, 600, kConditionTypeList},
                               {kWhenChangedTitle, 900},
                               {kWhenChangedTitle, 500, kComparisonList},
                               {kWhenChangedTitle, 900},
                               {kWaitTitle, 900},
                               {kWaitTitle, 600, kUnitListWithHms},
                               {"Comments", 900}});
    // MouseMove compares against valueTip_, so it has to say what the tip list given to the grid
    // contains.
    valueTip_ = EmptyTip();
    conditions_.SetToolTipList(ConditionTips(valueTip_));
}

// Takes both grids back to bare columns and blank rows, and forgets all names. It makes no first
// row: ClearPage adds the default ones, and a load fills the rows from its records through
// ApplyRecords.
void CAdvPinRegPage::ResetPage() {
    for (CStimSheet* sheet : {&sheet_, &conditions_}) {
        CGrid& grid = sheet->Grid();
        CGridBulkUpdate quiet(grid, true);
        // One title row and no columns: the signal columns of the former content go too, and
        // BuildSheet defines the columns from nothing.
        grid.SetRows(1);
        grid.SetCols(0);
    }
    conditionList_.clear();
    conditionNames_.clear();
    // The next condition made by NewConditionRow is COND1 again, unless that name is taken
    // elsewhere.
    counter_ = 1;
    // -1 is no row, so the first move to a blank row below the filled ones is held back again by
    // BeforeMove.
    triggerRemembered_ = conditionRemembered_ = -1;
    {
        CGridBulkUpdate quietTriggers(sheet_.Grid(), true);
        CGridBulkUpdate quietConditions(conditions_.Grid(), true);
        BuildSheet();
        sheet_.Grid().SetRows(kClearedRows);
        conditions_.Grid().SetRows(kClearedRows);
    }
}

// The new page: one ticked trigger row without a condition, and one condition row, normally COND1
// of type Any. The new name is only marked as not yet shown; SyncConditionList hands it to the
// trigger grid when a Condition cell is next edited.
void CAdvPinRegPage::ClearPage() {
    ResetPage();
    PrepareTriggerRow(kFirstDataRow);
    NewConditionRow(kFirstDataRow);
}

// ---------------------------------------------------------------- state

int CAdvPinRegPage::TriggerRowCount() const {
    // The end of the filled trigger rows, one past the last row that has a condition; 1 means
    // none. With conditions in rows 1 and 3 the answer is 4, so the blank row 2 is part of the
    // table, while values below row 3 are not.
    if (!sheet_.HasGrid()) return 1;
    const CGrid& grid = sheet_.Grid();
    for (int r = grid.Rows() - 1; r >= kFirstDataRow; --r)
        if (!grid.TextView(r, kTrigCondition).empty()) return r + 1;
    return 1;
}

// One past the last filled row, as for the triggers, but by another test: type Any, a value or a
// wait fills a row. A name or a comment alone does not. ApplyRecords drops trailing records by the
// same test, so keep the two alike.
int CAdvPinRegPage::ConditionRowCount() const {
    if (!conditions_.HasGrid()) return 1;
    const CGrid& grid = conditions_.Grid();
    for (int r = grid.Rows() - 1; r >= kFirstDataRow; --r)
        if (grid.TextView(r, kCondType) == kAny || !grid.TextView(r, kCondValue).empty() ||
            !grid.TextView(r, kCondWait).empty())
            return r + 1;
    return 1;
}

// The limits differ because of the rows ClearPage makes: the blank trigger row does not count, but
// the first condition row is of type Any and does, giving 2. Only a second condition row is data.
bool CAdvPinRegPage::HasData() const { return created_ && (TriggerRowCount() > 1 || ConditionRowCount() > 2); }

std::vector<std::string> CAdvPinRegPage::SignalNames() const {
    return SignalColumnNames(sheet_.Grid(), kFirstSignalColumn, addCol_);
}

// Works on the grid used last, since a command can come while the focus is in neither grid.
// Returns false, with nothing changed, when the cursor is on the title row.
bool CAdvPinRegPage::InsertRow() {
    if (!created_ || !IsEnabled()) return false;
    CGrid& grid = lastGrid_ ? *lastGrid_ : sheet_.Grid();
    // Read before the insertion, so that the cursor can be put back to the same row and column
    // whatever the insertion does to it.
    const int row = grid.CurrentRow(), col = grid.CurrentCol();
    if (row < kFirstDataRow) return false;
    grid.InsertRow("", row);
    grid.SetCurrentCell(row, col);
    // These are row indexes; after the rows have shifted they would let BeforeMove open the wrong
    // row.
    triggerRemembered_ = conditionRemembered_ = -1;
    return true;
}

void CAdvPinRegPage::DeleteRow() {
    if (!created_ || !IsEnabled()) return;
    CGrid& grid = lastGrid_ ? *lastGrid_ : sheet_.Grid();
    const int row = grid.CurrentRow();
    if (row < kFirstDataRow) return;
    const bool conditions = !IsTriggerGrid(grid);
    // The name has to be copied before the row goes. For the trigger grid it stays empty, which
    // skips the removal of a condition name below.
    const std::string name = conditions ? grid.Text(row, kCondName) : std::string();
    grid.RemoveRow(row);
    // A blank row at the end replaces the one removed, so the grid keeps its number of rows.
    grid.SetRows(grid.Rows() + 1);
    // The name is offered no more; triggers that named it keep their text.
    if (!name.empty()) RemoveConditionName(name);
    // As after an insertion, a remembered index may now point at another row.
    triggerRemembered_ = conditionRemembered_ = -1;
}

// A filled row moves among the filled rows of its grid. Triggers name their
// conditions, so no link is by row; the condition names are offered in the
// order of their rows, as a load of the moved rows offers them.
void CAdvPinRegPage::RowDragged(CGrid& grid, int row, int position, bool& moved) {
    // `moved` is set only when the row has really been moved; each refusal leaves it as the caller
    // passed it.
    if (!created_ || !IsEnabled()) return;
    const bool triggers = IsTriggerGrid(grid);
    if (!triggers && &grid != &conditions_.Grid()) return;
    const int end = triggers ? TriggerRowCount() : ConditionRowCount();
    // Both ends of the move must lie among the filled rows. With three filled rows `end` is 4, so
    // positions 1 to 3 are accepted and a drop on the blank rows below does nothing.
    if (row < kFirstDataRow || position < kFirstDataRow || row >= end || position >= end) return;
    grid.MoveRow(row, position);
    triggerRemembered_ = conditionRemembered_ = -1;
    // Rebuilds conditionList_ from the moved rows. Only the order of the names changes; a move of
    // triggers needs none of this.
    if (!triggers) ContentRestored();
    moved = true;
}

// ---------------------------------------------------------------- rows and names

void CAdvPinRegPage::PrepareTriggerRow(int row) {
    // Runs after an edit of a trigger's condition and for the first row of an empty table. It
    // keeps blank rows in supply below the row and brings the name list up to date.
    CGrid& grid = sheet_.Grid();
    // Fewer than four rows below the row: twelve more.
    sheet_.EnsureRows(row + 1, kRowsPerSupply);
    SyncConditionList();
    // An edit of the condition ends here, so it ticks the row again even if the user had cleared
    // the check before.
    grid.SetCellCheck(row, kTrigEnable, kCheckTicked);
}

// Gives a condition row its name. AfterConditionEdit calls it after each edit, and a row that has
// a name returns at once, so a name, once given, does not change under the triggers that use it.
void CAdvPinRegPage::NewConditionRow(int row) {
    CGrid& grid = conditions_.Grid();
    if (!grid.Text(row, kCondName).empty()) return;
    conditions_.EnsureRows(row + 1, kRowsPerSupply);
    // A name another page uses as a label, or one of this page's own (an older
    // workbook's conditions keep their names), is passed over.
    std::string name;
    // The counter moves on with each try and does not come back for names passed over. If COND1 is
    // a label of another page and the counter is 1, the row becomes COND2 and the counter stands
    // at 3.
    do {
        name = kConditionPrefix + std::to_string(counter_++);
    } while (conditionNames_.count(name) || IsLabelUsedElsewhere(pages_, name, PageId::Advanced));
    grid.SetText(row, kCondName, name);
    AddConditionName(name);
    // A type chosen in the edit that made the row stays.
    if (grid.Text(row, kCondType).empty()) {
        // The type is held twice, as the cell's text and as the number in the row data. The two
        // must be written together, because AfterConditionEdit takes a difference between them for
        // a change of type.
        grid.SetText(row, kCondType, kAny);
        grid.SetRowData(row, kTypeAny);
    }
}

// The caller makes sure that the name is new: the set would swallow a duplicate, but the list
// would offer it twice. The grid's own list is not touched here, so a load of many names hands it
// over once, at the end.
void CAdvPinRegPage::AddConditionName(const std::string& name) {
    if (!conditionList_.empty()) conditionList_ += '|';
    conditionList_ += name;
    conditionNames_.insert(name);
    conditionListShown_ = false;
}

// A name that is not in the set is not in the list either, and nothing is rebuilt.
void CAdvPinRegPage::RemoveConditionName(const std::string& name) {
    if (!conditionNames_.erase(name)) return;
    std::string list;
    // Whole pieces are compared, not parts of the text: taking COND1 out of "COND1|COND10|COND2"
    // leaves "COND10|COND2". The pieces are views into conditionList_, so the new list is built
    // beside it and moved in afterwards.
    for (std::string_view piece : SplitAtBars(conditionList_)) {
        if (piece == name) continue;
        if (!list.empty()) list += '|';
        list += piece;
    }
    conditionList_ = std::move(list);
    conditionListShown_ = false;
}

// The one place, besides BuildSheet, where the names reach the trigger grid. It has to run before
// a Condition editor opens, or the editor would offer the former names.
void CAdvPinRegPage::SyncConditionList() {
    if (conditionListShown_) return;
    sheet_.Grid().SetColumnList(kTrigCondition, conditionList_);
    conditionListShown_ = true;
}

// Keeps new names clear of loaded ones: COND7 moves a lower counter to 8. Names that are not the
// prefix followed by digits alone, such as COND or CONDA, have no number to count from.
void CAdvPinRegPage::RaiseCounterAbove(const std::string& name) {
    const std::string_view prefix = kConditionPrefix;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return;
    const std::string_view digits = std::string_view(name).substr(prefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) return;
    // Numbers too large to count on from leave the counter where it is.
    if (digits.size() > 18) return;
    // At most 18 digits get here, which an unsigned 64-bit number holds, so stoull cannot throw
    // and the added 1 cannot overflow. The maximum keeps a later, smaller name from taking the
    // counter back.
    counter_ = std::max(counter_, std::stoull(std::string(digits)) + 1);
}

// ---------------------------------------------------------------- events

void CAdvPinRegPage::NoteGridUsed(CGrid& grid) {
    // The grid being left has its cursor put back to its first data row, provided it has a row and
    // a column there; in the middle of a reset it may have neither. lastGrid_ changes only
    // afterwards, so a move event from the old grid would find itself still the last one and stop
    // there.
    if (lastGrid_ && lastGrid_ != &grid && lastGrid_->Rows() > kFirstDataRow && lastGrid_->Cols() > 0)
        lastGrid_->SetCurrentCell(kFirstDataRow, 0);
    lastGrid_ = &grid;
}

// Lets the cursor onto a blank row only at the second attempt. With rows 1 to 3 filled, a move to
// row 6 is cancelled, row 4 is remembered and the cursor goes to row 3. A following move to row 4
// is let through, while row 6 is refused again.
void CAdvPinRegPage::BeforeMove(CGrid& grid, int oldRow, int, int newRow, int newCol, bool& cancel) {
    NoteGridUsed(grid);
    if (newRow == oldRow || newRow < kFirstDataRow) return;
    const bool triggers = IsTriggerGrid(grid);
    // The column that tells a filled row from a blank one: the condition of a trigger, the type of
    // a condition.
    const int key = triggers ? static_cast<int>(kTrigCondition) : static_cast<int>(kCondType);
    int& remembered = triggers ? triggerRemembered_ : conditionRemembered_;
    if (!grid.Text(newRow, key).empty() || newRow == remembered) return;
    // New rows are entered one at a time: the first row after the filled
    // ones opens on a second attempt.
    int next = kFirstDataRow;
    for (int r = grid.Rows() - 1; r >= kFirstDataRow; --r)
        if (!grid.TextView(r, key).empty()) {
            next = r + 1;
            break;
        }
    // With no row filled yet there is no row to go back to: the first one is
    // where the table starts.
    if (next == kFirstDataRow && newRow == kFirstDataRow) return;
    // Set before the cursor is moved below, so the row to open next is already known when that
    // move is handled.
    remembered = next;
    cancel = true;
    // The cursor goes to the last filled row, in the column that was asked for. With no filled
    // row, next - 1 would be the title row, hence the lower limit.
    grid.SetCurrentCell(std::max(next - 1, kFirstDataRow), newCol);
    (triggers ? sheet_ : conditions_).FocusAdvancedButton();
}

void CAdvPinRegPage::BeforeEdit(CGrid& grid, int row, int col, bool& cancel) {
    NoteGridUsed(grid);
    if (IsTriggerGrid(grid))
        BeforeTriggerEdit(grid, row, col, cancel);
    else
        BeforeConditionEdit(grid, row, col, cancel);
}

void CAdvPinRegPage::AfterEdit(CGrid& grid, int row, int col) {
    if (IsTriggerGrid(grid))
        AfterTriggerEdit(grid, row, col);
    else
        AfterConditionEdit(grid, row, col);
}

// Acts on a choice in a drop-down list; the cell is the one being edited, not necessarily the
// current one. Choosing a type sets the row up for it at once. The commit that follows then finds
// text and row data in agreement, and AfterConditionEdit does not reset the row a second time.
void CAdvPinRegPage::ListItemChosen(CGrid& grid) {
    const int row = grid.EditRow(), col = grid.EditCol();
    if (row < kFirstDataRow) return;
    if (IsTriggerGrid(grid)) {
        // The last argument is false because a unit was chosen, not an amount typed: the unit must
        // not be replaced by one derived from the amount.
        if (col == kTrigRearmUnit) NormalizeDelay(grid, row, kTrigRearm, kTrigRearmUnit, false);
        return;
    }
    if (col == kCondType) {
        ApplyConditionType(grid, row, grid.Text(row, kCondType));
    } else if (col == kCondWaitUnit) {
        NormalizeDelay(grid, row, kCondWait, kCondWaitUnit, false);
    }
}

// Brings a delay and its unit into line, for both grids. `typed` says that the amount was edited,
// in which case the amount may decide the unit; otherwise the unit stands and the amount is
// checked against it.
void CAdvPinRegPage::NormalizeDelay(CGrid& grid, int row, int amountCol, int unitCol, bool typed) {
    std::string amount = grid.Text(row, amountCol);
    std::string unit = grid.Text(row, unitCol);
    if (amount.empty()) {
        // An emptied delay has no unit; a unit chosen for no delay is kept.
        if (typed) grid.SetText(row, unitCol, "");
        return;
    }
    if (typed) {
        // A colon decides the unit even if another one stood there: "1:30" with cyc becomes h:m:s.
        // A plain "5" keeps the unit it has, and gets cyc if it has none.
        if (amount.find(':') != std::string::npos)
            unit = kHmsUnit;
        else if (unit.empty())
            unit = kDefaultUnit;
    }
    const bool trigger = &grid == &sheet_.Grid();
    // For the message to the user; rows are counted from 1 at the first data row.
    const std::string where = (trigger ? " trigger " : " condition ") + std::to_string(row - kFirstDataRow + 1);
    if (!unit.empty()) {
        const CCellVerdict unitVerdict = AdvancedUnitRule(unit);
        unit = unitVerdict.written;
        TellRewrite((trigger ? "Re-Arm Unit" : "Wait Unit") + where, unitVerdict);
    }
    // The unit has to be settled before this call, as the rule judges the amount by the unit in
    // its rewritten form.
    const CCellVerdict verdict = AdvancedDelayRule(amount, unit);
    grid.SetText(row, unitCol, unit);
    grid.SetText(row, amountCol, verdict.written);
    TellRewrite((trigger ? "Re-Arm Delay" : "Wait") + where, verdict);
}

// ---------------------------------------------------------------- triggers

void CAdvPinRegPage::BeforeTriggerEdit(CGrid& grid, int row, int col, bool& cancel) {
    // The add-signals column holds no values, its title only opens the picker; Enable is a check
    // box and has no text to edit.
    if (col == addCol_ || col == kTrigEnable) {
        cancel = true;
        return;
    }
    // A "1x" trigger stops after its first run and has no re-arm delay. ShowRearmLook shades these
    // same cells.
    if ((col == kTrigRearm || col == kTrigRearmUnit) && grid.Text(row, kTrigType) == kOnce) {
        cancel = true;
        return;
    }
    // The editor offers the column's list: the current names.
    if (col == kTrigCondition) SyncConditionList();
}

void CAdvPinRegPage::AfterTriggerEdit(CGrid& grid, int row, int col) {
    if (row < kFirstDataRow) return;
    switch (col) {
        case kTrigCondition: PrepareTriggerRow(row); break;
        case kTrigType: AfterTypeEdit(grid, row); break;
        case kTrigRearm: NormalizeDelay(grid, row, kTrigRearm, kTrigRearmUnit, true); break;
        case kTrigRearmUnit: NormalizeDelay(grid, row, kTrigRearm, kTrigRearmUnit, false); break;
        default:
            // The upper bound leaves out the add-signals column, which stands at addCol_.
            if (col >= kFirstSignalColumn && col < addCol_) {
                const std::string typed = grid.Text(row, col);
                // An emptied cell stays empty: the generator writes no assignment for it, which
                // differs from a value of 0.
                if (typed.empty()) break;
                // The title of a signal column is the signal's name, and the rule needs it to
                // judge the value.
                const std::string signal = grid.Text(0, col);
                const CCellVerdict verdict = SignalValueRule(catalog_, signal, typed);
                grid.SetText(row, col, verdict.written);
                TellRewrite(signal + " trigger " + std::to_string(row - kFirstDataRow + 1), verdict);
            }
            break;
    }
}

void CAdvPinRegPage::AfterTypeEdit(CGrid& grid, int row) {
    // A typed type in another letter case is the list's own; any other runs once, as the testbench runs it.
    const CCellVerdict verdict = AdvancedTriggerTypeRule(grid.Text(row, kTrigType));
    // Written back before the type is read again below, so the comparisons see the rule's spelling
    // and not what was typed.
    grid.SetText(row, kTrigType, verdict.written);
    TellRewrite("Type trigger " + std::to_string(row - kFirstDataRow + 1), verdict);
    const std::string& type = grid.Text(row, kTrigType);
    if (type == kOnce || type.empty()) {
        // The generator does not use a re-arm delay for a trigger that runs once, so none is left
        // standing in cells that can no longer be edited.
        grid.SetText(row, kTrigRearm, "");
        grid.SetText(row, kTrigRearmUnit, "");
    } else {
        // Only empty cells are filled: committing "Cont" again keeps the delay the row has. A
        // fresh "Cont" row gets 0 cyc.
        if (grid.Text(row, kTrigRearm).empty()) grid.SetText(row, kTrigRearm, kDelayFallback);
        if (grid.Text(row, kTrigRearmUnit).empty()) grid.SetText(row, kTrigRearmUnit, kDefaultUnit);
    }
    ShowRearmLook(grid, row);
}

// Shades the two re-arm cells of a "1x" row and gives any other row, also one without a type, the
// default colour. It sets the colour both ways, so it can be called after each change of type.
void CAdvPinRegPage::ShowRearmLook(CGrid& grid, int row) {
    const CColor back = grid.Text(row, kTrigType) == kOnce ? CColor::System(kSysColor3dLight) : CColor{};
    grid.SetCellBackColor(row, kTrigRearm, back);
    grid.SetCellBackColor(row, kTrigRearmUnit, back);
}

// ---------------------------------------------------------------- conditions

const CSignalList* CAdvPinRegPage::SignalsOfType(const std::string& type) const {
    // The lists belong to the catalog; the caller only borrows the pointer. Null means a type
    // without signals: "Any", an empty type or an unknown one.
    if (type == kSfr) return &catalog_.Signals(kKindSfr);
    if (type == kBit) return &catalog_.Signals(kKindBitField);
    if (type == kPin) return &catalog_.Signals(kKindPin);
    return nullptr;
}

// Decides whether a condition cell may be edited and what list its editor offers. A refused edit
// may also tidy the cell, so this runs for its writes as well as for `cancel`.
void CAdvPinRegPage::BeforeConditionEdit(CGrid& grid, int row, int col, bool& cancel) {
    const std::string& type = grid.Text(row, kCondType);
    const bool pc = grid.Text(row, kCondSignal) == kProgramCounter;
    switch (col) {
        // Names are given by NewConditionRow alone; triggers refer to them by their text, so a
        // typed change would cut that link.
        case kCondName: cancel = true; break;
        case kCondSignal: {
            const CSignalList* list = SignalsOfType(type);
            // Without a type that has signals there is nothing to choose from, and a signal left
            // in the cell is cleared.
            if (!list || list->Empty()) {
                grid.SetText(row, kCondSignal, "");
                cancel = true;
                break;
            }
            grid.SetEditList(list->Joined());
            break;
        }
        case kCondComparison:
            // The program counter is only tested for equality; AfterConditionEdit sets the same
            // "=" when PC is chosen as the signal.
            if (pc) {
                grid.SetText(row, kCondComparison, "=");
                cancel = true;
            } else if (IsAnyOrNone(type)) {
                grid.SetText(row, kCondValue, "");
                cancel = true;
            }
            break;
        case kCondValue:
            if (IsAnyOrNone(type)) {
                grid.SetText(row, kCondValue, "");
                cancel = true;
                break;
            }
            if (pc) {
                // The code-symbol list leads with a "|" that makes no item.
                const std::string& symbols = catalog_.codeSymbols.Joined();
                // "|MAIN|LOOP" is offered as "MAIN|LOOP". The size test covers an empty text and a
                // single bar, which both give an empty list.
                grid.SetEditList(symbols.size() > 1 ? symbols.substr(1) : std::string());
            } else {
                // Other signals have no list of values: the value is typed.
                grid.SetEditList("");
            }
            // This writes to the cell as the editor opens, before anything is committed. Writes of
            // this kind are what the undo stack's JoinWithNext puts into one step with the commit.
            if (grid.Text(row, kCondValue).empty()) grid.SetText(row, kCondValue, "0");
            break;
        default: break;
    }
}

// Brings the edited cell into the form the generator expects and adjusts the cells that depend on
// it. The naming of the row comes last, after the type has been settled, so NewConditionRow does
// not put "Any" over it.
void CAdvPinRegPage::AfterConditionEdit(CGrid& grid, int row, int col) {
    if (row < kFirstDataRow) return;
    switch (col) {
        case kCondType: {
            // A typed type is read as the list spells it; anything else, or
            // nothing, is "Any". Committing the type a row has changes nothing.
            const CCellVerdict verdict = AdvancedConditionTypeRule(grid.Text(row, kCondType));
            TellRewrite("Type condition " + std::to_string(row - kFirstDataRow + 1), verdict);
            // An emptied type becomes "Any", so an edited row never remains without one.
            const std::string typeText = verdict.written.empty() ? std::string(kAny) : verdict.written;
            // ApplyConditionType resets signal, comparison and value. Comparing both the text and
            // the row data keeps these when the type is committed unchanged, and still catches a
            // typed text that the row data does not match yet.
            if (typeText != grid.Text(row, kCondType) || grid.RowData(row) != TypeNumber(typeText))
                ApplyConditionType(grid, row, typeText);
            NormalizeConditionValue(grid, row);
            break;
        }
        case kCondSignal:
            if (grid.Text(row, kCondSignal) == kProgramCounter) grid.SetText(row, kCondComparison, "=");
            // What a value may be depends on the signal, so the old value is judged again for the
            // new one.
            NormalizeConditionValue(grid, row);
            break;
        case kCondValue: NormalizeConditionValue(grid, row); break;
        case kCondComparison: {
            const CCellVerdict verdict = AdvancedComparisonRule(grid.Text(row, kCondComparison));
            grid.SetText(row, kCondComparison, verdict.written);
            TellRewrite("Comparison condition " + std::to_string(row - kFirstDataRow + 1), verdict);
            break;
        }
        case kCondWait: NormalizeDelay(grid, row, kCondWait, kCondWaitUnit, true); break;
        case kCondWaitUnit: NormalizeDelay(grid, row, kCondWait, kCondWaitUnit, false); break;
        default: break;
    }
    // Also reached from an edit of the wait or the comment, so a blank row becomes a named
    // condition whichever of its cells is filled first.
    NewConditionRow(row);
}

// Starts the row over for a type. "Any" empties signal, comparison and value. "SFR" takes the
// first register of the catalog, "=" and "0", and then passes the value through the rule for that
// signal. The wait and the comment are left alone.
void CAdvPinRegPage::ApplyConditionType(CGrid& grid, int row, const std::string& typeText) {
    const long type = TypeNumber(typeText);
    const std::string canonical = type == kTypeAny ? std::string(kAny) : typeText;
    grid.SetText(row, kCondType, canonical);
    grid.SetRowData(row, type);
    if (type == kTypeAny) {
        grid.SetText(row, kCondSignal, "");
        grid.SetText(row, kCondComparison, "");
        grid.SetText(row, kCondValue, "");
        return;
    }
    const CSignalList* list = SignalsOfType(canonical);
    // `list` is taken by the canonical spelling; the null case only guards the call, as the "Any"
    // type has returned above.
    grid.SetText(row, kCondSignal, list ? list->First() : std::string());
    grid.SetText(row, kCondComparison, "=");
    grid.SetText(row, kCondValue, "0");
    NormalizeConditionValue(grid, row);
}

// Called whenever type, signal or value changes. Rows that test nothing are left out, so an empty
// value there is not turned into a number.
void CAdvPinRegPage::NormalizeConditionValue(CGrid& grid, int row) {
    if (IsAnyOrNone(grid.Text(row, kCondType))) return;
    const std::string& signal = grid.Text(row, kCondSignal);
    const CCellVerdict verdict = AdvancedConditionValueRule(catalog_, signal, grid.Text(row, kCondValue));
    grid.SetText(row, kCondValue, verdict.written);
    TellRewrite("Value condition " + std::to_string(row - kFirstDataRow + 1), verdict);
}

// Picks the number notation shown for the Value cell of the row under the pointer. Bits and pins
// are binary by their type alone; for an SFR the kind the host reports decides, and a signal it
// does not know gives the filler tip.
std::string CAdvPinRegPage::ValueTipOfRow(int row) const {
    const CGrid& grid = conditions_.Grid();
    // The pointer may be over the title row or outside the rows, where there is no condition to
    // read.
    if (row < kFirstDataRow || row >= grid.Rows()) return EmptyTip();
    const std::string& type = grid.Text(row, kCondType);
    if (type == kBit || type == kPin) return LoadString(IDS_TIP_BINARY);
    if (type != kSfr) return EmptyTip();
    const auto signal = LookupSignal(catalog_, grid.Text(row, kCondSignal));
    if (!signal) return EmptyTip();
    switch (signal->kind) {
        case kSignalPin:
        case kSignalBit:
        case kSignalBitString: return LoadString(IDS_TIP_BINARY);
        case 102:
        case 120:
        case 121: return LoadString(IDS_TIP_HEX);
        default: return EmptyTip();
    }
}

// Runs for each movement of the pointer, so the tip list is rebuilt and handed to the grid only
// when the row under the pointer asks for another tip than the one shown.
void CAdvPinRegPage::MouseMove(CGrid& grid, int, int, int, int) {
    if (IsTriggerGrid(grid)) return;
    std::string tip = ValueTipOfRow(grid.MouseRow());
    if (tip == valueTip_) return;
    valueTip_ = std::move(tip);
    conditions_.SetToolTipList(ConditionTips(valueTip_));
}

// ---------------------------------------------------------------- signal columns

void CAdvPinRegPage::MouseDown(CGrid& grid, int, int, int x, int y) {
    // Any button on the title of a signal column or of the add-signals column.
    if (!IsTriggerGrid(grid)) return;
    // The cell is worked out from the pointer's position, because a click on a title need not move
    // the current cell there.
    const int row = grid.RowAt(y), col = grid.ColumnAt(x);
    if (row == 0 && col >= kFirstSignalColumn && col <= addCol_) OpenSignalPicker();
}

void CAdvPinRegPage::OpenSignalPicker() {
    if (!services_.services) return;
    // The list goes both ways: it starts from the catalog and the present signal columns, and the
    // picker changes it in place. A false answer leaves the columns as they are.
    std::vector<CSignalEntry> signals = PickerEntries(catalog_, SignalNames());
    if (!services_.services->PickSignals(signals)) return;
    ApplyPickedSignals(signals);
}

// Turns a column into the column of one signal and returns its tip, closed by a bar. The caller
// has to append the tips in column order, since the tip list is matched to columns by position
// alone.
std::string CAdvPinRegPage::SetSignalColumn(int col, const std::string& name) {
    CGrid& grid = sheet_.Grid();
    grid.SetText(0, col, name);
    grid.SetColumnKey(col, name);
    grid.SetColumnWidth(col, kSignalColumnTwips);
    grid.SetColumnAlignment(col, Align::Center);
    grid.SetColumnList(col, "");
    return SignalTip(name);
}

std::string CAdvPinRegPage::SignalTip(const std::string& name) const {
    const auto type = LookupSignal(catalog_, name);
    // A signal the host does not know has no notation: no tip, and the later
    // columns' tips stay in place.
    if (!type) return EmptyTip();
    const bool binary = type->kind == kSignalPin || type->kind == kSignalBit || type->kind == kSignalBitString;
    return LoadString(binary ? IDS_TIP_BINARY : IDS_TIP_HEX);
}

// Puts the add-signals column at `col` and so sets the end of the signal columns for the whole
// page. The key and the alignment are set again because a signal column may have stood at this
// place.
void CAdvPinRegPage::PlaceAddSignalsColumn(int col) {
    CGrid& grid = sheet_.Grid();
    // Only ever widens the grid; taking surplus columns away is not done here.
    if (grid.Cols() < col + 1) grid.SetCols(col + 1);
    addCol_ = col;
    grid.SetColumnKey(col, "");
    grid.SetColumnWidth(col, kSignalColumnTwips);
    grid.SetColumnAlignment(col, Align::Left);
    grid.SetText(0, col, kAddSignalsTitle);
}

void CAdvPinRegPage::ApplyPickedSignals(const std::vector<CSignalEntry>& signals) {
    // Starts with the tips of the fixed columns; the signal columns' tips follow behind them.
    std::string tips = LoadString(IDS_TIPS_ADV_TRIGGER);
    {
        CGridBulkUpdate quiet(sheet_.Grid(), true);
        CGrid& grid = sheet_.Grid();
        // The add-signals column stays last while the signal columns are put in order.
        const int j = ArrangeSignalColumns(
            grid, signals, kFirstSignalColumn, addCol_,
            [this](int col, const std::string& name) { return SetSignalColumn(col, name); }, tips);
        PlaceAddSignalsColumn(j);
    }
    // The tips are handed over after the block, when the bulk update has ended and the columns are
    // in their final order.
    triggerTips_ = tips;
    sheet_.SetToolTipList(triggerTips_);
}

// ---------------------------------------------------------------- generation

CAdvancedSignal CAdvPinRegPage::ResolveSignal(std::string_view name) const {
    // The host is asked about the name KDX writes: a whole port register's field, where it has one.
    std::string written(name), probe = "0";
    // RewritePortRegister rewrites a name together with a value. Only the name matters here, so a
    // throwaway "0" goes in as the value. The answer is kept as portField, and the generator makes
    // the same choice from it.
    const bool field = WritesPortField(catalog_, written);
    if (field) RewritePortRegister(written, probe);
    return {LookupSignal(catalog_, written), IsCodeSymbol(catalog_, written), field};
}

// Reads both grids into the form the generator, the findings and the section writer share. The
// texts are views into the cells, so a snapshot must be used up before either grid is changed.
// Without signal facts the host is not asked at all.
CAdvancedSnapshot CAdvPinRegPage::Snapshot(bool withSignalFacts) const {
    CAdvancedSnapshot s;
    const CGrid& triggers = sheet_.Grid();
    const CGrid& conditions = conditions_.Grid();
    std::unordered_map<std::string_view, CAdvancedSignal> facts;
    const auto factsOf = [&](std::string_view name) {
        auto it = facts.find(name);
        // A name met again, in another column or condition, is answered from the map without a
        // second lookup.
        if (it == facts.end()) it = facts.emplace(name, ResolveSignal(name)).first;
        return it->second;
    };

    for (int c = kFirstSignalColumn; c < addCol_; ++c) {
        s.signalNames.push_back(triggers.TextView(0, c));
        // An entry is added even when no facts are wanted, so both vectors keep the same index for
        // a column.
        s.signalFacts.push_back(withSignalFacts ? factsOf(s.signalNames.back()) : CAdvancedSignal{});
    }
    const int triggerRows = TriggerRowCount();
    const size_t columns = s.signalNames.size();
    // The trigger rows are only read, each on its own: taken in ranges side by side.
    const size_t rows = triggerRows > kFirstDataRow ? static_cast<size_t>(triggerRows - kFirstDataRow) : 0;
    // Both vectors get their full size before the ranges run. Each range then writes only the
    // slots of its own rows, and no vector grows while another range is using it.
    s.triggers.resize(rows);
    s.values.resize(rows * columns);
    ParallelRanges(rows, kSnapshotGrain, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const int r = kFirstDataRow + static_cast<int>(i);
            s.triggers[i] = {triggers.CellCheck(r, kTrigEnable) == kCheckTicked, triggers.TextView(r, kTrigCondition),
                             triggers.TextView(r, kTrigType), triggers.TextView(r, kTrigRearm),
                             triggers.TextView(r, kTrigRearmUnit)};
            // The values lie row by row: with 3 signal columns those of the third trigger (i = 2)
            // begin at index 6. CAdvancedSnapshot::Value counts the same way.
            std::string_view* values = s.values.data() + i * columns;
            for (int c = kFirstSignalColumn; c < addCol_; ++c) *values++ = triggers.TextView(r, c);
        }
    });
    const int conditionRows = ConditionRowCount();
    s.conditions.reserve(static_cast<size_t>(conditionRows - kFirstDataRow));
    for (int r = kFirstDataRow; r < conditionRows; ++r) {
        CAdvancedCondition c{conditions.TextView(r, kCondName),
                             conditions.TextView(r, kCondType),
                             conditions.TextView(r, kCondSignal),
                             conditions.TextView(r, kCondComparison),
                             conditions.TextView(r, kCondValue),
                             conditions.TextView(r, kCondWait),
                             conditions.TextView(r, kCondWaitUnit),
                             conditions.TextView(r, kCondComment),
                             {}};
        // The same test as the generator's TestsASignal: only a condition that tests a signal
        // needs the host's answer, the others keep the default facts.
        if (withSignalFacts && !c.type.empty() && c.type != kAny && !c.signal.empty())
            c.signalFacts = factsOf(c.signal);
        s.conditions.push_back(c);
    }
    return s;
}

bool CAdvPinRegPage::GenerateKDX(CTextWriter& out, int level) {
    if (!created_) return false;
    GenerateAdvancedKdx(Snapshot(true), out, level);
    return true;
}

// Collects what a user should know before the testbench is used: first the signal columns, then
// conditions, triggers, endless loops and single cells. The numbers are counted from 1, as the
// rows are.
std::vector<CFinding> CAdvPinRegPage::Findings() const {
    const std::string section = SectionName(PageId::Advanced);
    const CAdvancedSnapshot s = Snapshot(true);
    std::vector<CFinding> findings;
    auto add = [&](FindingPlace place, size_t number, const char* kind, std::string message) {
        findings.push_back(
            {.section = section, .place = place, .number = number, .kind = kind, .message = std::move(message)});
    };
    for (size_t c = 0; c < s.signalNames.size(); ++c) {
        // The column is still generated: without a type its values go out unconverted, which is
        // what the message says.
        if (!s.signalFacts[c].type)
            findings.push_back({.section = section,
                                .place = FindingPlace::Column,
                                .column = std::string(s.signalNames[c]),
                                .kind = finding_kind::kUnknownSignal,
                                .message = "the device has no signal " + std::string(s.signalNames[c]) +
                                           ": its values are written into the testbench as they stand"});
        if (auto narrow = NarrowPortFinding(catalog_, section, s.signalNames[c]))
            findings.push_back(std::move(*narrow));
    }

    std::map<std::string_view, size_t> conditionRow;  // the first row of a name counts
    for (size_t i = 0; i < s.conditions.size(); ++i) {
        const CAdvancedCondition& c = s.conditions[i];
        // emplace does not replace an entry, so the first row of a name stays in the map, just as
        // in the generator's own index. `first` then tells which row the later one collides with.
        const auto [first, fresh] = conditionRow.emplace(c.name, i);
        // Rows without a name all share the empty key; they are no collision, hence the second
        // test.
        if (!fresh && !c.name.empty())
            add(FindingPlace::Condition, i + 1, finding_kind::kLabelCollision,
                "the condition name " + std::string(c.name) + " is also the name of condition " +
                    std::to_string(first->second + 1) + ", which triggers wait for: this row is never used");
        const bool tests = !c.type.empty() && c.type != advanced::kAny && !c.signal.empty();
        // The program counter is left out: it is not looked up among the device's signals to be
        // valid here.
        if (tests && c.signal != advanced::kProgramCounter && !c.signalFacts.type)
            add(FindingPlace::Condition, i + 1, finding_kind::kUnknownSignal,
                "the device has no signal " + std::string(c.signal) + " to test");
    }
    for (size_t t = 0; t < s.triggers.size(); ++t) {
        const CAdvancedTrigger& trigger = s.triggers[t];
        if (trigger.condition.empty()) {
            bool values = false;
            // A row without a condition is worth a message only if something was entered for a
            // signal; a blank row between filled ones is passed over in silence.
            for (size_t c = 0; c < s.signalNames.size(); ++c) values = values || !s.Value(t, c).empty();
            if (values)
                add(FindingPlace::Trigger, t + 1, finding_kind::kNotReady,
                    "not ready: no condition; the testbench leaves the trigger out");
            continue;
        }
        // A trigger that is not enabled makes no process, so a missing condition does no harm
        // there.
        if (trigger.enabled && !conditionRow.count(trigger.condition))
            add(FindingPlace::Trigger, t + 1, finding_kind::kUnknownCondition,
                "no condition row is named " + std::string(trigger.condition) +
                    ": the process acts at once, waiting for nothing");
    }
    for (size_t t : TriggersLoopingWithoutWait(s))
        add(FindingPlace::Trigger, t + 1, finding_kind::kLoopWithoutTime,
            "a Cont trigger that waits for nothing (no test, no wait, a re-arm delay of 0): it runs for ever at one "
            "moment of simulated time");
    std::vector<CFinding> cells = AdvancedCellFindings(catalog_, s);
    findings.insert(findings.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
    return findings;
}

// Uses the generator's own numbering, so the names are those the testbench will have. Two enabled
// triggers on COND1 give COND1 and COND1_2; one that is not enabled takes no number. Labels need
// no signal facts, so the host is not asked.
std::vector<CProcessName> CAdvPinRegPage::ProcessNames() const {
    const std::string section = SectionName(PageId::Advanced);
    const CAdvancedSnapshot s = Snapshot(false);
    std::vector<CProcessName> names;
    for (const CTriggerProcess& p : TriggerProcesses(s))
        names.push_back({.name = CLabelCounts::Label(s.triggers[p.trigger].condition, p.labelNumber),
                         .section = section,
                         .place = FindingPlace::Trigger,
                         .number = p.trigger + 1});
    return names;
}

// Adds the code symbols that conditions on the program counter wait for. Values that are plain
// addresses add nothing.
void CAdvPinRegPage::CollectCodeLabels(LabelSet& labels) {
    if (!created_) return;
    const CGrid& grid = conditions_.Grid();
    const int rows = ConditionRowCount();
    for (int r = kFirstDataRow; r < rows; ++r) {
        const std::string_view value = grid.TextView(r, kCondValue);
        if (grid.TextView(r, kCondSignal) == kProgramCounter && IsCodeSymbol(catalog_, value))
            labels.insert(std::string(value));
    }
}

// Checks the PC conditions against the present code symbols. A value such as LOOP that is no
// longer a symbol becomes "0", and so does an empty one.
void CAdvPinRegPage::RefreshNames() {
    if (!created_) return;
    CGrid& grid = conditions_.Grid();
    const int rows = ConditionRowCount();
    for (int r = kFirstDataRow; r < rows; ++r) {
        if (grid.TextView(r, kCondSignal) != kProgramCounter) continue;
        const std::string_view value = grid.TextView(r, kCondValue);
        // An address does not depend on the program's symbols and stays as typed.
        if (IsCodeSymbol(catalog_, value) || IsAddressText(value)) continue;
        grid.SetText(r, kCondValue, "0");
    }
}

// ---------------------------------------------------------------- workbook section

bool CAdvPinRegPage::SaveSection(CTextWriter& out) {
    // The section holds only the cells' texts and checks, so the snapshot is taken without signal
    // facts.
    if (!created_) return false;
    WriteAdvancedSection(Snapshot(false), out);
    return true;
}

// Reads the whole section before ResetPage, so a section that cannot be read returns false and
// leaves the page's content untouched. A layout this page does not know reads nothing.
bool CAdvPinRegPage::LoadSection(CLineReader& in, SectionLayout layout) {
    if (!created_) return false;
    if (layout == SectionLayout::AdvancedCurrent) {
        CAdvancedRecords records;
        if (!ReadAdvancedCurrent(in, records)) return false;
        ResetPage();
        // The counter is raised above the loaded names, so that the next new condition continues
        // their numbering.
        ApplyRecords(std::move(records), true);
        return true;
    }
    if (layout == SectionLayout::AdvancedStimulus) {
        CStimulusSection section;
        if (!ReadAdvancedStimulus(in, section)) return false;
        // One entry per condition, in the same order, since the conversion matches them by
        // position; a test without a signal gets an empty entry and no lookup.
        std::vector<std::optional<CSignalType>> types;
        types.reserve(section.conditions.size());
        for (const CStimulusCondition& condition : section.conditions) {
            const std::string_view signal = StimulusTestSignal(condition.test);
            types.push_back(signal.empty() ? std::nullopt : LookupSignal(catalog_, signal));
        }
        ResetPage();
        // Here the counter stays at its start. New names still cannot repeat a converted one,
        // because NewConditionRow passes over whatever is in conditionNames_.
        ApplyRecords(ConvertAdvancedStimulus(section, types), false);
        return true;
    }
    return false;
}

// Derives again from the cells what the page holds beside them: the end of the signal columns, the
// tips and the condition names. It is needed whenever rows or columns changed without the page's
// own edit handlers.
void CAdvPinRegPage::ContentRestored() {
    if (!created_) return;
    CGrid& triggers = sheet_.Grid();
    CGrid& conditions = conditions_.Grid();
    // The add-signals column is the last one: five fixed columns, two signals and it make 8
    // columns, so addCol_ is 7. The lower limit covers a grid with fewer columns.
    addCol_ = std::max<int>(kFirstSignalColumn, triggers.Cols() - 1);
    std::string tips = LoadString(IDS_TIPS_ADV_TRIGGER);
    for (int c = kFirstSignalColumn; c < addCol_; ++c) tips += SignalTip(std::string(triggers.TextView(0, c)));
    triggerTips_ = std::move(tips);
    sheet_.SetToolTipList(triggerTips_);
    // The conditions named, in the order of their rows; the counter only goes up.
    conditionList_.clear();
    conditionNames_.clear();
    // A name that occurs twice is offered once, at the place of its first row.
    for (int r = kFirstDataRow; r < conditions.Rows(); ++r) {
        const std::string name(conditions.TextView(r, kCondName));
        if (!name.empty() && !conditionNames_.count(name)) AddConditionName(name);
    }
    // AddConditionName has cleared the flag already, except when no name is left; without this
    // line the grid would then go on offering the former names.
    conditionListShown_ = false;
    SyncConditionList();
}

// Fills the page from the records of a section. It relies on ResetPage having run: rows are blank,
// no names are known and no cell is shaded. The texts are moved out of the records, which are of
// no use afterwards.
void CAdvPinRegPage::ApplyRecords(CAdvancedRecords records, bool raiseCounter) {
    // Rows after the last filled one are no part of the table (a save would
    // not write them): the page holds what its section says.
    auto& t = records.triggers;
    while (!t.empty() && (t.back().cells.empty() || t.back().cells.front().empty())) t.pop_back();
    auto& k = records.conditions;
    // The opposite of the test in ConditionRowCount, so the rows kept are those a snapshot would
    // return.
    while (!k.empty() && k.back()[kCondType] != kAny && k.back()[kCondValue].empty() && k.back()[kCondWait].empty())
        k.pop_back();

    CGrid& triggers = sheet_.Grid();
    CGrid& conditions = conditions_.Grid();
    std::string tips = LoadString(IDS_TIPS_ADV_TRIGGER);
    {
        CGridBulkUpdate quietTriggers(triggers, true);
        CGridBulkUpdate quietConditions(conditions, true);
        const int signals = static_cast<int>(records.signals.size());
        // The fixed columns, one for each signal, and the add-signals column at the end.
        triggers.SetCols(kFirstSignalColumn + signals + 1);
        for (int k = 0; k < signals; ++k)
            tips += SetSignalColumn(kFirstSignalColumn + k, records.signals[static_cast<size_t>(k)]);
        PlaceAddSignalsColumn(kFirstSignalColumn + signals);

        const int triggerRows = static_cast<int>(records.triggers.size());
        // One row more than the records need, so that a blank row follows the last trigger.
        sheet_.EnsureRows(triggerRows + 1, kRowsPerSupply);
        for (int k = 0; k < triggerRows; ++k) {
            CAdvancedTriggerRecord& record = records.triggers[static_cast<size_t>(k)];
            const int row = kFirstDataRow + k;
            triggers.SetCellCheck(row, kTrigEnable, record.enabled ? kCheckTicked : kCheckClear);
            // Cells beyond the last signal column belong to no column.
            const int cells = std::min(static_cast<int>(record.cells.size()), addCol_ - kTrigCondition);
            // The first cell of a record is the condition, not the check. With two signals addCol_
            // is 7, so at most 6 cells are taken: condition, type, delay, unit and two values.
            for (int c = 0; c < cells; ++c)
                triggers.SetText(row, kTrigCondition + c, std::move(record.cells[static_cast<size_t>(c)]));
            // After a reset the cells have the default colour, so only "1x" rows need a call.
            if (triggers.TextView(row, kTrigType) == kOnce) ShowRearmLook(triggers, row);
        }

        const int conditionRows = static_cast<int>(records.conditions.size());
        conditions_.EnsureRows(conditionRows + 1, kRowsPerSupply);
        for (int k = 0; k < conditionRows; ++k) {
            CAdvancedConditionRecord& record = records.conditions[static_cast<size_t>(k)];
            const int row = kFirstDataRow + k;
            // The type has to be read here: the loop below moves the texts out of the record.
            conditions.SetRowData(row, TypeNumber(record[kCondType]));
            for (int c = 0; c < kConditionColumns; ++c)
                conditions.SetText(row, c, std::move(record[static_cast<size_t>(c)]));
            // Read back from the grid, as the record's own text has been moved away.
            const std::string name(conditions.TextView(row, kCondName));
            if (name.empty()) continue;
            if (!conditionNames_.count(name)) AddConditionName(name);
            if (raiseCounter) RaiseCounterAbove(name);
        }
        triggerTips_ = tips;
    }
    sheet_.SetToolTipList(triggerTips_);
    // An empty table gets its first row as on a new page, and PrepareTriggerRow also brings the
    // name list up to date. Otherwise the names loaded above still have to be handed to the grid.
    if (records.triggers.empty())
        PrepareTriggerRow(kFirstDataRow);
    else
        SyncConditionList();
    // Runs after the loaded columns and rows are in place; the new name reaches the trigger grid
    // with the next SyncConditionList.
    if (records.conditions.empty()) NewConditionRow(kFirstDataRow);
}

}  // namespace pulsebook
