// The Pin / Register Actions page: the timetable sheet and its unit strip,
// the repeat controls, the editing rules, the signal columns chosen with the
// signal picker, the KDX process and the workbook section.
//
// Everything that walks the rows is one pass (plus one sort where times are
// ordered), so the cost of an edit, a load, a save or a generation grows with
// rows x columns and nothing more. Host lookups of signals are made once per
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

namespace pulsebook {

namespace {

constexpr const char* kCaption = "Pin / Register Actions";
constexpr const char* kTimeTitle = "Time";
constexpr const char* kUnitsTitle = "Time Units";
constexpr const char* kDefaultUnit = "cyc";
constexpr const char* kDefaultDelay = "1";
constexpr const char* kTimeFallback = "0";
constexpr const char* kReportPrefix = "Stimulus actions after ";

// Static texts of the template.
constexpr int kLabelAfter = 1101;
constexpr int kLabelAfterNotation = 1102;
constexpr int kLabelRestart = 1103;
constexpr int kLabelRestartNotation = 1104;

constexpr int kTimeColumnTwips = 1200;
constexpr int kUnitColumnTwips = 1400;

constexpr int kKeyC = 'C';
constexpr int kKeyV = 'V';
constexpr int kKeyX = 'X';

// The units a unit cell accepts, as the unit list offers them.
const std::vector<std::string>& UnitValues() {
    static const std::vector<std::string> values = [] {
        std::vector<std::string> v;
        for (const CListItem& item : ParseListString(kUnitListWithHms)) v.push_back(item.value);
        return v;
    }();
    return values;
}

// The unit list's own spelling of a typed unit; nothing for a unit it lacks.
std::optional<std::string> CanonicalUnit(const std::string& typed) {
    const std::string want = AsciiLower(TrimBlanks(typed));
    for (const std::string& unit : UnitValues())
        if (AsciiLower(unit) == want) return unit;
    return std::nullopt;
}

// "x" and "X" mean "no change"; typed values are already "X", pasted and
// loaded ones may not be.
bool IsDontCare(std::string_view value) { return value == "X" || value == "x"; }

// A cell text as one line of the section: a line break inside a cell, or a
// cell that reads as a record's or the section's end ("--", "&"), would end
// its record early when the file is read back. A trailing blank keeps such a
// cell apart; times and values are read without it.
std::string_view AsRecordLine(const std::string& text, std::string& scratch) {
    if (text == "--" || text == "&") {
        scratch = text + ' ';
        return scratch;
    }
    if (text.find_first_of("\r\n") == std::string::npos) return text;
    scratch = text;
    std::replace(scratch.begin(), scratch.end(), '\r', ' ');
    std::replace(scratch.begin(), scratch.end(), '\n', ' ');
    return scratch;
}

// One signal column as the generator writes it: the name and the host's
// answer for it (under the field name when it is a whole port register).
struct CColumnSignal {
    std::string name;
    bool portRegister = false;
    std::optional<CSignalType> type;
};

}  // namespace

// ---------------------------------------------------------------- construction

CPinRegActionsPage::CPinRegActionsPage(CModule& module)
    : module_(module),
      window_(IDD_PINREG, kCaption),
      sheet_(module.ui, module.services),
      units_(module.ui, module.services),
      repeatBox_([this]() -> CCheckBox& {
          // Tab order of the template: the sheet, the unit strip, then the repeat controls.
          window_.Attach(sheet_.Create(IDC_PINREG_SHEET));
          window_.Attach(units_.Create(IDC_PINREG_UNITS));
          return window_.Add<CCheckBox>(IDC_PINREG_REPEAT, "Repeat");
      }()),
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
        SetRepeat(repeatBox_.IsChecked());
        MarkDirty();
    };
    delay_.onEdited = [this] { MarkDirty(); };
    delay_.onFocusLost = [this] { NormalizeDelayField(); };
    restart_.onSelChosen = [this] { MarkDirty(); };
}

CPinRegActionsPage::~CPinRegActionsPage() {
    sheet_.Connect(nullptr);
    units_.Connect(nullptr);
}

std::string CPinRegActionsPage::Caption() const { return kCaption; }

void CPinRegActionsPage::SetSignalSource(const std::shared_ptr<IStimCtrl>& stimCtrl) {
    stimCtrl_ = stimCtrl;
    if (initialised_) EnsureRows(kFirstDataRow);
}

