// Time and value notation: colon times, plain decimals, unit words, and the
// notation, normalisation and literals of signal values.
#include "core/notation.h"

#include <gtest/gtest.h>

#include "core/module.h"
#include "host/bench/bench_host.h"

namespace pulsebook {
namespace {

// ---- times ------------------------------------------------------------------

struct TextCase {
    std::string given;
    bool ok;
    std::string after;
};

// Runs one rewriting function over a table and checks both its answer and the text it leaves
// behind. What a refusal leaves is up to the row's `after`: the colon-time tables repeat the input
// there, while the decimal table expects a repaired number.
template <class F>
void RunTextCases(const std::vector<TextCase>& cases, F rewrite) {
    for (const auto& c : cases) {
        std::string text = c.given;
        EXPECT_EQ(rewrite(text), c.ok) << "\"" << c.given << "\"";
        EXPECT_EQ(text, c.after) << "\"" << c.given << "\"";
    }
}

// Empty fields are skipped, not counted as zero, so ":1:30:" is 60 + 30 = 90. Fields after the
// third are dropped: "1:2:3:4" is 3600 + 120 + 3 = 3723. A letter ends the number of its field,
// which makes "1:2x" 62. The limit row is 1193046 * 3600 + 28 * 60 + 15 = 4294967295.
TEST(Notation, HmsToSecondsTotalsUpToThreeFields) {
    RunTextCases(
        {
            {"1:30", true, "90"},
            {"90", true, "90"},
            {"0:00:05", true, "5"},
            {"1:00:00", true, "3600"},
            {"120:00", true, "7200"},  // only the first field may pass 59
            {"", true, "0"},
            {":", true, "0"},
            {"::", true, "0"},
            {"1::30", true, "90"},
            {":1:30:", true, "90"},
            {"1:2x", true, "62"},
            {"1:2:3:4", true, "3723"},
            {" 5", true, "5"},
            {"1:-0", true, "60"},
            {"1:60", false, "1:60"},
            {"1:2:60", false, "1:2:60"},
            {"-1:00", false, "-1:00"},
            {"1:-5", false, "1:-5"},
            {"1193046:28:15", true, "4294967295"},      // the largest 32-bit total
            {"1193046:28:16", false, "1193046:28:16"},  // one more does not wrap to 0
            {"99999999999999999999", false, "99999999999999999999"},
            {std::string(150, '0') + "1:30", true, "90"},  // no length limit
        },
        [](std::string& t) { return HmsToSeconds(t); });
}

// Every field after the first one shown is padded to two digits: 3661 is 1 h, 1 min, 1 s and reads
// "1:01:01". Text without a number counts as 0, and a total past 32 bits is held at 4294967295
// instead of wrapping.
TEST(Notation, SecondsToHmsDropsLeadingZeroFields) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"59", "59"},
        {"60", "1:00"},
        {"3599", "59:59"},
        {"3600", "1:00:00"},
        {"3661", "1:01:01"},
        {"0", "0"},
        {"abc", "0"},
        {"4294967295", "1193046:28:15"},
        {"99999999999", "1193046:28:15"},
    };
    for (const auto& [given, expected] : cases) {
        std::string text = given;
        SecondsToHms(text);
        EXPECT_EQ(text, expected) << given;
    }
}

// The result is what a trip through seconds and back would give, so "1:2:3:4" becomes 3723 and
// then "1:02:03". The empty text is the difference from HmsToSeconds: it is refused here and stays
// empty, where the other function accepts it as "0".
TEST(Notation, NormalizeHmsGivesTheCanonicalColonForm) {
    RunTextCases(
        {
            {"1:30", true, "1:30"},
            {"90", true, "1:30"},
            {"3600", true, "1:00:00"},
            {"1:00:00", true, "1:00:00"},
            {"0:00:05", true, "5"},
            {"0", true, "0"},
            {":", true, "0"},
            {"::", true, "0"},
            {"1:2:3:4", true, "1:02:03"},
            {"", false, ""},
            {"2:75", false, "2:75"},
            {"1:60", false, "1:60"},
            {"1:2:60", false, "1:2:60"},
            {"-1:00", false, "-1:00"},
            {"1:-5", false, "1:-5"},
        },
        [](std::string& t) { return NormalizeHms(t); });
}

