// The Timing dock and the Waveforms menu. The diagram paints only the stretch of
// its model that an update exposes: each lane finds the changes in that span
// by binary search, so a long window with many changes stays cheap to scroll.
// The view builds the model from the component's module whenever its timer
// runs out; the grids' change notices only start that timer.
#include "apps/desktop/timing_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "apps/desktop/desktop_bench.h"
#include "apps/desktop/panel_view.h"
#include "component/vcd_waveforms.h"
#include "core/finding.h"
#include "host/sim/run_session.h"
#include "platform/file_io.h"
#include "platform/ui/ui_services.h"

namespace pulsebook::desktop {

namespace {

// These heights and margins are shared by sizeHint, LaneRect and the paint methods, so a change
// here moves the drawing, the tool tip areas and the widget's size together.
constexpr int kAxisHeight = 30;
constexpr int kLaneHeight = 26;
constexpr int kLaneGap = 10;
constexpr int kRightMargin = 40;
constexpr int kBottomMargin = 8;
// Qt refuses widgets wider than this.
constexpr double kMaxWidth = 16'000'000;
// The width the first model's window is fitted into.
constexpr double kFitWidth = 900;

const QColor kTrace(20, 120, 40);
const QColor kBusLine(40, 80, 160);
const QColor kBusFill(222, 234, 252);
const QColor kUnknown(150, 150, 150);
const QColor kGridLine(0, 0, 0, 28);
const QColor kLaneShade(0, 0, 0, 10);
const QColor kMark(170, 90, 0);
const QColor kNotice(190, 60, 60);
const QColor kCursor(210, 30, 30);
// The veil is partly transparent (alpha 150 of 255), so the lanes past the run's cursor look paler
// but can still be read.
const QColor kVeil(255, 255, 255, 150);
const QColor kMarkers[2] = {QColor(30, 90, 200), QColor(140, 40, 170)};
// A press that moves less than this is a click.
constexpr int kDragSlop = 4;

// The time units an axis in time counts in, largest first, in picoseconds.
const std::pair<uint64_t, const char*> kTimeUnits[] = {
    {1'000'000'000'000, "s"}, {1'000'000'000, "ms"}, {1'000'000, "us"}, {1'000, "ns"}, {1, "ps"}};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A vector of width 8 gives "name[7:0]", and a vector of width 1 still gets "[0:0]"; only a signal
// that is no vector shows its bare name. Relayout measures this same text, so the label column
// fits what PaintLabels draws.
QString LabelOf(const CTimingSignal& s) {
    QString label = Q(s.name);
    if (s.vector) label += QString("[%1:0]").arg(s.width - 1);
    return label;
}

// A step of 1, 2 or 5 times a power of ten that puts at least `minPixels` between ticks.
uint64_t TickStep(double ppc, double minPixels) {
    // Tries 1, 2, 5, 10, 20, 50 and so on until the step is wide enough. With 0.9 pixels per unit
    // and a minimum of 70, 50 gives 45 pixels and is refused, while 100 gives 90 and is returned.
    for (uint64_t decade = 1;; decade *= 10) {
        for (uint64_t m : {1, 2, 5})
            if (static_cast<double>(decade * m) * ppc >= minPixels) return decade * m;
        // Ends the search before another multiplication by ten could overflow: the last decade
        // tried is 10^18, and five times that still fits in 64 bits. A scale too small for any
        // step therefore gets 10^18 instead of an endless loop.
        if (decade > UINT64_MAX / 100) return decade;
    }
}

}  // namespace

// ---------------------------------------------------------------- diagram

CTimingDiagram::CTimingDiagram(QWidget* parent) : QWidget(parent) {
    setObjectName("timingDiagram");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setMouseTracking(true);
    // Sets the label width and the size before there is a model, since every conversion between
    // pixels and cycles starts from labelWidth_.
    Relayout();
}

// A rebuild whose window has the same number of cycles keeps the user's zoom; only a new length is
// fitted again. A model of 9000 cycles asks for 900 / 9000 = 0.1 pixels per cycle. An empty model
// leaves the zoom as it is, and the next one with cycles is fitted because its count differs from
// 0.
void CTimingDiagram::SetModel(CTimingModel model) {
    const uint64_t before = model_.cycles;
    model_ = std::move(model);
    if (model_.cycles != before && model_.cycles > 0) {
        // Zero can't come out of the clamp, so SetPixelsPerCycle doesn't take the new zoom for the
        // old one and return early. It always lays out again and sends zoomChanged, even where the
        // fitted zoom happens to equal the previous one.
        pixelsPerCycle_ = 0;  // SetPixelsPerCycle clamps it to what fits
        SetPixelsPerCycle(kFitWidth / static_cast<double>(model_.cycles));
    }
    // Needed even when the zoom step above has laid out already or was skipped: names and the
    // number of lanes can change while the window's length stays the same.
    Relayout();
    update();
}

void CTimingDiagram::SetProcessLanes(std::vector<CTimingProcessLane> lanes) {
    processLanes_ = std::move(lanes);
    Relayout();
    update();
}

void CTimingDiagram::SetCursor(std::optional<uint64_t> cycle) {
    if (cycle == cursor_) return;
    cursor_ = cycle;
    update();
}

// Marker 0 is A and marker 1 is B; the mask keeps any other number inside the two-element array.
// The signal goes out only on a real change, and the view's read-out is refreshed by it.
void CTimingDiagram::SetMarker(int which, std::optional<uint64_t> cycle) {
    if (markers_[which & 1] == cycle) return;
    markers_[which & 1] = cycle;
    update();
    Q_EMIT markersChanged();
}

void CTimingDiagram::SetCyclePs(std::optional<uint64_t> cyclePs) {
    // A cycle time of zero counts as none, because AxisTicks divides by it. An empty optional does
    // not compare equal to 0, so it passes through as it is.
    if (cyclePs == 0) cyclePs.reset();
    if (cyclePs == cyclePs_) return;
    cyclePs_ = cyclePs;
    update();
}

std::vector<std::pair<int, QString>> CTimingDiagram::AxisTicks(int fromX, int toX) const {
    // The axis counts in base units: picoseconds on a device with a cycle time, else cycles.
    const double perCycle = cyclePs_ ? static_cast<double>(*cyclePs_) : 1.0;
    // The step is chosen in base units, at least 70 pixels apart. With a cycle of 1,000,000 ps
    // drawn 0.09 pixels wide, a picosecond is 9e-8 pixels: 500,000,000 ps would take 45 pixels, so
    // the step becomes 1,000,000,000 ps, or 90 pixels.
    const uint64_t step = TickStep(pixelsPerCycle_ / perCycle, 70);
    const char* unitName = "";
    uint64_t unit = 1;
    // Takes the largest unit that is not above the step. The step is 1, 2 or 5 times a power of
    // ten, so it divides by the unit without a remainder: a step of 500,000,000 ps is labelled in
    // "us" and counts 500, 1000, 1500.
    if (cyclePs_)
        for (auto [scale, name] : kTimeUnits)
            if (scale <= step) {
                unit = scale;
                unitName = name;
                break;
            }
    const double end = static_cast<double>(model_.cycles) * perCycle;
    const double first = std::max(0.0, static_cast<double>(CycleAtX(fromX)) * perCycle);
    std::vector<std::pair<int, QString>> ticks;
    // Starts at the multiple at or before the left edge and skips it below if it lies too far
    // left. Each position is worked out from n itself, not by adding steps up, so rounding errors
    // do not pile up along a long axis.
    for (double n = std::floor(first / static_cast<double>(step)); n * static_cast<double>(step) <= end; n += 1) {
        const double base = n * static_cast<double>(step);
        const int x = labelWidth_ + static_cast<int>(std::lround(base / perCycle * pixelsPerCycle_));
        if (x > toX) break;
        if (x < fromX) continue;
        const uint64_t value = static_cast<uint64_t>(n) * (step / unit);
        ticks.emplace_back(x, cyclePs_ ? QString("%1 %2").arg(value).arg(unitName) : QString::number(value));
    }
    return ticks;
}

size_t CTimingDiagram::ChangeCount() const {
    size_t n = 0;
    for (const CTimingSignal& s : model_.signals) n += s.changes.size();
    return n;
}

void CTimingDiagram::SetPixelsPerCycle(double ppc) {
    // Never narrower than a glance's width, never wider than Qt allows.
    double low = kMinPixelsPerCycle, high = kMaxPixelsPerCycle;
    // With a window, both limits depend on its length. The ceiling keeps the lanes within the
    // width Qt accepts, which also keeps the pixel positions of the window's cycles well inside an
    // int.
    if (model_.cycles > 0) {
        const double cycles = static_cast<double>(model_.cycles);
        // A window too long for the usual floor (a run to a far cycle) is drawn as wide as Qt allows.
        high = std::min(high, kMaxWidth / cycles);
        // The floor is raised so that a window is not squeezed below about 200 pixels, or below
        // one pixel per cycle if it is shorter than 200 cycles: 1000 cycles need at least 0.2. It
        // is then held at or under the ceiling, because std::clamp needs low <= high.
        low = std::min(high, std::max(low, std::min(1.0, 200.0 / cycles)));
    }
    ppc = std::clamp(ppc, low, high);
    // Zooming further at a limit gives the same clamped value and stops here, without a new layout
    // or a signal.
    if (ppc == pixelsPerCycle_) return;
    pixelsPerCycle_ = ppc;
    Relayout();
    update();
    Q_EMIT zoomChanged(pixelsPerCycle_);
}

// Must run after each change of the names, lanes, window or zoom. The label width comes first
// because sizeHint works out the total width through XOfCycle, which starts at labelWidth_. The
// widget sets its own size here, as the scroll area is told not to resize it.
void CTimingDiagram::Relayout() {
    const QFontMetrics fm(font());
    int widest = fm.horizontalAdvance("cycle");
    for (const CTimingSignal& s : model_.signals) widest = std::max(widest, fm.horizontalAdvance(LabelOf(s)));
    for (const CTimingProcessLane& l : processLanes_) widest = std::max(widest, fm.horizontalAdvance(l.name));
    labelWidth_ = widest + 24;
    resize(sizeHint());
}

QSize CTimingDiagram::sizeHint() const {
    const int lanes = LaneCount();
    const int width = XOfCycle(model_.cycles) + kRightMargin;
    // Each lane takes 26 + 10 = 36 pixels, so three lanes make 30 + 108 + 10 + 8 = 156 pixels of
    // height.
    return {width, kAxisHeight + lanes * (kLaneHeight + kLaneGap) + kLaneGap + kBottomMargin};
}

// Lanes are numbered through both lists, signals first and process lanes after them. Lane 0 starts
// at 30 + 10 = 40 and lane 1 at 76. The rectangle covers the waveform only; callers that also want
// the name widen it to the left by labelWidth_.
QRect CTimingDiagram::LaneRect(int lane) const {
    const int top = kAxisHeight + kLaneGap + lane * (kLaneHeight + kLaneGap);
    return {labelWidth_, top, XOfCycle(model_.cycles) - labelWidth_, kLaneHeight};
}

int CTimingDiagram::XOfCycle(uint64_t cycle) const {
    return labelWidth_ + static_cast<int>(std::lround(static_cast<double>(cycle) * pixelsPerCycle_));
}

// Rounds down where XOfCycle rounds to the nearest pixel, so going there and back can lose a
// cycle: at 0.9 pixels per cycle, cycle 6 is drawn at offset 5, and offset 5 reads back as cycle
// 5. Positions in the label column count as cycle 0.
uint64_t CTimingDiagram::CycleAtX(int x) const {
    if (x <= labelWidth_) return 0;
    return static_cast<uint64_t>(static_cast<double>(x - labelWidth_) / pixelsPerCycle_);
}

QString CTimingDiagram::ValueText(const CTimingSignal& signal, const std::string& bits) {
    if (!signal.vector) return Q(bits);
    // Zeros are added on the left until the length is a multiple of four, so digits are grouped
    // from the lowest bit. "101101" becomes "00101101" and reads 2D; a length that is already a
    // multiple of four gets no padding.
    std::string padded(static_cast<size_t>((4 - bits.size() % 4) % 4), '0');
    padded += bits;
    QString text;
    for (size_t i = 0; i < padded.size(); i += 4) {
        const std::string_view nibble(padded.data() + i, 4);
        // One bit that is neither 0 nor 1 makes its whole hex digit an x, while the other digits
        // stay readable: "1x0110" is padded to "001x0110" and shown as "x6".
        if (nibble.find_first_not_of("01") != std::string_view::npos) {
            text += 'x';
            continue;
        }
        int v = 0;
        for (char c : nibble) v = v * 2 + (c == '1');
        text += QChar("0123456789ABCDEF"[v]);
    }
    return text;
}

// Returns a half-open range of indexes and relies on the changes being sorted by cycle. The range
// begins with the change already in force at the left edge and takes in one more past the right
// edge. With changes at 0, 10, 20 and 30 and cycles 12 to 18 exposed, it is {1, 3}, the changes at
// 10 and 20.
std::pair<size_t, size_t> CTimingDiagram::VisibleChanges(const CTimingSignal& s, const QRect& exposed) const {
    const uint64_t from = CycleAtX(exposed.left());
    const uint64_t to = CycleAtX(exposed.right()) + 1;
    const auto byCycle = [](uint64_t c, const CTimingChange& ch) { return c < ch.cycle; };
    auto first = std::upper_bound(s.changes.begin(), s.changes.end(), from, byCycle);
    // Steps back to the change that set the value at the left edge; without it, a long segment
    // that began off screen would not be painted. If nothing changed by then, the range starts at
    // the first change.
    if (first != s.changes.begin()) --first;
    auto last = std::upper_bound(first, s.changes.end(), to, byCycle);
    if (last != s.changes.end()) ++last;
    return {static_cast<size_t>(first - s.changes.begin()), static_cast<size_t>(last - s.changes.begin())};
}

void CTimingDiagram::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QRect exposed = e->rect();
    // Without lanes there is no axis either, only a sentence: one for a model that failed, whose
    // reason is in the notes, and one for a model in which nothing is driven.
    if (LaneCount() == 0) {
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(rect().adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   model_.error.empty() ? tr("Nothing drives a signal: no lane to draw.")
                                        : tr("No timing diagram (see the notes below)."));
        return;
    }
    PaintAxis(p, exposed);
    const int signalLanes = static_cast<int>(model_.signals.size());
    for (int lane = 0; lane < LaneCount(); ++lane) {
        // The lane's rectangle is grown by the name column, the right margin and half the gap
        // above and below, so a lane counts as exposed when any part of its shaded row is.
        const QRect r = LaneRect(lane).adjusted(-labelWidth_, -kLaneGap / 2, kRightMargin, kLaneGap / 2);
        if (!r.intersects(exposed)) continue;
        if (lane < signalLanes)
            PaintLane(p, lane, exposed);
        else
            PaintProcessLane(p, lane, exposed);
    }
    // The order of these three matters. The cursor's veil goes over the lanes, the markers go over
    // the veil so they keep their colour, and the names come last because they must cover whatever
    // is scrolled under them.
    PaintCursor(p);
    PaintMarkers(p);
    PaintLabels(p);
}

