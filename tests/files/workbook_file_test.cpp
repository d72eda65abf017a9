// The workbook file: layout, header checks, version dispatch and the
// workbook-level KDX section.
#include <gtest/gtest.h>

#include "files/workbook_file.h"
#include "platform/file_io.h"
#include "resources/version.h"
#include "tests/support/component_fixture.h"

namespace pulsebook {
namespace {

using test::CComponentFixture;

std::string Header(const std::string& format, const std::string& device = "DEMO8") {
    return "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: anything\r\n## FORMAT:  " + format +
           "\r\n## DEVICE:  " + device + "\r\n\r\n";
}

TEST(WorkbookFile, SavedLayoutIsExact) {
    test::CScratchDir dir;
    CComponentFixture f;
    f.Page(PageId::PinReg).rows = {"p1"};
    f.Page(PageId::Asynch).rows = {"a1", "a2"};
    ASSERT_TRUE(SaveWorkbook(f.Module(), dir.File("w.sbs")));
    EXPECT_EQ(dir.Read("w.sbs"),
              "## KDX Builder Setup File: Do not edit!!\r\n"
              "\r\n"
              "## VERSION: " +
                  ComponentVersionText() +
                  "\r\n"
                  "## FORMAT:  v2.00.01\r\n"
                  "## DEVICE:  DEMO8\r\n"
                  "\r\n"
                  "## PINREGACTIONS\r\np1\r\n--\r\n&\r\n"
                  "## ADVPINREGACTIONS\r\n&\r\n"
                  "## CLOCK\r\n&\r\n"
                  "## STIMULUSFILE\r\n&\r\n"
                  "## RESPONSEFILE\r\n&\r\n"
                  "## ASYNCH\r\na1\r\n--\r\na2\r\n--\r\n&\r\n"
                  "## ADVANCEDKDX\r\n\r\n0\r\n&\r\n");
    EXPECT_EQ(f.Module().workbook.kdxPath, dir.File("w.kdx"));
}

TEST(WorkbookFile, RoundTripOnSameDeviceAndRefusalOnAnother) {
    test::CScratchDir dir;
    {
        CComponentFixture f;
        f.Page(PageId::Trace).rows = {"t1"};
        f.Page(PageId::Asynch).rows = {"a1"};
        ASSERT_TRUE(SaveWorkbook(f.Module(), dir.File("w.sbs")));
    }
    CComponentFixture same;
    ASSERT_TRUE(LoadWorkbook(same.Module(), dir.File("w.sbs")));
    EXPECT_EQ(same.Page(PageId::Trace).rows, std::vector<std::string>{"t1"});
    EXPECT_EQ(same.Page(PageId::Asynch).rows, std::vector<std::string>{"a1"});
    EXPECT_EQ(same.Page(PageId::Trace).loadedLayouts, std::vector{SectionLayout::TraceCurrent});
    EXPECT_EQ(same.host->SimMessages().back(), "Workbook \"" + dir.File("w.sbs") + "\" loaded successfully.");

    CComponentFixture other(test::DemoDevice("demo16"));
    EXPECT_FALSE(LoadWorkbook(other.Module(), dir.File("w.sbs")));
    ASSERT_EQ(other.ui.Boxes().size(), 1u);
    EXPECT_EQ(other.ui.Boxes()[0].text,
              "The device in Stimulus Workbook File does not match the current device selected.");
    EXPECT_EQ(other.ui.Boxes()[0].icon, MsgIcon::Error);
}

TEST(WorkbookFile, HeaderRefusals) {
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "This file does not seem to be an Stimulus Workbook File."},
        {"## KDX Builder Setup File: Do not edit!\r\n", "This file does not seem to be an Stimulus Workbook File."},
        {std::string("\x7f\x45LF\0\0binary", 12), "This file does not seem to be an Stimulus Workbook File."},
        {Header("v1.00.00"), "Incompatible Stimulus Workbook File format."},
        {Header("V2.00.01"), "Incompatible Stimulus Workbook File format."},  // "V" sorts before "v"
        {"## KDX Builder Setup File: Do not edit!!\n## VERSION: x\n", "Incompatible Stimulus Workbook File format."},
        {Header("v2.00.01", "demo8"),
         "The device in Stimulus Workbook File does not match the current device selected."},
    };
    for (const auto& c : cases) {
        test::CScratchDir dir;
        CComponentFixture f;
        dir.Write("w.sbs", c.text);
        EXPECT_FALSE(LoadWorkbook(f.Module(), dir.File("w.sbs")));
        ASSERT_EQ(f.ui.Boxes().size(), 1u) << c.text;
        EXPECT_EQ(f.ui.Boxes()[0].text, c.message) << c.text;
    }
}