// The values that come out run from 0 to 2147483647, since a negative number becomes 0 and not the
// lower signed limit. The answer is true only for text that was already in its final form, so
// "007" and "+5" are repaired and still reported as false.
TEST(Notation, IsPlainDecimalClampsToTheSigned32BitRange) {
    RunTextCases(
        {
            {"0", true, "0"},
            {"12", true, "12"},
            {"2147483647", true, "2147483647"},
            {"007", false, "7"},
            {"+5", false, "5"},
            {" 5", false, "5"},
            {"5 ", false, "5"},
            {"12abc", false, "12"},
            {"-3", false, "0"},
            {"-0", false, "0"},
            {"", false, "0"},
            {"2147483648", false, "2147483647"},
            {"-2147483649", false, "0"},
            {"99999999999999999999999", false, "2147483647"},
        },
        [](std::string& t) {
            // The question has to come before the rewrite: NormalizeDecimal changes `t`, and "007"
            // would already read "7", a plain decimal, if it were asked afterwards. Both functions
            // must give the same answer for the original text.
            const bool plain = IsPlainDecimal(t);
            EXPECT_EQ(NormalizeDecimal(t), plain);
            return plain;
        });
}

// The unit decides how the text is read. Under "cyc" the leading digits of "1:30" give 1, under
// "h:m:s" in either case 90 gives "1:30". The fallback replaces a refused colon time, such as
// "2:75" or an empty text; an empty "ms" field becomes 0 although its fallback is 1.
TEST(Notation, TimeFieldsAreNormalisedUnderTheirCurrentUnit) {
    struct Case {
        std::string time, unit, fallback, expected;
    };
    const std::vector<Case> cases = {
        {"1:30", "cyc", "0", "1"},  // a unit change does not convert
        {"90", "h:m:s", "0", "1:30"}, {"90", "H:M:S", "0", "1:30"}, {"2:75", "h:m:s", "0", "0"},
        {"", "h:m:s", "1", "1"},      {"", "ms", "1", "0"},         {"007", "us", "0", "7"},
    };
    for (const auto& c : cases) {
        std::string time = c.time;
        NormalizeTimeField(time, c.unit, c.fallback);
        EXPECT_EQ(time, c.expected) << c.time << " " << c.unit;
    }
}

// ---- units ------------------------------------------------------------------

std::vector<std::string> UnitValues(const std::string& list) {
    // Splits a list of items parted by "|" and keeps of each the part before its tab. A bar at the
    // very end adds no empty item, because `start` then equals the size and the loop is over.
    std::vector<std::string> values;
    size_t start = 0;
    while (start < list.size()) {
        size_t bar = list.find('|', start);
        if (bar == std::string::npos) bar = list.size();
        const std::string item = list.substr(start, bar - start);
        // Without a tab, find gives npos and substr takes the whole item.
        values.push_back(item.substr(0, item.find('\t')));
        start = bar + 1;
    }
    return values;
}

TEST(Notation, UnitWords) {
    // The "cyccyc" row shows that "cyc" is replaced wherever it occurs, not only when it is the
    // whole unit.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"cyc", "ic"}, {"CYC", "ic"}, {"h:m:s", "sec"}, {"H:M:S", "sec"},
        {"ms", "ms"},  {"Us", "us"},  {"sec", "sec"},   {"cyccyc", "icic"},
    };
    for (const auto& [unit, word] : cases) EXPECT_EQ(KdxUnitWord(unit), word) << unit;

    // The short unit list and the five-word table must stay in step.
    const auto values = UnitValues(kUnitListWithoutHms);
    // An assertion, not an expectation: with different sizes the comparison by position below
    // would say nothing useful.
    ASSERT_EQ(values.size(), kUnitListWords.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(KdxUnitWord(values[i]), UnitWordAt(static_cast<int>(i)));
    EXPECT_EQ(UnitValues(kUnitListWithHms), (std::vector<std::string>{"cyc", "h:m:s", "ms", "us", "ns"}));

    EXPECT_EQ(UnitWordAt(5), "");
    // The old indexes run from 0 to 8 and are no positions in the list with h:m:s: index 3 is
    // "ns", which stands at position 4 there. An index outside the range gives an empty text.
    EXPECT_EQ(UnitOfLegacyIndex(0), "cyc");
    EXPECT_EQ(UnitOfLegacyIndex(3), "ns");
    EXPECT_EQ(UnitOfLegacyIndex(8), "hr");
    EXPECT_EQ(UnitOfLegacyIndex(9), "");
    EXPECT_EQ(UnitOfLegacyIndex(-1), "");
}

