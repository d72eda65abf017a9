// Workbook dialog commands on the bench host with stand-in pages.
#include <gtest/gtest.h>

#include "files/workbook_file.h"
#include "sheet/grid.h"
#include "tests/support/component_fixture.h"

namespace pulsebook {
namespace {

using test::CComponentFixture;

TEST(WorkbookDialog, ApplyWithoutSyncStimulusOnlyWritesALine) {
    CComponentFixture f;
    f.Page(PageId::Asynch).rows = {"a"};
    f.Dialog().ApplyCommand();
    EXPECT_EQ(f.host->SimMessages(), std::vector<std::string>{"Please define some synchronous stimulus first."});
    EXPECT_TRUE(f.host->CallsOf("AttachKDXBuf").empty());
    EXPECT_TRUE(f.ui.Boxes().empty());
}

TEST(WorkbookDialog, ApplyRemoveAndApplyAgain) {
    CComponentFixture f;
    f.Page(PageId::PinReg).rows = {"RB0 <= '1'"};
    f.Dialog().ApplyCommand();
    ASSERT_EQ(f.host->CallsOf("AttachKDXBuf").size(), 1u);
    EXPECT_NE(f.host->AttachedBuffer()->find("        RB0 <= '1';\n"), std::string::npos);
    EXPECT_EQ(f.host->SimMessages().back(), "Synchronous stimulus applied successfully.");
    EXPECT_TRUE(f.Dialog().IsRemoveEnabled());
    EXPECT_TRUE(f.Module().workbook.applied);

    f.Dialog().RemoveCommand();
    EXPECT_FALSE(f.host->AttachedBuffer());
    EXPECT_FALSE(f.Dialog().IsRemoveEnabled());
    f.Dialog().RemoveCommand();  // nothing applied: nothing happens
    EXPECT_EQ(f.host->CallsOf("DetachKDXBuf").size(), 1u);

    f.Page(PageId::PinReg).rows = {"RB1 <= '0'"};
    f.Dialog().ApplyCommand();
    f.Page(PageId::PinReg).rows = {"RB2 <= '0'"};
    f.Dialog().ApplyCommand();
    EXPECT_NE(f.host->AttachedBuffer()->find("RB2"), std::string::npos);
    EXPECT_EQ(f.host->AttachedBuffer()->find("RB1"), std::string::npos);
}

TEST(WorkbookDialog, RefusedApply) {
    CComponentFixture f;
    f.host->SetFailing("AttachKDXBuf", true);
    f.Page(PageId::Trace).rows = {"t"};
    f.Dialog().ApplyCommand();
    EXPECT_EQ(f.host->SimMessages().back(), "Failed to apply synchronous stimulus.");
    ASSERT_EQ(f.ui.Boxes().size(), 1u);
    EXPECT_EQ(f.ui.Boxes()[0].text, "Failed to send synchronous stimulus to simulator.");
    EXPECT_EQ(f.ui.Boxes()[0].icon, MsgIcon::Error);
    EXPECT_FALSE(f.Module().workbook.applied);
    EXPECT_FALSE(f.Dialog().IsRemoveEnabled());
}

TEST(WorkbookDialog, SaveUntitledAsksTitledWritesSilently) {
    test::CScratchDir dir;
    CComponentFixture f;
    f.Dialog().SaveCommand(false);
    ASSERT_EQ(f.ui.Boxes().size(), 1u);
    EXPECT_EQ(f.ui.Boxes()[0].text, "Nothing to save. Please define something first.");
    EXPECT_EQ(f.ui.Boxes()[0].icon, MsgIcon::Information);

    f.Page(PageId::Clock).rows = {"c"};
    f.host->SetProjectFolder(dir.Path().string());
    f.ui.ChooseFileNext(dir.File("a.sbs"));
    EXPECT_TRUE(f.Dialog().SaveCommand(false));
    ASSERT_EQ(f.ui.FileDialogs().size(), 1u);
    const auto& req = f.ui.FileDialogs()[0].request;
    EXPECT_TRUE(req.save);
    EXPECT_EQ(req.defaultSuffix, "sbs");
    EXPECT_EQ(req.initialFolder, dir.Path().string());
    EXPECT_TRUE(req.askBeforeOverwrite);
    ASSERT_EQ(req.filters.size(), 2u);
    EXPECT_EQ(req.filters[0].description, "Stimulus Workbook Files (*.sbs)");
    EXPECT_EQ(f.Module().workbook.path, dir.File("a.sbs"));
    EXPECT_EQ(f.Module().workbook.kdxPath, dir.File("a.kdx"));
    EXPECT_EQ(f.host->RefreshCount(), 1);

    EXPECT_TRUE(f.Dialog().SaveCommand(false));  // titled: no dialog
    EXPECT_EQ(f.ui.FileDialogs().size(), 1u);
}

TEST(WorkbookDialog, ExitWithContentAndNo) {
    test::CScratchDir dir;
    CComponentFixture f;
    f.Page(PageId::PinReg).rows = {"r"};
    f.ui.AnswerNextBox(MsgAnswer::No);
    f.Dialog().ExitCommand();
    EXPECT_TRUE(f.ui.FileDialogs().empty());
    EXPECT_FALSE(f.Page(PageId::PinReg).HasData());
    EXPECT_EQ(f.host->ClosePanelCount(), 1);
    EXPECT_EQ(f.host->PanelTitles().back(), "[Untitled]");
}

TEST(WorkbookDialog, OfferToSaveResults) {
    test::CScratchDir dir;
    CComponentFixture f;
    EXPECT_EQ(f.Dialog().OfferToSave(true), kOfferGoOn);  // no content, no prompt
    EXPECT_TRUE(f.ui.Boxes().empty());
    f.Page(PageId::Asynch).rows = {"a"};
    f.ui.AnswerNextBox(MsgAnswer::No);
    EXPECT_EQ(f.Dialog().OfferToSave(true), kOfferNo);
    f.ui.AnswerNextBox(MsgAnswer::Cancel);
    EXPECT_EQ(f.Dialog().OfferToSave(true), kOfferCancel);
    f.ui.AnswerNextBox(MsgAnswer::Yes);
    f.ui.CancelNextFileDialog();
    EXPECT_EQ(f.Dialog().OfferToSave(true), kOfferCancel);
    f.ui.AnswerNextBox(MsgAnswer::Yes);
    f.ui.ChooseFileNext(dir.File("o.sbs"));
    EXPECT_EQ(f.Dialog().OfferToSave(true), kOfferGoOn);
    f.ui.AnswerNextBox(MsgAnswer::Yes);
    EXPECT_EQ(f.Dialog().OfferToSave(false), kOfferGoOn);
    EXPECT_EQ(f.ui.Boxes().back().text, "Do you want to save the current stimulus workbook " + dir.File("o.sbs") + "?");
    EXPECT_EQ(f.ui.Boxes().back().buttons, MsgButtons::YesNo);
}

TEST(WorkbookDialog, FailedSaveDoesNotLetTheWorkbookBeCleared) {
    CComponentFixture f;
    f.Page(PageId::PinReg).rows = {"r"};
    f.ui.AnswerNextBox(MsgAnswer::Yes);
    f.ui.ChooseFileNext("/nonexistent-folder/w.sbs");
    f.Dialog().ExitCommand();
    EXPECT_EQ(f.ui.Boxes().back().text, workbook_messages::kErrSaving);
    EXPECT_TRUE(f.Page(PageId::PinReg).HasData());
    EXPECT_EQ(f.host->ClosePanelCount(), 0);
}

TEST(WorkbookDialog, DeviceChangeWithOnlyAsynchRowsAsksNothing) {
    CComponentFixture f;
    f.Page(PageId::Asynch).rows = {"a"};
    auto dev = test::DemoDevice("demo16");
    f.host->ChangeDevice(dev);
    EXPECT_TRUE(f.ui.Boxes().empty());
    EXPECT_FALSE(f.Page(PageId::Asynch).HasData());
}

TEST(WorkbookDialog, LoadDecidesBySuffixCaseSensitively) {
    test::CScratchDir dir;
    CComponentFixture f;
    dir.Write("W.SBS", "## KDX Builder Setup File: Do not edit!!\n");
    f.ui.ChooseFileNext(dir.File("W.SBS"));
    EXPECT_FALSE(f.Dialog().LoadCommand());
    EXPECT_TRUE(f.ui.Boxes().empty());
    EXPECT_TRUE(f.host->SimMessages().empty());
    const auto& req = f.ui.FileDialogs().at(0).request;
    ASSERT_EQ(req.filters.size(), 3u);
    EXPECT_EQ(req.filters[1].description, "Stimulus Scenerio Files (*.stc)");
}

TEST(WorkbookDialog, LoadOverContentAsksFirst) {
    CComponentFixture f;
    f.Page(PageId::Asynch).rows = {"a"};
    f.ui.AnswerNextBox(MsgAnswer::Cancel);
    EXPECT_FALSE(f.Dialog().LoadCommand());
    EXPECT_EQ(f.ui.Boxes().at(0).text, "Loading will overwrite existing workbook. OK to proceed?");
    EXPECT_EQ(f.ui.Boxes().at(0).buttons, MsgButtons::OkCancel);
    EXPECT_TRUE(f.ui.FileDialogs().empty());
}

TEST(WorkbookDialog, DeleteRowActsOnTheTabShown) {
    CComponentFixture f;
    f.Page(PageId::Asynch).rows = {"a", "b"};
    f.Page(PageId::Clock).rows = {"c", "d"};
    f.Dialog().SelectTab(3);
    EXPECT_EQ(f.Dialog().CurrentPage()->Id(), PageId::Clock);
    f.Dialog().Command(IDC_DELETE_ROW);
    EXPECT_EQ(f.Page(PageId::Clock).rows.size(), 1u);
    EXPECT_EQ(f.Page(PageId::Asynch).rows.size(), 2u);
    EXPECT_EQ(std::count(f.Page(PageId::Asynch).calls.begin(), f.Page(PageId::Asynch).calls.end(), "HideToolTips"), 1);
}

TEST(WorkbookDialog, HelpTopicOfCurrentTab) {
    CComponentFixture f;
    f.Dialog().SelectTab(2);
    f.Dialog().Command(IDC_HELP);
    EXPECT_EQ(f.ui.HelpTopics(), std::vector<int>{f.Dialog().TabPage(2)->HelpTopic()});
    CComponentFixture none(test::DemoDevice(), {});
    none.Dialog().HelpCommand();
    EXPECT_EQ(none.ui.HelpTopics(), std::vector<int>{1300});
}

TEST(WorkbookDialog, AttachDisablesSyncPagesUntilDetach) {
    test::CScratchDir dir;
    CComponentFixture f;
    dir.Write("a.kdx", "testbench for \"demo8\" is\nbegin\nend testbench;\n");
    ASSERT_TRUE(f.Dialog().AttachKdxFile(dir.File("a.kdx")));
    EXPECT_FALSE(f.Dialog().IsApplyEnabled());
    EXPECT_FALSE(f.Page(PageId::Clock).enabled);
    EXPECT_TRUE(f.Page(PageId::Asynch).enabled);
    EXPECT_TRUE(f.Dialog().HasContent());
    f.Dialog().NewCommand();
    EXPECT_EQ(f.host->CallsOf("DetachKDX").size(), 1u);
    EXPECT_TRUE(f.Module().workbook.attachedKdxPath.empty());
    EXPECT_TRUE(f.Page(PageId::Clock).enabled);
    EXPECT_TRUE(f.Dialog().IsApplyEnabled());
}

TEST(WorkbookDialog, AttachFindsTheFileInTheProjectFolder) {
    test::CScratchDir dir;
    CComponentFixture f;
    dir.Write("p.kdx", "x");
    f.host->SetProjectFolder(dir.Path().string());
    ASSERT_TRUE(f.Dialog().AttachKdxFile("/elsewhere/p.kdx"));
    EXPECT_EQ(f.host->SimMessages(),
              (std::vector<std::string>{"KDX file \"/elsewhere/p.kdx\" not found.",
                                        "KDX file \"" + dir.File("p.kdx") + "\" found instead."}));
    EXPECT_EQ(f.Module().workbook.attachedKdxPath, dir.File("p.kdx"));
}

}  // namespace
}  // namespace pulsebook

