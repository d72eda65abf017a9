// Headless UI services: records, scripted answers and a hand-driven clock.
#include "platform/ui/headless_ui.h"

#include <ctime>
#include <string_view>

namespace pulsebook {

// Answers UI requests from memory instead of showing windows. Message boxes, file dialogs and
// modal dialogs each take the front entry of their own queue, with a fallback when it is empty;
// boxes and file dialogs are also recorded before their callbacks run. Timers run only inside
// AdvanceMs, on a millisecond count separate from the wall-clock time that Now returns.
const char* MsgIconName(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::None: return "none";
        case MsgIcon::Error: return "error";
        case MsgIcon::Exclamation: return "exclamation";
        case MsgIcon::Information: return "information";
        case MsgIcon::Question: return "question";
    }
    return "none";
}

const char* MsgAnswerName(MsgAnswer a) {
    switch (a) {
        case MsgAnswer::Ok: return "ok";
        case MsgAnswer::Cancel: return "cancel";
        case MsgAnswer::Yes: return "yes";
        case MsgAnswer::No: return "no";
    }
    return "ok";
}

namespace {
// An answer the box can actually give: "No" to an OK/Cancel box reads as Cancel,
// "Cancel" to a Yes/No box reads as No, and any answer to a plain OK box is OK.
MsgAnswer Fit(MsgAnswer a, MsgButtons b) {
    switch (b) {
        case MsgButtons::Ok: return MsgAnswer::Ok;
        case MsgButtons::OkCancel:
            return (a == MsgAnswer::Ok || a == MsgAnswer::Yes) ? MsgAnswer::Ok : MsgAnswer::Cancel;
        case MsgButtons::YesNo: return (a == MsgAnswer::Yes || a == MsgAnswer::Ok) ? MsgAnswer::Yes : MsgAnswer::No;
        case MsgButtons::YesNoCancel: return a == MsgAnswer::Ok ? MsgAnswer::Yes : a;
    }
    return a;
}
}  // namespace

void CHeadlessUi::ClearRecords() {
    boxes_.clear();
    fileDialogs_.clear();
    helpTopics_.clear();
    statuses_.clear();
}

MsgAnswer CHeadlessUi::MessageBox(const CDialogModel* owner, const std::string& text, const std::string& title,
                                  MsgIcon icon, MsgButtons buttons) {
    return Box(owner, text, title, icon, buttons, false);
}

MsgAnswer CHeadlessUi::TaskModalMessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                                           MsgButtons buttons) {
    return Box(nullptr, text, title, icon, buttons, true);
}

MsgAnswer CHeadlessUi::FileErrorBox(const CDialogModel* owner, const std::string& text, const std::string& title,
                                    const std::string& reason) {
    return Box(owner, text, title, MsgIcon::Error, MsgButtons::Ok, false, reason);
}

MsgAnswer CHeadlessUi::Box(const CDialogModel* owner, const std::string& text, const std::string& title, MsgIcon icon,
                           MsgButtons buttons, bool taskModal, const std::string& reason) {
    MsgAnswer a = defaultAnswer_.value_or(MsgAnswer::Yes);
    if (!boxAnswers_.empty()) {
        a = boxAnswers_.front();
        boxAnswers_.pop_front();
    }
    a = Fit(a, buttons);
    boxes_.push_back({text, title, icon, buttons, a, taskModal, owner, reason});
    if (onMessageBox) onMessageBox(boxes_.back());
    return a;
}

namespace {

// What a save dialog hands back for a typed name: a file name without a
// suffix (no "." in it) gets the dialog's default suffix, as the window
// system's dialog adds it, so that a script and a user save the same file.
std::string WithDefaultSuffix(std::string path, const std::string& suffix) {
    const size_t slash = path.find_last_of('/');
    const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (!suffix.empty() && !name.empty() && name.find('.') == std::string_view::npos) path += "." + suffix;
    return path;
}

}  // namespace

std::optional<std::string> CHeadlessUi::FileDialog(const FileDialogRequest& request) {
    std::optional<std::string> a;
    if (!fileAnswers_.empty()) {
        a = fileAnswers_.front();
        fileAnswers_.pop_front();
    }
    if (a && request.save) a = WithDefaultSuffix(std::move(*a), request.defaultSuffix);
    fileDialogs_.push_back({request, a});
    if (onFileDialog) onFileDialog(fileDialogs_.back());
    return a;
}

TimerId CHeadlessUi::StartTimer(int intervalMs, std::function<void()> tick) {
    const TimerId id = nextTimer_++;
    // At least 1 ms, because AdvanceMs moves a timer's due time on by its interval; with 0 the
    // timer would stay due and the loop would never end.
    const int interval = intervalMs > 0 ? intervalMs : 1;
    timers_[id] = Timer{interval, ticks_ + interval, std::move(tick)};
    return id;
}

void CHeadlessUi::StopTimer(TimerId id) { timers_.erase(id); }

LocalTime CHeadlessUi::Now() {
    if (!systemClock_) return now_;
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_year counts from 1900 and tm_mon from 0, so 109 and 6 become year 2009, month 7.
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void CHeadlessUi::RunModal(CDialogModel& dialog) {
    ++modalCount_;
    if (modalScripts_.empty()) {
        if (onModal) onModal(dialog);
        return;
    }
    // The script leaves the queue before it runs, so a modal dialog opened inside it takes the
    // next script and not this one again.
    auto script = std::move(modalScripts_.front());
    modalScripts_.pop_front();
    script(dialog);
}

void CHeadlessUi::AdvanceMs(int64_t ms) {
    const int64_t end = ticks_ + (ms > 0 ? ms : 0);
    for (;;) {
        // The earliest due timer at or before the end; ties go by id (start order).
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.due <= end && (next == timers_.end() || it->second.due < next->second.due)) next = it;
        if (next == timers_.end()) break;
        ticks_ = next->second.due;
        next->second.due += next->second.interval;
        auto tick = next->second.tick;  // the tick may stop or start timers
        tick();
    }
    ticks_ = end;
}

}  // namespace pulsebook
