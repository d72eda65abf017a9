// The Asynch page: its window and columns, the editing rules and the Fire
// button. The fired text comes from asynch_kdx, the section's records from
// asynch_section.
//
// The editing rules hang off the grid's events: before-edit decides what may
// be edited and with which list, cell-changed keeps each row's action, width,
// units and kind consistent (for the page's own writes too), after-edit fixes
// committed input, and before-move refuses to leave an incomplete row or to
// wander below the rows in use. A fire copies the row (taking the next packet
// of a file message from its packet file), has the process text made from the
// copy and appends it to the simulation in a testbench of its own. A load
// writes each row in one go with the cells and kind those rules would give it
// typed in column order.
#include "sheets/asynch/asynch_page.h"

#include <algorithm>
#include <filesystem>

#include "core/notation.h"
#include "files/workbook_file.h"
#include "host/interfaces.h"
#include "host/signal_walk.h"
#include "platform/file_io.h"
#include "platform/text.h"
#include "platform/ui/ui_services.h"
#include "resources/strings.h"
#include "sheets/asynch/asynch_kdx.h"
#include "sheets/asynch/asynch_rules.h"

namespace pulsebook {

namespace {

using namespace asynch;

constexpr const char* kErrOpenFile = "Failed to open file %s";
constexpr const char* kErrSend = "Failed to send asynchronous stimulus to simulator.";
constexpr const char* kErrDirectMessage =
    "Message must be defined in the Comments column for \"Direct Message\" Action.";
constexpr const char* kErrFileMessage =
    "Data file must be specified in the Comments column for \"File Message\" Action.";
constexpr const char* kErrWidthNull = "Width cannot be null.";
constexpr const char* kErrWidthZero = "Width cannot be 0.";
constexpr const char* kErrUnit = "Unit must be selected.";

constexpr CPageIdentity kIdentity{PageId::Asynch, CAsynchPage::kDialogId, "Asynch", CAsynchPage::kHelpTopic};

using PacketFilePtr = std::shared_ptr<CPacketFile>;

std::string OpenFileError(const std::string& fileName) {
    std::string text = kErrOpenFile;
    return text.replace(text.find("%s"), 2, fileName);
}

}  // namespace

CAsynchPage::CAsynchPage(const CSignalCatalog& catalog, const CPageServices& services, CAsynchCounters& counters)
    : CSheetPage(kIdentity, catalog, services), counters_(counters) {}

// ---------------------------------------------------------------- page contract

bool CAsynchPage::Create() {
    if (sheet_.HasGrid()) return true;
    filledRowsWatch_.Watch(CreateSheet(kGridId));
    CSheetKeys& keys = sheet_.Keys();
    keys.backTabRow = 1;
    keys.backTabCol = kColPin;
    keys.backTabToWorkbook = true;
    keys.lineFeedAsReturn = true;
    BuildSheet();
    return true;
}

void CAsynchPage::BuildSheet() {
    CGrid& grid = sheet_.Grid();
    sheet_.DefineColumns({
        {"Fire", 2 * CGrid::kDefaultColumnWidthTwips, "", Align::Center},
        {"Pin / SFR", 900},
        {"Action", 1200, kPinActions},
        {"Width", 700},
        {"Units", 600, kUnitListWithoutHms},
        {"Comments / Message", 1600},
    });
    grid.SetRows(kClearedRows);
    grid.SetFixedRows(1);
    grid.SetFixedCols(0);
    grid.SetOwnerDraw(kColFire, [this](int row, int) {
        const CGrid& g = sheet_.Grid();
        CCellLook look;
        if (row < g.FixedRows()) {
            look.label = g.Text(row, kColFire);
            return look;
        }
        look.button = true;
        look.pushed = row == pressedRow_;
        if (look.pushed || RowKind(row) > 0) look.label = ">";
        return look;
    });
    sheet_.InstallToolTips(LoadString(IDS_TIPS_ASYNCH));
    ClearPage();
}

void CAsynchPage::ClearPage() {
    if (!sheet_.HasGrid()) return;
    CGrid& grid = sheet_.Grid();
    // Dropping the rows closes their packet files with them.
    grid.SetRows(grid.FixedRows());
    grid.SetRows(kClearedRows);
    pressedRow_ = -1;
    SetPinStartRow(-1);
    grid.SetColumnList(kColAction, kPinActions);
    ReadSignalNames();
    grid.SetColumnList(kColPin, asynchPinList_ + messageRegisterList_);
}

bool CAsynchPage::HasData() const {
    if (!sheet_.HasGrid()) return false;
    const CGrid& grid = sheet_.Grid();
    for (int r = grid.FixedRows(); r < grid.Rows(); ++r)
        if (HasName(r)) return true;
    return false;
}

bool CAsynchPage::InsertRow() {
    if (!sheet_.HasGrid()) return false;
    CGrid& grid = sheet_.Grid();
    const int row = grid.CurrentRow(), col = grid.CurrentCol();
    if (row < grid.FixedRows()) return false;
    DropPinStart();  // as a removal does: an open editor closes without a commit
    if (pressedRow_ >= row) ++pressedRow_;
    grid.InsertRow("", row);  // a new row is not ready to fire (row data 0)
    grid.SetCurrentCell(row, col);
    grid.SetFocus();
    return true;
}

void CAsynchPage::DeleteRow() {
    if (!sheet_.HasGrid()) return;
    CGrid& grid = sheet_.Grid();
    const int row = grid.CurrentRow();
    if (row < grid.FixedRows()) return;
    const int rows = grid.Rows();
    DropPinStart();  // removing a row closes an open editor without a commit
    SetRowKind(row, kAsynchNotReady);
    if (pressedRow_ == row) pressedRow_ = -1;
    grid.RemoveRow(row);
    grid.SetRows(rows);
    grid.SetFocus();
}

// A named row moves among the named rows. Its kind (row data) and open packet
// file (a cell object) belong to its row slot and go with it; the first row
// without a name stays where it is, so a save still ends at it.
void CAsynchPage::RowDragged(CGrid& grid, int row, int position, bool& moved) {
    if (!sheet_.HasGrid() || &grid != &sheet_.Grid() || !IsEnabled()) return;
    if (pressedRow_ >= 0 || pinStartRow_ >= 0) return;
    const int first = grid.FixedRows(), last = first + FilledRowCount() - 1;
    if (row < first || position < first || row > last || position > last) return;
    grid.MoveRow(row, position);
    moved = true;
}

// ---------------------------------------------------------------- names from the host

std::vector<std::string> CAsynchPage::HostNames(unsigned kind) const {
    const auto ctrl = Controller();
    return ctrl ? StimSignalNames(*ctrl, kind) : std::vector<std::string>{};
}

void CAsynchPage::ReadSignalNames() {
    asynchPinList_.clear();
    messageRegisterList_.clear();
    firstAsynchPin_.clear();
    messageRegisters_.clear();
    const auto pins = HostNames(kKindAsynchPin);
    for (const auto& name : pins) asynchPinList_ += name + "|";
    if (!pins.empty()) firstAsynchPin_ = pins.front();
    for (auto& name : HostNames(kKindMessage)) {
        messageRegisterList_ += name + "|";
        messageRegisters_.insert(std::move(name));
    }
}

bool CAsynchPage::IsMessageRegister(const std::string& name) const {
    return !name.empty() && messageRegisters_.find(name) != messageRegisters_.end();
}

// ---------------------------------------------------------------- rows

long CAsynchPage::RowKind(int row) const { return sheet_.Grid().RowData(row); }

CPacketFile* CAsynchPage::PacketFileOf(int row) {
    PacketFilePtr* file = sheet_.Grid().CellObjectAs<PacketFilePtr>(row, kColComment);
    return file ? file->get() : nullptr;
}

bool CAsynchPage::SetRowKind(int row, long kind, const std::string& fileName) {
    CGrid& grid = sheet_.Grid();
    const bool wasReady = RowKind(row) > 0;
    if (PacketFileOf(row)) grid.SetCellObject(row, kColComment, std::any{});
    bool ok = true;
    if (kind == kAsynchFileMessage) {
        ok = false;
        if (!fileName.empty() && fileName != kPacketFileHint) {
            if (auto file = CPacketFile::Open(fileName)) {
                grid.SetCellObject(row, kColComment, PacketFilePtr(std::move(file).value()));
                ok = true;
            } else {
                ShowFileError(services_, OpenFileError(fileName), file.error());
            }
        }
        if (!ok) kind = kAsynchNotReady;
    }
    grid.SetRowData(row, kind);
    if (wasReady != (kind > 0)) RepaintFire(row);
    return ok;
}

int CAsynchPage::FilledRowCount() const {
    const CGrid& grid = sheet_.Grid();
    if (filledRows_ >= 0 && grid.Redraw()) return filledRows_;
    int n = 0;
    for (int r = grid.FixedRows(); r < grid.Rows() && HasName(r); ++r) ++n;
    if (grid.Redraw()) filledRows_ = n;
    return n;
}

CAsynchPage::CFilledRowsWatch::~CFilledRowsWatch() {
    if (grid_) grid_->RemoveObserver(this);
}

void CAsynchPage::CFilledRowsWatch::Watch(CGrid& grid) {
    if (grid_ == &grid) return;
    if (grid_) grid_->RemoveObserver(this);
    grid_ = &grid;
    grid.AddObserver(this);
    page_.filledRows_ = -1;
}

void CAsynchPage::CFilledRowsWatch::GridChanged(const CGrid&, const CGridChange& change) {
    using K = CGridChange::Kind;
    switch (change.kind) {
        case K::Cells:
            if (change.firstCol <= kColPin && kColPin <= change.lastCol) page_.filledRows_ = -1;
            break;
        case K::RowsInserted:
        case K::RowsRemoved:
        case K::ColumnsInserted:
        case K::ColumnsRemoved:
        case K::ColumnMoved:
        case K::Reset: page_.filledRows_ = -1; break;
        default: break;
    }
}

int CAsynchPage::FirstEmptyRowFrom(int row) const {
    const int first = sheet_.Grid().FixedRows();
    for (int r = row; r >= first; --r)
        if (HasName(r)) return r + 1;
    return first;
}

void CAsynchPage::ContentRestored() {
    filledRows_ = -1;
    pinStartRow_ = -1;
    pressedRow_ = -1;
    // A row brought back as a packet-file message opens its file again; one
    // that is no such row now lets go of its file.
    CGrid& grid = sheet_.Grid();
    for (int r = grid.FixedRows(); r < grid.Rows(); ++r) {
        const bool wants = RowKind(r) == kAsynchFileMessage;
        if (wants == (PacketFileOf(r) != nullptr)) continue;
        if (wants)
            SetRowKind(r, kAsynchFileMessage, grid.Text(r, kColComment));
        else
            grid.SetCellObject(r, kColComment, std::any{});
    }
}

CAsynchRow CAsynchPage::RowCopy(int row) const {
    CAsynchRow copy = CellsCopy(row);
    copy.kind = RowKind(row);
    return copy;
}

CAsynchRow CAsynchPage::CellsCopy(int row) const {
    const CGrid& grid = sheet_.Grid();
    CAsynchRow copy;
    copy.pin = grid.TextView(row, kColPin);
    copy.action = grid.TextView(row, kColAction);
    copy.width = grid.TextView(row, kColWidth);
    copy.units = grid.TextView(row, kColUnits);
    copy.comment = grid.TextView(row, kColComment);
    return copy;
}

void CAsynchPage::RepaintFire(int row) {
    CGrid& grid = sheet_.Grid();
    if (row >= 0 && row < grid.Rows()) grid.RedrawCell(row, kColFire);
}

// ---------------------------------------------------------------- editing rules

void CAsynchPage::BeforeEdit(CGrid& grid, int row, int col, bool& cancel) {
    DropPinStart();  // still pending here: its editor closed without a commit
    if (row < grid.FixedRows() || col == kColFire) {
        cancel = true;
        return;
    }
    // Copies: the writes below may move the row's cells.
    const std::string pin = grid.Text(row, kColPin);
    const std::string action = grid.Text(row, kColAction);
    switch (col) {
        case kColPin:
            if (pin.empty() && !action.empty() && !firstAsynchPin_.empty()) {
                // The grid opens its editor with the cell's text, so the name goes
                // into the cell; the row's rules wait for the commit.
                writingPinStart_ = true;
                grid.SetText(row, kColPin, firstAsynchPin_);
                writingPinStart_ = false;
                SetPinStartRow(row);
            }
            break;
        case kColAction:
            if (pin.empty()) {
                cancel = true;
                return;
            }
            grid.SetEditList(IsMessageRegister(pin) ? kMessageActions : kPinActions);
            break;
        case kColWidth:
        case kColUnits:
            if (pin.empty() || action.empty() || !IsPulse(action)) {
                cancel = true;
                return;
            }
            if (grid.Text(row, kColUnits).empty()) grid.SetText(row, kColUnits, "cyc");
            if (col == kColWidth && grid.Text(row, kColWidth).empty()) grid.SetText(row, kColWidth, "1");
            unitsBefore_ = grid.Text(row, kColUnits);
            break;
        case kColComment:
            if (pin.empty() || action.empty()) {
                cancel = true;
                return;
            }
            if (IsMessageRegister(pin) && action == kFileMessage) {
                grid.SetEditList(kButtonList);
            } else {
                grid.SetEditList("");
                if (grid.Text(row, kColComment) == kDirectMessageHint) grid.SetText(row, kColComment, "");
            }
            break;
        default: break;
    }
}

void CAsynchPage::CellChanged(CGrid& grid, int row, int col) {
    if (row < grid.FixedRows()) return;
    switch (col) {
        case kColPin:
            if (writingPinStart_) break;
            if (row == pinStartRow_) {
                SetPinStartRow(-1);
                if (grid.Text(row, kColPin).empty()) break;  // back to the empty cell the edit began with
            }
            PinChanged(row);
            break;
        case kColAction: ActionChanged(row); break;
        case kColWidth:
        case kColUnits:
            if (IsPulse(grid.Text(row, kColAction))) {
                const bool complete = !grid.Text(row, kColWidth).empty() && !grid.Text(row, kColUnits).empty();
                SetRowKind(row, complete ? kAsynchPinAction : kAsynchNotReady);
            }
            break;
        default: break;
    }
}

void CAsynchPage::DropPinStart() {
    const int row = pinStartRow_;
    SetPinStartRow(-1);
    CGrid& grid = sheet_.Grid();
    if (row < grid.FixedRows() || row >= grid.Rows()) return;
    writingPinStart_ = true;
    grid.SetText(row, kColPin, "");
    writingPinStart_ = false;
}

void CAsynchPage::PinChanged(int row) {
    CGrid& grid = sheet_.Grid();
    if (IsMessageRegister(grid.Text(row, kColPin))) {
        grid.SetColumnList(kColAction, kMessageActions);
        for (int c : {kColAction, kColWidth, kColUnits}) grid.SetText(row, c, "");
        SetRowKind(row, kAsynchNotReady);
        return;
    }
    grid.SetColumnList(kColAction, kPinActions);
    if (RowKind(row) == kAsynchPinAction) return;
    for (int c : {kColAction, kColWidth, kColUnits, kColComment}) grid.SetText(row, c, "");
    // Closing the packet file now rather than at the next kind change: a row
    // that is no longer a file message has no use for it.
    SetRowKind(row, kAsynchNotReady);
}

void CAsynchPage::ActionChanged(int row) {
    CGrid& grid = sheet_.Grid();
    const std::string action = grid.Text(row, kColAction);
    if (IsPulse(action)) {
        grid.SetText(row, kColWidth, "1");
        grid.SetText(row, kColUnits, "cyc");
        SetRowKind(row, kAsynchPinAction);
        return;
    }
    grid.SetText(row, kColWidth, "");
    grid.SetText(row, kColUnits, "");
    if (action == kFileMessage) {
        grid.SetText(row, kColComment, kPacketFileHint);
        SetRowKind(row, kAsynchNotReady);
    } else if (action == kDirectMessage) {
        grid.SetText(row, kColComment, kDirectMessageHint);
        SetRowKind(row, kAsynchNotReady);
    } else if (action == kSetHigh || action == kSetLow || action == kToggle) {
        SetRowKind(row, kAsynchPinAction);
    }
}

void CAsynchPage::AfterEdit(CGrid& grid, int row, int col) {
    if (row < grid.FixedRows()) return;
    if (col == kColPin && row == pinStartRow_) {
        // The start name was kept: the cell changed from empty to it.
        SetPinStartRow(-1);
        PinChanged(row);
    }
    if (col == kColWidth || col == kColUnits) {
        // A unit that is none keeps the one the row had; the cell holds the typed text by now.
        const std::string typed = grid.Text(row, col);
        const CCellVerdict verdict = col == kColWidth ? AsynchWidthRule(typed) : AsynchUnitsRule(typed, unitsBefore_);
        if (verdict.written != typed) grid.SetText(row, col, verdict.written);
        TellRewrite(std::string(grid.TextView(0, col)) + " row " + std::to_string(row), verdict);
    }
    if (col == kColComment && grid.Text(row, kColAction) == kDirectMessage)
        SetRowKind(row, grid.Text(row, kColComment).empty() ? kAsynchNotReady : kAsynchDirectMessage);
    sheet_.EnsureRows(row, kRowGrowth);
}

void CAsynchPage::CellButton(CGrid& grid, int row, int col) {
    if (row < grid.FixedRows() || col != kColComment) return;
    if (grid.Text(row, kColAction) != kFileMessage || grid.Text(row, kColComment).empty()) return;
    BrowsePacketFile(row);
}

void CAsynchPage::BrowsePacketFile(int row) {
    if (!services_.ui) return;
    CGrid& grid = sheet_.Grid();
    FileDialogRequest request;
    request.filters = {{"Text Files (*.txt)", "*.txt"}, {"All Files (*.*)", "*.*"}};
    request.defaultSuffix = "txt";
    request.mustExist = true;
    const auto dir = services_.ProjectDirectory();
    if (dir) request.initialFolder = *dir;
    const std::string& current = grid.Text(row, kColComment);
    if (current != kPacketFileHint) request.initialFile = current;
    const auto chosen = services_.ui->FileDialog(request);
    if (!chosen) return;
    grid.SetText(row, kColComment, services_.ProjectRelative(*chosen));
    SetRowKind(row, kAsynchFileMessage, *chosen);
}

void CAsynchPage::BeforeMove(CGrid& grid, int oldRow, int oldCol, int newRow, int newCol, bool& cancel) {
    DropPinStart();  // still pending here: its editor closed without a commit
    if (oldRow < grid.FixedRows() || oldRow >= grid.Rows()) return;
    if (oldCol == kColComment && grid.Text(oldRow, kColComment).empty()) {
        const std::string action = grid.Text(oldRow, kColAction);
        if (action == kDirectMessage) grid.SetText(oldRow, kColComment, kDirectMessageHint);
        if (action == kFileMessage) grid.SetText(oldRow, kColComment, kPacketFileHint);
    }
    if (newRow == oldRow) return;

    if (HasName(oldRow)) {
        const CValidation check = ValidateRow(oldRow);
        if (!check.valid) {
            cancel = true;
            grid.SetCurrentCell(oldRow, check.faultyColumn);
            grid.EditCell();
        }
        return;
    }
    // Leaving an empty row: only the rows in use and the one below them are open.
    if (oldCol == kColComment && newRow == oldRow + 1 && newCol <= kColPin) {
        cancel = true;
        sheet_.FocusAdvancedButton();
        return;
    }
    // The title row counts as named, so the first data row is always open.
    const bool aboveNamed = newRow - 1 < grid.FixedRows() || HasName(newRow - 1);
    if (aboveNamed) {
        if (newCol != kColPin) {
            cancel = true;
            grid.SetCurrentCell(newRow, kColPin);
        }
        return;
    }
    cancel = true;
    grid.SetCurrentCell(FirstEmptyRowFrom(oldRow), newCol);
}

CAsynchPage::CValidation CAsynchPage::ValidateRow(int row) {
    const CValidation check = RowFault(row);
    if (check.message) Message(check.message, MsgIcon::Error);
    return check;
}

CAsynchPage::CValidation CAsynchPage::RowFault(int row) const {
    if (!HasName(row)) return {};
    const CGrid& grid = sheet_.Grid();
    const std::string& action = grid.Text(row, kColAction);
    const std::string& comment = grid.Text(row, kColComment);
    auto fault = [](const char* message, int col) { return CValidation{false, col, message}; };
    if (action.empty()) return fault(nullptr, kColAction);
    if (action == kDirectMessage) {
        if (comment.empty() || comment == kDirectMessageHint) return fault(kErrDirectMessage, kColComment);
        return {};
    }
    if (action == kFileMessage) {
        if (comment.empty() || comment == kPacketFileHint) return fault(kErrFileMessage, kColComment);
        return {};
    }
    if (!IsPulse(action)) return {};
    const std::string& width = grid.Text(row, kColWidth);
    if (width.empty()) return fault(kErrWidthNull, kColWidth);
    if (ParseCount(width) < 1) return fault(kErrWidthZero, kColWidth);
    if (grid.Text(row, kColUnits).empty()) return fault(kErrUnit, kColUnits);
    return {};
}

// ---------------------------------------------------------------- the Fire button

void CAsynchPage::MouseDown(CGrid& grid, int button, int, int x, int y) {
    if (button != kMouseLeft) return;
    const int row = grid.RowAt(y);
    if (grid.ColumnAt(x) != kColFire || row < grid.FixedRows()) return;
    if (!HasName(row) || grid.Text(row, kColAction).empty()) return;
    pressedRow_ = row;
    RepaintFire(row);
    if (RowKind(row) > 0) FireRow(row);
}

void CAsynchPage::MouseUp(CGrid&, int, int, int, int) {
    if (pressedRow_ < 0) return;
    const int row = pressedRow_;
    pressedRow_ = -1;
    RepaintFire(row);
}

namespace {

bool InList(const std::vector<CListItem>& items, std::string_view value) {
    return std::any_of(items.begin(), items.end(), [&](const CListItem& item) { return item.value == value; });
}

}  // namespace

std::vector<CFinding> CAsynchPage::Findings() const {
    const std::string section = SectionName(PageId::Asynch);
    std::vector<CFinding> findings;
    if (!sheet_.HasGrid()) return findings;
    const CGrid& grid = sheet_.Grid();
    auto add = [&](int dataRow, const char* kind, std::string message) {
        findings.push_back({.section = section,
                            .place = FindingPlace::Row,
                            .number = static_cast<size_t>(dataRow),
                            .kind = kind,
                            .message = std::move(message)});
    };
    const std::vector<CListItem> knownPins = ParseListString(asynchPinList_);
    for (int r = 1, filled = FilledRowCount(); r <= filled; ++r) {
        const int row = GridRowOfDataRow(r);
        const std::string& action = grid.Text(row, kColAction);
        // The Pin / SFR drop-down offers the device's pins and message
        // registers alone, and the Action drop-down the actions of the one
        // chosen: another name or the other kind's action fires a testbench
        // the simulator refuses.
        const std::string& pin = grid.Text(row, kColPin);
        const bool message = IsMessageRegister(pin);
        auto cell = [&](int col, std::string reason) {
            if (auto f = CellRuleFinding({.section = section,
                                          .place = FindingPlace::Row,
                                          .number = static_cast<size_t>(r),
                                          .column = std::string(grid.TextView(0, col))},
                                         {.written = grid.Text(row, col),
                                          .reason = std::move(reason),
                                          .asStored = "the testbench writes it as it stands"}))
                findings.push_back(std::move(*f));
        };
        if (!knownPins.empty() && !message && !InList(knownPins, TrimBlanks(pin)))
            cell(kColPin, "\"" + pin + "\" is neither a pin nor a message register of the device");
        else if (!knownPins.empty() && InList(ParseListString(message ? kPinActions : kMessageActions), action))
            cell(kColAction, "\"" + action + "\" is not an action of a " + (message ? "message register" : "pin"));
        const CValidation fault = RowFault(row);
        if (!fault.valid)
            add(r, finding_kind::kNotReady,
                std::string("not ready: ") + (fault.message ? fault.message : "No action is chosen.") +
                    " The row cannot be fired.");
        else if (RowKind(row) == kAsynchNotReady && action == kFileMessage)
            add(r, finding_kind::kFileNotFound,
                "the packet file \"" + grid.Text(row, kColComment) + "\" cannot be opened: the row cannot be fired");
        else if (RowKind(row) == kAsynchNotReady)
            add(r, finding_kind::kNotReady, "not ready: \"" + action + "\" is no action the row can fire");
        if (!fault.valid || !IsPulse(action)) continue;
        const std::pair<int, CCellVerdict> cells[] = {
            {kColWidth, AsynchWidthRule(grid.Text(row, kColWidth))},
            {kColUnits, AsynchUnitsRule(grid.Text(row, kColUnits), grid.Text(row, kColUnits))}};
        for (const auto& [col, verdict] : cells)
            if (auto f = CellRuleFinding({.section = section,
                                          .place = FindingPlace::Row,
                                          .number = static_cast<size_t>(r),
                                          .column = std::string(grid.TextView(0, col))},
                                         verdict))
                findings.push_back(std::move(*f));
    }
    return findings;
}

bool CAsynchPage::PressFire(int dataRow) {
    if (!sheet_.HasGrid()) return false;
    CGrid& grid = sheet_.Grid();
    const int row = GridRowOfDataRow(dataRow);
    if (row < grid.FixedRows() || row >= grid.Rows()) return false;
    return grid.UserClick(row, kColFire);
}

// ---------------------------------------------------------------- firing

bool CAsynchPage::FireRow(int row) {
    CAsynchRow fired = RowCopy(row);
    if (fired.kind == kAsynchFileMessage)
        if (CPacketFile* file = PacketFileOf(row)) fired.packet = file->NextPacket();
    const std::string process = AsynchProcessText(fired, counters_);
    return !process.empty() && Send(process);
}

bool CAsynchPage::Send(const std::string& process) {
    const std::string text = AsynchTestbench(catalog_.device.name, process);
    // The fired text names no file the controller would resolve against the
    // current directory (packet files are read here, in the project folder),
    // so the process stays where it started.
    const auto ctrl = Controller();
    if (!ctrl || Failed(ctrl->AppendKDX(Widen(text)))) {
        Message(kErrSend, MsgIcon::Error);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the workbook section

bool CAsynchPage::SaveSection(CTextWriter& out) {
    std::vector<CAsynchRow> rows;
    if (sheet_.HasGrid()) {
        const CGrid& grid = sheet_.Grid();
        // The section holds no kind: a save of a big table would spend much of
        // its time looking kinds up.
        rows.reserve(static_cast<size_t>(FilledRowCount()));
        for (int r = grid.FixedRows(); r < grid.Rows() && HasName(r); ++r) rows.push_back(CellsCopy(r));
    }
    WriteAsynchSection(out, rows);
    return true;
}

bool CAsynchPage::LoadSection(CLineReader& in, SectionLayout layout) {
    if (layout != SectionLayout::AsynchCurrent) return false;
    return ReadSection(in);
}

bool CAsynchPage::ReadSection(CLineReader& in) {
    if (!sheet_.HasGrid()) return false;
    ClearPage();
    if (!FindSection(in, Id())) return false;
    WriteRecords(sheet_.Grid().FixedRows(), ReadAsynchCurrent(in));
    return true;
}

void CAsynchPage::AddRows(const std::vector<CAsynchRecord>& records) {
    if (!sheet_.HasGrid() || records.empty()) return;
    const CGrid& grid = sheet_.Grid();
    int first = grid.FixedRows();
    while (first < grid.Rows() && !grid.TextView(first, kColPin).empty()) ++first;
    // A row below the first free one may still hold a kind or a packet file
    // (its name was emptied): it is made fresh before a record goes into it.
    const int end = std::min(grid.Rows(), first + static_cast<int>(records.size()));
    for (int r = first; r < end; ++r) SetRowKind(r, kAsynchNotReady);
    WriteRecords(first, records);
}

void CAsynchPage::WriteRecords(int first, const std::vector<CAsynchRecord>& records) {
    if (records.empty()) return;
    CGrid& grid = sheet_.Grid();
    CGridBulkUpdate quiet(grid, false);
    sheet_.EnsureRows(first + static_cast<int>(records.size()) - 1, kRowGrowth);
    const char* actionList = nullptr;
    int row = first;
    for (const CAsynchRecord& record : records) FillRow(row++, record, actionList);
    if (actionList) grid.SetColumnList(kColAction, actionList);
}

// The row is fresh (empty cells, not ready, no file), and typing the record's
// fields into it in column order would run the rules this way: a name only
// picks the Action list (there is nothing to clear yet); an action writes its
// width and units and hint and sets the kind; a width line's cells then make a
// pulse complete when it has units; a message makes a Direct Message ready and
// a packet file name opens its file; anything else keeps the comment as read.
void CAsynchPage::FillRow(int row, const CAsynchRecord& record, const char*& actionList) {
    const std::string& action = record.action;
    if (!record.pin.empty()) actionList = IsMessageRegister(record.pin) ? kMessageActions : kPinActions;
    std::string_view width, units, comment = record.comment;
    long kind = kAsynchNotReady;
    if (IsPulse(action)) {
        width = "1";
        units = "cyc";
        kind = kAsynchPinAction;
    } else if (action == kSetHigh || action == kSetLow || action == kToggle) {
        kind = kAsynchPinAction;
    }
    // A blank width line leaves the cells to the action, as a missing line
    // does: a pulse whose width were emptied would fire nothing, and its save
    // (no width line) would load as a pulse of one cycle. A line with a unit
    // alone gives the row that unit and no width.
    if (record.hasWidth && (!record.width.empty() || !record.units.empty())) {
        width = record.width;
        units = record.units;
        if (IsPulse(action)) kind = width.empty() || units.empty() ? kAsynchNotReady : kAsynchPinAction;
    }
    bool openFile = false;
    if (action == kDirectMessage) {
        // An empty message is no message: the row keeps its hint.
        if (comment.empty() || comment == kDirectMessageHint)
            comment = kDirectMessageHint;
        else
            kind = kAsynchDirectMessage;
    } else if (action == kFileMessage) {
        if (comment.empty() || comment == kPacketFileHint)
            comment = kPacketFileHint;
        else
            openFile = true;
    }
    const std::string_view cells[] = {record.pin, action, width, units, comment};
    CGrid& grid = sheet_.Grid();
    grid.SetRowTexts(row, kColPin, cells);
    if (openFile)
        SetRowKind(row, kAsynchFileMessage, services_.ResolveInProject(record.comment));
    else
        grid.SetRowData(row, kind);
}

}  // namespace pulsebook
