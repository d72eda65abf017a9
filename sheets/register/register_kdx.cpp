// The shared pieces of the register pages' generators: operands, mode words
// and the frame of a one-call process. Pure text functions.
#include "sheets/register/register_kdx.h"

#include "sheet/sheet_texts.h"

namespace pulsebook {

std::string CleanCellText(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n') clean += c;
    // The comparison comes after the line breaks are dropped, so a placeholder with a line break
    // in or after it is still read as empty.
    if (clean == kOptionalHint) clean.clear();
    return clean;
}

// The address "30" becomes 16#30#, while a page register or a data symbol falls out of the switch
// and keeps its own text.
std::string RegisterOperand(std::string_view reg, const CRegisterFacts& facts) {
    switch (facts.kind) {
        case CRegisterFacts::Kind::SfrAtAddress: return facts.sfrName;
        case CRegisterFacts::Kind::Address: return "16#" + std::string(reg) + "#";
        case CRegisterFacts::Kind::PageRegister:
        case CRegisterFacts::Kind::DataSymbol: break;
    }
    return std::string(reg);
}

std::string PcOperand(std::string_view pcValue, bool codeSymbol) {
    // An empty value becomes "0" before the form is chosen: 16#0# as an address, plain 0 as a code
    // symbol.
    const std::string pc = pcValue.empty() ? std::string("0") : std::string(pcValue);
    return codeSymbol ? pc : "16#" + pc + "#";
}

// The comparison is exact, so "hex" in small letters gives dec_mode.
std::string_view ModeOf(std::string_view format) {
    if (format == "Raw") return "binary_mode";
    if (format == "Hex") return "hex_mode";
    if (format == "KDX") return "formatted_mode";
    return "dec_mode";
}

void WriteCallProcess(CLineBuffer& out, int level, std::string_view label, std::string_view comment,
                      std::string_view fallbackComment, std::string_view call) {
    // With the label L1 the frame reads "L1: process is" and "end process L1;", without one
    // "process is" and "end process;".
    const std::string named = label.empty() ? std::string() : std::string(label) + ": ";
    const std::string closing = label.empty() ? std::string() : " " + std::string(label);
    // The comment must hold no line break, or its rest would stand outside the "//" line.
    // CleanCellText gives such a text.
    out.Line(level, "// " + std::string(comment.empty() ? fallbackComment : comment));
    out.Line(level, named + "process is");
    out.Line(level, "begin");
    out.Line(level + 1, call);
    out.Line(level + 1, "wait;");
    out.Line(level, "end process" + closing + ";");
    out.Line(0, "");
}

}  // namespace pulsebook
