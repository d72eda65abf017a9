// The fired testbench from row copies made here: whole texts per action and
// message kind, the rows that make no process, and the message numbers.
#include "sheets/asynch/asynch_kdx.h"

#include <gtest/gtest.h>

namespace pulsebook {
namespace {

using namespace asynch;

// Makes a row without a grid. The comment comes before width and units in the parameters, so a
// pulse without a comment must pass "" in its place; file messages pass the packet's lines last.
// The kind is set as given and not derived from the action, which lets a test pair an action with
// kAsynchNotReady.
CAsynchRow Row(long kind, std::string pin, std::string action, std::string comment = "", std::string width = "",
               std::string units = "", std::vector<std::string> packet = {}) {
    CAsynchRow row;
    row.kind = kind;
    row.pin = std::move(pin);
    row.action = std::move(action);
    row.comment = std::move(comment);
    row.width = std::move(width);
    row.units = std::move(units);
    row.packet = std::move(packet);
    return row;
}

// Frames the statements of a pin action as a whole process. `lines` must bring its own line feeds.
// The text ends directly after "end process;", while the message processes further down end with
// an additional empty line, so this helper does not fit them.
std::string PinProcess(const std::string& report, const std::string& lines) {
    return "process is\nbegin\nreport \"Asynchronous Stimulus " + report + " fired.\";\n" + lines +
           "wait;\nend process;\n";
}

TEST(AsynchKdx, PinActionsAndPulses) {
    struct Case {
        const char* what;
        // A pulse changes the pin only if it is at the opposite level: Pulse High tests for '0',
        // raises the pin, waits and lowers it again. The unit "cyc" is written as "ic" in the
        // wait; the other units tested here go into the text as they are.
        CAsynchRow row;
        std::string text;
    } cases[] = {
        {"set high", Row(kAsynchPinAction, "RA0", kSetHigh), PinProcess("Set High RA0", "RA0 <= '1';\n")},
        {"set low", Row(kAsynchPinAction, "RB2", kSetLow), PinProcess("Set Low RB2", "RB2 <= '0';\n")},
        {"toggle", Row(kAsynchPinAction, "RB2", kToggle), PinProcess("Toggle RB2", "RB2 <= not RB2;\n")},
        {"pulse high in cycles", Row(kAsynchPinAction, "RC1", kPulseHigh, "", "10", "cyc"),
         PinProcess("Pulse High RC1", "if RC1 == '0' then\nRC1 <= '1';\nwait for 10 ic;\nRC1 <= '0';\nend if;\n")},
        {"pulse low in ms", Row(kAsynchPinAction, "RC1", kPulseLow, "", "3", "ms"),
         PinProcess("Pulse Low RC1", "if RC1 == '1' then\nRC1 <= '0';\nwait for 3 ms;\nRC1 <= '1';\nend if;\n")},
        {"pulse in seconds", Row(kAsynchPinAction, "RC1", kPulseHigh, "", "2", "sec"),
         PinProcess("Pulse High RC1", "if RC1 == '0' then\nRC1 <= '1';\nwait for 2 sec;\nRC1 <= '0';\nend if;\n")},
        // A comment takes the action's place in the report, one line, quotes doubled.
        {"comment", Row(kAsynchPinAction, "RB2", kToggle, "say \"hi\"\r\nnow"),
         PinProcess("RB2: say \"\"hi\"\"now", "RB2 <= not RB2;\n")},
        {"comment of line breaks only", Row(kAsynchPinAction, "RA1", kSetLow, "\r\n\n"),
         PinProcess("Set Low RA1", "RA1 <= '0';\n")},
        {"pulse with comment", Row(kAsynchPinAction, "RA4", kPulseLow, "key", "25", "us"),
         PinProcess("RA4: key", "if RA4 == '1' then\nRA4 <= '0';\nwait for 25 us;\nRA4 <= '1';\nend if;\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting values other than zero, and different from each other, so that a counter which
        // was reset, increased or mixed up with the other one would show.
        CAsynchCounters counters{7, 9};
        EXPECT_EQ(AsynchProcessText(c.row, counters), c.text);
        EXPECT_EQ(counters.directMessages, 7u) << "pin actions use no message number";
        EXPECT_EQ(counters.fileMessages, 9u);
    }
}

TEST(AsynchKdx, DirectMessages) {
    struct Case {
        const char* what;
        // The comment as the user typed it, and the text expected between the quotes of the string
        // literal: each quote is doubled and line breaks vanish without a blank in their place, so
        // "b" and 0A end up side by side in the third case.
        std::string comment, literal;
    } cases[] = {
        {"bytes", "1FF 8E", "1FF 8E"},
        {"quoted string", "\"AT\" 0D", "\"\"AT\"\" 0D"},
        {"line breaks dropped", "\"a\r\nb\"\n0A", "\"\"ab\"\"0A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter holds the last number used. It is raised first and then put into the
        // variable name, so 4 leads to "md_5" and stays at 5 afterwards.
        CAsynchCounters counters{4, 2};
        // The same literal appears twice, as the packet's content and in the report, and both
        // places need the doubled quotes to remain one string. A direct message has a single
        // packetin call, with false for a new packet.
        EXPECT_EQ(AsynchProcessText(Row(kAsynchDirectMessage, "RCREG", kDirectMessage, c.comment), counters),
                  "process is\n"
                  "variable packet_RCREG_async__md_5 : string := \"" +
                      c.literal +
                      "\";\n"
                      "begin\n"
                      "packetin(packet_RCREG_async__md_5, RCREG, false); // new packet\n"
                      "report \"Asynchronous Stimulus to RCREG fired : " +
                      c.literal +
                      "\";\n"
                      "wait;\n"
                      "end process;\n"
                      "\n");
        EXPECT_EQ(counters.directMessages, 5u);
        EXPECT_EQ(counters.fileMessages, 2u);
    }
}

TEST(AsynchKdx, FileMessages) {
    // Both counters begin at zero, so the first file message is number 1. The same object serves
    // both calls below, which is why the second message is number 2 although it goes to another
    // register.
    CAsynchCounters counters;
    // Shown file name in the report; every line after the first is appended.
    EXPECT_EQ(
        AsynchProcessText(
            Row(kAsynchFileMessage, "SSPBUF", kFileMessage, "frames.txt", "", "", {"\"AB\" 0D", "0A", "FF"}), counters),
        "process is\n"
        "variable packet_SSPBUF_async__mf_1 : string;\n"
        "begin\n"
        "packet_SSPBUF_async__mf_1 := \"\"\"AB\"\" 0D\";\n"
        "packetin(packet_SSPBUF_async__mf_1, SSPBUF, false); // new packet\n"
        "packet_SSPBUF_async__mf_1 := \"0A\";\n"
        "packetin(packet_SSPBUF_async__mf_1, SSPBUF, true); // append packet\n"
        "packet_SSPBUF_async__mf_1 := \"FF\";\n"
        "packetin(packet_SSPBUF_async__mf_1, SSPBUF, true); // append packet\n"
        "report \"Asynchronous Stimulus to SSPBUF fired : frames.txt\";\n"
        "wait;\n"
        "end process;\n"
        "\n");
    // Without a comment the report lists the data sent, each followed by a blank.
    EXPECT_EQ(AsynchProcessText(Row(kAsynchFileMessage, "RCREG", kFileMessage, "", "", "", {"\"x\"", "11"}), counters),
              "process is\n"
              "variable packet_RCREG_async__mf_2 : string;\n"
              "begin\n"
              "packet_RCREG_async__mf_2 := \"\"\"x\"\"\";\n"
              "packetin(packet_RCREG_async__mf_2, RCREG, false); // new packet\n"
              "packet_RCREG_async__mf_2 := \"11\";\n"
              "packetin(packet_RCREG_async__mf_2, RCREG, true); // append packet\n"
              "report \"Asynchronous Stimulus to RCREG fired : \"\"x\"\" 11 \";\n"
              "wait;\n"
              "end process;\n"
              "\n");
    // One number per message, not per line: the first message sent three lines and the second two,
    // yet only two numbers are used.
    EXPECT_EQ(counters.fileMessages, 2u);
    EXPECT_EQ(counters.directMessages, 0u);
}

TEST(AsynchKdx, RowsWithoutAProcessWriteNothingAndUseNoNumber) {
    struct Case {
        const char* what;
        // Rows which for one reason or another have nothing to send. The hints are texts the page
        // itself puts into an empty comment cell, so they must not go out as if the user had typed
        // them.
        CAsynchRow row;
    } cases[] = {
        {"not ready", Row(kAsynchNotReady, "RA0", kSetHigh)},
        {"not ready pulse", Row(kAsynchNotReady, "RA0", kPulseHigh, "", "", "cyc")},
        {"direct message without text", Row(kAsynchDirectMessage, "RCREG", kDirectMessage, "")},
        {"direct message hint", Row(kAsynchDirectMessage, "RCREG", kDirectMessage, kDirectMessageHint)},
        {"packet file hint as message", Row(kAsynchDirectMessage, "RCREG", kDirectMessage, kPacketFileHint)},
        {"file message without packet", Row(kAsynchFileMessage, "RCREG", kFileMessage, "p.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CAsynchCounters counters{3, 3};
        CStringWriter out;
        // Text already in the output makes a partial write visible: the row must be judged before
        // the first character goes out, not halfway through the process.
        out.Write("before\n");
        EXPECT_FALSE(WriteAsynchProcess(out, c.row, counters));
        EXPECT_EQ(out.Text(), "before\n");
        // A number taken by a row that writes nothing would leave a gap in the names of the
        // packets sent later.
        EXPECT_EQ(counters.directMessages, 3u);
        EXPECT_EQ(counters.fileMessages, 3u);
    }
}

TEST(AsynchKdx, EachMessageKindCountsOnItsOwn) {
    CAsynchCounters counters;
    const CAsynchRow direct = Row(kAsynchDirectMessage, "RCREG", kDirectMessage, "01");
    const CAsynchRow file = Row(kAsynchFileMessage, "SSPBUF", kFileMessage, "p.txt", "", "", {"02"});
    const CAsynchRow empty = Row(kAsynchFileMessage, "SSPBUF", kFileMessage, "p.txt");
    std::vector<std::string> variables;
    // The two kinds take turns on one pair of counters, with a row without a packet in the middle.
    // That row must not disturb the numbers of the file messages on either side of it, which are 1
    // and 2.
    for (const CAsynchRow* row : {&direct, &file, &empty, &direct, &file, &direct}) {
        const std::string text = AsynchProcessText(*row, counters);
        if (text.empty()) continue;
        // The first "packet_" in the text is in the variable's declaration; the name runs from
        // there up to the next blank.
        const size_t at = text.find("packet_");
        variables.push_back(text.substr(at, text.find(' ', at) - at));
    }
    EXPECT_EQ(variables, (std::vector<std::string>{"packet_RCREG_async__md_1", "packet_SSPBUF_async__mf_1",
                                                   "packet_RCREG_async__md_2", "packet_SSPBUF_async__mf_2",
                                                   "packet_RCREG_async__md_3"}));
}

TEST(AsynchKdx, TheTestbenchCarriesTheProcessForTheDevice) {
    // The process goes between "begin" and "end testbench;" unchanged, its empty last line
    // included, so it must end with a line feed of its own. The device name is lowered, the
    // process text is not.
    EXPECT_EQ(AsynchTestbench("PIC16F877A", "process is\nend process;\n\n"),
              "testbench for\"pic16f877a\" is\nbegin\nprocess is\nend process;\n\nend testbench;\n");
    // Only ASCII letters are lowered.
    EXPECT_EQ(AsynchTestbench("D\xC3\x84MO-8", "x\n"), "testbench for\"d\xC3\x84mo-8\" is\nbegin\nx\nend testbench;\n");
}

}  // namespace
}  // namespace pulsebook
