#pragma once
// CAdvPinRegPage: the "Advanced Pin / Register" tab. Pins and registers are
// driven when something happens in the simulated device rather than at set
// times: a condition is a named test on a signal (or none) followed by a
// delay; a trigger names a condition and the values its signal columns get
// when it is met, once ("1x") or again and again ("Cont", after a re-arm
// delay). Every enabled trigger becomes one labelled KDX process.
//
// Two grids:
//  - triggers (control 540): Enable, Condition, Type, Re-Arm Delay and its
//    unit, one column per signal (titled and keyed by the signal's name, so
//    a column keeps its cells when the signal picker reorders it), and the
//    add-signals column, always last and never data;
//  - conditions (control 542): Condition (named by the page: COND1, COND2,
//    ...), the When Changed test (type, signal, comparison, value), the Wait
//    delay and its unit, Comments. A row's data is its type number.
//
// The page shows no messages: bad entries are corrected in place. Every
// operation over rows is one pass; an edit looks at its own row only (the
// row-move rule looks up from the grid's end for the last filled row).
//
// Lifecycle: the constructor lays out the window; Create() makes both grids,
// clears the page and installs the tool tips. Before that HasData is false
// and GenerateKDX writes nothing.
#include <string>
#include <vector>

#include "core/module.h"
#include "core/name_list.h"
#include "sheets/advanced/advanced_kdx.h"
#include "sheets/advanced/advanced_section.h"
#include "sheets/sheet_page.h"

namespace pulsebook {

// Control ids of the page's dialog template.
enum AdvancedControlId : int {
    IDD_ADVANCED = 1218,
    IDC_ADV_TRIGGERS = 540,
    IDC_ADV_CONDITIONS = 542,
    // The grids' captions (static texts of the template).
    kLabelTriggers = 1141,
    kLabelConditions = 1142,
};

class CAdvPinRegPage : public CSheetPage {
public:
    enum TriggerColumn : int {
        kTrigEnable = 0,
        kTrigCondition,
        kTrigType,
        kTrigRearm,
        kTrigRearmUnit,
        kFirstSignalColumn,
    };
    enum ConditionColumn : int {
        kCondName = 0,
        kCondType,
        kCondSignal,
        kCondComparison,
        kCondValue,
        kCondWait,
        kCondWaitUnit,
        kCondComment,
        kConditionColumns,
    };
    // A condition row's data: its type.
    enum ConditionType : long { kTypeSfr = 0, kTypeBit = 1, kTypePin = 2, kTypeAny = 3 };

    static constexpr int kFirstDataRow = 1;
    static constexpr int kClearedRows = 13;  // the title row and 12 empty rows
    static constexpr int kRowsPerSupply = 12;
    static constexpr int kHelpTopic = 1302;

    CAdvPinRegPage(const CSignalCatalog& catalog, const CPageServices& services, const CPageTable& pages);

    // ---- page contract
    bool Create() override;
    // One empty trigger row (Enable ticked) and the condition COND1 of type "Any".
    void ClearPage() override;
    void ContentRestored() override;
    bool HasData() const override;
    // Removes the current row of the grid used last; an empty row takes its
    // place at the end. A removed condition's name is no longer offered.
    void DeleteRow() override;
    bool InsertRow() override;
    // A "PC" condition whose value is a symbol the program no longer has gets "0".
    void RefreshNames() override;
    bool GenerateKDX(CTextWriter& out, int level) override;
    std::vector<CFinding> Findings() const override;
    std::vector<CProcessName> ProcessNames() const override;
    void CollectCodeLabels(LabelSet& labels) override;
    bool SaveSection(CTextWriter& out) override;
    bool LoadSection(CLineReader& in, SectionLayout layout) override;

    // ---- the page's own operations
    void BuildSheet();
    // Row supply, the Condition list of the row and its Enable box ticked.
    void PrepareTriggerRow(int row);
    // Names a row without a name: the next "COND<n>" no page uses; the type
    // becomes "Any" unless the row has one.
    void NewConditionRow(int row);
    // One more than the last filled row (1 when none is filled).
    int TriggerRowCount() const;
    int ConditionRowCount() const;

