// The Register Injection page: its columns, its trigger rules (on-demand,
// PC-trigger and message registers, and the packet format of message rows),
// the register conflict checked when a row is left, its workbook section and
// its processes. The rules both register pages share are CRegisterPage's.
#include "sheets/injection/injection_page.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include "core/kdx_text.h"
#include "core/labels.h"
#include "core/testbench.h"
#include "files/workbook_file.h"
#include "platform/text.h"
#include "resources/strings.h"
#include "sheet/sheet_texts.h"
#include "sheets/injection/injection_section.h"
#include "sheets/register/register_texts.h"

namespace pulsebook {

namespace {
// One key shared by all the rows NamedWithoutFile picks, so a single count under it tells whether
// any such row exists, whatever its register.
constexpr std::string_view kNoFile = "named";

// The key of a row that injects its register: "N" and the register for rows
// of any trigger but "PC = ", "P", the register, a zero byte and the PC value
// for "PC = " rows. Rows whose file is "Browse for Filename" or empty inject nothing.
std::optional<std::string> InjectionKey(const CGrid& grid, int row) {
    // A grid that has no file column yet gives no key, as the cells below could not be read.
    if (grid.Cols() <= CRegisterPage::kColFile) return std::nullopt;
    const std::string_view file = grid.TextView(row, CRegisterPage::kColFile);
    if (file.empty() || file == kBrowseForFilename) return std::nullopt;
    // The file name is not part of the key: two rows that feed one register from different files
    // still share it.
    return CRegInjectionPage::InjectionKeyOf(grid.TextView(row, CRegisterPage::kColRegister),
                                             grid.TextView(row, CRegisterPage::kColTrigger),
                                             grid.TextView(row, CRegisterPage::kColPcValue));
}

// Rows that name a register but have no file at all.
std::optional<std::string> NamedWithoutFile(const CGrid& grid, int row) {
    if (grid.Cols() <= CRegisterPage::kColFile) return std::nullopt;
    // The placeholder "Browse for Filename" is not empty, so a row that shows it gets a key in
    // neither index.
    if (!grid.TextView(row, CRegisterPage::kColFile).empty() || grid.TextView(row, CRegisterPage::kColRegister).empty())
        return std::nullopt;
    return std::string(kNoFile);
}

using namespace regsheet;

constexpr const char* kCaption = "Register Injection";
constexpr const char* kTriggerList = "Demand|PC = |Message";
constexpr const char* kWrapList = "No|Yes";
constexpr const char* kWrapOn = "Yes";
// Begins with a blank because the register name is put directly before it: "P1 is being used
// already."
constexpr const char* kInUse = " is being used already.";

constexpr CRegisterPageTraits kTraits = {
    CRegInjectionPage::kGridId,
    CRegInjectionPage::kColFormat,
    CRegInjectionPage::kColComment,
    kKindInjection,
    &CSignalCatalog::combinedInjection,
    IDS_TIPS_INJECTION,
    true,
};

// Seconds since 1970 of the clock that stamps file headers, so that a run
// with SOURCE_DATE_EPOCH set writes the same seeds every time.
uint32_t TimeSeed(IUiServices* ui) {
    namespace chr = std::chrono;
    // The clock's fields are counted as they stand, with no time zone applied: 1970-01-02 00:01:00
    // gives 86400 + 60 = 86460.
    const LocalTime t = HeaderTime(ui);
    const chr::sys_days date =
        chr::year(t.year) / chr::month(static_cast<unsigned>(t.month)) / chr::day(static_cast<unsigned>(t.day));
    const chr::seconds since =
        date.time_since_epoch() + chr::hours(t.hour) + chr::minutes(t.minute) + chr::seconds(t.second);
    return static_cast<uint32_t>(since.count());
}

}  // namespace

// Each index is given the columns its key function reads. A key function that comes to read
// another column needs that column in its list here too. Both only start to watch the grid in
// DefineColumns.
CRegInjectionPage::CRegInjectionPage(const CSignalCatalog& catalog, const CPageServices& services,
                                     const CPageTable& pages)
    : CRegisterPage({PageId::Injection, kDialogId, kCaption, kHelpTopic}, kTraits, catalog, services, pages),
      ownRandom_(TimeSeed(services.ui)),
      random_(&ownRandom_),
      injected_(kFirstDataRow, {kColRegister, kColTrigger, kColPcValue, kColFile}, InjectionKey),
      withoutFile_(kFirstDataRow, {kColRegister, kColFile}, NamedWithoutFile) {}

std::string CRegInjectionPage::MigrationMessage(std::string_view reg) {
    return std::string(reg) +
           " no longer supports \"On-demand\" style stimulus\n"
           "in the Register Injection tab. The trigger field has been\n"
           "modified to \"Message\" for you.\n"
           "\n"
           "Please make sure the data file is in packet format.\n"
           "For more information, please consult the documentation.";
}

// ---------------------------------------------------------------- the sheet

std::string CRegInjectionPage::InjectionKeyOf(std::string_view reg, std::string_view trigger, std::string_view pc) {
    // The first letter keeps the two sorts of row apart, and the zero byte marks where the
    // register ends: "R1" at PC "23" and "R12" at PC "3" would otherwise both give "PR123". For a
    // trigger other than "PC = " the `pc` argument is ignored, so a leftover PC value does not
    // split the rows of one register.
    std::string key(trigger == kPcTrigger ? "P" : "N");
    key += reg;
    if (trigger == kPcTrigger) {
        key += '\0';
        key += pc;
    }
    return key;
}

// The order of the entries makes the column numbers, so it must agree with the header's enum: Wrap
// is the seventh entry and kColWrap is 6. The c_str() pointers come from temporary strings that
// live until this statement ends, and are not valid after it.
void CRegInjectionPage::DefineColumns() {
    sheet_.DefineColumns({
        {LoadString(IDS_LABEL_TITLE).c_str(), 800},
        {LoadString(IDS_INJ_REGVAR_TITLE).c_str(), 900, RegisterListText().c_str()},
        {"Trigger", 800, kTriggerList},
        {"PC Value", 800},
        {"Width", 550},
        {LoadString(IDS_INJ_DATAFILE_TITLE).c_str(), 1550, kBrowseButtonList},
        {LoadString(IDS_INJ_WRAP_TITLE).c_str(), 620, kWrapList},
        {LoadString(IDS_INJ_FORMAT_TITLE).c_str(), 650, kFormatList},
        {"Comments", 1000},
    });
    // The columns exist from here on: the indexes watch the grid.
    injected_.Watch(Grid());
    withoutFile_.Watch(Grid());
}

// A new row starts with the same Wrap value that OwnCellRule falls back on.
void CRegInjectionPage::FillNewRow(int row) { Grid().SetText(row, kColWrap, kWrapOn); }

// The list belongs to the whole column, not to one row, so PrepareOwnEditor sets it again for the
// row's register each time a Format cell is prepared.
void CRegInjectionPage::SetFormatList(const char* list) { Grid().SetColumnList(kColFormat, list); }

// ---------------------------------------------------------------- editing rules

std::string CRegInjectionPage::TriggerList(std::string_view reg) const {
    // Each entry brings its own bar: a register of the on-demand and PC-trigger kinds gives
    // "Demand|PC = |". A name of no known kind that matches no variable gives an empty list.
    std::string list;
    if (IsOfKind(reg, kKindOnDemand)) list += "Demand|";
    if (IsOfKind(reg, kKindPcTrigger) || (MatchesVariable(reg) && !IsOfKind(reg, kKindInjection))) list += "PC = |";
    if (IsOfKind(reg, kKindMessage)) list += "Message|";
    return list;
}

void CRegInjectionPage::PrepareTriggerEditor(CGrid& grid, int, const std::string& reg) {
    const std::string list = TriggerList(reg);
    grid.SetColumnList(kColTrigger, list);
    grid.SetEditList(list);
}

bool CRegInjectionPage::PrepareOwnEditor(CGrid& grid, int, int col, const std::string& reg) {
    // The result is false for the Format column as well; setting the two lists is all this does.
    if (col != kColFormat) return false;
    const char* list = IsOfKind(reg, kKindMessage) ? kPacketFormatList : kFormatList;
    SetFormatList(list);
    grid.SetEditList(list);
    return false;
}

// Changes a trigger only when the register does not take it; one that fits, or a register of no
// known kind, passes all three steps untouched. Example: a register of the message and PC-trigger
// kinds, but not on-demand, on a "Demand" row is set to "Message" by the first step and then to
// "PC = " by the second, which is how the row ends.
void CRegInjectionPage::CorrectTrigger(int row, const std::string& reg, const std::string& trigger) {
    const bool onDemand = IsOfKind(reg, kKindOnDemand);
    const bool pcTrigger = IsOfKind(reg, kKindPcTrigger);
    const bool message = IsOfKind(reg, kKindMessage);
    const bool injection = IsOfKind(reg, kKindInjection);
    const bool variable = MatchesVariable(reg);
    const bool isDemand = trigger == kDemand;
    const bool isPc = trigger == kPcTrigger;
    const bool isMessage = trigger == kMessage;

    // Each step compares the trigger the row had on entry, so a later step
    // may override an earlier one.
    if (message && ((!onDemand && isDemand) || (!pcTrigger && isPc))) {
        // The PC value goes because it has a meaning for "PC = " rows only, and the format is set
        // because a message register reads its file as packets.
        SetTrigger(row, kMessage, kCodeMessage);
        Grid().SetText(row, kColPcValue, "");
        SetFormatList(kPacketFormatList);
        Grid().SetText(row, kColFormat, kPacketFormat);
    }
    // The PC value is left as it is here, since the new trigger uses it.
    if ((pcTrigger || (variable && !injection)) && ((!onDemand && isDemand) || (!message && isMessage))) {
        SetTrigger(row, kPcTrigger, kCodePc);
        SetFormatList(kFormatList);
    }
    // Being last, this step wins: a register that takes both "Demand" and "PC = " but no messages
    // turns a "Message" row into "Demand".
    if (onDemand && ((!pcTrigger && isPc) || (!message && isMessage))) {
        SetTrigger(row, kDemand, kCodeDemand);
        Grid().SetText(row, kColPcValue, "");
        SetFormatList(kFormatList);
    }
}

// Any text other than "Demand" and "Message", the empty one included, counts as "PC = ".
long CRegInjectionPage::TriggerCodeOf(std::string_view trigger) const {
    if (trigger == kDemand) return kCodeDemand;
    if (trigger == kMessage) return kCodeMessage;
    return kCodePc;
}

bool CRegInjectionPage::RegisterInUse(const std::string& reg, int row) const {
    if (!IsReady()) return false;
    // The PC value is read from the sheet, not passed in, so `row` must already hold the one to
    // check. The trigger of `row` plays no part in the answer.
    const std::string_view pc = Cell(row, kColPcValue);
    // A used row without a file injects too: rows like that (or no register
    // to look for) are rare, and the rows are read for them.
    if (reg.empty() || withoutFile_.CountOthers(kNoFile, row) > 0) {
        // The index leaves out rows with an empty file, so its counts would miss them. This loop
        // skips only the placeholder and therefore finds them.
        const int last = LastUsedRow();
        for (int r = kFirstDataRow; r <= last; ++r) {
            if (r == row || Cell(r, kColRegister) != reg || Cell(r, kColFile) == kBrowseForFilename) continue;
            // With PC value "100" in `row`, another "PC = " row at "200" is no conflict, one at
            // "100" is, and a "Demand" or "Message" row on the register is one at any value.
            if (Cell(r, kColTrigger) != kPcTrigger || Cell(r, kColPcValue) == pc) return true;
        }
        return false;
    }
    // The same test through the index: the empty trigger forms the "N" key, which finds rows of
    // any trigger but "PC = ", and the second key finds "PC = " rows at this very PC value.
    return injected_.CountOthers(InjectionKeyOf(reg, "", ""), row) > 0 ||
           injected_.CountOthers(InjectionKeyOf(reg, kPcTrigger, pc), row) > 0;
}

bool CRegInjectionPage::RowConflicts(int row) {
    const std::string reg(Cell(row, kColRegister));
    if (!RegisterInUse(reg, row)) return false;
    Message(reg + kInUse, MsgIcon::Error);
    return true;
}

CCellVerdict CRegInjectionPage::OwnCellRule(int row, int col, std::string_view text) const {
    // Only Wrap has a rule of its own here. An empty cell is accepted as it is.
    if (col != kColWrap || text.empty() || text == "Yes" || text == "No") return {.written = std::string(text)};
    const bool message = Cell(row, kColTrigger) == kMessage;
    // A different case or blanks around the word are put right without a reason being given: " YES
    // " becomes "Yes".
    if (AsciiLower(TrimBlanks(text)) == "yes" || AsciiLower(TrimBlanks(text)) == "no")
        return {.written = AsciiLower(TrimBlanks(text)) == "yes" ? "Yes" : "No"};
    // The two `asStored` texts follow the generator. A message process stops at the end of its
    // file only for exactly "No", so any other text reads the file again; an injection call passes
    // true only for exactly "Yes", so any other text means no wrap. A change there must be matched
    // here.
    return {.written = kWrapOn,
            .reason = "\"" + std::string(text) + "\" is not Yes or No",
            .asStored = message ? "the testbench reads the packet file again from its start"
                                : "the testbench does not wrap the file"};
}

bool CRegInjectionPage::IsSharedVariable(std::string_view reg) const {
    // A data symbol that the catalog also lists for injection counts as a register, not as a
    // variable.
    return IsDataSymbol(catalog_, reg) && !IsOfKind(reg, kKindInjection);
}

// ---------------------------------------------------------------- generation and the workbook file

CInjectionSnapshot CRegInjectionPage::Snapshot(bool withFacts) const {
    // The rows hold views into the grid's cells, so a snapshot must be used up before the grid
    // changes. A page that is not ready gives an empty one.
    CInjectionSnapshot snapshot;
    if (!IsReady()) return snapshot;
    const int last = LastUsedRow();
    snapshot.rows.reserve(static_cast<size_t>(last));
    for (int r = kFirstDataRow; r <= last; ++r) {
        // Filled by position, and all nine texts have the same type, so a swapped pair would still
        // compile. Wrap stands before Format here, while the workbook section writes Format first.
        CInjectionRow row{
            Cell(r, kColLabel), Cell(r, kColRegister), Cell(r, kColTrigger), Cell(r, kColPcValue), Cell(r, kColWidth),
            Cell(r, kColFile),  Cell(r, kColWrap),     Cell(r, kColFormat),  Cell(r, kColComment), {}};
        // The generator skips rows that still show the placeholder, so nothing is resolved for
        // them.
        if (withFacts && row.file != kBrowseForFilename) row.facts = ResolveFacts(row.reg, row.pcValue);
        snapshot.rows.push_back(std::move(row));
    }
    return snapshot;
}

bool CRegInjectionPage::GenerateKDX(CTextWriter& out, int level) {
    if (!IsReady()) return false;
    // Drawing seeds moves the sequence on. With two message processes a run takes four numbers,
    // and the next run of the same page starts at the fifth, so its seeds differ unless
    // SetRandomSource supplies others.
    GenerateInjectionKDX(Snapshot(true), *random_, out, level);
    return true;
}

namespace {

// A file a process will read: a relative name resolves in the project.
bool CanOpen(const CPageServices& services, std::string_view name) {
    const std::string path = services.ResolveInProject(std::string(name));
    std::error_code ec;
    // Rules out directories, which some platforms let a stream open. With `ec` a failed lookup
    // gives false instead of an exception.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    return in.is_open();
}

}  // namespace

std::vector<CFinding> CRegInjectionPage::Findings() const {
    const std::string section = SectionName(PageId::Injection);
    // Only the file and the trigger are looked at below, so the facts are not resolved.
    const CInjectionSnapshot s = Snapshot(false);
    std::vector<CFinding> findings;
    for (size_t r = 0; r < s.rows.size(); ++r) {
        const CInjectionRow& row = s.rows[r];
        // Tested first because the placeholder is no file name and must not be looked up as one.
        if (row.file == kBrowseForFilename)
            findings.push_back({.section = section,
                                .place = FindingPlace::Row,
                                .number = r + 1,
                                .kind = finding_kind::kNotReady,
                                .message = "not ready: no file is chosen; the testbench leaves the row out"});
        else if (!CanOpen(services_, row.file))
            findings.push_back(
                {.section = section,
                 .place = FindingPlace::Row,
                 .number = r + 1,
                 .kind = finding_kind::kFileNotFound,
                 .message = std::string(row.trigger == kMessage ? "the packet file \"" : "the data file \"") +
                            std::string(row.file) + "\" cannot be opened"});
    }
    // The findings about cells follow those about files, so the list as a whole is not in row
    // order.
    std::vector<CFinding> cells = CellFindings(section);
    findings.insert(findings.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
    return findings;
}

std::vector<CProcessName> CRegInjectionPage::ProcessNames() const {
    return RegisterProcessNames(Snapshot(false).rows, SectionName(PageId::Injection));
}

bool CRegInjectionPage::SaveSection(CTextWriter& out) {
    // A page that is not ready still writes a complete section, just the keyword and "&", and the
    // result is true in that case too.
    WriteInjectionSection(Snapshot(false), out);
    return true;
}

bool CRegInjectionPage::LoadSection(CLineReader& in, SectionLayout layout) {
    if (!IsReady()) return false;
    // The default width serves the layouts that store no Width line; the list of message registers
    // is needed for the layout whose "Demand" rows may have to become "Message" rows.
    const CInjectionReadFacts facts{catalog_.device.defaultWidthText, &catalog_.Signals(kKindMessage)};
    auto records = ReadInjectionSection(in, layout, facts);
    // The section is read completely before the sheet is touched, so an unknown layout or a
    // missing keyword leaves the present rows in place.
    if (!records) return false;
    ResetRows(static_cast<int>(records->size()));
    {
        CGrid& grid = Grid();
        // The inner block ends the bulk update before any message is shown below.
        CGridBulkUpdate quiet(grid, true);
        int r = kFirstDataRow;
        for (CInjectionRecord& record : *records) {
            grid.SetText(r, kColLabel, std::move(record.label));
            // Copied, not moved like its neighbours: the migration message below still needs the
            // register's name.
            grid.SetText(r, kColRegister, record.reg);
            grid.SetText(r, kColTrigger, std::move(record.trigger));
            grid.SetText(r, kColPcValue, std::move(record.pcValue));
            grid.SetText(r, kColWidth, std::move(record.width));
            grid.SetText(r, kColFile, std::move(record.file));
            grid.SetText(r, kColWrap, std::move(record.wrap));
            grid.SetText(r, kColFormat, std::move(record.format));
            grid.SetText(r, kColComment, std::move(record.comment));
            // The reader has already worked out the code that goes with the trigger text, a
            // migrated one included, so the two are stored as a pair.
            grid.SetRowData(r, record.code);
            ++r;
        }
    }
    // One message for each migrated row, so a register on two such rows is reported twice.
    for (const CInjectionRecord& record : *records)
        if (record.migrated) Message(MigrationMessage(record.reg), MsgIcon::Information);
    return true;
}

}  // namespace pulsebook
