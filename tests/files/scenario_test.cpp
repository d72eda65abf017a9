// Scenario files as the Load command reads them, inside the real component
// with its real Asynch page on the bench host: the header checks, the KDX file
// section, the Asynch rows and the workbook's name.
#include "files/scenario_file.h"

#include <gtest/gtest.h>

#include "files/workspace_stream.h"
#include "platform/file_io.h"
#include "sheets/asynch/asynch_page.h"
#include "tests/support/fixture.h"
#include "tests/support/page_fixture.h"

namespace pulsebook {
namespace {

using namespace scenario_messages;
using P = CAsynchPage;

constexpr const char* kHeader =
    "## Stimulus Control File: Do not edit!!\nwritten by the controller\n\n## DEVICE:  DEMO8\n";
constexpr const char* kTwoRows =
    "## ASYNCH\nPin\nRA3\nToggle\n\n\n-1\n--\nPin\nRB1\nPulse High\n10 us\nstrobe\n2\n--\n&\n";

class CScenarioFixture : public test::CPageFixture<CAsynchPage, PageId::Asynch> {
public:
    CScenarioFixture() : cwd(CurrentDirectory()) {}
    ~CScenarioFixture() {
        component.reset();
        SetCurrentDirectory(cwd);  // attaching a KDX file moves into its folder
    }

    // Writes `text` as a scenario file of the scratch folder and loads it.
    bool Load(const std::string& text, const std::string& name = "run.stc") {
        dir.Write(name, text);
        return component->LoadScenarioFile(dir.File(name));
    }
    void FillRow(int r, const std::string& pin) {
        ASSERT_TRUE(Grid().UserEdit(r, P::kColPin, pin));
        ASSERT_TRUE(Grid().UserChooseValue(r, P::kColAction, asynch::kSetLow));
    }
    std::string Saved() {
        CStringWriter out;
        page->SaveSection(out);
        return out.Take();
    }
    std::string Attached() const { return embedding.As<CPulsebookDlg>()->Module().workbook.attachedKdxPath; }

    test::CScratchDir dir;
    std::string cwd;
};

std::string Number(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

TEST(WorkspaceStream, ATwelveByteLittleEndianHeaderAndTheText) {
    using namespace std::string_literals;
    EXPECT_EQ(EncodeWorkspaceStream("C:\\w\\run.sbs"), "\x0c\0\0\0\xe8\xfd\0\0\x0c\0\0\0"s + "C:\\w\\run.sbs");
    EXPECT_EQ(EncodeWorkspaceStream(""), "\x0c\0\0\0\xe8\xfd\0\0\0\0\0\0"s);
    const std::string text(70000, 'x');
    EXPECT_EQ(DecodeWorkspaceStream(EncodeWorkspaceStream(text)), text);
}

TEST(WorkspaceStream, AReaderTakesNoMoreThanIsThere) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"the format written", Number(12) + Number(65000) + Number(3) + "abc", "abc"},
        {"the first field is not looked at", Number(0xDEADBEEF) + Number(65000) + Number(3) + "abc", "abc"},
        {"the lowest format taken", Number(0) + Number(60001) + Number(3) + "abc", "abc"},
        {"the highest format taken", Number(0) + Number(69999) + Number(3) + "abc", "abc"},
        {"60000 is too low", Number(0) + Number(60000) + Number(3) + "abc", ""},
        {"70000 is too high", Number(0) + Number(70000) + Number(3) + "abc", ""},
        {"no format", Number(0) + Number(0) + Number(3) + "abc", ""},
        {"the format in the other byte order", Number(0) + "\0\0\xfd\xe8"s + Number(3) + "abc", ""},
        {"a length past the end", Number(0) + Number(65000) + Number(10) + "abc", "abc"},
        {"the largest length", Number(0) + Number(65000) + Number(0xFFFFFFFF) + "abc", "abc"},
        {"a length in the other byte order", Number(0) + Number(65000) + "\0\0\0\3"s + "abc", "abc"},
        {"bytes past the length", Number(0) + Number(65000) + Number(2) + "abcd", "ab"},
        {"no text", Number(0) + Number(65000) + Number(0) + "abc", ""},
        {"a text ends at NUL", Number(0) + Number(65000) + Number(4) + "a\0bc"s, "a"},
        {"a header cut short", Number(0) + Number(65000) + "\3\0\0"s, ""},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        // Bytes past the stream's end are there to be read by mistake.
        const std::string buffer = c.bytes + "ZZZZ";
        EXPECT_EQ(DecodeWorkspaceStream(std::string_view(buffer).substr(0, c.bytes.size())), c.text) << c.name;
    }
}

