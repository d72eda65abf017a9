// Label rules, label uniqueness across pages, and the normalisation of typed
// addresses and registers, against a bench host built for each case.
#include "core/labels.h"

#include <gtest/gtest.h>

#include <map>

#include "core/module.h"
#include "host/bench/bench_host.h"
#include "platform/ui/headless_ui.h"

namespace pulsebook {
namespace {

// These texts are compared whole with what the boxes show, so any change to a message's wording
// must be made here too.
constexpr const char* kCharacters = "A label can use only letters, digits, and underline characters.";
constexpr const char* kReserved = "A label may not be a KDX reserved word.";
constexpr const char* kStart = "A label must start with an alphabetic character.";
constexpr const char* kEnd = "A label may not end with an underline character.";
constexpr const char* kDouble = "A label may not include two successive underline characters.";

// An 8-bit device with data addresses 0..0xFF and program addresses 0..0x1FFF.
CDeviceDescription SmallDevice() {
    // Each register entry gives name, address, kind and width in bits. STATUS sits at 0xFF, the
    // top data address, so that clamped entries land on a named register, and it must stay last
    // because the register test removes it with pop_back. Address 0 has no register, which lets
    // tests tell a text read as 0 from a hit.
    CDeviceDescription d;
    d.name = "T8";
    d.stimNames[kKindPin] = {"RA0", "RA1"};
    d.sfrs = {{"FSR", 0x04, 120, 8}, {"PORTB", 0x06, 120, 8}, {"STATUS", 0xFF, 120, 8}};
    // "end_" is reserved and also ends with an underline, so it breaks two rules at once and shows
    // which one is reported.
    d.reservedWords = std::vector<std::string>{"wait", "end_"};
    return d;
}

// SetUp gives each test its own host, module and recording UI. The module points at the ui member
// and shares the host's control. Members are destroyed in reverse order, so the module goes before
// the host and the UI it was given.
class LabelsTest : public ::testing::Test {
protected:
    void SetUp() override { Use(SmallDevice()); }

    // A test may call this again to change device halfway. It replaces the host and control and
    // resets address ranges, digit counts and symbol lists, but leaves signalLists and pages
    // alone. Settings that differ from these defaults must therefore be made after the call.
    void Use(CDeviceDescription d) {
        host = CBenchHost::Create(std::move(d));
        module.stimCtrl = host->StimCtrl();
        module.ui = &ui;
        module.device.dataWordWidth = 1;
        module.device.programLow = 0;
        module.device.programHigh = 0x1FFF;
        // The digit counts set how far an address is padded with zeros: with 4 program digits 0x12
        // becomes "0012", with 2 data digits 0x3 becomes "03".
        module.device.programDigits = 4;
        module.device.dataLow = 0;
        module.device.dataHigh = 0xFF;
        module.device.dataDigits = 2;
        // The lists are cleared first because a second call works on the same module and would
        // otherwise append every symbol twice.
        module.codeSymbols.Clear();
        module.codeSymbols.Append("main");
        module.codeSymbols.Append("isr");
        module.dataSymbols.Clear();
        module.dataSymbols.Append("count");
        module.dataSymbols.Append("rx_buffer");
    }

