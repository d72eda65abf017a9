// The text functions of the core on arbitrary text: the in-memory line reader,
// every function of the time and value notation and of the label and name
// rules, the name lists' membership tests and the attached KDX file a
// conversion merges into. Each is held to what its contract promises where
// that is more than "does not crash": a plain model for the parsers and
// trimmers, a fixed point for every normaliser, a plain text search for the
// lists, agreement between functions that must answer alike.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/labels.h"
#include "core/name_list.h"
#include "core/notation.h"
#include "core/text_io.h"
#include "fuzz/fuzz_session.h"
#include "platform/file_io.h"

using namespace pulsebook;

namespace {

// The empty string counts as no decimal. Callers test this, and a length of at most 10, before
// std::stoull or std::stoll, which would throw on text without digits or on a number out of range.
bool IsDecimal(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

bool Has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// Spelled out rather than taken from isspace, so that the answer depends on no locale and a byte
// above 127, negative where char is signed, is simply no blank.
bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The length must match exactly and lower-case digits fail. With digits at 0 the empty string
// alone passes, which is what a hex field of no digits has to become.
bool IsUpperHex(const std::string& s, size_t digits) {
    return s.size() == digits && s.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// Folds the ASCII letters alone; other bytes of the arbitrary input stay as they are.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// How a count is read, written out plainly: blanks, then digits, saturated.
uint32_t ModelCount(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsBlankChar(text[i])) ++i;
    uint64_t value = 0;
    // Clamping at each digit keeps the next value * 10 + 9 well inside 64 bits, however long the
    // text. "4294967299" reaches 429496729 after nine digits, then 4294967299, which is cut to
    // 4294967295; further digits leave it there. Text with no digit after its blanks, such as
    // "-5", gives 0.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text[i] - '0'), UINT32_MAX);
    return static_cast<uint32_t>(value);
}

void CheckLineReader(const std::string& text, size_t seek) {
    // The model: split at line feeds, one carriage return before each line
    // end dropped, every other one a blank.
    std::vector<std::string> expected;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::replace(line.begin(), line.end(), '\r', ' ');
        expected.push_back(line);
        start = end + 1;
    }
    CLineReader in(text);
    std::string line;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (!in.ReadLine(line) || line != expected[i]) fuzz::Broken("CLineReader: line " + std::to_string(i + 1));
        if (in.LineNumber() != i + 1) fuzz::Broken("CLineReader: line number");
    }
    if (!in.AtEnd() || in.ReadLine(line)) fuzz::Broken("CLineReader: a line after the end");

    in.Seek(seek);
    if (in.Position() > text.size()) fuzz::Broken("CLineReader: seek beyond the end");
    size_t reads = 0;
    while (in.ReadNonEmptyLine(line)) {
        if (line.empty() || Has(line, "\n")) fuzz::Broken("CLineReader: ReadNonEmptyLine");
        if (++reads > text.size()) fuzz::Broken("CLineReader: no progress");
    }
}

void CheckUnits(const std::string& unit, int index) {
    const std::string_view word = UnitWordAt(index);
    // The range test comes before the cast, so a negative or large index never reaches the table;
    // for those the function must answer with an empty word.
    if (word != (index >= 0 && index < 5 ? kUnitListWords[static_cast<size_t>(index)] : ""))
        fuzz::Broken("UnitWordAt(" + std::to_string(index) + ")");
    const std::string legacy = UnitOfLegacyIndex(index);
    // Index 0 is "cyc" whatever the table holds there; 1 to 8 come from the table, and any other
    // index gives an empty word.
    if (legacy != (index == 0 ? "cyc" : index > 0 && index < 9 ? kLegacyUnitWords[static_cast<size_t>(index)] : ""))
        fuzz::Broken("UnitOfLegacyIndex(" + std::to_string(index) + ")");

    const bool hms = IsHmsUnit(unit);
    if (hms != (Lower(unit) == "h:m:s")) fuzz::Broken("IsHmsUnit(\"" + unit + "\")");
    const std::string kdx = KdxUnitWord(unit);
    // For a unit other than H:M:S the word must be in lower case, and it must equal the
    // lower-cased unit exactly when that unit does not contain "cyc". So "MS" has to give "ms",
    // while "cyc" has to give something else. The comparison of two bools with == is the failing
    // case: both true or both false.
    if (hms ? kdx != "sec" : Lower(kdx) != kdx || Has(Lower(unit), "cyc") == (kdx == Lower(unit)))
        fuzz::Broken("KdxUnitWord(\"" + unit + "\") is \"" + kdx + "\"");
    // The rule above says just that a cycle unit changes; here the known units are pinned to their
    // exact words, with "cyc" becoming "ic".
    for (const char* known : {"cyc", "ns", "us", "ms", "sec"})
        if (Lower(unit) == known && kdx != (std::string_view(known) == "cyc" ? "ic" : known))
            fuzz::Broken("KdxUnitWord(\"" + unit + "\")");
}

