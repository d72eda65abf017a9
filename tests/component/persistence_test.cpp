// The component in the host's workspace storage: the workbook stream it
// writes and reads back, the scenario stream it reads once, and when what
// they restore is applied (before or after Initialize).
#include <gtest/gtest.h>

#include "files/scenario_file.h"
#include "files/workbook_file.h"
#include "files/workspace_stream.h"
#include "platform/file_io.h"
#include "sheets/asynch/asynch_page.h"
#include "tests/support/component_fixture.h"

namespace pulsebook {
namespace {

using test::CComponentFixture;
using P = CAsynchPage;

const std::set<PageId> kAllPages = {PageId::Asynch, PageId::PinReg,    PageId::Advanced,
                                    PageId::Clock,  PageId::Injection, PageId::Trace};

constexpr const char* kScenarioHeader = "## Stimulus Control File: Do not edit!!\n\n\n## DEVICE:  DEMO8\n";
constexpr const char* kTwoRows =
    "## ASYNCH\nPin\nRA3\nToggle\n\n\n-1\n--\nPin\nRB1\nPulse High\n10 us\nstrobe\n2\n--\n&\n";

// The real component with every page this build has; Embed() later when `embed` is false.
class CWorkspaceFixture : public test::CEmbeddingFixture {
public:
    explicit CWorkspaceFixture(bool embed = true)
        : CEmbeddingFixture({.device = test::DemoDevice()}, CreateStandardPage), cwd(CurrentDirectory()) {
        if (embed) embedding.Embed();
    }
    ~CWorkspaceFixture() {
        component.reset();
        SetCurrentDirectory(cwd);  // attaching a KDX file moves into its folder
    }
    CAsynchPage& Asynch() { return *dynamic_cast<CAsynchPage*>(Module().Page(PageId::Asynch)); }
    std::string AsynchSection() {
        CStringWriter out;
        Asynch().SaveSection(out);
        return out.Take();
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& b : ui.Boxes()) texts.push_back(b.text);
        return texts;
    }