    CHeadlessUi ui;
    std::shared_ptr<CBenchHost> host;
    CModule module;
};

// ---- ValidateLabel ----------------------------------------------------------

struct LabelCase {
    // The validator edits the string it is given, so a case holds the text expected afterwards as
    // well as the answer. Accepted labels may come back shortened, while rejected ones stay as
    // typed. The boxes are listed in the order they must appear.
    std::string typed;
    bool ok;
    std::string after;
    std::vector<std::pair<std::string, MsgIcon>> boxes;
};

TEST_F(LabelsTest, ValidateLabelRunsItsTestsInOrder) {
    const auto warn = std::make_pair(std::string(kCharacters), MsgIcon::Exclamation);
    auto error = [](const char* text) { return std::make_pair(std::string(text), MsgIcon::Error); };
    const std::vector<LabelCase> cases = {
        {"", false, "", {error(kStart)}},  // nothing to warn about
        {"_a", false, "_a", {error(kStart)}},
        {"a_", false, "a_", {error(kEnd)}},
        {"a__b", false, "a__b", {error(kDouble)}},
        {"a_b", true, "a_b", {}},
        {"Ab9_x", true, "Ab9_x", {}},
        {"1abc", false, "1abc", {error(kStart)}},  // digits are allowed, so no warning
        {"$ab", false, "$ab", {warn, error(kStart)}},
        {"\xC3\xA9t\xC3\xA9", false, "\xC3\xA9t\xC3\xA9", {warn, error(kStart)}},
        {"ab$cd", true, "ab", {}},  // cut silently
        {"ab cd", true, "ab", {}},
        {"wait", false, "wait", {error(kReserved)}},
        {"end_", false, "end_", {error(kReserved)}},    // reserved wins over the later tests
        {"wait$", false, "wait$", {error(kReserved)}},  // the cut label is asked
        {"waiting", true, "waiting", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("label \"" + c.typed + "\"");
        ui.ClearRecords();
        std::string label = c.typed;
        EXPECT_EQ(ValidateLabel(module, module, label), c.ok);
        EXPECT_EQ(label, c.after);
        ASSERT_EQ(ui.Boxes().size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(ui.Boxes()[i].text, c.boxes[i].first);
            EXPECT_EQ(ui.Boxes()[i].icon, c.boxes[i].second);
            EXPECT_EQ(ui.Boxes()[i].title, "Stimulus");
            EXPECT_EQ(ui.Boxes()[i].buttons, MsgButtons::Ok);
        }
    }
}

// With no answer about reserved words, whether the call fails or there is no control at all, a
// label counts as not reserved. "wait", which the table above rejects, then passes without a box.
TEST_F(LabelsTest, ReservedWordsNeedAnAnsweringHost) {
    std::string label = "wait";
    host->SetFailing("IsKDXReservedWord", true);
    EXPECT_TRUE(ValidateLabel(module, module, label));

    module.stimCtrl.reset();
    EXPECT_TRUE(ValidateLabel(module, module, label));
    EXPECT_TRUE(ui.Boxes().empty());
}

// ---- label uniqueness -------------------------------------------------------

class CLabelPage : public IStimPage {
public:
    // The page keeps a reference to the caller's vector, not a copy. Several pages can thus log
    // into one list that shows the order of the questions across pages, and the vector must
    // outlive them.
    CLabelPage(PageId id, std::set<std::string> labels, std::vector<std::string>& asked)
        : id_(id), labels_(std::move(labels)), asked_(asked) {}
    PageId Id() const override { return id_; }
    std::string Caption() const override { return {}; }
    int HelpTopic() const override { return 0; }
    bool Create() override { return true; }
    void ClearPage() override {}
    bool HasData() const override { return !labels_.empty(); }
    void DeleteRow() override {}
    bool SaveSection(CTextWriter&) override { return true; }
    bool LoadSection(CLineReader&, SectionLayout) override { return true; }
    // The log entry has the form page@row, so "4@-1" is page 4 asked with row -1. The answer
    // ignores the row, which leaves the log as the only check that the right one was passed.
    // Writing to the log from a const method works because asked_ is a reference.
    bool IsLabelUsed(const std::string& label, int row) const override {
        asked_.push_back(std::to_string(static_cast<int>(id_)) + "@" + std::to_string(row));
        return labels_.count(label) != 0;
    }

private:
    PageId id_;
    std::set<std::string> labels_;
    std::vector<std::string>& asked_;
};

TEST_F(LabelsTest, LabelUniquenessAsksTheOtherLabelPagesForAllRows) {
    std::vector<std::string> asked;
    CLabelPage advanced(PageId::Advanced, {"COND1"}, asked);
    CLabelPage clock(PageId::Clock, {"CLK"}, asked);
    CLabelPage injection(PageId::Injection, {"INJ"}, asked);
    CLabelPage trace(PageId::Trace, {"TRC"}, asked);
    module.pages[static_cast<size_t>(PageId::Advanced)] = &advanced;
    module.pages[static_cast<size_t>(PageId::Clock)] = &clock;
    module.pages[static_cast<size_t>(PageId::Injection)] = &injection;
    module.pages[static_cast<size_t>(PageId::Trace)] = &trace;

    EXPECT_TRUE(IsLabelUsedElsewhere(module, "TRC", PageId::Clock));
    EXPECT_EQ(asked, (std::vector<std::string>{"4@-1", "5@-1"}));

    asked.clear();
    EXPECT_TRUE(IsLabelUsedElsewhere(module, "CLK", PageId::Trace));
    EXPECT_FALSE(IsLabelUsedElsewhere(module, "CLK", PageId::Clock));    // its own rows are its own check
    EXPECT_FALSE(IsLabelUsedElsewhere(module, "COND1", PageId::Clock));  // condition names are not asked

    asked.clear();
    EXPECT_FALSE(IsLabelUsedElsewhere(module, "COND2", PageId::Advanced));
    EXPECT_EQ(asked, (std::vector<std::string>{"3@-1", "4@-1", "5@-1"}));
    EXPECT_TRUE(IsLabelUsedElsewhere(module, "INJ", PageId::Advanced));

    module.pages[static_cast<size_t>(PageId::Injection)] = nullptr;  // absent pages are skipped
    EXPECT_FALSE(IsLabelUsedElsewhere(module, "INJ", PageId::Advanced));
}

TEST_F(LabelsTest, LabelInUseBox) {
    ShowLabelInUse(module);
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].text, "This label is already being used.");
    EXPECT_EQ(ui.Boxes()[0].title, "Stimulus");
    EXPECT_EQ(ui.Boxes()[0].icon, MsgIcon::Error);
}

// ---- membership through the module ----------------------------------------

TEST_F(LabelsTest, MembershipTestsUseTheModuleLists) {
    // The fixture fills the symbol lists but no signal lists, so the pins are added here. The kSfr
    // list stays empty, which is why "RA1" is not found under that kind.
    module.signalLists[kKindPin].Append("RA0");
    module.signalLists[kKindPin].Append("RA1");
    EXPECT_TRUE(IsSignalOfKind(module, "RA1", kKindPin));
    EXPECT_FALSE(IsSignalOfKind(module, "RA", kKindPin));
    EXPECT_FALSE(IsSignalOfKind(module, "RA1", kKindSfr));
    EXPECT_TRUE(IsCodeSymbol(module, "main"));
    EXPECT_FALSE(IsCodeSymbol(module, "count"));
    EXPECT_FALSE(IsCodeSymbol(module, ""));
    EXPECT_TRUE(IsDataSymbol(module, "count"));
    // The two data symbol tests differ on purpose. IsDataSymbol wants a whole name, while
    // MatchesDataSymbol also takes the tail of one: "nt" ends "count" and "buffer" ends
    // "rx_buffer", but "rx" is only a head and fails both.
    EXPECT_FALSE(IsDataSymbol(module, "nt"));
    EXPECT_TRUE(MatchesDataSymbol(module, "nt"));
    EXPECT_TRUE(MatchesDataSymbol(module, "buffer"));
    EXPECT_FALSE(MatchesDataSymbol(module, "rx"));
}

// ---- typed addresses --------------------------------------------------------

TEST_F(LabelsTest, ProgramAddressesAreCodeSymbolsOrClampedHex) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2abc", "1FFF"},
        {"12", "0012"},
        {" 12 ", "0012"},
        {"main", "main"},
        {"1fff", "1FFF"},
        {"zz", "0000"},
        {"", ""},
        {"  ", ""},             // a cleared cell stays clear
        {"100000000", "1FFF"},  // past 32 bits is still above the range
        // Within the range the typed text keeps its places: each hex digit
        // stays where it stands, any other character is a 0 there.
        {"1g", "0010"},
        {"x1", "0001"},
        {"12zz", "1200"},
        {"x", "0000"},
        {" 1g ", "0010"},
        {"main ", "0A00"},  // not the symbol: the text as an address
        {"9zzz", "9000"},   // the range decides on the number read (9), not on the digits written
    };
    for (const auto& [typed, expected] : cases) {
        std::string text = typed;
        NormalizeProgramAddress(module, text);
        EXPECT_EQ(text, expected) << "typed \"" << typed << "\"";
    }
    // A symbol the program no longer has is an address like any other text.
    module.codeSymbols.Clear();
    module.codeSymbols.Append("isr");
    std::string vanished = "main";
    NormalizeProgramAddress(module, vanished);
    EXPECT_EQ(vanished, "0A00");

    module.device.programLow = 0x100;
    for (const char* typed : {"5", "", "x1", "main"}) {
        std::string text = typed;
        NormalizeProgramAddress(module, text);
        EXPECT_EQ(text, "0100") << "typed \"" << typed << "\"";
    }
}