void CheckTimes(std::string text) {
    if (ParseCount(text) != ModelCount(text)) fuzz::Broken("ParseCount(\"" + text + "\")");
    const std::string_view trimmed = TrimBlanks(text);
    // TrimBlanks must return a view into text itself, or this pointer difference means nothing.
    // For "  5 " lead is 2 and the view has size 1, so the first two characters and the last one
    // must be blanks. An empty result sets lead to the whole size, so that all of the text must
    // prove blank.
    const size_t lead = trimmed.empty() ? text.size() : static_cast<size_t>(trimmed.data() - text.data());
    if (lead + trimmed.size() > text.size() ||
        (!trimmed.empty() && (IsBlankChar(trimmed.front()) || IsBlankChar(trimmed.back()))) ||
        !std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(lead), IsBlankChar) ||
        !std::all_of(text.begin() + static_cast<std::ptrdiff_t>(lead + trimmed.size()), text.end(), IsBlankChar))
        fuzz::Broken("TrimBlanks(\"" + text + "\")");

    std::string seconds = text;
    // Works in place. The flag and the seconds are kept, as the checks of NormalizeHms and
    // KdxTimeCount below compare against them.
    const bool colonTime = HmsToSeconds(seconds);
    if (colonTime) {
        // The order matters: digits alone and at most ten of them make std::stoull unable to
        // throw. Printing the number back and comparing rules out leading zeros.
        if (!IsDecimal(seconds) || seconds.size() > 10 || std::stoull(seconds) > std::numeric_limits<uint32_t>::max() ||
            std::to_string(std::stoull(seconds)) != seconds)
            fuzz::Broken("HmsToSeconds: \"" + seconds + "\" is no 32-bit count");
    } else if (seconds != text) {
        fuzz::Broken("HmsToSeconds changed a refused time");
    }

    std::string hms = text;
    const bool canonicalTime = NormalizeHms(hms);
    if (canonicalTime) {
        std::string again = hms;
        if (!NormalizeHms(again) || again != hms) fuzz::Broken("NormalizeHms: \"" + hms + "\" is not canonical");
        // The total is compared with the seconds of the original text, so normalising may change
        // how a time is written but not how long it is.
        std::string total = hms;
        if (!HmsToSeconds(total) || total != seconds) fuzz::Broken("NormalizeHms changed the time of \"" + text + "\"");
    } else if (hms != text) {
        fuzz::Broken("NormalizeHms changed a refused time");
    }

    std::string decimal = text;
    // There is no refusal here: any text, even an empty one, must come out as a decimal between 0
    // and the largest int32_t.
    NormalizeDecimal(decimal);
    if (!IsDecimal(decimal) || decimal.size() > 10 || std::stoll(decimal) > std::numeric_limits<int32_t>::max())
        fuzz::Broken("NormalizeDecimal: \"" + decimal + "\"");
    if (!IsPlainDecimal(decimal)) fuzz::Broken("NormalizeDecimal: not a fixed point");

    std::string back = text;
    // The argument is the raw text, not a checked count, so whatever stands in the field must
    // still become a time that NormalizeHms accepts and leaves alone.
    SecondsToHms(back);
    std::string canonical = back;
    if (!NormalizeHms(canonical) || canonical != back) fuzz::Broken("SecondsToHms: \"" + back + "\" is not canonical");

    for (const char* unit : {"cyc", "H:M:S", "ms", "us", "ns", "sec"}) {
        const bool hmsUnit = IsHmsUnit(unit);
        // A field takes its unit's notation; a bad colon time takes the fallback.
        std::string field = text;
        NormalizeTimeField(field, unit, "fallback");
        // The expected field is built from the results above: the decimal for a plain unit, the
        // canonical time for H:M:S, or the fallback when NormalizeHms refused the text.
        if (field != (!hmsUnit ? decimal : canonicalTime ? hms : "fallback"))
            fuzz::Broken("NormalizeTimeField(\"" + text + "\", " + unit + ") is \"" + field + "\"");

        // The count of a colon time is its total seconds; any other is read as a count.
        uint32_t count = 7;
        const bool counted = KdxTimeCount(text, unit, count);
        // The seconds were shown above to fit 32 bits, so std::stoul cannot throw. It runs just
        // for a colon time, as otherwise seconds still holds the raw text.
        const uint32_t total = hmsUnit && colonTime ? static_cast<uint32_t>(std::stoul(seconds)) : 0;
        const uint32_t expected = !counted ? 7 : hmsUnit ? total : ParseCount(text);
        if (counted != (!hmsUnit || colonTime) || count != expected)
            fuzz::Broken("KdxTimeCount(\"" + text + "\", " + unit + ")");
        const auto wait = WaitForTime(text, unit);
        // For "12" in "cyc" the count is 12 and the word "ic", so WaitForTime must give "wait for
        // 12 ic;". With H:M:S the count is the total seconds and the word "sec". A time that
        // KdxTimeCount refuses must give no statement.
        const std::string statement = "wait for " + std::to_string(count) + " " + KdxUnitWord(unit) + ";";
        if (wait.has_value() != counted ||
            (wait && (*wait != statement || *wait != WaitForStatement(count, KdxUnitWord(unit)))))
            fuzz::Broken("WaitForTime(\"" + text + "\", " + unit + ")");
    }
    // This form takes the count as text and puts both arguments into the statement unchanged.
    if (WaitForStatement(text, text) != "wait for " + text + " " + text + ";") fuzz::Broken("WaitForStatement");
}

