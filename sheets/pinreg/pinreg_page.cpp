// The Pin / Register Actions page: the timetable sheet and its unit strip,
// the repeat controls, the editing rules and the signal columns chosen with
// the signal picker. Generation and the workbook section work on a snapshot
// of the table (Table()): the cells' texts taken row by row in one pass,
// handed to pinreg_kdx and pinreg_section.
//
// Everything that walks the rows is one pass (plus one sort where times are
// ordered), so the cost of a load, a save or a generation grows with rows x
// columns and nothing more; an edit walks no rows at all (the restart list
// is kept by pinreg_restart). Host lookups of signals are made once per
// column, not once per cell.
#include "sheets/pinreg/pinreg_page.h"

#include <algorithm>

#include "core/labels.h"
#include "core/notation.h"
#include "files/workbook_file.h"
#include "platform/text.h"
#include "platform/ui/ui_services.h"
#include "resources/strings.h"
#include "sheet/sheet_texts.h"
#include "sheets/pinreg/pinreg_rules.h"
#include "sheets/pinreg/pinreg_section.h"
#include "sheets/signal_columns.h"

namespace pulsebook {

namespace {

using namespace pinreg_rules;

constexpr const char* kCaption = "Pin / Register Actions";
constexpr const char* kDefaultUnit = "cyc";

// Static texts of the template.
constexpr int kLabelAfter = 1101;
constexpr int kLabelAfterNotation = 1102;
constexpr int kLabelRestart = 1103;
constexpr int kLabelRestartNotation = 1104;

// Cells of the records a load splits and puts into the sheet at a time.
constexpr size_t kLoadBlockCells = 512 * 1024;
// Cells of the rows a program writes held at a time before they go in: a
// block the sheet writes on the calling thread, where the columns' stores
// grow in one heap (over the worker threads a big import peaked 15% higher).
constexpr size_t kWrittenBlockCells = 16'000;

constexpr int kTimeColumnTwips = 1200;
constexpr int kUnitColumnTwips = 1400;

constexpr int kKeyC = 'C';
constexpr int kKeyV = 'V';
constexpr int kKeyX = 'X';

}  // namespace

// ---------------------------------------------------------------- construction

CPinRegActionsPage::CPinRegActionsPage(const CSignalCatalog& catalog, const CPageServices& services)
    : CSheetPage({PageId::PinReg, IDD_PINREG, kCaption, kHelpTopic}, catalog, services),
      units_([this]() -> CStimSheet& {
          // Tab order of the template: the sheet, the unit strip, then the repeat controls.
          CreateSheet(IDC_PINREG_SHEET);
          return AddSheet(IDC_PINREG_UNITS);
      }()),
      repeatBox_(window_.Add<CCheckBox>(IDC_PINREG_REPEAT, "Repeat")),
      delay_([this]() -> CEditBox& {
          window_.Add<CLabel>(kLabelAfter, "after:");
          window_.Add<CLabel>(kLabelAfterNotation, "(dec)");
          return window_.Add<CEditBox>(IDC_PINREG_DELAY, kDefaultDelay);
      }()),
      restart_([this]() -> CComboBox& {
          window_.Add<CLabel>(kLabelRestart, "restart\nat:");
          window_.Add<CLabel>(kLabelRestartNotation, "(dec)");
          return window_.Add<CComboBox>(IDC_PINREG_RESTART, ComboStyle::DropDownList, false);
      }()) {
    sheet_.Keys().tabOutAtLastCell = true;
    repeatBox_.onClicked = [this] {
        const bool was = repeat_;
        SetRepeat(repeatBox_.IsChecked());
        MarkDirty();
        auto set = [this](bool repeat) {
            SetRepeat(repeat);
            MarkDirty();
        };
        RecordChange([set, was] { set(was); }, [set, now = repeat_] { set(now); });
    };
    delay_.onEdited = [this] { MarkDirty(); };
    delay_.onFocusGained = [this] { delayBefore_ = delay_.Text(); };
    delay_.onFocusLost = [this] {
        NormalizeDelayField();
        // The delay as typed and normalized is one step, from the focus in to the focus out.
        if (delay_.Text() == delayBefore_) return;
        auto set = [this](const std::string& text) {
            delay_.SetText(text);
            MarkDirty();
        };
        RecordChange([set, was = delayBefore_] { set(was); }, [set, now = delay_.Text()] { set(now); });
        delayBefore_ = delay_.Text();
    };
    restart_.onSelChosen = [this] {
        MarkDirty();
        const int now = restart_.CurSel();
        if (now == restartShown_) return;
        auto set = [this](int sel) {
            RefreshRestartList(sel);
            MarkDirty();
        };
        RecordChange([set, was = restartShown_] { set(was); }, [set, now] { set(now); });
        restartShown_ = now;
    };
}

void CPinRegActionsPage::SetSignalSource(const std::shared_ptr<IStimCtrl>& stimCtrl) {
    CSheetPage::SetSignalSource(stimCtrl);
    if (initialised_) EnsureRows(kFirstDataRow);
}

bool CPinRegActionsPage::Create() {
    delay_.SetText(kDefaultDelay);
    SetRepeat(false);
    unit_.clear();
    BuildSheet();
    ClearPage();
    sheet_.InstallToolTips(tipList_, kToolTipDelayMs);
    initialised_ = true;
    return true;
}

void CPinRegActionsPage::BuildSheet() {
    CGrid& strip = units_.Grid();
    strip.SetFixedRows(0);
    strip.SetRows(1);
    strip.SetCols(2);
    strip.SetColumnWidth(kUnitCol, kUnitColumnTwips);
    strip.SetText(0, 0, kUnitsTitle);
    strip.SetColumnList(kUnitCol, kUnitListWithHms);
    strip.SetText(0, kUnitCol, kDefaultUnit);
    unit_ = kDefaultUnit;

    CGrid& grid = sheet_.Grid();
    if (grid.Rows() < kHeaderRows) grid.SetRows(kHeaderRows);
    grid.SetFixedRows(kHeaderRows);
    grid.SetCols(2);
    grid.SetColumnWidth(kTimeCol, kTimeColumnTwips);
    const auto notation = ColumnNotation(catalog_, "");
    grid.SetText(kNotationRow, kTimeCol, notation->label);
    tipList_ = notation->tip;
    sheet_.SetToolTipList(tipList_);
    grid.SetText(kTitleRow, kTimeCol, kTimeTitle);
    PlaceAddSignalsColumn(1);
    restartTimes_.Watch(grid);
}

void CPinRegActionsPage::ClearPage() {
    {
        CGrid& grid = sheet_.Grid();
        CGridBulkUpdate quiet(grid, true);
        grid.SetRows(kHeaderRows);
        grid.SetCols(1);
        BuildSheet();
        grid.SetRows(kHeaderRows + kRowsPerSupply);
    }
    RefreshRestartList();
    dirty_ = false;
}

void CPinRegActionsPage::ContentRestored() {
    if (!initialised_) return;
    CGrid& grid = sheet_.Grid();
    // The add-signals column is the last one; the unit is the strip's.
    addCol_ = std::max<int>(kFirstSignalCol, grid.Cols() - 1);
    unit_ = units_.Grid().Text(0, kUnitCol);
    const auto time = ColumnNotation(catalog_, "");
    std::string tips = time ? time->tip : std::string();
    for (int c = kFirstSignalCol; c < addCol_; ++c) {
        const std::string name(grid.TextView(kTitleRow, c));
        const auto notation = name.empty() ? std::nullopt : ColumnNotation(catalog_, name);
        tips += notation ? notation->tip : std::string(kEmptyTip) + "|";
    }
    tipList_ = std::move(tips);
    sheet_.SetToolTipList(tipList_);
    RefreshRestartList();
    MarkDirty();
}

void CPinRegActionsPage::EnsureRows(int row) { sheet_.EnsureRows(row, kRowsPerSupply); }

// ---------------------------------------------------------------- state

bool CPinRegActionsPage::HasData() const { return initialised_ && UsedRowCount() > kHeaderRows; }

int CPinRegActionsPage::UsedRowCount() const {
    if (!sheet_.HasGrid()) return 1;
    const CGrid& grid = sheet_.Grid();
    for (int r = grid.Rows() - 1; r >= kFirstDataRow; --r)
        if (!grid.TextView(r, kTimeCol).empty()) return r + 1;
    return 1;
}

std::vector<std::string> CPinRegActionsPage::SignalNames() const {
    return SignalColumnNames(sheet_.Grid(), kFirstSignalCol, addCol_, kTitleRow);
}

CPinRegTable CPinRegActionsPage::Table() const {
    const CGrid& grid = sheet_.Grid();
    CPinRegTable table;
    table.unit = units_.Grid().TextView(0, kUnitCol);
    table.repeat = repeat_;
    table.delay = delay_.Text();
    table.restart = restart_.Text();
    table.restartIndex = std::max(restart_.CurSel(), 0);
    for (int c = 1; c < addCol_; ++c) table.signals.push_back(grid.TextView(kTitleRow, c));
    const int used = UsedRowCount();
    const auto rows = static_cast<size_t>(std::max(0, used - kFirstDataRow));
    const int columns = addCol_;
    table.AddRows(rows, [&](size_t row, std::string_view* texts) {
        const int r = kFirstDataRow + static_cast<int>(row);
        for (int c = 0; c < columns; ++c) texts[c] = grid.TextView(r, c);
    });
    return table;
}

void CPinRegActionsPage::SetRepeat(bool repeat) {
    repeat_ = repeat;
    repeatBox_.SetCheck(repeat);
    // A disabled page keeps its controls off and remembers what they will be.
    EnableControl(delay_, repeat);
    EnableControl(restart_, repeat);
}

// ---------------------------------------------------------------- editing

void CPinRegActionsPage::BeforeEdit(CGrid& grid, int row, int col, bool& cancel) {
    if (IsUnitStrip(grid)) {
        cancel = col != kUnitCol;
        return;
    }
    if (col >= addCol_) {
        cancel = true;
        return;
    }
    grid.SetEditList("");
    if (row >= kNotationRow && grid.Text(row, col).empty()) grid.SetText(row, col, kTimeFallback);
}

void CPinRegActionsPage::AfterEdit(CGrid& grid, int row, int col) {
    if (IsUnitStrip(grid)) {
        if (col == kUnitCol) AfterUnitEdit();
        return;
    }
    AfterMainEdit(row, col);
}

void CPinRegActionsPage::AfterMainEdit(int row, int col) {
    EnsureRows(row);
    CGrid& grid = sheet_.Grid();
    // What the user sees as the row: the data rows count from 1.
    const std::string where = " row " + std::to_string(row - kFirstDataRow + 1);
    if (row >= kNotationRow && col >= 1 && col < addCol_) {
        const std::string_view typed = grid.TextView(row, col);
        if (!typed.empty()) {
            const std::string signal(grid.TextView(kTitleRow, col));
            CCellVerdict verdict = PinRegValueRule(catalog_, signal, typed);
            if (verdict.written != typed) grid.SetText(row, col, verdict.written);
            TellRewrite(signal + where, verdict);
        }
    } else if (col == kTimeCol) {
        CCellVerdict verdict = PinRegTimeRule(grid.TextView(row, col), unit_);
        grid.SetText(row, col, verdict.written);
        TellRewrite(kTimeTitle + where, verdict);
    }
    MarkDirty();
    RefreshRestartList();
}

void CPinRegActionsPage::ListItemChosen(CGrid& grid) {
    if (!IsUnitStrip(grid) || grid.EditCol() != kUnitCol) return;
    ChangeUnit(grid.Text(grid.EditRow(), kUnitCol));
}

void CPinRegActionsPage::AfterUnitEdit() {
    // A typed unit must be one the list offers: anything else would reach the
    // KDX text as a unit word the simulator does not know.
    CGrid& strip = units_.Grid();
    const CCellVerdict verdict = PinRegUnitRule(strip.TextView(0, kUnitCol), unit_);
    strip.SetText(0, kUnitCol, verdict.written);
    TellRewrite(kUnitsTitle, verdict);
    if (verdict.Tells()) return;
    if (verdict.written != unit_) ChangeUnit(verdict.written);
    MarkDirty();
}

void CPinRegActionsPage::ChangeUnit(const std::string& unit) {
    unit_ = unit;
    restartTimes_.SetHms(IsHmsUnit(unit_));
    {
        CGrid& grid = sheet_.Grid();
        CGridBulkUpdate quiet(grid, true);
        const int used = UsedRowCount();
        for (int r = kFirstDataRow; r < used; ++r) {
            // A row without a time stays without one: it is not part of the table.
            if (grid.TextView(r, kTimeCol).empty()) continue;
            std::string time(grid.TextView(r, kTimeCol));
            NormalizeTimeField(time, unit_, kTimeFallback);
            grid.SetText(r, kTimeCol, std::move(time));
        }
    }
    NormalizeDelayField();
    RefreshRestartList();
    MarkDirty();
}

void CPinRegActionsPage::NormalizeDelayField() {
    const CCellVerdict verdict = PinRegDelayRule(delay_.Text(), unit_);
    delay_.SetText(verdict.written);
    TellRewrite(kDelayTitle, verdict);
}

bool CPinRegActionsPage::InsertRow() {
    if (!IsEnabled() || !initialised_) return false;
    CGrid& grid = sheet_.Grid();
    const int row = grid.CurrentRow(), col = grid.CurrentCol();
    if (row < kFirstDataRow) return false;
    grid.InsertRow("", row);
    grid.SetCurrentCell(row, col);
    MarkDirty();
    RefreshRestartList();
    return true;
}

bool CPinRegActionsPage::SortRowsByTime() {
    if (!IsEnabled() || !initialised_) return false;
    CGrid& grid = sheet_.Grid();
    // The rows that hold anything; the empty rows of the supply below stay.
    int last = kFirstDataRow - 1;
    for (int r = grid.Rows() - 1; r >= kFirstDataRow && last < kFirstDataRow; --r)
        for (int c = kTimeCol; c < addCol_; ++c)
            if (!grid.TextView(r, c).empty()) {
                last = r;
                break;
            }
    if (last < kFirstDataRow) return true;
    // A time is read as the generator reads it; a row without one (or with a
    // colon time that is no time) goes after every timed row.
    struct Key {
        bool timed;
        uint32_t count;
    };
    std::vector<Key> keys;
    keys.reserve(static_cast<size_t>(last - kFirstDataRow) + 1);
    for (int r = kFirstDataRow; r <= last; ++r) {
        const std::string_view time = grid.TextView(r, kTimeCol);
        uint32_t count = 0;
        const bool timed = !time.empty() && KdxTimeCount(time, unit_, count);
        keys.push_back({timed, count});
    }
    std::vector<int> order(keys.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const Key& x = keys[static_cast<size_t>(a)];
        const Key& y = keys[static_cast<size_t>(b)];
        if (x.timed != y.timed) return x.timed;
        return x.timed && x.count < y.count;
    });
    grid.ReorderRows(kFirstDataRow, order);
    MarkDirty();
    RefreshRestartList();
    return true;
}

