// The text readers of the core: the in-memory line reader, time and value
// notation, label and address normalisers, the name lists' membership tests
// and the attached KDX file a conversion merges into, each against what its contract promises (a plain text search for
// the lists, a fixed point for every normaliser).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/labels.h"
#include "core/name_list.h"
#include "core/notation.h"
#include "core/text_io.h"
#include "platform/file_io.h"
#include "fuzz/fuzz_session.h"

using namespace pulsebook;

namespace {

bool IsDecimal(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

bool Has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

void CheckLineReader(const std::string& text, size_t seek) {
    // The model: split at line feeds, one carriage return before each line end dropped.
    std::vector<std::string> expected;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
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

void CheckTimes(std::string text) {
    ParseCount(text);
    TrimBlanks(text);
    KdxUnitWord(text);
    IsHmsUnit(text);

    std::string seconds = text;
    if (HmsToSeconds(seconds)) {
        if (!IsDecimal(seconds) || seconds.size() > 10 || std::stoull(seconds) > std::numeric_limits<uint32_t>::max() ||
            std::to_string(std::stoull(seconds)) != seconds)
            fuzz::Broken("HmsToSeconds: \"" + seconds + "\" is no 32-bit count");
    } else if (seconds != text) {
        fuzz::Broken("HmsToSeconds changed a refused time");
    }

    std::string hms = text;
    if (NormalizeHms(hms)) {
        std::string again = hms;
        if (!NormalizeHms(again) || again != hms) fuzz::Broken("NormalizeHms: \"" + hms + "\" is not canonical");
        std::string total = hms;
        if (!HmsToSeconds(total) || total != seconds) fuzz::Broken("NormalizeHms changed the time of \"" + text + "\"");
    } else if (hms != text) {
        fuzz::Broken("NormalizeHms changed a refused time");
    }

    std::string decimal = text;
    NormalizeDecimal(decimal);
    if (!IsDecimal(decimal) || decimal.size() > 10 || std::stoll(decimal) > std::numeric_limits<int32_t>::max())
        fuzz::Broken("NormalizeDecimal: \"" + decimal + "\"");
    if (!IsPlainDecimal(decimal)) fuzz::Broken("NormalizeDecimal: not a fixed point");

    std::string back = text;
    SecondsToHms(back);
    std::string canonical = back;
    if (!NormalizeHms(canonical) || canonical != back) fuzz::Broken("SecondsToHms: \"" + back + "\" is not canonical");

    for (const char* unit : {"cyc", "h:m:s", "ms", "us", "ns", "sec"}) {
        std::string field = text;
        NormalizeTimeField(field, unit, "0");
        uint32_t count = 0;
        KdxTimeCount(text, unit, count);
        WaitForTime(text, unit);
    }
}

void CheckValues(CModule& module, const std::string& name, std::string value, unsigned digits, unsigned kind,
                 unsigned width, int index) {
    ColumnNotation(module, name);
    std::string first = value;
    NormalizeSignalValue(module, name, first);
    std::string second = first;
    NormalizeSignalValue(module, name, second);
    if (second != first) fuzz::Broken("NormalizeSignalValue(" + name + "): \"" + first + "\" then \"" + second + "\"");

    std::string hex = value;
    NormalizeHexDigits(hex, digits);
    if (!hex.empty() && hex != "X" && (hex.size() != digits || hex.find_first_not_of("0123456789ABCDEF") != std::string::npos))
        fuzz::Broken("NormalizeHexDigits: \"" + hex + "\"");

    ValueLiteral(kind, width, value);
    std::string n = name, v = value;
    ValueLiteral(module, n, v);
    n = name;
    v = value;
    if (RewritePortRegister(n, v) && (v.size() != 16 || v.find_first_not_of("01") != std::string::npos))
        fuzz::Broken("RewritePortRegister: \"" + v + "\"");
    UnitWordAt(index);
    UnitOfLegacyIndex(index);
    KindLabel(index, static_cast<int>(width));
}

void CheckLabelsAndAddresses(CModule& module, const std::string& text) {
    std::string label = text;
    if (ValidateLabel(module, module, label)) {
        if (label.empty() || label.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
                                 std::string::npos)
            fuzz::Broken("ValidateLabel accepted \"" + label + "\"");
    } else if (label != text) {
        fuzz::Broken("ValidateLabel changed a refused label");
    }
    IsLabelUsedElsewhere(module, text, PageId::Advanced);

    std::string address = text;
    NormalizeProgramAddress(module, address);
    std::string again = address;
    NormalizeProgramAddress(module, again);
    if (again != address) fuzz::Broken("NormalizeProgramAddress: \"" + address + "\" then \"" + again + "\"");

    std::string entry = text;
    NormalizeRegisterEntry(module, entry, module.combinedInjection, module.Signals(kKindInjection));
    std::string entryAgain = entry;
    NormalizeRegisterEntry(module, entryAgain, module.combinedInjection, module.Signals(kKindInjection));
    if (entryAgain != entry) fuzz::Broken("NormalizeRegisterEntry: \"" + entry + "\" then \"" + entryAgain + "\"");

    std::string sfr;
    SfrNameOfAddress(module, text, sfr);
    IsCodeSymbol(module, text);
    IsDataSymbol(module, text);
    MatchesDataSymbol(module, text);
}

void CheckNameLists(const std::vector<std::string>& names, const std::string& needle) {
    CSignalList signals;
    CSymbolList symbols;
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
    if (copy.Contains(needle) != symbols.Contains(needle) || copy.MatchesSuffix(needle) != symbols.MatchesSuffix(needle))
        fuzz::Broken("a copied CSymbolList answers differently");
}

// The attached KDX file that a conversion merges into: kept up to its first
// "end testbench;", whatever it holds.
void CheckMergeTarget(fuzz::CFuzzSession& session, const std::string& bytes) {
    static const std::string path = fuzz::ScratchFile("attached.kdx");
    fuzz::WriteScratch(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    CModule& module = session.Module();
    module.workbook.attachedKdxPath = path;
    session.Component().Converter().WriteConverted(module, "src", ".sti", "x\n", 2);
    session.Component().Converter().WriteConverted(module, "src", ".sti", "", 3);
    module.workbook.attachedKdxPath.clear();
    auto merged = ReadWholeFile(path);
    if (!merged || !Has(*merged, "\r\n//Merged data from src\r\nx\r\nend testbench;\r\n\r\n"))
        fuzz::Broken("the merged file lacks what was merged");
}

const char* const kNames[] = {"RA0",      "RB4",        "MCLR",  "PORTB.RB", "STATUS.C", "ADCON0.CHS", "LATA.LATA",
                              "PORTB",    "RCREG",      "TMR1L", "PORTA",    "TRISB",    "LATC",       "GPIO",
                              "TRISIO",   "main",       "count", "",         "RA0.",     "PORTB.RB.X"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::CFuzzSession* session = new fuzz::CFuzzSession();  // one for the whole run
    session->ui.ClearRecords();
    FuzzedDataProvider in(data, size);

    const auto pick = in.ConsumeIntegralInRange<size_t>(0, std::size(kNames));
    const unsigned digits = in.ConsumeIntegralInRange<unsigned>(0, 16);
    const unsigned kind = in.PickValueInArray({7u, 100u, 101u, 120u, in.ConsumeIntegral<unsigned>()});
    const unsigned width = in.ConsumeIntegral<unsigned>();
    const int index = in.ConsumeIntegral<int>();
    const size_t seek = in.ConsumeIntegral<size_t>();
    const std::string value = in.ConsumeRandomLengthString(256);
    std::vector<std::string> names;
    for (int i = in.ConsumeIntegralInRange<int>(0, 12); i > 0; --i) names.push_back(in.ConsumeRandomLengthString(16));
    const std::string needle = in.ConsumeRandomLengthString(64);
    const std::string text = in.ConsumeRemainingBytesAsString();
    const std::string name = pick < std::size(kNames) ? kNames[pick] : needle;

    CheckLineReader(text, seek);
    CheckTimes(value);
    CheckTimes(text.substr(0, 4096));
    CheckValues(session->Module(), name, value, digits, kind, width, index);
    CheckLabelsAndAddresses(session->Module(), value);
    CheckNameLists(names, needle);
    CheckMergeTarget(*session, text);
    if (session->ui.Boxes().size() > 2) fuzz::Broken("ValidateLabel showed more than two boxes");
    return 0;
}
