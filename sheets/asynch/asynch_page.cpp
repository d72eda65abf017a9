// The Asynch sheet: its columns and editing rules, the Fire button, the
// one-shot testbenches it appends to the simulation and its workbook section.
//
// The editing rules hang off the grid's events: before-edit decides what may
// be edited and with which list, cell-changed keeps each row's action, width,
// units and kind consistent (for the page's own writes too), after-edit fixes
// committed input, and before-move refuses to leave an incomplete row or to
// wander below the rows in use. A fire reads the row, builds the process text
// top to bottom as it appears in KDX, and wraps it in a testbench.
#include "sheets/asynch/asynch_page.h"

#include "host/signal_walk.h"

#include <algorithm>
#include <filesystem>

#include "core/notation.h"
#include "files/workbook_file.h"
#include "host/interfaces.h"
#include "platform/file_io.h"
#include "platform/text.h"
#include "platform/ui/ui_services.h"
#include "resources/strings.h"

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

constexpr const char* kColumnTitles[] = {"Fire", "Pin / SFR", "Action", "Width", "Units", "Comments / Message"};
constexpr int kColumnWidths[] = {2 * CGrid::kDefaultColumnWidthTwips, 900, 1200, 700, 600, 1600};

using PacketFilePtr = std::shared_ptr<CPacketFile>;

bool IsPulse(const std::string& action) { return action == kPulseHigh || action == kPulseLow; }

bool IsDigits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string DoubleQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out.push_back(c);
        if (c == '"') out.push_back('"');
    }
    return out;
}

// A message goes inside KDX string literals: one line, quotes doubled.
std::string MessageLiteralText(const std::string& text) {
    std::string flat;
    flat.reserve(text.size());
    for (char c : text)
        if (c != '\n' && c != '\r') flat.push_back(c);
    return DoubleQuotes(flat);
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

int UnitPosition(const std::string& units) {
    for (size_t i = 0; i < kUnitListWords.size(); ++i)
        if (units == kUnitListWords[i]) return static_cast<int>(i);
    return -1;
}

// The project directory as a prefix of the paths inside it, ending in the
// separator the directory itself uses.
std::string FolderPrefix(const std::string& dir) {
    if (dir.empty() || dir.back() == '/' || dir.back() == '\\') return dir;
    const bool backslashes = dir.find('\\') != std::string::npos && dir.find('/') == std::string::npos;
    return dir + (backslashes ? '\\' : '/');
}

}  // namespace

CAsynchPage::CAsynchPage(CModule& module)
    : module_(module), window_(kDialogId, "Asynch"), sheet_(module.ui, module.services) {}

CAsynchPage::~CAsynchPage() { sheet_.Connect(nullptr); }

// ---------------------------------------------------------------- page contract

bool CAsynchPage::Create() {
    if (sheet_.HasGrid()) return true;
    CGrid& grid = sheet_.Create(kGridId);
    window_.Attach(grid);
    CSheetKeys& keys = sheet_.Keys();
    keys.backTabRow = 1;
    keys.backTabCol = kColPin;
    keys.backTabToWorkbook = true;
    keys.lineFeedAsReturn = true;
    sheet_.Connect(this);
    BuildSheet();
    return true;
}