namespace pulsebook {
namespace {

TEST(WorkbookDialog, TabsInOrderAndOnlyCurrentPageShown) {
    test::CComponentFixture f;
    auto& tabs = f.Dialog().Window().Get<CTabControl>(IDC_TABS);
    ASSERT_EQ(tabs.Count(), 6);
    EXPECT_EQ(tabs.ItemText(0), "Test ASYNCH");
    EXPECT_EQ(tabs.ItemText(1), "Test PINREGACTIONS");
    EXPECT_EQ(tabs.ItemText(5), "Test RESPONSEFILE");
    EXPECT_TRUE(f.Page(PageId::Asynch).Window()->IsVisible());
    EXPECT_FALSE(f.Page(PageId::Clock).Window()->IsVisible());
    EXPECT_TRUE(tabs.UserSelect(3));
    EXPECT_EQ(f.Dialog().CurrentPage()->Id(), PageId::Clock);
    EXPECT_TRUE(f.Page(PageId::Clock).Window()->IsVisible());
    EXPECT_FALSE(f.Page(PageId::Asynch).Window()->IsVisible());
    EXPECT_TRUE(tabs.HasFocus());
}

TEST(WorkbookDialog, KeyboardNavigationBetweenTabsPageAndButtons) {
    test::CComponentFixture f;
    CWorkbookDlg& d = f.Dialog();
    auto& tabs = d.Window().Get<CTabControl>(IDC_TABS);
    CDialogModel& page = *f.Page(PageId::Asynch).Window();
    ASSERT_TRUE(tabs.SetFocus());
    // Tab on the tab control enters the current page (Shift is not looked at).
    EXPECT_TRUE(d.RouteKey(kKeyTab, kShift));
    EXPECT_EQ(d.Window().FocusedControl(), page.Find(10));
    EXPECT_TRUE(d.RouteKey(kKeyTab, 0));
    EXPECT_EQ(d.Window().FocusedControl(), page.Find(11));
    // Tab from the page's last tab stop goes back to the dialog's buttons.
    EXPECT_TRUE(d.RouteKey(kKeyTab, 0));
    EXPECT_EQ(d.Window().FocusedControl(), d.Window().Find(IDC_ADVANCED));
    // The sheets' own end-of-sheet Tab lands on the same button.
    page.Find(10)->SetFocus();
    f.component->FocusAdvancedButton();
    EXPECT_EQ(d.Window().FocusedControl(), d.Window().Find(IDC_ADVANCED));
}

TEST(WorkbookDialog, RemoveButtonFollowsTheAppliedFlag) {
    test::CComponentFixture f;
    auto& remove = f.Dialog().Window().Get<CButton>(IDC_REMOVE);
    EXPECT_FALSE(remove.IsEnabled());
    f.Page(PageId::PinReg).rows = {"r"};
    f.Dialog().Window().Get<CButton>(IDC_APPLY).Click();
    EXPECT_TRUE(remove.IsEnabled());
    remove.Click();
    EXPECT_FALSE(remove.IsEnabled());
    EXPECT_FALSE(f.Module().workbook.applied);
}

}  // namespace
}  // namespace pulsebook