TEST(WorkbookFile, BlankLinesBeforeHeaderAndLfOnly) {
    test::CScratchDir dir;
    CComponentFixture f;
    dir.Write("w.sbs",
              "\n\n## KDX Builder Setup File: Do not edit!!\n\n\n## VERSION: \n## FORMAT:  v1.20.50\n"
              "## DEVICE:  DEMO8\n## CLOCK\nc1\n--\n&\n");
    ASSERT_TRUE(LoadWorkbook(f.Module(), dir.File("w.sbs")));
    EXPECT_EQ(f.Page(PageId::Clock).rows, std::vector<std::string>{"c1"});
    EXPECT_EQ(f.Page(PageId::Clock).loadedLayouts, std::vector{SectionLayout::ClockCurrent});
    // Up to v1.40.00 there is no Asynch section to read.
    EXPECT_EQ(std::count(f.Page(PageId::Asynch).calls.begin(), f.Page(PageId::Asynch).calls.end(), "LoadSection"), 0);
}

TEST(WorkbookFile, OldLayoutSkipsConfigSection) {
    test::CScratchDir dir;
    CComponentFixture f;
    dir.Write("w.sbs",
              Header("v1.10.00") + "## CONFIG\r\n## CLOCK\r\nnot-a-clock\r\n&\r\n## CLOCK\r\nc1\r\n--\r\n&\r\n");
    ASSERT_TRUE(LoadWorkbook(f.Module(), dir.File("w.sbs")));
    EXPECT_EQ(f.Page(PageId::Clock).rows, std::vector<std::string>{"c1"});
    EXPECT_TRUE(f.Page(PageId::PinReg).calls.end() ==
                std::find(f.Page(PageId::PinReg).calls.begin(), f.Page(PageId::PinReg).calls.end(), "LoadSection"));
}

TEST(WorkbookFile, NewerFormatReadsNoSectionButSucceeds) {
    test::CScratchDir dir;
    CComponentFixture f;
    dir.Write("w.sbs", Header("v3.00.00") + "## PINREGACTIONS\r\np\r\n--\r\n&\r\n");
    EXPECT_TRUE(LoadWorkbook(f.Module(), dir.File("w.sbs")));
    EXPECT_FALSE(f.Page(PageId::PinReg).HasData());
}

