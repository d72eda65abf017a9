#pragma once
// The Timing dock: the timing model (sheets/timing) of the Pin / Register
// Actions timetable and the absolute clocks, drawn as a timing diagram, and
// the Waveforms menu's commands, the component's VCD export and import.
//
// CTimingDiagram draws one model: an axis (in the device's time when it gives
// a cycle time, else in cycles), then one lane per signal,
// a one-bit signal as a high / low trace and a vector as bus segments with
// their values in hex; after them, for a run, one lane per process with a
// mark at each of its reports (a trigger's marks say when it fired) or, for a
// process the run could not start, what the run said about it; and a cursor
// at the cycle the run has reached, with what lies past it veiled. The user's
// two cursors A and B are its own: a click puts A at the cycle under the
// pointer, a Shift+click puts B there; a press that moves drags the view
// (dragged), the wheel zooms at the pointer. It only draws; it never builds
// a model.
//
// CTimingView holds the diagram in a scroll area, the zoom buttons, the
// "Cycles" box, the cursors' read-out and the model's notes, and shows either
// the preview from the pages or the run. The preview's length is the Cycles
// box's (a number of cycles or a time on the device's cycle), else as long as
// the stimulus needs: for one that runs on, kPeriodsShown periods of its
// slowest process. Waveforms > Export VCD writes the same length. The notes
// list what the preview leaves out.
// For the preview it follows the grids of the Pin / Register Actions and
// Clock pages of one panel (and those of the pages its notes list as left
// out: Asynch, Advanced, Register Injection): every change of their cells or structure, and of
// their other controls (the Repeat box, its delay), starts a short timer, and the model is built again once the timer
// runs out, so a burst of edits (a paste, a load) is one rebuild. It lets go of the grids when the panel goes, which is
// before the component does. For the run it gathers the run's value changes as they come (ShowRun after each slice)
// into the same kind of model; a new testbench turns the dock to the run.
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "component/vcd_waveforms.h"

#include "sheet/grid.h"
#include "sheets/timing/timing_model.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QToolButton;

namespace pulsebook {
class CRunSession;
class IStimPage;
class IUiServices;
struct CVcdImportOptions;
}  // namespace pulsebook

namespace pulsebook::desktop {

class CDesktopBench;
class CPanelView;

// A process of a run: the cycles of its reports, or what kept it from running.
struct CTimingProcessLane {
    QString name;
    std::vector<uint64_t> marks;
    QString notice;
    bool trigger = false;  // an Advanced trigger: its marks say when it fired (and reported)
};

class CTimingDiagram : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinPixelsPerCycle = 1.0 / 1048576;
    static constexpr double kMaxPixelsPerCycle = 64;

    explicit CTimingDiagram(QWidget* parent = nullptr);

    // A model with a window of another length is shown whole; one of the same
    // length keeps the zoom.
    void SetModel(CTimingModel model);
    const CTimingModel& Model() const { return model_; }
    // Drawn after the model's signals; none for a preview.
    void SetProcessLanes(std::vector<CTimingProcessLane> lanes);
    const std::vector<CTimingProcessLane>& ProcessLanes() const { return processLanes_; }
    // The cycle the run has reached; none for a preview.
    void SetCursor(std::optional<uint64_t> cycle);
    std::optional<uint64_t> Cursor() const { return cursor_; }
    // The user's cursors: 0 is A, 1 is B.
    void SetMarker(int which, std::optional<uint64_t> cycle);
    std::optional<uint64_t> Marker(int which) const { return markers_[which & 1]; }
    // The device's instruction cycle: the axis counts time in its units; none: cycles.
    void SetCyclePs(std::optional<uint64_t> cyclePs);
    // The left edge of what the view shows: the lanes' names are drawn there.
    void SetVisibleLeft(int x);
    // The axis's major ticks between the x positions given: where, and what each says.
    std::vector<std::pair<int, QString>> AxisTicks(int fromX, int toX) const;
    int LaneCount() const { return static_cast<int>(model_.signals.size() + processLanes_.size()); }
    // Every value change of every signal shown.
    size_t ChangeCount() const;

    double PixelsPerCycle() const { return pixelsPerCycle_; }
    void SetPixelsPerCycle(double ppc);
    void ZoomIn() { SetPixelsPerCycle(pixelsPerCycle_ * 2); }
    void ZoomOut() { SetPixelsPerCycle(pixelsPerCycle_ / 2); }

    // Where things are drawn, for the tests and the tooltips.
    QRect LaneRect(int lane) const;
    int XOfCycle(uint64_t cycle) const;
    uint64_t CycleAtX(int x) const;
    int LabelWidth() const { return labelWidth_; }

    // A signal's value as a lane writes it: hex for a vector ("x" for a digit
    // with an unknown bit), the bit itself for one bit.
    static QString ValueText(const CTimingSignal& signal, const std::string& bits);