bool CPinRegActionsPage::Create() {
    delay_.SetText(kDefaultDelay);
    delay_.Enable(false);
    restart_.Enable(false);
    repeat_ = false;
    repeatBox_.SetCheck(false);
    unit_.clear();
    sheet_.Connect(this);
    units_.Connect(this);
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
    units_.SetText(0, 0, kUnitsTitle);
    units_.SetColumnList(kUnitCol, kUnitListWithHms);
    units_.SetText(0, kUnitCol, kDefaultUnit);
    unit_ = kDefaultUnit;

    if (sheet_.Rows() < kHeaderRows) sheet_.SetRows(kHeaderRows);
    sheet_.SetHeaderRows(kHeaderRows);
    sheet_.SetCols(2);
    sheet_.SetColumnWidth(kTimeCol, kTimeColumnTwips);
    const auto notation = ColumnNotation(module_, "");
    sheet_.SetText(kNotationRow, kTimeCol, notation->label);
    tipList_ = notation->tip;
    sheet_.SetToolTipList(tipList_);
    sheet_.SetText(kTitleRow, kTimeCol, kTimeTitle);
    PlaceAddSignalsColumn(1);
}

void CPinRegActionsPage::ClearPage() {
    {
        CGridBulkUpdate quiet(sheet_.Grid(), true);
        sheet_.SetRows(kHeaderRows);
        sheet_.SetCols(1);
        BuildSheet();
        sheet_.SetRows(kHeaderRows + kRowsPerSupply);
    }
    RefreshRestartList();
    dirty_ = false;
}

void CPinRegActionsPage::EnsureRows(int row) { sheet_.EnsureRows(row, kRowsPerSupply); }

// ---------------------------------------------------------------- state

bool CPinRegActionsPage::HasData() const { return initialised_ && UsedRowCount() > kHeaderRows; }

int CPinRegActionsPage::UsedRowCount() const {
    if (!sheet_.HasGrid()) return 1;
    for (int r = sheet_.Rows() - 1; r >= kFirstDataRow; --r)
        if (!sheet_.IsEmpty(r, kTimeCol)) return r + 1;
    return 1;
}

std::vector<std::string> CPinRegActionsPage::SignalNames() const {
    std::vector<std::string> names;
    for (int c = 1; c < addCol_; ++c) names.push_back(sheet_.Text(kTitleRow, c));
    return names;
}

void CPinRegActionsPage::HideToolTips() {
    sheet_.HideToolTip();
    units_.HideToolTip();
}

void CPinRegActionsPage::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    CGrid& sheet = sheet_.Grid();
    CGrid& strip = units_.Grid();
    if (!enabled) {
        saved_ = {sheet.IsEnabled(), strip.IsEnabled(), delay_.IsEnabled(), restart_.IsEnabled(),
                  repeatBox_.IsEnabled()};
        for (CControl* c : std::initializer_list<CControl*>{&sheet, &strip, &delay_, &restart_, &repeatBox_})
            c->Enable(false);
    } else {
        sheet.Enable(saved_.sheet);
        strip.Enable(saved_.units);
        delay_.Enable(saved_.delay);
        restart_.Enable(saved_.restart);
        repeatBox_.Enable(saved_.repeat);
    }
    sheet_.SetGreyed(!enabled);
    units_.SetGreyed(!enabled);
    enabled_ = enabled;
}

void CPinRegActionsPage::SetRepeatControlsEnabled(bool enabled) {
    // A disabled page keeps its controls off and remembers what they will be.
    if (!enabled_) {
        saved_.delay = saved_.restart = enabled;
        return;
    }
    delay_.Enable(enabled);
    restart_.Enable(enabled);
}

void CPinRegActionsPage::SetRepeat(bool repeat) {
    repeat_ = repeat;
    repeatBox_.SetCheck(repeat);
    SetRepeatControlsEnabled(repeat);
}

// ---------------------------------------------------------------- editing

void CPinRegActionsPage::BeforeEdit(CStimSheet& sheet, int row, int col, bool& cancel) {
    if (&sheet == &units_) {
        cancel = col != kUnitCol;
        return;
    }
    if (col >= addCol_) {
        cancel = true;
        return;
    }
    sheet_.SetEditList("");
    if (row >= kNotationRow && sheet_.IsEmpty(row, col)) sheet_.SetText(row, col, kTimeFallback);
}