TEST(WorkbookFile, AdvancedSectionAppliedLineByVersion) {
    test::CScratchDir dir;
    dir.Write("a.kdx", "x");
    const std::string section = "## ADVANCEDKDX\r\n" + dir.File("a.kdx") + "\r\n1\r\n&\r\n";
    {
        CComponentFixture f;
        dir.Write("w.sbs", Header("v2.00.00") + section);
        ASSERT_TRUE(LoadWorkbook(f.Module(), dir.File("w.sbs")));
        EXPECT_EQ(f.Module().workbook.attachedKdxPath, dir.File("a.kdx"));
        EXPECT_FALSE(f.Module().workbook.applied);  // the format has no applied line
        EXPECT_EQ(f.host->AttachedFile(), dir.File("a.kdx"));
    }
    for (const char* line : {"1", "0", "yes"}) {
        SCOPED_TRACE(line);
        CComponentFixture f;
        dir.Write("w.sbs", Header("v2.00.01") + "## ADVANCEDKDX\r\n\r\n" + line + "\r\n&\r\n");
        ASSERT_TRUE(LoadWorkbook(f.Module(), dir.File("w.sbs")));
        EXPECT_EQ(f.Module().workbook.applied, std::string(line) == "1");
        // Saved again, the line is as read, and so the file.
        CStringWriter out;
        SaveAdvancedSection(f.Module(), out);
        EXPECT_EQ(out.Text(), std::string("## ADVANCEDKDX\n\n") + (std::string(line) == "1" ? "1" : "0") + "\n&\n");
    }
    {
        // A load never clears the flag of a testbench the simulator holds:
        // nothing in it detaches that testbench, which must stay removable.
        CComponentFixture f;
        f.Module().workbook.applied = true;
        dir.Write("w.sbs", Header("v2.00.01") + "## ADVANCEDKDX\r\n\r\n0\r\n&\r\n");
        ASSERT_TRUE(LoadWorkbook(f.Module(), dir.File("w.sbs")));
        EXPECT_TRUE(f.Module().workbook.applied);
    }
    {
        CComponentFixture f;  // an attachment that fails is dropped
        dir.Write("w.sbs", Header("v2.00.01") + "## ADVANCEDKDX\r\n/gone/x.kdx\r\n0\r\n&\r\n");
        ASSERT_TRUE(LoadWorkbook(f.Module(), dir.File("w.sbs")));
        EXPECT_TRUE(f.Module().workbook.attachedKdxPath.empty());
    }
}

TEST(WorkbookFile, MissingFileTriesTheProjectFolder) {
    test::CScratchDir dir;
    CComponentFixture f;
    EXPECT_FALSE(LoadWorkbook(f.Module(), "/elsewhere/w.sbs"));
    EXPECT_EQ(f.ui.Boxes().at(0).text, "Error loading Stimulus Workbook.");
    dir.Write("w.sbs", Header("v2.00.01"));
    f.host->SetProjectFolder(dir.Path().string());
    EXPECT_TRUE(LoadWorkbook(f.Module(), "/elsewhere/w.sbs"));
    EXPECT_EQ(f.Module().workbook.path, dir.File("w.sbs"));
    EXPECT_EQ(f.Module().workbook.kdxPath, dir.File("w.kdx"));
}