// The names stay at the left of what is shown, over whatever is scrolled under them.
void CTimingDiagram::PaintLabels(QPainter& p) const {
    const int left = visibleLeft_;
    // An opaque fill hides the waveforms scrolled under the names. It also hides the shading of
    // every second row, which is why the loop below paints that again for this column.
    p.fillRect(QRect(left, 0, labelWidth_, height()), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Text));
    p.drawText(QRect(left, 0, labelWidth_ - 10, kAxisHeight - 4), Qt::AlignRight | Qt::AlignBottom,
               cyclePs_ ? tr("time") : tr("cycle"));
    const int signalLanes = static_cast<int>(model_.signals.size());
    QFont italic = font();
    italic.setItalic(true);
    for (int lane = 0; lane < LaneCount(); ++lane) {
        const QRect r = LaneRect(lane);
        if (lane % 2 == 0)
            p.fillRect(QRect(left, r.top() - kLaneGap / 2, labelWidth_, kLaneHeight + kLaneGap), kLaneShade);
        const bool process = lane >= signalLanes;
        p.setFont(process ? italic : font());
        p.drawText(QRect(left + 8, r.top(), labelWidth_ - 18, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                   process ? processLanes_[static_cast<size_t>(lane - signalLanes)].name
                           : LabelOf(model_.signals[static_cast<size_t>(lane)]));
    }
    p.setFont(font());
    p.setPen(kGridLine);
    p.drawLine(left + labelWidth_ - 1, 0, left + labelWidth_ - 1, height());
}