namespace pulsebook {
namespace {

TEST(WorkbookDialog, DetachGivesRemoveBackToTheAppliedTestbench) {
    test::CScratchDir dir;
    dir.Write("a.kdx", "x");
    test::CComponentFixture f;
    f.Page(PageId::PinReg).rows = {"r"};
    f.Dialog().ApplyCommand();
    ASSERT_TRUE(f.Dialog().AttachKdxFile(dir.File("a.kdx")));
    EXPECT_FALSE(f.Dialog().IsRemoveEnabled());
    f.Dialog().ApplyCommand();  // refused while a file is attached
    EXPECT_EQ(f.host->CallsOf("AttachKDXBuf").size(), 1u);
    ASSERT_TRUE(f.Dialog().DetachKdxFile());
    EXPECT_TRUE(f.Dialog().IsRemoveEnabled());
}

TEST(WorkbookDialog, DeviceChangeSaveThatFailsAsksAgain) {
    test::CScratchDir dir;
    test::CComponentFixture f;
    f.Page(PageId::PinReg).rows = {"r"};
    f.ui.AnswerNextBox(MsgAnswer::Yes);
    f.ui.ChooseFileNext("/nonexistent-folder/w.sbs");
    f.ui.ChooseFileNext(dir.File("w.sbs"));
    f.host->ChangeDevice(test::DemoDevice("demo16"));
    EXPECT_EQ(f.ui.FileDialogs().size(), 2u);
    EXPECT_NE(dir.Read("w.sbs").find("## DEVICE:  DEMO8"), std::string::npos);
    EXPECT_FALSE(f.Page(PageId::PinReg).HasData());
}

}  // namespace
}  // namespace pulsebook

