// The component boundary: lists read from the host, device refresh, host
// commands, close handling and host events.
#include <gtest/gtest.h>

#include "files/workbook_file.h"
#include "platform/text.h"
#include "tests/support/component_fixture.h"

namespace pulsebook {
namespace {

using test::CComponentFixture;

class CRecordingCallback : public ICallback {
public:
    Status DoCallback(const ObjectPtr&) override {
        ++calls;
        return Status::Ok;
    }
    int calls = 0;
};

class CFileSource : public IWorkbookFileSource {
public:
    explicit CFileSource(std::string p) : path(std::move(p)) {}
    Status GetFileName(std::u16string& name) override {
        name = Widen(path);
        return Status::Ok;
    }
    std::string path;
};

TEST(Component, ReadsSignalListsDeviceAndSymbols) {
    CComponentFixture f;
    const CModule& m = f.Module();
    EXPECT_EQ(m.device.name, "DEMO8");
    EXPECT_EQ(m.device.dataWordWidth, 1u);
    EXPECT_EQ(m.device.defaultWidthText, "1");
    EXPECT_EQ(m.device.programDigits, 4u);  // 0x1FFF
    EXPECT_EQ(m.device.dataDigits, 3u);     // 0x1FF
    EXPECT_EQ(m.Signals(kKindMessage).Joined(), "RCREG|SSPBUF");
    EXPECT_EQ(m.Signals(kKindMessage).First(), "RCREG");
    EXPECT_TRUE(m.Signals(kKindPin).Contains("RB3"));
    // Code: kinds 6 and 7 and flags 0x40; data: kinds 1-4 and 14; others ignored.
    EXPECT_EQ(m.codeSymbols.Joined(), "|main|isr|read_adc|uart_rx|");
    EXPECT_EQ(m.dataSymbols.Joined(), "|count|rx_buffer|adc_value|tick_flag|");
    EXPECT_EQ(m.combinedInjection.Joined(),
              "|RCREG|ADRESH|ADRESL|PORTB|TMR1L|SSPBUF|---------|count|rx_buffer|adc_value|tick_flag|");
    EXPECT_EQ(m.combinedInjection.First(), "RCREG");
    EXPECT_EQ(m.combinedTrace.First(), "TXREG");
}

TEST(Component, DigitCountsOfAddressRanges) {
    struct Case {
        unsigned high, digits;
    } cases[] = {{0x0FFF, 3}, {0, 0}, {0xF, 1}, {0x10, 2}, {0xFFFFFFFF, 8}};
    for (auto c : cases) {
        auto dev = test::DemoDevice();
        dev.properties[5] = c.high;
        dev.properties[92] = c.high;
        CComponentFixture f(dev);
        EXPECT_EQ(f.Module().device.programDigits, c.digits) << c.high;
        EXPECT_EQ(f.Module().device.dataDigits, c.digits) << c.high;
    }
}

TEST(Component, FlagRulesForCodeSymbols) {
    auto dev = test::DemoDevice();
    dev.symbols = {{"a", 0, 0x40}, {"b", 0, 0x56}, {"c", 0, 0x16}, {"d", 1, 0x60}, {"e", 14, 0}, {"f", 5, 0}};
    CComponentFixture f(dev);
    EXPECT_EQ(f.Module().codeSymbols.Joined(), "|a|b|c|");
    EXPECT_EQ(f.Module().dataSymbols.Joined(), "|d|e|");
}

TEST(Component, HostWithoutSymbolTable) {
    auto dev = test::DemoDevice();
    dev.hasSymbolTable = false;
    CComponentFixture f(dev);
    EXPECT_EQ(f.Module().codeSymbols.Joined(), "|");
    EXPECT_EQ(f.Module().combinedInjection.Joined(), "|RCREG|ADRESH|ADRESL|PORTB|TMR1L|SSPBUF");
    EXPECT_EQ(f.Module().combinedInjection.First(), "");
    EXPECT_EQ(f.Module().combinedTrace.First(), "");
}

TEST(Component, FailedGetStimNamesLeavesListsEmpty) {
    auto dev = test::DemoDevice();
    dev.failing.insert("GetStimNames");
    CComponentFixture f(dev);
    EXPECT_TRUE(f.Module().Signals(kKindPin).Empty());
    EXPECT_EQ(f.Module().Signals(kKindPin).First(), "");
}

TEST(Component, WithoutControllerOrHostServices) {
    test::CComponentFixture f(test::DemoDevice(), {}, false);
    EXPECT_EQ(f.component->Initialize(nullptr, nullptr), Status::Ok);
    EXPECT_TRUE(f.Module().Signals(kKindPin).Empty());
    EXPECT_EQ(f.Module().codeSymbols.Joined(), "|");
    EXPECT_EQ(f.component->Close(), Status::Ok);  // no panel manager: nothing happens
    EXPECT_EQ(f.component->OnDeviceChanged(0), Status::Fail);
    EXPECT_EQ(f.component->LastError(), "Stimulus - No device");
}

TEST(Component, ADeviceReadAfterNoDeviceClearsTheError) {
    CComponentFixture f;
    f.host->SetHasDevice(false);
    EXPECT_EQ(f.component->OnDeviceChanged(0), Status::Fail);
    EXPECT_EQ(f.component->LastError(), "Stimulus - No device");
    f.host->SetHasDevice(true);
    EXPECT_EQ(f.component->OnDeviceChanged(0), Status::Ok);
    EXPECT_EQ(f.component->LastError(), "");
}

TEST(Component, StatusesOfSimpleOperations) {
    CComponentFixture f;
    for (unsigned mode : {0u, 1u, 7u}) EXPECT_EQ(f.component->SetWorkbookMode(mode), Status::NotImplemented);
    std::u16string title;
    EXPECT_EQ(f.component->GetTitle(title), Status::Ok);
    EXPECT_EQ(title, u"Stimulus");
    unsigned v = 0;
    EXPECT_EQ(f.component->GetPanelStyle(&v), Status::Ok);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(f.component->GetPanelStyle(nullptr), Status::InvalidArgument);
    EXPECT_EQ(f.component->GetPanelInfo(&v), Status::Ok);
    EXPECT_EQ(v, 44u);
    EXPECT_EQ(f.host->AdvisedCount(), 1);
}

TEST(Component, DeviceChangePromptOnlyBetweenTwoNames) {
    CComponentFixture f;
    f.Page(PageId::PinReg).rows = {"r"};
    auto dev = test::DemoDevice();
    f.host->ChangeDevice(dev);  // same name: nothing
    EXPECT_TRUE(f.ui.Boxes().empty());
    dev.name = "OTHER";
    f.ui.AnswerNextBox(MsgAnswer::No);
    f.host->ChangeDevice(dev);
    ASSERT_EQ(f.ui.Boxes().size(), 1u);
    EXPECT_EQ(f.ui.Boxes()[0].text,
              "Device has changed and Stimulus will be reset. Do you want to save the current Stimulus workbook?");
    EXPECT_EQ(f.ui.Boxes()[0].buttons, MsgButtons::YesNo);
    EXPECT_FALSE(f.Page(PageId::PinReg).HasData());
    EXPECT_EQ(f.Module().device.name, "OTHER");
}

TEST(Component, ExitModeWithEmptyWorkbookClosesWithoutPrompt) {
    CComponentFixture f;
    EXPECT_EQ(f.component->SetWorkbookModeParam(kWorkbookExit, nullptr), Status::Ok);
    EXPECT_TRUE(f.ui.Boxes().empty());
    EXPECT_EQ(f.host->ClosePanelCount(), 1);
    EXPECT_FALSE(f.component->AskOnClose());
}

TEST(Component, ExitModeCancelledChangesNothing) {
    CComponentFixture f;
    f.Page(PageId::Asynch).rows = {"a"};
    f.ui.AnswerNextBox(MsgAnswer::Cancel);
    f.component->SetWorkbookModeParam(kWorkbookExit, nullptr);
    EXPECT_EQ(f.ui.Boxes().at(0).text, "Do you want to save the current stimulus workbook?");
    EXPECT_EQ(f.ui.Boxes().at(0).buttons, MsgButtons::YesNoCancel);
    EXPECT_TRUE(f.Page(PageId::Asynch).HasData());
    EXPECT_EQ(f.host->ClosePanelCount(), 0);
    EXPECT_TRUE(f.component->AskOnClose());
}

TEST(Component, OpenGivenFileWithoutFileSourceOnlyClears) {
    CComponentFixture f;
    f.Page(PageId::PinReg).rows = {"r"};
    f.ui.AnswerNextBox(MsgAnswer::No);
    f.component->SetWorkbookModeParam(kWorkbookOpenPath, std::make_shared<CRecordingCallback>());
    EXPECT_FALSE(f.Page(PageId::PinReg).HasData());
    EXPECT_TRUE(f.host->SimMessages().empty());
}

TEST(Component, OpenGivenFileLoadsItAndTitlesThePanel) {
    test::CScratchDir dir;
    {
        CComponentFixture f;
        f.Page(PageId::PinReg).rows = {"x <= 1"};
        ASSERT_TRUE(f.Dialog().SaveCommand(false) == false);  // untitled: asks, and we cancel
        f.ui.ChooseFileNext(dir.File("w.sbs"));
        ASSERT_TRUE(f.Dialog().SaveCommand(false));
    }
    CComponentFixture f;
    f.component->SetWorkbookModeParam(kWorkbookOpenPath, std::make_shared<CFileSource>(dir.File("w.sbs")));
    EXPECT_EQ(f.Page(PageId::PinReg).rows, std::vector<std::string>{"x <= 1"});
    EXPECT_EQ(f.Module().workbook.path, dir.File("w.sbs"));
    EXPECT_EQ(f.host->PanelTitles().back(), CPulsebookDlg::PanelTitleOf(dir.File("w.sbs")));
}

TEST(Component, QueryCloseAnsweredClearsAskOnClose) {
    for (MsgAnswer a : {MsgAnswer::No, MsgAnswer::Cancel}) {
        CComponentFixture f;
        f.Page(PageId::Clock).rows = {"c"};
        f.ui.AnswerNextBox(a);
        const Status s = f.component->QueryClose();
        if (a == MsgAnswer::Cancel) {
            EXPECT_EQ(s, Status::False);
            EXPECT_TRUE(f.component->AskOnClose());
            continue;
        }
        EXPECT_EQ(s, Status::Ok);
        EXPECT_FALSE(f.component->AskOnClose());
        f.ui.ClearRecords();
        auto callback = std::make_shared<CRecordingCallback>();
        f.component->SetCloseCallback(callback);
        f.component->DetachHost();
        EXPECT_TRUE(f.ui.Boxes().empty());  // the detach asks nothing more
        EXPECT_FALSE(f.Page(PageId::Clock).HasData());
        EXPECT_EQ(callback->calls, 1);
        EXPECT_EQ(f.host->AdvisedCount(), 0);
        EXPECT_FALSE(f.component->HasHostServices());
    }
}

TEST(Component, DetachHostAsksYesNoWhenStillAsking) {
    CComponentFixture f;
    f.Page(PageId::Asynch).rows = {"a"};
    f.ui.AnswerNextBox(MsgAnswer::No);
    f.component->DetachHost();
    ASSERT_EQ(f.ui.Boxes().size(), 1u);
    EXPECT_EQ(f.ui.Boxes()[0].buttons, MsgButtons::YesNo);
}

TEST(Component, AnUnattendedCloseAsksNothingAndIsHowTheBenchLetsGo) {
    {
        CComponentFixture f;
        f.Page(PageId::Asynch).rows = {"a"};
        EXPECT_EQ(f.component->DontAskOnClose(), Status::Ok);
        EXPECT_FALSE(f.component->AskOnClose());
        f.component->DetachHost();
        EXPECT_TRUE(f.ui.Boxes().empty());
        EXPECT_FALSE(f.Page(PageId::Asynch).HasData());  // cleared all the same
    }
    CComponentFixture f;
    f.Page(PageId::PinReg).rows = {"r"};
    f.component.reset();  // the bench embedding lets go, as at the end of a command-line run
    EXPECT_TRUE(f.ui.Boxes().empty());
    EXPECT_EQ(f.host->AdvisedCount(), 0) << "detached";
    EXPECT_EQ(f.component.get(), nullptr);
}

TEST(Component, HostEventsRefreshSymbolsAndNamePages) {
    CComponentFixture f;
    f.host->SetSymbols({{"start", 6, 0}, {"level", 2, 0}});
    f.host->RaiseHostEvent(5);
    EXPECT_EQ(f.Module().codeSymbols.Joined(), "|main|isr|read_adc|uart_rx|");
    f.host->RaiseHostEvent(4);
    EXPECT_EQ(f.Module().codeSymbols.Joined(), "|start|");
    EXPECT_EQ(f.Module().dataSymbols.Joined(), "|level|");
    for (PageId id : {PageId::Advanced, PageId::Clock, PageId::Injection, PageId::Trace}) {
        const auto& calls = f.Page(id).calls;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "RefreshNames"), 1);
    }
    EXPECT_EQ(std::count(f.Page(PageId::PinReg).calls.begin(), f.Page(PageId::PinReg).calls.end(), "RefreshNames"), 0);
}

