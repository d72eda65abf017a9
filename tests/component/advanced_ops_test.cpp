// The Advanced Operations dialog, opened with the workbook's "Advanced..."
// button and worked through its buttons, inside the component on the bench
// host: what the simulator is told, what the files hold afterwards, and the
// states of the dialog's and the workbook's controls.
#include "component/advanced_ops.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_io.h"
#include "sheets/asynch/asynch_page.h"
#include "tests/support/component_fixture.h"

namespace pulsebook {
namespace {

using Strings = std::vector<std::string>;

// What the dialog shows.
struct CShown {
    // Both flags start false and both texts start empty, so a CShown that was never filled equals
    // neither Attached(...) nor kNothingAttached: those two have a label on the button and one
    // flag set.
    std::string path, attachText;
    bool importEnabled = false, generateEnabled = false;
    // Member-wise comparison lets a test check the whole state of the dialog with one EXPECT_EQ,
    // so a wrong button state cannot slip past a check of the path alone.
    bool operator==(const CShown&) const = default;
};
// GoogleTest prints both sides of a failed EXPECT_EQ through this operator. The flags come out as
// 0 or 1, for example "{, Attach, 0, 1}" for kNothingAttached.
std::ostream& operator<<(std::ostream& os, const CShown& s) {
    return os << "{" << s.path << ", " << s.attachText << ", " << s.importEnabled << ", " << s.generateEnabled << "}";
}

// Reads the live controls, so it has to be called from inside a modal script, while the dialog's
// model exists.
CShown ShownBy(CDialogModel& d) {
    return CShown{d.Get<CEditBox>(IDC_OPS_ATTACHED_PATH).Text(), d.Get<CButton>(IDC_OPS_ATTACH).Text(),
                  d.Get<CButton>(IDC_OPS_IMPORT).IsEnabled(), d.Get<CButton>(IDC_OPS_GENERATE).IsEnabled()};
}
// With a file attached, Import is enabled because there is a file to merge into, and Generate is
// disabled. The one attach button changes its label to "Detach".
CShown Attached(const std::string& path) { return CShown{path, "Detach", true, false}; }
// The exact reverse of Attached: an empty path, nothing to merge into, and Generate available.
const CShown kNothingAttached{"", "Attach", false, true};

class COpsFixture : public test::CComponentFixture {
public:
    // The current directory is recorded before the test body can change it. The fixed clock keeps
    // anything that depends on the time the same from run to run.
    COpsFixture() : cwd_(CurrentDirectory()) { ui.SetNow({2009, 7, 3, 9, 5, 3}); }
    // The destructor's body runs before the members are destroyed, so the process has left the
    // scratch folder by the time `dir` goes away. Without it a moved directory would also leak
    // into the next test.
    ~COpsFixture() { SetCurrentDirectory(cwd_); }  // a test may move it

    // Presses "Advanced..." and does `script` in the dialog, then OK. Returns
    // what the dialog showed at the end.
    CShown RunOps(const std::function<void(CDialogModel&)>& script = {}) {
        // Stays at its defaults if the dialog never opens, and then the caller's comparison fails.
        CShown shown;
        // The script has to be registered before the button is clicked, because the click runs the
        // dialog and comes back only when it has ended. That is also why capturing the locals by
        // reference works here.
        ui.OnNextModal([&](CDialogModel& d) {
            if (script) script(d);
            // Taken after the script and before OK, so it is the state the script's last step left
            // behind.
            shown = ShownBy(d);
            d.Get<CButton>(IDC_OPS_OK).Click();
        });
        Dialog().Window().Get<CButton>(IDC_ADVANCED).Click();
        return shown;
    }
    // The user presses a button of the dialog after choosing `file` in the file dialog it opens.
    CShown Press(int button, const std::string& file) {
        // Queued before the dialog opens, since the file dialog appears in the middle of the
        // button's own click.
        ui.ChooseFileNext(file);
        // A Click that returns false fails the test here. Scripts that call Click themselves
        // ignore its result.
        return RunOps([button](CDialogModel& d) { EXPECT_TRUE(d.Get<CButton>(button).Click()); });
    }
    CShown Attach(const std::string& file) { return Press(IDC_OPS_ATTACH, file); }

    // One line per message box in the order shown, such as "error: Failed to attach KDX file.", so
    // a comparison covers the icon, the text, the order and the absence of further boxes.
    Strings BoxLines() const {
        Strings out;
        for (const auto& b : ui.Boxes()) out.push_back(std::string(MsgIconName(b.icon)) + ": " + b.text);
        return out;
    }
    // The calls the simulator saw, as "method text".
    Strings HostCalls(std::initializer_list<const char*> methods) const {
        // The outer loop runs over the calls, so the result keeps the order in which they were
        // made, whatever the order of `methods`. A call without text is listed by its bare name:
        // attaching and then detaching gives "AttachKDX <path>", "DetachKDX".
        Strings out;
        for (const auto& c : host->Calls())
            for (const char* m : methods)
                if (c.method == m) out.push_back(c.method + (c.text.empty() ? "" : " " + c.text));
        return out;
    }
    // Follows kFileOrder, so a position in the result stands for a fixed page and can be compared
    // with kPagesOn or kSyncPagesOff. A page missing from `pages` makes at() throw.
    Strings PageStates() const {
        Strings out;
        for (PageId id : kFileOrder) out.push_back(pages.at(id)->enabled ? "on" : "off");
        return out;
    }