    QSize sizeHint() const override;

Q_SIGNALS:
    void zoomChanged(double pixelsPerCycle);
    // A wheel zoom: scrolling by `by` pixels keeps the cycle under the pointer there.
    void zoomAnchored(int by);
    // A press that moved: the view is to scroll by `by` pixels (the content follows the pointer).
    void dragged(QPoint by);
    void markersChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void Relayout();
    void PaintAxis(class QPainter& p, const QRect& exposed) const;
    void PaintLane(QPainter& p, int lane, const QRect& exposed) const;
    void PaintProcessLane(QPainter& p, int lane, const QRect& exposed) const;
    void PaintCursor(QPainter& p) const;
    void PaintMarkers(QPainter& p) const;
    void PaintLabels(QPainter& p) const;
    // The change in force at the first cycle drawn, and the end of the changes drawn.
    std::pair<size_t, size_t> VisibleChanges(const CTimingSignal& s, const QRect& exposed) const;

    CTimingModel model_;
    std::vector<CTimingProcessLane> processLanes_;
    std::optional<uint64_t> cursor_;
    std::optional<uint64_t> markers_[2];
    std::optional<uint64_t> cyclePs_;
    int visibleLeft_ = 0;
    // A left press: where it was (in global coordinates, as the view scrolls under it), and whether it moved.
    std::optional<QPoint> pressAt_;
    QPoint lastDrag_;
    bool dragging_ = false;
    double pixelsPerCycle_ = 8;
    int labelWidth_ = 80;
};

class CTimingView : public QWidget, private IGridObserver {
    Q_OBJECT
public:
    // How long edits are gathered before the model is built again.
    static constexpr int kRebuildDelayMs = 120;
    // How often a running run is drawn again.
    static constexpr int kRunDrawIntervalMs = 100;
    // Periods of the slowest free-running process the preview shows when no length is asked for.
    static constexpr unsigned kPeriodsShown = 4;

    // `bench` and `ui` outlive the view; `output` writes one line to the Output dock.
    CTimingView(CDesktopBench& bench, IUiServices& ui, std::function<void(const QString&)> output,
                QWidget* parent = nullptr);
    ~CTimingView() override;

    // Follows the pages of the component shown in `panel` (and builds the model now).
    void Follow(CPanelView* panel);
    // Adds the Waveforms commands to `menu`.
    void FillMenu(QMenu* menu);

    // The Waveforms commands: a file dialog, then the component's export or
    // import; the import with names first asks which device signal each of
    // the dump's variables stands for.
    void ExportVcd();
    void ImportVcd();
    void ImportVcdWithNames();

    // Builds the model of the stimulus now (the timer's job, or after an import).
    void Rebuild();
    // What the dock shows: the preview from the pages, or the run.
    enum class ESource { Pages, Run };
    ESource Source() const { return source_; }
    void SetSource(ESource source);
    // The run changed (a slice, a step, a new testbench): the dock shows it
    // when it shows the run, and turns to the run when a testbench was taken.
    void ShowRun();
    QComboBox* SourceBox() const { return sourceBox_; }
    CTimingDiagram* Diagram() const { return diagram_; }
    QLabel* Notes() const { return notes_; }
    QScrollArea* ScrollArea() const { return scroll_; }
    QToolButton* ZoomInButton() const { return zoomIn_; }
    QToolButton* ZoomOutButton() const { return zoomOut_; }
    QLineEdit* CyclesBox() const { return cycles_; }
    QLabel* Readout() const { return readout_; }
    // The length asked for in the Cycles box; none: as long as the stimulus needs.
    std::optional<uint64_t> RequestedCycles() const { return requested_; }
    bool RebuildPending() const { return timer_.isActive(); }
    int RebuildCount() const { return rebuilds_; }

private:
    void GridChanged(const CGrid& grid, const CGridChange& change) override;
    void LetGo();
    void ShowNotes();
    void ShowZoom();
    void ShowReadout();
    // The length of the preview as it is drawn, for the export; none when there is no preview.
    std::optional<uint64_t> PreviewLength() const;
    void TakeCycles();
    // Every control of the followed pages that is no grid starts the timer when it changes.
    void FollowControls(CPanelView* panel, IStimPage* page);
    QString DumpFolder() const;
    void DrawRun();
    void FitRun();
    void resizeEvent(QResizeEvent* e) override;
    std::optional<std::string> ChooseDump();
    void RunImport(const std::string& text, CVcdImportOptions options);

    CDesktopBench& bench_;
    IUiServices& ui_;
    std::function<void(const QString&)> output_;
    QPointer<QObject> panel_;  // only as an object: in its destroyed signal it is no panel any more
    std::vector<CGrid*> grids_;
    QTimer timer_;
    int rebuilds_ = 0;
    QString lastDump_;
    CTimingDiagram* diagram_;
    QScrollArea* scroll_;
    QLabel* notes_;
    QLabel* zoomText_;
    QToolButton* zoomIn_;
    QToolButton* zoomOut_;
    QLineEdit* cycles_;
    QLabel* readout_;
    std::optional<uint64_t> requested_;
    QString cyclesError_;
    QComboBox* sourceBox_;
    ESource source_ = ESource::Pages;
    // The run as gathered so far, from this record of the run (its epoch).
    CRunWaveforms waveforms_;
    std::vector<std::string> triggers_;  // the Advanced triggers' processes of the testbench taken
    uint64_t runEpoch_ = UINT64_MAX;
    size_t runChanges_ = 0;
    uint64_t runVersion_ = UINT64_MAX;
    QElapsedTimer sinceDrawn_;
    bool runFitted_ = false;  // the run's zoom is the one that fits it to the dock (not the user's)
    bool fitting_ = false;
};

}  // namespace pulsebook::desktop
