// Labels and signal names: label validation and uniqueness, membership in
// the module's name lists, and the normalisation of typed addresses and
// register names against the device.
//
// The membership tests only forward to the lists, whose indexes answer as
// the whole-item search in the joined text would. Typed hex numbers are read
// into 64 bits and saturated, so an overlong address lands on the top of the
// range instead of wrapping round to its bottom.
#include "core/labels.h"

#include <cstdint>
#include <limits>

#include "core/module.h"
#include "core/notation.h"
#include "host/interfaces.h"
#include "host/port_register.h"
#include "platform/text.h"
#include "platform/ui/ui_services.h"

namespace pulsebook {

namespace {

constexpr const char* kMsgLabelCharacters = "A label can use only letters, digits, and underline characters.";
constexpr const char* kMsgLabelReserved = "A label may not be a KDX reserved word.";
constexpr const char* kMsgLabelStart = "A label must start with an alphabetic character.";
constexpr const char* kMsgLabelEnd = "A label may not end with an underline character.";
constexpr const char* kMsgLabelDoubleUnderline = "A label may not include two successive underline characters.";
constexpr const char* kMsgLabelInUse = "This label is already being used.";

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsLabelChar(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hex digits from the start up to the first other character; no digits is 0.
uint32_t ReadHexAddress(std::string_view text) {
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    uint64_t value = 0;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d < 0) break;
        value = value * 16 + static_cast<uint64_t>(d);
        if (value > kMax) return static_cast<uint32_t>(kMax);
    }
    return static_cast<uint32_t>(value);
}

// A hex value as a signed 32-bit number: blanks, an optional sign, digits.
// Only its low bits are used, so it is read modulo 2^32.
uint32_t ReadHexValue(std::string_view text) {
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    uint32_t value = 0;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d < 0) break;
        value = value * 16 + static_cast<uint32_t>(d);
    }
    return negative ? 0u - value : value;
}

std::string UpperHex(uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    return text;
}

bool SfrNameAt(const CSignalCatalog& module, uint32_t address, std::string& name) {
    if (!module.stimCtrl) return false;
    std::u16string wide;
    if (Failed(module.stimCtrl->GetSFRName(address, wide))) return false;
    name = Narrow(wide);
    return true;
}

bool IsReservedWord(const CSignalCatalog& module, const std::string& label) {
    if (!module.stimCtrl) return false;
    int reserved = 0;
    return Succeeded(module.stimCtrl->IsKDXReservedWord(Widen(label), reserved)) && reserved != 0;
}

}  // namespace

// ---- labels -------------------------------------------------------------

namespace {

// What the label rule makes of a text: the label cut at its first character
// a label may not hold, and the first rule the cut label breaks.
struct CLabelOutcome {
    bool badFirst = false;  // the first character is no label character: a warning first
    std::string cut;
    const char* error = nullptr;
};

CLabelOutcome JudgeLabel(const CSignalCatalog& catalog, std::string_view label) {
    CLabelOutcome o;
    o.badFirst = !label.empty() && !IsLabelChar(label[0]);
    size_t run = 0;
    while (run < label.size() && IsLabelChar(label[run])) ++run;
    o.cut = std::string(label.substr(0, run));
    if (IsReservedWord(catalog, o.cut))
        o.error = kMsgLabelReserved;
    else if (o.cut.empty() || !IsLetter(o.cut[0]))
        o.error = kMsgLabelStart;
    else if (o.cut.back() == '_')
        o.error = kMsgLabelEnd;
    else if (o.cut.find("__") != std::string::npos)
        o.error = kMsgLabelDoubleUnderline;
    return o;
}

// A box's sentence as part of a reason: "a label must ..." without its full stop.
std::string AsClause(std::string_view sentence) {
    std::string clause(sentence);
    if (!clause.empty() && clause.back() == '.') clause.pop_back();
    if (!clause.empty() && clause[0] >= 'A' && clause[0] <= 'Z') clause[0] = static_cast<char>(clause[0] - 'A' + 'a');
    return clause;
}

}  // namespace