void CTimingDiagram::SetVisibleLeft(int x) {
    if (x == visibleLeft_) return;
    visibleLeft_ = x;
    update();  // the names move with the view, not with the content
}

void CTimingDiagram::PaintMarkers(QPainter& p) const {
    const int top = kAxisHeight - 2, bottom = height() - kBottomMargin;
    for (int m = 0; m < 2; ++m) {
        // A marker past the end of the window is kept but not drawn, so it shows again when a
        // longer window comes. One exactly at the end is still drawn.
        if (!markers_[m] || *markers_[m] > model_.cycles) continue;
        const int x = XOfCycle(*markers_[m]);
        p.setPen(QPen(kMarkers[m], 1.5, Qt::DashLine));
        p.drawLine(x, top, x, bottom);
        const QString name = m == 0 ? "A" : "B";
        const QRect tag(x + 2, top, QFontMetrics(font()).horizontalAdvance(name) + 6, 14);
        p.fillRect(tag, kMarkers[m]);
        p.setPen(Qt::white);
        p.drawText(tag, Qt::AlignCenter, name);
    }
}

void CTimingDiagram::PaintProcessLane(QPainter& p, int lane, const QRect& exposed) const {
    // Process lanes follow the signals in the numbering, so the number of signals is taken off to
    // get the index in processLanes_.
    const CTimingProcessLane& l = processLanes_[static_cast<size_t>(lane) - model_.signals.size()];
    const QRect r = LaneRect(lane);
    if (lane % 2 == 0) p.fillRect(QRect(0, r.top() - kLaneGap / 2, width(), kLaneHeight + kLaneGap), kLaneShade);
    QFont italic = font();
    italic.setItalic(true);
    p.setFont(italic);
    const int top = r.top() + 3, bottom = r.bottom() - 3;
    const int end = XOfCycle(model_.cycles);
    // The notice is cut with an ellipsis to fit the bar; the lane's tool tip gives the whole text.
    if (!l.notice.isEmpty()) {
        // What kept the process from its part, across the whole window.
        const QRect bar(r.left(), top, end - r.left(), bottom - top);
        p.fillRect(bar, QBrush(kNotice.lighter(170), Qt::BDiagPattern));
        p.setPen(kNotice);
        const QString text = QFontMetrics(italic).elidedText(l.notice, Qt::ElideRight, bar.width() - 8);
        p.drawText(bar.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    p.setFont(font());
    p.setPen(QPen(kMark, 2));
    p.setBrush(kMark);
    // Only the marks in the stretch exposed, found by binary search as the changes are.
    const auto from = std::lower_bound(l.marks.begin(), l.marks.end(), CycleAtX(exposed.left() - 8));
    // The search relies on the marks being sorted. Eight pixels are added on both sides because an
    // arrowhead reaches 4 pixels beyond its cycle, and part of it can show when the cycle itself
    // lies outside the exposed stretch.
    const auto to = std::upper_bound(from, l.marks.end(), CycleAtX(exposed.right() + 8));
    for (auto it = from; it != to; ++it) {
        const uint64_t cycle = *it;
        // Marks at or after the window's end have no place in the lane, and as they are sorted,
        // the first of them ends the loop.
        if (cycle >= model_.cycles) break;
        const int x = XOfCycle(cycle);
        p.drawLine(x, top + 5, x, bottom);
        const QPointF head[] = {
            {double(x - 4), double(top)}, {double(x + 4), double(top)}, {double(x), double(top + 6)}};
        p.drawPolygon(head, 3);
    }
    p.setBrush(Qt::NoBrush);
}

void CTimingDiagram::PaintCursor(QPainter& p) const {
    if (!cursor_) return;
    // Unlike a marker, a cursor past the window is drawn at its end instead of being left out.
    const int x = XOfCycle(std::min(*cursor_, model_.cycles));
    const int end = XOfCycle(model_.cycles);
    const int top = kAxisHeight, bottom = height() - kBottomMargin;
    // What lies past the cursor has not been run yet.
    if (end > x) p.fillRect(QRect(x, top, end - x, bottom - top), kVeil);
    p.setPen(QPen(kCursor, 2));
    p.drawLine(x, top - 4, x, bottom);
    const QPointF head[] = {
        {double(x - 5), double(top - 10)}, {double(x + 5), double(top - 10)}, {double(x), double(top - 3)}};
    p.setBrush(kCursor);
    p.drawPolygon(head, 3);
    p.setBrush(Qt::NoBrush);
}

void CTimingDiagram::PaintAxis(QPainter& p, const QRect& exposed) const {
    const int base = kAxisHeight - 4;
    const int end = XOfCycle(model_.cycles);
    p.setPen(palette().color(QPalette::Text));
    p.drawLine(labelWidth_, base, end, base);
    const int lanesBottom = height() - kBottomMargin;
    const QFontMetrics fm(font());
    // The stretch is widened by 60 pixels each way because labels are centred on their ticks: a
    // tick just outside can have half its label inside. It also brings in the neighbours between
    // which the minor ticks are placed.
    const std::vector<std::pair<int, QString>> ticks = AxisTicks(exposed.left() - 60, exposed.right() + 60);
    for (size_t i = 0; i < ticks.size(); ++i) {
        const auto& [x, label] = ticks[i];
        p.setPen(kGridLine);
        p.drawLine(x, base, x, lanesBottom);
        p.setPen(palette().color(QPalette::Text));
        p.drawLine(x, base - 6, x, base);
        // A label that would reach under the names starts where they end; one whose tick is under them is left out.
        const int firstX = visibleLeft_ + labelWidth_;
        if (x >= firstX) p.drawText(std::max(firstX + 2, x - fm.horizontalAdvance(label) / 2), base - 8, label);
        // Four minor ticks between two major ones, where there is room for them.
        if (i + 1 < ticks.size() && ticks[i + 1].first - x >= 30)
            for (int k = 1; k < 5; ++k) {
                // Multiplies before dividing so that the four ticks stay evenly spread: a gap of
                // 72 pixels puts them at 14, 28, 43 and 57.
                const int mx = x + (ticks[i + 1].first - x) * k / 5;
                p.drawLine(mx, base - 3, mx, base);
            }
    }
}

void CTimingDiagram::PaintLane(QPainter& p, int lane, const QRect& exposed) const {
    const CTimingSignal& s = model_.signals[static_cast<size_t>(lane)];
    const QRect r = LaneRect(lane);
    if (lane % 2 == 0) p.fillRect(QRect(0, r.top() - kLaneGap / 2, width(), kLaneHeight + kLaneGap), kLaneShade);

    const int top = r.top() + 3, bottom = r.bottom() - 3, mid = (top + bottom) / 2;
    const int end = XOfCycle(model_.cycles);
    // Before the first change the value is not known.
    const int firstX = s.changes.empty() ? end : std::min(end, XOfCycle(s.changes.front().cycle));
    // The hatching runs to the first change, or across the whole lane when the signal has none.
    // With a first change at cycle 0 there is nothing to hatch.
    if (firstX > r.left()) {
        p.fillRect(QRect(r.left(), top, firstX - r.left(), bottom - top), QBrush(kUnknown, Qt::BDiagPattern));
    }
    const auto [first, last] = VisibleChanges(s, exposed);
    const QFontMetrics fm(font());
    // -1 means that no segment has been drawn in this pass yet, so there is no level to draw an
    // edge from.
    int previousLevel = -1;
    for (size_t i = first; i < last; ++i) {
        const CTimingChange& ch = s.changes[i];
        const int x0 = XOfCycle(ch.cycle);
        // A segment lasts until the next change, and the last one until the end of the window. The
        // next change is looked up in the full list, not in the visible range, so the length is
        // right at the edge of the range too.
        const int x1 = i + 1 < s.changes.size() ? XOfCycle(s.changes[i + 1].cycle) : end;
        if (x0 >= end) break;
        const bool unknown = ch.bits.find_first_not_of("01") != std::string::npos;
        if (!s.vector) {
            // An unknown value counts as half height, so the edges beside it run to or from the
            // middle of the lane instead of its full height.
            const int level = unknown ? mid : ch.bits == "1" ? top : bottom;
            p.setPen(QPen(kTrace, 2));
            if (unknown) {
                p.fillRect(QRect(x0, top, x1 - x0, bottom - top), QBrush(kUnknown, Qt::DiagCrossPattern));
            } else {
                p.drawLine(x0, level, x1, level);
            }
            if (previousLevel >= 0 && previousLevel != level) p.drawLine(x0, previousLevel, x0, level);
            // The range starts here, so the level before this change was not visited and
            // previousLevel is still -1. The edge is drawn over the full height instead.
            if (i == first && i > 0 && !unknown) p.drawLine(x0, top, x0, bottom);  // a change came before
            previousLevel = level;
            continue;
        }
        p.setPen(QPen(kBusLine, 1.5));
        if (x1 - x0 < 3) {
            p.drawLine(x0, top, x0, bottom);  // too short for a segment of its own
            continue;
        }
        // The slanted ends take 4 pixels each, but no more than half the segment, or the two sides
        // would cross. A segment of 20 pixels gets d = 4; one of 6 pixels gets d = 3 and becomes a
        // diamond.
        const int d = std::min(4, (x1 - x0) / 2);
        const QPointF shape[] = {{double(x0), double(mid)},        {double(x0 + d), double(top)},
                                 {double(x1 - d), double(top)},    {double(x1), double(mid)},
                                 {double(x1 - d), double(bottom)}, {double(x0 + d), double(bottom)}};
        p.setBrush(unknown ? QBrush(kUnknown, Qt::DiagCrossPattern) : QBrush(kBusFill));
        p.drawPolygon(shape, 6);
        p.setBrush(Qt::NoBrush);
        const QString text = ValueText(s, ch.bits);
        // The value is written only where it fits between the slanted ends with a little room:
        // text of 14 pixels with d = 4 needs 14 + 8 + 4 = 26. In narrower segments it is left out,
        // and the tool tip still gives it.
        if (fm.horizontalAdvance(text) + 2 * d + 4 <= x1 - x0) {
            p.setPen(palette().color(QPalette::Text));
            p.drawText(QRect(x0, top, x1 - x0, bottom - top), Qt::AlignCenter, text);
        }
    }
}

void CTimingDiagram::wheelEvent(QWheelEvent* e) {
    // The wheel zooms at the pointer; with Shift it scrolls, as the scroll area does.
    if ((e->modifiers() & Qt::ShiftModifier) || e->angleDelta().y() == 0) {
        // An ignored event goes on to the parent widgets, where the scroll area uses it to scroll.
        e->ignore();
        return;
    }
    const double x = e->position().x();
    // Must be read before the zoom changes. With names 100 pixels wide and 2 pixels per cycle, x =
    // 300 is cycle 100; at 3 pixels per cycle that cycle lies at 400, so the view is asked to
    // scroll by 100.
    const uint64_t anchor = CycleAtX(static_cast<int>(x));
    SetPixelsPerCycle(e->angleDelta().y() > 0 ? pixelsPerCycle_ * 1.5 : pixelsPerCycle_ / 1.5);
    // The cycle under the pointer stays under it: the view scrolls by this much.
    Q_EMIT zoomAnchored(XOfCycle(anchor) - static_cast<int>(x));
    e->accept();
}

void CTimingDiagram::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    // Global positions are used because a drag scrolls this widget under the pointer; positions
    // relative to the widget would shift with every scroll and make the drag jump.
    pressAt_ = e->globalPosition().toPoint();
    lastDrag_ = *pressAt_;
    dragging_ = false;
    e->accept();
}

void CTimingDiagram::mouseMoveEvent(QMouseEvent* e) {
    if (!pressAt_ || !(e->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(e);
    const QPoint now = e->globalPosition().toPoint();
    // Below the slop nothing is sent and the press can still become a click. A move of (2, 1)
    // counts 3 and waits, one of (3, 1) counts 4 and starts the drag. lastDrag_ is still the press
    // position then, so the first scroll makes up for the pixels held back.
    if (!dragging_ && (now - *pressAt_).manhattanLength() < kDragSlop) return;
    if (!dragging_) setCursor(Qt::ClosedHandCursor);
    dragging_ = true;
    // The content follows the pointer: the view scrolls the other way.
    Q_EMIT dragged(lastDrag_ - now);
    lastDrag_ = now;
    e->accept();
}

void CTimingDiagram::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressAt_) return QWidget::mouseReleaseEvent(e);
    // Read before dragging_ is reset; only a press that never became a drag sets a marker.
    const bool click = !dragging_;
    pressAt_.reset();
    dragging_ = false;
    unsetCursor();
    // A click on the names sets nothing. The column is measured from visibleLeft_ because the
    // names stay at the left of the view while the content scrolls.
    if (click && e->position().x() >= visibleLeft_ + labelWidth_ && LaneCount() > 0) {
        // A click in the margin right of the lanes would give a cycle past the window, so it is
        // held at the window's end.
        const uint64_t cycle = std::min(CycleAtX(static_cast<int>(std::lround(e->position().x()))), model_.cycles);
        SetMarker((e->modifiers() & Qt::ShiftModifier) ? 1 : 0, cycle);
    }
    e->accept();
}

bool CTimingDiagram::event(QEvent* e) {
    if (e->type() != QEvent::ToolTip) return QWidget::event(e);
    const QPoint at = static_cast<QHelpEvent*>(e)->pos();
    for (int lane = 0; lane < static_cast<int>(model_.signals.size()); ++lane) {
        const QRect r = LaneRect(lane).adjusted(-labelWidth_, 0, 0, 0);
        if (!r.contains(at)) continue;
        const CTimingSignal& s = model_.signals[static_cast<size_t>(lane)];
        const uint64_t cycle = CycleAtX(at.x());
        // The tip is rich text, so names, drivers and notices are escaped; a "<" in one of them
        // would otherwise be read as markup.
        QString text = "<b>" + LabelOf(s).toHtmlEscaped() + "</b>";
        // Over the names only the signal and its drivers are told. Over the waveform the value at
        // the pointer's cycle is added, taken from the last change at or before it: with changes
        // at 0 and 10, cycle 9 reads the first and cycle 10 the second.
        if (at.x() >= visibleLeft_ + labelWidth_) {
            const auto in = std::upper_bound(s.changes.begin(), s.changes.end(), cycle,
                                             [](uint64_t c, const CTimingChange& ch) { return c < ch.cycle; });
            text += tr("<br>cycle %1: %2")
                        .arg(cycle)
                        .arg(in == s.changes.begin() ? tr("not known yet") : ValueText(s, (in - 1)->bits));
        }
        QStringList drivers;
        for (const std::string& d : s.drivers) drivers << Q(d).toHtmlEscaped();
        if (!drivers.isEmpty()) text += tr("<br>driven by %1").arg(drivers.join(", "));
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text, this);
        return true;
    }
    for (size_t i = 0; i < processLanes_.size(); ++i) {
        const int lane = static_cast<int>(model_.signals.size() + i);
        if (!LaneRect(lane).adjusted(-labelWidth_, 0, 0, 0).contains(at)) continue;
        const CTimingProcessLane& l = processLanes_[i];
        QString text = "<b>" + l.name.toHtmlEscaped() + "</b>";
        if (l.trigger)
            text += l.marks.empty() ? tr("<br>Advanced trigger: has not fired with a report yet")
                                    : tr("<br>Advanced trigger");
        if (!l.notice.isEmpty()) text += "<br>" + l.notice.toHtmlEscaped();
        if (!l.marks.empty()) {
            QStringList cycles;
            // Lists the first eight cycles at most, so that a process with many reports does not
            // fill the screen with its tip.
            for (size_t m = 0; m < l.marks.size() && m < 8; ++m) cycles << QString::number(l.marks[m]);
            if (l.marks.size() > 8) cycles << "...";
            text += tr("<br>reported at cycle %1").arg(cycles.join(", "));
        }
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text, this);
        return true;
    }
    QToolTip::hideText();
    e->ignore();
    return true;
}