void CheckValues(CModule& module, const std::string& name, const std::string& value, unsigned digits, unsigned kind,
                 unsigned width) {
    // What the host says about a signal decides its column's notation.
    const auto type = LookupSignal(module, name);
    const auto notation = ColumnNotation(module, name);
    const bool binary =
        type && (type->kind == kSignalPin || type->kind == kSignalBit || type->kind == kSignalBitString);
    if (notation.has_value() != (name.empty() || type.has_value()) ||
        (notation && notation->label != (name.empty() ? "(dec)"
                                         : binary     ? "(bin)"
                                                      : "(hex)")))
        fuzz::Broken("ColumnNotation(" + name + ")");

    // A normalised value is a fixed point; true only for a value it left alone.
    std::string first = value;
    if (NormalizeSignalValue(module, name, first) && first != value)
        fuzz::Broken("NormalizeSignalValue(" + name + ") changed a canonical \"" + value + "\"");
    if (!type && first != value && !TrimBlanks(value).empty() && TrimBlanks(value) != "x" && TrimBlanks(value) != "X")
        fuzz::Broken("NormalizeSignalValue(" + name + ") changed the value of an unknown signal");
    std::string second = first;
    NormalizeSignalValue(module, name, second);
    if (second != first) fuzz::Broken("NormalizeSignalValue(" + name + "): \"" + first + "\" then \"" + second + "\"");

    std::string hex = value;
    NormalizeHexDigits(hex, digits);
    if (value.empty() ? !hex.empty() : value == "x" || value == "X" ? hex != "X" : !IsUpperHex(hex, digits))
        fuzz::Broken("NormalizeHexDigits: \"" + hex + "\"");

    // Literals: one quoted bit, B"bits" of the width (at most 16 given), or 16#value#.
    const std::string literal = ValueLiteral(kind, width, value);
    const bool bitKind = kind == kSignalPin || kind == kSignalBit;
    const size_t bits = std::min<size_t>(width, value.size() + 16);
    if (bitKind                    ? literal != "'0'" && literal != "'1'"
        : kind == kSignalBitString ? literal.size() != bits + 3 || literal.compare(0, 2, "B\"") != 0
                                   : literal != "16#" + value + "#")
        fuzz::Broken("ValueLiteral(" + std::to_string(kind) + ", " + std::to_string(width) + ") is " + literal);

    // The Advanced sheet's form answers as the host's answer for the rewritten name does.
    std::string n = name, v = value;
    const std::string advanced = ValueLiteral(module, n, v);
    std::string rn = name, rv = std::string(TrimBlanks(value));
    const bool rewritten = RewritePortRegister(rn, rv);
    const bool fieldForm = rv.size() == 16 && rv.find_first_not_of("01") == std::string::npos && Has(rn, ".");
    if (rewritten ? !fieldForm : rn != name || rv != TrimBlanks(value))
        fuzz::Broken("RewritePortRegister(" + name + "): " + rn + " \"" + rv + "\"");
    const std::string answered = ValueLiteral(LookupSignal(module, rn), IsCodeSymbol(module, rn), rv);
    if (n != rn || v != rv || advanced != answered)
        fuzz::Broken("ValueLiteral(" + name + ", \"" + value + "\"): " + advanced + " but " + answered);
}

