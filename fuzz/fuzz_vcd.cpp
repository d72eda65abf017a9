// Value Change Dumps: the reader may refuse a dump only with an error that
// names a line of it; a dump it reads must write and read back as it was.
// The same input then goes through the component's import (the first byte
// says whether the device has an instruction-cycle time): a table imported
// in cycles must export into a dump that imports into the same table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "component/vcd_waveforms.h"
#include "files/vcd_file.h"
#include "fuzz/fuzz_session.h"

using namespace pulsebook;

namespace {

// Counts one more than the newlines, so an empty text has one line and "a\n" has two. A reader
// that reports an error at the very end, after the last newline, is therefore still within range.
size_t LineCount(const std::string& text) {
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

// Flattens a dump into one string so that two dumps can be compared and printed. Codes are written
// as their text through dump.codes, so dumps that number the same codes differently still compare
// equal. Notes are not part of the string.
std::string Shown(const CVcdDump& dump) {
    std::string out = dump.date.value_or("-") + "|" + dump.version.value_or("-") + "|";
    for (const std::string& c : dump.comments) out += c + "|";
    out += dump.timescale ? dump.timescale->Text() : "-";
    for (const CVcdVariable& v : dump.variables) {
        out += "\n" + v.type + " " + std::to_string(v.width) + " " + dump.codes[v.code];
        for (const std::string& s : v.scopes) out += " " + s + ".";
        out += v.reference + " " + v.range;
    }
    for (const CVcdChange& c : dump.changes)
        out += "\n#" + std::to_string(c.time) + " " + dump.codes[c.code] + " " + c.value;
    return out + "\nend " + std::to_string(dump.endTime);
}

void CheckReader(const std::string& text) {
    CVcdDump dump;
    try {
        dump = ReadVcd(text);
    } catch (const CVcdError& e) {
        if (e.Line() < 1 || e.Line() > LineCount(text)) fuzz::Broken(std::string("line out of the text: ") + e.what());
        if (std::string(e.what()).rfind("line " + std::to_string(e.Line()) + ": ", 0) != 0)
            fuzz::Broken(std::string("unnamed line: ") + e.what());
        return;
    }
    // Read as a stream, the same dump, change by change.
    struct CCollect : IVcdSink {
        std::vector<CVcdChange> changes;
        void Declarations(const CVcdDump&) override {}
        bool Change(const CVcdChange& c) override {
            changes.push_back(c);
            return true;
        }
    } collect;
    CVcdDump streamed;
    try {
        streamed = ReadVcd(text, collect);
    } catch (const CVcdError& e) {
        fuzz::Broken(std::string("a dump read whole does not read as a stream: ") + e.what());
    }
    // The streaming read delivered its changes to the sink, so they are put into the dump before
    // Shown can compare both readings.
    streamed.changes = std::move(collect.changes);
    if (Shown(streamed) != Shown(dump) || streamed.notes != dump.notes)
        fuzz::Broken("a dump read as a stream is not the dump read whole");
    CStringWriter out;
    WriteVcd(dump, out);
    CVcdDump back;
    try {
        back = ReadVcd(out.Text());
    } catch (const CVcdError& e) {
        fuzz::Broken(std::string("the writer's dump does not read: ") + e.what() + "\n" + out.Text());
    }
    // This comparison covers what Shown prints; notes are compared between the two readings above,
    // not across the writer.
    if (Shown(back) != Shown(dump)) fuzz::Broken("the dump does not read back as it was:\n" + out.Text());
}

// The page's saved text stands for the whole table, so two imports can be compared as strings.
std::string PinRegSection(CModule& module) {
    CStringWriter out;
    module.Page(PageId::PinReg)->SaveSection(out);
    return out.Take();
}

void CheckImport(const std::string& text, bool withCycleTime) {
    // Built on the first call and used again for later inputs.
    static fuzz::CFuzzSession session;
    CModule& module = session.Module();
    const CVcdImportOptions options{.signals = {},
                                    .cyclePs = withCycleTime ? std::optional<uint64_t>(250'000) : std::nullopt};
    CVcdImportReport report;
    if (!ImportVcd(module, text, options, report)) {
        if (report.error.empty()) fuzz::Broken("an import refused without a reason");
        return;
    }
    // Tables in another unit end here; the round trip is for those imported in cycles.
    if (report.unit != "cyc") return;
    // Has to be taken before the second import, which writes into the same module.
    const std::string imported = PinRegSection(module);
    CStringWriter dump;
    std::string error;
    if (!ExportVcd(module, {.cycles = std::nullopt, .cyclePs = options.cyclePs}, dump, error))
        fuzz::Broken("an imported table does not export: " + error);
    CVcdImportReport again;
    // The same options as the first import, and the same cyclePs as the export, so times are
    // converted alike in both directions.
    if (!ImportVcd(module, dump.Text(), options, again))
        fuzz::Broken("an exported dump does not import: " + again.error + "\n" + dump.Text());
    if (PinRegSection(module) != imported)
        fuzz::Broken("the table does not come back through a dump:\n" + imported + "\n" + PinRegSection(module));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte is the option byte, so an empty input has nothing to read. An input of one
    // byte goes on with an empty text.
    if (size == 0) return 0;
    const bool withCycleTime = (data[0] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CheckReader(text);
    CheckImport(text, withCycleTime);
    return 0;
}