    test::CScratchDir dir;

    // Const, so a test can compare the current directory with it at any point and the destructor
    // restores the right one.
    const std::string cwd_;
};

const Strings kPagesOn = {"on", "on", "on", "on", "on", "on"};
// kFileOrder: the five synchronous pages, then Asynch.
const Strings kSyncPagesOff = {"off", "off", "off", "off", "off", "on"};

// Line ends are CRLF and a blank line follows the end of the testbench. The merge tests compare
// whole files byte for byte, so a change here has to be carried into their expected texts.
const std::string kKdx = "testbench for \"demo8\" is\r\nbegin\r\n    old;\r\nend testbench;\r\n\r\n";

// Attaches through the workbook dialog directly instead of the Advanced dialog, and walks the path
// through attach, undo, redo, detach and undo.
TEST(AdvancedOps, AttachingAndDetachingAreStepsOfTheUndoStack) {
    COpsFixture f;
    f.dir.Write("a.kdx", kKdx);
    const std::string file = f.dir.File("a.kdx");
    ASSERT_TRUE(f.Dialog().AttachKdxFile(file));
    ASSERT_TRUE(f.Dialog().UndoCommand());
    EXPECT_TRUE(f.Module().workbook.attachedKdxPath.empty());
    // Undo must bring back the enabled controls along with the empty path. Redo is checked for the
    // reverse below.
    EXPECT_TRUE(f.Dialog().IsApplyEnabled());
    ASSERT_TRUE(f.Dialog().RedoCommand());
    EXPECT_EQ(f.Module().workbook.attachedKdxPath, file);
    EXPECT_FALSE(f.Dialog().IsApplyEnabled());
    ASSERT_TRUE(f.Dialog().DetachKdxFile());
    ASSERT_TRUE(f.Dialog().UndoCommand());
    EXPECT_EQ(f.Module().workbook.attachedKdxPath, file);
    // Opens the Advanced dialog only now, to show that it reflects a path restored by undo and not
    // just one it attached itself.
    EXPECT_EQ(f.RunOps(), Attached(file));
    f.Dialog().NewCommand();  // New detaches, and leaves nothing to undo
    EXPECT_FALSE(f.Dialog().UndoCommand());
    EXPECT_TRUE(f.Module().workbook.attachedKdxPath.empty());
}

TEST(AdvancedOps, OpeningShowsTheAttachedFile) {
    COpsFixture f;
    EXPECT_EQ(f.RunOps(), kNothingAttached);
    f.dir.Write("a.kdx", kKdx);
    ASSERT_TRUE(f.Dialog().AttachKdxFile(f.dir.File("a.kdx")));
    EXPECT_EQ(f.RunOps(), Attached(f.dir.File("a.kdx")));
    // One modal dialog for each RunOps; attaching through the workbook dialog opens none.
    EXPECT_EQ(f.ui.ModalCount(), 2);
}

TEST(AdvancedOps, AttachingAKdxFileDisablesTheWorkbookUntilDetach) {
    COpsFixture f;
    f.dir.Write("a.kdx", kKdx);
    EXPECT_EQ(f.Attach(f.dir.File("a.kdx")), Attached(f.dir.File("a.kdx")));
    // The reference points into the ui's record of file dialogs. It is used before another run
    // could add to that record.
    const FileDialogRequest& asked = f.ui.FileDialogs().at(0).request;
    EXPECT_FALSE(asked.save);
    EXPECT_TRUE(asked.mustExist);
    EXPECT_EQ(asked.defaultSuffix, "kdx");
    ASSERT_EQ(asked.filters.size(), 3u);
    // The description separates the patterns with spaces, while the pattern string below needs
    // semicolons. The two are written separately and have to be kept in step by hand.
    EXPECT_EQ(asked.filters[1].description, "Old Stimulus Files (*.sti *.ssti *.psti *.fsti)");
    EXPECT_EQ(asked.filters[1].pattern, "*.sti; *.ssti; *.psti; *.fsti");
    EXPECT_EQ(f.HostCalls({"AttachKDX"}), Strings{"AttachKDX " + f.dir.File("a.kdx")});
    // The Asynch page stays on: an attached file takes the place of the synchronous pages only.
    EXPECT_EQ(f.PageStates(), kSyncPagesOff);
    EXPECT_FALSE(f.Dialog().IsApplyEnabled());
    EXPECT_FALSE(f.Dialog().IsRemoveEnabled());
    EXPECT_EQ(CurrentDirectory(), f.cwd_) << "attaching moves no current directory";

    // The same button now detaches.
    EXPECT_EQ(f.RunOps([](CDialogModel& d) { d.Get<CButton>(IDC_OPS_ATTACH).Click(); }), kNothingAttached);
    // The call carries no text, so HostCalls lists just the method name.
    EXPECT_EQ(f.HostCalls({"DetachKDX"}), Strings{"DetachKDX"});
    EXPECT_EQ(f.PageStates(), kPagesOn);
    EXPECT_TRUE(f.Dialog().IsApplyEnabled());
    EXPECT_TRUE(f.Module().workbook.attachedKdxPath.empty());
    // Checked at the end, so it covers both the attach and the detach: neither may show a message
    // box.
    EXPECT_TRUE(f.ui.Boxes().empty());
}

TEST(AdvancedOps, AFileFoundOnlyInTheProjectFolderIsAttachedFromThere) {
    COpsFixture f;
    std::filesystem::create_directories(f.dir.File("Project"));
    f.dir.Write("Project/p.kdx", kKdx);
    f.host->SetProjectFolder(f.dir.File("Project"));
    // The chosen folder does not exist. Only the file name, p.kdx, is looked up in the project
    // folder, and from then on the path that was found replaces the chosen one in the dialog, in
    // the workbook and in the call to the simulator.
    EXPECT_EQ(f.Attach("/elsewhere/p.kdx"), Attached(f.dir.File("Project/p.kdx")));
    EXPECT_EQ(f.ui.FileDialogs().at(0).request.initialFolder, f.dir.File("Project"));
    // The first message names the path as chosen and the second the path used, so the user can
    // tell that another file was taken.
    EXPECT_EQ(f.host->SimMessages(), (Strings{"KDX file \"/elsewhere/p.kdx\" not found.",
                                              "KDX file \"" + f.dir.File("Project/p.kdx") + "\" found instead."}));
    EXPECT_EQ(f.HostCalls({"AttachKDX"}), Strings{"AttachKDX " + f.dir.File("Project/p.kdx")});
    EXPECT_EQ(CurrentDirectory(), f.cwd_) << "attaching moves no current directory";
}

TEST(AdvancedOps, AttachingNamesTheMissingFileAsItWasGiven) {
    COpsFixture f;
    std::filesystem::create_directories(f.dir.File("Project"));
    f.dir.Write("Project/p.kdx", kKdx);
    f.host->SetProjectFolder(f.dir.File("Project"));
    // Makes "sub/p.kdx" a relative path that could be resolved against the scratch folder, where
    // no "sub" exists. The fixture's destructor moves the directory back.
    SetCurrentDirectory(f.dir.Path().string());
    ASSERT_TRUE(f.Dialog().AttachKdxFile("sub/p.kdx"));
    // The message must keep the relative name. Had it been made absolute first, the text would
    // start with the scratch folder. The search then drops "sub/" and finds Project/p.kdx.
    EXPECT_EQ(f.host->SimMessages(), (Strings{"KDX file \"sub/p.kdx\" not found.",
                                              "KDX file \"" + f.dir.File("Project/p.kdx") + "\" found instead."}));
    EXPECT_EQ(f.Module().workbook.attachedKdxPath, f.dir.File("Project/p.kdx"));
    EXPECT_EQ(f.RunOps(), Attached(f.dir.File("Project/p.kdx")));
}

TEST(AdvancedOps, AnOlderFileIsConvertedAndTheFileItMadeAttached) {
    struct Case {
        const char* name;
        // Name and content of each file written before the attach. A list file needs its entries
        // on disk too.
        std::vector<std::pair<std::string, std::string>> files;
        // Both are relative to the scratch folder. `made` keeps the folder and the base name of
        // the file converted, with a lower-case .kdx even where the old suffix was in capitals:
        // OLD/Data.STI gives OLD/Data.kdx.
        std::string chosen, made;
    } cases[] = {
        {".sti in a folder with capitals", {{"OLD/Data.STI", "CYCLE RB0\n2 1\n"}}, "OLD/Data.STI", "OLD/Data.kdx"},
        {".ssti", {{"s.ssti", "1;Cycles;2;-;RB0;1\n"}}, "s.ssti", "s.kdx"},
        {".psti with a clock", {{"p.PSTI", "Clock checked RB0 - 1 1 - checked\n"}}, "p.PSTI", "p.kdx"},
        {".fsti: the file of its first entry",
         {{"one.ssti", "1;Cycles;2;-;RB0;1\n"},
          {"two.ssti", "1;Cycles;3;-;RB1;1\n"},
          {"List.FSTI", "one.ssti\ntwo.ssti\n"}},
         "List.FSTI",
         "one.kdx"},
    };
    for (const auto& c : cases) {
        // A new component and a new scratch folder for each case, so neither an attached file nor
        // a converted one carries over to the next.
        COpsFixture f;
        // Only the first case writes into this folder, but it must exist before that write.
        std::filesystem::create_directories(f.dir.File("OLD"));
        for (const auto& [name, text] : c.files) f.dir.Write(name, text);
        const std::string made = f.dir.File(c.made);
        // For List.FSTI the file made is one.kdx, after its first entry one.ssti, and not
        // List.kdx.
        EXPECT_EQ(f.Attach(f.dir.File(c.chosen)), Attached(made)) << c.name;
        EXPECT_TRUE(std::filesystem::exists(made)) << c.name;
        // The simulator is told of the converted file only; the older file's name never reaches
        // it.
        EXPECT_EQ(f.HostCalls({"AttachKDX"}), Strings{"AttachKDX " + made}) << c.name;
        EXPECT_EQ(f.Module().workbook.attachedKdxPath, made) << c.name;
        EXPECT_EQ(f.PageStates(), kSyncPagesOff) << c.name;
        EXPECT_TRUE(f.ui.Boxes().empty()) << c.name;
    }
}

TEST(AdvancedOps, WhatAttachingCanMeet) {
    struct Case {
        const char* name;
        // An empty text means the file is not written at all, which is how the missing file is set
        // up.
        std::string file, text;
        const char* failing;  // a host operation that fails
        // Expected boxes and simulator messages, where "%d" stands for the scratch folder, whose
        // path is known only once the case runs.
        Strings boxes, output;
    } cases[] = {
        {"the simulator refuses the file", "a.kdx", kKdx, "AttachKDX", {"error: Failed to attach KDX file."}, {}},
        {"the file is missing",
         "gone.kdx",
         "",
         nullptr,
         {"error: Failed to attach KDX file."},
         {"KDX file \"%d/gone.kdx\" not found."}},
        {"the older file does not convert",
         "bad.sti",
         "P0 P1\n1 1 1\n",
         nullptr,
         {"error: Failed to Import old stimulus file %d/bad.sti"},
         {}},
        {"the simulator refuses the converted file",
         "ok.sti",
         "CYCLE P0\n2 1\n",
         "AttachKDX",
         {"error: Failed to attach KDX file."},
         {}},
    };
    for (const auto& c : cases) {
        COpsFixture f;
        if (!c.text.empty()) f.dir.Write(c.file, c.text);
        // Set before the attach so that the simulator's refusal is met at the last step, after any
        // conversion has already succeeded.
        if (c.failing) f.host->SetFailing(c.failing, true);
        // Every failure ends in the same place: nothing attached, the pages on and Apply enabled.
        // The checks after this one cover each of those.
        EXPECT_EQ(f.Attach(f.dir.File(c.file)), kNothingAttached) << c.name;
        // Takes its lines by value, so the table stays unchanged. It replaces the first "%d" of
        // each line, which is enough as no line has two.
        auto withDir = [&](Strings lines) {
            for (auto& l : lines)
                if (auto at = l.find("%d"); at != std::string::npos) l.replace(at, 2, f.dir.Path().string());
            return lines;
        };
        EXPECT_EQ(f.BoxLines(), withDir(c.boxes)) << c.name;
        EXPECT_EQ(f.host->SimMessages(), withDir(c.output)) << c.name;
        EXPECT_TRUE(f.Module().workbook.attachedKdxPath.empty()) << c.name;
        EXPECT_EQ(f.PageStates(), kPagesOn) << c.name;
        EXPECT_TRUE(f.Dialog().IsApplyEnabled()) << c.name;
    }
}

TEST(AdvancedOps, AsynchRowsOnlyLeaveNothingToAttach) {
    // The real pages this build has: the rows need the Asynch sheet.
    test::CScratchDir dir;
    // Declared before the component that is created with it, so it is destroyed after it.
    CHeadlessUi ui;
    auto host = CBenchHost::Create(test::DemoDevice());
    auto component = CPulsebookDlg::Create(ui);
    host->Embed(component);
    dir.Write("rows.psti", "Asynch - RB0 High - - - - x\n");
    ui.ChooseFileNext(dir.File("rows.psti"));
    ui.OnNextModal([](CDialogModel& d) {
        d.Get<CButton>(IDC_OPS_ATTACH).Click();
        EXPECT_EQ(ShownBy(d), kNothingAttached);
    });
    component->Dialog().Window().Get<CButton>(IDC_ADVANCED).Click();
    // The cast gives null if the page is not the real Asynch page, and the assertion below stops
    // the test before the pointer is used.
    auto* asynch = dynamic_cast<CAsynchPage*>(component->Module().Page(PageId::Asynch));
    ASSERT_NE(asynch, nullptr);
    EXPECT_EQ(asynch->FilledRowCount(), 1);
    // The record's "High" has become the sheet's own wording for that action, written into the
    // first data row, row 1.
    EXPECT_EQ(asynch->Sheet().Grid().Text(1, CAsynchPage::kColAction), "Set High");
    EXPECT_TRUE(host->CallsOf("AttachKDX").empty());
    EXPECT_TRUE(ui.Boxes().empty());
    // The only record went to the sheet, so nothing was left to convert: no file is written,
    // nothing is attached and no error is shown.
    EXPECT_FALSE(std::filesystem::exists(dir.File("rows.kdx")));
}

// The component with its real pages: older asynchronous records become
// Asynch rows, so they need the Asynch sheet.
class CRealPagesFixture {
public:
    // Members are initialised in the order they are declared, so `ui` exists when the component is
    // created with it and `host` when the component is embedded in the body.
    CRealPagesFixture() : host(CBenchHost::Create(test::DemoDevice())), component(CPulsebookDlg::Create(ui)) {
        host->Embed(component);
        // Left null if the page is of another class. Grid() and Row() use the pointer without a
        // check.
        asynch = dynamic_cast<CAsynchPage*>(component->Module().Page(PageId::Asynch));
    }
    ~CRealPagesFixture() { SetCurrentDirectory(cwd_); }
    // Both answers are queued before the click that uses them: the file for the file dialog and
    // the script for the modal dialog around it. The script does not press OK.
    void Attach(const std::string& name) {
        ui.ChooseFileNext(dir.File(name));
        ui.OnNextModal([](CDialogModel& d) { d.Get<CButton>(IDC_OPS_ATTACH).Click(); });
        component->Dialog().Window().Get<CButton>(IDC_ADVANCED).Click();
    }
    CGrid& Grid() { return asynch->Sheet().Grid(); }
    // Grid rows count from 1 here. The cells run from the pin to the comment column: pin, action,
    // width, unit, comment.
    Strings Row(int row) {
        Strings cells;
        for (int c = CAsynchPage::kColPin; c <= CAsynchPage::kColComment; ++c) cells.push_back(Grid().Text(row, c));
        return cells;
    }