void CPinRegActionsPage::RowDragged(CGrid& grid, int row, int position, bool& moved) {
    if (&grid != &sheet_.Grid() || !IsEnabled() || !initialised_) return;
    if (row < kFirstDataRow || position < kFirstDataRow) return;
    grid.MoveRow(row, position);
    MarkDirty();
    RefreshRestartList();
    moved = true;
}

bool CPinRegActionsPage::DeleteCurrentRow() {
    if (!IsEnabled() || !initialised_) return false;
    CGrid& grid = sheet_.Grid();
    const int row = grid.CurrentRow();
    if (row < kFirstDataRow) return false;
    grid.RemoveRow(row);
    grid.SetRows(grid.Rows() + 1);
    MarkDirty();
    RefreshRestartList();
    return true;
}

void CPinRegActionsPage::RefreshRestartList(std::optional<int> select) {
    restartTimes_.SetHms(IsHmsUnit(unit_));
    // With nothing chosen yet, the first item (0) is what a saved and reloaded
    // workbook would restart at; show it rather than an empty box.
    restartTimes_.Show(restart_, select ? *select : restart_.CurSel());
    restartShown_ = restart_.CurSel();
}

// ---------------------------------------------------------------- keys

void CPinRegActionsPage::KeyDown(CGrid& grid, int& key, int shift) {
    if (&grid != &sheet_.Grid() || grid.IsEditing()) return;
    const bool ctrl = (shift & kCtrl) != 0, shifted = (shift & kShift) != 0;
    if ((ctrl && key == kKeyC) || (ctrl && !shifted && key == kKeyInsert)) {
        Copy();
    } else if ((ctrl && key == kKeyX) || (shifted && key == kKeyDelete)) {
        Copy();
        ClearSelectedCells();
    } else if (key == kKeyDelete && !shifted) {
        ClearSelectedCells();
    } else if ((ctrl && key == kKeyV) || (shifted && !ctrl && key == kKeyInsert)) {
        Paste();
    } else {
        return;
    }
    key = 0;
}

