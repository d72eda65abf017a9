// The Register Injection generator. Each row's texts are cleaned and its
// operands formed once; the process is then written line by line as the
// simulator reads it. The only thing a process takes from the rows before it
// is its place in the sequence of random seeds: the seeds are drawn first, in
// row order, and the rows are then written in parts that the writer may make
// side by side.
#include "sheets/injection/injection_kdx.h"

#include <string>
#include <vector>

#include "core/text_parts.h"
#include "sheet/sheet_texts.h"
#include "sheets/register/register_texts.h"

namespace pulsebook {

namespace {

using namespace regsheet;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The injection call of a "Demand" or "PC = " row.
std::string InjectionCall(const CInjectionRow& row, const std::string& reg, const std::string& pc) {
    const bool sfr = row.facts.IsSfrRow();
    std::string call = Contains(row.trigger, kPcTrigger) ? (sfr ? "triggerin" : "triggerin_gpr") : "accessin";
    call += "(" + Quoted(row.file) + ", " + std::string(ModeOf(row.format)) + ", " + reg + ", ";
    if (!Contains(row.trigger, kDemand)) call += pc + ", ";
    call += row.wrap == "Yes" ? "true" : "false";
    if (!sfr) call += ", " + std::string(row.width);
    return call + ");";
}

// The process of a "Message" row: it reads the packet file line by line and
// hands each data line to the register, waiting for the register's
// packet-done signal after each; "wait" and "rand" lines pause and start a
// new packet. With Wrap "No" it stops at the end of the file, otherwise it
// starts the file over.
void WriteMessageProcess(CLineBuffer& out, int level, const CInjectionRow& row, const std::string& r,
                         const std::string& label, const std::string& comment, int s1, int s2) {
    const int i = level;
    const std::string file = "data_file_" + r;
    const std::string line = "pkt_line_" + r;
    const std::string status = "status_" + r;
    const std::string waitime = "waitime_" + r;
    const std::string lower = "rand_lower_" + r;
    const std::string upper = "rand_upper_" + r;
    const std::string unit = "rand_unit_" + r;
    const std::string randime = "randime_" + r;
    const std::string seed1 = "rand_seed1_" + r;
    const std::string seed2 = "rand_seed2_" + r;
    const std::string dummy = "dummy_" + r;
    const std::string fresh = "new_packet_" + r;

    out.Line(i, "// " + (comment.empty() ? std::string("Register Injection (message-based)") : comment));
    out.Line(i, (label.empty() ? std::string() : label + ": ") + "process" + " " + "is");
    out.Line(i + 1, "file     " + file + "  : text;");
    out.Line(i + 1, "variable " + line + "   : line;");
    out.Line(i + 1, "variable " + status + "     : file_open_status;");
    out.Line(i + 1, "variable " + std::string("read_ok_") + r + "    : boolean;");
    out.Line(i + 1, "variable " + waitime + "  : time;");
    out.Line(i + 1, "variable " + lower + ",");
    out.Line(i + 1, "         " + upper + " : integer;");
    out.Line(i + 1, "variable " + unit + "  : string;");
    out.Line(i + 1, "variable " + randime + "  : time;");
    out.Line(i + 1, "variable " + seed1 + " : integer := " + std::to_string(s1) + ";");
    out.Line(i + 1, "variable " + seed2 + " : integer := " + std::to_string(s2) + ";");
    out.Line(i + 1, "variable " + std::string("packet_") + r + "     : string;");
    out.Line(i + 1, "variable " + dummy + "      : integer;");
    out.Line(i + 1, "variable " + fresh + " : boolean := true;");
    out.Line(i, "begin");
    out.Line(i + 1, "file_open(" + status + ", " + file + ", " + Quoted(row.file) + ", read_mode);");
    out.Line(i + 1, "if " + status + " == open_ok then");
    out.Line(i + 2, "while endfile(" + file + ") == false loop");
    out.Line(i + 3, "readline(" + file + ", " + line + ");");
    out.Line(i + 3, "// skip empty line and comment line");
    out.Line(i + 3, "if match(" + line + ", \"\") == true then // do nothing");
    out.Line(i + 3, "elsif match(" + line + ", \"//\") == true then // do nothing");
    out.Line(i + 3, "else");
    out.Line(i + 4, "if match(" + line + ", \"wait \") == true then");
    out.Line(i + 5, "read(" + line + ", " + dummy + "); // to consume 'wait' command");
    out.Line(i + 5, "read(" + line + ", " + waitime + ");");
    out.Line(i + 5, "wait for " + waitime + ";");
    out.Line(i + 5, fresh + " := true;");
    out.Line(i + 4, "elsif match(" + line + ", \"rand \") == true then");
    out.Line(i + 5, "read(" + line + ", " + dummy + "); // to consume 'rand' command");
    out.Line(i + 5, "read(" + line + ", " + lower + ");");
    out.Line(i + 5, "read(" + line + ", " + upper + ");");
    out.Line(i + 5, "read(" + line + ", " + unit + ");");
    out.Line(i + 5, "random_time(" + lower + ", " + upper + ", " + unit + ",");
    out.Line(i + 5, "            " + seed1 + ", " + seed2 + ", " + randime + ");");
    out.Line(i + 5, "wait for " + randime + ";");
    out.Line(i + 5, fresh + " := true;");
    out.Line(i + 4, "else");
    out.Line(i + 5, "if " + fresh + " == true then");
    out.Line(i + 6, "packetin(" + line + ", " + r + ", false); // new packet");
    out.Line(i + 6, "wait until " + r + "_packet_done;");
    out.Line(i + 6, fresh + " := false;");
    out.Line(i + 5, "else");
    out.Line(i + 6, "packetin(" + line + ", " + r + ", true); // append to previous");
    out.Line(i + 6, "wait until " + r + "_packet_done;");
    out.Line(i + 5, "end if;");
    out.Line(i + 4, "end if;");
    out.Line(i + 3, "end if;");
    out.Line(i + 2, "end loop;");
    out.Line(i + 1, "else");
    out.Line(i + 2, "file_close(" + file + ");");
    out.Line(i + 2, "wait;");
    out.Line(i + 1, "end if;");
    out.Line(i + 1, "file_close(" + file + ");");
    if (row.wrap == "No") out.Line(i + 1, "wait;");
    out.Line(i, std::string("end") + " " + "process" + (label.empty() ? std::string() : " " + label) + ";");
    out.Line(0, "");
}

bool WritesMessageProcess(const CInjectionRow& row) {
    return row.file != kBrowseForFilename && row.trigger == kMessage;
}

}  // namespace

int CPseudoRandom::Next() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int>((state_ / 65536u) % 32768u);
}