void CheckLabelsAndAddresses(CModule& module, const std::string& text, int kind, int bitCount) {
    std::string label = text;
    if (ValidateLabel(module, module, label)) {
        constexpr const char* kLabelChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
        if (label.empty() || label.find_first_not_of(kLabelChars) != std::string::npos)
            fuzz::Broken("ValidateLabel accepted \"" + label + "\"");
    } else if (label != text) {
        fuzz::Broken("ValidateLabel changed a refused label");
    }
    // The session's pages hold no rows, so no label is taken (empty cells hold the empty one).
    for (PageId caller : {PageId::Advanced, PageId::Clock, PageId::Trace})
        if (!text.empty() && IsLabelUsedElsewhere(module, text, caller))
            fuzz::Broken("a label is used on an empty page");

    // A program address is a code symbol, empty, or the range's digit count of hex digits.
    std::string address = text;
    NormalizeProgramAddress(module, address);
    const CDeviceData& d = module.device;
    const auto inProgram = [&d](const std::string& a) {
        return IsUpperHex(a, d.programDigits) && std::stoul(a, nullptr, 16) >= d.programLow &&
               std::stoul(a, nullptr, 16) <= d.programHigh;
    };
    const bool isHex = IsUpperHex(address, d.programDigits);
    if (!(IsCodeSymbol(module, text) ? address == text : address.empty() ? TrimBlanks(text).empty() : isHex))
        fuzz::Broken("NormalizeProgramAddress(\"" + text + "\") is \"" + address + "\"");
    // Written again, an address in the range stays; digits that the typed text
    // kept in their places past the range's end ("9zzz" as 9000) are brought into it.
    std::string again = address;
    NormalizeProgramAddress(module, again);
    if (isHex && !IsCodeSymbol(module, address) ? (inProgram(address) ? again != address : !inProgram(again))
                                                : again != address)
        fuzz::Broken("NormalizeProgramAddress: \"" + address + "\" then \"" + again + "\"");

    // A register entry is an item of the sheet's list, one of its registers, or an address in the data range.
    const CSignalList& registers = module.Signals(kKindInjection);
    std::string entry = text;
    NormalizeRegisterEntry(module, entry, module.combinedInjection, registers);
    const bool inData = IsUpperHex(entry, d.dataDigits) && std::stoul(entry, nullptr, 16) >= d.dataLow &&
                        std::stoul(entry, nullptr, 16) <= d.dataHigh;
    if (IsSignalOfKind(text, module.combinedInjection)
            ? entry != text
            : !inData && !IsSignalOfKind(entry, registers) && entry != registers.First())
        fuzz::Broken("NormalizeRegisterEntry(\"" + text + "\") is \"" + entry + "\"");
    std::string entryAgain = entry;
    NormalizeRegisterEntry(module, entryAgain, module.combinedInjection, registers);
    if (entryAgain != entry) fuzz::Broken("NormalizeRegisterEntry: \"" + entry + "\" then \"" + entryAgain + "\"");

    std::string sfr = "untouched";
    if (!SfrNameOfAddress(module, text, sfr) && sfr != "untouched") fuzz::Broken("SfrNameOfAddress: a name for none");

    // The membership tests answer as the joined texts do.
    const auto wrapped = [&text](const std::string& joined) { return Has(joined, "|" + text + "|"); };
    if (IsCodeSymbol(module, text) != wrapped(module.codeSymbols.Joined()) ||
        IsDataSymbol(module, text) != wrapped(module.dataSymbols.Joined()) ||
        MatchesDataSymbol(module, text) != Has(module.dataSymbols.Joined() + "|", text + "|") ||
        (IsDataSymbol(module, text) && !MatchesDataSymbol(module, text)))
        fuzz::Broken("the symbol tests of \"" + text + "\"");
    for (const auto& [code, list] : module.signalLists) {
        if (IsSignalOfKind(module, text, code) != wrapped("|" + list.Joined() + "|") ||
            IsSignalOfKind(text, list) != IsSignalOfKind(module, text, code))
            fuzz::Broken("IsSignalOfKind(\"" + text + "\", " + std::to_string(code) + ")");
    }
    if (IsSignalOfKind(text, module.combinedTrace) != wrapped("|" + module.combinedTrace.Joined() + "|"))
        fuzz::Broken("IsSignalOfKind(\"" + text + "\", the trace list)");

    const std::string kindLabel = KindLabel(kind, bitCount);
    if (kindLabel != (kind == kPickedRegister   ? "Integer"
                      : kind != kPickedBitField ? "Pin"
                      : bitCount == 0           ? "Bit Field"
                                                : "Bit Field (" + std::to_string(bitCount) + ")"))
        fuzz::Broken("KindLabel(" + std::to_string(kind) + ", " + std::to_string(bitCount) + ")");
}