void CPinRegActionsPage::Copy() {
    if (services_.ui) services_.ui->SetClipboardText(sheet_.Grid().SelectionText());
}

void CPinRegActionsPage::ClearSelectedCells() {
    // Only data cells: the titles and notations name the signals.
    CGrid& grid = sheet_.Grid();
    const CGridRange s = grid.Selection();
    const int row1 = std::max(s.row1, kFirstDataRow);
    const int col2 = std::min(s.col2, addCol_ - 1);
    if (row1 > s.row2 || s.col1 > col2) return;
    const CGridRange keep = s;
    grid.SelectRange(row1, s.col1, s.row2, col2);
    grid.ClearSelection();
    grid.SelectRange(keep.row1, keep.col1, keep.row2, keep.col2);
    MarkDirty();
    RefreshRestartList();
}

void CPinRegActionsPage::Paste() {
    if (!services_.ui) return;
    CGrid& grid = sheet_.Grid();
    const int row = grid.CurrentRow(), col = grid.CurrentCol();
    // The add-signals column takes no data.
    if (row < kFirstDataRow || col < 0 || col >= addCol_) return;
    const std::string text = services_.ui->GetClipboardText();
    grid.SelectRange(row, col, grid.Rows() - 1, addCol_ - 1);
    grid.SetSelectionText(text);
    grid.SelectRange(row, col, row, col);
    MarkDirty();
    RefreshRestartList();
}

