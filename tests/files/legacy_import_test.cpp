// The importers of older stimulus files and the KDX merge, inside the real
// component on the bench host: what the converted file holds, which boxes
// the user sees, and the asynchronous records a .psti file hands back.
#include "files/legacy_import.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "component/pulsebook_dlg.h"
#include "host/bench/bench_host.h"
#include "platform/ui/headless_ui.h"
#include "resources/version.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

// Sets up the real component on a bench host with a scratch folder of its own. The tests build a
// new one for each case, because an import leaves traces: the attached path, the boxes shown and
// the records handed back would all change what the next case does.
class CImportFixture {
public:
    CImportFixture() : host(CBenchHost::Create(test::DemoDevice())) {
        // The header of a converted file carries the time, so the clock is fixed; the test of the
        // whole file expects exactly this moment as "7/3/2009  09:05:03".
        ui.SetNow({2009, 7, 3, 9, 5, 3});
        component = CPulsebookDlg::Create(ui);
        host->Embed(component);
    }
    CModule& Module() { return component->Module(); }
    CImportContext Context() {
        // The last member says where asynchronous records go. A null pointer means that nobody
        // wants them, and the importer then does not count them as taken over. The flag is read on
        // each call, so a test may change it between two imports.
        return CImportContext{Module(), component->Converter(), takeRecords ? &records : nullptr};
    }
    // The context ends with the call, and its fileError with it. Tests that check the reason of a
    // failure make a context themselves and call the importer directly.
    bool Import(const std::string& name) {
        CImportContext context = Context();
        return ImportLegacyFile(context, dir.File(name));
    }
    bool Merge(const std::string& name) {
        CImportContext context = Context();
        return MergeKdxFile(context, dir.File(name));
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir.File(name)); }
    // The processes of a converted file: what stands between "begin" and
    // "end testbench;", with line feeds.
    std::string Processes(const std::string& kdx) const {
        std::string text = dir.Read(kdx);
        std::string lf;
        // Drops a carriage return only in front of a line feed. A stray one stays in the text and
        // makes the comparison fail.
        for (size_t i = 0; i < text.size(); ++i)
            if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
        // Only the "begin" of the testbench stands at the start of a line; those of the processes
        // are indented by a tab and do not match. The end is searched from the back.
        const size_t begin = lf.find("\nbegin\n");
        const size_t end = lf.rfind("end testbench;\n");
        // The marker and the whole text come back instead of an error, so that a failing
        // comparison shows what the file really held.
        if (begin == std::string::npos || end == std::string::npos) return "(no testbench) " + lf;
        // 7 is the length of "\nbegin\n", so the result starts with the first line after it.
        return lf.substr(begin + 7, end - begin - 7);
    }
    // Each box as "icon[ task-modal]: text".
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        for (const auto& b : ui.Boxes())
            out.push_back(std::string(MsgIconName(b.icon)) + (b.taskModal ? " task-modal" : "") + ": " + b.text);
        return out;
    }
    // The asynchronous records handed back, each as "pin|action|comment".
    std::vector<std::string> Records() const {
        // Indexed by the numeric value of the action, so the words must keep the order of the
        // enumeration, and a new action needs its word here before a record with it is printed.
        static const char* const kActions[] = {"None", "Low", "High", "Toggle", "Pulse"};
        std::vector<std::string> out;
        for (const CPstiAsynchRecord& r : records)
            out.push_back(r.pin + "|" + kActions[static_cast<int>(r.action)] + "|" + r.comment);
        return out;
    }

    // Declared first and so destroyed last: the handles to the component and the host are released
    // before the user interface and the folder go.
    test::CScratchDir dir;
    CHeadlessUi ui;
    std::shared_ptr<CBenchHost> host;
    std::shared_ptr<CPulsebookDlg> component;
    bool takeRecords = true;  // as the component asks, having an Asynch sheet
    std::vector<CPstiAsynchRecord> records;
};

using Strings = std::vector<std::string>;

// The expected text of one converted .sti line. The comment follows "//" directly and brings its
// own semicolon, as in "wait for 4 ic;//; after reset".
std::string Process(const std::string& wait, const std::string& comment, const Strings& assignments) {
    std::string p = "\tprocess is\n\tbegin\n\t\twait for " + wait + " ic;";
    p += comment.empty() ? "\n" : "//" + comment + "\n";
    for (const auto& a : assignments) p += "\t\t" + a + ";\n";
    return p + "\t\twait;\n\tend process;\n";
}

// ---- .sti -------------------------------------------------------------------------