TEST(Component, PagesGetTheControllerExceptClock) {
    CComponentFixture f;
    for (auto [id, page] : f.pages) EXPECT_EQ(page->stimCtrl != nullptr, id != PageId::Clock);
    EXPECT_EQ(f.Dialog().TabCount(), 6);
    EXPECT_EQ(f.Dialog().TabPage(0)->Id(), PageId::Asynch);
    EXPECT_EQ(f.Dialog().CurrentTab(), 0);
}

TEST(Component, PageThatCannotBeCreatedRemovesAll) {
    CHeadlessUi ui;
    auto host = CBenchHost::Create(test::DemoDevice());
    auto component = CPulsebookDlg::Create(ui, [](PageId id, CModule&) {
        auto p = std::make_unique<test::CTestPage>(id, test::KeywordOf(id));
        p->failCreate = id == PageId::Trace;
        return p;
    });
    host->Embed(component);
    EXPECT_EQ(component->Dialog().TabCount(), 0);
    for (PageId id : {PageId::PinReg, PageId::Asynch}) EXPECT_EQ(component->Module().Page(id), nullptr);
}

TEST(Component, PanelTitleShortensFolders) {
    struct Case {
        const char* path;
        const char* title;
    } cases[] = {
        {"", "[Untitled]"},
        {"C:\\a\\b\\c\\x.sbs", "C:\\...\\x.sbs"},
        {"C:\\abc\\x.sbs", "C:\\abc\\x.sbs"},
        {"C:\\abcd\\x.sbs", "C:\\...\\x.sbs"},
        {"/home/user/x.sbs", "/.../x.sbs"},
        {"x.sbs", "x.sbs"},
    };
    for (auto c : cases) EXPECT_EQ(CPulsebookDlg::PanelTitleOf(c.path), c.title) << c.path;
}

