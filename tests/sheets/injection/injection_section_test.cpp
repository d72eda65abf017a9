// The "## STIMULUSFILE" section of the Register Injection page: what a save
// writes, and how each layout of older workbooks is read (through the layout
// the workbook file's format table gives a version).
#include <gtest/gtest.h>

#include "core/text_io.h"
#include "sheets/injection/injection_section.h"
#include "sheets/register/register_texts.h"
#include "tests/sheets/injection/injection_fixture.h"

namespace pulsebook {
namespace {

using test::CInjectionFixture;
using test::Lines;
using P = CRegInjectionPage;
using Row = std::vector<std::string>;

// A record is nine lines closed by "--": label, register, trigger, PC value, width, file, format,
// wrap, comment. The grid shows wrap before format, so the writer swaps these two; a change to the
// column order must not leak into the saved order.
TEST(InjectionSection, ASaveWritesTheRowsWithAFileInNineLines) {
    CInjectionFixture f;
    CGrid& g = f.Grid();
    // The PC value typed as "1a" is saved as "001A": typing pads it to four digits and turns it to
    // upper case.
    const int pc = f.AddRow("PORTB", "PC = ", "a.txt", "1a");
    ASSERT_TRUE(g.UserEdit(pc, P::kColLabel, "inj1"));
    ASSERT_TRUE(g.UserChooseValue(pc, P::kColWrap, "No"));
    // This row stands between the two that are saved, so the expected text also shows that a
    // skipped row leaves no gap, no stray "--" and no effect on the row after it.
    const int browsing = f.AddRow("20", "", "b.txt");
    // Cells left alone are saved with their defaults: the empty trigger comes out as "PC = ", the
    // label as "(optional)", the width as "1" and the wrap as "Yes".
    const int third = f.AddRow("count", "", "c.txt");
    ASSERT_TRUE(g.UserEdit(third, P::kColComment, "a variable"));
    ASSERT_TRUE(g.UserChooseValue(third, P::kColFormat, "Raw"));
    ASSERT_TRUE(g.UserEdit(browsing, P::kColFile, "Browse for Filename"));  // not written again
    EXPECT_EQ(f.Section(), Lines({"## STIMULUSFILE",
                                  "inj1",
                                  "PORTB",
                                  "PC = ",
                                  "001A",
                                  "1",
                                  "a.txt",
                                  "Hex",
                                  "No",
                                  "(optional)",
                                  "--",
                                  "(optional)",
                                  "count",
                                  "PC = ",
                                  "",
                                  "1",
                                  "c.txt",
                                  "Raw",
                                  "Yes",
                                  "a variable",
                                  "--",
                                  "&"}));
}

// Loading and saving must be exact inverses for the current layout. One record for each of the
// triggers PC, Message and Demand goes in, and the saved text must equal the loaded text character
// for character.
TEST(InjectionSection, TheCurrentLayoutReadsBackAsSaved) {
    const std::string section = Lines({"## STIMULUSFILE",
                                       "inj1",
                                       "PORTB",
                                       "PC = ",
                                       "001A",
                                       "1",
                                       "a.txt",
                                       "Hex",
                                       "No",
                                       "(optional)",
                                       "--",
                                       "(optional)",
                                       "RCREG",
                                       "Message",
                                       "",
                                       "1",
                                       "frames.txt",
                                       "Pkt",
                                       "Yes",
                                       "uart",
                                       "--",
                                       "(optional)",
                                       "020",
                                       "Demand",
                                       "",
                                       "8",
                                       "b.txt",
                                       "Dec",
                                       "Yes",
                                       "(optional)",
                                       "--",
                                       "&"});
    CInjectionFixture f;
    // The CLOCK section in front makes the loader look for its own keyword instead of taking the
    // first section it meets.
    ASSERT_TRUE(f.Load("## CLOCK\n&\n" + section));
    EXPECT_EQ(f.page->LastDefinedRow(), 3);
    // The file has "Pkt" before "Yes", the row has them the other way round: here the reader
    // undoes the swap that the writer makes.
    EXPECT_EQ(f.RowTexts(2), (Row{"(optional)", "RCREG", "Message", "", "1", "frames.txt", "Yes", "Pkt", "uart"}));
    // The trigger code is kept beside the cell text, so a load has to set both; a row with the
    // right text but a stale code would still follow the rules of its former trigger.
    EXPECT_EQ(f.page->TriggerCode(1), regsheet::kCodePc);
    EXPECT_EQ(f.page->TriggerCode(2), regsheet::kCodeMessage);
    EXPECT_EQ(f.page->TriggerCode(3), regsheet::kCodeDemand);
    // Three records give 17 rows, 14 plus one for each record, so empty rows remain below the
    // loaded ones.
    EXPECT_EQ(f.Grid().Rows(), 14 + 3);
    EXPECT_EQ(f.Section(), section);
    // A record already saved as "Message" with "Pkt" needs no conversion, so the user gets no
    // notice.
    EXPECT_TRUE(f.ui.Boxes().empty());
    // The loaded codes rule the PC Value cells as typed ones do.
    EXPECT_TRUE(f.Grid().UserBeginEdit(1, P::kColPcValue));
    // Only a PC trigger uses a PC value, so the cell refuses to open for the Message and Demand
    // rows.
    EXPECT_FALSE(f.Grid().UserBeginEdit(2, P::kColPcValue));
    EXPECT_FALSE(f.Grid().UserBeginEdit(3, P::kColPcValue));
}

// In v1.10.00 a record has six lines: label, register, file, format, wrap, and one trigger line
// that holds both trigger and PC value. Width and comment are not stored, so the reader fills in
// "1" and an empty text.
TEST(InjectionSection, TheOldestLayoutSplitsItsTriggerLine) {
    CInjectionFixture f;
    ASSERT_TRUE(
        f.Load(Lines({"## STIMULUSFILE", "inj1",   "PORTB", "a.txt",   "Hex", "Yes",    "PC = 1A",    "--",
                      "(optional)",      "ADRESH", "b.txt", "Dec",     "No",  "Demand", "--",         "(optional)",
                      "ADRESL",          "c.txt",  "Raw",   "No",      "PC",  "--",     "(optional)", "TMR1L",
                      "d.txt",           "Raw",    "No",    "Demand ", "--",  "&"}),
               "v1.10.00"));
    // "PC = 1A" is cut into the trigger "PC = " and the value "1A". The value is taken as it
    // stands, not padded to "001A" as a typed one would be.
    EXPECT_EQ(f.RowTexts(1), (Row{"inj1", "PORTB", "PC = ", "1A", "1", "a.txt", "Yes", "Hex", ""}));
    EXPECT_EQ(f.RowTexts(2), (Row{"(optional)", "ADRESH", "Demand", "", "1", "b.txt", "No", "Dec", ""}));
    // A bare "PC" has no value to split off: the trigger cell gets the full text "PC = " and the
    // value stays empty.
    EXPECT_EQ(f.RowTexts(3), (Row{"(optional)", "ADRESL", "PC = ", "", "1", "c.txt", "No", "Raw", ""}));
    // The trigger must match "Demand" exactly. With its trailing blank, "Demand " falls through to
    // the PC trigger, as the code checked below confirms.
    EXPECT_EQ(f.RowTexts(4), (Row{"(optional)", "TMR1L", "PC = ", "", "1", "d.txt", "No", "Raw", ""}));
    for (int r : {1, 3, 4}) EXPECT_EQ(f.page->TriggerCode(r), regsheet::kCodePc) << r;
    EXPECT_EQ(f.page->TriggerCode(2), regsheet::kCodeDemand);
    EXPECT_EQ(f.page->LastDefinedRow(), 4);
}

// These versions store eight lines a record, without the width, which is read as "1". Demand on
// RCREG or SSPBUF turns into Message with format "Pkt" and a notice; on ADRESH it stays as it is.
TEST(InjectionSection, DemandOnAMessageRegisterBecomesAMessageRowWithOneNoticeEach) {
    const std::string section = Lines({"## STIMULUSFILE",
                                       "(optional)",
                                       "RCREG",
                                       "Demand",
                                       "",
                                       "a.txt",
                                       "Hex",
                                       "Yes",
                                       "(optional)",
                                       "--",
                                       "(optional)",
                                       "ADRESH",
                                       "Demand",
                                       "",
                                       "b.txt",
                                       "Hex",
                                       "Yes",
                                       "x",
                                       "--",
                                       "(optional)",
                                       "SSPBUF",
                                       "Demand",
                                       "",
                                       "c.txt",
                                       "Dec",
                                       "No",
                                       "(optional)",
                                       "--",
                                       "(optional)",
                                       "PORTB",
                                       "PC = ",
                                       "0010",
                                       "d.txt",
                                       "KDX",
                                       "No",
                                       "",
                                       "--",
                                       "(optional)",
                                       "SSPBUF",
                                       "Message",
                                       "",
                                       "e.txt",
                                       "Raw",
                                       "No",
                                       "",
                                       "--",
                                       "(optional)",
                                       "TMR1L",
                                       "Later",
                                       "",
                                       "f.txt",
                                       "Hex",
                                       "No",
                                       "",
                                       "--",
                                       "&"});
    for (const char* version : {"v1.10.01", "v1.20.00", "v1.20.50"}) {
        // A fresh fixture for each version keeps the message boxes and rows of one load from being
        // counted in the next.
        CInjectionFixture f;
        ASSERT_TRUE(f.Load(section, version)) << version;
        EXPECT_EQ(f.RowTexts(1), (Row{"(optional)", "RCREG", "Message", "", "1", "a.txt", "Yes", "Pkt", "(optional)"}));
        EXPECT_EQ(f.RowTexts(2), (Row{"(optional)", "ADRESH", "Demand", "", "1", "b.txt", "Yes", "Hex", "x"}));
        EXPECT_EQ(f.RowTexts(3), (Row{"(optional)", "SSPBUF", "Message", "", "1", "c.txt", "No", "Pkt", "(optional)"}));
        EXPECT_EQ(f.RowTexts(4), (Row{"(optional)", "PORTB", "PC = ", "0010", "1", "d.txt", "No", "KDX", ""}));
        // Every row on a message register reads its file as packets.
        EXPECT_EQ(f.RowTexts(5), (Row{"(optional)", "SSPBUF", "Message", "", "1", "e.txt", "No", "Pkt", ""}));
        // An unknown trigger text is kept in the cell as read, although its code is that of a PC
        // trigger.
        EXPECT_EQ(f.RowTexts(6), (Row{"(optional)", "TMR1L", "Later", "", "1", "f.txt", "No", "Hex", ""}));
        // Demand gives 0 and the two converted rows give 3. The other texts give 1, and that
        // includes row 5, whose "Message" was read from the file and not converted.
        const long codes[] = {3, 0, 3, 1, 1, 1};
        for (int r = 1; r <= 6; ++r) EXPECT_EQ(f.page->TriggerCode(r), codes[r - 1]) << version << " row " << r;

        // Six rows give two boxes, for rows 1 and 3 in row order. Row 5 has its format changed
        // from "Raw" to "Pkt" without a box, since its trigger was already Message. The check must
        // stop the test on failure, because the loop below indexes both boxes.
        ASSERT_EQ(f.ui.Boxes().size(), 2u) << version;
        const std::vector<std::string> regs = {"RCREG", "SSPBUF"};
        for (size_t i = 0; i < 2; ++i) {
            const RecordedMessageBox& box = f.ui.Boxes()[i];
            EXPECT_EQ(box.text, regs[i] +
                                    " no longer supports \"On-demand\" style stimulus\n"
                                    "in the Register Injection tab. The trigger field has been\n"
                                    "modified to \"Message\" for you.\n\n"
                                    "Please make sure the data file is in packet format.\n"
                                    "For more information, please consult the documentation.");
            EXPECT_EQ(box.icon, MsgIcon::Information);
            EXPECT_EQ(box.title, "Stimulus");
            EXPECT_EQ(box.buttons, MsgButtons::Ok);
        }
    }
}

// The records have the same eight lines as those of v1.10.01 to v1.20.50, but are read by other
// rules, so the version alone decides. Demand on RCREG stays, formats are untouched, and an
// unknown trigger gets code 3 instead of 1.
TEST(InjectionSection, SevenLinesWithoutWidthUpToVersion130) {
    const std::string section = Lines(
        {"## STIMULUSFILE", "(optional)", "RCREG", "Demand", "",      "a.txt", "Hex", "Yes", "(optional)", "--",
         "(optional)",      "PORTB",      "PC = ", "0010",   "b.txt", "KDX",   "No",  "",    "--",         "(optional)",
         "SSPBUF",          "Later",      "",      "c.txt",  "Raw",   "No",    "",    "--",  "&"});
    for (const char* version : {"v1.20.51", "v1.30.00"}) {
        CInjectionFixture f;
        ASSERT_TRUE(f.Load(section, version)) << version;
        EXPECT_EQ(f.RowTexts(1), (Row{"(optional)", "RCREG", "Demand", "", "1", "a.txt", "Yes", "Hex", "(optional)"}));
        // "Raw" survives on SSPBUF here, where the older versions would have forced "Pkt".
        EXPECT_EQ(f.RowTexts(3), (Row{"(optional)", "SSPBUF", "Later", "", "1", "c.txt", "No", "Raw", ""}));
        EXPECT_EQ(f.page->TriggerCode(1), 0);
        EXPECT_EQ(f.page->TriggerCode(2), 1);
        EXPECT_EQ(f.page->TriggerCode(3), 3);  // any other trigger text
        EXPECT_TRUE(f.ui.Boxes().empty());
    }
}

// The reader counts the nine lines of a record and does not depend on the "--" after it, nor on
// the closing "&". A record with fewer lines is dropped whole, never loaded in part.
TEST(InjectionSection, SectionsThatEndEarlyOrAreMissing) {
    // The text ends with a line end but without "--", so each case below can join the rows with
    // the separators it wants to test.
    const std::string rowA = Lines({"a", "PORTB", "PC = ", "0010", "4", "a.txt", "Hex", "No", "(optional)"});
    const std::string rowB = Lines({"b", "ADRESH", "Demand", "", "1", "b.txt", "Hex", "No", "(optional)"});
    struct Case {
        const char* what;
        std::string text;
        // The number of complete records in the text. In the cut off case "b" has three of its
        // nine lines, so 1 row is expected and not 2.
        int rows;
    };
    const Case cases[] = {
        {"no closing lines", "## STIMULUSFILE\n" + rowA + "--\n" + rowB, 2},
        {"records without their \"--\"", "## STIMULUSFILE\n" + rowA + rowB + "&\n", 2},
        {"a record cut off", "## STIMULUSFILE\n" + rowA + "--\nb\nADRESH\nDemand\n", 1},
        {"doubled \"--\"", "## STIMULUSFILE\n--\n" + rowA + "--\n--\n" + rowB + "--\n&\n", 2},
        {"only the keyword", "## STIMULUSFILE\n", 0},
    };
    for (const Case& c : cases) {
        CInjectionFixture f;
        // Even a section with nothing but its keyword counts as loaded: the call succeeds and
        // gives 0 rows.
        ASSERT_TRUE(f.Load(c.text)) << c.what;
        EXPECT_EQ(f.page->LastDefinedRow(), c.rows) << c.what;
        // Defined and used rows must agree, so a doubled "--" or a dropped record may not leave an
        // empty row behind.
        EXPECT_EQ(f.page->LastUsedRow(), c.rows) << c.what;
        if (c.rows > 0) {
            EXPECT_EQ(f.RowTexts(1), (Row{"a", "PORTB", "PC = ", "0010", "4", "a.txt", "No", "Hex", "(optional)"}))
                << c.what;
            EXPECT_EQ(f.page->TriggerCode(1), 1) << c.what;
        }
        if (c.rows > 1) {
            EXPECT_EQ(f.RowTexts(2), (Row{"b", "ADRESH", "Demand", "", "1", "b.txt", "No", "Hex", "(optional)"}))
                << c.what;
        }
    }

    // Without the section, or in a newer format, the page stays as it was.
    CInjectionFixture f;
    f.AddRow("ADRESH", "", "a.txt");
    const std::string before = f.Section();
    CLineReader in("## CLOCK\n&\n## RESPONSEFILE\n&\n");
    std::string line;
    // Reading one line first moves the position off the start, so the check below can tell a
    // restored position from one that was merely reset to 0.
    in.ReadLine(line);
    const size_t at = in.Position();
    EXPECT_FALSE(f.page->LoadSection(in, SectionLayout::InjectionCurrent));
    // A failed search has to put the reader back, or whoever reads on from it would miss the
    // sections that were passed over.
    EXPECT_EQ(in.Position(), at);
    EXPECT_FALSE(f.page->LoadSection(in, SectionLayout::TraceCurrent));
    // The section itself is well formed, so it is the version alone that makes the load fail.
    EXPECT_FALSE(f.Load("## STIMULUSFILE\n" + rowA + "--\n&\n", "v2.00.02"));
    // Comparing saved texts shows both that the row with a.txt survived and that nothing of rowA
    // was added.
    EXPECT_EQ(f.Section(), before);
}

// Since the reader counts lines, a line break inside a cell would make ten lines of nine and shift
// all that follows. The writer puts a space in its place, so "two\nlines" is saved as "two lines".
TEST(InjectionSection, ALineBreakInACellDoesNotSplitItsRecord) {
    // The fields follow the grid's order, wrap before format, while the expected text has "Hex"
    // before "Yes".
    CInjectionRow row{"(optional)", "PORTB", "Demand", "", "1", "a.txt", "Yes", "Hex", "two\nlines", {}};
    CStringWriter out;
    WriteInjectionSection({{row}}, out);
    EXPECT_EQ(out.Text(), Lines({"## STIMULUSFILE", "(optional)", "PORTB", "Demand", "", "1", "a.txt", "Hex", "Yes",
                                 "two lines", "--", "&"}));
}

}  // namespace
}  // namespace pulsebook