TEST_F(LabelsTest, RegisterEntriesBecomeSheetRegistersOrAddresses) {
    CSignalList registers;
    registers.Append("PORTB");
    registers.Append("STATUS");
    CCombinedList combined;
    combined.Build(registers, module.dataSymbols);

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"FF0", "STATUS"},  // clamped to the highest data address
        {"6", "PORTB"},     {" 6 ", "PORTB"},
        {"4", "PORTB"},  // an SFR that is not a sheet register gives the default register
        {"30", "30"},       {"3", "03"},
        {"g", "00"},        {"100000000", "STATUS"},
        {"count", "count"}, {"---------", "---------"},  // items of the combined list stay
    };
    for (const auto& [typed, expected] : cases) {
        std::string text = typed;
        NormalizeRegisterEntry(module, text, combined, registers);
        EXPECT_EQ(text, expected) << "typed \"" << typed << "\"";
    }

    host->SetFailing("GetSFRName", true);
    std::string text = "FF0";
    NormalizeRegisterEntry(module, text, combined, registers);
    EXPECT_EQ(text, "FF");

    CDeviceDescription bare = SmallDevice();
    bare.sfrs.pop_back();  // nothing at 0xFF
    Use(bare);
    module.device.dataHigh = 0xFF;
    module.device.dataDigits = 3;
    text = "FF0";
    NormalizeRegisterEntry(module, text, combined, registers);
    EXPECT_EQ(text, "0FF");

    module.stimCtrl.reset();
    text = "6";
    NormalizeRegisterEntry(module, text, combined, registers);
    EXPECT_EQ(text, "006");
}

