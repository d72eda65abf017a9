#pragma once
// CRegisterPage: what the Register Injection and Register Trace pages share.
// Both are one grid of rows that name a register (an SFR, a data address or a
// program variable), a trigger ("Demand", "PC = " and, on injection,
// "Message"), a PC value, a width, a file and its format, with an optional
// label and comment.
//
// Columns 0 to 5 are the same on both pages (Label, Reg / Var, Trigger,
// PC Value, Width, the file); the Format and Comments columns, and the
// injection page's Wrap column, are placed by each page.
//
// Rows: data rows start at 1. The used rows run up to the last row whose file
// cell is not empty (a row still showing "Browse for Filename" counts, but is
// neither saved nor generated). The last defined row is the row the page
// made last (0 when none); moving below it makes the next row, and moving
// below the used rows is refused, so the rows stay one block.
//
// Each row keeps its trigger code (regsheet::TriggerCode) as the grid's row
// data; every path that writes a Trigger cell writes the code with it.
//
// The page's own rules run from the grid's events: BeforeEdit prepares each
// cell's editor, ListItemChosen and AfterEdit normalise and correct, BeforeMove
// restores placeholders, guards the row being left and supplies rows, and the
// file column's button opens the file dialog. Each page adds what is its own
// through the hooks below. Every scan over the rows is one pass, and no edit
// scans them: what an edit checks against the other rows is kept in an index.
#include <memory>
#include <string>
#include <string_view>

#include "core/module.h"
#include "sheets/register/register_kdx.h"
#include "sheets/row_key_index.h"
#include "sheets/sheet_page.h"

namespace pulsebook {

// What differs between the two register pages besides their hooks.
struct CRegisterPageTraits {
    int gridId;                                     // control id of the page's grid
    int formatCol;                                  // the Format column
    int commentCol;                                 // the Comments column
    unsigned registerKind;                          // signal-kind code of the page's registers
    const CCombinedList CSignalCatalog::*combined;  // the catalog's list of those registers and the variables
    int toolTipsId;                                 // string resource of the column tool tips
    bool fileMustExist;                             // the file dialog takes only existing files
};

class CRegisterPage : public CSheetPage {
public:
    static constexpr int kClearedRows = 14;  // the title row and 13 empty rows
    static constexpr int kFirstDataRow = 1;
    enum Column : int { kColLabel = 0, kColRegister, kColTrigger, kColPcValue, kColWidth, kColFile };

    // ---- page contract
    bool Create() override;
    void ClearPage() override;
    void ContentRestored() override;
    bool HasData() const override;
    void DeleteRow() override;
    void RefreshNames() override;
    void CollectCodeLabels(LabelSet& labels) override;
    void CollectDataSymbols(LabelSet& symbols) override;
    bool IsLabelUsed(const std::string& label, int row) const override;
    // A defined row dragged by its row number moves among the defined rows;
    // a row made but not yet given a file stays last.
    void RowDragged(CGrid& grid, int row, int position, bool& moved) override;
    int LabelRow(const std::string& label, int row) const override;
    int HeaderRows() const override { return kFirstDataRow; }

    // ---- the page's own operations
    // Sets the columns, titles, widths, lists and the cleared row count. False
    // when the grid cannot be made.
    bool BuildSheet();
    bool IsReady() const { return ready_; }
    // The row the page made last (0 when none).
    int LastDefinedRow() const { return lastDefined_; }
    // The last used row: the last data row whose file cell is not empty; 0 when none.
    int LastUsedRow() const;
    // Fills the first row after the used rows as a new row and makes it the
    // last defined row; one empty row is kept below it.
    void AddDefaultRow();
    long TriggerCode(int row) const;
    // The Reg / Var list: the page's registers, then, when the program has
    // data symbols, the separator and the data symbols.
    std::string RegisterList() const;

    // ---- the cell rules, shared by the editing and the check
    // What the page's rule for column `col` makes of `text` in row `row`
    // (whose other cells are read as they stand): the label, the trigger,
    // the PC value of a "PC = " row, the width of a register that is none of
    // the page's own, the format, and each page's own columns. A column
    // without a rule keeps the text.
    CCellVerdict CellRule(int row, int col, std::string_view text) const;
    // The check's rule of a stored Trigger beside the row's register: one of
    // the triggers TriggerList offers for it.
    CCellVerdict TriggerOfRegisterRule(int row, std::string_view text) const;
    // The findings of every cell of the used rows with a file whose rule
    // tells something, at the row and the column's title.
    std::vector<CFinding> CellFindings(const std::string& section) const;

protected:
    CRegisterPage(const CPageIdentity& identity, const CRegisterPageTraits& traits, const CSignalCatalog& catalog,
                  const CPageServices& services, const CPageTable& pages);

