#pragma once
// The Timing dock: the timing model (sheets/timing) of the Pin / Register
// Actions timetable and the absolute clocks, drawn as a timing diagram, and
// the Waveforms menu's commands, the component's VCD export and import.
//
// CTimingDiagram draws one model: a cycle axis, then one lane per signal,
// a one-bit signal as a high / low trace and a vector as bus segments with
// their values in hex. It only draws; it never builds a model.
//
// CTimingView holds the diagram in a scroll area, the zoom buttons and the
// model's notes. It follows the grids of the Pin / Register Actions and
// Clock pages of one panel: every change of their cells or structure starts
// a short timer, and the model is built again once the timer runs out, so a
// burst of edits (a paste, a load) is one rebuild. It lets go of the grids
// when the panel goes, which is before the component does.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sheet/grid.h"
#include "sheets/timing/timing_model.h"

class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;

namespace pulsebook {
class IUiServices;
struct CVcdImportOptions;
}

namespace pulsebook::desktop {

class CDesktopBench;
class CPanelView;

class CTimingDiagram : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinPixelsPerCycle = 1.0 / 256;
    static constexpr double kMaxPixelsPerCycle = 64;

    explicit CTimingDiagram(QWidget* parent = nullptr);

    // A model with a window of another length is shown whole; one of the same
    // length keeps the zoom.
    void SetModel(CTimingModel model);
    const CTimingModel& Model() const { return model_; }
    // Every value change of every signal shown.
    size_t ChangeCount() const;

    double PixelsPerCycle() const { return pixelsPerCycle_; }
    void SetPixelsPerCycle(double ppc);
    void ZoomIn() { SetPixelsPerCycle(pixelsPerCycle_ * 2); }
    void ZoomOut() { SetPixelsPerCycle(pixelsPerCycle_ / 2); }

    // Where things are drawn, for the tests and the tooltips.
    QRect LaneRect(int lane) const;
    int XOfCycle(uint64_t cycle) const;
    int LabelWidth() const { return labelWidth_; }

    // A signal's value as a lane writes it: hex for a vector ("x" for a digit
    // with an unknown bit), the bit itself for one bit.
    static QString ValueText(const CTimingSignal& signal, const std::string& bits);

    QSize sizeHint() const override;

Q_SIGNALS:
    void zoomChanged(double pixelsPerCycle);
    // A Ctrl+wheel zoom: scrolling by `by` pixels keeps the cycle under the pointer there.
    void zoomAnchored(int by);

protected:
    void paintEvent(QPaintEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool event(QEvent* e) override;

private:
    void Relayout();
    void PaintAxis(class QPainter& p, const QRect& exposed) const;
    void PaintLane(QPainter& p, int lane, const QRect& exposed) const;
    // The change in force at the first cycle drawn, and the end of the changes drawn.
    std::pair<size_t, size_t> VisibleChanges(const CTimingSignal& s, const QRect& exposed) const;
    uint64_t CycleAtX(int x) const;

    CTimingModel model_;
    double pixelsPerCycle_ = 8;
    int labelWidth_ = 80;
};

class CTimingView : public QWidget, private IGridObserver {
    Q_OBJECT
public:
    // How long edits are gathered before the model is built again.
    static constexpr int kRebuildDelayMs = 120;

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
    CTimingDiagram* Diagram() const { return diagram_; }
    QLabel* Notes() const { return notes_; }
    QScrollArea* ScrollArea() const { return scroll_; }
    QToolButton* ZoomInButton() const { return zoomIn_; }
    QToolButton* ZoomOutButton() const { return zoomOut_; }
    bool RebuildPending() const { return timer_.isActive(); }
    int RebuildCount() const { return rebuilds_; }

private:
    void GridChanged(const CGrid& grid, const CGridChange& change) override;
    void LetGo();
    void ShowNotes();
    void ShowZoom();
    QString DumpFolder() const;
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
};

}  // namespace pulsebook::desktop
