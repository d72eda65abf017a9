// Device description files: what is read, and every way a file is refused.
#include <gtest/gtest.h>

#include "host/bench/device_file.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

// The description holds the top-level keys other than simulator, which has a test of its own
// below. Numbers are given in three forms on purpose: as JSON numbers, as decimal strings and as
// hex strings, since the parser takes each of them.
TEST(DeviceFile, ReadsEveryKey) {
    // The description is passed as text. The second argument is the name that the messages of a
    // refused file begin with, so no file called x.json has to exist.
    const auto d = ParseDeviceDescription(R"({
      "name": "DEMO8",
      "properties": { "dataWordWidth": 1, "programLow": 0, "programHigh": "0x1FFF", "dataLow": "16", "dataHigh": "0xFFF" },
      "stimNames": { "7": ["RA0", "RA1"], "5": ["TMR0"] },
      "sfrs":   [ { "name": "PORTB", "address": "0x06", "type": 120, "width": 8 } ],
      "fields": [ { "name": "PORTB.RB", "type": 101, "width": 8 } ],
      "symbols": [ { "name": "main", "kind": 6, "flags": 0 }, { "name": "count", "kind": 1 } ],
      "reservedWords": ["process"],
      "failing": ["AttachKDXBuf"],
      "instructionCycle": "62.5 ns" })",
                                          "x.json");
    EXPECT_EQ(d.name, "DEMO8");
    // Properties are kept under numeric codes and not under their JSON keys: programHigh is found
    // at 5, dataLow at 91 and dataHigh at 92. The string "0x1FFF" is read as hex and gives 8191.
    EXPECT_EQ(d.properties.at(5), 0x1FFFu);
    // Without the 0x prefix a numeric string is decimal: "16" gives 16, not 0x16, which would be
    // 22.
    EXPECT_EQ(d.properties.at(91), 16u);
    EXPECT_EQ(d.properties.at(92), 0xFFFu);
    // The JSON key "7" becomes the number 7, and the names under it keep the order of the file.
    EXPECT_EQ(d.stimNames.at(7), (std::vector<std::string>{"RA0", "RA1"}));
    // ASSERT ends the test on a wrong count, so that sfrs[0] below is not read from an empty list.
    ASSERT_EQ(d.sfrs.size(), 1u);
    EXPECT_EQ(*d.sfrs[0].address, 6u);
    EXPECT_EQ(d.fields[0].width, 8u);
    // The second symbol has no flags key, so this zero is the default. The first symbol states its
    // 0, which is why it would prove nothing here.
    EXPECT_EQ(d.symbols[1].flags, 0u);
    EXPECT_EQ(d.reservedWords->front(), "process");
    EXPECT_TRUE(d.failing.count("AttachKDXBuf"));
    // The time is held in whole picoseconds, so 62.5 ns is exact: 62.5 * 1000 = 62500.
    EXPECT_EQ(d.instructionCyclePs, 62500u);
    // With neither an instructionCycle nor a simulator clock the value stays empty. An absent time
    // is thus told apart from any number.
    EXPECT_FALSE(ParseDeviceDescription(R"({"name": "D"})", "x.json").instructionCyclePs);
}

// The rows fix the accepted form: a decimal number, at most one space, then a lower-case unit,
// with nothing before the number. Digits may be missing on one side of the point, as in "5." and
// ".5", and zeros beyond the picosecond do no harm ("1.000 ps" is 1).
TEST(DeviceFile, InstructionCycleTimes) {
    struct Case {
        const char* text;
        // Empty means that the text is refused. That covers a zero time, a time that is no whole
        // number of picoseconds ("0.5 ps") and a time too big for 64 bits: 18446745 s would be
        // 18446745000000000000 ps, just above the largest value, 18446744073709551615.
        std::optional<uint64_t> ps;
    } cases[] = {
        {"1 us", 1000000},
        {"250ns", 250000},
        {"62.5 ns", 62500},
        {"83.333 ns", 83333},
        {"1.000 ps", 1},
        {"0.25 us", 250000},
        {"2 s", 2000000000000},
        {"5. ms", 5000000000},
        {".5 ns", 500},
        {"0 ns", std::nullopt},
        {"0.5 ps", std::nullopt},
        {"1 min", std::nullopt},
        {"1", std::nullopt},
        {"ns", std::nullopt},
        {"1  ns", std::nullopt},
        {"-1 ns", std::nullopt},
        {"1.2.3 ns", std::nullopt},
        {"99999999999999999999 s", std::nullopt},
        {"18446745 s", std::nullopt},
        {" 1 ns", std::nullopt},
        {"1 NS", std::nullopt},
    };
    // Two optionals are compared, so a row with nullopt fails on any value, and a row with a
    // number fails on an empty result. The text is added because the values alone do not tell
    // which row failed.
    for (const auto& c : cases) EXPECT_EQ(ParseCycleTime(c.text), c.ps) << c.text;
}