TEST(Component, DirtyExactlyWithContent) {
    CComponentFixture f;
    EXPECT_EQ(f.component->IsDirty(), Status::False);
    f.Page(PageId::Asynch).rows = {"a"};
    EXPECT_EQ(f.component->IsDirty(), Status::Ok);
}

}  // namespace
}  // namespace pulsebook

namespace pulsebook {
namespace {

TEST(Component, RestoredWorkbookSavedAppliedIsAppliedAgain) {
    test::CScratchDir dir;
    {
        test::CComponentFixture f;
        f.Page(PageId::PinReg).rows = {"RB0 <= '1'"};
        f.Dialog().ApplyCommand();
        ASSERT_TRUE(SaveWorkbook(f.Module(), dir.File("w.sbs")));
    }
    test::CComponentFixture f(
        test::DemoDevice(),
        {PageId::Asynch, PageId::PinReg, PageId::Advanced, PageId::Clock, PageId::Injection, PageId::Trace}, false);
    f.component->Restored().reloadWorkbook = true;
    f.component->Restored().workbookPath = dir.File("w.sbs");
    ASSERT_EQ(f.embedding.Embed(), Status::Ok);
    EXPECT_EQ(f.host->CallsOf("AttachKDXBuf").size(), 1u);
    EXPECT_TRUE(f.Module().workbook.applied);
    EXPECT_TRUE(f.Dialog().IsRemoveEnabled());
    EXPECT_EQ(f.host->PanelTitles().back(), CPulsebookDlg::PanelTitleOf(dir.File("w.sbs")));
}

}  // namespace
}  // namespace pulsebook