void GenerateInjectionKDX(const CInjectionSnapshot& snapshot, IRandomSource& seeds, CTextWriter& out, int level) {
    // Two seeds per message process, in row order, and the number of message
    // processes before each part: where its seeds start.
    std::vector<int> messageSeeds;
    std::vector<size_t> partSeeds;
    for (size_t r = 0; r < snapshot.rows.size(); ++r) {
        if (r % kItemsPerPart == 0) partSeeds.push_back(messageSeeds.size());
        if (!WritesMessageProcess(snapshot.rows[r])) continue;
        messageSeeds.push_back(seeds.Next());
        messageSeeds.push_back(seeds.Next());
    }
    WriteItemsInParts(out, snapshot.rows.size(), [&](size_t first, size_t last, CLineBuffer& lines) {
        size_t seed = partSeeds[first / kItemsPerPart];
        for (size_t r = first; r < last; ++r) {
            const CInjectionRow& row = snapshot.rows[r];
            if (row.file == kBrowseForFilename) continue;
            const std::string label = CleanCellText(row.label);
            const std::string comment = CleanCellText(row.comment);
            const std::string reg = RegisterOperand(row.reg, row.facts);
            if (WritesMessageProcess(row)) {
                WriteMessageProcess(lines, level, row, reg, label, comment, messageSeeds[seed], messageSeeds[seed + 1]);
                seed += 2;
                continue;
            }
            const std::string pc = PcOperand(row.pcValue, row.facts.pcIsCodeSymbol);
            WriteCallProcess(lines, level, label, comment, "Register Injection", InjectionCall(row, reg, pc));
        }
    });
}

}  // namespace pulsebook