// Keys are named by their path from the top level, with a dot before a member and a zero-based
// index in brackets, as in symbols[0].x.a[1].b. Some rows hold two problems and so fix which is
// told first: a key given twice inside the unknown key x is reported as given twice, and one in
// sfrs[2] comes before the complaint that sfrs[1] is no object.
TEST(DeviceFile, RefusesBadFilesNamingFileKeyAndProblem) {
    struct Case {
        const char* json;
        const char* expected;  // a part of the message
    } cases[] = {
        {R"({})", "x.json: key \"name\": missing"},
        {R"({"name": 5})", "key \"name\": expected a string, found number"},
        {R"({"name": "D", "colour": 1})", "key \"colour\": unknown key"},
        {R"({"name": "D", "properties": {"speed": 1}})", "key \"properties.speed\": unknown key"},
        {R"({"name": "D", "properties": {"programHigh": "0xZZ"}})", "key \"properties.programHigh\""},
        {R"({"name": "D", "properties": {"programHigh": -1}})", "negative number"},
        {R"({"name": "D", "properties": {"dataHigh": 4294967296}})", "does not fit in 32 bits"},
        {R"({"name": "D", "stimNames": {"pins": []}})", "key \"stimNames.pins\": the key must be a signal-kind code"},
        {R"({"name": "D", "stimNames": {"7": [1]}})", "key \"stimNames.7[0]\": expected a string"},
        {R"({"name": "D", "sfrs": [{"name": "A"}]})", "key \"sfrs[0].address\": missing"},
        {R"({"name": "D", "symbols": [{"name": "m", "kind": 1, "flags": 300}]})", "key \"symbols[0].flags\""},
        {R"({"name": "D", "failing": ["Explode"]})", "key \"failing[0]\": \"Explode\" is not a host operation"},
        {"{\n  \"name\": \"D\",\n  oops\n}", "x.json: bad JSON at line 3"},
        {R"([1, 2])", "the top level must be a JSON object"},
        {R"({"name": "D", "stimNames": {"7": [], "07": []}})", "signal-kind code 7 is given twice"},
        // The parser would keep the last of two equal keys: the file is refused instead.
        {R"({"name": "D", "name": "E"})", "x.json: key \"name\": given twice"},
        {R"({"name": "D", "properties": {"dataLow": 0, "dataHigh": 9, "dataLow": 1}})",
         "key \"properties.dataLow\": given twice"},
        {R"({"name": "D", "stimNames": {"7": ["A"], "7": ["B"]}})", "key \"stimNames.7\": given twice"},
        {R"({"name": "D", "sfrs": [{"name": "A", "address": 1}, [], {"name": "B", "address": 2, "address": 3}]})",
         "key \"sfrs[2].address\": given twice"},
        {R"({"name": "D", "symbols": [{"name": "m", "kind": 1, "x": {"a": [1, {"b": 1, "b": 2}]}}]})",
         "key \"symbols[0].x.a[1].b\": given twice"},
        {R"({"name": "D", "symbols": [{"name": "m", "kind": 18446744073709551615}]})", "integer out of range"},
        {R"({"name": "D", "instructionCycle": 250})", "key \"instructionCycle\": expected a string"},
        {R"({"name": "D", "instructionCycle": "fast"})", "key \"instructionCycle\": \"fast\" is not a time"},
        {R"({"name": "D", "simulator": {"name": "simavr", "mcu": "m"}})", "key \"simulator.frequency\": missing"},
        {R"({"name": "D", "simulator": {"name": "gpsim", "mcu": "m", "frequency": 1}})",
         "key \"simulator.name\": \"gpsim\" is no simulator"},
        {R"({"name": "D", "simulator": {"name": "simavr", "mcu": "m", "frequency": 0}})",
         "the clock must be above 0 Hz"},
        {R"({"name": "D", "simulator": {"name": "simavr", "mcu": "m", "frequency": 1, "bus": 1}})",
         "key \"simulator.bus\": unknown key"},
        // Names the section maps must be the device's own.
        {R"({"name": "D", "stimNames": {"7": ["PB0"]}, "simulator": {"name": "simavr", "mcu": "m", "frequency": 1,
            "pins": {"PB1": "B1"}}})",
         "key \"simulator.pins.PB1\": the device has no pin of that name"},
        {R"({"name": "D", "stimNames": {"7": ["PB0"]}, "simulator": {"name": "simavr", "mcu": "m", "frequency": 1,
            "pins": {"PB0": "B9"}}})",
         "key \"simulator.pins.PB0\": \"B9\" is not a port letter and a bit 0 to 7"},
        {R"({"name": "D", "simulator": {"name": "simavr", "mcu": "m", "frequency": 1, "uarts": {"UDR0": "0"}}})",
         "key \"simulator.uarts.UDR0\": the device has no register of that name"},
        {R"({"name": "D", "sfrs": [{"name": "UDR0", "address": 198}], "simulator": {"name": "simavr", "mcu": "m",
            "frequency": 1, "uarts": {"UDR0": "x"}}})",
         "key \"simulator.uarts.UDR0\": \"x\" is not a UART number"},
        {R"({"name": "D", "simulator": {"name": "simavr", "mcu": "m", "frequency": 1, "adc": ["ADC"]}})",
         "key \"simulator.adc[0]\": the device has no register \"ADC\""},
        // What the pages handle: widths of 1 to 32 bits, registers in the data range, names once each.
        {R"({"name": "D", "sfrs": [{"name": "A", "address": 1, "width": 0}]})",
         "key \"sfrs[0].width\": the width must be 1 to 32 bits, not 0"},
        {R"({"name": "D", "fields": [{"name": "A.B", "width": 2147483648}]})",
         "key \"fields[0].width\": the width must be 1 to 32 bits, not 2147483648"},
        {R"({"name": "D", "fields": [{"name": "A.B", "width": "33"}]})", "key \"fields[0].width\": the width must"},
        {R"({"name": "D", "properties": {"dataHigh": "0x1FF"}, "sfrs": [{"name": "A", "address": "0x200"}]})",
         "key \"sfrs[0].address\": the address 0x200 of A is above the data addresses (properties.dataHigh 0x1FF)"},
        {R"({"name": "D", "properties": {"dataHigh": 255}, "sfrs": [{"name": "A", "address": 1}, {"name": "B",
            "address": 4294967295}]})",
         "key \"sfrs[1].address\": the address 0xFFFFFFFF of B is above the data addresses"},
        {R"({"name": "D", "sfrs": [{"name": "", "address": 1}]})", "key \"sfrs[0].name\": empty"},
        {R"({"name": "D", "fields": [{"name": ""}]})", "key \"fields[0].name\": empty"},
        {R"({"name": "D", "symbols": [{"name": "", "kind": 1}]})", "key \"symbols[0].name\": empty"},
        {R"({"name": "D", "sfrs": [{"name": "A", "address": 1}, {"name": "A", "address": 2}]})",
         "key \"sfrs[1].name\": the name \"A\" is given twice in the list"},
        {R"({"name": "D", "fields": [{"name": "A.B"}, {"name": "A.C"}, {"name": "A.B"}]})",
         "key \"fields[2].name\": the name \"A.B\" is given twice"},
        {R"({"name": "D", "symbols": [{"name": "m", "kind": 1}, {"name": "m", "kind": 6}]})",
         "key \"symbols[1].name\": the name \"m\" is given twice"},
        // One instruction cycle is one clock.
        {R"({"name": "D", "instructionCycle": "1 us", "simulator": {"name": "simavr", "mcu": "m", "frequency": 16000000}})",
         "key \"instructionCycle\": is not one clock of simulator.frequency (16000000 Hz)"},
    };
    // A row passes only if the parser throws CDeviceFileError and the message holds the expected
    // part. Both the JSON and the message are printed on a failure, as the rows have no names.
    for (const auto& c : cases) {
        try {
            ParseDeviceDescription(c.json, "x.json");
            // This is reached only when the parser returned normally. ADD_FAILURE records the
            // failure without leaving the loop, so the remaining rows are still tried.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const CDeviceFileError& e) {
            // The part may stand anywhere in the message, so a row does not fix the wording around
            // it. Rows that begin with "x.json: " also check that the file is named.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                << "message: " << e.what() << "\nexpected part: " << c.expected;
        }
    }
}

