#pragma once
// CAsynchPage: the "Asynch" tab, its window, its editing rules and the Fire
// button. Each row names a pin or a message register and a one-shot action;
// a press on the row's Fire cell sends the row's testbench (asynch_kdx.h) to
// the running simulation.
//
// Page contract: Create (BuildSheet, ClearPage), ClearPage, HasData,
// DeleteRow, SaveSection and LoadSection ("## ASYNCH", asynch_section.h; read
// only in the layout it has). The page adds nothing to Apply or Generate.
//
// Row state lives in the grid: the row kind is the row's data, and the packet
// file of a "File Message" row is the object of its Comments / Message cell, so
// the file goes with its row (SetRowKind, ClearPage, removed rows, the grid's
// end) and can never outlive the page.
//
// Every cell write, the page's own included, passes through the cell-change
// rules (the grid reports all of them). A load writes whole rows at once, each
// with the cells and kind the rules give it typed, so it is ready as if typed.
//
// Firing from outside (the command line, a script): data row n is grid row n,
// and PressFire(n) is a left click on its Fire cell through the grid's user API,
// with every event the mouse would raise.
#include <optional>
#include <string>
#include <vector>

#include "core/module.h"
#include "core/name_list.h"
#include "sheets/asynch/asynch_row.h"
#include "sheets/asynch/asynch_section.h"
#include "sheets/asynch/packet_file.h"
#include "sheets/sheet_page.h"

namespace pulsebook {

class CAsynchPage : public CSheetPage {
public:
    static constexpr int kDialogId = 1219;
    static constexpr int kGridId = 555;
    static constexpr int kHelpTopic = 1307;
    static constexpr int kClearedRows = 14;  // the title row and 13 empty rows
    static constexpr int kRowGrowth = 10;

    enum Column : int { kColFire = 0, kColPin, kColAction, kColWidth, kColUnits, kColComment, kColumnCount };

    // `counters` number the fired messages; they outlive the page (the
    // component keeps them).
    CAsynchPage(const CSignalCatalog& catalog, const CPageServices& services, CAsynchCounters& counters);

    // ---- page contract
    bool Create() override;
    void ClearPage() override;
    void ContentRestored() override;
    bool HasData() const override;
    void DeleteRow() override;
    bool InsertRow() override;
    bool SaveSection(CTextWriter& out) override;
    // Reads the section in its one layout; given any other, the page stays as it was.
    bool LoadSection(CLineReader& in, SectionLayout layout) override;

    // ---- the sheet
    void BuildSheet();
    // The section reader without the layout check (scenario files call it):
    // clears the page, then fills rows from "## ASYNCH" on. Without the section
    // the page is left cleared and the reader where it was. True when found.
    bool ReadSection(CLineReader& in);
    // Writes `records` into the rows from the first whose Pin / SFR cell is
    // empty on, each as a load writes its row (what typing its fields would
    // make of it); rows below are written over, rows are added as needed.
    // What an import of older files adds to the sheet.
    void AddRows(const std::vector<CAsynchRecord>& records);

    // Closes the row's packet file, then stores `kind`. Kind 101 opens `fileName`
    // (neither empty nor the packet-file hint) and keeps it with the row; when
    // that fails the row gets kind 0 and false is returned.
    bool SetRowKind(int row, long kind, const std::string& fileName = {});
    long RowKind(int row) const;
    // The open packet file of a row, or null.
    CPacketFile* PacketFileOf(int row);

    struct CValidation {
        bool valid = true;
        int faultyColumn = -1;
        const char* message = nullptr;  // what the user is told; none for an empty Action
    };
    // Checks a row before the cursor leaves it; a fault is reported to the user.
    CValidation ValidateRow(int row);
    // The same check, telling no one: what ValidateRow would find now.
    CValidation RowFault(int row) const;
    // Builds the row's process and appends it to the simulation. False when
    // there was nothing to send or the simulator refused it.
    bool FireRow(int row);
    // The rows that cannot be fired and why, in sheet order.
    std::vector<CFinding> Findings() const override;

    bool IsMessageRegister(const std::string& name) const;

