// The UI services on Qt: each call shows Qt's own widget and answers with
// what the user did. Boxes and dialogs are modal to the window that shows the
// component (or the active window), and run their own event loop.
#include "apps/desktop/qt_ui.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "apps/desktop/dialog_view.h"
#include "apps/desktop/help_window.h"
#include "platform/ui/controls.h"

namespace pulsebook::desktop {

namespace {
// A question asked in the middle of a busy command (a file to open, a box)
// shows the ordinary pointer while it waits for the user.
struct CArrowWhileAsked {
    CArrowWhileAsked() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~CArrowWhileAsked() { QApplication::restoreOverrideCursor(); }
    CArrowWhileAsked(const CArrowWhileAsked&) = delete;
    CArrowWhileAsked& operator=(const CArrowWhileAsked&) = delete;
};
}  // namespace

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QMessageBox::Icon IconOf(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::None: return QMessageBox::NoIcon;
        case MsgIcon::Error: return QMessageBox::Critical;
        case MsgIcon::Exclamation: return QMessageBox::Warning;
        case MsgIcon::Information: return QMessageBox::Information;
        case MsgIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok: return QMessageBox::Ok;
        case MsgButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case MsgButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
        case MsgButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// A box closed without a button (the window manager's close) answers as
// Escape would: Cancel where there is one, No for a Yes/No question.
MsgAnswer AnswerOf(int button, MsgButtons buttons) {
    switch (button) {
        case QMessageBox::Ok: return MsgAnswer::Ok;
        case QMessageBox::Yes: return MsgAnswer::Yes;
        case QMessageBox::No: return MsgAnswer::No;
        case QMessageBox::Cancel: return MsgAnswer::Cancel;
        default: break;
    }
    switch (buttons) {
        case MsgButtons::Ok: return MsgAnswer::Ok;
        case MsgButtons::YesNo: return MsgAnswer::No;
        default: return MsgAnswer::Cancel;
    }
}

// The command of a dialog's Cancel button: Escape sends it, as dialog navigation does.
constexpr int kCancelCommand = 2;

// A modal dialog model's window: Escape and F1 go to the model, which decides.
class CModalDialog : public QDialog {
public:
    CModalDialog(CDialogModel& model, QWidget* parent) : QDialog(parent), model_(model) {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_F1) {
            model_.UserRequestHelp();
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            model_.SendCommand(kCancelCommand);  // a model that ends its run hides its window
            return;
        }
        QDialog::keyPressEvent(e);
    }

private:
    CDialogModel& model_;
};

const QElapsedTimer& Clock() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}

}  // namespace

CQtUi::CQtUi(QObject* parent) : QObject(parent) { Clock(); }

CQtUi::~CQtUi() {
    for (auto& [id, timer] : timers_) delete timer;
    delete help_;
}

QWidget* CQtUi::ActiveParent() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return fallbackParent;
}

QWidget* CQtUi::OwnerWidget(const CDialogModel* owner) const {
    // A modal dialog of the component is in front of its owner: a box asked
    // for meanwhile goes in front of the dialog.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (owner && widgetOf)
        if (QWidget* w = widgetOf(owner)) return w->window();
    return fallbackParent;
}

MsgAnswer CQtUi::MessageBox(const CDialogModel* owner, const std::string& text, const std::string& title, MsgIcon icon,
                            MsgButtons buttons) {
    QMessageBox box(IconOf(icon), Q(title), Q(text), ButtonsOf(buttons), OwnerWidget(owner));
    box.setWindowModality(Qt::WindowModal);
    if (onMessageBox) QTimer::singleShot(0, &box, [this, &box] { onMessageBox(box); });
    const CArrowWhileAsked arrow;
    const int button = box.exec();
    return AnswerOf(button, buttons);
}

QString CQtUi::NameFilter(const FileFilter& filter) {
    QString description = Q(filter.description);
    const QString pattern = Q(filter.pattern);
    if (pattern == "*.*") description.replace("(*.*)", "(*)");
    if (!description.contains('(')) description += " (" + (pattern == "*.*" ? QString("*") : pattern) + ")";
    return description;
}

std::optional<std::string> CQtUi::FileDialog(const FileDialogRequest& request) {
    QFileDialog dialog(ActiveParent());
    // Qt's own dialog everywhere: the same on every desktop, and one a test can answer.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(!request.title.empty() ? Q(request.title) : request.save ? tr("Save As") : tr("Open"));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save || !request.mustExist ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.askBeforeOverwrite);
    QStringList filters;
    for (const FileFilter& f : request.filters) filters << NameFilter(f);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    if (!request.defaultSuffix.empty()) dialog.setDefaultSuffix(Q(request.defaultSuffix));
    if (!request.initialFolder.empty()) dialog.setDirectory(Q(request.initialFolder));
    if (!request.initialFile.empty()) dialog.selectFile(Q(request.initialFile));
    dialog.resize(760, 460);  // room for the size, type and date columns
    if (onFileDialog) QTimer::singleShot(0, &dialog, [this, &dialog] { onFileDialog(dialog); });
    const CArrowWhileAsked arrow;
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.first().toStdString();
}

std::string CQtUi::GetClipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

void CQtUi::SetClipboardText(const std::string& text) { QGuiApplication::clipboard()->setText(Q(text)); }

TimerId CQtUi::StartTimer(int intervalMs, std::function<void()> tick) {
    const TimerId id = nextTimer_++;
    auto* timer = new QTimer(this);
    timer->setInterval(intervalMs > 0 ? intervalMs : 1);
    connect(timer, &QTimer::timeout, this, [tick = std::move(tick)] {
        const auto run = tick;  // the tick may stop its own timer
        run();
    });
    timers_[id] = timer;
    timer->start();
    return id;
}

void CQtUi::StopTimer(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater();  // it may be the timer whose tick is running
    timers_.erase(it);
}

void CQtUi::ShowStatus(const std::string& text) { Q_EMIT statusShown(QString::fromStdString(text)); }

void CQtUi::ShowHelp(int topic) {
    if (!help_) help_ = new CHelpWindow(helpFolder_);
    help_->ShowTopic(topic);
    help_->show();
    help_->raise();
}

void CQtUi::RunModal(CDialogModel& model) {
    CModalDialog dialog(model, ActiveParent());
    dialog.setWindowTitle(Q(model.Text()));
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new CDialogView(model, &dialog);
    layout->addWidget(view);
    // The model ends the run by hiding its window (OK, Cancel).
    connect(view, &CDialogView::modelHidden, &dialog, &QDialog::accept);
    if (onModal) QTimer::singleShot(0, &dialog, [this, &dialog] { onModal(dialog); });
    const CArrowWhileAsked arrow;
    dialog.exec();
}

LocalTime CQtUi::Now() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return LocalTime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

int64_t CQtUi::TickCount() { return Clock().elapsed(); }

}  // namespace pulsebook::desktop