// The names used in the simulator section have to exist in the same description: the pins come
// from stimNames and the registers from sfrs. Leaving out UDR0 or PB0 there would turn this into
// one of the refused files above.
TEST(DeviceFile, ReadsTheSimulatorSection) {
    const auto d = ParseDeviceDescription(R"({"name": "D", "stimNames": {"7": ["PB0", "PD2"]},
        "sfrs": [{"name": "PORTB", "address": "0x25"}, {"name": "UDR0", "address": "0xC6"}, {"name": "ADC", "address": "0x78"}],
        "simulator": {"name": "simavr", "mcu": "atmega328p", "frequency": "8000000", "millivolts": 3300,
                      "pins": {"PD2": "D2", "PB0": "B0"}, "ports": {"PORTB": "B"}, "uarts": {"UDR0": "0"},
                      "adc": ["ADC"]}})",
                                          "x.json");
    // The reference below is bound to the value inside the optional, which must not be done when
    // the section is empty, hence ASSERT.
    ASSERT_TRUE(d.simulator);
    const CSimulatorSection& s = *d.simulator;
    EXPECT_EQ(s.name, "simavr");
    EXPECT_EQ(s.mcu, "atmega328p");
    // The frequency is written as a string and millivolts as a number, and both end up as numbers.
    EXPECT_EQ(s.frequency, 8000000u);
    EXPECT_EQ(s.millivolts, 3300u);
    ASSERT_EQ(s.pins.size(), 2u);
    // The section lists PD2 before PB0, yet PB0 comes first here. Code that uses the pins must go
    // by their names and not by their order in the section.
    EXPECT_EQ(s.pins[0].name, "PB0");
    // A place such as "B0" is split into the port letter and the bit number: PB0 gives 'B' and PD2
    // gives 'D' with bit 2.
    EXPECT_EQ(s.pins[0].port, 'B');
    EXPECT_EQ(s.pins[1].port, 'D');
    EXPECT_EQ(s.pins[1].bit, 2u);
    EXPECT_EQ(s.ports.at("PORTB"), 'B');
    // The UART is kept as the character '0' and not as the number 0, so comparing it with a plain
    // zero would fail.
    EXPECT_EQ(s.uarts.at("UDR0"), '0');
    EXPECT_EQ(s.adc, std::vector<std::string>{"ADC"});
    // Without an instructionCycle of its own, the clock gives it: 125 ns at 8 MHz.
    EXPECT_EQ(d.instructionCyclePs, 125000u);
    // A clock that is no whole number of picoseconds per cycle gives none.
    const auto odd = ParseDeviceDescription(R"({"name": "D", "simulator": {"name": "simavr", "mcu": "m",
        "frequency": 3000000}})",
                                            "x.json");
    // The division 1000000000000 / 3000000 gives 333333.33..., and a rounded value would drift
    // further from the real time with each cycle counted.
    EXPECT_FALSE(odd.instructionCyclePs);
    // A file without the section is accepted, and the optional stays empty.
    EXPECT_FALSE(ParseDeviceDescription(R"({"name": "D"})", "x.json").simulator);
}