    // ---- for the command line and tests
    // Data rows count from 1 and are the grid rows of the same number.
    static constexpr int GridRowOfDataRow(int dataRow) { return dataRow; }
    // The rows a save writes: from the first data row to the first without a name.
    // Callers walk the rows asking it on every step, so it is counted once and
    // kept until the names or the rows change.
    int FilledRowCount() const;
    // A left click on the Fire cell of data row `dataRow`, as the user makes it.
    // False when the grid could not take the click (no such row, page hidden).
    bool PressFire(int dataRow);
    // The row whose Fire button is drawn pushed, or -1.
    int PressedRow() const { return pressedRow_; }

private:
    // Forgets the kept filled row count when the grid's names or rows change.
    // It watches the grid as a view does; while redraw is off the grid tells
    // its views nothing, and the count is not kept.
    class CFilledRowsWatch : public IGridObserver {
    public:
        explicit CFilledRowsWatch(CAsynchPage& page) : page_(page) {}
        ~CFilledRowsWatch() override;
        CFilledRowsWatch(const CFilledRowsWatch&) = delete;
        CFilledRowsWatch& operator=(const CFilledRowsWatch&) = delete;
        void Watch(CGrid& grid);
        void GridChanged(const CGrid& grid, const CGridChange& change) override;

    private:
        CAsynchPage& page_;
        CGrid* grid_ = nullptr;
    };

    // IGridEvents
    void BeforeEdit(CGrid& grid, int row, int col, bool& cancel) override;
    void AfterEdit(CGrid& grid, int row, int col) override;
    void CellChanged(CGrid& grid, int row, int col) override;
    void BeforeMove(CGrid& grid, int oldRow, int oldCol, int newRow, int newCol, bool& cancel) override;
    void MouseDown(CGrid& grid, int button, int shift, int x, int y) override;
    void MouseUp(CGrid& grid, int button, int shift, int x, int y) override;
    void CellButton(CGrid& grid, int row, int col) override;
    void RowDragged(CGrid& grid, int row, int position, bool& moved) override;

    void PinChanged(int row);
    // Puts back the empty Pin / SFR cell of a start name whose editor closed
    // without a commit.
    void DropPinStart();
    void ActionChanged(int row);
    void BrowsePacketFile(int row);
    void ReadSignalNames();
    std::vector<std::string> HostNames(unsigned kind) const;
    bool HasName(int row) const { return row != pinStartRow_ && !sheet_.Grid().TextView(row, kColPin).empty(); }
    // The start name's row counts as a row without a name.
    void SetPinStartRow(int row) {
        pinStartRow_ = row;
        filledRows_ = -1;
    }
    // The row after the last row with a name at or above `row` (at least 1).
    int FirstEmptyRowFrom(int row) const;
    // A copy of the row's cells and kind (no packet).
    CAsynchRow RowCopy(int row) const;
    // The same without the kind.
    CAsynchRow CellsCopy(int row) const;
    // Writes `records` into the fresh rows from `first` on (added as needed).
    void WriteRecords(int first, const std::vector<CAsynchRecord>& records);
    // Writes a read record into the fresh `row` as typing its fields in column
    // order would leave it; `actionList` becomes the Action list its name asks for.
    void FillRow(int row, const CAsynchRecord& record, const char*& actionList);
    bool Send(const std::string& process);
    void RepaintFire(int row);

    CAsynchCounters& counters_;

    // The host's names, as the Pin / SFR list offers them: each followed by "|".
    std::string asynchPinList_;        // the asynchronous pins
    std::string messageRegisterList_;  // the registers that take messages
    std::string firstAsynchPin_;
    StringSet messageRegisters_;
    int pressedRow_ = -1;
    std::string unitsBefore_;  // the unit of the pulse row being edited, for a typed unit that is none
    // The row whose Pin / SFR cell holds the first asynchronous name only as the
    // start text of its editor, or -1: the row's rules wait for the commit.
    int pinStartRow_ = -1;
    bool writingPinStart_ = false;
    mutable int filledRows_ = -1;  // FilledRowCount while it holds; -1: count again
    CFilledRowsWatch filledRowsWatch_{*this};
};

}  // namespace pulsebook