void CAsynchPage::BuildSheet() {
    CGrid& grid = sheet_.Grid();
    sheet_.SetCols(kColumnCount);
    sheet_.SetRows(kClearedRows);
    sheet_.SetHeaderRows(1);
    sheet_.SetHeaderCols(0);
    for (int c = 0; c < kColumnCount; ++c) {
        sheet_.SetColumnWidth(c, kColumnWidths[c]);
        sheet_.SetColumnTitle(c, kColumnTitles[c]);
    }
    sheet_.SetColumnAlignment(kColFire, Align::Center);
    sheet_.SetColumnList(kColAction, kPinActions);
    sheet_.SetColumnList(kColUnits, kUnitListWithoutHms);
    grid.SetOwnerDraw(kColFire, [this](int row, int) {
        CCellLook look;
        if (row < sheet_.HeaderRows()) {
            look.label = sheet_.Text(row, kColFire);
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
    // Dropping the rows closes their packet files with them.
    sheet_.SetRows(sheet_.HeaderRows());
    sheet_.SetRows(kClearedRows);
    pressedRow_ = -1;
    pinStartRow_ = -1;
    sheet_.SetColumnList(kColAction, kPinActions);
    ReadSignalNames();
    sheet_.SetColumnList(kColPin, asynchNames_ + messageNames_);
}

bool CAsynchPage::HasData() const {
    if (!sheet_.HasGrid()) return false;
    for (int r = sheet_.HeaderRows(); r < sheet_.Rows(); ++r)
        if (HasName(r)) return true;
    return false;
}

void CAsynchPage::DeleteRow() {
    if (!sheet_.HasGrid()) return;
    const int row = sheet_.CurrentRow();
    if (row < sheet_.HeaderRows()) return;
    const int rows = sheet_.Rows();
    DropPinStart();  // removing a row closes an open editor without a commit
    SetRowKind(row, kAsynchNotReady);
    if (pressedRow_ == row) pressedRow_ = -1;
    sheet_.RemoveRow(row);
    sheet_.SetRows(rows);
    sheet_.FocusGrid();
}

void CAsynchPage::HideToolTips() { sheet_.HideToolTip(); }

// ---------------------------------------------------------------- names from the host

std::shared_ptr<IStimCtrl> CAsynchPage::Controller() const { return stimCtrl_ ? stimCtrl_ : module_.stimCtrl; }

std::vector<std::string> CAsynchPage::HostNames(unsigned kind) const {
    const auto ctrl = Controller();
    return ctrl ? StimSignalNames(*ctrl, kind) : std::vector<std::string>{};
}

void CAsynchPage::ReadSignalNames() {
    asynchNames_.clear();
    messageNames_.clear();
    firstAsynchName_.clear();
    messageRegisters_.clear();
    const auto asynch = HostNames(kKindAsynchPin);
    for (const auto& name : asynch) asynchNames_ += name + "|";
    if (!asynch.empty()) firstAsynchName_ = asynch.front();
    for (auto& name : HostNames(kKindMessage)) {
        messageNames_ += name + "|";
        messageRegisters_.insert(std::move(name));
    }
}

bool CAsynchPage::IsMessageRegister(const std::string& name) const {
    return !name.empty() && messageRegisters_.find(name) != messageRegisters_.end();
}

// ---------------------------------------------------------------- rows

long CAsynchPage::RowKind(int row) const { return sheet_.RowData(row); }

CPacketFile* CAsynchPage::PacketFileOf(int row) {
    PacketFilePtr* file = sheet_.CellObjectAs<PacketFilePtr>(row, kColComment);
    return file ? file->get() : nullptr;
}

bool CAsynchPage::SetRowKind(int row, long kind, const std::string& fileName) {
    const bool wasReady = RowKind(row) > 0;
    if (PacketFileOf(row)) sheet_.SetCellObject(row, kColComment, std::any{});
    bool ok = true;
    if (kind == kAsynchFileMessage) {
        ok = false;
        if (!fileName.empty() && fileName != kPacketFileHint) {
            if (auto file = CPacketFile::Open(fileName)) {
                sheet_.SetCellObject(row, kColComment, PacketFilePtr(std::move(file)));
                ok = true;
            } else {
                ShowMessage(module_, ReplaceAll(kErrOpenFile, "%s", fileName), MsgIcon::Error);
            }
        }
        if (!ok) kind = kAsynchNotReady;
    }
    sheet_.SetRowData(row, kind);
    if (wasReady != (kind > 0)) RepaintFire(row);
    return ok;
}

int CAsynchPage::FilledRowCount() const {
    int n = 0;
    for (int r = sheet_.HeaderRows(); r < sheet_.Rows() && HasName(r); ++r) ++n;
    return n;
}

int CAsynchPage::FirstEmptyRowFrom(int row) const {
    for (int r = row; r >= sheet_.HeaderRows(); --r)
        if (HasName(r)) return r + 1;
    return sheet_.HeaderRows();
}

void CAsynchPage::RepaintFire(int row) {
    CGrid& grid = sheet_.Grid();
    // The grid has no call that only redraws a cell; rewriting the Fire cell's
    // colour tells the views. A bulk change with redraw off is redrawn whole.
    if (grid.Redraw() && row >= 0 && row < grid.Rows())
        grid.SetCellBackColor(row, kColFire, grid.CellBackColor(row, kColFire));
}

// ---------------------------------------------------------------- editing rules

void CAsynchPage::BeforeEdit(CStimSheet& sheet, int row, int col, bool& cancel) {
    DropPinStart();  // still pending here: its editor closed without a commit
    if (row < sheet.HeaderRows() || col == kColFire) {
        cancel = true;
        return;
    }
    // Copies: the writes below may move the row's cells.
    const std::string pin = sheet.Text(row, kColPin);
    const std::string action = sheet.Text(row, kColAction);
    switch (col) {
        case kColPin:
            if (pin.empty() && !action.empty() && !firstAsynchName_.empty()) {
                // The grid opens its editor with the cell's text, so the name goes
                // into the cell; the row's rules wait for the commit.
                writingPinStart_ = true;
                sheet.SetText(row, kColPin, firstAsynchName_);
                writingPinStart_ = false;
                pinStartRow_ = row;
            }
            break;
        case kColAction:
            if (pin.empty()) {
                cancel = true;
                return;
            }
            sheet.SetEditList(IsMessageRegister(pin) ? kMessageActions : kPinActions);
            break;
        case kColWidth:
        case kColUnits:
            if (pin.empty() || action.empty() || !IsPulse(action)) {
                cancel = true;
                return;
            }
            if (sheet.IsEmpty(row, kColUnits)) sheet.SetText(row, kColUnits, "cyc");
            if (col == kColWidth && sheet.IsEmpty(row, kColWidth)) sheet.SetText(row, kColWidth, "1");
            break;
        case kColComment:
            if (pin.empty() || action.empty()) {
                cancel = true;
                return;
            }
            if (IsMessageRegister(pin) && action == kFileMessage) {
                sheet.SetEditList(kButtonList);
            } else {
                sheet.SetEditList("");
                if (sheet.Text(row, kColComment) == kDirectMessageHint) sheet.SetText(row, kColComment, "");
            }
            break;
        default: break;
    }
}

void CAsynchPage::CellChanged(CStimSheet& sheet, int row, int col) {
    if (row < sheet.HeaderRows()) return;
    switch (col) {
        case kColPin:
            if (writingPinStart_) break;
            if (row == pinStartRow_) {
                pinStartRow_ = -1;
                if (sheet.IsEmpty(row, kColPin)) break;  // back to the empty cell the edit began with
            }
            PinChanged(row);
            break;
        case kColAction: ActionChanged(row); break;
        case kColWidth:
        case kColUnits:
            if (IsPulse(sheet.Text(row, kColAction)))
                SetRowKind(row, !sheet.IsEmpty(row, kColWidth) && !sheet.IsEmpty(row, kColUnits) ? kAsynchPinAction
                                                                                                  : kAsynchNotReady);
            break;
        default: break;
    }
}

void CAsynchPage::DropPinStart() {
    const int row = pinStartRow_;
    pinStartRow_ = -1;
    if (row < sheet_.HeaderRows() || row >= sheet_.Rows()) return;
    writingPinStart_ = true;
    sheet_.SetText(row, kColPin, "");
    writingPinStart_ = false;
}

void CAsynchPage::PinChanged(int row) {
    if (IsMessageRegister(sheet_.Text(row, kColPin))) {
        sheet_.SetColumnList(kColAction, kMessageActions);
        for (int c : {kColAction, kColWidth, kColUnits}) sheet_.SetText(row, c, "");
        SetRowKind(row, kAsynchNotReady);
        return;
    }
    sheet_.SetColumnList(kColAction, kPinActions);
    if (RowKind(row) == kAsynchPinAction) return;
    for (int c : {kColAction, kColWidth, kColUnits, kColComment}) sheet_.SetText(row, c, "");
    // Closing the packet file now rather than at the next kind change: a row
    // that is no longer a file message has no use for it.
    SetRowKind(row, kAsynchNotReady);
}

void CAsynchPage::ActionChanged(int row) {
    const std::string action = sheet_.Text(row, kColAction);
    if (IsPulse(action)) {
        sheet_.SetText(row, kColWidth, "1");
        sheet_.SetText(row, kColUnits, "cyc");
        SetRowKind(row, kAsynchPinAction);
        return;
    }
    sheet_.SetText(row, kColWidth, "");
    sheet_.SetText(row, kColUnits, "");
    if (action == kFileMessage) {
        sheet_.SetText(row, kColComment, kPacketFileHint);
        SetRowKind(row, kAsynchNotReady);
    } else if (action == kDirectMessage) {
        sheet_.SetText(row, kColComment, kDirectMessageHint);
        SetRowKind(row, kAsynchNotReady);
    } else if (action == kSetHigh || action == kSetLow || action == kToggle) {
        SetRowKind(row, kAsynchPinAction);
    }
}

void CAsynchPage::AfterEdit(CStimSheet& sheet, int row, int col) {
    if (row < sheet.HeaderRows()) return;
    if (col == kColPin && row == pinStartRow_) {
        // The start name was kept: the cell changed from empty to it.
        pinStartRow_ = -1;
        PinChanged(row);
    }
    if (col == kColWidth && !IsDigits(sheet.Text(row, kColWidth))) sheet.SetText(row, kColWidth, "0");
    if (col == kColComment && sheet.Text(row, kColAction) == kDirectMessage)
        SetRowKind(row, sheet.IsEmpty(row, kColComment) ? kAsynchNotReady : kAsynchDirectMessage);
    sheet.EnsureRows(row, kRowGrowth);
}

void CAsynchPage::CellButton(CStimSheet& sheet, int row, int col) {
    if (row < sheet.HeaderRows() || col != kColComment) return;
    if (sheet.Text(row, kColAction) != kFileMessage || sheet.IsEmpty(row, kColComment)) return;
    BrowsePacketFile(row);
}

void CAsynchPage::BrowsePacketFile(int row) {
    if (!module_.ui) return;
    FileDialogRequest request;
    request.filters = {{"Text Files (*.txt)", "*.txt"}, {"All Files (*.*)", "*.*"}};
    request.defaultSuffix = "txt";
    request.mustExist = true;
    const auto dir = module_.ProjectDirectory();
    if (dir) request.initialFolder = *dir;
    const std::string& current = sheet_.Text(row, kColComment);
    if (current != kPacketFileHint) request.initialFile = current;
    const auto chosen = module_.ui->FileDialog(request);
    if (!chosen) return;
    const std::string path = *chosen;
    std::string shown = path;
    if (dir) {
        const std::string prefix = FolderPrefix(*dir);
        if (!prefix.empty() && path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0)
            shown = path.substr(prefix.size());
    }
    sheet_.SetText(row, kColComment, shown);
    SetRowKind(row, kAsynchFileMessage, path);
}

void CAsynchPage::BeforeMove(CStimSheet& sheet, int oldRow, int oldCol, int newRow, int newCol, bool& cancel) {
    DropPinStart();  // still pending here: its editor closed without a commit
    if (oldRow < sheet.HeaderRows() || oldRow >= sheet.Rows()) return;
    if (oldCol == kColComment && sheet.IsEmpty(oldRow, kColComment)) {
        const std::string action = sheet.Text(oldRow, kColAction);
        if (action == kDirectMessage) sheet.SetText(oldRow, kColComment, kDirectMessageHint);
        if (action == kFileMessage) sheet.SetText(oldRow, kColComment, kPacketFileHint);
    }
    if (newRow == oldRow) return;

    if (HasName(oldRow)) {
        const CValidation check = ValidateRow(oldRow);
        if (!check.valid) {
            cancel = true;
            sheet.SetCurrentCell(oldRow, check.faultyColumn);
            sheet.Grid().EditCell();
        }
        return;
    }
    // Leaving an empty row: only the rows in use and the one below them are open.
    if (oldCol == kColComment && newRow == oldRow + 1 && newCol <= kColPin) {
        cancel = true;
        sheet.FocusAdvancedButton();
        return;
    }
    // The title row counts as named, so the first data row is always open.
    const bool aboveNamed = newRow - 1 < sheet.HeaderRows() || HasName(newRow - 1);
    if (aboveNamed) {
        if (newCol != kColPin) {
            cancel = true;
            sheet.SetCurrentCell(newRow, kColPin);
        }
        return;
    }
    cancel = true;
    sheet.SetCurrentCell(FirstEmptyRowFrom(oldRow), newCol);
}

CAsynchPage::CValidation CAsynchPage::ValidateRow(int row) {
    if (!HasName(row)) return {};
    const std::string& action = sheet_.Text(row, kColAction);
    const std::string& comment = sheet_.Text(row, kColComment);
    auto fault = [this](const char* message, int col) {
        if (message) ShowMessage(module_, message, MsgIcon::Error);
        return CValidation{false, col};
    };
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
    const std::string& width = sheet_.Text(row, kColWidth);
    if (width.empty()) return fault(kErrWidthNull, kColWidth);
    if (ParseCount(width) < 1) return fault(kErrWidthZero, kColWidth);
    if (sheet_.IsEmpty(row, kColUnits)) return fault(kErrUnit, kColUnits);
    return {};
}

// ---------------------------------------------------------------- the Fire button

void CAsynchPage::MouseDown(CStimSheet& sheet, int button, int, int x, int y) {
    if (button != kMouseLeft) return;
    CGrid& grid = sheet.Grid();
    const int row = grid.RowAt(y);
    if (grid.ColumnAt(x) != kColFire || row < sheet.HeaderRows()) return;
    if (!HasName(row) || sheet.IsEmpty(row, kColAction)) return;
    pressedRow_ = row;
    RepaintFire(row);
    if (RowKind(row) > 0) FireRow(row);
}

void CAsynchPage::MouseUp(CStimSheet&, int, int, int, int) {
    if (pressedRow_ < 0) return;
    const int row = pressedRow_;
    pressedRow_ = -1;
    RepaintFire(row);
}

bool CAsynchPage::PressFire(int dataRow) {
    if (!sheet_.HasGrid()) return false;
    const int row = GridRowOfDataRow(dataRow);
    if (row < sheet_.HeaderRows() || row >= sheet_.Rows()) return false;
    return sheet_.Grid().UserClick(row, kColFire);
}

// ---------------------------------------------------------------- firing

bool CAsynchPage::FireRow(int row) {
    const std::string process = ProcessText(row);
    return !process.empty() && Send(process);
}

std::string CAsynchPage::ProcessText(int row) {
    const std::string& pin = sheet_.Text(row, kColPin);
    const std::string& action = sheet_.Text(row, kColAction);
    const std::string& comment = sheet_.Text(row, kColComment);
    const std::string message = MessageLiteralText(comment);
    const long kind = RowKind(row);
    CStringWriter out;

    if (kind == kAsynchDirectMessage) {
        if (comment.empty() || comment == kPacketFileHint || comment == kDirectMessageHint) return {};
        const std::string var =
            "packet_" + pin + "_async_" + "_md_" + std::to_string(++module_.asynchCounters.directMessages);
        out.Line("process is");
        out.Line("variable " + var + " : string := \"" + message + "\";");
        out.Line("begin");
        out.Line("packetin(" + var + ", " + pin + ", false); // new packet");
        out.Line("report \"Asynchronous Stimulus to " + pin + " fired : " + message + "\";");
        out.Line("wait;");
        out.Line("end process;");
        out.Line("");
        return out.Take();
    }

    if (kind == kAsynchFileMessage) {
        CPacketFile* file = PacketFileOf(row);
        if (!file) return {};
        std::vector<std::string> packet = file->NextPacket();
        if (packet.empty()) return {};
        const std::string var =
            "packet_" + pin + "_async_" + "_mf_" + std::to_string(++module_.asynchCounters.fileMessages);
        std::string sent;
        out.Line("process is");
        out.Line("variable " + var + " : string;");
        out.Line("begin");
        for (size_t i = 0; i < packet.size(); ++i) {
            const std::string data = DoubleQuotes(packet[i]);
            out.Line(var + " := \"" + data + "\";");
            out.Line("packetin(" + var + ", " + pin + (i == 0 ? ", false); // new packet" : ", true); // append packet"));
            sent += data + " ";
        }
        out.Line("report \"Asynchronous Stimulus to " + pin + " fired : " + (message.empty() ? sent : message) +
                 "\";");
        out.Line("wait;");
        out.Line("end process;");
        out.Line("");
        return out.Take();
    }

    if (kind <= kAsynchNotReady) return {};
    out.Line("process is");
    out.Line("begin");
    out.Line("report \"Asynchronous Stimulus " + (message.empty() ? action + " " + pin : pin + ": " + message) +
             " fired.\";");
    const std::string width = sheet_.Text(row, kColWidth);
    const std::string units = ReplaceAll(sheet_.Text(row, kColUnits), "cyc", "ic");
    auto pulse = [&](const char* from, const char* to) {
        out.Line(std::string("if ") + pin + " == " + from + " then");
        out.Line(pin + " <= " + to + ";");
        out.Line(WaitForStatement(width, units));
        out.Line(pin + " <= " + from + ";");
        out.Line("end if;");
    };
    if (action == kSetHigh) out.Line(pin + " <= '1';");
    else if (action == kSetLow) out.Line(pin + " <= '0';");
    else if (action == kToggle) out.Line(pin + " <= not " + pin + ";");
    else if (action == kPulseHigh) pulse("'0'", "'1'");
    else if (action == kPulseLow) pulse("'1'", "'0'");
    out.Line("wait;");
    out.Line("end process;");
    return out.Take();
}

bool CAsynchPage::Send(const std::string& process) {
    const std::string text = "testbench for\"" + AsciiLower(module_.device.name) + "\" is\nbegin\n" + process +
                             "end testbench;\n";
    if (const auto dir = module_.ProjectDirectory()) SetCurrentDirectory(*dir);
    const auto ctrl = Controller();
    if (!ctrl || Failed(ctrl->AppendKDX(Widen(text)))) {
        ShowMessage(module_, kErrSend, MsgIcon::Error);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the workbook section

bool CAsynchPage::SaveSection(CTextWriter& out) {
    out.Line(SectionKeyword(Id()));
    if (sheet_.HasGrid()) {
        for (int r = sheet_.HeaderRows(); r < sheet_.Rows() && HasName(r); ++r) {
            const std::string& action = sheet_.Text(r, kColAction);
            const std::string& width = sheet_.Text(r, kColWidth);
            const std::string& units = sheet_.Text(r, kColUnits);
            out.Line("Pin");
            out.Line(sheet_.Text(r, kColPin));
            out.Line(action);
            out.Line(width.empty() ? std::string() : width + " " + units);
            out.Line(sheet_.Text(r, kColComment));
            out.Line(std::to_string(IsPulse(action) ? UnitPosition(units) : -1));
            out.Line("--");
        }
    }
    out.Line("&");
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

    const auto dir = module_.ProjectDirectory();
    CGridBulkUpdate quiet(sheet_.Grid(), false);
    int row = sheet_.HeaderRows();
    std::string line;
    bool more = in.ReadLine(line);
    while (more && line != "&") {
        if (line == "--") {
            more = in.ReadLine(line);
            continue;
        }
        std::string field[5];
        for (auto& f : field)
            if (more) more = in.ReadLine(f);
        const std::string& pin = field[0];
        const std::string& action = field[1];
        const std::string& widthUnits = field[2];
        const std::string& comment = field[3];

        sheet_.EnsureRows(row, kRowGrowth);
        sheet_.SetText(row, kColPin, pin);
        sheet_.SetText(row, kColAction, action);
        if (!widthUnits.empty()) {
            const size_t blank = widthUnits.find(' ');
            sheet_.SetText(row, kColWidth, widthUnits.substr(0, blank));
            sheet_.SetText(row, kColUnits, blank == std::string::npos ? std::string() : widthUnits.substr(blank + 1));
        }
        if (action == kDirectMessage) {
            // An empty message is no message: the row keeps its hint.
            if (!comment.empty() && comment != kDirectMessageHint) {
                SetRowKind(row, kAsynchDirectMessage);
                sheet_.SetText(row, kColComment, comment);
            }
        } else if (action == kFileMessage) {
            if (!comment.empty() && comment != kPacketFileHint) {
                // A name stored relative to the project resolves there; a full path stands.
                const bool absolute = std::filesystem::path(comment).is_absolute();
                const std::string name = dir && !absolute ? FolderPrefix(*dir) + comment : comment;
                SetRowKind(row, kAsynchFileMessage, name);
                sheet_.SetText(row, kColComment, comment);
            }
        } else {
            sheet_.SetText(row, kColComment, comment);
        }
        ++row;
        // The record's closing "--" is skipped as the loop's own; a record that
        // lacks it does not swallow the line after it, nor the section's "&".
        if (more) more = in.ReadLine(line);
    }
    return true;
}

}  // namespace pulsebook