// The parser's reason whole, though the text it quotes holds ": ", and each
// byte of the file that is no character escaped, so a terminal shows it.
TEST(DeviceFile, ABadJsonMessageKeepsTheReasonAndIsPrintable) {
    // Each pair is the file's text and its whole message. Columns count bytes from 1: in the last
    // case the two-byte character fills columns 8 and 9, so the control character stands at 10. In
    // the expected texts "\\xFF" is the four printable characters of the escape, while "\xc3\xa9"
    // is the two raw bytes of the kept character.
    const std::pair<std::string, std::string> cases[] = {
        {"{\"name\": \"D\", \"a\": x}",
         "x.json: bad JSON at line 1, column 20: syntax error while parsing value - invalid literal; last read: "
         "'\"a\": x'"},
        {"{\"name\": \"D\xff\xfe\", oops}",
         "x.json: bad JSON at line 1, column 12: syntax error while parsing value - invalid string: ill-formed "
         "UTF-8 byte; last read: '\"D\\xFF'"},
        {"{\"n\": \"\xed\xa0\x80\"}",  // a surrogate is no character
         "x.json: bad JSON at line 1, column 9: syntax error while parsing value - invalid string: ill-formed "
         "UTF-8 byte; last read: '\"\\xED\\xA0'"},
        {"{\"n\": \"\xc3\xa9\x01\"}",  // a character is kept as it is
         "x.json: bad JSON at line 1, column 10: syntax error while parsing value - invalid string: control "
         "character U+0001 (SOH) must be escaped to \\u0001; last read: '\"\xc3\xa9<U+0001>'"},
    };
    // The texts with broken bytes are std::string, so the parser gets them unchanged, whatever
    // their encoding.
    for (const auto& [json, expected] : cases) {
        try {
            ParseDeviceDescription(json, "x.json");
            ADD_FAILURE() << "accepted: " << json;
        } catch (const CDeviceFileError& e) {
            // The whole message is compared, unlike in the table above, because a cut reason or a
            // raw byte at its end would pass a search for a part.
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
}

// The count is looked at before any entry is read.
TEST(DeviceFile, RefusesMoreSymbolsThanTheMost) {
    // The entries are bare zeros, which are no symbol objects. If the entries were read first, the
    // message would be about symbols[0] and not about the count.
    std::string many = R"({"name": "D", "symbols": [)";
    // The loop runs up to and including the limit, which makes one entry too many: 1000001 for a
    // limit of 1000000. The first entry gets no comma before it.
    for (size_t i = 0; i <= kMaxDeviceSymbols; ++i) many += i ? ",0" : "0";
    many += "]}";
    try {
        ParseDeviceDescription(many, "x.json");
        ADD_FAILURE() << "accepted";
    } catch (const CDeviceFileError& e) {
        // The limit is written out in this text, so a change of kMaxDeviceSymbols needs a change
        // here too.
        EXPECT_EQ(std::string(e.what()),
                  "x.json: key \"symbols\": 1000001 symbols, more than the 1000000 a device "
                  "file may list");
    }
}

// Bounds that hold: the widest register, the top of the data range (a register
// below its low end too), one name in two lists.
TEST(DeviceFile, TakesWhatLiesOnTheBounds) {
    // Register A lies at 6, below dataLow 16, and the name A stands in all three lists. Only a
    // repeat within one list is refused.
    const auto d = ParseDeviceDescription(
        R"({"name": "D", "properties": {"dataLow": 16, "dataHigh": 255}, "sfrs": [{"name": "A", "address": 6,
            "width": 32}, {"name": "B", "address": 255, "width": 1}], "fields": [{"name": "A", "width": 32}],
            "symbols": [{"name": "A", "kind": 1}]})",
        "x.json");
    ASSERT_EQ(d.sfrs.size(), 2u);
    // Widths of 32 and 1 are the two ends of the range. The refused files above hold the nearest
    // values outside it, 0 and 33.
    EXPECT_EQ(d.sfrs[0].width, 32u);
    // The address 255 equals dataHigh and is taken, so the upper bound belongs to the range.
    EXPECT_EQ(d.sfrs[1].address, 255u);
}

