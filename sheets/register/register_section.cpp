// The record loop and line helpers of the register pages' sections.
#include "sheets/register/register_section.h"

#include "sheets/register/register_texts.h"

namespace pulsebook {

// Within a record the lines are read without testing for "&" or "--", so a later cell holding
// either text stays data. One vector is refilled for every record, so the callback must copy
// whatever it keeps.
void ReadSectionRecords(CLineReader& in, size_t linesAfterLabel,
                        const std::function<void(const std::vector<std::string>&)>& record) {
    std::vector<std::string> lines(linesAfterLabel + 1);
    std::string line;
    while (in.ReadLine(line)) {
        if (line == "&") return;
        if (line == "--") continue;
        lines[0] = std::move(line);
        for (size_t i = 1; i < lines.size(); ++i)
            if (!in.ReadLine(lines[i])) return;
        record(lines);
    }
}

// "PC = 1F0" splits at the blank before "1F0", giving the PC value "1F0". A bare "PC = " ends in
// its last blank, so the PC value is empty.
CTriggerLine SplitTriggerLine(std::string_view line) {
    if (line == regsheet::kDemand) return {regsheet::kDemand, regsheet::kCodeDemand, {}};
    const size_t blank = line.rfind(' ');
    return {regsheet::kPcTrigger, regsheet::kCodePc,
            blank == std::string_view::npos ? std::string() : std::string(line.substr(blank + 1))};
}

void WriteRecordLine(CTextWriter& out, std::string_view cell) {
    if (cell.find('\n') == std::string_view::npos) {
        out.Line(cell);
        return;
    }
    std::string text(cell);
    for (char& c : text)
        if (c == '\n') c = ' ';
    out.Line(text);
}

}  // namespace pulsebook