namespace pulsebook {
namespace {

class CCountingCallback : public ICallback {
public:
    Status DoCallback(const ObjectPtr& argument) override {
        ++calls;
        lastArgumentNull = argument == nullptr;
        return Status::Ok;
    }
    int calls = 0;
    bool lastArgumentNull = false;
};

// The host learns twice that the panel is going: when its window is destroyed
// and again when it detaches; a callback set anew gets what follows.
TEST(Component, CloseCallbackRunsWhenTheWindowGoesAndAgainAtDetach) {
    test::CComponentFixture f;
    f.component->WindowDestroyed();  // no callback yet: nothing to tell
    auto first = std::make_shared<CCountingCallback>();
    f.component->SetCloseCallback(first);
    f.component->WindowDestroyed();
    EXPECT_EQ(first->calls, 1);
    EXPECT_TRUE(first->lastArgumentNull);
    auto second = std::make_shared<CCountingCallback>();
    f.component->SetCloseCallback(second);
    f.component->ClearAskOnClose();
    f.component->DetachHost();
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->calls, 1);
    EXPECT_TRUE(f.component->HasCloseCallback());  // held until replaced or the component goes
}

// Every box the component shows belongs to the panel, whoever asks: the
// workbook dialog's own commands and the workbook file's load.
TEST(Component, MessageBoxesAreOwnedByTheWorkbookDialog) {
    test::CScratchDir dir;
    dir.Write("other.sbs",
              "## KDX Builder Setup File: Do not edit!!\r\n\r\n## VERSION: 1.0.0.1\r\n"
              "## FORMAT:  v2.00.01\r\n## DEVICE:  OTHER\r\n");
    test::CComponentFixture f;
    f.Dialog().SaveCommand(false);  // nothing to save
    f.Page(PageId::PinReg).rows = {"r"};
    f.host->SetFailing("AttachKDXBuf", true);
    f.Dialog().ApplyCommand();  // refused by the simulator
    f.ui.AnswerNextBox(MsgAnswer::Ok);
    f.ui.ChooseFileNext(dir.File("other.sbs"));
    f.Dialog().LoadCommand();  // overwrite question, then the other device
    ASSERT_GE(f.ui.Boxes().size(), 3u);
    for (const RecordedMessageBox& box : f.ui.Boxes()) {
        EXPECT_EQ(box.owner, &f.Dialog().Window()) << box.text;
        EXPECT_EQ(box.title, "Stimulus") << box.text;
    }
}

}  // namespace
}  // namespace pulsebook