TEST_F(LabelsTest, SfrNameOfAddressReadsTheTextAsItStands) {
    std::string name;
    EXPECT_TRUE(SfrNameOfAddress(module, "06", name));
    EXPECT_EQ(name, "PORTB");
    EXPECT_TRUE(SfrNameOfAddress(module, "ffq", name));
    EXPECT_EQ(name, "STATUS");
    name = "kept";
    EXPECT_FALSE(SfrNameOfAddress(module, " 6", name));   // not trimmed: reads 0
    EXPECT_FALSE(SfrNameOfAddress(module, "106", name));  // not clamped
    EXPECT_EQ(name, "kept");
    module.stimCtrl.reset();
    EXPECT_FALSE(SfrNameOfAddress(module, "6", name));
}

// ---- port registers and kind labels ---------------------------------------

TEST(PortRegister, WholeRegistersBecomeFieldsWithSixteenBits) {
    // Both strings are passed by reference and rewritten together, so each case holds the pair
    // before and after.
    struct Case {
        std::string name, value, newName, newValue;
    };
    // PORT, TRIS or LAT with one capital letter, and the names GPIO, TRIS and TRISIO, gain a field
    // name. The value is read as hex and written as 16 binary digits: "A5" is 1010 0101 after
    // eight zeros, and "12345" keeps 0x2345. For other names, including ones that already have a
    // field, the value must stay as typed too.
    const std::vector<Case> cases = {
        {"PORTB", "A5", "PORTB.RB", "0000000010100101"},
        {"TRISA", "1", "TRISA.TRISA", "0000000000000001"},
        {"LATC", "ff", "LATC.LATC", "0000000011111111"},
        {"GPIO", "3", "GPIO.GP", "0000000000000011"},
        {"TRIS", "0", "TRIS.TRISIO", "0000000000000000"},
        {"TRISIO", "8000", "TRISIO.TRISIO", "1000000000000000"},
        {"PORTA", "-1", "PORTA.RA", "1111111111111111"},
        {"PORTA", "12345", "PORTA.RA", "0010001101000101"},  // the low 16 bits
        {"PORTA", "123456789", "PORTA.RA", "0110011110001001"},
        {"PORTA", "zz", "PORTA.RA", "0000000000000000"},
        {"PORTAB", "A5", "PORTAB", "A5"},
        {"LATCH", "A5", "LATCH", "A5"},
        {"porta", "A5", "porta", "A5"},
        {"PORTB.RB", "A5", "PORTB.RB", "A5"},
        {"", "A5", "", "A5"},
    };
    for (const auto& c : cases) {
        std::string name = c.name, value = c.value;
        const bool rewritten = RewritePortRegister(name, value);
        // Every rewrite adds a field to the name, so a changed name stands in for the expected
        // return value.
        EXPECT_EQ(rewritten, c.newName != c.name) << c.name;
        EXPECT_EQ(name, c.newName);
        EXPECT_EQ(value, c.newValue) << c.name << " " << c.value;
    }
}

