#pragma once
// CAsynchPage: the "Asynch" tab. Each row names a pin or a message register
// and a one-shot action; a press on the row's Fire cell builds a one-process
// testbench for it and appends it to the running simulation.
//
// Page contract: Create (BuildSheet, ClearPage), ClearPage, HasData,
// DeleteRow, HideToolTips, SaveSection and LoadSection ("## ASYNCH", read only
// for the formats that have it). The page adds nothing to Apply or Generate.
//
// Row state lives in the grid: the row kind is the row's data, and the packet
// file of a "File Message" row is the object of its Comments / Message cell, so
// the file goes with its row (SetRowKind, ClearPage, removed rows, the grid's
// end) and can never outlive the page.
//
// Every cell write, the page's own included, passes through the cell-change
// rules (the grid reports all of them), so a loaded row is ready as if typed.
//
// Firing from outside (the command line, a script): data row n is grid row n,
// and PressFire(n) is a left click on its Fire cell through the grid's user API,
// with every event the mouse would raise.
#include <memory>
#include <string>
#include <vector>

#include "core/module.h"
#include "core/name_list.h"
#include "core/page.h"
#include "sheet/stim_sheet.h"
#include "sheets/asynch/packet_file.h"

namespace pulsebook {

// Row kinds, kept as the grid's row data.
enum AsynchRowKind : long {
    kAsynchNotReady = 0,        // cannot be fired
    kAsynchPinAction = 100,     // a complete pin action or pulse
    kAsynchFileMessage = 101,   // a "File Message" row whose packet file is open
    kAsynchDirectMessage = 102  // a "Direct Message" row with a message
};

// Texts of the sheet, as users see them and workbook files store them.
namespace asynch {
inline constexpr const char* kPinActions = "Set High|Set Low|Toggle|Pulse High|Pulse Low";
inline constexpr const char* kMessageActions = "File Message|Direct Message";
inline constexpr const char* kSetHigh = "Set High";
inline constexpr const char* kSetLow = "Set Low";
inline constexpr const char* kToggle = "Toggle";
inline constexpr const char* kPulseHigh = "Pulse High";
inline constexpr const char* kPulseLow = "Pulse Low";
inline constexpr const char* kFileMessage = "File Message";
inline constexpr const char* kDirectMessage = "Direct Message";
inline constexpr const char* kDirectMessageHint = "(Type here: e.g. \"a string\" or 1FF 8E)";
inline constexpr const char* kPacketFileHint = "(Click to browse for the Packet File)";
}  // namespace asynch

class CAsynchPage : public IStimPage, private ISheetEvents {
public:
    static constexpr int kDialogId = 1219;
    static constexpr int kGridId = 555;
    static constexpr int kHelpTopic = 1307;
    static constexpr int kClearedRows = 14;  // the title row and 13 empty rows
    static constexpr int kRowGrowth = 10;

    enum Column : int { kColFire = 0, kColPin, kColAction, kColWidth, kColUnits, kColComment, kColumnCount };

    explicit CAsynchPage(CModule& module);
    ~CAsynchPage() override;
    CAsynchPage(const CAsynchPage&) = delete;
    CAsynchPage& operator=(const CAsynchPage&) = delete;

    // ---- page contract
    PageId Id() const override { return PageId::Asynch; }
    CDialogModel* Window() override { return &window_; }
    std::string Caption() const override { return "Asynch"; }
    int HelpTopic() const override { return kHelpTopic; }
    void SetSignalSource(const std::shared_ptr<IStimCtrl>& stimCtrl) override { stimCtrl_ = stimCtrl; }
    bool Create() override;
    void ClearPage() override;
    bool HasData() const override;
    void DeleteRow() override;
    void HideToolTips() override;
    bool SaveSection(CTextWriter& out) override;
    // Reads the section in its one layout; given any other, the page stays as it was.
    bool LoadSection(CLineReader& in, SectionLayout layout) override;

    // ---- the sheet
    void BuildSheet();
    // The section reader without the format check (scenario files call it):
    // clears the page, then fills rows from "## ASYNCH" on. Without the section
    // the page is left cleared and the reader where it was. True when found.
    bool ReadSection(CLineReader& in);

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
    };
    // Checks a row before the cursor leaves it; a fault is reported to the user.
    CValidation ValidateRow(int row);
    // Builds the row's process and appends it to the simulation. False when
    // there was nothing to send or the simulator refused it.
    bool FireRow(int row);

    bool IsMessageRegister(const std::string& name) const;

    // ---- for the command line and tests
    CStimSheet& Sheet() { return sheet_; }
    const CStimSheet& Sheet() const { return sheet_; }
    // Data rows count from 1 and are the grid rows of the same number.
    static constexpr int GridRowOfDataRow(int dataRow) { return dataRow; }
    // The rows a save writes: from the first data row to the first without a name.
    int FilledRowCount() const;
    // A left click on the Fire cell of data row `dataRow`, as the user makes it.
    // False when the grid could not take the click (no such row, page hidden).
    bool PressFire(int dataRow);
    // The row whose Fire button is drawn pushed, or -1.
    int PressedRow() const { return pressedRow_; }

private:
    // ISheetEvents
    void BeforeEdit(CStimSheet&, int row, int col, bool& cancel) override;
    void AfterEdit(CStimSheet&, int row, int col) override;
    void CellChanged(CStimSheet&, int row, int col) override;
    void BeforeMove(CStimSheet&, int oldRow, int oldCol, int newRow, int newCol, bool& cancel) override;
    void MouseDown(CStimSheet&, int button, int shift, int x, int y) override;
    void MouseUp(CStimSheet&, int button, int shift, int x, int y) override;
    void CellButton(CStimSheet&, int row, int col) override;

    void PinChanged(int row);
    // Puts back the empty Pin / SFR cell of a start name whose editor closed
    // without a commit.
    void DropPinStart();
    void ActionChanged(int row);
    void BrowsePacketFile(int row);
    void ReadSignalNames();
    std::vector<std::string> HostNames(unsigned kind) const;
    bool HasName(int row) const { return row != pinStartRow_ && !sheet_.Text(row, kColPin).empty(); }
    // The row after the last row with a name at or above `row` (at least 1).
    int FirstEmptyRowFrom(int row) const;
    std::string ProcessText(int row);
    bool Send(const std::string& process);
    void RepaintFire(int row);
    std::shared_ptr<IStimCtrl> Controller() const;

    CModule& module_;
    std::shared_ptr<IStimCtrl> stimCtrl_;
    CDialogModel window_;
    CStimSheet sheet_;

    std::string asynchNames_;   // code-8 names, each followed by "|"
    std::string messageNames_;  // code-4 names, each followed by "|"
    std::string firstAsynchName_;
    StringSet messageRegisters_;
    int pressedRow_ = -1;
    // The row whose Pin / SFR cell holds the first asynchronous name only as the
    // start text of its editor, or -1: the row's rules wait for the commit.
    int pinStartRow_ = -1;
    bool writingPinStart_ = false;
};

}  // namespace pulsebook
