// The headless UI services as a front end sees them: which answer a dialog
// gets, in which order, and what the hooks are told.
#include "platform/ui/headless_ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls.h"

namespace pulsebook {
namespace {

std::optional<std::string> AskFile(CHeadlessUi& ui, bool save = false) {
    FileDialogRequest request;
    request.save = save;
    return ui.FileDialog(request);
}

TEST(HeadlessUi, AFirstFileAnswerGoesAheadOfTheQueueAndCanBeWithdrawn) {
    CHeadlessUi ui;
    std::vector<std::string> seen;
    ui.onFileDialog = [&](const RecordedFileDialog& d) {
        seen.push_back((d.request.save ? "save:" : "open:") + d.answer.value_or("cancel"));
    };
    ui.ChooseFileNext("queued.sbs");
    ui.CancelNextFileDialog();
    ui.ChooseFileFirst("first.sbs");
    EXPECT_EQ(AskFile(ui, true), "first.sbs");
    EXPECT_EQ(AskFile(ui), "queued.sbs");

    // One that no dialog took leaves the rest of the queue as it was.
    ui.ChooseFileFirst("unused.sbs");
    ui.DropFirstFileAnswer();
    EXPECT_EQ(AskFile(ui), std::nullopt) << "the queued cancel";
    ui.DropFirstFileAnswer();  // nothing queued: nothing happens
    EXPECT_EQ(AskFile(ui), std::nullopt);
    EXPECT_EQ(seen, (std::vector<std::string>{"save:first.sbs", "open:queued.sbs", "open:cancel", "open:cancel"}));
    EXPECT_EQ(ui.FileDialogs().size(), 4u);
}

// As a real save dialog does, a name without a suffix gets the dialog's
// default suffix; an open dialog gives the file chosen as it is.
TEST(HeadlessUi, ASaveDialogAddsItsDefaultSuffixToANameWithoutOne) {
    struct Case {
        bool save;
        const char* suffix;
        const char* typed;
        const char* chosen;
    } cases[] = {
        {true, "sbs", "out", "out.sbs"},
        {true, "sbs", "/w/dir/out", "/w/dir/out.sbs"},
        {true, "kdx", "a.b/out", "a.b/out.kdx"},  // a dot in a folder is no suffix
        {true, "sbs", "out.txt", "out.txt"},
        {true, "sbs", "out.sbs", "out.sbs"},
        {true, "sbs", ".hidden", ".hidden"},
        {true, "sbs", "dir/", "dir/"},  // a folder, no file name
        {true, "", "out", "out"},
        {false, "sbs", "out", "out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.save ? "save " : "open ") + c.typed);
        CHeadlessUi ui;
        ui.ChooseFileNext(c.typed);
        FileDialogRequest request;
        request.save = c.save;
        request.defaultSuffix = c.suffix;
        EXPECT_EQ(ui.FileDialog(request), c.chosen);
        EXPECT_EQ(ui.FileDialogs().back().answer, c.chosen) << "recorded as the dialog gave it";
    }
    CHeadlessUi ui;
    ui.CancelNextFileDialog();
    FileDialogRequest request;
    request.save = true;
    request.defaultSuffix = "sbs";
    EXPECT_EQ(ui.FileDialog(request), std::nullopt);
}

TEST(HeadlessUi, QueuedModalScriptsComeFirstThenTheModalHookWorksTheDialog) {
    CHeadlessUi ui;
    CDialogModel dialog(1210, "Picker");
    std::vector<std::string> log;
    ui.OnNextModal([&](CDialogModel& d) { log.push_back("script " + d.Text()); });
    ui.RunModal(dialog);
    ui.RunModal(dialog);  // no script and no hook: closed untouched
    ui.onModal = [&](CDialogModel& d) { log.push_back("hook " + std::to_string(d.Id())); };
    ui.OnNextModal([&](CDialogModel&) { log.push_back("script again"); });
    ui.RunModal(dialog);
    ui.RunModal(dialog);
    EXPECT_EQ(log, (std::vector<std::string>{"script Picker", "script again", "hook 1210"}));
    EXPECT_EQ(ui.ModalCount(), 4);
}

TEST(HeadlessUi, HelpAndBoxesAreToldAsTheyAreShown) {
    CHeadlessUi ui;
    std::vector<std::string> log;
    ui.onHelp = [&](int topic) { log.push_back("help " + std::to_string(topic)); };
    ui.onMessageBox = [&](const RecordedMessageBox& box) {
        log.push_back(box.text + " -> " + MsgAnswerName(box.answer));
    };
    ui.AnswerNextBox(MsgAnswer::No);
    ui.MessageBox(nullptr, "Save?", "Stimulus", MsgIcon::Question, MsgButtons::YesNoCancel);
    ui.ShowHelp(1301);
    ui.MessageBox(nullptr, "Done.", "Stimulus", MsgIcon::Information, MsgButtons::Ok);
    EXPECT_EQ(log, (std::vector<std::string>{"Save? -> no", "help 1301", "Done. -> ok"}));
    EXPECT_EQ(ui.HelpTopics(), (std::vector<int>{1301}));
}

// A file error box carries its reason, and only it does; a window system with
// no place for the reason shows the box as any other error box.
TEST(HeadlessUi, AFileErrorBoxCarriesItsReasonAndNoOtherBoxDoes) {
    CHeadlessUi ui;
    ui.FileErrorBox(nullptr, "Error saving Stimulus Workbook.", "Stimulus", "/w/a.sbs: Permission denied");
    ui.MessageBox(nullptr, "Width cannot be 0.", "Stimulus", MsgIcon::Error, MsgButtons::Ok);
    ui.IUiServices::FileErrorBox(nullptr, "Error loading Stimulus Workbook.", "Stimulus", "/w/b.sbs: Is a directory");
    const auto& boxes = ui.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    struct Expected {
        const char* text;
        const char* reason;
    } expected[] = {
        {"Error saving Stimulus Workbook.", "/w/a.sbs: Permission denied"},
        {"Width cannot be 0.", ""},
        {"Error loading Stimulus Workbook.", ""},
    };
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(boxes[i].text, expected[i].text);
        EXPECT_EQ(boxes[i].icon, MsgIcon::Error);
        EXPECT_EQ(boxes[i].buttons, MsgButtons::Ok);
        EXPECT_EQ(boxes[i].reason, expected[i].reason);
    }
}

}  // namespace
}  // namespace pulsebook