// ---------------------------------------------------------------- signal columns

void CPinRegActionsPage::MouseDown(CGrid& grid, int, int, int x, int y) {
    // Any button: the header rows take no other press.
    if (&grid != &sheet_.Grid()) return;
    const int row = grid.RowAt(y), col = grid.ColumnAt(x);
    if ((row == kTitleRow || row == kNotationRow) && col > kTimeCol) OpenSignalPicker();
}

void CPinRegActionsPage::Click(CGrid& grid, int row, int col) {
    // A press on the header rows opened the picker already.
    if (&grid == &sheet_.Grid() && col == addCol_ && row >= kFirstDataRow) OpenSignalPicker();
}

void CPinRegActionsPage::OpenSignalPicker() {
    if (!services_.services) return;
    std::vector<CSignalEntry> signals = PickerEntries(catalog_, SignalNames());
    if (!services_.services->PickSignals(signals)) return;
    ApplyPickedSignals(signals);
}

std::string CPinRegActionsPage::SetSignalColumn(int col, const std::string& name) {
    CGrid& grid = sheet_.Grid();
    grid.SetText(kTitleRow, col, name);
    grid.SetColumnKey(col, name);
    grid.SetColumnAlignment(col, Align::Center);
    // A nameless column is no time column: it has no notation.
    const auto notation = name.empty() ? std::nullopt : ColumnNotation(catalog_, name);
    if (!notation) return std::string(kEmptyTip) + "|";  // keeps the later columns' tips in place
    grid.SetText(kNotationRow, col, notation->label);
    return notation->tip;
}