// ---------------------------------------------------------------- view

CTimingView::CTimingView(CDesktopBench& bench, IUiServices& ui, std::function<void(const QString&)> output,
                         QWidget* parent)
    : QWidget(parent), bench_(bench), ui_(ui), output_(std::move(output)) {
    setObjectName("timingView");
    // The timer fires once per start, and the change handlers start it only when it is idle, so a
    // burst of edits ends in one rebuild.
    timer_.setSingleShot(true);
    timer_.setInterval(kRebuildDelayMs);
    connect(&timer_, &QTimer::timeout, this, &CTimingView::Rebuild);

    zoomOut_ = new QToolButton(this);
    zoomOut_->setObjectName("timingZoomOut");
    zoomOut_->setText("-");
    zoomOut_->setToolTip(tr("Zoom out (Ctrl+wheel)"));
    zoomIn_ = new QToolButton(this);
    zoomIn_->setObjectName("timingZoomIn");
    zoomIn_->setText("+");
    zoomIn_->setToolTip(tr("Zoom in (Ctrl+wheel)"));
    zoomText_ = new QLabel(this);
    auto* cyclesLabel = new QLabel(tr("Cycles"), this);
    cycles_ = new QLineEdit(this);
    cycles_->setObjectName("timingCycles");
    cycles_->setPlaceholderText(tr("auto"));
    cycles_->setMaximumWidth(cycles_->fontMetrics().horizontalAdvance("0000000000 cyc") + 12);
    cycles_->setMinimumWidth(cycles_->fontMetrics().horizontalAdvance("00000 cyc") + 12);
    cycles_->setToolTip(
        tr("How long the preview and Waveforms > Export VCD are: a number of cycles (64000) or a "
           "time (4 ms); empty: as long as the stimulus needs"));
    cyclesLabel->setBuddy(cycles_);
    readout_ = new QLabel(this);
    readout_->setObjectName("timingReadout");
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The read-out never widens the dock (the tool tip has it whole).
    readout_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    readout_->setToolTip(tr("Click the diagram for cursor A, Shift+click for cursor B; drag to scroll, wheel to zoom"));
    sourceBox_ = new QComboBox(this);
    sourceBox_->setObjectName("timingSource");
    sourceBox_->addItem(tr("Preview from the pages"));
    sourceBox_->addItem(tr("The run"));
    sourceBox_->setToolTip(tr("What the diagram draws: the pages' timetable and clocks, or what the run drove"));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 0);
    bar->addWidget(sourceBox_);
    bar->addWidget(zoomOut_);
    bar->addWidget(zoomIn_);
    bar->addSpacing(6);
    bar->addWidget(cyclesLabel);
    bar->addWidget(cycles_);
    bar->addSpacing(6);
    bar->addWidget(zoomText_, 1);
    readout_->setContentsMargins(6, 0, 6, 0);

    diagram_ = new CTimingDiagram;
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("timingScroll");
    scroll_->setBackgroundRole(QPalette::Base);
    scroll_->setWidget(diagram_);
    // The diagram gives itself its size in Relayout; a scroll area that resized its widget would
    // undo that and there would be nothing to scroll.
    scroll_->setWidgetResizable(false);

    notes_ = new QLabel(this);
    notes_->setObjectName("timingNotes");
    notes_->setWordWrap(true);
    notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notes_->setContentsMargins(6, 2, 6, 4);
    notes_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(bar);
    layout->addWidget(readout_);  // a line of its own: two cursors and their distance need the room
    layout->addWidget(scroll_, 1);
    layout->addWidget(notes_);

    const auto zoomAt = [this](double factor) {
        // The cycle at the middle of what is shown stays there.
        const int middle = scroll_->horizontalScrollBar()->value() + scroll_->viewport()->width() / 2;
        // Kept as a fraction, not a whole cycle, so that the middle does not drift when the
        // buttons are pressed many times. The scroll position is set only after the zoom, when the
        // diagram has its new width.
        const double cycle = static_cast<double>(middle - diagram_->LabelWidth()) / diagram_->PixelsPerCycle();
        diagram_->SetPixelsPerCycle(diagram_->PixelsPerCycle() * factor);
        const int now = diagram_->LabelWidth() + static_cast<int>(cycle * diagram_->PixelsPerCycle());
        scroll_->horizontalScrollBar()->setValue(now - scroll_->viewport()->width() / 2);
    };
    connect(zoomIn_, &QToolButton::clicked, this, [zoomAt] { zoomAt(2); });
    connect(zoomOut_, &QToolButton::clicked, this, [zoomAt] { zoomAt(0.5); });
    connect(diagram_, &CTimingDiagram::zoomChanged, this, &CTimingView::ShowZoom);
    // A zoom that FitRun did not make ends the automatic fitting, so a later resize leaves the
    // user's zoom alone. The zoom SetModel picks for a new window clears the flag too, which is
    // why DrawRun calls FitRun after it.
    connect(diagram_, &CTimingDiagram::zoomChanged, this, [this] {
        if (!fitting_) runFitted_ = false;
    });
    connect(diagram_, &CTimingDiagram::zoomAnchored, this,
            [this](int by) { scroll_->horizontalScrollBar()->setValue(scroll_->horizontalScrollBar()->value() + by); });
    connect(diagram_, &CTimingDiagram::dragged, this, [this](QPoint by) {
        scroll_->horizontalScrollBar()->setValue(scroll_->horizontalScrollBar()->value() + by.x());
        scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->value() + by.y());
    });
    connect(diagram_, &CTimingDiagram::markersChanged, this, &CTimingView::ShowReadout);
    // Tells the diagram where its visible part begins, so that the names can be painted there.
    connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, diagram_, &CTimingDiagram::SetVisibleLeft);
    connect(cycles_, &QLineEdit::editingFinished, this, &CTimingView::TakeCycles);
    // The activated signal comes from the user's choice only. SetSource sets the box's index
    // itself, and that does not lead back here.
    connect(sourceBox_, &QComboBox::activated, this,
            [this](int index) { SetSource(index == 1 ? ESource::Run : ESource::Pages); });
    ShowReadout();
    Rebuild();
}