    std::string cwd;
};

std::string Number(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

std::string StreamBytes(uint32_t format, uint32_t length, const std::string& text) {
    return Number(0) + Number(format) + Number(length) + text;
}

std::string ReadStreamText(CBenchHost& storage, const std::u16string& name) {
    return DecodeWorkspaceStream(storage.Streams().at(name));
}

TEST(Workspace, AnUntitledWorkbookIsOfferedForSavingFirst) {
    test::CScratchDir dir;
    struct Case {
        const char* name;
        MsgAnswer answer;
        std::optional<std::string> chosen;  // the save-file dialog's answer after Yes
        std::string streamPath;
        bool askOnCloseAfter;
    } cases[] = {
        {"No", MsgAnswer::No, std::nullopt, "", false},
        {"Yes and a file", MsgAnswer::Yes, dir.File("w.sbs"), dir.File("w.sbs"), false},
        {"Yes and the file dialog cancelled", MsgAnswer::Yes, std::nullopt, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CComponentFixture f;
        f.Page(PageId::Asynch).rows = {"a"};
        f.ui.AnswerNextBox(c.answer);
        if (c.chosen)
            f.ui.ChooseFileNext(*c.chosen);
        else
            f.ui.CancelNextFileDialog();
        ASSERT_EQ(f.component->Save(f.host, true), Status::Ok);
        ASSERT_EQ(f.ui.Boxes().size(), 1u);
        EXPECT_EQ(f.ui.Boxes()[0].text, "Do you want to save the current stimulus workbook?");
        EXPECT_EQ(f.ui.Boxes()[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(ReadStreamText(*f.host, kWorkbookStreamName), c.streamPath);
        EXPECT_EQ(f.host->Streams().at(kWorkbookStreamName).size(), kStreamHeaderSize + c.streamPath.size());
        EXPECT_EQ(f.component->AskOnClose(), c.askOnCloseAfter);
        EXPECT_EQ(FileExists(dir.File("w.sbs")), c.chosen.has_value());
        std::filesystem::remove(dir.File("w.sbs"));
    }

    // Answered No, the workspace opens again with an untitled, empty workbook.
    CComponentFixture f;
    f.Page(PageId::Asynch).rows = {"a"};
    f.ui.AnswerNextBox(MsgAnswer::No);
    ASSERT_EQ(f.component->Save(f.host, true), Status::Ok);
    // Asked once: the flag is cleared, so a second save writes silently.
    ASSERT_EQ(f.component->Save(f.host, true), Status::Ok);
    EXPECT_EQ(f.ui.Boxes().size(), 1u);

    CComponentFixture again(test::DemoDevice(), kAllPages, false);
    ASSERT_EQ(again.component->Load(f.host), Status::Ok);
    ASSERT_EQ(again.embedding.Embed(), Status::Ok);
    EXPECT_FALSE(again.Dialog().HasContent());
    EXPECT_EQ(again.Module().workbook.path, "");
    EXPECT_EQ(again.host->PanelTitles().back(), "[Untitled]");
    EXPECT_TRUE(again.ui.Boxes().empty());
}

TEST(Workspace, ARestoredWorkbookIsReloadedAndAppliedAgain) {
    test::CScratchDir dir;
    const std::string path = dir.File("w.sbs");
    CComponentFixture f;
    f.Page(PageId::PinReg).rows = {"RB0 <= '1'"};
    f.Dialog().ApplyCommand();
    ASSERT_TRUE(SaveWorkbook(f.Module(), path));
    ASSERT_EQ(f.component->Save(f.host, true), Status::Ok);
    EXPECT_TRUE(f.ui.Boxes().empty());  // a workbook with a name is not offered for saving
    EXPECT_EQ(f.host->Streams().at(kWorkbookStreamName), EncodeWorkspaceStream(path));

    // Opened before Initialize: the pages are not there yet, Initialize reloads.
    CComponentFixture again(test::DemoDevice(), kAllPages, false);
    ASSERT_EQ(again.component->Load(f.host), Status::Ok);
    EXPECT_TRUE(again.host->PanelTitles().empty());
    ASSERT_EQ(again.embedding.Embed(), Status::Ok);
    EXPECT_EQ(again.Page(PageId::PinReg).rows, std::vector<std::string>{"RB0 <= '1'"});
    EXPECT_EQ(again.Module().workbook.path, path);
    EXPECT_EQ(again.host->PanelTitles().back(), CPulsebookDlg::PanelTitleOf(path));
    EXPECT_EQ(again.host->CallsOf("AttachKDXBuf").size(), 1u);
    EXPECT_TRUE(again.Module().workbook.applied);
    EXPECT_FALSE(again.component->Restored().reloadWorkbook);

    // Opened after Initialize: loaded at once, and applied again as well.
    CComponentFixture late;
    ASSERT_EQ(late.component->Load(f.host), Status::Ok);
    EXPECT_EQ(late.Page(PageId::PinReg).rows, std::vector<std::string>{"RB0 <= '1'"});
    EXPECT_EQ(late.host->CallsOf("AttachKDXBuf").size(), 1u);
    EXPECT_TRUE(late.Module().workbook.applied);
    EXPECT_TRUE(late.Dialog().IsRemoveEnabled());
}

TEST(Workspace, OpenedAfterInitializeTheWorkbookLoadsAtOnce) {
    test::CScratchDir dir;
    {
        CComponentFixture saved;
        saved.Page(PageId::Clock).rows = {"clk"};
        ASSERT_TRUE(SaveWorkbook(saved.Module(), dir.File("w.sbs")));
    }
    struct Case {
        const char* name;
        std::string stream;
        Status status;
        std::string title;
        std::vector<std::string> boxes;
        bool loaded;
    } cases[] = {
        {"a workbook",
         EncodeWorkspaceStream(dir.File("w.sbs")),
         Status::Ok,
         CPulsebookDlg::PanelTitleOf(dir.File("w.sbs")),
         {},
         true},
        {"no workbook", EncodeWorkspaceStream(""), Status::Fail, "[Untitled]", {}, false},
        {"a workbook that is gone",
         EncodeWorkspaceStream(dir.File("gone.sbs")),
         Status::Fail,
         "[Untitled]",
         {workbook_messages::kErrLoading},
         false},
        {"a stream of another format", StreamBytes(70000, 0, dir.File("w.sbs")), Status::Fail, "[Untitled]", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CComponentFixture f;
        f.host->Streams()[kWorkbookStreamName] = c.stream;
        EXPECT_EQ(f.component->Load(f.host), c.status);
        EXPECT_EQ(f.host->PanelTitles().back(), c.title);
        std::vector<std::string> boxes;
        for (const auto& b : f.ui.Boxes()) boxes.push_back(b.text);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(f.Page(PageId::Clock).HasData(), c.loaded);
        EXPECT_EQ(f.Module().workbook.path, c.loaded ? dir.File("w.sbs") : "");
    }
}

TEST(Workspace, TheScenarioStreamIsAppliedOnce) {
    test::CScratchDir dir;
    dir.Write("run.kdx", "testbench for \"demo8\" is\nbegin\nend testbench;\n");
    const std::string scenario =
        std::string(kScenarioHeader) + "## KDXFILE\n" + dir.File("run.kdx") + "\n\n" + kTwoRows;
    auto storage = CBenchHost::Create(test::DemoDevice());
    storage->Streams()[kScenarioStreamName] = EncodeWorkspaceStream(scenario);

    // Before Initialize the text is kept; the stream is gone from the storage at once.
    CWorkspaceFixture f(false);
    ASSERT_EQ(f.component->Load(storage), Status::Ok);
    EXPECT_EQ(storage->Streams().count(kScenarioStreamName), 0u);
    EXPECT_EQ(f.component->Restored().scenarioText, scenario);
    ASSERT_EQ(f.embedding.Embed(), Status::Ok);
    EXPECT_EQ(f.AsynchSection(), kTwoRows);
    EXPECT_EQ(f.Module().workbook.attachedKdxPath, dir.File("run.kdx"));
    EXPECT_EQ(f.host->AttachedFile(), dir.File("run.kdx"));
    EXPECT_EQ(f.component->Restored().scenarioText, "");
    // The workbook keeps its name (none): only a scenario file names it.
    EXPECT_EQ(f.Module().workbook.path, "");
    EXPECT_TRUE(f.ui.Boxes().empty());

    // The same storage opened a second time holds no scenario.
    ASSERT_EQ(f.component->HandsOffStorage(), Status::Ok);
    ASSERT_EQ(f.component->Load(storage), Status::Ok);
    EXPECT_EQ(f.AsynchSection(), kTwoRows);
    CWorkspaceFixture again(false);
    ASSERT_EQ(again.component->Load(storage), Status::Ok);
    ASSERT_EQ(again.embedding.Embed(), Status::Ok);
    EXPECT_FALSE(again.Asynch().HasData());
    EXPECT_EQ(again.Module().workbook.attachedKdxPath, "");
}

TEST(Workspace, AScenarioFoundAfterInitializeIsAppliedAtOnce) {
    CWorkspaceFixture f;
    f.host->Streams()[kScenarioStreamName] = EncodeWorkspaceStream(std::string(kScenarioHeader) + kTwoRows);
    ASSERT_EQ(f.component->Load(f.host), Status::Ok);
    EXPECT_EQ(f.AsynchSection(), kTwoRows);
    EXPECT_EQ(f.host->Streams().count(kScenarioStreamName), 0u);

    // Whatever page stands in the Asynch page's place reads the section, cleared first.
    CComponentFixture stand;
    stand.Page(PageId::Asynch).rows = {"old"};
    stand.host->Streams()[kScenarioStreamName] =
        EncodeWorkspaceStream(std::string(kScenarioHeader) + "## ASYNCH\nnew\n--\n&\n");
    ASSERT_EQ(stand.component->Load(stand.host), Status::Ok);
    EXPECT_EQ(stand.Page(PageId::Asynch).rows, std::vector<std::string>{"new"});
}

TEST(Workspace, ARestoredScenarioOfAnotherDeviceIsRefusedAndLetGo) {
    CWorkspaceFixture f(false);
    f.host->Streams()[kScenarioStreamName] = EncodeWorkspaceStream(
        "## Stimulus Control File: Do not edit!!\n\n\n## DEVICE:  DEMO16\n" + std::string(kTwoRows));
    ASSERT_EQ(f.component->Load(f.host), Status::Ok);
    ASSERT_EQ(f.embedding.Embed(), Status::Ok);
    ASSERT_EQ(f.ui.Boxes().size(), 1u);
    EXPECT_EQ(f.ui.Boxes()[0].text, scenario_messages::kErrDevice);
    EXPECT_EQ(f.ui.Boxes()[0].title, "Stimulus Controller");
    EXPECT_FALSE(f.Asynch().HasData());
    EXPECT_EQ(f.component->Restored().scenarioText, "");
}

TEST(Workspace, WrongShortAndTruncatedStreams) {
    test::CScratchDir dir;
    const std::string workbook = dir.File("w.sbs");
    {
        CWorkspaceFixture saved;
        ASSERT_TRUE(saved.Asynch().Sheet().Grid().UserEdit(1, P::kColPin, "RB5"));
        ASSERT_TRUE(SaveWorkbook(saved.Module(), workbook));
    }
    const std::string scenario = std::string(kScenarioHeader) + kTwoRows;
    const size_t firstRecordEnd = scenario.find("--\n") + 3;
    const uint32_t wbLength = static_cast<uint32_t>(workbook.size());
    const uint32_t scLength = static_cast<uint32_t>(scenario.size());
    struct Case {
        const char* name;
        std::u16string stream;
        std::string bytes;
        std::string path;  // the workbook's path afterwards
        int asynchRows;    // rows of the Asynch page afterwards
        std::vector<std::string> boxes;
    } cases[] = {
        {"a workbook stream", kWorkbookStreamName, StreamBytes(65000, wbLength, workbook), workbook, 1, {}},
        {"any number between the formats",
         kWorkbookStreamName,
         StreamBytes(60001, wbLength, workbook),
         workbook,
         1,
         {}},
        {"a format number too low", kWorkbookStreamName, StreamBytes(60000, wbLength, workbook), "", 0, {}},
        {"a format number too high", kWorkbookStreamName, StreamBytes(70000, wbLength, workbook), "", 0, {}},
        {"a length past the end", kWorkbookStreamName, StreamBytes(65000, 0xFFFFFFFF, workbook), workbook, 1, {}},
        {"a path cut short",
         kWorkbookStreamName,
         StreamBytes(65000, wbLength, workbook.substr(0, wbLength - 1)),
         "",
         0,
         {workbook_messages::kErrLoading}},
        {"a header cut short", kWorkbookStreamName, StreamBytes(65000, wbLength, "").substr(0, 11), "", 0, {}},
        {"no bytes at all", kWorkbookStreamName, "", "", 0, {}},
        {"a scenario stream", kScenarioStreamName, StreamBytes(65000, scLength, scenario), "", 2, {}},
        {"a scenario of another format", kScenarioStreamName, StreamBytes(59999, scLength, scenario), "", 0, {}},
        {"a scenario cut after its first record",
         kScenarioStreamName,
         StreamBytes(65000, scLength, scenario.substr(0, firstRecordEnd)),
         "",
         1,
         {}},
        {"a scenario whose length stops inside its header",
         kScenarioStreamName,
         StreamBytes(65000, 20, scenario),
         "",
         0,
         {scenario_messages::kErrNotScenario}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CWorkspaceFixture f(false);
        f.host->Streams()[c.stream] = c.bytes;
        ASSERT_EQ(f.component->Load(f.host), Status::Ok);
        ASSERT_EQ(f.embedding.Embed(), Status::Ok);
        EXPECT_EQ(f.Module().workbook.path, c.path);
        EXPECT_EQ(f.Asynch().FilledRowCount(), c.asynchRows);
        EXPECT_EQ(f.BoxTexts(), c.boxes);
    }
}

TEST(Workspace, TheStorageIsHeldFromInitNewOrLoadUntilHandsOff) {
    CComponentFixture f;
    IStoragePersistence* persist = f.embedding.As<IStoragePersistence>();
    ASSERT_NE(persist, nullptr);
    CClassId id;
    ASSERT_EQ(persist->GetClassID(id), Status::Ok);
    EXPECT_EQ(id, kPulsebookDlgClassId);

    EXPECT_EQ(persist->InitNew(nullptr), Status::InvalidPointer);
    EXPECT_EQ(persist->Load(nullptr), Status::InvalidPointer);
    EXPECT_EQ(persist->Save(nullptr, true), Status::InvalidPointer);

    ASSERT_EQ(persist->InitNew(f.host), Status::Ok);
    EXPECT_TRUE(f.component->HoldsStorage());
    EXPECT_TRUE(f.component->NeedsSave());
    EXPECT_EQ(persist->InitNew(f.host), Status::AlreadyInitialized);
    EXPECT_EQ(persist->Load(f.host), Status::AlreadyInitialized);
    ASSERT_EQ(persist->Save(f.host, true), Status::Ok);
    EXPECT_FALSE(f.component->NeedsSave());

    // A save completed without a new storage changes nothing; with one, it is read as a Load reads it.
    auto other = CBenchHost::Create(test::DemoDevice());
    other->Streams()[kScenarioStreamName] =
        EncodeWorkspaceStream(std::string(kScenarioHeader) + "## ASYNCH\nnew\n--\n&\n");
    EXPECT_EQ(persist->SaveCompleted(nullptr), Status::Ok);
    EXPECT_TRUE(f.component->HoldsStorage());
    EXPECT_EQ(persist->SaveCompleted(other), Status::Ok);
    EXPECT_EQ(other->Streams().count(kScenarioStreamName), 0u);
    EXPECT_EQ(f.Page(PageId::Asynch).rows, std::vector<std::string>{"new"});
    EXPECT_EQ(persist->Load(other), Status::AlreadyInitialized);

    ASSERT_EQ(persist->HandsOffStorage(), Status::Ok);
    EXPECT_FALSE(f.component->HoldsStorage());
    EXPECT_EQ(persist->Load(other), Status::Ok);
}

TEST(Workspace, AStreamTheStorageRefusesStillSaves) {
    CComponentFixture f;
    f.host->SetFailing("WriteStream", true);
    EXPECT_EQ(f.component->Save(f.host, true), Status::Ok);
    EXPECT_EQ(f.host->Streams().count(kWorkbookStreamName), 0u);
}

}  // namespace
}  // namespace pulsebook
