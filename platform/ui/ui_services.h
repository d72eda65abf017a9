#pragma once
// What the component asks of the window system. The desktop app implements it
// with Qt; tests and the command line use CHeadlessUi. Nothing here draws.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pulsebook {

class CDialogModel;

enum class MsgIcon { None, Error, Exclamation, Information, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };

const char* MsgIconName(MsgIcon icon);   // "error", "exclamation", ...
const char* MsgAnswerName(MsgAnswer a);  // "ok", "cancel", "yes", "no"

struct FileFilter {
    std::string description;  // "Stimulus Workbook Files (*.sbs)"
    std::string pattern;      // "*.sbs"
};

struct FileDialogRequest {
    bool save = false;  // save dialog, else open dialog
    std::string title;
    std::vector<FileFilter> filters;
    std::string defaultSuffix;  // "sbs", without the dot
    std::string initialFile;
    std::string initialFolder;
    bool mustExist = false;           // open: the chosen file must exist
    bool askBeforeOverwrite = false;  // save: confirm replacing a file
    bool hideReadOnly = true;
};

// Local wall-clock time, as comment headers print it.
struct LocalTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

using TimerId = int;

class IUiServices {
public:
    virtual ~IUiServices() = default;

    // `owner` is the window the box belongs to: the box stays in front of it and
    // the window takes no input until the box is answered. Null: no window of
    // the component (the application's own boxes).
    virtual MsgAnswer MessageBox(const CDialogModel* owner, const std::string& text, const std::string& title,
                                 MsgIcon icon, MsgButtons buttons) = 0;
    // An error box that tells a file operation failed: the component's own
    // `text`, and `reason`, the file and the system's words for what went
    // wrong ("/w/a.sbs: Permission denied"). The reason belongs to this box
    // alone; a window system that has no place for it shows the box as any
    // other.
    virtual MsgAnswer FileErrorBox(const CDialogModel* owner, const std::string& text, const std::string& title,
                                   const std::string& reason) {
        (void)reason;
        return MessageBox(owner, text, title, MsgIcon::Error, MsgButtons::Ok);
    }
    // A box with no owner window that holds every window of the task until it
    // is answered (the importers' warnings, shown while no dialog may go on).
    // A window system without that distinction shows an ordinary box.
    virtual MsgAnswer TaskModalMessageBox(const std::string& text, const std::string& title, MsgIcon icon,
                                          MsgButtons buttons) {
        return MessageBox(nullptr, text, title, icon, buttons);
    }
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> FileDialog(const FileDialogRequest& request) = 0;

    virtual std::string GetClipboardText() = 0;
    virtual void SetClipboardText(const std::string& text) = 0;

    // A repeating timer: `tick` runs every `intervalMs` until StopTimer.
    virtual TimerId StartTimer(int intervalMs, std::function<void()> tick) = 0;
    virtual void StopTimer(TimerId id) = 0;

    virtual void ShowHelp(int topic) = 0;
    // A passing word on what the component just did, for the window's status
    // line (a typed value the page rewrote, and why). Nothing to answer; a
    // window system without a status line may drop it.
    virtual void ShowStatus(const std::string& text) { (void)text; }

    // Runs a modal dialog: returns when the user has closed it (the dialog model
    // records how). The desktop shows it; the headless services run a script.
    virtual void RunModal(CDialogModel& dialog) = 0;

    virtual LocalTime Now() = 0;
    // Milliseconds of a monotonic clock, for durations (tool-tip delays).
    virtual int64_t TickCount() = 0;
};

}  // namespace pulsebook