void CTimingView::TakeCycles() {
    const QString text = cycles_->text().trimmed();
    // An empty field leaves this unset without an error, so requested_ is cleared and the preview
    // is again as long as the stimulus needs.
    std::optional<uint64_t> asked;
    cyclesError_.clear();
    if (!text.isEmpty()) {
        std::string error;
        asked = TimingLengthCycles(text.toStdString(), bench_.Host().Device().instructionCyclePs, error);
        if (!asked) cyclesError_ = Q(error);
    }
    // A length that is no length keeps the one before, and the notes say why.
    if (cyclesError_.isEmpty()) requested_ = asked;
    Rebuild();
}

// Gives the export the same length as the preview. If the user asked for none, the model is built
// once more just to learn how many cycles it chooses.
std::optional<uint64_t> CTimingView::PreviewLength() const {
    if (requested_) return requested_;
    CPulsebookDlg* component = bench_.Component();
    if (!component) return std::nullopt;
    CTimingOptions options;
    options.cyclePs = bench_.Host().Device().instructionCyclePs;
    options.periodsShown = kPeriodsShown;
    const CTimingModel model = BuildTimingModel(component->Module(), options);
    if (!model.error.empty()) return std::nullopt;  // the export says why
    return model.cycles;
}

void CTimingView::ShowReadout() {
    const std::optional<uint64_t> cyclePs = bench_.Host().Device().instructionCyclePs;
    const auto at = [&](uint64_t cycle) {
        QString text = tr("cycle %1").arg(cycle);
        if (cyclePs) text += QString(" (%1)").arg(Q(CycleTimeText(cycle, cyclePs)));
        return text;
    };
    const std::optional<uint64_t> a = diagram_->Marker(0), b = diagram_->Marker(1);
    QStringList parts;
    if (a) parts << tr("A: %1").arg(at(*a));
    if (b) parts << tr("B: %1").arg(at(*b));
    if (a && b) {
        // The counts are unsigned, so the smaller is taken from the larger and the sign is written
        // separately. With A at 500 and B at 200, the text is "B - A: -300 cycles".
        const uint64_t span = *a > *b ? *a - *b : *b - *a;
        QString text = tr("B - A: %1%2 cycles").arg(*b < *a ? "-" : "").arg(span);
        if (cyclePs) text += QString(" (%1%2)").arg(*b < *a ? "-" : "").arg(Q(CycleTimeText(span, cyclePs)));
        parts << text;
    }
    readout_->setText(parts.isEmpty() ? tr("Click for a cursor") : parts.join("    "));
    readout_->setToolTip((parts.isEmpty() ? QString() : parts.join("\n") + "\n\n") +
                         tr("Click the diagram for cursor A, Shift+click for cursor B; drag to scroll, wheel to zoom"));
}