TEST(ScenarioFile, HeaderChecks) {
    const std::string good = kHeader;
    struct Case {
        std::string text;
        const char* box;  // null: accepted
    } cases[] = {
        {good, nullptr},
        {"## Stimulus Control File: Do not edit!!\r\n\r\n\r\n## DEVICE:  DEMO8\r\n", nullptr},
        {"", kErrNotScenario},
        {"\n" + good, kErrNotScenario},  // an empty first line is not skipped
        {"## Stimulus Control File: Do not edit!! \nx\ny\n## DEVICE:  DEMO8\n", kErrNotScenario},
        {"## KDX Builder Setup File: Do not edit!!\nx\ny\n## DEVICE:  DEMO8\n", kErrNotScenario},
        {"## Stimulus Control File: Do not edit!!\nx\ny\n## DEVICE: DEMO8\n", kErrDevice},
        {"## Stimulus Control File: Do not edit!!\nx\ny\n## DEVICE:  DEMO16\n", kErrDevice},
        {"## Stimulus Control File: Do not edit!!\nx\ny\n## DEVICE:  demo8\n", kErrDevice},
        // The device line must be the fourth: one line early, or the text ending there, is no device.
        {"## Stimulus Control File: Do not edit!!\nx\n## DEVICE:  DEMO8\ny\n", kErrDevice},
        {"## Stimulus Control File: Do not edit!!\nx\n## DEVICE:  DEMO8\n", kErrDevice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CScenarioFixture f;
        f.FillRow(1, "RB7");
        EXPECT_EQ(f.Load(c.text + kTwoRows), c.box == nullptr);
        if (c.box) {
            ASSERT_EQ(f.ui.Boxes().size(), 1u);
            EXPECT_EQ(f.ui.Boxes()[0].text, c.box);
            EXPECT_EQ(f.ui.Boxes()[0].title, kTitle);
            EXPECT_EQ(f.ui.Boxes()[0].icon, MsgIcon::Error);
            // A refused scenario changes nothing.
            EXPECT_EQ(f.Grid().Text(1, P::kColPin), "RB7");
            EXPECT_EQ(f.Module().workbook.path, "");
        } else {
            EXPECT_TRUE(f.ui.Boxes().empty());
            EXPECT_EQ(f.Grid().Text(1, P::kColPin), "RA3");
        }
    }
}

TEST(ScenarioFile, AFileThatCannotBeReadIsTitledStimulus) {
    CScenarioFixture f;
    EXPECT_FALSE(f.component->LoadScenarioFile(f.dir.File("missing.stc")));
    EXPECT_FALSE(f.component->LoadScenarioFile(f.dir.Path().string()));  // a folder
    ASSERT_EQ(f.ui.Boxes().size(), 2u);
    for (const auto& box : f.ui.Boxes()) {
        EXPECT_EQ(box.text, "Error loading Stimulus Scenerio.");
        EXPECT_EQ(box.title, "Stimulus");
        EXPECT_EQ(box.icon, MsgIcon::Error);
    }
    EXPECT_EQ(f.Module().workbook.path, "");
}

TEST(ScenarioFile, LoadingReplacesTheAsynchRows) {
    CScenarioFixture f;
    for (int r = 1; r <= 3; ++r) f.FillRow(r, "RB" + std::to_string(r + 3));
    ASSERT_TRUE(f.Load(std::string(kHeader) + "## KDXFILE\n\n\n" + kTwoRows));
    EXPECT_EQ(f.page->FilledRowCount(), 2);
    EXPECT_EQ(f.Grid().Text(3, P::kColPin), "");
    // The rows are what the section says, as typed rows would be: they save back to it.
    EXPECT_EQ(f.Saved(), kTwoRows);
    EXPECT_EQ(f.page->RowKind(1), kAsynchPinAction);

    // Without a section the sheet is left empty.
    ASSERT_TRUE(f.Load(kHeader));
    EXPECT_FALSE(f.page->HasData());
}

TEST(ScenarioFile, TheKdxFileSection) {
    struct Case {
        const char* name;
        std::string section;        // between the header and the Asynch section; "{dir}" is the scratch folder
        const char* attachedAfter;  // "old", "new" or "" (nothing attached)
        size_t detached, attached;  // DetachKDX and AttachKDX calls of the load
        bool asynchRead;
    } cases[] = {
        {"an empty line leaves the attachment", "## KDXFILE\n\nignored\n", "old", 0, 0, true},
        {"no section leaves it too", "", "old", 0, 0, true},
        {"a file replaces it", "## KDXFILE\n{dir}/new.kdx\nignored\n", "new", 1, 1, true},
        {"a file found nowhere leaves none", "## KDXFILE\n{dir}/none.kdx\nignored\n", "", 1, 0, true},
        {"lines before the keyword are read past", "junk\n## KDXFILES\n## KDXFILE\n{dir}/new.kdx\n\n", "new", 1, 1,
         true},
        // The line after the path is read whatever it is.
        {"the line after the path is not looked at", "## KDXFILE\n{dir}/new.kdx\n", "new", 1, 1, false},
        {"the text may end at the path", "## KDXFILE\n{dir}/new.kdx", "new", 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScenarioFixture f;
        const std::string folder = f.dir.Path().string();
        f.dir.Write("old.kdx", "testbench for \"demo8\" is\nbegin\nend testbench;\n");
        f.dir.Write("new.kdx", "testbench for \"demo8\" is\nbegin\nend testbench;\n");
        ASSERT_TRUE(f.Dialog().AttachKdxFile(f.dir.File("old.kdx")));
        std::string section = c.section;
        if (auto at = section.find("{dir}"); at != std::string::npos) section.replace(at, 5, folder);
        const bool endsAtPath = !section.empty() && section.back() != '\n';
        f.host->ClearCalls();
        ASSERT_TRUE(f.Load(kHeader + section + (endsAtPath ? "" : kTwoRows)));

        const std::string expected = *c.attachedAfter ? f.dir.File(std::string(c.attachedAfter) + ".kdx") : "";
        EXPECT_EQ(f.Attached(), expected);
        // A file that replaces the attached one is attached once the old one is detached.
        EXPECT_EQ(f.host->CallsOf("DetachKDX").size(), c.detached);
        EXPECT_EQ(f.host->CallsOf("AttachKDX").size(), c.attached);
        EXPECT_EQ(f.Dialog().IsApplyEnabled(), expected.empty());
        EXPECT_EQ(f.page->FilledRowCount(), c.asynchRead ? 2 : 0);
    }
}

TEST(ScenarioFile, AKdxFileWithoutAControllerIsNamedOnly) {
    // A host that gave no controller: the workbook names the file, nothing is attached.
    CScenarioFixture f;
    f.Module().stimCtrl.reset();
    ASSERT_TRUE(f.Load(std::string(kHeader) + "## KDXFILE\nrun.kdx\n\n"));
    EXPECT_EQ(f.Attached(), "run.kdx");
    EXPECT_TRUE(f.host->CallsOf("AttachKDX").empty());
}

TEST(ScenarioFile, TheWorkbookPathRule) {
    struct Case {
        const char* scenario;
        std::optional<std::string> workbook;
    } cases[] = {
        {"C:\\w\\run.stc", "C:\\w\\run.sbs"},  // one file name on this platform, but the rule is the same
        {"/w/run.stc", "/w/run.sbs"},
        {"/w/RUN.STC", "/w/RUN.sbs"},
        {"/w/run.tar.stc", "/w/run.tar.sbs"},
        {"/w/run.", "/w/run.sbs"},
        {"run.x", "run.sbs"},
        {"/w.d/run", std::nullopt},  // a dot in a folder is no suffix
        {"/w/.stc", std::nullopt},   // nor is the dot that starts a name
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(WorkbookPathOfScenario(c.scenario), c.workbook) << c.scenario;
}

TEST(ScenarioFile, AnUntitledWorkbookIsNamedAfterItsScenario) {
    CScenarioFixture f;
    ASSERT_TRUE(f.Load(kHeader, "run.stc"));
    EXPECT_EQ(f.Module().workbook.path, f.dir.File("run.sbs"));
    // A workbook with a name keeps it.
    ASSERT_TRUE(f.Load(kHeader, "other.stc"));
    EXPECT_EQ(f.Module().workbook.path, f.dir.File("run.sbs"));

    // A relative name is taken from where the load started, however the attach moves.
    CScenarioFixture g;
    g.dir.Write("k.kdx", "testbench for \"demo8\" is\nbegin\nend testbench;\n");
    g.dir.Write("rel.stc", std::string(kHeader) + "## KDXFILE\n" + g.dir.File("k.kdx") + "\n\n");
    ASSERT_TRUE(SetCurrentDirectory(g.dir.Path().string()));
    ASSERT_TRUE(g.component->LoadScenarioFile("rel.stc"));
    EXPECT_EQ(g.Module().workbook.path, g.dir.File("rel.sbs"));
}

TEST(ScenarioFile, TheLoadCommandOpensScenarioFiles) {
    CScenarioFixture f;
    f.dir.Write("run.stc", std::string(kHeader) + kTwoRows);
    f.ui.ChooseFileNext(f.dir.File("run.stc"));
    ASSERT_TRUE(f.Dialog().LoadCommand());
    EXPECT_EQ(f.page->FilledRowCount(), 2);
    // The panel shows the scenario; the workbook takes its name.
    EXPECT_EQ(f.host->PanelTitles().back(), CPulsebookDlg::PanelTitleOf(f.dir.File("run.stc")));
    EXPECT_EQ(f.Module().workbook.path, f.dir.File("run.sbs"));

    // The Load command matches the suffix as it is written.
    CScenarioFixture g;
    g.dir.Write("RUN.STC", std::string(kHeader) + kTwoRows);
    g.ui.ChooseFileNext(g.dir.File("RUN.STC"));
    EXPECT_FALSE(g.Dialog().LoadCommand());
    EXPECT_FALSE(g.page->HasData());
}

}  // namespace
}  // namespace pulsebook