// The box of a taken label: one error box, titled as every box of the system.
void CheckLabelInUse(fuzz::CFuzzSession& session) {
    // ValidateLabel may already have shown boxes for this input, so the check is on the growth by
    // one and on the last box.
    const size_t before = session.ui.Boxes().size();
    ShowLabelInUse(session.Module());
    const auto& boxes = session.ui.Boxes();
    if (boxes.size() != before + 1 || boxes.back().text != "This label is already being used." ||
        boxes.back().icon != MsgIcon::Error || boxes.back().title != "Stimulus")
        fuzz::Broken("ShowLabelInUse");
}

void CheckNameLists(const std::vector<std::string>& names, const std::string& needle) {
    CSignalList signals;
    CSymbolList symbols;
    // Both lists get the same names in the same order. The names are arbitrary: they may be empty,
    // repeated or contain bars.
    for (const auto& n : names) {
        signals.Append(n);
        symbols.Append(n);
    }
    if (signals.Contains(needle) != Has("|" + signals.Joined() + "|", "|" + needle + "|"))
        fuzz::Broken("CSignalList::Contains(\"" + needle + "\")");
    if (symbols.Contains(needle) != Has(symbols.Joined(), "|" + needle + "|"))
        fuzz::Broken("CSymbolList::Contains(\"" + needle + "\")");
    if (symbols.MatchesSuffix(needle) != Has(symbols.Joined() + "|", needle + "|"))
        fuzz::Broken("CSymbolList::MatchesSuffix(\"" + needle + "\")");
    CCombinedList combined;
    combined.Build(signals, symbols);
    if (combined.Contains(needle) != Has("|" + combined.Joined() + "|", "|" + needle + "|"))
        fuzz::Broken("CCombinedList::Contains(\"" + needle + "\")");
    // Copies must answer as the original (their index points at their own texts).
    CSymbolList copy = symbols;
    if (copy.Contains(needle) != symbols.Contains(needle) ||
        copy.MatchesSuffix(needle) != symbols.MatchesSuffix(needle))
        fuzz::Broken("a copied CSymbolList answers differently");
}

// The model of a merge target's header: its first line that reads
// `testbench for "NAME"` (blanks around the words, any case) names the device.
bool IsTestbenchOf(const std::string& bytes, const std::string& device) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
    std::string lower = text;
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (size_t start = 0; start < lower.size();) {
        size_t end = lower.find('\n', start);
        if (end == std::string::npos) end = lower.size();
        std::string line = lower.substr(start, end - start);
        start = end + 1;
        // Blanks at the end are no part of the name.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        size_t at = 0;
        bool header = true;
        for (const std::string word : {"testbench", "for", "\""}) {
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
            header = header && line.compare(at, word.size(), word) == 0;
            at += word.size();
        }
        if (!header) continue;
        return line.substr(at, line.find('"', at) - at) == device;
    }
    return false;
}