TEST(ImportSti, LinesBecomeProcessesOfTheirCycle) {
    // Longer than the 49 characters of the format, as is the value of 55 digits used with it
    // below.
    const std::string longName(60, 'N');
    // A cycle n waits for n - 1 instruction cycles and never for less than 0, so cycles 1 and 0
    // both wait 0. Every data line gives a process of its own in file order, even when two lines
    // wait equally long; the .ssti importer groups such entries instead.
    struct Case {
        const char* name;
        std::string file;
        bool result;
        std::string processes;  // nullopt-like: empty with no file made
        Strings boxes;
    } cases[] = {
        {"cycle 10 waits 9, cycle 1 waits 0, cycle 0 too",
         "CYCLE P0 P1\r\n10 1 0\r\n1 0 1\r\n0 1 1\r\n",
         true,
         Process("9", "", {"P0 <= '1'", "P1 <= '0'"}) + Process("0", "", {"P0 <= '0'", "P1 <= '1'"}) +
             Process("0", "", {"P0 <= '1'", "P1 <= '1'"}),
         {}},
        {"the comment goes on the wait line with its semicolon",
         "CYCLE P0\n5 1 ; after reset\n",
         true,
         Process("4", "; after reset", {"P0 <= '1'"}),
         {}},
        {"a title field with a semicolon ends the columns; case and tabs do not matter",
         "cycle\tP0 P1 ;P2 P3\n3\t1\t0\n",
         true,
         Process("2", "", {"P0 <= '1'", "P1 <= '0'"}),
         {}},
        {"values past the columns are ignored, lines without fields give nothing",
         "CYCLE P0\n\n   \n; only a comment\n2 1 0 1\n",
         true,
         Process("1", "", {"P0 <= '1'"}),
         {}},
        {"fields longer than the format's 49 characters are taken whole",
         "CYCLE " + longName + "\n2 " + std::string(55, '1') + "\n",
         true,
         Process("1", "", {longName + " <= '" + std::string(55, '1') + "'"}),
         {}},
        {"a line longer than 259 characters ends the file",
         "CYCLE P0\n2 1\n" + std::string(260, ' ') + "\n3 0\n",
         true,
         Process("1", "", {"P0 <= '1'"}),
         {}},
        {"missing columns stop the import, the lines before stay in the file",
         "CYCLE P0 P1\n2 1 0\n3 1\n4 0 0\n",
         false,
         Process("1", "", {"P0 <= '1'", "P1 <= '0'"}),
         {"exclamation task-modal: Corrupted stimulus file: missing column(s) for a line."}},
    };
    for (const auto& c : cases) {
        CImportFixture f;
        f.dir.Write("old.sti", c.file);
        EXPECT_EQ(f.Import("old.sti"), c.result) << c.name;
        EXPECT_EQ(f.Processes("old.kdx"), c.processes) << c.name;
        EXPECT_EQ(f.Boxes(), c.boxes) << c.name;
        // Holds for the failing case too: the lines before the bad one were written, and the file
        // made from them is attached although the import returns false.
        EXPECT_EQ(f.Module().workbook.attachedKdxPath, f.dir.File("old.kdx")) << c.name;
    }
}

// The title must begin with CYCLE and at least one data line must follow. The inputs are an empty
// file, another title, CYCLE in second place, a title alone, and a title with only a comment. All
// fail silently, without a box, a file or an attachment.
TEST(ImportSti, WithoutCycleTitleOrLinesNothingIsWritten) {
    for (const char* file : {"", "TIME P0\n2 1\n", "P0 CYCLE\n2 1\n", "CYCLE P0\n", "CYCLE P0\n; c\n"}) {
        CImportFixture f;
        f.dir.Write("old.sti", file);
        EXPECT_FALSE(f.Import("old.sti")) << file;
        EXPECT_FALSE(f.Exists("old.kdx")) << file;
        EXPECT_TRUE(f.Boxes().empty()) << file;
        EXPECT_TRUE(f.Module().workbook.attachedKdxPath.empty()) << file;
    }
}

// The folder's name ends in the suffix as well, so a conversion that replaced the first ".sti" it
// met would write to the wrong path. Only the end of the file name may change.
TEST(ImportSti, TheWholeFileBesideTheSourceInAFolderWithCapitals) {
    CImportFixture f;
    std::filesystem::create_directories(f.dir.File("OLD.STI"));
    f.dir.Write("OLD.STI/Data.Sti", "CYCLE RB0\r\n2 1 ;go\r\n");
    const std::string source = f.dir.File("OLD.STI/Data");
    EXPECT_TRUE(f.Import("OLD.STI/Data.Sti"));
    EXPECT_EQ(f.Module().workbook.attachedKdxPath, source + ".kdx");
    // Compared byte for byte, line ends included. The source keeps the spelling ".Sti" in the
    // header while the new file ends in ".kdx". The version is asked from the component, so a new
    // version does not break the test.
    EXPECT_EQ(f.dir.Read("OLD.STI/Data.kdx"), "//  " + source +
                                                  ".kdx\r\n"
                                                  "//  Converted Stimulus file from " +
                                                  source +
                                                  ".Sti\r\n"
                                                  "//  Generated by Stimulus dialog ver. " +
                                                  ComponentVersionText() +
                                                  "\r\n"
                                                  "//  7/3/2009  09:05:03\r\n"
                                                  "\r\n"
                                                  "configuration for \"demo8\" is\r\n"
                                                  "end configuration;\r\n"
                                                  "\r\n"
                                                  "testbench for \"demo8\" is\r\n"
                                                  "begin\r\n"
                                                  "\tprocess is\r\n"
                                                  "\tbegin\r\n"
                                                  "\t\twait for 1 ic;//;go\r\n"
                                                  "\t\tRB0 <= '1';\r\n"
                                                  "\t\twait;\r\n"
                                                  "\tend process;\r\n"
                                                  "end testbench;\r\n"
                                                  "\r\n");
}

// ---- .ssti ------------------------------------------------------------------------

std::string Trigger(const std::string& file, const std::string& reg, const std::string& address) {
    // The expected process for a register fed from a file. The address is always given in decimal,
    // whatever notation the record used.
    return "//Stimulus File\n\tprocess is\n\tbegin\n\t\ttriggerin(\"" + file + "\",hex_mode," + reg + "," + address +
           ",true);\n\t\twait;\n\tend process;\n";
}

