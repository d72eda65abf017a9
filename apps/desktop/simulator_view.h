#pragma once
// CSimulatorView: what the simulator holds, for the user to see: the applied
// testbench, the attached KDX file (its path and text), the one-shot
// testbenches appended by fires, each with the time it was fired, and the
// run: Run / Pause / Step / Reset, the current cycle and the report lines
// with their cycles.
#include <QDateTime>
#include <QWidget>

#include "component/vcd_waveforms.h"
#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace pulsebook {
class CBenchHost;
class CSimStimCtrl;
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
    // The run tab drives `simulator` (which outlives the view); `cyclePs` is
    // the device's cycle time, for the reports' times.
    void AttachRun(CSimStimCtrl& simulator, std::optional<uint64_t> cyclePs);
    // The run's controls, as the buttons do them.
    void RunClicked();
    void PauseClicked();
    void StepClicked();
    void ResetClicked();

    QPlainTextEdit* AppliedText() const { return applied_; }
    QLabel* AttachedPath() const { return attachedPath_; }
    QPlainTextEdit* AttachedText() const { return attachedText_; }
    QListWidget* FiredList() const { return fired_; }
    QPlainTextEdit* FiredText() const { return firedText_; }
    QTabWidget* Tabs() const { return tabs_; }
    QListWidget* ReportList() const { return reports_; }
    QLabel* CycleLabel() const { return cycle_; }
    QPushButton* RunButton() const { return run_; }
    QPushButton* PauseButton() const { return pause_; }
    QPushButton* StepButton() const { return step_; }
    QPushButton* ResetButton() const { return reset_; }
    bool Running() const;
    // A new testbench was attached: the run starts again, its reports and waveforms with it.
    void RunRestarted();
    // What the run drove so far, up to the current cycle, as a timing model.
    CTimingModel RunModel() const;

Q_SIGNALS:
    // The run moved on, or started again.
    void runChanged();

public:

private:
    QTabWidget* tabs_;
    QPlainTextEdit* applied_;
    QLabel* attachedPath_;
    QPlainTextEdit* attachedText_;
    QListWidget* fired_;
    QPlainTextEdit* firedText_;
    std::vector<QString> firedTexts_;
    QString shownBuffer_, shownFile_;

    void RunSome();
    void ShowCycle();
    CSimStimCtrl* simulator_ = nullptr;
    std::optional<uint64_t> cyclePs_;
    QListWidget* reports_;
    QLabel* cycle_;
    QPushButton *run_, *pause_, *step_, *reset_;
    QTimer* timer_;
    CRunWaveforms waveforms_;
};

}  // namespace pulsebook::desktop
