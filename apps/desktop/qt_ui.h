#pragma once
// CQtUi: the UI services on Qt. Message boxes and file dialogs are Qt's own
// widgets, owned by the window that shows the component's dialog model; the
// clipboard is the system's; timers are QTimers; help opens the help window;
// a modal dialog model is shown in a QDialog laid out from the model.
//
// Tests answer dialogs through the hooks: each is called once the dialog is
// open, from the dialog's own event loop, and may work the dialog as a user
// would (choose a file and accept, press a button).
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>

#include "platform/ui/ui_services.h"

class QFileDialog;
class QMessageBox;
class QDialog;
class QTimer;
class QWidget;

namespace pulsebook::desktop {

class CHelpWindow;

class CQtUi : public QObject, public IUiServices {
    Q_OBJECT
public:
    explicit CQtUi(QObject* parent = nullptr);
    ~CQtUi() override;

    // The widget that shows a dialog model (the owner of a message box); null
    // when none does. Without one, boxes belong to `fallbackParent`.
    std::function<QWidget*(const CDialogModel*)> widgetOf;
    QPointer<QWidget> fallbackParent;
    // Where the help pages are (docs/help).
    void SetHelpFolder(const QString& folder) { helpFolder_ = folder; }
    const QString& HelpFolder() const { return helpFolder_; }
    CHelpWindow* HelpWindow() const { return help_; }

    // Test hooks, run with each dialog once it is shown.
    std::function<void(QFileDialog&)> onFileDialog;
    std::function<void(QMessageBox&)> onMessageBox;
    std::function<void(QDialog&)> onModal;

    MsgAnswer MessageBox(const CDialogModel* owner, const std::string& text, const std::string& title, MsgIcon icon,
                         MsgButtons buttons) override;
    std::optional<std::string> FileDialog(const FileDialogRequest& request) override;
    std::string GetClipboardText() override;
    void SetClipboardText(const std::string& text) override;
    TimerId StartTimer(int intervalMs, std::function<void()> tick) override;
    void StopTimer(TimerId id) override;
    void ShowHelp(int topic) override;
    // Raises statusShown: the window puts the text in its status bar.
    void ShowStatus(const std::string& text) override;
    void RunModal(CDialogModel& dialog) override;
    LocalTime Now() override;
    int64_t TickCount() override;

    // The Qt name filter of a request's filter: its description, with a
    // pattern of "*.*" (any file) written as "*" so files without a dot show.
    static QString NameFilter(const FileFilter& filter);

Q_SIGNALS:
    void statusShown(const QString& text);

private:
    QWidget* OwnerWidget(const CDialogModel* owner) const;
    QWidget* ActiveParent() const;

    std::map<TimerId, QTimer*> timers_;
    TimerId nextTimer_ = 1;
    QString helpFolder_;
    QPointer<CHelpWindow> help_;
};

}  // namespace pulsebook::desktop
