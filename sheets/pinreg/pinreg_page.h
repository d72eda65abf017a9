#pragma once
// CPinRegActionsPage: the "Pin / Register Actions" page, a timetable of pin
// and register values that becomes one KDX process.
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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/module.h"
#include "core/page.h"
#include "platform/ui/controls.h"
#include "sheet/stim_sheet.h"

namespace pulsebook {

// Control ids of the page's dialog template.
enum PinRegControlId : int {
    IDD_PINREG = 1217,
    IDC_PINREG_SHEET = 524,
    IDC_PINREG_UNITS = 545,
    IDC_PINREG_REPEAT = 547,
    IDC_PINREG_DELAY = 243,
    IDC_PINREG_RESTART = 544,
};

class CPinRegActionsPage : public IStimPage, private ISheetEvents {
public:
    static constexpr int kHeaderRows = 2;
    static constexpr int kTitleRow = 0;
    static constexpr int kNotationRow = 1;
    static constexpr int kFirstDataRow = 2;
    static constexpr int kTimeCol = 0;
    static constexpr int kUnitCol = 1;  // of the unit strip
    static constexpr int kRowsPerSupply = 12;
    static constexpr int kHelpTopic = 1301;
    static constexpr int kToolTipDelayMs = 1000;
    static constexpr const char* kNoRepeat = "No Repeat";

    explicit CPinRegActionsPage(CModule& module);
    ~CPinRegActionsPage() override;
    CPinRegActionsPage(const CPinRegActionsPage&) = delete;
    CPinRegActionsPage& operator=(const CPinRegActionsPage&) = delete;

    // ---- page contract ----
    PageId Id() const override { return PageId::PinReg; }
    CDialogModel* Window() override { return &window_; }
    std::string Caption() const override;
    int HelpTopic() const override { return kHelpTopic; }
    void SetSignalSource(const std::shared_ptr<IStimCtrl>& stimCtrl) override;
    bool Create() override;
    void ClearPage() override;
    bool HasData() const override;
    void DeleteRow() override { DeleteCurrentRow(); }
    void HideToolTips() override;
    void SetEnabled(bool enabled) override;
    bool GenerateKDX(CTextWriter& out, int level) override;
    bool SaveSection(CTextWriter& out) override;
    // True when the section was found and read (wholly or up to a truncation).
    bool LoadSection(CLineReader& in, SectionLayout layout) override;

    // ---- the page's own operations ----
    void BuildSheet();
    // Row supply: fewer than row + 4 rows get twelve more.
    void EnsureRows(int row);
    // Removes the current data row and appends an empty one; false when the
    // page is disabled or the current row is no data row.
    bool DeleteCurrentRow();
    // Rebuilds the restart list from the row times; `select` (from a load)
    // replaces the previous selection, both clamped to the list.
    void RefreshRestartList(std::optional<int> select = std::nullopt);
    // One more than the last row with a time; 1 when no data row has one.
    int UsedRowCount() const;

    // ---- state ----
    bool IsInitialised() const { return initialised_; }
    bool IsDirty() const { return dirty_; }
    bool IsEnabled() const { return enabled_; }
    bool IsRepeat() const { return repeat_; }
    const std::string& Unit() const { return unit_; }
    int AddSignalsColumn() const { return addCol_; }
    const std::string& ToolTipList() const { return tipList_; }
    // The signal columns' names, in column order.
    std::vector<std::string> SignalNames() const;

    CStimSheet& Sheet() { return sheet_; }
    CStimSheet& UnitStrip() { return units_; }
    CCheckBox& RepeatBox() { return repeatBox_; }
    CEditBox& DelayField() { return delay_; }
    CComboBox& RestartList() { return restart_; }

private:
    // ---- sheet events ----
    void BeforeEdit(CStimSheet& sheet, int row, int col, bool& cancel) override;
    void AfterEdit(CStimSheet& sheet, int row, int col) override;
    void ListItemChosen(CStimSheet& sheet) override;
    void Click(CStimSheet& sheet, int row, int col) override;
    void MouseDown(CStimSheet& sheet, int button, int shift, int x, int y) override;
    void KeyDown(CStimSheet& sheet, int& key, int shift) override;

    // ---- editing ----
    void AfterMainEdit(int row, int col);
    void AfterUnitEdit();
    // Sets the unit and re-normalises every time under it.
    void ChangeUnit(const std::string& unit);
    void NormalizeDelayField();
    void SetRepeat(bool repeat);
    void SetRepeatControlsEnabled(bool enabled);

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
    // A column keyed `name` at or after `from`, before the add-signals column; -1 if none.
    int FindSignalColumn(const std::string& name, int from) const;

    // ---- generation ----
    struct CRowTime {
        uint32_t time;
        int row;
    };
    std::vector<CRowTime> SortedRowTimes(bool hms) const;
    // A count of the sheet's unit as KDX writes it (seconds for h:m:s).
    static uint32_t KdxCount(std::string text, bool hms);
    // The delay or restart text read as a count; empty reads as "1".
    static uint32_t RepeatCount(std::string text, bool hms);

    // ---- workbook section ----
    // Reads the section after its keyword line into the cleared sheet, up to
    // its end or the end of the input; `columns` counts the signal columns made.
    void ReadSectionBody(CLineReader& in, SectionLayout layout, int& columns,
                         std::optional<int>& restartIndex);

    void MarkDirty() { dirty_ = true; }

    CModule& module_;
    std::shared_ptr<IStimCtrl> stimCtrl_;

    CDialogModel window_;
    CStimSheet sheet_;
    CStimSheet units_;
    CCheckBox& repeatBox_;
    CEditBox& delay_;
    CComboBox& restart_;

    std::string unit_;
    bool repeat_ = false;
    int addCol_ = 1;
    bool dirty_ = false;
    bool enabled_ = true;
    bool initialised_ = false;
    std::string tipList_;

    // The enabled state of each control while the page is disabled.
    struct CSavedEnabling {
        bool sheet = true, units = true, delay = false, restart = false, repeat = true;
    } saved_;
};

}  // namespace pulsebook