bool ValidateLabel(const CSignalCatalog& catalog, const CPageServices& services, std::string& label) {
    const CLabelOutcome o = JudgeLabel(catalog, label);
    if (o.badFirst) ShowMessage(services, kMsgLabelCharacters, MsgIcon::Exclamation);
    if (o.error) {
        ShowMessage(services, o.error, MsgIcon::Error);
        return false;
    }
    label = o.cut;
    return true;
}

CCellVerdict LabelRule(const CSignalCatalog& catalog, std::string_view typed) {
    if (typed.empty()) return {};
    const CLabelOutcome o = JudgeLabel(catalog, typed);
    const std::string quoted = "\"" + std::string(typed) + "\"";
    // The testbench names the process with the label as it stands.
    const char* asStored = "the testbench writes it as it stands";
    if (o.error) return {.reason = quoted + " is not a label: " + AsClause(o.error), .asStored = asStored};
    if (o.cut == typed) return {.written = o.cut};
    return {.written = o.cut,
            .reason = quoted + " is cut to " + o.cut + ": " + AsClause(kMsgLabelCharacters),
            .asStored = asStored};
}

bool IsLabelUsedElsewhere(const CPageTable& module, const std::string& label, PageId caller) {
    for (PageId id : {PageId::Clock, PageId::Injection, PageId::Trace}) {
        if (id == caller) continue;
        const IStimPage* page = module.Page(id);
        if (page && page->IsLabelUsed(label, -1)) return true;
    }
    return false;
}

void ShowLabelInUse(const CPageServices& module) { ShowMessage(module, kMsgLabelInUse, MsgIcon::Error); }

void ShowLabelInUse(const CPageServices& module, const CPageTable& pages, const std::string& label, PageId caller,
                    int row) {
    // The calling page first (its other rows), then the pages that share its labels.
    std::string text = kMsgLabelInUse;
    for (PageId id : {caller, PageId::Clock, PageId::Injection, PageId::Trace}) {
        const IStimPage* page = pages.Page(id);
        const int at = page ? page->LabelRow(label, id == caller ? row : -1) : -1;
        if (at < 0) continue;
        text +=
            " It is the label of row " + std::to_string(at - page->HeaderRows() + 1) + " of " + page->Caption() + ".";
        break;
    }
    ShowMessage(module, text, MsgIcon::Error);
}

// ---- name lists ---------------------------------------------------------

bool IsSignalOfKind(std::string_view name, const CSignalList& list) { return list.Contains(name); }
bool IsSignalOfKind(std::string_view name, const CCombinedList& list) { return list.Contains(name); }
bool IsSignalOfKind(const CSignalCatalog& module, std::string_view name, unsigned kind) {
    return module.Signals(kind).Contains(name);
}

bool IsCodeSymbol(const CSignalCatalog& module, std::string_view name) { return module.codeSymbols.Contains(name); }
bool IsDataSymbol(const CSignalCatalog& module, std::string_view name) { return module.dataSymbols.Contains(name); }
bool MatchesDataSymbol(const CSignalCatalog& module, std::string_view name) {
    return module.dataSymbols.MatchesSuffix(name);
}

// ---- addresses and registers --------------------------------------------

void NormalizeProgramAddress(const CSignalCatalog& module, std::string& address) {
    if (IsCodeSymbol(module, address)) return;
    const CDeviceData& d = module.device;
    const std::string_view trimmed = TrimBlanks(address);
    const uint32_t value = ReadHexAddress(trimmed);
    // Only an address outside the range is replaced by the number; inside it
    // the typed text keeps its places, so "1g" is 0010 and a symbol that the
    // program lost is read as the hex digits it holds. A cleared cell that
    // needs no raising stays clear: rows whose trigger takes no PC keep that
    // cell empty, and "0000" would read as an address.
    std::string text = value < d.programLow    ? UpperHex(d.programLow)
                       : value > d.programHigh ? UpperHex(d.programHigh)
                                               : std::string(trimmed);
    PlaceHexDigits(text, d.programDigits);
    address = std::move(text);
}