void CPinRegActionsPage::PlaceAddSignalsColumn(int col) {
    CGrid& grid = sheet_.Grid();
    if (grid.Cols() < col + 1) grid.SetCols(col + 1);
    addCol_ = col;
    // Tab passes over it: a click on it opens the picker, typing has nothing to do there.
    for (int c = 0; c < grid.Cols(); ++c) grid.SetColumnTabStop(c, c != col);
    grid.SetColumnKey(col, "");
    grid.SetColumnAlignment(col, Align::Left);
    grid.SetText(kTitleRow, col, kAddSignalsTitle);
    grid.SetText(kNotationRow, col, "");
}

void CPinRegActionsPage::ApplyPickedSignals(const std::vector<CSignalEntry>& signals) {
    std::string tips = LoadString(IDS_TIP_DECIMAL);
    CGrid& grid = sheet_.Grid();
    {
        CGridBulkUpdate quiet(grid, true);
        // The add-signals column stays last while the signal columns are put in order.
        const int j = ArrangeSignalColumns(
            grid, signals, kFirstSignalCol, addCol_,
            [this](int col, const std::string& name) { return SetSignalColumn(col, name); }, tips);
        PlaceAddSignalsColumn(j);
    }
    EnsureRows(std::max(grid.CurrentRow(), kFirstDataRow));
    tipList_ = tips;
    sheet_.SetToolTipList(tipList_);
    MarkDirty();
}