    // ---- hooks of each page
    virtual void DefineColumns() = 0;
    // The page's own cells of a new row (those not shared).
    virtual void FillNewRow(int /*row*/) {}
    // The editor list of the Trigger cell of `row`, whose register is `reg`.
    virtual void PrepareTriggerEditor(CGrid& grid, int row, const std::string& reg) = 0;
    // The triggers that list offers for `reg` (a list string); empty when the
    // page offers none of its own for it and the column's list stays.
    virtual std::string TriggerList(std::string_view reg) const = 0;
    // The editor of a cell of the page's own columns; true when the edit is refused.
    virtual bool PrepareOwnEditor(CGrid& /*grid*/, int /*row*/, int /*col*/, const std::string& /*reg*/) {
        return false;
    }
    // Brings the Trigger (and what goes with it) in line with a changed register.
    virtual void CorrectTrigger(int row, const std::string& reg, const std::string& trigger) = 0;
    // The code a Trigger text stands for.
    virtual long TriggerCodeOf(std::string_view trigger) const = 0;
    // True (after telling the user) when the row being left may not be left.
    virtual bool RowConflicts(int /*row*/) { return false; }
    // True when a used row's register is a variable the configuration declares.
    virtual bool IsSharedVariable(std::string_view reg) const = 0;
    // True when the page's rows may be triggered by a message.
    virtual bool TakesMessages() const { return false; }
    // The rule of a cell of the page's own columns; none keeps the text.
    virtual CCellVerdict OwnCellRule(int /*row*/, int /*col*/, std::string_view text) const {
        return {.written = std::string(text)};
    }

    // ---- for the pages
    CGrid& Grid() { return sheet_.Grid(); }
    const CGrid& Grid() const { return sheet_.Grid(); }
    std::string_view Cell(int row, int col) const { return sheet_.Grid().TextView(row, col); }
    // Writes a Trigger cell and its code.
    void SetTrigger(int row, const char* trigger, long code);
    bool IsOfKind(std::string_view name, unsigned kind) const;
    // The register sheets' data-symbol test (also true for a symbol ending in the name).
    bool MatchesVariable(std::string_view name) const;
    const CSignalList& PageRegisters() const { return catalog_.Signals(traits_.registerKind); }
    // The Reg / Var column's list as BuildSheet and RefreshNames set it.
    const std::string& RegisterListText() const { return registerList_; }
    // What the generator needs to know of a row's Reg / Var and PC Value.
    CRegisterFacts ResolveFacts(std::string_view reg, std::string_view pcValue) const;
    // Clears the page and gives it room for `rows` loaded rows from row 1 on
    // (filled by the caller), with the empty rows of a cleared page below
    // them; the loaded rows are the defined ones.
    void ResetRows(int rows);

    const CPageTable& pages_;

private:
    // ---- grid events
    void BeforeEdit(CGrid& grid, int row, int col, bool& cancel) override;
    void AfterEdit(CGrid& grid, int row, int col) override;
    void ListItemChosen(CGrid& grid) override;
    void BeforeMove(CGrid& grid, int oldRow, int oldCol, int newRow, int newCol, bool& cancel) override;
    void CellButton(CGrid& grid, int row, int col) override;

    void AfterLabelEdit(int row);
    void AfterRegisterEdit(int row);
    void TriggerChosen(int row);
    void BrowseFile(int row);
    // The item after the separator in the Reg / Var list, or nothing.
    std::string ItemAfterSeparator() const;

    CRegisterPageTraits traits_;
    std::string registerList_;  // as the Reg / Var column holds it
    bool ready_ = false;
    int lastDefined_ = 0;
    // The rows of each label, for the check of a typed label.
    CRowKeyIndex labels_{kFirstDataRow, {kColLabel}, [](const CGrid& grid, int row) -> std::optional<std::string> {
                             if (grid.Cols() <= kColLabel) return std::nullopt;
                             return std::string(grid.TextView(row, kColLabel));
                         }};
};

}  // namespace pulsebook