    // ---- state
    CStimSheet& Triggers() { return sheet_; }
    CStimSheet& Conditions() { return conditions_; }
    int AddSignalsColumn() const { return addCol_; }
    std::vector<std::string> SignalNames() const;
    // The condition names joined with "|", in the order made or loaded.
    const std::string& ConditionList() const { return conditionList_; }
    unsigned long long NextConditionNumber() const { return counter_; }
    // The rows as the generator and the section writer read them; the host's
    // answers about the signals only when `withSignalFacts`.
    CAdvancedSnapshot Snapshot(bool withSignalFacts) const;

private:
    // ---- grid events
    void BeforeEdit(CGrid& grid, int row, int col, bool& cancel) override;
    void AfterEdit(CGrid& grid, int row, int col) override;
    void BeforeMove(CGrid& grid, int oldRow, int oldCol, int newRow, int newCol, bool& cancel) override;
    void ListItemChosen(CGrid& grid) override;
    void MouseDown(CGrid& grid, int button, int shift, int x, int y) override;
    void MouseMove(CGrid& grid, int buttons, int shift, int x, int y) override;
    void RowDragged(CGrid& grid, int row, int position, bool& moved) override;

    bool IsTriggerGrid(const CGrid& grid) const { return &grid == &sheet_.Grid(); }
    // The grid now in use; the other one's selection goes back to its top-left cell.
    void NoteGridUsed(CGrid& grid);

    // ---- triggers
    void BeforeTriggerEdit(CGrid& grid, int row, int col, bool& cancel);
    void AfterTriggerEdit(CGrid& grid, int row, int col);
    void AfterTypeEdit(CGrid& grid, int row);
    // The "1x" look of a row's Re-Arm Delay cells.
    void ShowRearmLook(CGrid& grid, int row);

    // ---- conditions
    void BeforeConditionEdit(CGrid& grid, int row, int col, bool& cancel);
    void AfterConditionEdit(CGrid& grid, int row, int col);
    // The type `typeText` stands for: its signal, comparison and value.
    void ApplyConditionType(CGrid& grid, int row, const std::string& typeText);
    void NormalizeConditionValue(CGrid& grid, int row);
    const CSignalList* SignalsOfType(const std::string& type) const;
    // The Value column's tip for the row under the pointer.
    std::string ValueTipOfRow(int row) const;

    // An edited delay (Re-Arm Delay or Wait) and its unit; `typed`: the amount
    // was typed (a ":" then selects h:m:s), else the unit was chosen.
    void NormalizeDelay(CGrid& grid, int row, int amountCol, int unitCol, bool typed);

    // ---- condition names
    void AddConditionName(const std::string& name);
    void RemoveConditionName(const std::string& name);
    // Gives the trigger grid's Condition column the current names.
    void SyncConditionList();
    // A loaded name "COND<n>" keeps later names above n.
    void RaiseCounterAbove(const std::string& name);

    // ---- signal columns
    void OpenSignalPicker();
    void ApplyPickedSignals(const std::vector<CSignalEntry>& signals);
    // Gives column `col` the signal `name`; returns its tool-tip item.
    std::string SetSignalColumn(int col, const std::string& name);
    // The tool tip of a signal column: its notation, or none for a signal the host does not know.
    std::string SignalTip(const std::string& name) const;
    void PlaceAddSignalsColumn(int col);
    CAdvancedSignal ResolveSignal(std::string_view name) const;

    // ---- loading
    // Empties both grids and the names (no rows prepared).
    void ResetPage();
    void ApplyRecords(CAdvancedRecords records, bool raiseCounter);

    const CPageTable& pages_;
    CStimSheet& conditions_;  // the base's second sheet; sheet_ holds the triggers

    bool created_ = false;
    int addCol_ = kFirstSignalColumn;
    std::string triggerTips_;
    std::string valueTip_;  // the Value column's current tip item
    unsigned long long counter_ = 1;
    std::string conditionList_;
    bool conditionListShown_ = false;  // the Condition column has conditionList_
    StringSet conditionNames_;
    // The row each grid's last refused move remembered (-1: none).
    int triggerRemembered_ = -1;
    int conditionRemembered_ = -1;
    CGrid* lastGrid_ = nullptr;
};

}  // namespace pulsebook
