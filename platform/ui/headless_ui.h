#pragma once
// UI services without a window system. Every call is recorded; questions are
// answered from queues of scripted answers, falling back to a default answer
// (OK/Yes unless set otherwise); the clock is set and advanced by hand, and
// advancing it runs the timers that fall due, in time order.
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ui_services.h"

namespace pulsebook {

struct RecordedMessageBox {
    std::string text, title;
    MsgIcon icon;
    MsgButtons buttons;
    MsgAnswer answer;
    bool taskModal = false;  // shown task-modal, without an owner window
    const CDialogModel* owner = nullptr;
    std::string reason;  // what a file error box carries besides its text; empty for any other box
};

struct RecordedFileDialog {
    FileDialogRequest request;
    std::optional<std::string> answer;
};

class CHeadlessUi : public IUiServices {
public:
    // Scripted answers, used in order; when the queue is empty the default answer is used.
    void AnswerNextBox(MsgAnswer a) { boxAnswers_.push_back(a); }
    // For boxes with no scripted answer: nullopt (the default) means OK / Yes.
    void SetDefaultAnswer(std::optional<MsgAnswer> a) { defaultAnswer_ = a; }
    void ChooseFileNext(const std::string& path) { fileAnswers_.push_back(path); }
    void CancelNextFileDialog() { fileAnswers_.push_back(std::nullopt); }
    // An answer for the very next file dialog, ahead of the queued ones; one
    // that no dialog took is withdrawn with DropFirstFileAnswer.
    void ChooseFileFirst(const std::string& path) { fileAnswers_.push_front(path); }
    void DropFirstFileAnswer() {
        if (!fileAnswers_.empty()) fileAnswers_.pop_front();
    }
    // What the user does in the next modal dialog: the script works the dialog's
    // controls through their user API and ends it. A dialog with no script is
    // closed untouched (as with Cancel), unless `onModal` works it.
    void OnNextModal(std::function<void(CDialogModel&)> script) { modalScripts_.push_back(std::move(script)); }
    // Works every modal dialog that no queued script is there for, from the
    // moment it opens until it returns (a script runner acts inside it).
    std::function<void(CDialogModel&)> onModal;
    int ModalCount() const { return modalCount_; }

    const std::vector<RecordedMessageBox>& Boxes() const { return boxes_; }
    const std::vector<RecordedFileDialog>& FileDialogs() const { return fileDialogs_; }
    const std::vector<int>& HelpTopics() const { return helpTopics_; }
    const std::vector<std::string>& Statuses() const { return statuses_; }
    void ClearRecords();

    // Called for each box as it is shown (the command line prints them), each
    // file dialog as it is answered and each help topic as it is shown.
    std::function<void(const RecordedMessageBox&)> onMessageBox;
    std::function<void(const RecordedFileDialog&)> onFileDialog;
    std::function<void(int topic)> onHelp;

    // The clock starts fixed (tests set it); with the system clock on, Now()
    // tells the machine's local time (the command line).
    void SetNow(const LocalTime& t) {
        now_ = t;
        systemClock_ = false;
    }
    void UseSystemClock(bool on) { systemClock_ = on; }
    // Moves the monotonic clock on, running due timer ticks in order.
    void AdvanceMs(int64_t ms);
    int ActiveTimerCount() const { return static_cast<int>(timers_.size()); }

    MsgAnswer MessageBox(const CDialogModel* owner, const std::string& text, const std::string& title, MsgIcon icon,
                         MsgButtons buttons) override;
    MsgAnswer TaskModalMessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                                  MsgButtons buttons) override;
    MsgAnswer FileErrorBox(const CDialogModel* owner, const std::string& text, const std::string& title,
                           const std::string& reason) override;
    std::optional<std::string> FileDialog(const FileDialogRequest& request) override;
    std::string GetClipboardText() override { return clipboard_; }
    void SetClipboardText(const std::string& text) override { clipboard_ = text; }
    TimerId StartTimer(int intervalMs, std::function<void()> tick) override;
    void StopTimer(TimerId id) override;
    void ShowHelp(int topic) override {
        helpTopics_.push_back(topic);
        if (onHelp) onHelp(topic);
    }
    void ShowStatus(const std::string& text) override { statuses_.push_back(text); }
    void RunModal(CDialogModel& dialog) override;
    LocalTime Now() override;
    int64_t TickCount() override { return ticks_; }

private:
    MsgAnswer Box(const CDialogModel* owner, const std::string& text, const std::string& title, MsgIcon icon,
                  MsgButtons buttons, bool taskModal, const std::string& reason = {});
    struct Timer {
        int interval;
        int64_t due;
        std::function<void()> tick;
    };
    std::deque<MsgAnswer> boxAnswers_;
    std::optional<MsgAnswer> defaultAnswer_;
    std::deque<std::optional<std::string>> fileAnswers_;
    std::deque<std::function<void(CDialogModel&)>> modalScripts_;
    int modalCount_ = 0;
    std::vector<RecordedMessageBox> boxes_;
    std::vector<RecordedFileDialog> fileDialogs_;
    std::vector<int> helpTopics_;
    std::vector<std::string> statuses_;
    std::string clipboard_;
    std::map<TimerId, Timer> timers_;
    TimerId nextTimer_ = 1;
    LocalTime now_{2009, 7, 3, 9, 5, 3};
    bool systemClock_ = false;
    int64_t ticks_ = 0;
};

}  // namespace pulsebook