// The same layout as Process without a comment, but with all assignments of one cycle collected in
// it.
std::string PinProcess(const std::string& wait, const Strings& assignments) {
    std::string p = "\tprocess is\n\tbegin\n\t\twait for " + wait + " ic;\n";
    for (const auto& a : assignments) p += "\t\t" + a + ";\n";
    return p + "\t\twait;\n\tend process;\n";
}

TEST(ImportSsti, RegistersFirstThenPinsGroupedByCycle) {
    // The first field of a record is the number of name and value pairs, here called N. Register
    // records keep the file's order and their addresses are converted: 0x1A is 26, 0X10 is 16. Pin
    // records are sorted by cycle, and each new entry goes in front of those already held for its
    // cycle: RB0, RB1 and then RB2 at cycle 10 come out as RB2, RB1, RB0 after a wait of 9.
    // Entries are grouped by their wait, so cycles 1 and 0 share one process.
    struct Case {
        const char* name;
        std::string file;
        std::string processes;
    } cases[] = {
        {"0x1A and 26 are both address 26; registers in upper case, in file order",
         "1;PC;0x1A;-;porta;a.txt\n1;PC;26;-;Trisb;b.txt\n1;PC; 0X10 ;-;X;c.txt\n",
         Trigger("a.txt", "PORTA", "26") + Trigger("b.txt", "TRISB", "26") + Trigger("c.txt", "X", "16")},
        {"Pin:P0 keeps the name P0", "1;Cycles;4;-;Pin:P0;1\n", PinProcess("3", {"P0 <= '1'"})},
        {"two records for one cycle give one process, the last entry read first",
         "2;Cycles;10;-;RB0;1;RB1;0\n1;Cycles;3;-;RB3;1\n1;Cycles;10;-;RB2;1\n",
         PinProcess("2", {"RB3 <= '1'"}) + PinProcess("9", {"RB2 <= '1'", "RB1 <= '0'", "RB0 <= '1'"})},
        {"cycles 1 and 0 both wait 0; fields around semicolons may have blanks",
         "1 ; Cycles ; 1 ; - ; RA0 ; 1\n1;Cycles;0;-;RA1;0\n", PinProcess("0", {"RA1 <= '0'", "RA0 <= '1'"})},
        {"records whose cycle or address is *_* are skipped; pairs past N are ignored",
         "1;Cycles;*_*;-;RA0;1\n1;PC;*_*;-;PORTA;a.txt\n1;Cycles;2;-;RA1;1;RA2;1\n", PinProcess("1", {"RA1 <= '1'"})},
    };
    for (const auto& c : cases) {
        CImportFixture f;
        f.dir.Write("s.ssti", c.file);
        EXPECT_TRUE(f.Import("s.ssti")) << c.name;
        EXPECT_EQ(f.Processes("s.kdx"), c.processes) << c.name;
        EXPECT_TRUE(f.Boxes().empty()) << c.name;
    }
}

TEST(ImportSsti, AMalformedRecordWritesNothing) {
    // Stands before and after each bad record, which shows that the good entries already read are
    // thrown away as well.
    const std::string good = "1;Cycles;2;-;RA0;1\n";
    // In order: an empty line, a record cut short, an unknown keyword, a count of 2 with one pair,
    // and counts that are no number, negative or too large to hold.
    for (const std::string bad : {"\n", "1;Cycles;2\n", "1;Cycle;2;-;RA0;1\n", "2;Cycles;2;-;RA0;1\n",
                                  "x;Cycles;2;-;RA0;1\n", "-1;PC;2;-\n", "99999999999999999999999;PC;1;-;A;b\n"}) {
        // Both targets are tried: without an attached file no new one may appear, and with one its
        // bytes must stay as they were.
        for (bool attached : {false, true}) {
            CImportFixture f;
            const std::string before = "testbench for \"demo8\" is\r\nbegin\r\nend testbench;\r\n";
            // Written in both rounds, so the check of its content at the end is valid whether or
            // not it is attached.
            f.dir.Write("att.kdx", before);
            if (attached) f.Module().workbook.attachedKdxPath = f.dir.File("att.kdx");
            f.dir.Write("s.ssti", good + bad + good);
            EXPECT_FALSE(f.Import("s.ssti")) << bad;
            EXPECT_EQ(f.Boxes(), Strings{"error task-modal: Bad Pin/Register based File Format"}) << bad;
            EXPECT_FALSE(f.Exists("s.kdx")) << bad;
            EXPECT_EQ(f.dir.Read("att.kdx"), before) << bad;
        }
    }
}