void CTimingView::SetSource(ESource source) {
    source_ = source;
    sourceBox_->setCurrentIndex(source == ESource::Run ? 1 : 0);
    // The run's length is the Simulator's "Run to cycle".
    cycles_->setEnabled(source == ESource::Pages);
    if (source == ESource::Pages) {
        // The process lanes and the cursor belong to the run. Left in place, they would be drawn
        // over the preview, as Rebuild does not touch them.
        diagram_->SetProcessLanes({});
        diagram_->SetCursor(std::nullopt);
        Rebuild();
        return;
    }
    // A version set to the largest value makes DrawRun see the run as changed, so it does not
    // return early because the same state was drawn before. The limit on how often a moving run is
    // drawn still holds.
    runVersion_ = UINT64_MAX;
    DrawRun();
}

void CTimingView::FitRun() {
    // The run's window is shown whole in the dock, its lanes' names in sight.
    const int room = scroll_->viewport()->width() - diagram_->LabelWidth() - kRightMargin;
    // A dock too narrow for more than its names has nothing to fit into, and an empty window would
    // mean a division by zero.
    if (room <= 0 || diagram_->Model().cycles == 0) return;
    // zoomChanged arrives while SetPixelsPerCycle is still running, so the flag must be up around
    // the call; otherwise the constructor's handler would take the fit for a zoom by the user.
    fitting_ = true;
    diagram_->SetPixelsPerCycle(room / static_cast<double>(diagram_->Model().cycles));
    fitting_ = false;
    runFitted_ = true;
}

void CTimingView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // A dock that comes to the front (the Timing tab chosen) fits the run again, unless the user zoomed.
    if (source_ == ESource::Run && runFitted_) FitRun();
}

// The dock turns to the run once per new epoch. DrawRun then stores that epoch, so a user who goes
// back to the pages is not pulled away again by the same run's later updates.
void CTimingView::ShowRun() {
    const CRunSession& run = bench_.Run();
    // A testbench taken (a new record that has something to run) turns the dock to the run.
    if (run.Epoch() != runEpoch_ && run.State() != ERunState::Empty && source_ == ESource::Pages) {
        SetSource(ESource::Run);
        return;
    }
    if (source_ == ESource::Run) DrawRun();
}

void CTimingView::DrawRun() {
    CRunSession& run = bench_.Run();
    // Nothing new since the last drawing. Both numbers are compared, because a new record must be
    // drawn even if its version equals the one drawn last.
    if (run.Version() == runVersion_ && run.Epoch() == runEpoch_) return;
    // While it runs, the run is drawn now and then; once it stops, at once.
    if (run.State() == ERunState::Running && run.Epoch() == runEpoch_ && sinceDrawn_.isValid() &&
        sinceDrawn_.elapsed() < kRunDrawIntervalMs)
        return;
    sinceDrawn_.start();
    if (run.Epoch() != runEpoch_) {
        // The collected waveforms and the count of changes read belong together and are reset
        // together. Clearing only one would lose the new run's first changes or mix in the old
        // run's.
        waveforms_ = {};
        runChanges_ = 0;
        runEpoch_ = run.Epoch();
        // The testbench was taken from the pages as they are: their triggers are its processes.
        triggers_.clear();
        if (CPulsebookDlg* component = bench_.Component())
            if (IStimPage* page = component->Module().Page(PageId::Advanced); page && page->Window())
                for (const CProcessName& p : page->ProcessNames()) triggers_.push_back(p.name);
    }
    runVersion_ = run.Version();
    const std::vector<CRunSignal>& signals = run.Signals();
    const std::vector<CRunChange>& changes = run.Changes();
    // runChanges_ remembers how far the run's list has been read, so each drawing adds only the
    // changes made since the one before.
    for (; runChanges_ < changes.size(); ++runChanges_) {
        const CRunChange& c = changes[runChanges_];
        const CRunSignal& s = signals[c.signal];
        // The string has its highest bit first, so bit b goes to place width - 1 - b: the value 5
        // in width 4 becomes "0101". Bits from 64 up are not taken from the value and stay '0', as
        // shifting a 64-bit value that far is not defined.
        std::string bits(s.width, '0');
        for (unsigned b = 0; b < s.width && b < 64; ++b)
            if ((c.value >> b) & 1) bits[s.width - 1 - b] = '1';
        waveforms_.Change(c.cycle, s.name, s.width, s.vector, bits);
    }
    // The window is the cycle a run goes to, so that the zoom holds while it runs; a step past it widens it.
    const uint64_t window = std::max(run.Limit(), run.Cycle() + 1);
    ++rebuilds_;
    // The window is the run's limit until the run passes it: with a limit of 1000, cycle 200 gives
    // 1000 and cycle 1000 gives 1001.
    CTimingModel model = waveforms_.Model(window);
    if (run.Truncated()) model.notes.push_back("the run drove more changes than are kept: later ones are not drawn");
    std::vector<CTimingProcessLane> lanes;
    for (const CRunProcessLane& l : run.ProcessLanes(triggers_))
        lanes.push_back({Q(l.process), l.reports, Q(l.notice),
                         std::find(triggers_.begin(), triggers_.end(), l.process) != triggers_.end()});
    // Must be compared before SetModel replaces the diagram's model.
    const bool newWindow = model.cycles != diagram_->Model().cycles;
    diagram_->SetModel(std::move(model));
    diagram_->SetProcessLanes(std::move(lanes));
    diagram_->SetCursor(run.Cycle());
    // Comes after the process lanes are set, since their names can widen the label column and
    // leave less room for the window.
    if (newWindow) FitRun();
    // The cursor stays in sight as the run moves it on.
    QScrollBar* across = scroll_->horizontalScrollBar();
    const int x = diagram_->XOfCycle(run.Cycle()), shown = scroll_->viewport()->width();
    // Scrolls only when the cursor is left of the end of the names or within 20 pixels of the
    // right edge, and then puts it two thirds across. A moving run thus scrolls in jumps, with
    // most of what it has done in view.
    if (x < across->value() + diagram_->LabelWidth() || x > across->value() + shown - 20)
        across->setValue(x - shown * 2 / 3);
    ShowNotes();
    ShowZoom();
}

// The followed grids hold this view as an observer, so it must be taken off them before it is
// gone.
CTimingView::~CTimingView() { LetGo(); }

void CTimingView::Follow(CPanelView* panel) {
    // Lets go of the former panel's grids first, so that following again does not register this
    // view twice on the same grid.
    LetGo();
    panel_ = panel;
    if (panel) {
        // The panel goes before the component that owns the grids.
        connect(panel, &QObject::destroyed, this, [this] {
            LetGo();
            Rebuild();
        });
        if (CPulsebookDlg* component = bench_.Component()) {
            // The timetable and the clocks make the preview; the other pages what its notes list as left out.
            for (PageId id : {PageId::PinReg, PageId::Clock, PageId::Asynch, PageId::Advanced, PageId::Injection}) {
                // A page that does not exist or has no window yet is skipped; its controls are
                // only followed if Follow is called again later.
                IStimPage* page = component->Module().Page(id);
                if (!page || !page->Window()) continue;
                FollowControls(panel, page);
                for (CControl* c : page->Window()->Children()) {
                    if (c->Kind() != ControlKind::Grid) continue;
                    auto* grid = static_cast<CGrid*>(c);
                    grid->AddObserver(this);
                    grids_.push_back(grid);
                }
            }
        }
    }
    Rebuild();
}