// WaitForTime turns a colon time into seconds first, so "1:30" waits for 90 sec. A time that
// cannot be read gives no statement at all, and callers have to check for nullopt.
TEST(Notation, WaitStatements) {
    EXPECT_EQ(WaitForTime("250", "cyc"), "wait for 250 ic;");
    EXPECT_EQ(WaitForTime("1:30", "h:m:s"), "wait for 90 sec;");
    EXPECT_EQ(WaitForTime("10", "ms"), "wait for 10 ms;");
    EXPECT_EQ(WaitForTime("2:75", "h:m:s"), std::nullopt);
    EXPECT_EQ(WaitForStatement("5", "us"), "wait for 5 us;");
}

// ---- signals ----------------------------------------------------------------

CDeviceDescription SignalDevice() {
    CDeviceDescription d;
    d.name = "SIG";
    // "P.1" really is in the pin list, so its failed lookup below proves that dotted names are not
    // searched among the pins, not that the pin is absent.
    d.stimNames[kKindPin] = {"RA0", "P.1"};
    d.sfrs = {{"R8", 0x10, 120, 8}, {"R16", 0x12, 120, 16}, {"PORTB", 0x06, 120, 8}};
    // The last two numbers are the kind and the width that LookupSignal hands back. The widths are
    // picked for the edges: one bit, a few bits, 20 bits, and 100 bits for a field that must be
    // left alone.
    d.fields = {{"F.B", std::nullopt, 100, 1},
                {"F.N", std::nullopt, 101, 4},
                {"PORTB.RB", std::nullopt, 101, 8},
                {"W.W", std::nullopt, 101, 20},
                {"H.H", std::nullopt, 101, 100}};
    return d;
}

// GoogleTest builds a new fixture object for each test, so a host set to fail or a control that
// was reset does not reach the next test.
class SignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = CBenchHost::Create(SignalDevice());
        module.stimCtrl = host->StimCtrl();
        module.device.dataWordWidth = 1;
    }
    std::shared_ptr<CBenchHost> host;
    CModule module;
};

TEST_F(SignalTest, LookupSignalAsksForPinsThenFieldTypes) {
    // The ASSERT inside leaves only this lambda; the names after a mismatch are still tried.
    auto expect = [&](const std::string& name, std::optional<std::pair<unsigned, unsigned>> type) {
        const auto found = LookupSignal(module, name);
        ASSERT_EQ(found.has_value(), type.has_value()) << name;
        if (found) {
            EXPECT_EQ(std::make_pair(found->kind, found->width), *type) << name;
        }
    };
    expect("RA0", std::make_pair(7u, 1u));
    expect("F.N", std::make_pair(101u, 4u));
    expect("R16", std::make_pair(120u, 16u));
    expect("ra0", std::nullopt);
    expect("P.1", std::nullopt);  // a name with "." is no pin
    expect("", std::nullopt);

    // These steps build on each other. With the pin query failing, R8 is still found through its
    // field type; only when that query fails too does R8 vanish. A missing control gives no signal
    // either.
    host->SetFailing("GetStimNames", true);
    expect("RA0", std::nullopt);
    expect("R8", std::make_pair(120u, 8u));
    host->SetFailing("GetSFRFieldType", true);
    expect("R8", std::nullopt);
    module.stimCtrl.reset();
    expect("RA0", std::nullopt);
}

// An empty name has a notation, decimal, although LookupSignal finds nothing for it; an unknown
// name has none.
TEST_F(SignalTest, ColumnNotationByKind) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"", "(dec)", "decimal|"},   {"RA0", "(bin)", "binary|"}, {"F.B", "(bin)", "binary|"},
        {"F.N", "(bin)", "binary|"}, {"R8", "(hex)", "hex|"},
    };
    for (const auto& [name, label, tip] : cases) {
        const auto notation = ColumnNotation(module, name);
        ASSERT_TRUE(notation) << name;
        EXPECT_EQ(notation->label, label) << name;
        EXPECT_EQ(notation->tip, tip) << name;
    }
    EXPECT_FALSE(ColumnNotation(module, "nope"));
}