void CPinRegActionsPage::AfterEdit(CStimSheet& sheet, int row, int col) {
    if (&sheet == &units_) {
        if (col == kUnitCol) AfterUnitEdit();
        return;
    }
    AfterMainEdit(row, col);
}

void CPinRegActionsPage::AfterMainEdit(int row, int col) {
    EnsureRows(row);
    if (row >= kNotationRow && col >= 1 && col < addCol_) {
        std::string value = sheet_.Text(row, col);
        if (!value.empty() && !NormalizeSignalValue(module_, sheet_.Text(kTitleRow, col), value))
            sheet_.SetText(row, col, std::move(value));
    } else if (col == kTimeCol) {
        std::string time = sheet_.Text(row, col);
        NormalizeTimeField(time, unit_, kTimeFallback);
        if (time.empty()) time = kTimeFallback;
        sheet_.SetText(row, col, std::move(time));
    }
    MarkDirty();
    RefreshRestartList();
}

void CPinRegActionsPage::ListItemChosen(CStimSheet& sheet) {
    if (&sheet != &units_) return;
    const CGrid& strip = units_.Grid();
    if (strip.EditCol() != kUnitCol) return;
    ChangeUnit(strip.Text(strip.EditRow(), kUnitCol));
}

void CPinRegActionsPage::AfterUnitEdit() {
    // A typed unit must be one the list offers: anything else would reach the
    // KDX text as a unit word the simulator does not know.
    const auto unit = CanonicalUnit(units_.Text(0, kUnitCol));
    if (!unit) {
        units_.SetText(0, kUnitCol, unit_);
        return;
    }
    units_.SetText(0, kUnitCol, *unit);
    if (*unit != unit_) ChangeUnit(*unit);
    MarkDirty();
}

void CPinRegActionsPage::ChangeUnit(const std::string& unit) {
    unit_ = unit;
    {
        CGridBulkUpdate quiet(sheet_.Grid(), true);
        const int used = UsedRowCount();
        for (int r = kFirstDataRow; r < used; ++r) {
            // A row without a time stays without one: it is not part of the table.
            if (sheet_.IsEmpty(r, kTimeCol)) continue;
            std::string time = sheet_.Text(r, kTimeCol);
            NormalizeTimeField(time, unit_, kTimeFallback);
            sheet_.SetText(r, kTimeCol, std::move(time));
        }
    }
    NormalizeDelayField();
    RefreshRestartList();
    MarkDirty();
}

void CPinRegActionsPage::NormalizeDelayField() {
    std::string delay = delay_.Text();
    NormalizeTimeField(delay, unit_, kDefaultDelay);
    // A delay of nothing or zero would not delay at all.
    if (delay.empty() || delay == "0") delay = kDefaultDelay;
    delay_.SetText(delay);
}

bool CPinRegActionsPage::DeleteCurrentRow() {
    if (!enabled_ || !initialised_) return false;
    const int row = sheet_.CurrentRow();
    if (row < kFirstDataRow) return false;
    sheet_.RemoveRow(row);
    sheet_.SetRows(sheet_.Rows() + 1);
    MarkDirty();
    RefreshRestartList();
    return true;
}