// The key "name" occurs five times here, once in each of five objects. A check that kept one set
// of keys for the whole text, or did not drop a set at the end of its object, would refuse this
// file.
TEST(DeviceFile, EqualKeysInDifferentObjectsAreNoDuplicates) {
    const auto d = ParseDeviceDescription(R"({"name": "D", "sfrs": [{"name": "A", "address": 1}, {"name": "B",
        "address": 2}], "fields": [{"name": "A.F"}], "symbols": [{"name": "m", "kind": 1}]})",
                                          "x.json");
    // Both registers must have been read, not just the first, before the second is looked at.
    ASSERT_EQ(d.sfrs.size(), 2u);
    EXPECT_EQ(d.sfrs[1].name, "B");
}

// A program's symbols are read apart from the rest of the file: the usual
// symbol straight from its members, any other as a whole. Either way each
// problem has the same whole message, in the order of the symbols.
TEST(DeviceFile, SymbolProblemsHaveTheirWholeMessageInEveryForm) {
    // The order of the checks shows in the rows with two problems. Within one symbol a repeated
    // name is told before a bad kind, so {"name": "m", "kind": "x"} after another m gives the
    // name's message. Across symbols the earlier one wins, so a bad kind in symbols[0] comes
    // before the repeated name in symbols[1].
    struct Case {
        // Just the JSON of the list. The loop below puts it into a file that is otherwise good, so
        // the message can only be about the symbols.
        const char* symbols;
        const char* message;
    } cases[] = {
        {R"([{"name": "m", "kind": 1, "flags": 300}])",
         "x.json: key \"symbols[0].flags\": the type flags are one byte (0 to 255)"},
        {R"([{"name": "m", "kind": 1, "flags": "0x100"}])",
         "x.json: key \"symbols[0].flags\": the type flags are one byte (0 to 255)"},
        {R"([{"name": "m", "kind": 1, "flags": 1.5}])",
         "x.json: key \"symbols[0].flags\": expected a number or a numeric string, found number"},
        {R"([{"name": "m", "kind": "1"}])", "x.json: key \"symbols[0].kind\": expected an integer, found string"},
        {R"([{"name": "m", "kind": 2147483648}])", "x.json: key \"symbols[0].kind\": integer out of range"},
        {R"([{"name": "m", "kind": -3000000000}])", "x.json: key \"symbols[0].kind\": integer out of range"},
        {R"([{"name": "m"}])", "x.json: key \"symbols[0].kind\": missing"},
        {R"([{}])", "x.json: key \"symbols[0].name\": missing"},
        {R"([{"name": null, "kind": 1}])", "x.json: key \"symbols[0].name\": expected a string, found null"},
        // Unknown keys in the order of their names, a nested value among them.
        {R"([{"name": "m", "z": 1, "kind": 1, "x": {"a": [1]}}])", "x.json: key \"symbols[0].x\": unknown key"},
        {R"([{"name": "m", "kind": 1}, [1, {"a": 2}]])", "x.json: key \"symbols[1]\": expected an object, found array"},
        {R"([{"name": "m", "kind": 1}, "m"])", "x.json: key \"symbols[1]\": expected an object, found string"},
        // The first problem in the list's order, whatever its kind.
        {R"([{"name": "m", "kind": 1}, {"name": "n", "kind": -1, "flags": "7"}, {"name": "m", "kind": 3}])",
         "x.json: key \"symbols[2].name\": the name \"m\" is given twice in the list"},
        {R"([{"name": "m", "kind": "x"}, {"name": "m", "kind": 1}])",
         "x.json: key \"symbols[0].kind\": expected an integer, found string"},
        {R"([{"name": "m", "kind": 1}, {"name": "m", "kind": "x"}])",
         "x.json: key \"symbols[1].name\": the name \"m\" is given twice in the list"},
        {R"([{"name": "m", "kind": 1, "x": [{"y": 1, "y": 2}]}])", "x.json: key \"symbols[0].x[0].y\": given twice"},
    };
    for (const auto& c : cases) {
        // The device name is supplied here, since a missing one would be a problem of its own.
        const std::string text = std::string(R"({"name": "D", "symbols": )") + c.symbols + "}";
        try {
            ParseDeviceDescription(text, "x.json");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const CDeviceFileError& e) {
            // Equality is needed here: the two ways of reading a symbol could differ in a few
            // words that a search for a part would let through.
            EXPECT_EQ(std::string(e.what()), c.message) << text;
        }
    }
}

