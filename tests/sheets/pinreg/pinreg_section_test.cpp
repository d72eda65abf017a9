// The "## PINREGACTIONS" section: what is written, what each format version
// reads, truncated and missing sections, and whole workbook round trips.
#include <random>

#include "files/workbook_file.h"
#include "sheets/pinreg/pinreg_section.h"
#include "tests/sheets/pinreg/pinreg_fixture.h"

namespace pulsebook {
namespace {

using test::CPinRegFixture;
using test::Lines;
using V = std::vector<std::string>;

// A table with every kind of cell: unit ms, repeat after 25 restarting at 300,
// a row with values but no time inside the used range, empty cells.
struct CFullTable : CPinRegFixture {
    // The order matters: the signals make the columns that the rows fill, and the rows put 300
    // into the restart list before the repeat setting picks it.
    CFullTable() {
        ChooseUnit("ms");
        PickSignals({"RA0", "TMR0", "ADCON0.CHS"});
        Fill({{"100", "1", "3F", "101"}, {"", "0"}, {"300", "", "X"}});
        SetRepeat("25", "300");
    }
};

// After the keyword come the unit, the delay and the restart index, then the titles and one record
// per row. The index 2 is the place of 300 in the list 0, 100, 300. Each record holds the time and
// one line per signal, empty cells included, so a line's place in its record tells its column.
// "--" ends a record and "&" ends the section.
const std::string kFullSection = Lines({
    "## PINREGACTIONS",
    "ms",
    "25",
    "2",
    "RA0",
    "TMR0",
    "ADCON0.CHS",
    "--",
    "100",
    "1",
    "3F",
    "101",
    "--",
    "",
    "0",
    "",
    "",
    "--",
    "300",
    "",
    "X",
    "",
    "--",
    "&",
});

// The row without a time is kept in the section because it holds a value, although it gives no
// item in the restart list.
TEST(PinRegSection, SavesUnitRepeatTitlesAndEveryUsedRow) {
    CFullTable f;
    EXPECT_TRUE(f.Page().IsDirty());
    EXPECT_EQ(f.Section(), kFullSection);
    // Writing the section marks the page as saved, so the dirty check above must come before it.
    EXPECT_FALSE(f.Page().IsDirty());

    // The click turns repeat off. One line, "No Repeat", then takes the place of both the delay
    // and the restart index, so the titles move up by a line.
    f.Page().RepeatBox().Click();
    const std::string noRepeat = f.Section();
    EXPECT_EQ(noRepeat.substr(0, noRepeat.find("RA0")), Lines({"## PINREGACTIONS", "ms", "No Repeat"}));
}

// The "--" of the title record is written even with no titles, as the reader needs it to tell
// titles from rows.
TEST(PinRegSection, EmptyPageSavesAnEmptyTitleRecord) {
    CPinRegFixture f;
    EXPECT_EQ(f.Section(), Lines({"## PINREGACTIONS", "cyc", "No Repeat", "--", "&"}));
}

// The page starts with another signal and more rows than the section holds, so anything left over
// from the old table would show. The text around the section checks that the load finds its
// keyword line and stops at its end.
TEST(PinRegSection, LoadRestoresEverythingTheCurrentFormatHolds) {
    CPinRegFixture f;
    f.PickSignals({"RB7"});
    f.Fill({{"1", "1"}, {"2"}, {"3"}, {"4"}, {"5"}});  // replaced by the load
    ASSERT_TRUE(f.Load("junk before\n" + kFullSection + "## NEXT\n", "v2.00.01"));
    CPinRegActionsPage& p = f.Page();
    EXPECT_EQ(f.Units().Text(0, 1), "ms");
    EXPECT_EQ(p.Unit(), "ms");
    EXPECT_TRUE(p.IsRepeat());
    EXPECT_TRUE(p.RepeatBox().IsChecked());
    EXPECT_TRUE(p.DelayField().IsEnabled());
    EXPECT_EQ(p.DelayField().Text(), "25");
    // The row without a time adds nothing, and 0 is in the list although no row has it.
    EXPECT_EQ(f.RestartItems(), (V{"0", "100", "300"}));
    EXPECT_EQ(p.RestartList().Text(), "300");
    EXPECT_EQ(f.RowTexts(0), (V{"Time", "RA0", "TMR0", "ADCON0.CHS"}));
    EXPECT_EQ(f.RowTexts(1), (V{"(dec)", "(bin)", "(hex)", "(bin)"}));
    EXPECT_EQ(p.ToolTipList(), "decimal|binary|hex|binary|");
    EXPECT_EQ(f.Grid().ColumnKey(2), "TMR0");
    EXPECT_EQ(f.Grid().ColumnAlignment(2), Align::Center);
    EXPECT_EQ(f.Grid().Text(0, 4), "Click here to Add Signals");
    EXPECT_EQ(p.AddSignalsColumn(), 4);
    EXPECT_EQ(f.RowTexts(2), (V{"100", "1", "3F", "101"}));
    // The time is empty but the value stays in its column: the record's first line always belongs
    // to the time.
    EXPECT_EQ(f.RowTexts(3), (V{"", "0", "", ""}));
    EXPECT_EQ(f.RowTexts(4), (V{"300", "", "X", ""}));
    EXPECT_EQ(f.RowTexts(5), (V{"", "", "", ""}));
    // Counts the two heading rows as well: 2 + 3 rows of data, the one without a time among them.
    EXPECT_EQ(p.UsedRowCount(), 5);
    // At least four free rows follow the last used one, so there is room to type on after a load.
    EXPECT_GE(f.Grid().Rows(), 5 + 4);
    EXPECT_FALSE(p.IsDirty());
    // The same section comes out again.
    EXPECT_EQ(f.Section(), kFullSection);
}

// The version picks the layout, since the lines themselves do not say what they are. v1.20.50 lies
// between two named versions and is read with a repeat line but no restart index. The restart list
// for a row at 50 is 0, 50: index 1 picks 50, and index 9 is brought back to 1.
TEST(PinRegSection, EachFormatVersionReadsItsOwnLayout) {
    struct Case {
        const char* version;
        std::string body;  // after the keyword line
        bool repeat;
        std::string delay, restart;
    } cases[] = {
        // Up to v1.20.00: no repeat line; the table does not repeat.
        {"v1.20.00", Lines({"us", "RA0", "--", "50", "1", "--", "&"}), false, "1", "0"},
        {"v1.11.00", Lines({"us", "RA0", "--", "50", "1", "--", "&"}), false, "1", "0"},
        // v2.00.00: the repeat line, no restart index.
        {"v2.00.00", Lines({"us", "40", "RA0", "--", "50", "1", "--", "&"}), true, "40", "0"},
        {"v1.20.50", Lines({"us", "No Repeat", "RA0", "--", "50", "1", "--", "&"}), false, "1", "0"},
        // v2.00.01: the restart index too (clamped to the list).
        {"v2.00.01", Lines({"us", "40", "1", "RA0", "--", "50", "1", "--", "&"}), true, "40", "50"},
        {"v2.00.01", Lines({"us", "40", "9", "RA0", "--", "50", "1", "--", "&"}), true, "40", "50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.body);
        CPinRegFixture f;
        // Repeat is off on a new page, so this turns it on. The cases that expect it off thus
        // prove that the load resets it and does not merely leave it alone.
        f.Page().RepeatBox().Click();  // a setting of the workbook before
        ASSERT_TRUE(f.Load("## PINREGACTIONS\n" + c.body, c.version));
        EXPECT_EQ(f.Page().Unit(), "us");
        EXPECT_EQ(f.Page().IsRepeat(), c.repeat);
        EXPECT_EQ(f.Page().DelayField().IsEnabled(), c.repeat);
        EXPECT_EQ(f.Page().DelayField().Text(), c.delay);
        EXPECT_EQ(f.Page().RestartList().Text(), c.restart);
        EXPECT_EQ(f.Page().SignalNames(), V{"RA0"});
        EXPECT_EQ(f.RowTexts(2), (V{"50", "1"}));
    }
}

// The rows of a section as read, one vector of lines per record. Reading on
// after the end reads nothing more.
std::vector<V> RowsOf(CPinRegSectionContent& content, CLineReader& in) {
    // Each record is copied into strings before the next read, because `cells` is filled anew
    // every time and holds only views.
    std::vector<V> rows;
    std::vector<std::string_view> cells;
    while (ReadPinRegRecord(in, content, cells)) rows.emplace_back(cells.begin(), cells.end());
    // Asking again after the end must fail and leave the cells empty, so no caller takes the last
    // record for a new one.
    EXPECT_FALSE(ReadPinRegRecord(in, content, cells));
    EXPECT_TRUE(cells.empty());
    return rows;
}

// The same lines mean different things by layout: the "3" after the delay is a title without a
// restart index and the index in the current layout. The reader returns what stands in the text,
// so the index 3 comes back unclamped though the table has a single row. Fitting it to the list is
// left to the page.
TEST(PinRegSection, EachLayoutHasItsOwnReader) {
    struct Case {
        const char* name;
        SectionLayout layout;
        std::string body;  // after the keyword line; the reader then finds "## NEXT"
        std::optional<bool> repeat;
        std::string delay;
        std::optional<int> restartIndex;
        V titles;
        std::vector<V> rows;
    } cases[] = {
        // Without a repeat line, what follows the unit is the title record.
        {"oldest: no repeat line",
         SectionLayout::PinRegWithoutRepeat,
         Lines({"us", "No Repeat", "RA0", "--", "50", "1", "--", "&"}),
         false,
         "",
         std::nullopt,
         V{"No Repeat", "RA0"},
         {V{"50", "1"}}},
        {"without restart: the delay, then the titles",
         SectionLayout::PinRegWithoutRestart,
         Lines({"us", "40", "3", "RA0", "--", "50", "1", "--", "&"}),
         true,
         "40",
         std::nullopt,
         V{"3", "RA0"},
         {V{"50", "1"}}},
        {"without restart, no repeat",
         SectionLayout::PinRegWithoutRestart,
         Lines({"us", "No Repeat", "RA0", "--", "&"}),
         false,
         "",
         std::nullopt,
         V{"RA0"},
         {}},
        {"current: the restart index after the delay",
         SectionLayout::PinRegCurrent,
         Lines({"us", "40", "3", "RA0", "--", "50", "1", "--", "&"}),
         true,
         "40",
         3,
         V{"RA0"},
         {V{"50", "1"}}},
        {"current, no repeat: no restart index",
         SectionLayout::PinRegCurrent,
         Lines({"us", "No Repeat", "3", "--", "&"}),
         false,
         "",
         std::nullopt,
         V{"3"},
         {}},
        {"current, closed before the restart index",
         SectionLayout::PinRegCurrent,
         Lines({"us", "40", "&"}),
         true,
         "40",
         std::nullopt,
         V{},
         {}},
        // Empty records keep their rows; values beyond the titles go; the last
        // record ends at "&" without its "--".
        {"records of rows as read",
         SectionLayout::PinRegCurrent,
         Lines({"us", "No Repeat", "RA0", "--", "5", "1", "--", "--", "", "--", "7", "0", "extra", "--", "9", "&"}),
         false,
         "",
         std::nullopt,
         V{"RA0"},
         {V{"5", "1"}, V{}, V{""}, V{"7", "0"}, V{"9"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLineReader in("## PINREGACTIONS\n" + c.body + "## NEXT\n");
        // This reads the settings and the titles only; the records stay in the reader until they
        // are asked for.
        auto content = ReadPinRegSection(in, c.layout);
        ASSERT_TRUE(content.has_value());
        EXPECT_EQ(content->unit, "us");
        EXPECT_EQ(content->repeat, c.repeat);
        EXPECT_EQ(content->delay, c.delay);
        EXPECT_EQ(content->restartIndex, c.restartIndex);
        EXPECT_EQ(V(content->titles.begin(), content->titles.end()), c.titles);
        // The records must be read to their end before the next line is taken, or that line would
        // be a cell and not "## NEXT".
        EXPECT_EQ(RowsOf(*content, in), c.rows);
        std::string next;
        ASSERT_TRUE(in.ReadLine(next));
        EXPECT_EQ(next, "## NEXT");
    }
}

// ---------------------------------------------------------------- all records at once

// A section of `records` records made at random of every kind of line a record
// may hold: values that begin like "--" or "&", long ones, both line ends,
// more or fewer lines than titles, empty records. `ending` follows them.
std::string RandomSection(int records, size_t titles, const std::string& ending, unsigned seed) {
    // Only a line that is exactly "--" or "&" has a meaning, so most of these are near misses that
    // must stay values. "--\r" with a plain line end is the same bytes as a CRLF separator and
    // ends a record early. The number of records in the text can therefore differ from `records`,
    // and the tests take it from reading one by one.
    static const std::string kLines[] = {"",
                                         "0",
                                         "1",
                                         "X",
                                         "3F",
                                         "101",
                                         "12345",
                                         "-",
                                         "-1",
                                         "--x",
                                         "-- ",
                                         " --",
                                         "---",
                                         "&x",
                                         "& ",
                                         "&&",
                                         "--\r",
                                         "&\r\r",
                                         "\r",
                                         "a value long enough to pass the first look for its end",
                                         std::string(3000, 'v')};
    // A fixed seed and the plain output of the generator give the same text on every run, so a
    // failure can be repeated.
    std::mt19937 rng(seed);
    std::string text = "## PINREGACTIONS\ncyc\nNo Repeat\n";
    for (size_t t = 0; t < titles; ++t) text += "S" + std::to_string(t) + "\n";
    text += "--\n";
    // About a third of the line ends are CRLF, mixed within one text and even within one record.
    const auto end = [&] { return rng() % 3 == 0 ? "\r\n" : "\n"; };
    for (int r = 0; r < records; ++r) {
        // A full record has titles + 1 lines, the time and the values. The count runs from 0 to
        // titles + 3, so records come out short, full and up to two lines too long; one in eight
        // is made empty on purpose.
        const size_t lines = rng() % 8 == 0 ? 0 : rng() % (titles + 4);
        for (size_t k = 0; k < lines; ++k) {
            // 21 of the 40 picks take a special line; the other 19 give a number below 4000.
            const size_t pick = rng() % 40;
            text += pick < std::size(kLines) ? kLines[pick] : std::to_string(rng() % 4000);
            text += end();
        }
        text += "--";
        text += end();
    }
    return text + ending;
}

// What reading record by record gives: the records up to the last one with
// a line, and where the reader stands after them.
struct CRecordByRecord {
    // The rows keep the lines beyond the titles; comparing code has to leave those out itself.
    std::vector<V> rows;
    size_t position = 0, lineNumber = 0;
    std::string next;  // the line after the section
};

// The slow way serves as the reference for the one that takes all records at once, so both must
// agree on the reader's state as well as on the rows.
CRecordByRecord ReadRecordByRecord(const std::string& text) {
    CLineReader in(text);
    auto content = ReadPinRegSection(in, SectionLayout::PinRegCurrent);
    EXPECT_TRUE(content.has_value());
    CRecordByRecord read;
    read.rows = RowsOf(*content, in);
    while (!read.rows.empty() && read.rows.back().empty()) read.rows.pop_back();
    // Place and line number are taken before the next line is read, since that read moves both.
    read.position = in.Position();
    read.lineNumber = in.LineNumber();
    // The result is not checked because some endings leave no line to read.
    in.ReadLine(read.next);
    return read;
}

// Each ending tries another way for the records to stop. In the one with an empty line, the record
// of that line counts as a record and keeps the empty one before it; only the empty records after
// it are dropped.
const struct CSectionEnding {
    const char* name;
    std::string text;
} kSectionEndings[] = {
    {"closed, sections after it", "&\n## NEXT\n" +
                                      [] {
                                          std::string after;  // reads like records, which it is not
                                          // 40000 rounds of nine bytes put 360,000 bytes behind
                                          // the closing "&". Taking all records at once must not
                                          // count any of them.
                                          for (int i = 0; i < 40000; ++i) after += "RA1\n--\n&\n";
                                          return after;
                                      }()},
    {"closed with CRLF", "&\r\n## NEXT\r\n"},
    {"closed at the end of the input", "&"},
    {"closed at the end, CR", "&\r"},
    {"ends after a record", ""},
    {"ends inside a record", "5\r\n1"},
    {"empty records after one of an empty line", "--\n\n--\n--\n--\n&\n## NEXT\n"},
    {"empty records at the end", "--\n--\r\n--\n&\n## NEXT\n"},
};

// For every size and ending, the fast reading must give the same cells, the same number of records
// and the same place in the text as the slow one.
TEST(PinRegSection, AllRecordsAtOnceAreTheRecordsReadOneByOne) {
    for (const int records : {40, 30000}) {  // one part of the text; many parts over the processors
        for (const CSectionEnding& ending : kSectionEndings) {
            SCOPED_TRACE(std::to_string(records) + " records, " + ending.name);
            constexpr size_t kTitles = 5;
            const std::string text = RandomSection(records, kTitles, ending.text, static_cast<unsigned>(records));
            const CRecordByRecord expected = ReadRecordByRecord(text);

            CLineReader in(text);
            auto content = ReadPinRegSection(in, SectionLayout::PinRegCurrent);
            ASSERT_TRUE(content.has_value());
            CPinRegRecords read = ReadPinRegRecords(in, *content);
            // Once the records are taken together, none may be left for the reader that goes one
            // by one, or rows would be read twice.
            EXPECT_FALSE(content->recordsFollow);
            std::vector<std::string_view> cells;
            EXPECT_FALSE(ReadPinRegRecord(in, *content, cells));
            // The width comes from the titles plus the time: 6 here. Lines beyond it have no cell.
            ASSERT_EQ(read.Width(), kTitles + 1);
            ASSERT_EQ(read.Count(), expected.rows.size());
            // In blocks of every size, the last one cut short.
            for (const size_t block : {read.Count(), read.Count() / 3 + 1, size_t{7}, size_t{1}}) {
                // Going through 30000 records one or seven at a time would repeat the same checks
                // at great length.
                if (block < 100 && read.Count() > 1000) continue;  // small blocks are for the small section
                for (size_t first = 0; first < read.Count(); first += block) {
                    const size_t count = std::min(block, read.Count() - first);
                    const auto split = read.Cells(first, count);
                    ASSERT_EQ(split.size(), count * read.Width());
                    for (size_t r = 0; r < count; ++r)
                        for (size_t k = 0; k < read.Width(); ++k) {
                            const V& row = expected.rows[first + r];
                            // A record with fewer lines than the width reads as empty in the cells
                            // it lacks.
                            ASSERT_EQ(split[k * count + r], k < row.size() ? row[k] : "")
                                << "record " << first + r << ", line " << k << ", blocks of " << block;
                        }
                }
            }
            // The place in the text is compared after the cells were split, so splitting may not
            // move the reader either.
            EXPECT_EQ(in.Position(), expected.position);
            EXPECT_EQ(in.LineNumber(), expected.lineNumber);
            std::string next;
            in.ReadLine(next);
            EXPECT_EQ(next, expected.next);
        }
    }
}

// The sheet of a big section, loaded over a big table and a small one, holds
// the records as read one by one, with rows supplied twelve at a time.
TEST(PinRegSection, ABigSectionLoadsIntoTheSheetAsReadRecordByRecord) {
    CPinRegFixture f;
    // One page takes all three in turn: growing, shrinking to a small table and growing again.
    // Cells of the table before must not shine through.
    for (const int records : {20000, 30, 25000}) {
        SCOPED_TRACE(std::to_string(records) + " records");
        constexpr size_t kTitles = 7;
        // The two empty records at the end hold nothing and must not count as used rows.
        const std::string text = RandomSection(records, kTitles, "--\n--\n&\n", static_cast<unsigned>(records) + 1);
        const CRecordByRecord expected = ReadRecordByRecord(text);
        ASSERT_TRUE(f.Load(text, "v2.00.01"));
        CGrid& grid = f.Grid();
        ASSERT_EQ(f.Page().AddSignalsColumn(), static_cast<int>(kTitles) + 1);
        const int last = CPinRegActionsPage::kFirstDataRow + static_cast<int>(expected.rows.size()) - 1;
        // The sheet keeps at least four free rows and grows in whole supplies. With 30 records
        // below two heading rows the last used row is 31, so at least 35 rows are needed; supplies
        // of twelve make that 2 + 36 = 38.
        EXPECT_GE(grid.Rows(), last + 4);
        EXPECT_LT(grid.Rows(), last + 4 + CPinRegActionsPage::kRowsPerSupply);
        EXPECT_EQ((grid.Rows() - CPinRegActionsPage::kHeaderRows) % CPinRegActionsPage::kRowsPerSupply, 0);
        for (int r = CPinRegActionsPage::kFirstDataRow; r < grid.Rows(); ++r) {
            const size_t record = static_cast<size_t>(r - CPinRegActionsPage::kFirstDataRow);
            const V none;
            // Rows past the last record are compared with an empty one, so they are checked for
            // leftovers too.
            const V& row = record < expected.rows.size() ? expected.rows[record] : none;
            for (size_t k = 0; k <= kTitles; ++k)
                ASSERT_EQ(grid.Text(r, static_cast<int>(k)), k < row.size() ? row[k] : "")
                    << "row " << r << ", column " << k;
            ASSERT_EQ(grid.Text(r, f.Page().AddSignalsColumn()), "") << "row " << r;
        }
    }
}

// Rows a program writes (an import) make the page a load of their section
// makes, with repeat off: over a full table with repeat on, with fewer rows
// written than announced, more (dropped), rows wider than the columns, none
// at all, and more than the page takes in one block.
TEST(PinRegSection, RowsWrittenInLoadAsTheirSectionLoads) {
    // Each case gives the rows as a program writes them and the section they must be equal to. The
    // number announced is a limit: with 1 announced and 2 written, the second is dropped; with 3
    // announced and 1 written, no empty rows are saved for the other two.
    struct Case {
        const char* name;
        size_t announced;
        std::vector<V> rows;
        std::string section;  // as the rows load, saved
    };
    const V titles = {"RA0", "TMR0"};
    std::vector<Case> cases = {
        {"as announced",
         2,
         {{"5", "1", "X"}, {"7", "X", "3F"}},
         Lines({"## PINREGACTIONS", "us", "No Repeat", "RA0", "TMR0", "--", "5", "1", "X", "--", "7", "X", "3F", "--",
                "&"})},
        {"more than announced",
         1,
         {{"5", "1", "X"}, {"7", "X", "3F"}},
         Lines({"## PINREGACTIONS", "us", "No Repeat", "RA0", "TMR0", "--", "5", "1", "X", "--", "&"})},
        {"fewer than announced, one too wide",
         3,
         {{"5", "1", "X", "dropped"}},
         Lines({"## PINREGACTIONS", "us", "No Repeat", "RA0", "TMR0", "--", "5", "1", "X", "--", "&"})},
        {"none", 0, {}, Lines({"## PINREGACTIONS", "us", "No Repeat", "RA0", "TMR0", "--", "&"})},
    };
    // The section is built beside the rows from the same cells, so the two cannot differ. Values
    // vary by row: the first signal changes every row, the second holds a number in every seventh.
    Case many{"many", 20'000, {}, "## PINREGACTIONS\nus\nNo Repeat\nRA0\nTMR0\n--\n"};
    for (size_t r = 0; r < many.announced; ++r) {
        many.rows.push_back({std::to_string(r * 3), r % 2 ? "1" : "X", r % 7 ? "X" : std::to_string(r % 100)});
        many.section += many.rows.back()[0] + "\n" + many.rows.back()[1] + "\n" + many.rows.back()[2] + "\n--\n";
    }
    many.section += "&\n";
    cases.push_back(std::move(many));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both pages start from the full table with repeat on, so each way of loading has the same
        // old state to clear.
        CFullTable written;
        // The page calls this function once it is ready for rows, and the function hands over one
        // row per call of `put`. The views point into the case, which outlives the call.
        written.Page().LoadRows("us", titles, c.announced, [&](const CPinRegActionsPage::RowWriter& put) {
            for (const V& row : c.rows) {
                const std::vector<std::string_view> cells(row.begin(), row.end());
                put(cells);
            }
        });
        // Rows loaded this way count as saved, as after a load. This is checked before the section
        // is written, which would clear the mark anyway.
        EXPECT_FALSE(written.Page().IsDirty());
        CFullTable loaded;
        ASSERT_TRUE(loaded.Load(c.section));
        EXPECT_EQ(written.Page().IsRepeat(), loaded.Page().IsRepeat());
        EXPECT_EQ(written.RestartItems(), loaded.RestartItems());
        EXPECT_EQ(written.Page().ToolTipList(), loaded.Page().ToolTipList());
        // An assertion, because the row loop below would otherwise compare rows that one of the
        // sheets does not have.
        ASSERT_EQ(written.Grid().Rows(), loaded.Grid().Rows());
        ASSERT_EQ(written.Page().AddSignalsColumn(), loaded.Page().AddSignalsColumn());
        for (int r = 0; r < loaded.Grid().Rows(); ++r)
            EXPECT_EQ(written.RowTexts(r), loaded.RowTexts(r)) << "row " << r;
        EXPECT_EQ(written.Section(), c.section);
    }
}

// A load that is refused must change nothing, neither the page nor the place of the reader, so
// that the caller can go on with the same input.
TEST(PinRegSection, NewerOrMissingSectionsLeaveThePageAndTheReader) {
    CPinRegFixture f;
    f.PickSignals({"RA0"});
    f.Fill({{"10", "1"}});
    const std::string before = f.Section();

    // The version is one step past the newest layout known here, and it is refused although the
    // lines themselves would be readable.
    EXPECT_FALSE(f.Load(kFullSection, "v2.00.02"));
    EXPECT_EQ(f.Section(), before);
    CLineReader foreign(kFullSection);  // another page's layout is not read
    EXPECT_FALSE(f.Page().LoadSection(foreign, SectionLayout::AsynchCurrent));
    EXPECT_EQ(foreign.Position(), 0u);
    EXPECT_EQ(f.Section(), before);

    // The keyword of another sheet contains this one's name. Only the whole line counts, and after
    // the failed search the reader is back at the start.
    const std::string other = Lines({"## ADVPINREGACTIONS", "x", "&"});
    CLineReader missing(other);
    EXPECT_FALSE(f.Page().LoadSection(missing, SectionLayout::PinRegCurrent));
    EXPECT_EQ(missing.Position(), 0u);
    EXPECT_EQ(f.Section(), before);
}

// A section that ends early still loads: the call succeeds and each part that was not reached
// takes its default, such as the unit cyc. Cells read before the end are kept, as with the "5" and
// "1" of the cut record.
TEST(PinRegSection, TruncatedAndEmptySectionsKeepWhatWasRead) {
    struct Case {
        const char* name;
        std::string text;
        std::string unit;
        V names;
        // The first row of data, with one text for each column up to the last signal.
        V row2;
    } cases[] = {
        {"ends inside a data record",
         "## PINREGACTIONS\nus\n40\n1\nRA0\nTMR0\n--\n5\n1",
         "us",
         {"RA0", "TMR0"},
         {"5", "1", ""}},
        {"ends inside the title record", "## PINREGACTIONS\nus\nNo Repeat\nRA0", "us", {"RA0"}, {"", ""}},
        {"ends after the unit", "## PINREGACTIONS\nns", "ns", {}, {""}},
        {"ends after the keyword", "## PINREGACTIONS\n", "cyc", {}, {""}},
        {"closes at once", "## PINREGACTIONS\n&\n## NEXT\n", "cyc", {}, {""}},
        // Closed where its settings should stand: what follows is another section.
        {"closes after the unit", "## PINREGACTIONS\nus\n&\n## NEXT\nRA1\n--\n", "us", {}, {""}},
        {"closes after the delay", "## PINREGACTIONS\nus\n40\n&\n## NEXT\nRA1\n--\n", "us", {}, {""}},
        {"values beyond the named columns",
         Lines({"## PINREGACTIONS", "ms", "No Repeat", "RA0", "--", "1", "0", "extra", "more", "--", "&"}),
         "ms",
         {"RA0"},
         {"1", "0"}},
        {"CRLF line ends",
         "## PINREGACTIONS\r\nms\r\nNo Repeat\r\nRA0\r\n--\r\n7\r\n1\r\n--\r\n&\r\n",
         "ms",
         {"RA0"},
         {"7", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPinRegFixture f;
        // A signal no case names. If it were still there after the load, the names and the column
        // count would tell.
        f.PickSignals({"RB7"});
        ASSERT_TRUE(f.Load(c.text, "v2.00.01"));
        EXPECT_EQ(f.Units().Text(0, 1), c.unit);
        EXPECT_EQ(f.Page().SignalNames(), c.names);
        EXPECT_EQ(f.RowTexts(2), c.row2);
        // The sheet is whole: the add-signals column follows the signals.
        EXPECT_EQ(f.Page().AddSignalsColumn(), static_cast<int>(c.names.size()) + 1);
        // One column for the time, one for each signal and one for adding signals.
        EXPECT_EQ(f.Grid().Cols(), static_cast<int>(c.names.size()) + 2);
        EXPECT_EQ(f.Grid().Text(0, f.Page().AddSignalsColumn()), "Click here to Add Signals");
        // The 17 characters are the two opening lines with their line ends, 11 + 6. They show that
        // the page can still generate from what was read.
        EXPECT_EQ(f.Generate(0).substr(0, 17), "process is\nbegin\n");
    }
}

// The restart index is once too large for any integer type and once negative; the other texts have
// very long lines, thousands of empty records and every byte value. Each must load into a sheet
// that can be used, generated and saved.
TEST(PinRegSection, HostileSectionsLoadWithoutHarm) {
    std::string junk = "## PINREGACTIONS\n";
    // All 256 byte values in order, with zero and both line end characters among them, so the junk
    // falls into several lines.
    for (int i = 0; i < 256; ++i) junk += static_cast<char>(i);
    const std::string cases[] = {
        Lines({"## PINREGACTIONS", "cyc", "5", "99999999999999999999999", "RA0", "--", "1", "1", "--", "&"}),
        Lines({"## PINREGACTIONS", "cyc", "5", "-3", "RA0", "--", "&"}),
        "## PINREGACTIONS\ncyc\nNo Repeat\n" + std::string(100000, 'R') + "\n--\n" + std::string(5000, '9') + "\n",
        "## PINREGACTIONS\ncyc\nNo Repeat\n--\n" +
            [] {
                std::string many;
                for (int i = 0; i < 2000; ++i) many += "--\n";
                return many;
            }(),
        junk,
    };
    for (const std::string& text : cases) {
        CPinRegFixture f;
        ASSERT_TRUE(f.Load(text, "v2.00.01"));
        EXPECT_EQ(f.Grid().Text(0, f.Page().AddSignalsColumn()), "Click here to Add Signals");
        // Whatever index was read, some item of the list is selected; the list has at least the
        // item 0.
        EXPECT_GE(f.Page().RestartList().CurSel(), 0);
        CStringWriter out;
        EXPECT_TRUE(f.Page().GenerateKDX(out, 1));
        // What was read saves and reads back the same.
        const std::string saved = f.Section();
        // The first save may differ from the text that was loaded, since it is written in the
        // current layout. From then on, loading and saving must change nothing more.
        ASSERT_TRUE(f.Load(saved, "v2.00.01"));
        EXPECT_EQ(f.Section(), saved);
    }
}

// Records are told apart by lines alone, so a cell must never be able to write a line end, a "--"
// or a "&" of its own.
TEST(PinRegSection, CellLineBreaksCannotSplitARecord) {
    CPinRegFixture f;
    f.PickSignals({"RA0", "RA1"});
    f.Fill({{"10", "1", "0"}, {"20", "0", "1"}});
    // Written straight into the grid, where a cell may hold line breaks. On saving each break
    // becomes a blank, so the cell stays one line: "1 -- &".
    f.Grid().SetText(2, 1, "1\n--\n&");
    // Pasted cells that read like the end of a record or of the section.
    f.Grid().SetText(3, 1, "--");
    // A cell that is exactly a mark is saved with a blank after it. It then reads as a value, and
    // the blank stays in the cell after the load.
    f.Grid().SetText(3, 2, "&");
    ASSERT_TRUE(f.Load(f.Section(), "v2.00.01"));
    EXPECT_EQ(f.RowTexts(2), (V{"10", "1 -- &", "0"}));
    EXPECT_EQ(f.RowTexts(3), (V{"20", "-- ", "& "}));
    // Two heading rows and two rows of data: the texts that look like marks made no extra record
    // and did not end the section early.
    EXPECT_EQ(f.Page().UsedRowCount(), 4);
}

// Goes through the whole workbook file, so the sheet's section must be found among what else the
// workbook holds.
TEST(PinRegSection, WorkbookRoundTripThroughAFile) {
    test::CScratchDir dir;
    const std::string path = dir.File("table.sbs");
    {
        // The first page lives only in this block. The second one is made afterwards and can have
        // its data from the file alone.
        CFullTable f;
        ASSERT_TRUE(SaveWorkbook(f.Module(), path));
        EXPECT_FALSE(f.Page().IsDirty());
    }
    const std::string file = dir.Read("table.sbs");
    // On disk the lines end in CRLF, while the section text in the tests uses plain line ends, so
    // it is converted before the search.
    EXPECT_NE(file.find(ToCrlf(kFullSection)), std::string::npos);

    CPinRegFixture g;
    ASSERT_TRUE(LoadWorkbook(g.Module(), path));
    // The file carries the version that the load then uses to choose the layout with the restart
    // index.
    EXPECT_EQ(g.Module().workbook.formatVersion, "v2.00.01");
    EXPECT_EQ(g.Section(), kFullSection);
    EXPECT_TRUE(g.Page().HasData());
}

}  // namespace
}  // namespace pulsebook