void CPinRegActionsPage::RefreshRestartList(std::optional<int> select) {
    const bool hms = IsHmsUnit(unit_);
    std::vector<uint32_t> times{0};
    const int rows = sheet_.Rows();
    times.reserve(static_cast<size_t>(rows));
    for (int r = kFirstDataRow; r < rows; ++r) {
        const std::string& text = sheet_.Text(r, kTimeCol);
        // Read as the generator reads it, so that every row time can be the
        // restart time, also a pasted colon time that does not convert.
        if (!text.empty()) times.push_back(KdxCount(text, hms));
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    int index = select ? *select : restart_.CurSel();
    restart_.ResetContent();
    for (uint32_t t : times) {
        std::string text = std::to_string(t);
        if (hms) SecondsToHms(text);
        restart_.AddString(std::move(text));
    }
    // With nothing chosen yet, the first item (0) is what a saved and reloaded
    // workbook would restart at; show it rather than an empty box.
    index = std::clamp(index, 0, restart_.Count() - 1);
    restart_.SetCurSel(index);
}

// ---------------------------------------------------------------- keys

void CPinRegActionsPage::KeyDown(CStimSheet& sheet, int& key, int shift) {
    if (&sheet != &sheet_ || sheet_.Grid().IsEditing()) return;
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
    if (module_.ui) module_.ui->SetClipboardText(sheet_.SelectionText());
}

void CPinRegActionsPage::ClearSelectedCells() {
    // Only data cells: the titles and notations name the signals.
    const CGridRange s = sheet_.Grid().Selection();
    const int row1 = std::max(s.row1, kFirstDataRow);
    const int col2 = std::min(s.col2, addCol_ - 1);
    if (row1 > s.row2 || s.col1 > col2) return;
    const CGridRange keep = s;
    sheet_.SelectRange(row1, s.col1, s.row2, col2);
    sheet_.ClearSelection();
    sheet_.SelectRange(keep.row1, keep.col1, keep.row2, keep.col2);
    MarkDirty();
    RefreshRestartList();
}

void CPinRegActionsPage::Paste() {
    if (!module_.ui) return;
    const int row = sheet_.CurrentRow(), col = sheet_.CurrentCol();
    // The add-signals column takes no data.
    if (row < kFirstDataRow || col < 0 || col >= addCol_) return;
    const std::string text = module_.ui->GetClipboardText();
    sheet_.SelectRange(row, col, sheet_.Rows() - 1, addCol_ - 1);
    sheet_.SetSelectionText(text);
    sheet_.SelectRange(row, col, row, col);
    MarkDirty();
    RefreshRestartList();
}

// ---------------------------------------------------------------- signal columns

void CPinRegActionsPage::MouseDown(CStimSheet& sheet, int, int, int x, int y) {
    // Any button: the header rows take no other press.
    if (&sheet != &sheet_) return;
    const CGrid& grid = sheet_.Grid();
    const int row = grid.RowAt(y), col = grid.ColumnAt(x);
    if ((row == kTitleRow || row == kNotationRow) && col > kTimeCol) OpenSignalPicker();
}

void CPinRegActionsPage::Click(CStimSheet& sheet, int row, int col) {
    // A press on the header rows opened the picker already.
    if (&sheet == &sheet_ && col == addCol_ && row >= kFirstDataRow) OpenSignalPicker();
}

void CPinRegActionsPage::OpenSignalPicker() {
    if (!module_.services) return;
    std::vector<CSignalEntry> signals;
    for (const std::string& name : SignalNames()) {
        CSignalEntry entry;
        entry.name = name;
        if (const auto type = LookupSignal(module_, name)) {
            entry.kind = type->kind == kSignalPin                                         ? CSignalEntry::kPin
                         : type->kind == kSignalBit || type->kind == kSignalBitString ? CSignalEntry::kBitField
                                                                                          : CSignalEntry::kRegister;
            entry.bitLength = type->width;
        }
        signals.push_back(std::move(entry));
    }
    if (!module_.services->PickSignals(signals)) return;
    ApplyPickedSignals(signals);
}

int CPinRegActionsPage::FindSignalColumn(const std::string& name, int from) const {
    for (int c = std::max(from, 1); c < addCol_; ++c)
        if (sheet_.Grid().ColumnKey(c) == name) return c;
    return -1;
}

std::string CPinRegActionsPage::SetSignalColumn(int col, const std::string& name) {
    sheet_.SetText(kTitleRow, col, name);
    sheet_.SetColumnKey(col, name);
    sheet_.SetColumnAlignment(col, Align::Center);
    // A nameless column is no time column: it has no notation.
    const auto notation = name.empty() ? std::nullopt : ColumnNotation(module_, name);
    if (!notation) return std::string(kEmptyTip) + "|";  // keeps the later columns' tips in place
    sheet_.SetText(kNotationRow, col, notation->label);
    return notation->tip;
}

void CPinRegActionsPage::PlaceAddSignalsColumn(int col) {
    if (sheet_.Cols() < col + 1) sheet_.SetCols(col + 1);
    addCol_ = col;
    sheet_.SetColumnKey(col, "");
    sheet_.SetColumnAlignment(col, Align::Left);
    sheet_.SetText(kTitleRow, col, kAddSignalsTitle);
    sheet_.SetText(kNotationRow, col, "");
}

void CPinRegActionsPage::ApplyPickedSignals(const std::vector<CSignalEntry>& signals) {
    std::string tips = LoadString(IDS_TIP_DECIMAL);
    {
        CGridBulkUpdate quiet(sheet_.Grid(), true);
        // The add-signals column stays last while the signal columns are put in order.
        int j = 1;
        for (const CSignalEntry& signal : signals) {
            const int found = FindSignalColumn(signal.name, j);
            if (found >= 0) {
                sheet_.MoveColumn(found, j);
                tips += SetSignalColumn(j, signal.name);
            } else {
                const int added = sheet_.Cols();
                sheet_.SetCols(added + 1);
                tips += SetSignalColumn(added, signal.name);
                sheet_.MoveColumn(added, j);
                ++addCol_;
            }
            ++j;
        }
        // What lies between the chosen columns and the add-signals column goes.
        if (addCol_ != j) sheet_.MoveColumn(addCol_, j);
        sheet_.SetCols(j + 1);
        PlaceAddSignalsColumn(j);
    }
    EnsureRows(std::max(sheet_.CurrentRow(), kFirstDataRow));
    tipList_ = tips;
    sheet_.SetToolTipList(tipList_);
    MarkDirty();
}

// ---------------------------------------------------------------- generation

uint32_t CPinRegActionsPage::KdxCount(std::string text, bool hms) {
    // A colon time that does not convert is read for its leading number, as
    // every count is.
    if (hms) HmsToSeconds(text);
    return ParseCount(text);
}

uint32_t CPinRegActionsPage::RepeatCount(std::string text, bool hms) {
    if (text.empty()) text = kDefaultDelay;
    if (hms)
        HmsToSeconds(text);
    else
        NormalizeDecimal(text);
    return ParseCount(text);
}

std::vector<CPinRegActionsPage::CRowTime> CPinRegActionsPage::SortedRowTimes(bool hms) const {
    std::vector<CRowTime> rows;
    const int used = UsedRowCount();
    rows.reserve(static_cast<size_t>(std::max(0, used - kFirstDataRow)));
    for (int r = kFirstDataRow; r < used; ++r) {
        const std::string_view time = TrimBlanks(sheet_.Text(r, kTimeCol));
        if (time.empty()) continue;
        rows.push_back({KdxCount(std::string(time), hms), r});
    }
    // Rows of equal time keep their order in the sheet, as the user wrote them.
    std::stable_sort(rows.begin(), rows.end(), [](const CRowTime& a, const CRowTime& b) { return a.time < b.time; });
    return rows;
}

bool CPinRegActionsPage::GenerateKDX(CTextWriter& out, int level) {
    if (!initialised_) return false;
    const std::string& unit = units_.Text(0, kUnitCol);
    const std::string unitWord = KdxUnitWord(unit);
    const bool hms = IsHmsUnit(unit);
    const uint32_t restartAt = repeat_ ? RepeatCount(restart_.Text(), hms) : 0;

    std::vector<CColumnSignal> columns;
    for (int c = 1; c < addCol_; ++c) {
        CColumnSignal column;
        column.name = sheet_.Text(kTitleRow, c);
        std::string name = column.name, probe = "0";
        column.portRegister = RewritePortRegister(name, probe);
        column.type = LookupSignal(module_, name);
        columns.push_back(std::move(column));
    }

    out.Line(level, "process is");
    out.Line(level, "begin");
    const int inner = level + 1;
    const std::string unitSuffix = " " + unitWord;
    bool looped = false;
    uint32_t previous = 0;
    std::string line;
    for (const CRowTime& row : SortedRowTimes(hms)) {
        const std::string time = std::to_string(row.time);
        out.Line(inner, WaitForStatement(row.time - previous, unitWord));
        previous = row.time;
        if (repeat_ && !looped && (restartAt == 0 || restartAt == row.time)) {
            out.Line(inner, "loop;");
            looped = true;
        }
        out.Line(inner, "report \"" + std::string(kReportPrefix) + time + unitSuffix + "\";");
        for (size_t k = 0; k < columns.size(); ++k) {
            const CColumnSignal& column = columns[k];
            std::string value(TrimBlanks(sheet_.Text(row.row, static_cast<int>(k) + 1)));
            if (value.empty() || IsDontCare(value)) continue;
            std::string name = column.name;
            if (column.portRegister) RewritePortRegister(name, value);
            if (value.empty() || !column.type) continue;
            line = name;
            line += " <= ";
            line += ValueLiteral(column.type->kind, column.type->width, value);
            line += ';';
            out.Line(inner, line);
        }
    }
    if (repeat_) {
        const uint32_t delay = RepeatCount(delay_.Text(), hms);
        if (delay != 0) out.Line(inner, WaitForStatement(delay, unitWord));
        if (looped) out.Line(inner, "end loop;");
    } else {
        out.Line(inner, "wait;");
    }
    out.Line(level, "end process;");
    out.Line("");
    return true;
}

// ---------------------------------------------------------------- workbook section

bool CPinRegActionsPage::SaveSection(CTextWriter& out) {
    std::string scratch;
    out.Line(SectionKeyword(Id()));
    out.Line(units_.Text(0, kUnitCol));
    if (repeat_) {
        out.Line(delay_.Text());
        out.Line(std::to_string(std::max(restart_.CurSel(), 0)));
    } else {
        out.Line(kNoRepeat);
    }
    for (int c = 1; c < addCol_; ++c) out.Line(AsRecordLine(sheet_.Text(kTitleRow, c), scratch));
    out.Line("--");
    const int used = UsedRowCount();
    for (int r = kFirstDataRow; r < used; ++r) {
        for (int c = 0; c < addCol_; ++c) out.Line(AsRecordLine(sheet_.Text(r, c), scratch));
        out.Line("--");
    }
    out.Line("&");
    dirty_ = false;
    return true;
}

bool CPinRegActionsPage::LoadSection(CLineReader& in, SectionLayout layout) {
    if (layout != SectionLayout::PinRegWithoutRepeat && layout != SectionLayout::PinRegWithoutRestart &&
        layout != SectionLayout::PinRegCurrent)
        return false;
    if (!FindSection(in, Id())) return false;

    ClearPage();
    EnsureRows(kFirstDataRow);
    std::optional<int> restartIndex;
    int columns = 0;
    {
        CGridBulkUpdate quiet(sheet_.Grid(), true);
        sheet_.SetCols(1);
        ReadSectionBody(in, layout, columns, restartIndex);
        // Whatever was read, also when the input ended early, makes a whole sheet.
        PlaceAddSignalsColumn(columns + 1);
    }
    sheet_.SetToolTipList(tipList_);
    RefreshRestartList(restartIndex);
    return true;
}

void CPinRegActionsPage::ReadSectionBody(CLineReader& in, SectionLayout layout, int& columns,
                                         std::optional<int>& restartIndex) {
    std::string line;
    if (!in.ReadLine(line) || line == "&") return;  // an empty section keeps the unit "cyc"
    units_.SetText(0, kUnitCol, line);
    unit_ = line;

    if (layout != SectionLayout::PinRegWithoutRepeat) {
        // A section cut short ends at its "&": reading on would take the
        // sections after it for this one's settings and columns.
        if (!in.ReadLine(line) || line == "&") return;
        if (line == kNoRepeat) {
            SetRepeat(false);
        } else {
            SetRepeat(true);
            delay_.SetText(line);
            if (layout == SectionLayout::PinRegCurrent) {
                if (!in.ReadLine(line) || line == "&") return;
                restartIndex = static_cast<int>(std::min<uint32_t>(ParseCount(line), INT32_MAX));
            }
        }
    } else {
        // Files of this age had no repeat: their table runs once.
        SetRepeat(false);
    }

    const auto notation = ColumnNotation(module_, "");
    sheet_.SetText(kNotationRow, kTimeCol, notation->label);
    tipList_ = notation->tip;

    bool titles = true;
    int row = kFirstDataRow;
    int k = 0;  // line within the record
    while (in.ReadLine(line) && line != "&") {
        if (line == "--") {
            if (!titles) ++row;
            titles = false;
            k = 0;
            continue;
        }
        if (titles) {
            ++columns;
            sheet_.SetCols(columns + 1);
            tipList_ += SetSignalColumn(columns, line);
            addCol_ = columns + 1;
        } else if (k <= columns) {
            // Values beyond the named columns belong to no signal and are dropped.
            EnsureRows(row);
            sheet_.SetText(row, k, std::move(line));
        }
        ++k;
    }
}

}  // namespace pulsebook
