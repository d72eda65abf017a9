#pragma once
// CSimulatorView: what the bench host's simulator holds, for the user to see:
// the applied testbench, the attached KDX file (its path and text) and the
// one-shot testbenches appended by fires, each with the time it was fired.
#include <QDateTime>
#include <QWidget>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;

namespace pulsebook {
class CBenchHost;
}

namespace pulsebook::desktop {

class CSimulatorView : public QWidget {
    Q_OBJECT
public:
    explicit CSimulatorView(QWidget* parent = nullptr);

    // Shows what `host` holds now (called after every call the simulator recorded).
    void Refresh(const CBenchHost& host);
    // A testbench appended at `when`.
    void AddFired(const QDateTime& when, const QString& text);

    QPlainTextEdit* AppliedText() const { return applied_; }
    QLabel* AttachedPath() const { return attachedPath_; }
    QPlainTextEdit* AttachedText() const { return attachedText_; }
    QListWidget* FiredList() const { return fired_; }
    QPlainTextEdit* FiredText() const { return firedText_; }
    QTabWidget* Tabs() const { return tabs_; }

private:
    QTabWidget* tabs_;
    QPlainTextEdit* applied_;
    QLabel* attachedPath_;
    QPlainTextEdit* attachedText_;
    QListWidget* fired_;
    QPlainTextEdit* firedText_;
    std::vector<QString> firedTexts_;
    QString shownBuffer_, shownFile_;
};

}  // namespace pulsebook::desktop