void CTimingView::FollowControls(CPanelView* panel, IStimPage* page) {
    // Through the controls' widgets: a connection goes with its widget, so
    // nothing is left to undo when the panel goes.
    const auto changed = [this] {
        if (source_ == ESource::Pages && !timer_.isActive()) timer_.start();
    };
    for (CControl* c : page->Window()->Children()) {
        // Grids report through their observers, so they get no widget here. Each cast below yields
        // null for a null pointer, so such a control just passes through.
        QWidget* w = c->Kind() == ControlKind::Grid ? nullptr : panel->WidgetOf(c);
        if (auto* box = qobject_cast<QAbstractButton*>(w))
            connect(box, &QAbstractButton::toggled, this, changed);
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            connect(edit, &QLineEdit::textChanged, this, changed);
        else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            connect(combo, &QComboBox::currentIndexChanged, this, changed);
            // Typing into an editable combo box changes its text without choosing another entry,
            // so the index alone would miss it.
            connect(combo, &QComboBox::editTextChanged, this, changed);
        }
    }
}

void CTimingView::LetGo() {
    for (CGrid* grid : grids_) grid->RemoveObserver(this);
    grids_.clear();
    if (panel_) disconnect(panel_, &QObject::destroyed, this, nullptr);
    panel_ = nullptr;
}

void CTimingView::GridChanged(const CGrid&, const CGridChange& change) {
    if (source_ == ESource::Run) return;  // the run shows what was applied, not what is being edited
    using Kind = CGridChange::Kind;
    switch (change.kind) {
        case Kind::Current:
        case Kind::Editor:
        case Kind::Look:
        case Kind::Layout: return;  // nothing the stimulus is made of
        default: break;
    }
    // A timer already running is not started again. The delay counts from the first change, so the
    // preview keeps up even while edits come in without a pause.
    if (!timer_.isActive()) timer_.start();
}

void CTimingView::Rebuild() {
    // This rebuild covers whatever change had started the timer, so a second one right after it
    // would draw the same again.
    timer_.stop();
    diagram_->SetCyclePs(bench_.Host().Device().instructionCyclePs);  // the device may have changed
    if (source_ == ESource::Run) {
        runVersion_ = UINT64_MAX;
        DrawRun();
        return;
    }
    ++rebuilds_;
    CTimingModel model;
    // Without a followed panel the component is treated as absent, even if the bench still has
    // one, and the notes say that the panel is closed.
    CPulsebookDlg* component = panel_ ? bench_.Component() : nullptr;
    if (component) {
        CTimingOptions options;
        options.cyclePs = bench_.Host().Device().instructionCyclePs;
        options.cycles = requested_;
        options.periodsShown = kPeriodsShown;
        try {
            model = BuildTimingModel(component->Module(), options);
        } catch (const std::exception& e) {
            // Whatever was built before the failure is dropped; the reason goes the same way as
            // any other model error, into the notes below an empty diagram.
            model = {};
            model.error = e.what();
        }
    } else {
        model.error = "the Stimulus panel is closed";
    }
    diagram_->SetModel(std::move(model));
    ShowNotes();
    ShowZoom();
}

// Reads the model and the lanes back from the diagram, so callers set both there first.
void CTimingView::ShowNotes() {
    const CTimingModel& m = diagram_->Model();
    QStringList lines;
    if (!cyclesError_.isEmpty() && source_ == ESource::Pages)
        lines << tr("Cycles: %1; the length stays %2 cycles.").arg(cyclesError_).arg(m.cycles);
    if (!m.error.empty()) lines << tr("No timing diagram: %1.").arg(Q(m.error));
    for (const std::string& note : m.notes) lines << QString::fromUtf8("\u2022 ") + Q(note);
    if (source_ == ESource::Pages)
        if (CPulsebookDlg* component = panel_ ? bench_.Component() : nullptr)
            for (const std::string& line : TimingPagesLeftOut(component->Module()))
                lines << QString::fromUtf8("\u2022 ") + tr("Not in the preview: %1").arg(Q(line));
    // What the run's processes could not do is in their lanes; the notes only point there.
    QStringList held;
    for (const CTimingProcessLane& l : diagram_->ProcessLanes())
        if (!l.notice.isEmpty()) held << l.name;
    if (!held.isEmpty())
        lines << QString::fromUtf8("\u2022 ") +
                     tr("What the run could not do is in the lanes of %1 (rest the pointer on a lane for all of it).")
                         .arg(held.join(", "));
    notes_->setText(lines.join('\n'));
    // The label is hidden when there is nothing to say, which leaves its room to the diagram.
    notes_->setVisible(!lines.isEmpty());
}

void CTimingView::ShowZoom() {
    const CTimingModel& m = diagram_->Model();
    const double ppc = diagram_->PixelsPerCycle();
    // Below one pixel per cycle the reverse is easier to read: 0.05 is shown as "20 cycles per
    // px". Both are given to three significant digits.
    const QString scale =
        ppc >= 1 ? tr("%1 px per cycle").arg(ppc, 0, 'g', 3) : tr("%1 cycles per px").arg(1 / ppc, 0, 'g', 3);
    const QString count = m.signals.size() == 1 ? tr("1 signal") : tr("%1 signals").arg(m.signals.size());
    const QString what = source_ == ESource::Run ? tr("%1 in the run").arg(count) : count;
    zoomText_->setText(tr("%1 over %2 cycles%3 - %4")
                           .arg(what)
                           .arg(m.cycles)
                           .arg(m.endless ? tr(" (runs on)") : QString())
                           .arg(scale));
    zoomIn_->setEnabled(ppc < CTimingDiagram::kMaxPixelsPerCycle);
    zoomOut_->setEnabled(ppc > CTimingDiagram::kMinPixelsPerCycle);
}

// ---------------------------------------------------------------- the Waveforms menu

void CTimingView::FillMenu(QMenu* menu) {
    menu->addAction(tr("&Export VCD..."), this, &CTimingView::ExportVcd);
    menu->addAction(tr("&Import VCD..."), this, &CTimingView::ImportVcd);
    menu->addAction(tr("Import VCD with &Names..."), this, &CTimingView::ImportVcdWithNames);
}

// The folder of the last dump used comes first, whether it was read or written, then that of the
// open workbook. An empty result leaves the dialog without a folder from here.
QString CTimingView::DumpFolder() const {
    if (!lastDump_.isEmpty()) return QFileInfo(lastDump_).absolutePath();
    if (CPulsebookDlg* component = bench_.Component())
        if (!component->Module().workbook.path.empty())
            return QFileInfo(Q(component->Module().workbook.path)).absolutePath();
    return {};
}

void CTimingView::ExportVcd() {
    CPulsebookDlg* component = bench_.Component();
    if (!component) return;
    FileDialogRequest request;
    request.save = true;
    request.title = "Export VCD";
    request.filters = {{"Value Change Dump Files (*.vcd)", "*.vcd"}, {"All Files (*.*)", "*.*"}};
    request.defaultSuffix = "vcd";
    request.askBeforeOverwrite = true;
    request.initialFolder = DumpFolder().toStdString();
    const std::string& workbook = component->Module().workbook.path;
    if (!workbook.empty()) request.initialFile = QFileInfo(Q(workbook)).completeBaseName().toStdString() + ".vcd";
    const std::optional<std::string> path = ui_.FileDialog(request);
    if (!path) return;

    CStringWriter dump;
    std::string error;
    if (source_ == ESource::Run) {
        // The run up to the cycle it reached, as the command line's run writes it.
        CRunSession& run = bench_.Run();
        // Takes in the changes made since the last drawing, because the dump below is made from
        // waveforms_ and not from the run itself.
        DrawRun();
        if (!WriteWaveformsVcd(component->Module(), waveforms_.Model(run.Cycle() + 1),
                               {.cyclePs = bench_.Host().Device().instructionCyclePs,
                                .what = "the run to cycle " + std::to_string(run.Cycle())},
                               dump, error)) {
            ui_.MessageBox(nullptr, "The run could not be exported: " + error + ".", "Pulsebook", MsgIcon::Error,
                           MsgButtons::Ok);
            return;
        }
    } else if (!pulsebook::ExportVcd(component->Module(),
                                     {.cycles = PreviewLength(), .cyclePs = bench_.Host().Device().instructionCyclePs},
                                     dump, error)) {
        ui_.MessageBox(nullptr, "The waveforms could not be exported: " + error + ".", "Pulsebook", MsgIcon::Error,
                       MsgButtons::Ok);
        return;
    }
    // The dump is complete in memory before the file is touched, so a failed export leaves a file
    // of that name as it was.
    if (!WriteFileAtomic(*path, dump.Text())) {
        ui_.MessageBox(nullptr, *path + ": cannot write the file.", "Pulsebook", MsgIcon::Error, MsgButtons::Ok);
        return;
    }
    lastDump_ = Q(*path);
    output_(tr("VCD export: %1 written.").arg(lastDump_));
}