// The attached KDX file that a conversion merges into: kept up to its first
// "end testbench;", whatever else it holds, when it is a testbench of the
// device; any other file is left as it was and the merge fails.
void CheckMergeTarget(fuzz::CFuzzSession& session, const std::string& bytes) {
    static const std::string path = fuzz::ScratchFile("attached.kdx");
    fuzz::WriteScratch(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    CModule& module = session.Module();
    module.workbook.attachedKdxPath = path;
    session.Component().Converter().WriteConverted(module, "src", ".sti", "x\n", 2);
    session.Component().Converter().WriteConverted(module, "src", ".sti", "", 3);
    module.workbook.attachedKdxPath.clear();
    auto merged = ReadWholeFile(path);
    std::string device = module.device.name;
    for (char& c : device) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (!IsTestbenchOf(bytes, device)) {
        if (session.Component().Converter().LastWrite() || !merged || *merged != bytes)
            fuzz::Broken("a file that is no testbench of the device was merged into");
        return;
    }
    if (!merged || !Has(*merged, "\r\n//Merged data from src\r\nx\r\nend testbench;\r\n\r\n"))
        fuzz::Broken("the merged file lacks what was merged");
}

const char* const kNames[] = {"RA0",    "RB4",   "MCLR",  "PORTB.RB", "STATUS.C", "ADCON0.CHS", "LATA.LATA",
                              "PORTB",  "RCREG", "TMR1L", "PORTA",    "TRISB",    "LATC",       "GPIO",
                              "TRISIO", "main",  "count", "",         "RA0.",     "PORTB.RB.X"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Held by a pointer that is not deleted, so the session is not torn down at exit. Its module
    // carries over from one input to the next, so a check that changes the module has to put it
    // back for a failure to be repeatable from its input alone.
    static fuzz::CFuzzSession* session = new fuzz::CFuzzSession();  // one for the whole run
    session->ui.ClearRecords();
    FuzzedDataProvider in(data, size);

    // The range includes std::size(kNames) itself, one past the last name; that value selects the
    // needle as the signal name below. The order of these reads decides which bytes feed which
    // value, so changing it gives saved inputs a new meaning.
    const auto pick = in.ConsumeIntegralInRange<size_t>(0, std::size(kNames));
    const unsigned digits = in.ConsumeIntegralInRange<unsigned>(0, 16);
    // The last choice is drawn before the pick, so its bytes are used up whichever value is taken.
    const unsigned kind = in.PickValueInArray({7u, 100u, 101u, 120u, in.ConsumeIntegral<unsigned>()});
    const unsigned width = in.ConsumeIntegral<unsigned>();
    const int index = in.ConsumeIntegral<int>();
    const size_t seek = in.ConsumeIntegral<size_t>();
    const std::string value = in.ConsumeRandomLengthString(256);
    std::vector<std::string> names;
    for (int i = in.ConsumeIntegralInRange<int>(0, 12); i > 0; --i) names.push_back(in.ConsumeRandomLengthString(16));
    const std::string needle = in.ConsumeRandomLengthString(64);
    // Takes all that is left, so it must be the last read.
    const std::string text = in.ConsumeRemainingBytesAsString();
    const std::string name = pick < std::size(kNames) ? kNames[pick] : needle;

    CheckLineReader(text, seek);
    CheckUnits(needle, index);
    CheckTimes(value);
    // The line reader gets the whole text; this cut limits the work here, where the text is copied
    // and scanned again for every unit.
    CheckTimes(text.substr(0, 4096));
    CheckValues(session->Module(), name, value, digits, kind, width);
    CheckLabelsAndAddresses(session->Module(), value, index, static_cast<int>(width));
    // Counts the boxes since ClearRecords, so it must come before CheckLabelInUse, which adds one
    // of its own.
    if (session->ui.Boxes().size() > 2) fuzz::Broken("ValidateLabel showed more than two boxes");
    CheckLabelInUse(*session);
    CheckNameLists(names, needle);
    CheckMergeTarget(*session, text);
    return 0;
}
