// The rules the two register pages share: the sheet's rows and their supply,
// each cell's editor, the label, register, PC value and width rules, the
// placeholders, the file dialog, and the lookups other pages and the
// testbench make. Each page adds its trigger rules, its own columns and its
// section and generator.
//
// The row scans (used rows, labels, symbols) are single passes, so an edit or
// a lookup costs one walk over the rows at most.
#include "sheets/register/register_page.h"

#include <algorithm>

#include "core/labels.h"
#include "core/notation.h"
#include "platform/text.h"
#include "platform/ui/ui_services.h"
#include "resources/strings.h"
#include "sheet/sheet_texts.h"
#include "sheets/register/register_texts.h"

namespace pulsebook {

namespace {

using namespace regsheet;

// The item after the separator in a list string, or nothing.
std::string ItemAfterSeparatorIn(const std::vector<CListItem>& items) {
    // A separator that is the last item has nothing after it and gives an empty text, as does an
    // empty list.
    for (size_t i = 0; i + 1 < items.size(); ++i)
        if (items[i].value == kSeparatorItem) return items[i + 1].value;
    return {};
}

}  // namespace

CRegisterPage::CRegisterPage(const CPageIdentity& identity, const CRegisterPageTraits& traits,
                             const CSignalCatalog& catalog, const CPageServices& services, const CPageTable& pages)
    : CSheetPage(identity, catalog, services), pages_(pages), traits_(traits) {}

// ---------------------------------------------------------------- page contract

bool CRegisterPage::Create() {
    // ready_ is set once the grid exists. Row operations such as DeleteRow and RefreshNames return
    // at once while it is false, so a failed build leaves them without effect.
    if (!BuildSheet()) return false;
    ready_ = true;
    sheet_.InstallToolTips(LoadString(traits_.toolTipsId));
    ClearPage();
    return true;
}

bool CRegisterPage::BuildSheet() {
    CGrid& grid = CreateSheet(traits_.gridId);
    registerList_ = RegisterList();
    DefineColumns();
    grid.SetRows(kClearedRows);
    grid.SetFixedRows(kFirstDataRow);
    // IsLabelUsed counts through labels_, so the watch has to be set before labels are looked up.
    labels_.Watch(grid);
    return true;
}

// Shrinking to the fixed rows first drops every data row with its contents; growing again then
// gives empty rows. lastDefined_ at 0 means that no data row has been set up yet.
void CRegisterPage::ClearPage() {
    if (!sheet_.HasGrid()) return;
    CGrid& grid = Grid();
    CGridBulkUpdate quiet(grid, true);
    grid.SetRows(grid.FixedRows());
    grid.SetRows(kClearedRows);
    lastDefined_ = 0;
}

// The new rows come on top of the cleared size: ResetRows(5) leaves kClearedRows + 5 rows and
// lastDefined_ at 5. Those rows count as defined while their cells are still empty, so the caller
// has to fill them.
void CRegisterPage::ResetRows(int rows) {
    ClearPage();
    CGrid& grid = Grid();
    grid.SetRows(grid.Rows() + rows);
    lastDefined_ = rows;
}

void CRegisterPage::ContentRestored() {
    if (!ready_) return;
    lastDefined_ = LastUsedRow();
}

bool CRegisterPage::HasData() const { return ready_ && LastUsedRow() > 0; }

void CRegisterPage::DeleteRow() {
    if (!ready_ || !IsEnabled()) return;
    CGrid& grid = Grid();
    const int row = grid.CurrentRow();
    // lastDefined_ moves down with the removed row, since BeforeMove decides from it whether a new
    // row is due. The grid is topped up by one row when it falls below the cleared size.
    if (row >= kFirstDataRow && lastDefined_ >= 1) {
        grid.RemoveRow(row);
        --lastDefined_;
        if (grid.Rows() < kClearedRows) grid.SetRows(grid.Rows() + 1);
    }
    grid.SetFocus();
}

void CRegisterPage::RefreshNames() {
    if (!ready_) return;
    CGrid& grid = Grid();
    const int last = LastUsedRow();
    {
        CGridBulkUpdate quiet(grid, true);
        for (int r = kFirstDataRow; r <= last; ++r) {
            // The text is copied out of the grid because it is changed in place and then written
            // back to the same cell.
            std::string pc(grid.TextView(r, kColPcValue));
            NormalizeProgramAddress(catalog_, pc);
            grid.SetText(r, kColPcValue, std::move(pc));
        }
    }
    // The stored list and the column's list are replaced together, as ItemAfterSeparator looks up
    // the chosen separator in the stored one.
    registerList_ = RegisterList();
    grid.SetColumnList(kColRegister, registerList_);
}

void CRegisterPage::CollectCodeLabels(LabelSet& labels) {
    if (!ready_) return;
    const int last = LastUsedRow();
    for (int r = kFirstDataRow; r <= last; ++r) {
        const std::string_view pc = Cell(r, kColPcValue);
        if (IsCodeSymbol(catalog_, pc)) labels.insert(std::string(pc));
    }
}

void CRegisterPage::CollectDataSymbols(LabelSet& symbols) {
    if (!ready_) return;
    const int last = LastUsedRow();
    for (int r = kFirstDataRow; r <= last; ++r) {
        const std::string_view reg = Cell(r, kColRegister);
        if (IsSharedVariable(reg)) symbols.insert(std::string(reg));
    }
}

void CRegisterPage::RowDragged(CGrid& grid, int row, int position, bool& moved) {
    if (&grid != &Grid() || !IsEnabled() || !ready_) return;
    int last = lastDefined_;
    if (last >= kFirstDataRow && last < grid.Rows() && Cell(last, kColFile) == kBrowseForFilename) --last;
    if (row < kFirstDataRow || position < kFirstDataRow || row > last || position > last) return;
    grid.MoveRow(row, position);
    moved = true;
}

bool CRegisterPage::IsLabelUsed(const std::string& label, int row) const {
    if (!sheet_.HasGrid()) return false;
    // The row given is left out of the count, so a label does not clash with itself when its own
    // row is checked.
    return labels_.CountOthers(label, row) > 0;
}

int CRegisterPage::LabelRow(const std::string& label, int row) const {
    if (!IsLabelUsed(label, row)) return -1;
    const CGrid& grid = Grid();
    for (int r = kFirstDataRow; r < grid.Rows(); ++r)
        if (r != row && grid.TextView(r, kColLabel) == label) return r;
    return -1;
}

// ---------------------------------------------------------------- rows

int CRegisterPage::LastUsedRow() const {
    // A row is used when its File cell has any text, and the browse placeholder counts as text.
    // The scan runs from the bottom, so gaps above the last used row are covered too. The result 0
    // means no used row, which HasData relies on.
    if (!sheet_.HasGrid()) return 0;
    const CGrid& grid = Grid();
    for (int r = grid.Rows() - 1; r >= kFirstDataRow; --r)
        if (!grid.TextView(r, kColFile).empty()) return r;
    return 0;
}

void CRegisterPage::AddDefaultRow() {
    CGrid& grid = Grid();
    const int row = LastUsedRow() + 1;
    // One more row is kept below the new one: with row 4 the last used, the new row is 5 and the
    // grid gets at least 7 rows, 0 to 6.
    if (grid.Rows() < row + 2) grid.SetRows(row + 2);
    grid.SetText(row, kColLabel, kOptionalHint);
    grid.SetText(row, kColRegister, PageRegisters().First());
    SetTrigger(row, kDemand, kCodeDemand);
    grid.SetText(row, kColPcValue, "");
    grid.SetText(row, kColWidth, catalog_.device.defaultWidthText);
    // From here on LastUsedRow finds this row, although no file has been chosen yet.
    grid.SetText(row, kColFile, kBrowseForFilename);
    grid.SetText(row, traits_.formatCol, kHexFormat);
    grid.SetText(row, traits_.commentCol, kOptionalHint);
    FillNewRow(row);
    lastDefined_ = row;
}

long CRegisterPage::TriggerCode(int row) const { return Grid().RowData(row); }

// The text is what the cell shows, the row data what TriggerCode reads. Both must change together,
// or the PC Value cell would be opened or locked against the trigger shown.
void CRegisterPage::SetTrigger(int row, const char* trigger, long code) {
    CGrid& grid = Grid();
    grid.SetText(row, kColTrigger, trigger);
    grid.SetRowData(row, code);
}

// Page registers come first, then the separator, then the data symbols. With the registers P0|P1,
// a separator S and the symbols |cnt| the list is P0|P1|S|cnt|. No "|" is added after the
// separator because the symbols bring their own.
std::string CRegisterPage::RegisterList() const {
    std::string list = PageRegisters().Joined();
    if (catalog_.dataSymbols.Count() > 0) {
        if (!list.empty()) list += '|';
        list += kSeparatorItem;
        list += catalog_.dataSymbols.Joined();  // "|" before and after every name
    }
    return list;
}

std::string CRegisterPage::ItemAfterSeparator() const { return ItemAfterSeparatorIn(ParseListString(registerList_)); }

bool CRegisterPage::IsOfKind(std::string_view name, unsigned kind) const {
    return IsSignalOfKind(catalog_, name, kind);
}

bool CRegisterPage::MatchesVariable(std::string_view name) const { return MatchesDataSymbol(catalog_, name); }

// The order of the tests decides: a name that is both a page register and a variable counts as a
// page register, and a variable goes before an address. What matches none of them keeps the
// default kind, Address.
CRegisterFacts CRegisterPage::ResolveFacts(std::string_view reg, std::string_view pcValue) const {
    CRegisterFacts facts;
    if (IsSignalOfKind(reg, PageRegisters()))
        facts.kind = CRegisterFacts::Kind::PageRegister;
    else if (MatchesVariable(reg))
        facts.kind = CRegisterFacts::Kind::DataSymbol;
    else if (SfrNameOfAddress(catalog_, reg, facts.sfrName))
        facts.kind = CRegisterFacts::Kind::SfrAtAddress;
    // An empty PC value is looked up as "0", the same text PcOperand writes for it.
    facts.pcIsCodeSymbol = IsCodeSymbol(catalog_, pcValue.empty() ? std::string_view("0") : pcValue);
    return facts;
}

// ---------------------------------------------------------------- cell rules

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

CCellVerdict CRegisterPage::CellRule(int row, int col, std::string_view text) const {
    const std::string_view reg = Cell(row, kColRegister);
    const std::string_view trigger = Cell(row, kColTrigger);
    CCellVerdict v{.written = std::string(text)};
    if (col == kColLabel) {
        if (text == kOptionalHint) return v;
        return LabelRule(catalog_, text);
    }
    if (col == kColRegister) {
        // The separator of the list is the grid's to replace with the item after it.
        if (text == kSeparatorItem) return v;
        if (text.empty()) return {.written = PageRegisters().First()};
        NormalizeRegisterEntry(catalog_, v.written, catalog_.*traits_.combined, PageRegisters());
        // A variable the program declares by the end of its name is one the testbench reads as such.
        if (IsSignalOfKind(text, catalog_.*traits_.combined) || MatchesVariable(text) ||
            TrimBlanks(text).find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos)
            return v;
        v.reason = Quoted(text) + " is neither a register nor a variable of the program nor a data address";
        v.asStored = "the testbench writes it as it stands";
        return v;
    }
    if (col == kColTrigger) {
        if (text == kDemand || text == kPcTrigger || (text == kMessage && TakesMessages())) return v;
        const long code = TriggerCode(row);
        v.written = code == kCodeDemand ? kDemand : code == kCodeMessage && TakesMessages() ? kMessage : kPcTrigger;
        v.reason = Quoted(text) + " is not a trigger";
        v.asStored = "the testbench writes an access call for it";
        return v;
    }
    if (col == kColPcValue) {
        if (trigger != kPcTrigger) return v;
        return ProgramAddressRule(catalog_, text);
    }
    if (col == kColWidth) {
        // The width of one of the page's registers is the register's own: never typed.
        if (IsSignalOfKind(reg, PageRegisters())) return v;
        NormalizeDecimal(v.written);
        if (v.written == "0") v.written = catalog_.device.defaultWidthText;
        if (TrimBlanks(text).find_first_not_of("0123456789") != std::string_view::npos) {
            v.reason = Quoted(text) + " is not a width";
            v.asStored = "the testbench writes it as it stands";
        }
        return v;
    }
    if (col == traits_.formatCol) {
        // A message row's format is the page's own choice, "Pkt".
        if (text.empty() || (TakesMessages() && trigger == kMessage)) return v;
        // The formats of a row that reads or writes values, as the Format list offers them.
        for (const CListItem& format : ParseListString(kFormatList)) {
            if (text == format.value) return v;
            if (AsciiLower(TrimBlanks(text)) == AsciiLower(format.value)) return {.written = format.value};
        }
        v.written = kHexFormat;
        v.reason = Quoted(text) + " is not a format";
        v.asStored = "the testbench reads the file as ASCII Decimal";
        return v;
    }
    return OwnCellRule(row, col, text);
}

CCellVerdict CRegisterPage::TriggerOfRegisterRule(int row, std::string_view text) const {
    // The Trigger list offers the triggers of the row's register alone
    // ("Message" for a message register, "Demand" for one the program's
    // accesses reach). Typing leaves that to the register's correction of
    // the trigger; a stored row keeps what it holds, and the testbench makes
    // the trigger all the same.
    CCellVerdict v{.written = std::string(text)};
    const std::string_view reg = Cell(row, kColRegister);
    const std::vector<CListItem> offered = ParseListString(TriggerList(reg));
    if ((text != kDemand && text != kPcTrigger && text != kMessage) || offered.empty() ||
        std::any_of(offered.begin(), offered.end(), [&](const CListItem& item) { return item.value == text; }))
        return v;
    v.written = offered.front().value;
    v.reason = Quoted(text) + " is not a trigger of " + std::string(reg);
    v.asStored = "the testbench writes it as it stands";
    return v;
}

std::vector<CFinding> CRegisterPage::CellFindings(const std::string& section) const {
    std::vector<CFinding> findings;
    if (!sheet_.HasGrid()) return findings;
    const CGrid& grid = Grid();
    const int last = LastUsedRow();
    for (int r = kFirstDataRow; r <= last; ++r) {
        // A row without a file is left out whole (its own finding).
        if (Cell(r, kColFile) == kBrowseForFilename) continue;
        for (int c = 0; c < grid.Cols(); ++c) {
            const std::string_view text = Cell(r, c);
            if (text.empty()) continue;
            CCellVerdict verdict = CellRule(r, c, text);
            if (!verdict.Tells() && c == kColTrigger) verdict = TriggerOfRegisterRule(r, text);
            if (!verdict.Tells()) continue;
            if (auto f = CellRuleFinding({.section = section,
                                          .place = FindingPlace::Row,
                                          .number = static_cast<size_t>(r - kFirstDataRow + 1),
                                          .column = std::string(grid.TextView(0, c))},
                                         verdict))
                findings.push_back(std::move(*f));
        }
    }
    return findings;
}

// ---------------------------------------------------------------- grid events

void CRegisterPage::BeforeEdit(CGrid& grid, int row, int col, bool& cancel) {
    if (row < kFirstDataRow) return;
    const std::string reg(Cell(row, kColRegister));
    if (col == kColLabel || col == traits_.commentCol) {
        grid.SetEditList("");
        if (Cell(row, col) == kOptionalHint) grid.SetText(row, col, "");
        return;
    }
    switch (col) {
        case kColTrigger: PrepareTriggerEditor(grid, row, reg); return;
        case kColPcValue:
            if (TriggerCode(row) != kCodePc) {
                cancel = true;
                return;
            }
            // The symbol list starts with its own "|", which would be an empty item.
            grid.SetEditList(catalog_.codeSymbols.Count() > 0 ? catalog_.codeSymbols.Joined().substr(1) : "");
            return;
        case kColWidth:
            if (IsSignalOfKind(reg, PageRegisters())) cancel = true;
            return;
        case kColFile:
            grid.SetEditList("");  // the name may be typed as well as browsed for
            return;
        default:
            if (PrepareOwnEditor(grid, row, col, reg)) cancel = true;
    }
}

void CRegisterPage::AfterEdit(CGrid& grid, int row, int col) {
    if (row < kFirstDataRow) return;
    switch (col) {
        case kColLabel: AfterLabelEdit(row); return;
        case kColRegister: AfterRegisterEdit(row); return;
        default: break;
    }
    // The rules that rewrite a typed text, and say why where that changes what it means.
    const std::string_view typed = Cell(row, col);
    const CCellVerdict verdict = CellRule(row, col, typed);
    if (verdict.written != typed) grid.SetText(row, col, verdict.written);
    TellRewrite(std::string(grid.TextView(0, col)) + " row " + std::to_string(row - kFirstDataRow + 1), verdict);
    if (col == kColTrigger) TriggerChosen(row);
}

void CRegisterPage::AfterLabelEdit(int row) {
    std::string label(Cell(row, kColLabel));
    MarkCellRefused(Grid(), row, kColLabel, false);
    // No label is a valid choice: leaving the cell shows its placeholder again.
    if (label.empty()) return;
    if (IsLabelUsed(label, row) || IsLabelUsedElsewhere(pages_, label, Id())) {
        // The typed label stays for the user to correct; the box says which row holds it.
        ShowLabelInUse(services_, pages_, label, Id(), row);
        MarkCellRefused(Grid(), row, kColLabel, true);
        return;
    }
    if (!ValidateLabel(catalog_, services_, label)) label.clear();
    Grid().SetText(row, kColLabel, std::move(label));
}

void CRegisterPage::AfterRegisterEdit(int row) {
    std::string reg(Cell(row, kColRegister));
    if (reg == kSeparatorItem)
        if (std::string next = ItemAfterSeparator(); !next.empty()) reg = std::move(next);
    const CCellVerdict verdict = CellRule(row, kColRegister, reg);
    reg = verdict.written;
    Grid().SetText(row, kColRegister, reg);
    TellRewrite(std::string(Grid().TextView(0, kColRegister)) + " row " + std::to_string(row - kFirstDataRow + 1),
                verdict);
    CorrectTrigger(row, reg, std::string(Cell(row, kColTrigger)));
}

void CRegisterPage::TriggerChosen(int row) {
    const long code = TriggerCodeOf(Cell(row, kColTrigger));
    // The code is stored before the PC value is cleared. Any trigger but PC drops that value, so a
    // later return to PC starts with an empty cell.
    Grid().SetRowData(row, code);
    if (code != kCodePc) Grid().SetText(row, kColPcValue, "");
}

// This handles a choice made in an open editor, so the separator is resolved from the editor's own
// items. The register is then read again for CorrectTrigger, because the cell may just have been
// replaced.
void CRegisterPage::ListItemChosen(CGrid& grid) {
    const int row = grid.EditRow();
    const int col = grid.EditCol();
    if (row < kFirstDataRow) return;
    if (col == kColRegister) {
        if (Cell(row, kColRegister) == kSeparatorItem)
            if (std::string next = ItemAfterSeparatorIn(grid.EditItems()); !next.empty())
                grid.SetText(row, kColRegister, std::move(next));
        CorrectTrigger(row, std::string(Cell(row, kColRegister)), std::string(Cell(row, kColTrigger)));
    } else if (col == kColTrigger) {
        TriggerChosen(row);
    }
}

void CRegisterPage::BeforeMove(CGrid& grid, int oldRow, int oldCol, int newRow, int newCol, bool& cancel) {
    if (oldRow < kFirstDataRow || oldRow >= grid.Rows()) return;
    // The first row the user may not enter, as it stands when the move begins.
    const int firstUnused = LastUsedRow() + 1;

    if ((oldCol == kColLabel || oldCol == traits_.commentCol) && Cell(oldRow, oldCol).empty())
        grid.SetText(oldRow, oldCol, kOptionalHint);

    if (newCol != kColRegister && RowConflicts(oldRow)) {
        cancel = true;
        grid.SetFocus();
        return;
    }

    // Tab at the end of a row steps into the next row's Label.
    const bool endOfRowStep = oldCol == traits_.commentCol && newCol == kColLabel && newRow == oldRow + 1;
    if (newRow > lastDefined_ && lastDefined_ < grid.Rows()) {
        if (Cell(lastDefined_, kColFile) != kBrowseForFilename) {
            AddDefaultRow();
            if (endOfRowStep && !Cell(oldRow, kColRegister).empty()) return;
            if (newRow >= firstUnused) {
                // The move stays refused, but the cursor goes to the row just
                // made, in the column pointed at: what is typed next is that
                // row's, never the row above's.
                cancel = true;
                grid.SetCurrentCell(lastDefined_, newCol);
                return;
            }
        } else if (endOfRowStep) {
            cancel = true;
            sheet_.FocusAdvancedButton();
            return;
        }
    }
    if (newRow >= firstUnused) cancel = true;
}

void CRegisterPage::CellButton(CGrid&, int row, int col) {
    if (row >= kFirstDataRow && col == kColFile) BrowseFile(row);
}

void CRegisterPage::BrowseFile(int row) {
    // Without a user interface there is no dialog, and the cell keeps its text.
    if (!services_.ui) return;
    FileDialogRequest request;
    request.filters = {{"Text Files (*.txt)", "*.txt"}, {"All Files (*.*)", "*.*"}};
    request.defaultSuffix = "txt";
    request.mustExist = traits_.fileMustExist;
    const auto dir = services_.ProjectDirectory();
    if (dir) request.initialFolder = *dir;
    const std::string current(Cell(row, kColFile));
    // The placeholder is not a file name, so it is not offered as the initial file.
    if (current != kBrowseForFilename) request.initialFile = current;
    const auto chosen = services_.ui->FileDialog(request);
    // A cancelled dialog leaves the File cell as it was.
    if (!chosen) return;
    Grid().SetText(row, kColFile, services_.ProjectRelative(*chosen));
}

}  // namespace pulsebook