// The limit counts different cycles, not records. With 10000 cycles held, one more entry for a
// known cycle is accepted without a warning, while a new cycle is dropped and reported. The import
// succeeds in either case.
TEST(ImportSsti, AtMostTenThousandCycles) {
    struct Case {
        size_t cycles;
        bool again;  // one more entry, at a cycle that is kept
        bool truncated;
    } cases[] = {
        {9999, false, false}, {10000, false, false}, {10000, true, false}, {10001, false, true}, {10003, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cycles);
        CImportFixture f;
        std::string file;
        // Descending in the file: the kept cycles are the first ones read, written ascending.
        for (size_t i = c.cycles; i >= 1; --i) file += "1;Cycles;" + std::to_string(i + 1) + ";-;RB0;1\n";
        // Goes to the highest cycle, which is the first one read and therefore always among those
        // kept.
        if (c.again) file += "1;Cycles;" + std::to_string(c.cycles + 1) + ";-;RB1;0\n";
        f.dir.Write("s.ssti", file);
        EXPECT_TRUE(f.Import("s.ssti"));
        const std::string processes = f.Processes("s.kdx");
        size_t count = 0;
        for (size_t at = processes.find("\tprocess is"); at != std::string::npos;
             at = processes.find("\tprocess is", at + 1))
            ++count;
        EXPECT_EQ(count, std::min<size_t>(c.cycles, 10000)) << c.cycles;
        // The wait of the lowest cycle that was kept. With 10001 cycles the file holds the waits
        // 10001 down to 1; the first 10000 read are 10001 to 2, so the first process waits 10001 -
        // 10000 + 1 = 2.
        const size_t first = c.cycles > 10000 ? c.cycles - 10000 + 1 : 1;
        // Only the first process is compared, up to its end line; together with the count this
        // shows which end of the list was cut.
        EXPECT_EQ(processes.substr(0, processes.find("\tend process;\n")),
                  "\tprocess is\n\tbegin\n\t\twait for " + std::to_string(first) + " ic;\n\t\tRB0 <= '1';\n\t\twait;\n")
            << c.cycles;
        // One box is expected however many cycles were dropped: three are lost in the last case.
        EXPECT_EQ(f.Boxes(), c.truncated ? Strings{"error task-modal: To many Pin Stimulus entries, data truncated, "
                                                   "after 10000 records."}
                                         : Strings{})
            << c.cycles;
    }
}

TEST(ImportSsti, AProcessPastTenThousandBytesIsKeptWhole) {
    CImportFixture f;
    std::string file;
    Strings assignments;
    for (int i = 0; i < 1200; ++i) {
        file += "1;Cycles;5;-;SIGNAL_" + std::to_string(i) + ";1\n";
        // Each entry goes in front, so the expected list is the file's order reversed.
        assignments.insert(assignments.begin(), "SIGNAL_" + std::to_string(i) + " <= '1'");
    }
    f.dir.Write("s.ssti", file);
    EXPECT_TRUE(f.Import("s.ssti"));
    const std::string expected = PinProcess("4", assignments);
    // Guards the premise of the test: if the texts were ever shortened, the process might no
    // longer pass the size in question.
    EXPECT_GT(expected.size(), 10000u);
    EXPECT_EQ(f.Processes("s.kdx"), expected);
}

// ---- .psti ------------------------------------------------------------------------

TEST(ImportPsti, ClockRecordsBecomeLoopsAndAsynchronousRecordsAreHandedBack) {
    CImportFixture f;
    // A clock counts only when its first word is "checked", so RB2 makes no process. The last word
    // picks the starting level: RB0 is low for 5 and high for 7, while the unchecked RB1 is high
    // for 2 and low for 3. "*_*" marks an empty field: as a comment it becomes empty text, as a
    // pin it drops the record.
    f.dir.Write("p.psti",
                "Clock checked RB0 - 5 7 - checked\r\n"
                "Clock checked RB1 - 2 3 - unchecked\r\n"
                "Clock unchecked RB2 - 2 3 - checked\r\n"
                "Asynch - RA0 PulseLow - - - - reset   line \r\n"
                "Asynch - RA1 PulseHigh - - - - \r\n"
                "Asynch - RA2 Pulse - - - - one cycle\r\n"
                "Asynch - RA3 Toggle - - - - *_*\r\n"
                "Asynch - RA4 Blink - - - - kept\r\n"
                "Asynch - RA5 ToggleHigh - - - - \r\n"
                "Asynch - *_* High - - - - no pin\r\n"
                "\r\n");
    EXPECT_TRUE(f.Import("p.psti"));
    // After the loop the second level is assigned once more. The closing "wait;" has one tab here,
    // not the two of the other formats.
    EXPECT_EQ(f.Processes("p.kdx"),
              "\tprocess is\n\tbegin\n\t\tloop\n"
              "\t\t\tRB0 <= '0';\n\t\t\twait for 5 ic;\n\t\t\tRB0 <= '1';\n\t\t\twait for 7 ic;\n"
              "\t\tend loop;\n\t\tRB0 <= '1';\n\twait;\n\tend process;\n"
              "\tprocess is\n\tbegin\n\t\tloop\n"
              "\t\t\tRB1 <= '1';\n\t\t\twait for 2 ic;\n\t\t\tRB1 <= '0';\n\t\t\twait for 3 ic;\n"
              "\t\tend loop;\n\t\tRB1 <= '0';\n\twait;\n\tend process;\n");
    // In file order; an action is the first of the words it holds, in the
    // format's order, so "PulseLow" is Low and "ToggleHigh" High.
    EXPECT_EQ(f.Records(), (Strings{"RA0|Low|reset   line ", "RA1|High|", "RA2|Pulse|one cycle", "RA3|Toggle|",
                                    "RA4|None|kept", "RA5|High|"}));
    EXPECT_TRUE(f.Boxes().empty());
}

// Handing back records is enough for success, even with no clock to write and so no file to
// attach.
TEST(ImportPsti, RecordsOnlyMakeNoFile) {
    CImportFixture f;
    std::string file;
    for (int i = 0; i < 30; ++i)
        file += "Asynch - RB" + std::to_string(i % 8) + " High - - - - row " + std::to_string(i) + "\n";
    f.dir.Write("p.psti", file);
    EXPECT_TRUE(f.Import("p.psti"));
    EXPECT_FALSE(f.Exists("p.kdx"));
    EXPECT_TRUE(f.Module().workbook.attachedKdxPath.empty());
    ASSERT_EQ(f.records.size(), 30u);
    // The last row is i = 29, and 29 % 8 = 5 gives the pin RB5.
    EXPECT_EQ(f.Records().back(), "RB5|High|row 29");
}