TEST(WorkbookFile, PathWithoutDotKeepsKdxPathAndFailedSaveKeepsOldFile) {
    test::CScratchDir dir;
    CComponentFixture f;
    f.Page(PageId::Asynch).rows = {"a"};
    f.Module().workbook.kdxPath = "keep.kdx";
    ASSERT_TRUE(SaveWorkbook(f.Module(), dir.File("nodot")));
    EXPECT_EQ(f.Module().workbook.kdxPath, "keep.kdx");
    const std::string old = dir.Read("nodot");

    EXPECT_FALSE(SaveWorkbook(f.Module(), dir.Path().string()));  // a folder cannot be replaced
    EXPECT_EQ(f.ui.Boxes().back().text, "Error saving Stimulus Workbook.");

    // A write that fails half-way (the file-size limit, which binds root too)
    // leaves the old bytes and nothing beside them.
    f.Page(PageId::Asynch).rows.assign(200, std::string(100, 'x'));
    {
        test::CFileSizeLimit limit(old.size() + 10);
        EXPECT_FALSE(SaveWorkbook(f.Module(), dir.File("nodot")));
    }
    EXPECT_EQ(f.ui.Boxes().back().text, "Error saving Stimulus Workbook.");
    EXPECT_EQ(dir.Read("nodot"), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file stays";
}

TEST(WorkbookFile, FormatTableGivesEachSectionItsLayout) {
    using L = SectionLayout;
    using S = FileSection;
    struct Case {
        const char* version;
        S section;
        std::optional<L> layout;
    } cases[] = {
        {"v1.00.01", S::PinReg, std::nullopt},
        {"v1.10.00", S::PinReg, std::nullopt},
        {"v1.10.01", S::PinReg, L::PinRegWithoutRepeat},
        {"v1.20.00", S::PinReg, L::PinRegWithoutRepeat},
        {"v1.20.01", S::PinReg, L::PinRegWithoutRestart},
        {"v2.00.00", S::PinReg, L::PinRegWithoutRestart},
        {"v2.00.00z", S::PinReg, L::PinRegWithoutRestart},
        {"v2.00.01", S::PinReg, L::PinRegCurrent},
        {"v2.00.02", S::PinReg, std::nullopt},
        {"v1.10.00", S::Advanced, L::AdvancedStimulus},
        {"v1.10.01", S::Advanced, L::AdvancedCurrent},
        {"v1.00.01", S::Clock, L::ClockCurrent},
        {"v2.00.01", S::Clock, L::ClockCurrent},
        {"v1.10.00", S::Injection, L::InjectionTriggerLine},
        {"v1.20.00", S::Injection, L::InjectionDemandOnMessage},
        {"v1.20.50", S::Injection, L::InjectionDemandOnMessage},
        {"v1.20.51", S::Injection, L::InjectionWithoutWidth},
        {"v1.30.00", S::Injection, L::InjectionWithoutWidth},
        {"v1.30.01", S::Injection, L::InjectionCurrent},
        {"v1.10.00", S::Trace, L::TraceTriggerLine},
        {"v1.20.50", S::Trace, L::TraceWithoutWidth},
        {"v1.30.01", S::Trace, L::TraceCurrent},
        {"v1.40.00", S::Asynch, std::nullopt},
        {"v1.40.01", S::Asynch, L::AsynchCurrent},
        {"v3.00.00", S::Asynch, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageLayout(c.section, c.version), c.layout) << c.version << " " << static_cast<int>(c.section);

    struct OwnCase {
        const char* version;
        S section;
        std::optional<OwnLayout> layout;
    } own[] = {
        {"v1.10.00", S::OldConfig, OwnLayout::OldConfigSkipped},
        {"v1.10.01", S::OldConfig, std::nullopt},
        {"v1.40.00", S::AdvancedKdx, std::nullopt},
        {"v2.00.00", S::AdvancedKdx, OwnLayout::AdvancedKdxWithoutApplied},
        {"v2.00.01", S::AdvancedKdx, OwnLayout::AdvancedKdxCurrent},
    };
    for (const auto& c : own) EXPECT_EQ(OwnSectionLayout(c.section, c.version), c.layout) << c.version;
    // A save writes what a load of the current format reads.
    for (PageId id : kFileOrder) EXPECT_EQ(PageLayout(SectionOf(id), kWorkbookFormat), CurrentLayout(id));
}

TEST(WorkbookFile, VersionsCompareByteWise) {
    EXPECT_LT(CompareVersion("v1.20.00", "v1.20.50"), 0);
    EXPECT_LT(CompareVersion("v1.20.50", "v1.30.00"), 0);
    EXPECT_GT(CompareVersion("v2.00.01", "v2.00.00"), 0);
    EXPECT_EQ(CompareVersion("v2.00.01", "v2.00.01"), 0);
    EXPECT_GT(CompareVersion("v\xe9", "v2"), 0);  // bytes above 0x7F sort last
}

}  // namespace
}  // namespace pulsebook

