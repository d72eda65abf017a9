#pragma once
// What the generators of the two register pages share: the register and PC
// value operands of a row, the mode word of a format code, and the process
// frame around one call.
//
// Everything here is text to text. What the host or the program's symbols
// say about a row (is its register one of the page's registers, a program
// variable, an address the host names an SFR for?) is resolved by the page
// before generating and handed over as CRegisterFacts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/finding.h"
#include "core/text_io.h"
#include "sheet/sheet_texts.h"

namespace pulsebook {

// What the page found out about a row's Reg / Var and PC Value texts.
struct CRegisterFacts {
    enum class Kind : uint8_t {
        PageRegister,  // one of the page's registers: stays, an SFR row
        DataSymbol,    // a program variable: stays, not an SFR row
        SfrAtAddress,  // a data address the host names an SFR for: that name, an SFR row
        Address,       // a data address without SFR: written as a hex literal
    };
    Kind kind = Kind::Address;
    std::string sfrName;          // for SfrAtAddress
    bool pcIsCodeSymbol = false;  // the PC Value ("0" when empty) is one of the program's code labels

    bool IsSfrRow() const { return kind == Kind::PageRegister || kind == Kind::SfrAtAddress; }
};

// A Label or Comments cell as a process line holds it: carriage returns and
// line feeds dropped, the "(optional)" placeholder read as empty.
std::string CleanCellText(std::string_view text);

// The names the rows' processes take, in row order: the label of each
// labelled row whose file is chosen (a row without a file makes no process,
// one without a label a process of no name).
template <class TRow>
std::vector<CProcessName> RegisterProcessNames(const std::vector<TRow>& rows, const std::string& section) {
    std::vector<CProcessName> names;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].file == kBrowseForFilename) continue;
        std::string label = CleanCellText(rows[r].label);
        if (!label.empty()) names.push_back({.name = std::move(label), .section = section, .number = r + 1});
    }
    return names;
}

// The register as the call names it: the name itself, the host's SFR name,
// or 16#address#.
std::string RegisterOperand(std::string_view reg, const CRegisterFacts& facts);
// The PC value as the call names it: a code label as it stands, an address
// as 16#address# ("0" when the cell is empty).
std::string PcOperand(std::string_view pcValue, bool codeSymbol);
// The mode word of a format code: binary_mode, hex_mode, formatted_mode, or
// dec_mode for any other code.
std::string_view ModeOf(std::string_view format);

inline bool Contains(std::string_view text, std::string_view part) { return text.find(part) != text.npos; }

// One row's process: the comment line (`comment`, or `fallbackComment` when
// it is empty), the (labelled) process frame around `call` and its closing
// "wait;", and an empty line.
void WriteCallProcess(CLineBuffer& out, int level, std::string_view label, std::string_view comment,
                      std::string_view fallbackComment, std::string_view call);

}  // namespace pulsebook