// Multi-bit values are aligned to the right: "11" gains zeros, "111111" keeps its last four
// digits, and a character that is no binary digit turns into 0 in its place ("10a1" is "1001").
// For registers the width and the data word code work together: R8 has two digits under code 1 but
// one under code 2. No register row is reported as canonical, not even "3F".
TEST_F(SignalTest, NormalizeSignalValueBySignal) {
    struct Case {
        std::string signal, typed;
        unsigned code;
        std::string expected;
        bool canonical;
    };
    const std::vector<Case> cases = {
        {"RA0", "1", 1, "1", true},
        {"RA0", "0", 1, "0", true},
        {"RA0", "1010", 1, "0", false},  // its last character
        {"RA0", "10", 1, "0", false},
        {"RA0", "2", 1, "0", false},
        {"RA0", " 1", 1, "1", false},  // blanks are not canonical
        {"RA0", "x", 1, "X", false},
        {"RA0", "X", 1, "X", false},
        {"RA0", "  ", 1, "", false},
        {"F.B", "1", 1, "1", true},
        {"F.N", "11", 1, "0011", false},
        {"F.N", "10a1", 1, "1001", false},
        {"F.N", "111111", 1, "1111", false},
        {"F.N", "0011", 1, "0011", true},
        {"F.N", " 0011", 1, "0011", false},
        {"F.N", "x", 1, "X", false},
        {"W.W", "1", 1, std::string(19, '0') + "1", false},
        {"H.H", "1", 1, "1", false},  // no device has such a field: left alone
        {"R16", "abc", 2, "0ABC", false},
        {"R16", "abc", 1, "C", false},
        {"R8", "3f", 1, "3F", false},
        {"R8", "3f", 2, "F", false},
        {"R8", " 3f ", 1, "3F", false},
        {"R8", "3F", 1, "3F", false},
        {"nope", " 1 ", 1, " 1 ", false},  // unknown: exactly as typed
    };
    for (const auto& c : cases) {
        module.device.dataWordWidth = c.code;
        std::string value = c.typed;
        EXPECT_EQ(NormalizeSignalValue(module, c.signal, value), c.canonical) << c.signal << " \"" << c.typed << "\"";
        EXPECT_EQ(value, c.expected) << c.signal << " \"" << c.typed << "\"";
    }
}

// A character that is no hex digit becomes 0 in its place, so "0x1f" in four digits is "001F". A
// lone "x" is an exception and stays as "X" without padding, while "xx" is read as two bad digits.
TEST(Notation, NormalizeHexDigitsRightAligns) {
    const std::vector<std::tuple<std::string, unsigned, std::string>> cases = {
        {"3f", 2, "3F"}, {"1234", 2, "34"},  {"g1", 2, "01"}, {"", 2, ""},         {"x", 4, "X"},
        {"xx", 2, "00"}, {"abc", 4, "0ABC"}, {"5", 0, ""},    {"0x1f", 4, "001F"},
    };
    for (const auto& [given, digits, expected] : cases) {
        std::string value = given;
        NormalizeHexDigits(value, digits);
        EXPECT_EQ(value, expected) << given << " " << digits;
    }
}

TEST(Notation, ValueLiterals) {
    EXPECT_EQ(ValueLiteral(7, 1, "0"), "'0'");
    EXPECT_EQ(ValueLiteral(7, 1, "1"), "'1'");
    EXPECT_EQ(ValueLiteral(100, 1, "01"), "'0'");  // the first character decides
    EXPECT_EQ(ValueLiteral(101, 8, "1"), "B\"00000001\"");
    EXPECT_EQ(ValueLiteral(101, 4, "101"), "B\"0101\"");
    EXPECT_EQ(ValueLiteral(101, 4, "110011"), "B\"0011\"");
    EXPECT_EQ(ValueLiteral(101, 20, "1"), "B\"00000000000000001\"");  // all there is
    EXPECT_EQ(ValueLiteral(120, 8, "3F"), "16#3F#");
}

// This overload changes both arguments. PORTB is renamed to its field PORTB.RB, and the value A5
// is written out as sixteen binary digits, while the literal holds just the eight of the field's
// width.
TEST_F(SignalTest, AdvancedValueLiteralRewritesNameAndValue) {
    struct Case {
        std::string name, value, literal, newName, newValue;
    };
    module.codeSymbols.Append("main");
    // R16 is now both a register and a code symbol, which is why its row expects an empty literal
    // where R8 gets "16#3F#".
    module.codeSymbols.Append("R16");
    const std::vector<Case> cases = {
        {"PORTB", " A5 ", "B\"10100101\"", "PORTB.RB", "0000000010100101"},
        {"RA0", "1", "'1'", "RA0", "1"},
        {"PC", " main ", "main", "PC", "main"},  // unknown signal: the value itself
        {"R8", "", "16#0#", "R8", "0"},
        {"R8", "3F", "16#3F#", "R8", "3F"},
        {"R16", "3F", "", "R16", "3F"},  // a register named as a code symbol
    };
    for (const auto& c : cases) {
        std::string name = c.name, value = c.value;
        EXPECT_EQ(ValueLiteral(module, name, value), c.literal) << c.name;
        EXPECT_EQ(name, c.newName);
        EXPECT_EQ(value, c.newValue) << c.name;
    }
}

}  // namespace
}  // namespace pulsebook
