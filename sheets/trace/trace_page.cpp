// The Register Trace page: its columns, its trigger rules over the on-demand
// and PC-trigger trace registers, its workbook section and its processes. The
// rules both register pages share are CRegisterPage's.
#include "sheets/trace/trace_page.h"

#include "core/labels.h"
#include "files/workbook_file.h"
#include "resources/strings.h"
#include "sheet/sheet_texts.h"
#include "sheets/register/register_texts.h"
#include "sheets/trace/trace_section.h"

namespace pulsebook {

namespace {

using namespace regsheet;

constexpr const char* kCaption = "Register Trace";
// The items are separated by "|". CorrectTrigger and TriggerCodeOf compare whole strings, so the
// trailing space in "PC = " counts.
constexpr const char* kTriggerList = "Demand|PC = ";

// The values are positional, so their order must follow the fields of CRegisterPageTraits.
constexpr CRegisterPageTraits kTraits = {
    CRegTracePage::kGridId,
    CRegTracePage::kColFormat,
    CRegTracePage::kColComment,
    kKindTrace,
    &CSignalCatalog::combinedTrace,
    IDS_TIPS_TRACE,
    false,  // a new trace file may be named
};

}  // namespace

CRegTracePage::CRegTracePage(const CSignalCatalog& catalog, const CPageServices& services, const CPageTable& pages)
    : CRegisterPage({PageId::Trace, kDialogId, kCaption, kHelpTopic}, kTraits, catalog, services, pages) {}

// ---------------------------------------------------------------- the sheet

void CRegTracePage::DefineColumns() {
    // The kCol constants address these columns by position, so moving or inserting one means
    // changing them too. The c_str() pointers come from temporaries and are good only until this
    // statement ends.
    sheet_.DefineColumns({
        {LoadString(IDS_LABEL_TITLE).c_str(), 800},
        {LoadString(IDS_TRACE_REGVAR_TITLE).c_str(), 900, RegisterListText().c_str()},
        {LoadString(IDS_TRACE_TRIGGER_TITLE).c_str(), 800, kTriggerList},
        {"PC Value", 800},
        {"Width", 550},
        {LoadString(IDS_TRACE_FILE_TITLE).c_str(), 1550, kBrowseButtonList},
        {LoadString(IDS_TRACE_FORMAT_TITLE).c_str(), 650, kFormatList},
        {"Comments", 1500},
    });
}

// ---------------------------------------------------------------- editing rules

std::string CRegTracePage::TriggerList(std::string_view reg) const {
    // A register of both kinds gets the full list and one of a single kind gets just its own
    // trigger. A variable counts as a PC-trigger register, unless it is on-demand only, because
    // that test comes first.
    const bool onDemand = IsOfKind(reg, kKindOnDemandTrace);
    const bool pcTrigger = IsOfKind(reg, kKindPcTriggerTrace);
    if (onDemand && pcTrigger) return kTriggerList;
    if (onDemand) return kDemand;
    if (pcTrigger || MatchesVariable(reg)) return kPcTrigger;
    return {};
}

// Narrows the choices to what the row's register allows, both in the column and in the editor now
// open.
void CRegTracePage::PrepareTriggerEditor(CGrid& grid, int, const std::string& reg) {
    const std::string list = TriggerList(reg);
    if (list.empty()) return;  // the list the column has stays
    grid.SetColumnList(kColTrigger, list);
    grid.SetEditList(list);
}

// Brings a trigger into line with the row's register, by the same kinds TriggerList offers. A
// trigger that fits is left alone.
void CRegTracePage::CorrectTrigger(int row, const std::string& reg, const std::string& trigger) {
    const bool onDemand = IsOfKind(reg, kKindOnDemandTrace);
    const bool pcTrigger = IsOfKind(reg, kKindPcTriggerTrace);
    const bool injection = IsOfKind(reg, kKindInjection);
    const bool variable = MatchesVariable(reg);
    // An on-demand-only register cannot wait on a PC, so "PC = " turns into "Demand" and the PC
    // value, now meaningless, is emptied.
    if (onDemand && !pcTrigger && trigger == kPcTrigger) {
        SetTrigger(row, kDemand, kCodeDemand);
        Grid().SetText(row, kColPcValue, "");
    }
    // "Demand" survives without on-demand support only for a register whose sole match is the
    // injection kind. A name that matches nothing has injection false, so it also goes to "PC = ";
    // its PC value cell is not touched here.
    if (!onDemand && (pcTrigger || variable || !injection) && trigger == kDemand) SetTrigger(row, kPcTrigger, kCodePc);
}

// Anything but an exact "Demand", an empty cell included, gets the PC code.
long CRegTracePage::TriggerCodeOf(std::string_view trigger) const { return trigger == kDemand ? kCodeDemand : kCodePc; }

bool CRegTracePage::IsSharedVariable(std::string_view reg) const { return IsDataSymbol(catalog_, reg); }

// ---------------------------------------------------------------- generation and the workbook file

CTraceSnapshot CRegTracePage::Snapshot(bool withFacts) const {
    // The rows hold views into the grid's cells, so a snapshot must be used before those cells
    // change. A page that is not ready gives an empty one.
    CTraceSnapshot snapshot;
    if (!IsReady()) return snapshot;
    const int last = LastUsedRow();
    snapshot.rows.reserve(static_cast<size_t>(last));
    for (int r = kFirstDataRow; r <= last; ++r) {
        CTraceRow row{Cell(r, kColLabel),   Cell(r, kColRegister), Cell(r, kColTrigger),
                      Cell(r, kColPcValue), Cell(r, kColWidth),    Cell(r, kColFile),
                      Cell(r, kColFormat),  Cell(r, kColComment),  {}};
        // The generator skips rows with no file chosen, so their facts stay at the defaults and
        // the lookup is saved.
        if (withFacts && row.file != kBrowseForFilename) row.facts = ResolveFacts(row.reg, row.pcValue);
        snapshot.rows.push_back(std::move(row));
    }
    return snapshot;
}

bool CRegTracePage::GenerateKDX(CTextWriter& out, int level) {
    if (!IsReady()) return false;
    GenerateTraceKDX(Snapshot(true), out, level);
    return true;
}

std::vector<CFinding> CRegTracePage::Findings() const {
    const std::string section = SectionName(PageId::Trace);
    const CTraceSnapshot s = Snapshot(false);
    std::vector<CFinding> findings;
    // Findings count rows from 1: the third used row has r = 2 and is reported as number 3.
    for (size_t r = 0; r < s.rows.size(); ++r)
        if (s.rows[r].file == kBrowseForFilename)
            findings.push_back({.section = section,
                                .place = FindingPlace::Row,
                                .number = r + 1,
                                .kind = finding_kind::kNotReady,
                                .message = "not ready: no file is chosen; the testbench leaves the row out"});
    std::vector<CFinding> cells = CellFindings(section);
    findings.insert(findings.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
    return findings;
}

std::vector<CProcessName> CRegTracePage::ProcessNames() const {
    return RegisterProcessNames(Snapshot(false).rows, SectionName(PageId::Trace));
}

// Unlike GenerateKDX this does not fail on a page that is not ready; the section is then written
// from an empty snapshot.
bool CRegTracePage::SaveSection(CTextWriter& out) {
    WriteTraceSection(Snapshot(false), out);
    return true;
}

bool CRegTracePage::LoadSection(CLineReader& in, SectionLayout layout) {
    if (!IsReady()) return false;
    auto records = ReadTraceSection(in, layout, catalog_.device.defaultWidthText);
    // Reading comes before ResetRows, so a section that cannot be read leaves the present rows as
    // they were.
    if (!records) return false;
    ResetRows(static_cast<int>(records->size()));
    CGrid& grid = Grid();
    CGridBulkUpdate quiet(grid, true);
    int r = kFirstDataRow;
    for (CTraceRecord& record : *records) {
        grid.SetText(r, kColLabel, std::move(record.label));
        grid.SetText(r, kColRegister, std::move(record.reg));
        grid.SetText(r, kColTrigger, std::move(record.trigger));
        grid.SetText(r, kColPcValue, std::move(record.pcValue));
        grid.SetText(r, kColWidth, std::move(record.width));
        grid.SetText(r, kColFile, std::move(record.file));
        grid.SetText(r, kColFormat, std::move(record.format));
        grid.SetText(r, kColComment, std::move(record.comment));
        // The trigger code is kept as the row's data, taken from the record rather than worked out
        // again from the trigger text.
        grid.SetRowData(r, record.code);
        ++r;
    }
    return true;
}

}  // namespace pulsebook