// The only clock is switched off, so there is neither a process nor a record, and the import
// reports failure.
TEST(ImportPsti, NothingTakenOverIsAFailure) {
    CImportFixture f;
    f.dir.Write("p.psti", "Clock unchecked RB2 - 2 3 - checked\n\n");
    EXPECT_FALSE(f.Import("p.psti"));
    EXPECT_FALSE(f.Exists("p.kdx"));
    // Records nobody asked for are not taken over either.
    f.takeRecords = false;
    f.dir.Write("q.psti", "Asynch - RA0 High - - - - x\n");
    EXPECT_FALSE(f.Import("q.psti"));
    EXPECT_TRUE(f.records.empty());
}

// ---- .fsti ------------------------------------------------------------------------

TEST(ImportFsti, EachListedFileConvertsIntoTheFileOfTheFirst) {
    CImportFixture f;
    std::filesystem::create_directories(f.dir.File("Parts"));
    f.dir.Write("Parts/one.ssti", "1;Cycles;2;-;RA0;1\n");
    f.dir.Write("two.SSTI", "1;PC;0x10;-;PORTA;in.txt\n");
    // Covers how a line is read: a relative name counts from the list's folder, an absolute one is
    // taken as it is, and blanks around it are cut. The heading and "notes.txt" do not end in a
    // known suffix and are passed over without a box.
    f.dir.Write("all.fsti", "# the parts\r\nParts/one.ssti\r\n  " + f.dir.File("two.SSTI") + "  \r\nnotes.txt\r\n");
    EXPECT_TRUE(f.Import("all.fsti"));
    // The first entry makes its KDX file beside its own source and attaches it; the second then
    // finds an attached file and merges into it. That is why neither the list nor "two" has a file
    // of its own.
    EXPECT_EQ(f.Module().workbook.attachedKdxPath, f.dir.File("Parts/one.kdx"));
    EXPECT_FALSE(f.Exists("all.kdx"));
    EXPECT_FALSE(f.Exists("two.kdx"));
    EXPECT_EQ(f.Processes("Parts/one.kdx"), PinProcess("1", {"RA0 <= '1'"}) + "\n//Merged data from " +
                                                f.dir.File("two") + "\n" + Trigger("in.txt", "PORTA", "16"));
    EXPECT_TRUE(f.Boxes().empty());
}

// The bad entry shows two boxes, one from its own importer and one from the list. What the first
// entry wrote stays, and the third is never reached, as its process is missing from the file.
TEST(ImportFsti, AFailingEntryStopsTheList) {
    CImportFixture f;
    f.dir.Write("one.ssti", "1;Cycles;2;-;RA0;1\n");
    f.dir.Write("bad.ssti", "1;Cycles\n");
    f.dir.Write("three.ssti", "1;Cycles;3;-;RA0;1\n");
    f.dir.Write("all.fsti", "one.ssti\nbad.ssti\nthree.ssti\n");
    EXPECT_FALSE(f.Import("all.fsti"));
    EXPECT_EQ(f.Boxes(), (Strings{"error task-modal: Bad Pin/Register based File Format",
                                  "information: Failed to convert bad.ssti."}));
    EXPECT_EQ(f.Processes("one.kdx"), PinProcess("1", {"RA0 <= '1'"}));
}

// An entry whose conversion would replace a KDX file outside the list's
// folder stops the list, and that file is left as it was; a new file, one
// inside the folder, or a merge into the attached file goes ahead.
TEST(ImportFsti, AnEntryNeverReplacesAFileOutsideTheFolderOfTheList) {
    const std::string kOld = "a file of its own\n";
    struct Case {
        std::string entry;       // as the list names it ("<dir>" the scratch folder)
        std::string existing;    // the KDX file there before, relative to the scratch folder; empty: none
        bool attachFirst;        // a KDX file attached before the import: the entries merge into it
        std::string refusedKdx;  // the file named as not replaced; empty: converted
    } cases[] = {
        {"../up/x.ssti", "up/x.kdx", false, "up/x.kdx"},
        {"<dir>/up/x.ssti", "up/x.kdx", false, "up/x.kdx"},
        {"link/x.ssti", "up/x.kdx", false, "lists/link/x.kdx"},  // a link out of the folder
        {"../up/x.ssti", "", false, ""},
        {"sub/x.ssti", "lists/sub/x.kdx", false, ""},
        {"../up/x.ssti", "up/x.kdx", true, ""},
    };
    for (const auto& c : cases) {
        CImportFixture f;
        namespace fs = std::filesystem;
        SCOPED_TRACE(c.entry + " over " + c.existing);
        fs::create_directories(f.dir.File("up"));
        fs::create_directories(f.dir.File("lists/sub"));
        // The folder "lists/link" is really "up", so an entry below it looks as if it were inside
        // the list's folder but would write outside. The check has to follow links, not just
        // compare the spelling of paths.
        fs::create_directory_symlink(f.dir.File("up"), f.dir.File("lists/link"));
        f.dir.Write("up/x.ssti", "1;Cycles;2;-;RA0;1\n");
        f.dir.Write("lists/sub/x.ssti", "1;Cycles;2;-;RA0;1\n");
        if (!c.existing.empty()) f.dir.Write(c.existing, kOld);
        if (c.attachFirst) {
            f.dir.Write("into.kdx", "testbench for \"demo8\" is\nbegin\nend testbench;\n");
            f.Module().workbook.attachedKdxPath = f.dir.File("into.kdx");
        }
        std::string entry = c.entry;
        // The absolute path is known only once the scratch folder exists, so the five characters
        // of "<dir>" are replaced here.
        if (entry.starts_with("<dir>")) entry = f.dir.Path().string() + entry.substr(5);
        f.dir.Write("lists/all.fsti", entry + "\n");
        CImportContext context = f.Context();
        const bool converted = ImportLegacyFile(context, f.dir.File("lists/all.fsti"));
        if (c.refusedKdx.empty()) {
            EXPECT_TRUE(converted);
            EXPECT_TRUE(f.Boxes().empty());
            // Replaced inside the folder; left alone by a merge into the attached file.
            if (!c.existing.empty()) {
                // One comparison for two outcomes: with a file attached beforehand the old text
                // must still be there, without one it must have been replaced.
                EXPECT_EQ(f.dir.Read(c.existing) == kOld, c.attachFirst);
            }
            continue;
        }
        EXPECT_FALSE(converted);
        EXPECT_EQ(f.dir.Read(c.existing), kOld);
        EXPECT_EQ(f.Boxes(), Strings{"information: Failed to convert " + entry + "."});
        ASSERT_TRUE(context.fileError.has_value());
        // The path in the message has its ".." resolved, but a link is named as the list spelled
        // it: "lists/link/x.kdx", not "up/x.kdx".
        EXPECT_EQ(context.fileError->message, "the list entry " + entry + " would replace " + f.dir.File(c.refusedKdx) +
                                                  ", outside the folder of the list; attach that file first to "
                                                  "merge into it");
        EXPECT_TRUE(f.Module().workbook.attachedKdxPath.empty());
    }
}

