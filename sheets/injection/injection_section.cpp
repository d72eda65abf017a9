// The "## STIMULUSFILE" section: one writer for the current layout, one named
// record reader per layout, and the conversions each older layout needs.
#include "sheets/injection/injection_section.h"

#include "files/workbook_file.h"
#include "sheet/sheet_texts.h"
#include "sheets/register/register_section.h"
#include "sheets/register/register_texts.h"

namespace pulsebook {

namespace {

using namespace regsheet;
using Lines = std::vector<std::string>;

// The trigger codes of the layouts that hold a Trigger line.
long CodeOfTrigger(const std::string& trigger) {
    if (trigger == kDemand) return kCodeDemand;
    if (trigger == kPcTrigger) return kCodePc;
    return kCodeMessage;
}

// Label, Reg / Var, Data Filename, Format, Wrap, one trigger line.
CInjectionRecord ReadTriggerLineRecord(const Lines& l, const CInjectionReadFacts& facts) {
    CTriggerLine trigger = SplitTriggerLine(l[5]);
    CInjectionRecord r{l[0], l[1], trigger.trigger, std::move(trigger.pcValue), facts.defaultWidth, l[2], l[3],
                       l[4], {}};
    r.code = trigger.code;
    return r;
}

// Label, Reg / Var, Trigger, PC Value, Data Filename, Format, Wrap, Comments.
// Message registers no longer take "Demand": such a row becomes a "Message"
// row, and every row on a message register reads its file as packets.
CInjectionRecord ReadDemandOnMessageRecord(const Lines& l, const CInjectionReadFacts& facts) {
    CInjectionRecord r{l[0], l[1], l[2], l[3], facts.defaultWidth, l[4], l[5], l[6], l[7]};
    const bool message = facts.messageRegisters && facts.messageRegisters->Contains(r.reg);
    if (r.trigger == kDemand && message) {
        r.trigger = kMessage;
        r.code = kCodeMessage;
        r.migrated = true;
    } else {
        r.code = r.trigger == kDemand ? kCodeDemand : kCodePc;
    }
    if (message) r.format = kPacketFormat;
    return r;
}

// Label, Reg / Var, Trigger, PC Value, Data Filename, Format, Wrap, Comments.
CInjectionRecord ReadWithoutWidthRecord(const Lines& l, const CInjectionReadFacts& facts) {
    CInjectionRecord r{l[0], l[1], l[2], l[3], facts.defaultWidth, l[4], l[5], l[6], l[7]};
    r.code = CodeOfTrigger(r.trigger);
    return r;
}

// Label, Reg / Var, Trigger, PC Value, Width, Data Filename, Format, Wrap, Comments.
CInjectionRecord ReadCurrentRecord(const Lines& l, const CInjectionReadFacts&) {
    CInjectionRecord r{l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8]};
    r.code = CodeOfTrigger(r.trigger);
    return r;
}

}  // namespace

void WriteInjectionSection(const CInjectionSnapshot& snapshot, CTextWriter& out) {
    out.Line(SectionKeyword(PageId::Injection));
    for (const CInjectionRow& row : snapshot.rows) {
        if (row.file == kBrowseForFilename) continue;
        for (std::string_view cell :
             {row.label, row.reg, row.trigger, row.pcValue, row.width, row.file, row.format, row.wrap, row.comment})
            WriteRecordLine(out, cell);
        out.Line("--");
    }
    out.Line("&");
}

std::optional<std::vector<CInjectionRecord>> ReadInjectionSection(CLineReader& in, SectionLayout layout,
                                                                  const CInjectionReadFacts& facts) {
    using Reader = CInjectionRecord (*)(const Lines&, const CInjectionReadFacts&);
    Reader reader = nullptr;
    size_t lines = 0;
    switch (layout) {
        case SectionLayout::InjectionTriggerLine: reader = ReadTriggerLineRecord, lines = 5; break;
        case SectionLayout::InjectionDemandOnMessage: reader = ReadDemandOnMessageRecord, lines = 7; break;
        case SectionLayout::InjectionWithoutWidth: reader = ReadWithoutWidthRecord, lines = 7; break;
        case SectionLayout::InjectionCurrent: reader = ReadCurrentRecord, lines = 8; break;
        default: return std::nullopt;
    }
    if (!FindSection(in, PageId::Injection)) return std::nullopt;
    std::vector<CInjectionRecord> records;
    ReadSectionRecords(in, lines, [&](const Lines& l) { records.push_back(reader(l, facts)); });
    return records;
}

}  // namespace pulsebook