TEST_F(LabelsTest, APortFieldNarrowerThanItsRegisterIsTold) {
    CDeviceDescription d = SmallDevice();
    d.sfrs.push_back({"LATB", 0x07, 120, 8});
    d.sfrs.push_back({"TRISB", 0x08, 120, 8});
    d.fields = {{"PORTB.RB", std::nullopt, 101, 6},
                {"LATB.LATB", std::nullopt, 101, 8},
                {"TRISB.TRISB", std::nullopt, 101, 9},
                {"STATUS.C", std::nullopt, 100, 1}};
    Use(d);
    const auto narrow = NarrowPortField(module, "PORTB");
    ASSERT_TRUE(narrow);
    EXPECT_EQ(narrow->field, "PORTB.RB");
    EXPECT_EQ(narrow->fieldWidth, 6u);
    EXPECT_EQ(narrow->registerWidth, 8u);
    // As wide or wider, no port register, a field or a register the host does not know: nothing.
    for (const char* name : {"LATB", "TRISB", "STATUS", "STATUS.C", "PORTB.RB", "RA0", "PORTA", ""})
        EXPECT_FALSE(NarrowPortField(module, name)) << name;
}

TEST(KindLabel, NamesThePickedKinds) {
    // The first argument picks the kind and the second is a width that shows only for bit fields,
    // and there only when it is not 0. Index 9 shows that a number past the pin's own 2 still
    // reads "Pin".
    EXPECT_EQ(KindLabel(0, 8), "Integer");
    EXPECT_EQ(KindLabel(1, 0), "Bit Field");
    EXPECT_EQ(KindLabel(1, 3), "Bit Field (3)");
    EXPECT_EQ(KindLabel(2, 1), "Pin");
    EXPECT_EQ(KindLabel(9, 0), "Pin");
}

}  // namespace
}  // namespace pulsebook