// A list that names nothing to convert fails quietly, like a .sti file without lines.
TEST(ImportFsti, AListWithoutEntriesConvertsNothing) {
    CImportFixture f;
    f.dir.Write("all.fsti", "readme.txt\n\n");
    EXPECT_FALSE(f.Import("all.fsti"));
    EXPECT_TRUE(f.Boxes().empty());
}

// A number field that is no whole decimal number in range stops the import
// with the file, the line and the field named: nothing is written, nothing
// handed back, even where lines before it were good.
TEST(LegacyImport, ANumberFieldThatIsNoWholeNumberStopsTheImportWithNothingWritten) {
    const std::string kRange = " is not a whole number from 0 to 9223372036854775807";
    // Twenty digits, one more than the largest accepted number has, so it must be refused and not
    // cut or wrapped.
    const std::string kTwenty = "12345678901234567890";
    struct Case {
        std::string file, text, reason;  // reason: after "PATH: "
    } cases[] = {
        {"a.sti", "CYCLE P0\n2 1\n1e9 1\n", "line 3: the cycle \"1e9\"" + kRange},
        {"a.sti", "CYCLE P0\n0x10 1\n", "line 2: the cycle \"0x10\"" + kRange},
        {"a.sti", "CYCLE P0\n-1 1\n", "line 2: the cycle \"-1\"" + kRange},
        {"a.sti", "CYCLE P0\n" + kTwenty + " 1\n", "line 2: the cycle \"" + kTwenty + "\"" + kRange},
        {"a.sti", "CYCLE P0\n- 1\n", "line 2: the cycle \"-\"" + kRange},
        {"a.ssti", "1;Cycles;2;-;RA0;1\n1;Cycles;1e9;-;RA0;1\n", "line 2: the cycle \"1e9\"" + kRange},
        {"a.ssti", "1;Cycles;0x10;-;RA0;1\n", "line 1: the cycle \"0x10\"" + kRange},
        {"a.ssti", "1;Cycles;-1;-;RA0;1\n", "line 1: the cycle \"-1\"" + kRange},
        {"a.ssti", "1;Cycles;" + kTwenty + ";-;RA0;1\n", "line 1: the cycle \"" + kTwenty + "\"" + kRange},
        {"a.ssti", "1;Cycles;-;-;RA0;1\n", "line 1: the cycle \"-\"" + kRange},
        {"a.ssti", "1;Cycles;3;-;RA0;-1\n", "line 1: the value of RA0 \"-1\"" + kRange},
        {"a.ssti", "1;PC;0x1G;-;PORTB;v.txt\n",
         "line 1: the program address \"0x1G\" is not a hexadecimal number after 0x from 0 to 0x7FFFFFFFFFFFFFFF"},
        {"a.ssti", "1;PC;-16;-;PORTB;v.txt\n", "line 1: the program address \"-16\"" + kRange},
        {"a.psti", "Clock checked RB0 - 5 5 - checked\nClock checked RB1 - 1e9 5 - checked\n",
         "line 2: the first half-period of RB1 \"1e9\"" + kRange},
        {"a.psti", "Clock checked RB0 - 0x10 5 - checked\n", "line 1: the first half-period of RB0 \"0x10\"" + kRange},
        {"a.psti", "Asynch - RA0 High - - - - x\nClock checked RB0 - 5 -1 - checked\n",
         "line 2: the second half-period of RB0 \"-1\"" + kRange},
        {"a.psti", "Clock checked RB0 - " + kTwenty + " 5 - checked\n",
         "line 1: the first half-period of RB0 \"" + kTwenty + "\"" + kRange},
        {"a.psti", "Clock checked RB0 - - 5 - checked\n", "line 1: the first half-period of RB0 \"-\"" + kRange},
    };
    for (const auto& c : cases) {
        CImportFixture f;
        SCOPED_TRACE(c.file + ": " + c.text);
        f.dir.Write(c.file, c.text);
        CImportContext context = f.Context();
        EXPECT_FALSE(ImportLegacyFile(context, f.dir.File(c.file)));
        // The dereference on the next line needs a value, hence the assertion.
        ASSERT_TRUE(context.fileError.has_value());
        EXPECT_EQ(context.fileError->message, f.dir.File(c.file) + ": " + c.reason);
        EXPECT_FALSE(f.Exists("a.kdx"));
        EXPECT_TRUE(f.Module().workbook.attachedKdxPath.empty());
        EXPECT_TRUE(f.records.empty());
        // These failures are reported through fileError alone; no box is shown for them.
        EXPECT_TRUE(f.Boxes().empty());
    }
    // The largest number, leading zeros and a hexadecimal address still convert as they stand.
    CImportFixture f;
    f.dir.Write("b.psti", "Clock checked RB0 - 05 9223372036854775807 - checked\n");
    EXPECT_TRUE(f.Import("b.psti"));
    // The digits are copied as typed, leading zero included; they are checked as a number but not
    // written anew.
    EXPECT_NE(f.Processes("b.kdx").find("wait for 05 ic;"), std::string::npos);
    EXPECT_NE(f.Processes("b.kdx").find("wait for 9223372036854775807 ic;"), std::string::npos);
    // A second fixture, because the first now has b.kdx attached and the next conversion would
    // merge into it instead of making c.kdx.
    CImportFixture g;
    g.dir.Write("c.ssti", "1;PC;0X7fffffffffffffff;-;PORTB;v.txt\n");
    EXPECT_TRUE(g.Import("c.ssti"));
    EXPECT_NE(g.Processes("c.kdx").find(",9223372036854775807,true);"), std::string::npos);
}