// The symbols come before the device's name in this file, and the second symbol has its keys in
// another order than the first, so nothing may depend on the order of keys.
TEST(DeviceFile, ReadsSymbolsOfEveryForm) {
    const auto d = ParseDeviceDescription(R"({"symbols": [{"name": "m", "kind": 1},
        {"flags": "0x10", "kind": -4, "name": "n"}, {"name": "o|p", "kind": 2147483647, "flags": 255}],
        "name": "D"})",
                                          "x.json");
    // All three must be there, as each is read by its index below.
    ASSERT_EQ(d.symbols.size(), 3u);
    EXPECT_EQ(d.symbols[0].name, "m");
    // A missing flags key reads as 0, here for a symbol with just a name and a kind.
    EXPECT_EQ(d.symbols[0].flags, 0u);
    EXPECT_EQ(d.symbols[1].name, "n");
    // A kind is a signed number, so a negative one is kept as it is.
    EXPECT_EQ(d.symbols[1].kind, -4);
    // Flags may be a numeric string, as addresses may: "0x10" gives 16. A kind may not, and "1" is
    // refused above.
    EXPECT_EQ(d.symbols[1].flags, 16u);
    // A bar in a name is kept as part of the name.
    EXPECT_EQ(d.symbols[2].name, "o|p");
    // This is the largest signed 32-bit number. One more, 2147483648, is refused above as out of
    // range.
    EXPECT_EQ(d.symbols[2].kind, 2147483647);
    // The flags fill one byte, so 255 is the last value taken and 0x100 the first one refused.
    EXPECT_EQ(d.symbols[2].flags, 255u);
}

