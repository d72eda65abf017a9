#pragma once
// CPinRegActionsPage: the "Pin / Register Actions" page, a timetable of pin
// and register values that becomes one KDX process. This is the window, its
// controls and the editing rules; the process is written by pinreg_kdx and
// the workbook section by pinreg_section, both from a snapshot of the table.
//
// The main sheet has two header rows (titles, value notations); column 0 is
// the time, columns 1..n are the signals (each keyed by its name, so a column
// keeps its cells when the signal picker reorders it) and the last column is
// the add-signals column, never data. A one-row unit strip holds the time
// unit of the whole table; the "Repeat" box, the "after:" delay and the
// "restart at:" list make the tail of the table repeat.
//
// Times are never converted between units: a unit change only re-normalises
// every time under the new unit. Values are normalised when typed, never when
// pasted or loaded; the generator reads whatever the cells hold.
//
// Lifecycle: the constructor lays out the window; Create() builds the sheets
// and clears the page, after which the page is initialised and generates.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/pinreg/pinreg_kdx.h"
#include "sheets/pinreg/pinreg_restart.h"
#include "sheets/sheet_page.h"

namespace pulsebook {

struct CPinRegSectionContent;

// Control ids of the page's dialog template.
enum PinRegControlId : int {
    IDD_PINREG = 1217,
    IDC_PINREG_SHEET = 524,
    IDC_PINREG_UNITS = 545,
    IDC_PINREG_REPEAT = 547,
    IDC_PINREG_DELAY = 243,
    IDC_PINREG_RESTART = 544,
};

class CPinRegActionsPage : public CSheetPage {
public:
    static constexpr int kHeaderRows = 2;
    static constexpr int kTitleRow = 0;
    static constexpr int kNotationRow = 1;
    static constexpr int kFirstDataRow = 2;
    static constexpr int kTimeCol = 0;
    static constexpr int kFirstSignalCol = 1;
    static constexpr int kUnitCol = 1;  // of the unit strip
    static constexpr int kRowsPerSupply = 12;
    static constexpr int kHelpTopic = 1301;
    static constexpr int kToolTipDelayMs = 1000;

    CPinRegActionsPage(const CSignalCatalog& catalog, const CPageServices& services);

    // ---- page contract ----
    void SetSignalSource(const std::shared_ptr<IStimCtrl>& stimCtrl) override;
    bool Create() override;
    void ClearPage() override;
    void ContentRestored() override;
    bool HasData() const override;
    void DeleteRow() override { DeleteCurrentRow(); }
    bool InsertRow() override;
    bool SortRowsByTime() override;
    bool GenerateKDX(CTextWriter& out, int level) override;
    std::vector<CFinding> Findings() const override;
    std::vector<CDrivenSignal> DrivenSignals() const override;
    bool SaveSection(CTextWriter& out) override;
    // True when the section was found and read (wholly or up to a truncation).
    bool LoadSection(CLineReader& in, SectionLayout layout) override;

    // Takes one row of a table a program makes: its time, then one value per
    // signal column.
    using RowWriter = std::function<void(std::span<const std::string_view> cells)>;
    // Replaces the table with one a program makes (an import), as a load of
    // its section would with repeat off: the page cleared, the unit and the
    // signal columns set, then `rows` rows, which `fill` writes in order
    // through the writer it is given, straight into the sheet. Rows past
    // `rows` are dropped.
    void LoadRows(std::string_view unit, const std::vector<std::string>& signals, size_t rows,
                  const std::function<void(const RowWriter&)>& fill);

    // ---- the page's own operations ----
    void BuildSheet();
    // Row supply: fewer than row + 4 rows get twelve more.
    void EnsureRows(int row);
    // Removes the current data row and appends an empty one; false when the
    // page is disabled or the current row is no data row.
    bool DeleteCurrentRow();
    // Brings the restart list up to date with the row times; `select` (from a
    // load) replaces the previous selection, both clamped to the list.
    void RefreshRestartList(std::optional<int> select = std::nullopt);
    // One more than the last row with a time; 1 when no data row has one.
    int UsedRowCount() const;

    // ---- state ----
    bool IsInitialised() const { return initialised_; }
    bool IsDirty() const { return dirty_; }
    bool IsRepeat() const { return repeat_; }
    const std::string& Unit() const { return unit_; }
    int AddSignalsColumn() const { return addCol_; }
    const std::string& ToolTipList() const { return tipList_; }
    // The signal columns' names, in column order.
    std::vector<std::string> SignalNames() const;
    // The table as it stands: the cells' texts copied, the settings and names
    // viewed in place (valid until the page changes).
    CPinRegTable Table() const;
    // What the generator needs of each signal column, asked of the host once
    // per column; the names are views of the title cells, like Table()'s.
    std::vector<CPinRegSignal> SignalFacts() const;

    CStimSheet& UnitStrip() { return units_; }
    CCheckBox& RepeatBox() { return repeatBox_; }
    CEditBox& DelayField() { return delay_; }
    CComboBox& RestartList() { return restart_; }

private:
    // ---- grid events of both sheets ----
    void BeforeEdit(CGrid& grid, int row, int col, bool& cancel) override;
    void AfterEdit(CGrid& grid, int row, int col) override;
    void ListItemChosen(CGrid& grid) override;
    void Click(CGrid& grid, int row, int col) override;
    void MouseDown(CGrid& grid, int button, int shift, int x, int y) override;
    void KeyDown(CGrid& grid, int& key, int shift) override;
    void RowDragged(CGrid& grid, int row, int position, bool& moved) override;
    bool IsUnitStrip(const CGrid& grid) const { return &grid == &units_.Grid(); }

    // ---- editing ----
    void AfterMainEdit(int row, int col);
    void AfterUnitEdit();
    // Sets the unit and re-normalises every time under it.
    void ChangeUnit(const std::string& unit);
    void NormalizeDelayField();
    void SetRepeat(bool repeat);

    // ---- clipboard keys ----
    void Copy();
    void ClearSelectedCells();
    void Paste();

    // ---- signal columns ----
    void OpenSignalPicker();
    void ApplyPickedSignals(const std::vector<CSignalEntry>& signals);
    // Gives column `col` the signal `name`: title, key, notation, alignment.
    // Returns the column's tool-tip item.
    std::string SetSignalColumn(int col, const std::string& name);
    void PlaceAddSignalsColumn(int col);

    // ---- workbook section ----
    // Puts a section as read into the cleared sheet and the controls; the
    // add-signals column follows the columns read.
    // The records of rows are read from `in` all at once, then put in column by column.
    void ApplySection(CPinRegSectionContent& content, CLineReader& in);

    void MarkDirty() { dirty_ = true; }

    // Declared before the controls: the constructor creates both sheets
    // ahead of them, in the template's tab order.
    CStimSheet& units_;
    CCheckBox& repeatBox_;
    CEditBox& delay_;
    CComboBox& restart_;

    std::string unit_;
    bool repeat_ = false;
    std::string delayBefore_;  // the delay when the box took the focus
    int restartShown_ = -1;    // the restart choice as last shown
    int addCol_ = 1;
    bool dirty_ = false;
    bool initialised_ = false;
    std::string tipList_;
    CPinRegRestartTimes restartTimes_{kFirstDataRow, kTimeCol};
};

}  // namespace pulsebook