// ---------------------------------------------------------------- generation

std::vector<CPinRegSignal> CPinRegActionsPage::SignalFacts() const {
    const CGrid& grid = sheet_.Grid();
    std::vector<CPinRegSignal> facts;
    facts.reserve(static_cast<size_t>(std::max(addCol_ - 1, 0)));
    for (int c = 1; c < addCol_; ++c) {
        CPinRegSignal fact;
        fact.name = grid.TextView(kTitleRow, c);
        // The host knows a whole port register by its field, where it has one.
        std::string name(fact.name), probe = "0";
        fact.portRegister = WritesPortField(catalog_, name) && RewritePortRegister(name, probe);
        fact.type = LookupSignal(catalog_, name);
        facts.push_back(fact);
    }
    return facts;
}

bool CPinRegActionsPage::GenerateKDX(CTextWriter& out, int level) {
    if (!initialised_) return false;
    GeneratePinRegProcess(Table(), SignalFacts(), out, level);
    return true;
}

// A column drives its signal when a row with a time gives it a value.
std::vector<CDrivenSignal> CPinRegActionsPage::DrivenSignals() const {
    const CPinRegTable table = Table();
    std::vector<CDrivenSignal> driven;
    for (size_t c = 0; c < table.signals.size(); ++c) {
        for (size_t r = 0; r < table.Rows(); ++r) {
            const std::string_view value = TrimBlanks(table.Value(r, c));
            if (TrimBlanks(table.Time(r)).empty() || value.empty() || value == "X" || value == "x") continue;
            const std::string name(TrimBlanks(table.signals[c]));
            driven.push_back({.signal = name,
                              .section = SectionName(PageId::PinReg),
                              .place = FindingPlace::Column,
                              .column = name});
            break;
        }
    }
    return driven;
}

