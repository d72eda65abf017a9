#pragma once
// CSimulatorView: what the simulator holds and what its run says, for the
// user to see: the applied testbench, the attached KDX file (its path and
// text), the one-shot testbenches appended by fires with when and at which
// cycle each was fired, and the run itself: its Run / Pause / Step / Reset
// controls, the cycle it has reached, the cycle a run goes to, and the lines
// it reported with their cycles.
//
// A run goes in slices on a timer, so the window stays responsive while it
// runs; runChanged() follows every slice and every request that changed the
// run.
//
// With a firmware loaded the run is free-running: each slice runs the
// firmware by cycles for a few milliseconds at most (or, at a chosen speed,
// as many cycles as that much real time holds), Step runs one instruction,
// and a second line shows the firmware, its PC with the code symbol it lies
// in, the speed asked for and the speed the run reaches. A firmware that
// crashed or sleeps for good stops the run with the simulator's words.
#include <QAbstractTableModel>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListView;
class QPlainTextEdit;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QToolButton;

class QComboBox;

namespace pulsebook {
class CBenchHost;
class CRunSession;
class CSimStimCtrl;
}  // namespace pulsebook

namespace pulsebook::desktop {

class CFirmwareRun;

// The run's lines as a table: cycle, time, process, text. Rows only ever
// come at the end while one record lasts; a new record is a model reset.
class CRunLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kCycle, kTime, kProcess, kText, kColumns };
    explicit CRunLinesModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Follows the session's record as it is now.
    void Sync(const CRunSession* run, std::optional<uint64_t> cyclePs);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const CRunSession* run_ = nullptr;
    std::optional<uint64_t> cyclePs_;
    uint64_t epoch_ = 0;
    int rows_ = 0;
};

class CSimulatorView : public QWidget {
    Q_OBJECT
public:
    // How often a running run takes its next slice.
    static constexpr int kSliceIntervalMs = 10;
    // The wall time a free-running slice takes at most, so the window paints between slices.
    static constexpr int kSliceBudgetMs = 8;
    // The speeds a free-running run can go at, as fractions of real time; 0: as fast as it can.
    static constexpr double kSpeeds[] = {0, 1, 0.1, 0.01};

    explicit CSimulatorView(QWidget* parent = nullptr);

    // The run the controls drive; `run` outlives the view or is set to null first.
    void SetRun(CRunSession* run, std::optional<uint64_t> cyclePs);
    // The firmware and the controller whose target runs it; both outlive the view.
    void SetFirmware(const CFirmwareRun* firmware, CSimStimCtrl* ctrl);
    // Shows what `host` holds now (called after every call the simulator took).
    void Refresh(const CBenchHost& host);
    // A testbench appended at `when`, at the run's `cycle`.
    void AddFired(const QDateTime& when, uint64_t cycle, const QString& text);

    // The run's controls, as a user presses them.
    void Run();
    void Pause();
    void Step();
    void Reset();
    // Shows the run as it is now (after a request made elsewhere, an Apply, a Fire).
    void ShowRun();
    bool Running() const { return sliceTimer_.isActive(); }

    QPlainTextEdit* AppliedText() const { return applied_; }
    QLabel* AttachedPath() const { return attachedPath_; }
    QPlainTextEdit* AttachedText() const { return attachedText_; }
    QListWidget* FiredList() const { return fired_; }
    QPlainTextEdit* FiredText() const { return firedText_; }
    QTabWidget* Tabs() const { return tabs_; }
    QToolButton* RunButton() const { return runButton_; }
    QToolButton* PauseButton() const { return pauseButton_; }
    QToolButton* StepButton() const { return stepButton_; }
    QToolButton* ResetButton() const { return resetButton_; }
    QLineEdit* LimitEdit() const { return limit_; }
    QLabel* CycleLabel() const { return cycle_; }
    QLabel* StateLabel() const { return state_; }
    QTableView* Reports() const { return reports_; }
    QLabel* FirmwareLabel() const { return firmware_; }
    QLabel* PcLabel() const { return pc_; }
    QComboBox* SpeedBox() const { return speedBox_; }
    QLabel* SpeedLabel() const { return speed_; }
    CRunLinesModel* ReportsModel() const { return lines_; }

Q_SIGNALS:
    void runChanged();

private:
    void Slice();
    void FreeSlice();
    // The firmware's line: its file, PC and symbol, its state; true when it stopped for good.
    bool ShowFirmware();
    // The cycle to run to from the edit; `showKept`: an edit that holds no number shows the run's again.
    void TakeLimit(bool showKept);

    CRunSession* run_ = nullptr;
    const CFirmwareRun* firmwareRun_ = nullptr;
    CSimStimCtrl* ctrl_ = nullptr;
    std::optional<uint64_t> cyclePs_;
    // The speed measured: cycles and wall time since the run went.
    QElapsedTimer runClock_, sliceClock_;
    uint64_t runFrom_ = 0;
    QWidget* firmwareBar_;
    QLabel* firmware_;
    QLabel* pc_;
    QComboBox* speedBox_;
    QLabel* speed_;
    QString firmwareState_;  // what the simulator says of the firmware's state; empty while it runs
    QTimer sliceTimer_;
    QTabWidget* tabs_;
    QPlainTextEdit* applied_;
    QStackedWidget* appliedStack_;
    QListView* appliedLines_;
    QLabel* attachedPath_;
    QPlainTextEdit* attachedText_;
    QListWidget* fired_;
    QPlainTextEdit* firedText_;
    QToolButton* runButton_;
    QToolButton* pauseButton_;
    QToolButton* stepButton_;
    QToolButton* resetButton_;
    QLineEdit* limit_;
    QLabel* cycle_;
    QLabel* state_;
    QTableView* reports_;
    CRunLinesModel* lines_;
    std::vector<QString> firedTexts_;
    QString shownFile_;
};

}  // namespace pulsebook::desktop