CCellVerdict ProgramAddressRule(const CSignalCatalog& module, std::string_view typed) {
    CCellVerdict v{.written = std::string(typed)};
    NormalizeProgramAddress(module, v.written);
    const std::string_view trimmed = TrimBlanks(typed);
    if (trimmed.empty() || IsCodeSymbol(module, typed)) return v;
    const std::string quoted = "\"" + std::string(typed) + "\"";
    const CDeviceData& d = module.device;
    const uint32_t value = ReadHexAddress(trimmed);
    if (trimmed.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
        v.reason = quoted + " is neither a program symbol nor a hex address";
    else if (value < d.programLow || value > d.programHigh)
        v.reason = quoted + " is outside the program memory";
    else if (trimmed.size() > d.programDigits && trimmed.find_first_not_of('0') < trimmed.size() - d.programDigits)
        v.reason = quoted + " has more than the " + std::to_string(d.programDigits) + " hex digits of an address";
    if (v.Tells()) v.asStored = "the testbench writes it as it stands";
    return v;
}

void NormalizeRegisterEntry(const CSignalCatalog& module, std::string& entry, const CCombinedList& combined,
                            const CSignalList& registers) {
    if (IsSignalOfKind(entry, combined)) return;
    const CDeviceData& d = module.device;
    uint32_t value = ReadHexAddress(TrimBlanks(entry));
    if (value < d.dataLow) value = d.dataLow;
    if (value > d.dataHigh) value = d.dataHigh;

    std::string sfr;
    if (SfrNameAt(module, value, sfr)) {
        entry = IsSignalOfKind(sfr, registers) ? sfr : registers.First();
        return;
    }
    std::string text = UpperHex(value);
    NormalizeHexDigits(text, d.dataDigits);
    entry = std::move(text);
}

bool SfrNameOfAddress(const CSignalCatalog& module, std::string_view address, std::string& name) {
    return SfrNameAt(module, ReadHexAddress(address), name);
}

void AppendPortRegisterBits(std::string& out, std::string_view value) {
    const uint32_t bits = ReadHexValue(value);
    for (int i = 15; i >= 0; --i) out += bits & (1u << i) ? '1' : '0';
}

bool RewritePortRegister(std::string& name, std::string& value) {
    std::string field;
    if (name.empty() || !PortRegisterField(name, field)) return false;
    std::string binary;
    AppendPortRegisterBits(binary, value);
    name = std::move(field);
    value = std::move(binary);
    return true;
}

bool WritesPortField(const CSignalCatalog& module, std::string_view name) {
    std::string field;
    if (name.empty() || !PortRegisterField(name, field)) return false;
    return LookupSignal(module, field) || !LookupSignal(module, name);
}

std::optional<CPortFieldValue> PortFieldValue(const CSignalCatalog& module, std::string_view name,
                                              std::string_view value) {
    if (!WritesPortField(module, name)) return std::nullopt;
    std::string field(name), bits(TrimBlanks(value));
    RewritePortRegister(field, bits);
    const auto type = LookupSignal(module, field);
    if (!type) return std::nullopt;
    return CPortFieldValue{field, ValueLiteral(type->kind, type->width, bits)};
}

std::optional<CNarrowPortField> NarrowPortField(const CSignalCatalog& module, std::string_view name) {
    std::string field;
    if (!PortRegisterField(name, field)) return std::nullopt;
    const auto registerType = LookupSignal(module, name);
    const auto fieldType = LookupSignal(module, field);
    // A width the host does not give (0) is no width to compare.
    if (!registerType || !fieldType || fieldType->width == 0 || fieldType->width >= registerType->width)
        return std::nullopt;
    return CNarrowPortField{std::move(field), fieldType->width, registerType->width};
}

std::string KindLabel(int kind, int bitCount) {
    if (kind == kPickedRegister) return "Integer";
    if (kind == kPickedBitField) return bitCount != 0 ? "Bit Field (" + std::to_string(bitCount) + ")" : "Bit Field";
    return "Pin";
}

}  // namespace pulsebook