// Returns nothing both when the user cancels and when the file can't be read. The second case has
// been reported by then, so callers just stop.
std::optional<std::string> CTimingView::ChooseDump() {
    FileDialogRequest request;
    request.title = "Import VCD";
    request.filters = {{"Value Change Dump Files (*.vcd)", "*.vcd"}, {"All Files (*.*)", "*.*"}};
    request.defaultSuffix = "vcd";
    request.mustExist = true;
    request.initialFolder = DumpFolder().toStdString();
    const std::optional<std::string> path = ui_.FileDialog(request);
    if (!path) return std::nullopt;
    // Remembered before the file is read, so the next dialog opens in this folder even if reading
    // fails.
    lastDump_ = Q(*path);
    const Result<std::string> text = ReadWholeFile(*path);
    if (!text) {
        ui_.MessageBox(nullptr, *path + ": cannot read the file.", "Pulsebook", MsgIcon::Error, MsgButtons::Ok);
        return std::nullopt;
    }
    return *text;
}

void CTimingView::ImportVcd() {
    if (!bench_.Component()) return;
    const std::optional<std::string> text = ChooseDump();
    if (!text) return;
    // Every signal the device knows is taken; what it does not know is told, not asked about.
    RunImport(*text, {});
}

void CTimingView::ImportVcdWithNames() {
    CPulsebookDlg* component = bench_.Component();
    if (!component) return;
    const std::optional<std::string> text = ChooseDump();
    if (!text) return;
    const auto choices = VcdVariableChoices(component->Module(), *text);
    if (!choices) {
        ui_.MessageBox(nullptr, "The dump could not be imported: " + choices.error().message + ".", "Pulsebook",
                       MsgIcon::Error, MsgButtons::Ok);
        return;
    }
    // Each variable beside a drop-down of the device's signals, set to the
    // signal of its name where there is one.
    QDialog dialog(this);
    dialog.setObjectName("vcdNames");
    dialog.setWindowTitle(tr("Import VCD: Signals"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(tr("The device signal each of the dump's variables stands for:"), &dialog));
    auto* form = new QFormLayout;
    const QString leaveOut = tr("(leave out)");
    // "(leave out)" is entry 0 in every box. A variable with no proposed signal, or with one that
    // is not in the list (findText gives -1), falls back to it.
    QStringList signalNames{leaveOut};
    for (const std::string& name : VcdSignalChoices(component->Module())) signalNames << Q(name);
    std::vector<QComboBox*> combos;
    for (const CVcdVariableChoice& c : *choices) {
        auto* combo = new QComboBox(&dialog);
        combo->setObjectName(Q(c.dumpName));
        combo->addItems(signalNames);
        combo->setCurrentIndex(c.signal.empty() ? 0 : std::max(0, combo->findText(Q(c.signal))));
        form->addRow(c.width == 1 ? Q(c.dumpName) : tr("%1 [%2 bits]").arg(Q(c.dumpName)).arg(c.width), combo);
        // The boxes are kept in the order of the choices, so index i pairs a box with its variable
        // when the answers are read.
        combos.push_back(combo);
    }
    auto* area = new QScrollArea(&dialog);
    auto* inner = new QWidget;
    inner->setLayout(form);
    area->setWidget(inner);
    area->setWidgetResizable(true);
    layout->addWidget(area);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return;

    CVcdImportOptions options;
    for (size_t i = 0; i < combos.size(); ++i) {
        if (combos[i]->currentIndex() <= 0) continue;
        const std::string signal = combos[i]->currentText().toStdString();
        options.map.emplace_back((*choices)[i].dumpName, signal);
        // Two variables may be given the same signal. Both pairs stay in the map, but the signal
        // is listed once.
        if (std::find(options.signals.begin(), options.signals.end(), signal) == options.signals.end())
            options.signals.push_back(signal);
    }
    // An empty list must not go on to the import: ImportVcd passes one to take every signal the
    // device knows, the opposite of leaving all of them out.
    if (options.signals.empty()) {
        ui_.MessageBox(nullptr, "The dump could not be imported: no variable stands for a signal of the device.",
                       "Pulsebook", MsgIcon::Error, MsgButtons::Ok);
        return;
    }
    RunImport(*text, std::move(options));
}

// The options are taken by value because they are completed here, first with the device's cycle
// time and, if the user agrees, with resample for a second attempt.
void CTimingView::RunImport(const std::string& text, CVcdImportOptions options) {
    CPulsebookDlg* component = bench_.Component();
    if (!component) return;
    options.cyclePs = bench_.Host().Device().instructionCyclePs;
    CVcdImportReport report;
    bool imported = pulsebook::ImportVcd(component->Module(), text, options, report);
    // Pulses shorter than a cycle: the user says whether to lose them.
    if (!imported && report.lostPulses > 0 && !options.resample) {
        // Only the notes on pulses within single cycles go into the question. They are picked by
        // their wording, so that phrase has to stay the same here and where the notes are written.
        std::string told;
        for (const std::string& note : report.notes)
            if (note.find("within single") != std::string::npos) told += note + "\n";
        const MsgAnswer answer = ui_.MessageBox(
            nullptr, told + "\n" + report.error + ".\n\nImport the dump with each signal's last value in a cycle?",
            "Pulsebook", MsgIcon::Question, MsgButtons::YesNo);
        if (answer != MsgAnswer::Yes) {
            // The user chose this outcome, so it goes to the output only and no error box follows.
            output_(tr("VCD import: %1: not imported: %2").arg(lastDump_, Q(report.error)));
            return;
        }
        options.resample = true;
        imported = pulsebook::ImportVcd(component->Module(), text, options, report);
    }
    // What was skipped or noted is written out before the result is checked, so it is there to
    // explain a failed import too.
    for (const std::string& skipped : report.skipped) output_(tr("VCD import: skipped: %1").arg(Q(skipped)));
    for (const std::string& note : report.notes) output_(tr("VCD import: note: %1").arg(Q(note)));
    if (!imported) {
        ui_.MessageBox(nullptr, "The dump could not be imported: " + report.error + ".", "Pulsebook", MsgIcon::Error,
                       MsgButtons::Ok);
        return;
    }
    QStringList columns;
    for (const std::string& c : report.columns) columns << Q(c);
    output_(tr("VCD import: %1: %2 rows in %3 of %4 into Pin / Register Actions.")
                .arg(lastDump_)
                .arg(report.rows)
                .arg(Q(report.unit), columns.join(", ")));
    CWorkbookDlg& dialog = component->Dialog();
    // Brings the page that received the rows to the front by looking for its id among the tabs, so
    // it does not depend on their order.
    for (int tab = 0; tab < dialog.TabCount(); ++tab)
        if (IStimPage* page = dialog.TabPage(tab); page && page->Id() == PageId::PinReg) dialog.SelectTab(tab);
    if (auto* panel = dynamic_cast<CPanelView*>(panel_.data())) panel->SyncFocus();
    SetSource(ESource::Pages);  // what was imported is in the pages, not yet in the run
}

}  // namespace pulsebook::desktop