namespace pulsebook {
namespace {

TEST(WorkbookDialog, F1AsksForTheHelpOfTheTabShown) {
    test::CComponentFixture f;
    f.Dialog().SelectTab(4);
    // From the tab control and from inside the page alike.
    EXPECT_TRUE(f.Dialog().RouteKey(kKeyF1, 0));
    f.Page(f.Dialog().CurrentPage()->Id()).Window()->Find(10)->SetFocus();
    EXPECT_TRUE(f.Dialog().RouteKey(kKeyF1, 0));
    EXPECT_EQ(f.ui.HelpTopics(),
              (std::vector<int>{f.Dialog().TabPage(4)->HelpTopic(), f.Dialog().TabPage(4)->HelpTopic()}));
}

}  // namespace
}  // namespace pulsebook

namespace pulsebook {
namespace {

// Escape is the workbook's Exit from every control that can hold the focus:
// the tab control, the buttons, and every control of every real page, grids
// included (they take their keys themselves, so the key goes to the grid).
TEST(WorkbookDialog, EscapeExitsFromEveryControlOfEveryPage) {
    CHeadlessUi ui;
    auto host = CBenchHost::Create(test::DemoDevice());
    auto component = CPulsebookDlg::Create(ui, [](PageId id, CModule& m) -> std::unique_ptr<IStimPage> {
        return id == PageId::Asynch || id == PageId::PinReg ? CreateStandardPage(id, m) : nullptr;
    });
    ASSERT_EQ(host->Embed(component), Status::Ok);
    CWorkbookDlg& d = component->Dialog();
    ASSERT_EQ(d.TabCount(), 2);

    int exits = 0;
    auto pressEscapeOn = [&](CControl& control, const std::string& where) {
        if (!control.SetFocus()) return;  // disabled: the user cannot be there
        if (control.Kind() == ControlKind::Grid) {
            EXPECT_FALSE(d.RouteKey(kKeyEscape, 0)) << where;
            static_cast<CGrid&>(control).UserPressKey(kKeyEscape);
        } else {
            EXPECT_TRUE(d.RouteKey(kKeyEscape, 0)) << where;
        }
        EXPECT_EQ(host->ClosePanelCount(), ++exits) << where;
    };
    for (CControl* c : d.Window().Children())
        if (c->Kind() != ControlKind::Dialog) pressEscapeOn(*c, "workbook control " + std::to_string(c->Id()));
    for (int tab = 0; tab < d.TabCount(); ++tab) {
        d.SelectTab(tab);
        CDialogModel& page = *d.TabPage(tab)->Window();
        for (CControl* c : page.Children())
            if (c->IsTabStop() || c->Kind() == ControlKind::Grid)
                pressEscapeOn(*c, d.TabCaption(tab) + " control " + std::to_string(c->Id()));
    }
    EXPECT_GE(exits, 10);  // the buttons, the tabs, both sheets, the unit strip and the Repeat box at least
}

}  // namespace
}  // namespace pulsebook