// The text is read once: a key given twice is only reported when the whole
// text is good JSON, and an object of many keys is checked as a small one.
TEST(DeviceFile, BadJsonAnywhereComesBeforeAKeyGivenTwice) {
    // The helper gives back the message, or "accepted" when nothing was thrown. An accepted text
    // then fails the comparison by itself, without a try block in each check.
    const auto message = [](const std::string& text) {
        try {
            ParseDeviceDescription(text, "x.json");
        } catch (const CDeviceFileError& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    // With the position 0, rfind only looks at the start of the string, so this asks whether the
    // message begins with the given text. Column 36 is the bracket after the stray comma, well
    // past the second "name" at column 15.
    EXPECT_EQ(message(R"({"name": "D", "name": "E", "x": [1,]})").rfind("x.json: bad JSON at line 1, column 36: ", 0),
              0u);
    // The text is left open after 40 members, k0 to k39, each with a comma behind it, so that each
    // check can add its own last member and close the braces.
    std::string many = R"({"name": "D", "properties": {)";
    for (int i = 0; i < 40; ++i) many += "\"k" + std::to_string(i) + "\": 1, ";
    // All of these keys are unknown, k0 first of all, yet the repeated k7 is reported: a repeat is
    // told before the members are checked for their meaning.
    EXPECT_EQ(message(many + R"("k7": 2}})"), "x.json: key \"properties.k7\": given twice");
    // The control for the check above: k40 repeats nothing, so the same long object now fails on
    // its first unknown key.
    EXPECT_EQ(message(many + R"("k40": 2}})"), "x.json: key \"properties.k0\": unknown key");
}

// A file that cannot be opened throws the same type as one with bad content, so one handler serves
// both.
TEST(DeviceFile, MissingFileIsAnError) { EXPECT_THROW(LoadDeviceFile("/nonexistent/dev.json"), CDeviceFileError); }

// A whole port, latch or direction register is written through its field, so
// a field with fewer bits than its register cuts the register's values: the
// file is read, with a warning that names the file and the field's width key.
TEST(DeviceFile, WarnsOfAPortFieldNarrowerThanItsRegister) {
    // The name decides whether a field is compared with its register. PORTC.RC stands for the
    // whole port, while PORTC.RC0 is one bit of it and gives no warning, though 1 is less than 16.
    // PORTCC merely begins like a port and is left alone too.
    struct Case {
        const char* reg;
        unsigned regWidth;
        const char* field;
        const char* fieldWidth;  // JSON text of the key, or null: no width key
        bool warned;
    } cases[] = {
        {"PORTC", 16, "PORTC.RC", "8", true},      {"LATC", 16, "LATC.LATC", "8", true},
        {"TRISB", 8, "TRISB.TRISB", "7", true},    {"GPIO", 8, "GPIO.GP", "6", true},
        {"TRISIO", 8, "TRISIO.TRISIO", "6", true}, {"PORTC", 16, "PORTC.RC", "16", false},  // as wide as its register
        {"PORTC", 8, "PORTC.RC", "16", false},                                              // wider: nothing is cut
        {"STATUS", 16, "STATUS.C", "1", false},     // a bit of a register, not a port's field
        {"PORTC", 16, "PORTC.RC0", "1", false},     // not the field of the whole port
        {"PORTC", 16, "PORTC.RC", nullptr, false},  // the host gives no width
        {"PORTCC", 16, "PORTCC.RC", "8", false},
    };
    // No row may throw: a narrow field is a matter for a warning, and the description is still
    // returned.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reg) + " " + c.field);
        // STATUS.Z is put before the tested field so that the latter has index 1. A warning that
        // always named fields[0] would be caught by this. For a null width the key is left out
        // altogether, not written as null.
        const std::string json =
            std::string(R"({"name": "D", "sfrs": [{"name": ")") + c.reg + R"(", "address": 6, "type": 120, "width": )" +
            std::to_string(c.regWidth) + R"(}], "fields": [{"name": "STATUS.Z", "width": 1}, {"name": ")" + c.field +
            R"(", "type": 101)" + (c.fieldWidth ? std::string(", \"width\": ") + c.fieldWidth : "") + "}]}";
        const auto d = ParseDeviceDescription(json, "x.json");
        if (!c.warned) {
            // The text after << is evaluated only when the expectation fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(d.warnings.empty()) << d.warnings.front();
            continue;
        }
        // Exactly one warning is expected, so the one-bit STATUS.Z must not add another.
        ASSERT_EQ(d.warnings.size(), 1u);
        // For the first row this reads "has 8 bits, fewer than the 16 of its register PORTC".
        EXPECT_EQ(d.warnings[0], std::string("x.json: key \"fields[1].width\": the field ") + c.field + " has " +
                                     c.fieldWidth + " bits, fewer than the " + std::to_string(c.regWidth) +
                                     " of its register " + c.reg + ": the register's values lose their upper bits");
    }
    EXPECT_TRUE(ParseDeviceDescription(R"({"name": "D"})", "x.json").warnings.empty());
}

