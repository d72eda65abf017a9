#pragma once
// CClockPage: the "Clock Stimulus" tab. Each row of its sheet is one square
// wave on a pin: the level it starts with, the cycles it stays low and high,
// and the conditions that start and stop it. Every complete row becomes one
// KDX process (clock_kdx.h); the rows are the page's "## CLOCK" section
// (clock_section.h).
//
// The Begin and End cells are never typed: the "Begin" and "End" groups below
// the sheet edit them. Both groups show the conditions of the row the current
// cell is on and write into that row. Moving the current cell is steered so
// that rows are filled in order and a row with a pin cannot be left before it
// is complete.
//
// The rows with a pin and the labels in use are indexed as their cells
// change, so an edit, a move or another page's label question costs the same
// however long the table is.
//
// Lifecycle: the constructor lays out the window and its controls; Create()
// builds the sheet and clears the page, after which the page is initialised.
// The page makes its host calls through the component's controller.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "core/module.h"
#include "sheets/clock/clock_condition.h"
#include "sheets/clock/clock_kdx.h"
#include "sheets/sheet_page.h"

namespace pulsebook {

// Control ids of the page's dialog template.
enum ClockControlId : int {
    IDD_CLOCK = 1214,
    IDC_CLOCK_SHEET = 507,
    // "Begin"
    IDC_BEGIN_AT_START = 481,
    IDC_BEGIN_PC = 482,
    IDC_BEGIN_CYCLE = 483,
    IDC_BEGIN_PIN = 484,
    IDC_BEGIN_PC_VALUE = 515,
    IDC_BEGIN_CYCLES = 255,
    IDC_BEGIN_CYCLES_FROM = 545,
    IDC_BEGIN_PIN_NAME = 485,
    IDC_BEGIN_PIN_LEVEL = 532,
    // "End"
    IDC_END_NEVER = 488,
    IDC_END_PC = 489,
    IDC_END_CYCLE = 490,
    IDC_END_PIN = 491,
    IDC_END_PC_VALUE = 523,
    IDC_END_CYCLES = 256,
    IDC_END_CYCLES_FROM = 544,
    IDC_END_PIN_NAME = 492,
    IDC_END_PIN_LEVEL = 534,
};

class CClockPage : public CSheetPage {
public:
    enum Column : int {
        kColLabel = 0,
        kColPin,
        kColInitial,
        kColLowCycles,
        kColHighCycles,
        kColBegin,
        kColEnd,
        kColComments,
        kColumnCount
    };
    static constexpr int kFirstRow = 1;
    static constexpr int kInitialRows = 8;  // the title row and seven empty rows
    static constexpr int kRowGrowth = 10;
    static constexpr int kHelpTopic = 1304;
    static constexpr size_t kCountLimit = 10;  // characters of a cycle count

    enum class Group { Begin, End };

    // `pages` answers the label checks across pages; `unnamedClocks` numbers
    // the clocks generated without a label for as long as the component lives.
    CClockPage(const CSignalCatalog& catalog, const CPageServices& services, const CPageTable& pages,
               unsigned long long& unnamedClocks);
    ~CClockPage() override;

    // ---- page contract
    bool Create() override;
    void ClearPage() override;
    void ContentRestored() override;
    bool HasData() const override;
    void DeleteRow() override { DeleteCurrentRow(); }
    bool InsertRow() override;
    void RefreshNames() override;
    bool GenerateKDX(CTextWriter& out, int level) override;
    std::vector<CFinding> Findings() const override;
    std::vector<CProcessName> ProcessNames() const override;
    std::vector<CDrivenSignal> DrivenSignals() const override;
    void CollectCodeLabels(LabelSet& labels) override;
    bool SaveSection(CTextWriter& out) override;
    bool LoadSection(CLineReader& in, SectionLayout layout) override;
    bool IsLabelUsed(const std::string& label, int row) const override;
    int LabelRow(const std::string& label, int row) const override;

    // ---- the page's own operations
    bool BuildSheet();
    // Removes the current data row and appends an empty one; false when the
    // page is disabled or there is no data row to remove.
    bool DeleteCurrentRow();
    // The last row with a pin; 0 when no row has one. The used rows are
    // kFirstRow up to it.
    int LastUsedRow() const;
    bool HasPin(int row) const;
    bool IsComplete(int row) const;
    // The used rows as the generator and the section read them.
    CClockSnapshot Snapshot(bool withCodeSymbols = true) const;

