// The "## ASYNCH" section on plain rows and records: what a save writes and
// what the reader gives back, cut short or without a record's "--" included.
#include "sheets/asynch/asynch_section.h"

#include <gtest/gtest.h>

namespace pulsebook {
namespace {

using namespace asynch;

CAsynchRow Row(std::string pin, std::string action, std::string width = "", std::string units = "",
               std::string comment = "") {
    CAsynchRow row;
    row.pin = std::move(pin);
    row.action = std::move(action);
    row.width = std::move(width);
    row.units = std::move(units);
    row.comment = std::move(comment);
    return row;
}

std::vector<CAsynchRecord> Read(const std::string& body, std::string* next = nullptr) {
    CLineReader in(body);
    auto records = ReadAsynchCurrent(in);
    if (next && !in.ReadLine(*next)) *next = "(end)";
    return records;
}

struct Expected {
    const char* pin;
    const char* action;
    const char* width;
    const char* units;
    const char* comment;
    bool hasWidth;
};

void ExpectRecords(const std::vector<CAsynchRecord>& got, std::initializer_list<Expected> want) {
    ASSERT_EQ(got.size(), want.size());
    size_t i = 0;
    for (const Expected& w : want) {
        SCOPED_TRACE(i);
        const CAsynchRecord& r = got[i++];
        EXPECT_EQ(r.pin, w.pin);
        EXPECT_EQ(r.action, w.action);
        EXPECT_EQ(r.hasWidth, w.hasWidth);
        EXPECT_EQ(r.width, w.width);
        EXPECT_EQ(r.units, w.units);
        EXPECT_EQ(r.comment, w.comment);
    }
}

TEST(AsynchSection, WritesOneRecordPerRow) {
    CStringWriter out;
    WriteAsynchSection(
        out, {Row("RA0", kPulseLow, "10", "ms", "slow"), Row("RA1", kPulseHigh, "3", "cyc"),
              Row("RA2", kPulseHigh, "4", "ns"), Row("RA3", kSetHigh, "", "us"), Row("RA4", kPulseLow, "", "us"),
              Row("RCREG", kDirectMessage, "", "", kDirectMessageHint), Row("SSPBUF", kFileMessage, "", "", "pk.txt")});
    EXPECT_EQ(out.Text(),
              "## ASYNCH\n"
              "Pin\nRA0\nPulse Low\n10 ms\nslow\n3\n--\n"
              "Pin\nRA1\nPulse High\n3 cyc\n\n-1\n--\n"  // "cyc" is no KDX unit word
              "Pin\nRA2\nPulse High\n4 ns\n\n1\n--\n"
              "Pin\nRA3\nSet High\n\n\n-1\n--\n"     // no width, no units line
              "Pin\nRA4\nPulse Low\n us\n\n2\n--\n"  // a pulse keeps its unit without a width
              "Pin\nRCREG\nDirect Message\n\n(Type here: e.g. \"a string\" or 1FF 8E)\n-1\n--\n"
              "Pin\nSSPBUF\nFile Message\n\npk.txt\n-1\n--\n"
              "&\n");

    CStringWriter none;
    WriteAsynchSection(none, {});
    EXPECT_EQ(none.Text(), "## ASYNCH\n&\n");
}

TEST(AsynchSection, ReadsRecordsUpToTheEnd) {
    std::string next;
    const auto records = Read(
        "Pin\nRA0\nPulse Low\n10 ms\nslow\n3\n--\n"
        "--\n"                                        // a stray separator is skipped
        "SFR\nRCREG\nDirect Message\n\n7F\n-1\n--\n"  // the opening line is not looked at
        "Pin\nRB0\nPulse High\n5\n\n0\n--\n"          // width without units
        "Pin\nRB1\nPulse High\n7 a b\n\n0\n--\n"      // units are all after the first blank
        "Pin\nRB2\nPulse High\n \n\n0\n--\n"          // a blank line is a width line
        "Pin\nRB3\nPulse High\n 5  us \n\n2\n--\n"    // blanks around the width and units
        "Pin\nRB4\nPulse Low\n\t9\tns\n\n1\n--\n"     // tabs are blanks too
        "Pin\nRB5\nPulse High\n us\n\n2\n--\n"        // a unit without a width
        "Pin\nRB6\nPulse Low\nms \n\n3\n--\n"         // a unit word is never the width
        "Pin\nRB7\nPulse Low\n12\n\n3\n--\n"          // a number alone is the width
        "&\n"
        "## ADVANCEDKDX\n",
        &next);
    ExpectRecords(records, {{"RA0", kPulseLow, "10", "ms", "slow", true},
                            {"RCREG", kDirectMessage, "", "", "7F", false},
                            {"RB0", kPulseHigh, "5", "", "", true},
                            {"RB1", kPulseHigh, "7", "a b", "", true},
                            {"RB2", kPulseHigh, "", "", "", true},
                            {"RB3", kPulseHigh, "5", "us", "", true},
                            {"RB4", kPulseLow, "9", "ns", "", true},
                            {"RB5", kPulseHigh, "", "us", "", true},
                            {"RB6", kPulseLow, "", "ms", "", true},
                            {"RB7", kPulseLow, "12", "", "", true}});
    EXPECT_EQ(next, "## ADVANCEDKDX") << "the reader stops after the section's end";
}

TEST(AsynchSection, ShortRecordsKeepWhatTheyHave) {
    std::string next;
    // A record without its "--": the next record and the section's end are still read.
    ExpectRecords(Read("Pin\nRA0\nSet Low\n\n\n-1\nPin\nRA1\nToggle\n\nc\n-1\n&\nafter\n", &next),
                  {{"RA0", kSetLow, "", "", "", false}, {"RA1", kToggle, "", "", "c", false}});
    EXPECT_EQ(next, "after");
    ExpectRecords(Read("Pin\nRA0\nSet Low\n\n\n-1\n&\nafter\n", &next), {{"RA0", kSetLow, "", "", "", false}});
    EXPECT_EQ(next, "after");
    // Cut short: the fields read so far, nothing past the end.
    ExpectRecords(Read("Pin\nRA0\nSet Low\n2", &next), {{"RA0", kSetLow, "2", "", "", true}});
    EXPECT_EQ(next, "(end)");
    ExpectRecords(Read("Pin", &next), {{"", "", "", "", "", false}});
    EXPECT_TRUE(Read("&\nPin\nRA0\n").empty());
    EXPECT_TRUE(Read("").empty());
}

TEST(AsynchSection, WhatIsWrittenReadsBack) {
    const std::vector<CAsynchRow> rows = {Row("RC3", kPulseHigh, "25", "us", "it's \"quoted\""),
                                          Row("RCREG", kFileMessage, "", "", kPacketFileHint),
                                          Row("RA5", kToggle, "", "", "a b  c ")};
    CStringWriter out;
    WriteAsynchSection(out, rows);
    const std::string text = out.Take();
    CLineReader in(text.substr(text.find('\n') + 1));  // after the keyword
    const auto records = ReadAsynchCurrent(in);
    ASSERT_EQ(records.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].pin, rows[i].pin);
        EXPECT_EQ(records[i].action, rows[i].action);
        EXPECT_EQ(records[i].hasWidth, !rows[i].width.empty());
        EXPECT_EQ(records[i].width, rows[i].width);
        EXPECT_EQ(records[i].units, rows[i].units);
        EXPECT_EQ(records[i].comment, rows[i].comment);
    }
    EXPECT_TRUE(in.AtEnd());
}

}  // namespace
}  // namespace pulsebook