std::vector<CFinding> CPinRegActionsPage::Findings() const {
    const std::string section = SectionName(PageId::PinReg);
    std::vector<CFinding> findings;
    for (const CPinRegSignal& s : SignalFacts()) {
        if (!s.type)
            findings.push_back({.section = section,
                                .place = FindingPlace::Column,
                                .column = std::string(s.name),
                                .kind = finding_kind::kUnknownSignal,
                                .message = "the device has no signal " + std::string(s.name) +
                                           ": the testbench gets none of its values"});
        if (auto narrow = NarrowPortFinding(catalog_, section, s.name)) findings.push_back(std::move(*narrow));
    }
    const CPinRegTable table = Table();
    for (size_t r = 0; r < table.Rows(); ++r) {
        if (!TrimBlanks(table.Time(r)).empty()) continue;
        bool values = false;
        for (size_t c = 0; c < table.signals.size(); ++c) values = values || !TrimBlanks(table.Value(r, c)).empty();
        if (values)
            findings.push_back({.section = section,
                                .place = FindingPlace::Row,
                                .number = r + 1,
                                .kind = finding_kind::kNotReady,
                                .message = "not ready: no time; the testbench leaves the row out"});
    }
    std::vector<CFinding> cells = PinRegCellFindings(catalog_, table);
    findings.insert(findings.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
    if (PinRegLoopTime(table) == 0u)
        findings.push_back({.section = section,
                            .kind = finding_kind::kLoopWithoutTime,
                            .message = "the repeat delay is 0 and no row after the restart time is later: the loop "
                                       "runs for ever at one moment of simulated time"});
    return findings;
}

// ---------------------------------------------------------------- workbook section

bool CPinRegActionsPage::SaveSection(CTextWriter& out) {
    WritePinRegSection(Table(), out);
    dirty_ = false;
    return true;
}

bool CPinRegActionsPage::LoadSection(CLineReader& in, SectionLayout layout) {
    auto content = ReadPinRegSection(in, layout);
    if (!content) return false;

    ClearPage();
    EnsureRows(kFirstDataRow);
    {
        CGridBulkUpdate quiet(sheet_.Grid(), true);
        ApplySection(*content, in);
    }
    sheet_.SetToolTipList(tipList_);
    RefreshRestartList(content->restartIndex);
    return true;
}

void CPinRegActionsPage::LoadRows(std::string_view unit, const std::vector<std::string>& signals, size_t rows,
                                  const std::function<void(const RowWriter&)>& fill) {
    ClearPage();
    EnsureRows(kFirstDataRow);
    {
        CGrid& grid = sheet_.Grid();
        CGridBulkUpdate quiet(grid, true);
        grid.SetCols(1);
        unit_ = unit;
        units_.Grid().SetText(0, kUnitCol, unit_);
        SetRepeat(false);
        int columns = 0;
        for (const std::string& title : signals) {
            ++columns;
            grid.SetCols(columns + 1);
            tipList_ += SetSignalColumn(columns, title);
        }
        if (rows > 0) EnsureRows(kFirstDataRow + static_cast<int>(rows) - 1);
        // The rows go in as blocks, column by column, as a section's records
        // do: a block of rows held as texts of their own at a time.
        const size_t width = static_cast<size_t>(columns) + 1;
        const size_t block = std::max<size_t>(1, std::min(kWrittenBlockCells / width, rows));
        std::vector<std::string> texts(width * block);
        std::vector<std::string_view> views(texts.size());
        size_t written = 0, held = 0;
        const auto flush = [&] {
            if (held == 0) return;
            for (size_t c = 0; c < width; ++c)
                for (size_t r = 0; r < held; ++r) views[c * held + r] = texts[c * block + r];
            grid.SetBlockTexts(kFirstDataRow + static_cast<int>(written - held), 0, static_cast<int>(held),
                               std::span<const std::string_view>(views).first(width * held));
            held = 0;
        };
        fill([&](std::span<const std::string_view> cells) {
            if (written == rows) return;
            for (size_t c = 0; c < width; ++c)
                texts[c * block + held].assign(c < cells.size() ? cells[c] : std::string_view());
            ++written;
            if (++held == block) flush();
        });
        flush();
        PlaceAddSignalsColumn(columns + 1);
    }
    sheet_.SetToolTipList(tipList_);
    RefreshRestartList();
}

void CPinRegActionsPage::ApplySection(CPinRegSectionContent& content, CLineReader& in) {
    CGrid& grid = sheet_.Grid();
    grid.SetCols(1);
    if (content.unit) {
        unit_ = *content.unit;
        units_.Grid().SetText(0, kUnitCol, unit_);
    }
    if (content.repeat) {
        SetRepeat(*content.repeat);
        if (*content.repeat) delay_.SetText(std::string(content.delay));
    }

    int columns = 0;
    for (std::string_view title : content.titles) {
        ++columns;
        grid.SetCols(columns + 1);
        tipList_ += SetSignalColumn(columns, std::string(title));
    }

    // Values are taken as they stand. A record without a line leaves its row empty.
    CPinRegRecords records = ReadPinRegRecords(in, content);
    if (records.Count() > 0) EnsureRows(kFirstDataRow + static_cast<int>(records.Count()) - 1);
    // A block of records at a time: a huge table's cells are split as the
    // sheet takes them, never all at once.
    const size_t block = std::max<size_t>(1, kLoadBlockCells / std::max<size_t>(records.Width(), 1));
    for (size_t first = 0; first < records.Count(); first += block) {
        const size_t rows = std::min(block, records.Count() - first);
        grid.SetBlockTexts(kFirstDataRow + static_cast<int>(first), 0, static_cast<int>(rows),
                           records.Cells(first, rows));
    }
    // Whatever was read, also when the input ended early, makes a whole sheet.
    PlaceAddSignalsColumn(columns + 1);
}

}  // namespace pulsebook