    // ---- state
    bool IsInitialised() const { return initialised_; }
    bool IsDirty() const { return dirty_; }
    // The row whose conditions both groups show, and write into.
    int GroupRow() const { return groupRow_; }
    // The group whose condition was changed last, if any was.
    std::optional<Group> LastChangedGroup() const { return lastChanged_; }
    // The row on which the page itself last placed the current cell.
    int SteeredRow() const { return steeredRow_; }

private:
    // The options of a group are the kinds of condition, in this order.
    using Kind = CClockCondition::Kind;
    // The controls of one condition group and the cell they edit.
    struct CConditionGroup {
        Group which = Group::Begin;
        int column = kColBegin;
        const char* none = "";  // the condition of the first option
        CRadioGroup* options = nullptr;
        int optionIds[4] = {};  // by Kind
        CComboBox* pc = nullptr;
        CEditBox* cycles = nullptr;
        CComboBox* cyclesFrom = nullptr;  // item 1: counted from an earlier moment
        CComboBox* pin = nullptr;
        CComboBox* level = nullptr;
    };

    // ---- grid events
    void BeforeEdit(CGrid& grid, int row, int col, bool& cancel) override;
    void StartEdit(CGrid& grid, int row, int col, bool& cancel) override;
    void AfterEdit(CGrid& grid, int row, int col) override;
    void CellChanged(CGrid& grid, int row, int col) override;
    void BeforeMove(CGrid& grid, int oldRow, int oldCol, int newRow, int newCol, bool& cancel) override;
    void RowDragged(CGrid& grid, int row, int position, bool& moved) override;

    // ---- editing
    void CheckLabel(int row);
    bool LabelTaken(const std::string& label, int row) const;
    // Places the current cell itself (remembered as the steered row).
    void Steer(int row, int col);
    // The current cell arrives at (row, col): the groups follow the row, and
    // a Begin or End cell of a row with a pin is taken up by its group.
    void Enter(int row, int col);
    // A Begin or End cell taken up: an empty one gets its first option, and
    // the group shows it with its options open.
    void TakeUpCondition(int row, int col);
    int FirstEmptyCell(int row) const;
    // The row below the nearest row above `row` that has a pin (kFirstRow when none has).
    int RowAfterPinAbove(int row) const;

    // ---- the groups
    CConditionGroup MakeGroup(Group which, int column, const char* none, int firstId, int pcId, int cyclesId,
                              int cyclesFromId, int pinId, int levelId, const char* relativeItem, int labelBase);
    CConditionGroup& GroupOf(int column) { return column == kColBegin ? begin_ : end_; }
    void ShowGroups(int row);
    void ShowCondition(CConditionGroup& g, const std::string& text);
    void ResetGroup(CConditionGroup& g);
    void EnableGroup(CConditionGroup& g, bool options, std::optional<Kind> values);
    Kind CheckedKind(const CConditionGroup& g) const;
    void OptionChosen(CConditionGroup& g, int id);
    void WriteCycles(CConditionGroup& g);
    void WritePin(CConditionGroup& g);
    void WritePc(CConditionGroup& g);
    void WriteCondition(CConditionGroup& g, const std::string& text);
    void FillProgramSymbols();
    void ReadPinNames();

    // ---- indexes
    void IndexPin(int row);
    void IndexLabel(int row);
    void RebuildIndexes();

    void MarkDirty() { dirty_ = true; }

    const CPageTable& pages_;
    unsigned long long& unnamedClocks_;
    CConditionGroup begin_;
    CConditionGroup end_;

    bool initialised_ = false;
    bool dirty_ = false;
    bool showing_ = false;  // the groups are being set from a row: their writes wait
    int groupRow_ = kFirstRow;
    int steeredRow_ = kFirstRow;
    std::optional<Group> lastChanged_;

    std::set<int> pinRows_;                            // rows with a pin
    std::map<int, std::string> labelOfRow_;            // rows with a label, as indexed
    std::unordered_map<std::string, int> labelCount_;  // label -> rows holding it
};

}  // namespace pulsebook