namespace pulsebook {
namespace {

// The section an empty Advanced page writes: no signals, no triggers, and its
// first condition, COND1 of type "Any".
constexpr const char* kClearedAdvanced =
    "## ADVPINREGACTIONS\r\n--\r\n&\r\n--\r\nCOND1\r\nAny\r\n\r\n\r\n\r\n\r\n\r\n\r\n--\r\n&\r\n";

TEST(WorkbookFile, SectionOfAPageThisBuildLacksSurvivesLoadAndSave) {
    test::CScratchDir dir;
    const std::string advanced =
        "## ADVPINREGACTIONS\r\nRB0\r\n--\r\n1\r\nCOND2\r\n1x\r\n\r\n\r\n1\r\n--\r\n&\r\n--\r\n"
        "COND2\r\nPin\r\nRB1\r\n=\r\n1\r\n\r\n\r\ngo\r\n--\r\n&\r\n";
    const std::string clock = "## CLOCK\r\nclk1\r\nRB0\r\n--\r\n&\r\n";
    dir.Write("in.sbs",
              Header("v2.00.01") + "## PINREGACTIONS\r\np\r\n--\r\n&\r\n" + advanced + clock + "## ASYNCH\r\n&\r\n");
    test::CComponentFixture f(test::DemoDevice(), {PageId::PinReg, PageId::Asynch});
    ASSERT_TRUE(LoadWorkbook(f.Module(), dir.File("in.sbs")));
    EXPECT_EQ(f.Dialog().TabCount(), 2);  // the stand-in has no tab
    ASSERT_TRUE(SaveWorkbook(f.Module(), dir.File("out.sbs")));
    const std::string out = dir.Read("out.sbs");
    // Both parts of the Advanced section stay; sections the file did not have
    // are written as a page without rows writes them.
    EXPECT_NE(out.find("## PINREGACTIONS\r\np\r\n--\r\n&\r\n" + advanced + clock +
                       "## STIMULUSFILE\r\n&\r\n## RESPONSEFILE\r\n&\r\n## ASYNCH\r\n&\r\n"),
              std::string::npos)
        << out;

    // Cleared with the workbook; and an older layout is not carried into the current one.
    const std::string cleared = std::string(kClearedAdvanced) + "## CLOCK\r\n&\r\n## STIMULUSFILE";
    f.Dialog().NewCommand();
    ASSERT_TRUE(SaveWorkbook(f.Module(), dir.File("new.sbs")));
    EXPECT_NE(dir.Read("new.sbs").find(cleared), std::string::npos);
    dir.Write("old.sbs", Header("v1.10.00") + "## CONFIG\r\n&\r\n## STIMULUS\r\n&\r\n" + advanced);
    ASSERT_TRUE(LoadWorkbook(f.Module(), dir.File("old.sbs")));
    ASSERT_TRUE(SaveWorkbook(f.Module(), dir.File("new.sbs")));
    EXPECT_NE(dir.Read("new.sbs").find(cleared), std::string::npos);
    // A section whose layout never changed is kept from an older file too.
    dir.Write("older.sbs", Header("v1.40.00") + clock);
    ASSERT_TRUE(LoadWorkbook(f.Module(), dir.File("older.sbs")));
    ASSERT_TRUE(SaveWorkbook(f.Module(), dir.File("new.sbs")));
    EXPECT_NE(dir.Read("new.sbs").find(std::string(kClearedAdvanced) + clock), std::string::npos);
}

TEST(WorkbookFile, KeptAdvancedSectionsCutShortOrWrittenShortStayWhole) {
    struct Case {
        const char* name;
        std::string section;  // what follows the header
        std::string kept;     // the Advanced section a save writes back
    } cases[] = {
        // What older builds wrote for a page they lacked holds nothing.
        {"keyword and & alone", "## ADVPINREGACTIONS\r\n&\r\n## CLOCK\r\n&\r\n", kClearedAdvanced},
        {"cut in the triggers", "## ADVPINREGACTIONS\r\nRB0\r\n--\r\n",
         "## ADVPINREGACTIONS\r\nRB0\r\n--\r\n&\r\n--\r\n&\r\n"},
        {"cut before the conditions", "## ADVPINREGACTIONS\r\n--\r\n&\r\n",
         "## ADVPINREGACTIONS\r\n--\r\n&\r\n--\r\n&\r\n"},
        {"cut in the conditions", "## ADVPINREGACTIONS\r\n--\r\n&\r\n--\r\nCOND1\r\n",
         "## ADVPINREGACTIONS\r\n--\r\n&\r\n--\r\nCOND1\r\n&\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CScratchDir dir;
        dir.Write("in.sbs", Header("v2.00.01") + c.section);
        test::CComponentFixture f(test::DemoDevice(), {PageId::PinReg, PageId::Asynch});
        ASSERT_TRUE(LoadWorkbook(f.Module(), dir.File("in.sbs")));
        ASSERT_TRUE(SaveWorkbook(f.Module(), dir.File("out.sbs")));
        const std::string out = dir.Read("out.sbs");
        EXPECT_NE(out.find("&\r\n" + c.kept + "## CLOCK\r\n"), std::string::npos) << out;
    }
}

}  // namespace
}  // namespace pulsebook

namespace pulsebook {
namespace {

TEST(WorkbookFile, ARefusedFileIsNotTakenAsTheWorkbooksName) {
    test::CScratchDir dir;
    test::CComponentFixture f;
    f.Page(PageId::Asynch).rows = {"mine"};
    ASSERT_TRUE(SaveWorkbook(f.Module(), dir.File("mine.sbs")));
    dir.Write("other.sbs", Header("v2.00.01", "DEMO16"));
    EXPECT_FALSE(LoadWorkbook(f.Module(), dir.File("other.sbs")));
    EXPECT_EQ(f.Module().workbook.path, dir.File("mine.sbs"));
    EXPECT_EQ(f.Module().workbook.formatVersion, "");
    ASSERT_TRUE(f.Dialog().SaveCommand(false));
    EXPECT_EQ(dir.Read("other.sbs"), Header("v2.00.01", "DEMO16"));
}

TEST(WorkbookFile, LoadingOverAnAttachedFileFollowsTheFile) {
    test::CScratchDir dir;
    dir.Write("a.kdx", "x");
    test::CComponentFixture f;
    ASSERT_TRUE(f.Dialog().AttachKdxFile(dir.File("a.kdx")));
    dir.Write("w.sbs", Header("v2.00.01") + "## ADVANCEDKDX\r\n\r\n0\r\n&\r\n");
    ASSERT_TRUE(LoadWorkbook(f.Module(), dir.File("w.sbs")));
    EXPECT_EQ(f.host->CallsOf("DetachKDX").size(), 1u);
    EXPECT_TRUE(f.Module().workbook.attachedKdxPath.empty());
    EXPECT_TRUE(f.Dialog().IsApplyEnabled());

    // Cut off after the path: the named file is still attached (or dropped).
    dir.Write("cut.sbs", Header("v2.00.01") + "## ADVANCEDKDX\r\n" + dir.File("a.kdx"));
    ASSERT_TRUE(LoadWorkbook(f.Module(), dir.File("cut.sbs")));
    EXPECT_EQ(f.host->AttachedFile(), dir.File("a.kdx"));
    EXPECT_FALSE(f.Dialog().IsApplyEnabled());
}

TEST(WorkbookFile, RelativeNamesAreHeldAbsolute) {
    test::CScratchDir dir;
    const std::string before = CurrentDirectory();
    ASSERT_TRUE(SetCurrentDirectory(dir.Path().string()));
    test::CComponentFixture f;
    f.Page(PageId::Asynch).rows = {"a"};
    EXPECT_TRUE(SaveWorkbook(f.Module(), "rel.sbs"));
    SetCurrentDirectory(before);
    EXPECT_EQ(f.Module().workbook.path, dir.File("rel.sbs"));
    EXPECT_EQ(f.Module().workbook.kdxPath, dir.File("rel.kdx"));
}

}  // namespace
}  // namespace pulsebook