// ---- shared ------------------------------------------------------------------------

TEST(LegacyImport, FilesThatCannotBeOpened) {
    // The readers of .sti and .psti use one message, those of .ssti and .fsti another. The texts
    // are compared letter by letter, so a change to either shows up here.
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"gone.sti", "Error opening file %s for import."},
        {"gone.psti", "Error opening file %s for import."},
        {"gone.ssti", "Error openeing file %s for import."},
        {"gone.fsti", "Error openeing file %s for import."},
    };
    for (const auto& c : cases) {
        CImportFixture f;
        EXPECT_FALSE(f.Import(c.name));
        std::string text = c.message;
        text.replace(text.find("%s"), 2, f.dir.File(c.name));
        EXPECT_EQ(f.Boxes(), Strings{"exclamation task-modal: " + text}) << c.name;
    }
}

TEST(LegacyImport, SuffixesAreMatchedWithoutRegardToCase) {
    // `at` is the index of the dot: in "/old.sti/a.psti" it is 10, as only the end of the path
    // counts and the folder's name is ignored. Since the dot belongs to the suffix, "a.SsTi" is
    // not mistaken for .sti, and a bare "sti" is no match.
    struct Case {
        const char* path;
        std::optional<LegacyFormat> format;
        size_t at;
    } cases[] = {
        {"a.sti", LegacyFormat::Sti, 1},      {"/X/B.STI", LegacyFormat::Sti, 4},
        {"a.SsTi", LegacyFormat::Ssti, 1},    {"/old.sti/a.psti", LegacyFormat::Psti, 10},
        {"list.Fsti", LegacyFormat::Fsti, 4}, {"a.sti.kdx", std::nullopt, 0},
        {"a.stix", std::nullopt, 0},          {"sti", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const auto found = FindLegacySuffix(c.path);
        ASSERT_EQ(found.has_value(), c.format.has_value()) << c.path;
        // Both are empty here, so there is nothing to dereference.
        if (!found) continue;
        EXPECT_EQ(found->format, *c.format) << c.path;
        EXPECT_EQ(found->at, c.at) << c.path;
    }
    EXPECT_TRUE(IsKdxFileName("/A/B.KDX"));
    EXPECT_FALSE(IsKdxFileName("/a.kdx/b"));
}

// ---- the KDX merge ------------------------------------------------------------------

TEST(MergeKdx, TheTestbenchOfTheSameDeviceMergesIntoTheAttachedFile) {
    CImportFixture f;
    f.dir.Write("att.kdx", "testbench for \"demo8\" is\r\nbegin\r\n    old;\r\nend testbench;\r\n\r\n");
    // Only the lines between "begin" and "end testbench;" are wanted. The header, the
    // configuration and the line after the end must not reach the attached file.
    f.dir.Write("More.KDX",
                "// header\r\nconfiguration for \"demo8\" is\r\nend configuration;\r\n\r\n"
                "testbench for \"demo8\" is\r\nbegin\r\n"
                "    process is\r\n    begin\r\n    wait;\r\n    end process;\r\n"
                "end testbench;\r\n    after;\r\n");
    f.Module().workbook.attachedKdxPath = f.dir.File("att.kdx");
    EXPECT_TRUE(f.Merge("More.KDX"));
    // The merged lines go in before the attached file's own "end testbench;", after an empty line
    // and a heading that names the source with its suffix. Text already there keeps its place.
    EXPECT_EQ(f.dir.Read("att.kdx"), "testbench for \"demo8\" is\r\nbegin\r\n    old;\r\n\r\n//Merged data from " +
                                         f.dir.File("More.KDX") +
                                         "\r\n    process is\r\n    begin\r\n    wait;\r\n    end process;\r\n"
                                         "end testbench;\r\n\r\n");
    EXPECT_TRUE(f.Boxes().empty());
}

TEST(MergeKdx, WhatIsRefused) {
    const std::string attached = "testbench for \"demo8\" is\r\nbegin\r\n    old;\r\nend testbench;\r\n";
    struct Case {
        const char* name;
        // Without a value the file is not written, which gives the case of a source that cannot be
        // read.
        std::optional<std::string> file;
        Strings boxes;
    } cases[] = {
        {"another device",
         "testbench for \"demo16\" is\nbegin\n    p;\nend testbench;\n",
         {"exclamation task-modal: configuration testbench's do not match."}},
        {"the device in capitals",
         "testbench for \"DEMO8\" is\nbegin\n    p;\nend testbench;\n",
         {"exclamation task-modal: configuration testbench's do not match."}},
        {"no testbench", "configuration for \"demo8\" is\nend configuration;\n", {}},
        {"an empty testbench", "testbench for \"demo8\" is\nbegin\nend testbench;\n", {}},
        {"the testbench line past 259 characters",
         std::string(300, '/') + "\ntestbench for \"demo8\" is\nbegin\n p;\n",
         {}},
        {"a file that cannot be read", std::nullopt, {"exclamation task-modal: Error openeing file %s for import."}},
    };
    for (const auto& c : cases) {
        CImportFixture f;
        f.dir.Write("att.kdx", attached);
        if (c.file) f.dir.Write("in.kdx", *c.file);
        f.Module().workbook.attachedKdxPath = f.dir.File("att.kdx");
        EXPECT_FALSE(f.Merge("in.kdx")) << c.name;
        // A copy, since the path that replaces "%s" depends on the scratch folder of this round.
        Strings boxes = c.boxes;
        for (auto& b : boxes)
            if (auto at = b.find("%s"); at != std::string::npos) b.replace(at, 2, f.dir.File("in.kdx"));
        EXPECT_EQ(f.Boxes(), boxes) << c.name;
        EXPECT_EQ(f.dir.Read("att.kdx"), attached) << c.name;
    }
}

// The attached file a merge or a conversion goes into must be a testbench of
// the device (its header read as the language writes it); another device's,
// or a file with no testbench, is left as it is and the reason kept.
TEST(MergeKdx, OnlyATestbenchOfTheDeviceIsMergedInto) {
    const std::string source = "testbench for \"demo8\" is\nbegin\n    p;\nend testbench;\n";
    struct Case {
        std::string attached;
        std::string reason;  // empty: merged
    } cases[] = {
        {"testbench for \"demo16\" is\nbegin\nend testbench;\n",
         "it is a testbench for \"demo16\", not for \"demo8\": nothing is merged into it"},
        {"configuration for \"demo8\" is\nend configuration;\n",
         "it holds no testbench for \"demo8\": nothing is merged into it"},
        {"// testbench for \"demo8\" is\n", "it holds no testbench for \"demo8\": nothing is merged into it"},
        {"", "it holds no testbench for \"demo8\": nothing is merged into it"},
        {"  TESTBENCH  for \"Demo8\" is\r\nbegin\r\nend testbench;\r\n", ""},
    };
    for (const auto& c : cases) {
        // The same rule has to hold for both ways into an attached file, a merge of another KDX
        // file and the conversion of an older one.
        for (const char* from : {"in.kdx", "in.ssti"}) {
            SCOPED_TRACE(c.attached + " from " + from);
            CImportFixture f;
            f.dir.Write("att.kdx", c.attached);
            f.dir.Write("in.kdx", source);
            f.dir.Write("in.ssti", "1;Cycles;2;-;RA0;1\n");
            f.Module().workbook.attachedKdxPath = f.dir.File("att.kdx");
            CImportContext context = f.Context();
            const bool merged = std::string(from) == "in.kdx" ? MergeKdxFile(context, f.dir.File(from))
                                                              : ImportLegacyFile(context, f.dir.File(from));
            EXPECT_EQ(merged, c.reason.empty());
            if (c.reason.empty()) {
                // The heading is proof enough that something was merged; its exact place is
                // checked in the first test of this group.
                EXPECT_NE(f.dir.Read("att.kdx").find("//Merged data from"), std::string::npos);
                continue;
            }
            ASSERT_TRUE(context.fileError.has_value());
            EXPECT_EQ(context.fileError->message, f.dir.File("att.kdx") + ": " + c.reason);
            EXPECT_EQ(f.dir.Read("att.kdx"), c.attached);
        }
    }
}

// 1000 lines of 100 bytes fill the limit exactly and are all kept. The line "past" would go beyond
// it and ends the collection, yet the merge still counts as a success.
TEST(MergeKdx, TheCollectionEndsBeforeALineThatWouldPassOneHundredThousandBytes) {
    CImportFixture f;
    f.dir.Write("att.kdx", "testbench for \"demo8\" is\r\nbegin\r\nend testbench;\r\n");
    const std::string line(99, 'x');  // 100 bytes with its line feed
    std::string body;
    for (int i = 0; i < 1000; ++i) body += line + "\n";
    f.dir.Write("in.kdx", "testbench for \"demo8\" is\nbegin\n" + body + "past\nend testbench;\n");
    f.Module().workbook.attachedKdxPath = f.dir.File("att.kdx");
    EXPECT_TRUE(f.Merge("in.kdx"));
    // The text begins with the empty line in front of the heading; "past" must be missing from the
    // end.
    EXPECT_EQ(f.Processes("att.kdx"), "\n//Merged data from " + f.dir.File("in.kdx") + "\n" + body);
}

}  // namespace
}  // namespace pulsebook