// The lists of a description refer to each other by name only, and these loops check that the
// names meet. A register renamed in sfrs but not in stimNames would show up here, with the device
// and the name in the failure text.
TEST(DeviceFile, DemoDevicesAreConsistent) {
    for (const char* name : {"demo8", "demo16", "atmega328p", "attiny85"}) {
        SCOPED_TRACE(name);
        const auto d = test::DemoDevice(name);
        // Every kind code the component asks for is there.
        for (unsigned code : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 11u, 13u, 15u, 17u})
            EXPECT_TRUE(d.stimNames.count(code)) << code;
        // Every register listed under a register kind has an sfrs entry.
        for (unsigned code : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 17u})
            for (const auto& reg : d.stimNames.at(code)) {
                // The lists are vectors without a lookup by name, so each name is searched for
                // from the start.
                bool found = false;
                for (const auto& s : d.sfrs) found = found || s.name == reg;
                EXPECT_TRUE(found) << reg << " under kind " << code;
            }
        // Names under code 13 are looked up in fields and not in sfrs, which is why this code is
        // missing from the loop above.
        for (const auto& f : d.stimNames.at(13)) {
            bool found = false;
            for (const auto& e : d.fields) found = found || e.name == f;
            EXPECT_TRUE(found) << f;
        }
        // Comparing with an empty list, and not asking empty(), makes a failure print the warnings
        // themselves.
        EXPECT_EQ(d.warnings, std::vector<std::string>{});
    }
    // The two devices are held to different values of this property, so a description copied from
    // one to the other would fail here.
    EXPECT_EQ(test::DemoDevice("demo8").properties.at(93), 1u);
    EXPECT_EQ(test::DemoDevice("demo16").properties.at(93), 2u);
}

}  // namespace
}  // namespace pulsebook