    std::string cwd_ = CurrentDirectory();
    test::CScratchDir dir;
    CHeadlessUi ui;
    std::shared_ptr<CBenchHost> host;
    std::shared_ptr<CPulsebookDlg> component;
    // Not owned: it points into the component's module and is valid while `component` lives.
    CAsynchPage* asynch = nullptr;
};

TEST(AdvancedOps, OlderAsynchRecordsBecomeRowsBelowTheUsersOwn) {
    CRealPagesFixture f;
    ASSERT_NE(f.asynch, nullptr);
    // Rows the user has already: the records go below them.
    ASSERT_TRUE(f.Grid().UserEdit(1, CAsynchPage::kColPin, "RC0"));
    // Makes row 1 a complete row of the user's, which the attach must leave as it is.
    ASSERT_TRUE(f.Grid().UserChooseValue(1, CAsynchPage::kColAction, "Toggle"));
    // The Clock record is the one part that becomes a KDX file, which is why AttachKDX is expected
    // once. The five Asynch records go to the sheet.
    f.dir.Write("p.psti",
                "Clock checked RB0 - 5 7 - checked\n"
                "Asynch - RA0 PulseLow - - - - reset   line \n"
                "Asynch - RA1 PulseHigh - - - - \n"
                "Asynch - RA2 Pulse - - - - one cycle\n"
                "Asynch - RA3 Toggle - - - - *_*\n"
                "Asynch - RA4 Blink - - - - kept\n");
    f.Attach("p.psti");
    EXPECT_EQ(f.host->CallsOf("AttachKDX").size(), 1u);
    // PulseLow and PulseHigh become plain Set actions, while Pulse becomes a high pulse with a
    // width of 1 cyc. The comment "*_*" comes out empty. Blink matches no action, so its row keeps
    // the pin and the comment and leaves the action blank. The final empty row proves that nothing
    // was written past the records.
    const std::vector<Strings> rows = {
        {"RC0", "Toggle", "", "", ""},
        {"RA0", "Set Low", "", "", "reset   line "},
        {"RA1", "Set High", "", "", ""},
        {"RA2", "Pulse High", "1", "cyc", "one cycle"},
        {"RA3", "Toggle", "", "", ""},
        {"RA4", "", "", "", "kept"},
        {"", "", "", "", ""},
    };
    // The vector counts from 0 and the grid from 1, so rows[0] is compared with grid row 1.
    for (size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(f.Row(static_cast<int>(r) + 1), rows[r]) << r + 1;
    // The sheet's own rules made them: the rows with an action are ready to fire.
    for (int r : {1, 2, 3, 4, 5}) EXPECT_EQ(f.asynch->RowKind(r), kAsynchPinAction) << r;
    EXPECT_EQ(f.asynch->RowKind(6), kAsynchNotReady);
    // One row of the user's plus five records. The row without an action counts as filled although
    // it is not ready.
    EXPECT_EQ(f.asynch->FilledRowCount(), 6);
    EXPECT_TRUE(f.ui.Boxes().empty());
}

// A row whose name the user emptied keeps its action and stays ready; the
// record written into it says what the row is, nothing of that is left.
TEST(AdvancedOps, AnOlderAsynchRecordMakesItsRowWhole) {
    CRealPagesFixture f;
    ASSERT_TRUE(f.Grid().UserEdit(1, CAsynchPage::kColPin, "RC0"));
    ASSERT_TRUE(f.Grid().UserChooseValue(1, CAsynchPage::kColAction, "Toggle"));
    ASSERT_TRUE(f.Grid().UserEdit(2, CAsynchPage::kColPin, "RC1"));
    // Choosing a pulse fills in its width and unit, 1 and cyc. These are the leftovers the record
    // has to clear.
    ASSERT_TRUE(f.Grid().UserChooseValue(2, CAsynchPage::kColAction, "Pulse Low"));
    ASSERT_TRUE(f.Grid().UserEdit(2, CAsynchPage::kColPin, ""));
    ASSERT_EQ(f.Row(2), (Strings{"", "Pulse Low", "1", "cyc", ""}));
    ASSERT_EQ(f.asynch->RowKind(2), kAsynchPinAction);
    f.dir.Write("p.psti", "Asynch - RA4 Blink - - - - kept\n");
    f.Attach("p.psti");
    // Row 2 counts as free because its pin is empty, in spite of its action. The record has no
    // action the sheet knows, so "Pulse Low", "1" and "cyc" must all be gone and not show through.
    EXPECT_EQ(f.Row(2), (Strings{"RA4", "", "", "", "kept"}));
    EXPECT_EQ(f.asynch->RowKind(2), kAsynchNotReady);
}

TEST(AdvancedOps, OlderAsynchRecordsGrowTheSheetAndMakeNoFile) {
    CRealPagesFixture f;
    std::string file;
    // Pins repeat every eight records. The last one, i = 29, has 29 % 8 = 5 and lands in row 30,
    // which is where RB5 and "row 29" come from below.
    for (int i = 0; i < 30; ++i)
        file += "Asynch - RB" + std::to_string(i % 8) + " High - - - - row " + std::to_string(i) + "\n";
    f.dir.Write("p.psti", file);
    f.Attach("p.psti");
    EXPECT_FALSE(std::filesystem::exists(f.dir.File("p.kdx")));
    EXPECT_TRUE(f.component->Module().workbook.attachedKdxPath.empty());
    EXPECT_EQ(f.Row(30), (Strings{"RB5", "Set High", "", "", "row 29"}));
    // More rows than the 30 filled ones, so the user still has empty rows below the records.
    EXPECT_GE(f.Grid().Rows(), 34);
    EXPECT_EQ(f.asynch->FilledRowCount(), 30);
}

TEST(AdvancedOps, ARefusedDetachChangesNothing) {
    COpsFixture f;
    f.dir.Write("a.kdx", kKdx);
    f.Attach(f.dir.File("a.kdx"));
    // Set after the attach, so the test starts from a normally attached file and only the detach
    // is refused.
    f.host->SetFailing("DetachKDX", true);
    // The button still reads "Detach" and the path is still shown: the dialog changes only if the
    // simulator agreed.
    EXPECT_EQ(f.RunOps([](CDialogModel& d) { d.Get<CButton>(IDC_OPS_ATTACH).Click(); }), Attached(f.dir.File("a.kdx")));
    EXPECT_EQ(f.BoxLines(), Strings{"error: Failed to detach KDX file."});
    EXPECT_EQ(f.PageStates(), kSyncPagesOff);
    EXPECT_FALSE(f.Dialog().IsApplyEnabled());
}

TEST(AdvancedOps, ImportMergeDetachesMergesAndAttachesAgain) {
    COpsFixture f;
    f.dir.Write("a.kdx", kKdx);
    f.dir.Write("More.KDX",
                "testbench for \"demo8\" is\r\nbegin\r\n    process is\r\n    end process;\r\nend testbench;\r\n");
    f.Attach(f.dir.File("a.kdx"));
    // Forgets the call made by the first attach, so that the calls checked below are those of the
    // merge alone.
    f.host->ClearCalls();
    bool focused = false;
    f.ui.ChooseFileNext(f.dir.File("More.KDX"));
    const CShown shown = f.RunOps([&](CDialogModel& d) {
        d.Get<CButton>(IDC_OPS_IMPORT).Click();
        // Read inside the script, while the dialog is still open, and checked afterwards: focus
        // must be back on the button once the file dialog has gone.
        focused = d.Get<CButton>(IDC_OPS_IMPORT).HasFocus();
    });
    EXPECT_EQ(shown, Attached(f.dir.File("a.kdx")));
    EXPECT_TRUE(focused);
    // Entry 0 is the file dialog of the attach, so the one for the import is entry 1.
    const FileDialogRequest& asked = f.ui.FileDialogs().at(1).request;
    ASSERT_EQ(asked.filters.size(), 1u);
    EXPECT_EQ(asked.filters[0].description, "Stimulus Files new(*.kdx) old(*.sti *.ssti *.psti *.fsti)");
    EXPECT_EQ(asked.filters[0].pattern, "*.kdx; *.sti; *.ssti; *.psti; *.fsti");
    EXPECT_TRUE(asked.mustExist);
    // The simulator lets go of the file before the merge and gets the same path again after it.
    EXPECT_EQ(f.HostCalls({"AttachKDX", "DetachKDX"}), (Strings{"DetachKDX", "AttachKDX " + f.dir.File("a.kdx")}));
    // The merged file keeps its own heading and statements. Next come a blank line, a comment
    // naming the source and what stood between "begin" and "end testbench;" in the other file. The
    // closing line appears once, at the end.
    EXPECT_EQ(f.dir.Read("a.kdx"), "testbench for \"demo8\" is\r\nbegin\r\n    old;\r\n\r\n//Merged data from " +
                                       f.dir.File("More.KDX") +
                                       "\r\n    process is\r\n    end process;\r\nend testbench;\r\n\r\n");
    EXPECT_EQ(f.PageStates(), kSyncPagesOff);
    EXPECT_TRUE(f.ui.Boxes().empty());
}

TEST(AdvancedOps, AMergeThatFailsLeavesTheAttachedFileAsItWas) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string chosen;
        // All the boxes in order. Each case ends with the general import error, and most show a
        // more specific box before it.
        Strings boxes;
    } cases[] = {
        {"a KDX file of another device",
         {{"other.kdx", "testbench for \"demo16\" is\nbegin\n    p;\nend testbench;\n"}},
         "other.kdx",
         {"exclamation: configuration testbench's do not match.",
          "error: Failed to Import stimulus file %d/other.kdx"}},
        {"a list whose second file is malformed",
         {{"one.ssti", "1;Cycles;2;-;RB0;1\n"}, {"bad.ssti", "1;PC\n"}, {"l.fsti", "one.ssti\nbad.ssti\n"}},
         "l.fsti",
         {"error: Bad Pin/Register based File Format", "information: Failed to convert bad.ssti.",
          "error: Failed to Import stimulus file %d/l.fsti"}},
        {"a .sti file with missing columns after a good line",
         {{"m.sti", "CYCLE P0 P1\n2 1 1\n3 1\n"}},
         "m.sti",
         {"exclamation: Corrupted stimulus file: missing column(s) for a line.",
          "error: Failed to Import stimulus file %d/m.sti"}},
        {"a file of no stimulus format",
         {{"notes.txt", "testbench for \"demo8\" is\nbegin\n p;\n"}},
         "notes.txt",
         {"error: Failed to Import stimulus file %d/notes.txt"}},
    };
    for (const auto& c : cases) {
        COpsFixture f;
        f.dir.Write("a.kdx", kKdx);
        for (const auto& [name, text] : c.files) f.dir.Write(name, text);
        f.Attach(f.dir.File("a.kdx"));
        EXPECT_EQ(f.Press(IDC_OPS_IMPORT, f.dir.File(c.chosen)), Attached(f.dir.File("a.kdx"))) << c.name;
        Strings boxes = c.boxes;
        for (auto& b : boxes)
            if (auto at = b.find("%d"); at != std::string::npos) b.replace(at, 2, f.dir.Path().string());
        EXPECT_EQ(f.BoxLines(), boxes) << c.name;
        // Compared byte for byte, so a part merged before the failure was noticed would show up.
        EXPECT_EQ(f.dir.Read("a.kdx"), kKdx) << c.name;
        // Matters for the list case: its first entry converts before the second one fails, and no
        // file of that half-done work may remain.
        EXPECT_FALSE(std::filesystem::exists(f.dir.File("one.kdx"))) << c.name;
        // Attached, detached for the merge, attached again.
        EXPECT_EQ(f.HostCalls({"AttachKDX", "DetachKDX"}),
                  (Strings{"AttachKDX " + f.dir.File("a.kdx"), "DetachKDX", "AttachKDX " + f.dir.File("a.kdx")}))
            << c.name;
        EXPECT_EQ(f.PageStates(), kSyncPagesOff) << c.name;
    }
}

TEST(AdvancedOps, ImportMergeOfAnOlderFileAndACancelledOne) {
    COpsFixture f;
    f.dir.Write("a.kdx", kKdx);
    f.dir.Write("s.ssti", "1;Cycles;4;-;RB0;1\n");
    f.Attach(f.dir.File("a.kdx"));
    // Applies to the next file dialog only; the second import below chooses a file.
    f.ui.CancelNextFileDialog();
    bool focused = false;
    f.RunOps([&](CDialogModel& d) {
        d.Get<CButton>(IDC_OPS_IMPORT).Click();
        focused = d.Get<CButton>(IDC_OPS_IMPORT).HasFocus();
    });
    EXPECT_TRUE(focused);
    EXPECT_EQ(f.dir.Read("a.kdx"), kKdx);
    // A cancelled choice must stop before the detach, so the simulator never notices it.
    EXPECT_EQ(f.HostCalls({"DetachKDX"}).size(), 0u);

    f.Press(IDC_OPS_IMPORT, f.dir.File("s.ssti"));
    // An older file is named in the comment without its suffix, as "s". The record at cycle 4
    // becomes a wait of 3 ic before RB0 is set.
    EXPECT_EQ(f.dir.Read("a.kdx"), "testbench for \"demo8\" is\r\nbegin\r\n    old;\r\n\r\n//Merged data from " +
                                       f.dir.File("s") +
                                       "\r\n\tprocess is\r\n\tbegin\r\n\t\twait for 3 ic;\r\n\t\tRB0 <= '1';\r\n"
                                       "\t\twait;\r\n\tend process;\r\nend testbench;\r\n\r\n");
    // Attaching s.ssti makes and keeps s.kdx; a merge must leave no such file behind.
    EXPECT_FALSE(std::filesystem::exists(f.dir.File("s.kdx")));
}

TEST(AdvancedOps, GenerateKdxFile) {
    COpsFixture f;
    f.host->SetProjectFolder(f.dir.Path().string());
    // Gives the save dialog a name to offer, checked below as its initial file.
    f.Module().workbook.kdxPath = f.dir.File("previous.kdx");
    // Nothing synchronous: only the box, no file dialog.
    f.RunOps([](CDialogModel& d) { d.Get<CButton>(IDC_OPS_GENERATE).Click(); });
    EXPECT_EQ(f.BoxLines(),
              Strings{"information: Nothing to generate. Please define some synchronous stimulus first."});
    EXPECT_TRUE(f.ui.FileDialogs().empty());

    // Drops the "Nothing to generate" box, so that the later check for no boxes is about the
    // second run alone.
    f.ui.ClearRecords();
    // One row on a synchronous page is enough for there to be something to generate.
    f.Page(PageId::Clock).rows = {"c"};
    f.Press(IDC_OPS_GENERATE, f.dir.File("out.kdx"));
    const FileDialogRequest& asked = f.ui.FileDialogs().at(0).request;
    EXPECT_TRUE(asked.save);
    EXPECT_TRUE(asked.askBeforeOverwrite);
    EXPECT_TRUE(asked.hideReadOnly);
    EXPECT_EQ(asked.initialFile, f.dir.File("previous.kdx"));
    EXPECT_EQ(asked.initialFolder, f.dir.Path().string());
    EXPECT_EQ(asked.defaultSuffix, "kdx");
    ASSERT_EQ(asked.filters.size(), 2u);
    EXPECT_EQ(f.host->SimMessages(), Strings{"KDX file \"" + f.dir.File("out.kdx") + "\" generated successfully."});
    // find() returns npos when the text is missing, so NE means the CLOCK process was written,
    // with CRLF at the end of its heading.
    EXPECT_NE(f.dir.Read("out.kdx").find("    process CLOCK is\r\n"), std::string::npos);
    EXPECT_TRUE(f.ui.Boxes().empty());
    // The next run offers the generated file's name.
    f.Press(IDC_OPS_GENERATE, "/nonexistent-folder/x.kdx");
    EXPECT_EQ(f.ui.FileDialogs().at(1).request.initialFile, f.dir.File("out.kdx"));
    // The missing folder makes the write fail. The user gets a box and the simulator's output a
    // line of its own, whereas a success is reported in the output only.
    EXPECT_EQ(f.BoxLines(), Strings{"error: Error writing to KDX file."});
    EXPECT_EQ(f.host->SimMessages().back(), "Failed to generate KDX file.");
}

TEST(AdvancedOps, HelpAndOk) {
    COpsFixture f;
    bool openAfterHelp = false;
    f.RunOps([&](CDialogModel& d) {
        d.Get<CButton>(IDC_OPS_HELP).Click();
        // Moves focus off the Help button, so the request that follows shows that help opens the
        // same topic from another control.
        d.Get<CButton>(IDC_OPS_ATTACH).SetFocus();
        d.UserRequestHelp();
        openAfterHelp = d.IsVisible();
    });
    // One entry from the Help button and one from the help request.
    EXPECT_EQ(f.ui.HelpTopics(), (std::vector<int>{1308, 1308}));
    EXPECT_TRUE(openAfterHelp);

    // Built directly, without the "Advanced..." button, so that IsOpen() can be asked before and
    // after the run.
    CAdvancedOpsDlg ops(f.Module(), f.Dialog(), f.component->Converter(), f.ui);
    EXPECT_FALSE(ops.IsOpen());
    bool shown = false, ended = false;
    f.ui.OnNextModal([&](CDialogModel& d) {
        shown = d.IsVisible();
        d.Get<CButton>(IDC_OPS_OK).Click();
        ended = !d.IsVisible();
    });
    // Returns only once the script has pressed OK, so both flags are set by the time they are
    // checked.
    ops.Run();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(ops.IsOpen());
}

}  // namespace
}  // namespace pulsebook
