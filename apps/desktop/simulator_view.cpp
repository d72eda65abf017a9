// The simulator's dock: three tabs over the bench host's record of what the
// simulator was handed (a tab comes to the front when what it shows
// changes), and a fourth that runs it. Run goes on in slices of cycles from a
// timer, so the window answers between them; Pause stops the timer, Step runs
// the next cycle at which anything happens, Reset starts the testbench again
// from cycle 0.
#include "apps/desktop/simulator_view.h"

#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "apps/desktop/kdx_highlighter.h"
#include "host/bench/bench_host.h"
#include "host/sim/sim_stim_ctrl.h"

namespace pulsebook::desktop {

namespace {

// The cycles one slice of a Run goes on for before the window answers again.
constexpr uint64_t kCyclesPerSlice = 1000;

// "120 us", "62.5 ns" for a cycle on a device of `cyclePs`; empty without one.
// Cycle 0 is told in the unit of one cycle ("0 us").
QString TimeOf(uint64_t cycle, std::optional<uint64_t> cyclePs) {
    if (!cyclePs) return QString();
    const long double ps = static_cast<long double>(cycle) * static_cast<long double>(*cyclePs);
    const long double unitOf = cycle == 0 ? static_cast<long double>(*cyclePs) : ps;
    static const std::pair<long double, const char*> units[] = {
        {1e12L, "s"}, {1e9L, "ms"}, {1e6L, "us"}, {1e3L, "ns"}, {1.0L, "ps"}};
    for (auto [scale, name] : units)
        if (unitOf >= scale || scale == 1.0L)
            return QString::number(static_cast<double>(ps / scale), 'g', 12) + " " + name;
    return QString();
}

QPlainTextEdit* MakeText(QWidget* parent, const QString& placeholder) {
    auto* text = new QPlainTextEdit(parent);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setPlaceholderText(placeholder);
    new CKdxHighlighter(text->document());
    return text;
}

}  // namespace

CSimulatorView::CSimulatorView(QWidget* parent) : QWidget(parent) {
    tabs_ = new QTabWidget(this);
    applied_ = MakeText(tabs_, tr("No testbench applied. Press Apply in the Stimulus panel."));
    applied_->setObjectName("appliedTestbench");
    tabs_->addTab(applied_, tr("Applied testbench"));

    auto* attached = new QWidget(tabs_);
    auto* attachedLayout = new QVBoxLayout(attached);
    attachedLayout->setContentsMargins(0, 0, 0, 0);
    attachedPath_ = new QLabel(tr("No KDX file attached."), attached);
    attachedPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    attachedText_ = MakeText(attached, QString());
    attachedLayout->addWidget(attachedPath_);
    attachedLayout->addWidget(attachedText_, 1);
    tabs_->addTab(attached, tr("Attached KDX file"));

    auto* fired = new QSplitter(Qt::Vertical, tabs_);
    fired_ = new QListWidget(fired);
    fired_->setObjectName("firedList");
    firedText_ = MakeText(fired, tr("Fire an Asynch row: what it appends shows here."));
    fired->setStretchFactor(0, 1);
    fired->setStretchFactor(1, 2);
    tabs_->addTab(fired, tr("Fired"));
    connect(fired_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && static_cast<size_t>(row) < firedTexts_.size())
            firedText_->setPlainText(firedTexts_[static_cast<size_t>(row)]);
    });

    auto* run = new QWidget(tabs_);
    auto* runLayout = new QVBoxLayout(run);
    runLayout->setContentsMargins(0, 0, 0, 0);
    auto* controls = new QHBoxLayout();
    run_ = new QPushButton(tr("Run"), run);
    pause_ = new QPushButton(tr("Pause"), run);
    step_ = new QPushButton(tr("Step"), run);
    reset_ = new QPushButton(tr("Reset"), run);
    cycle_ = new QLabel(tr("Cycle 0"), run);
    cycle_->setObjectName("cycleLabel");
    for (QPushButton* b : {run_, pause_, step_, reset_}) {
        b->setEnabled(false);
        controls->addWidget(b);
    }
    controls->addStretch(1);
    controls->addWidget(cycle_);
    reports_ = new QListWidget(run);
    reports_->setObjectName("reportList");
    reports_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    runLayout->addLayout(controls);
    runLayout->addWidget(reports_, 1);
    tabs_->addTab(run, tr("Run"));
    timer_ = new QTimer(this);
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, &CSimulatorView::RunSome);
    connect(run_, &QPushButton::clicked, this, &CSimulatorView::RunClicked);
    connect(pause_, &QPushButton::clicked, this, &CSimulatorView::PauseClicked);
    connect(step_, &QPushButton::clicked, this, &CSimulatorView::StepClicked);
    connect(reset_, &QPushButton::clicked, this, &CSimulatorView::ResetClicked);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
}

void CSimulatorView::AttachRun(CSimStimCtrl& simulator, std::optional<uint64_t> cyclePs) {
    simulator_ = &simulator;
    cyclePs_ = cyclePs;
    simulator.onReport = [this](const sim::CReport& r) {
        const QString time = TimeOf(r.cycle, cyclePs_);
        reports_->addItem(QString::number(r.cycle) + (time.isEmpty() ? "" : " " + time) + ": " +
                          QString::fromUtf8(r.text.data(), static_cast<qsizetype>(r.text.size())));
    };
    simulator.onChange = [this](const sim::CSignalChange& c) {
        std::string bits(c.width, '0');
        for (unsigned b = 0; b < c.width && b < 64; ++b)
            if ((c.value >> b) & 1) bits[c.width - 1 - b] = '1';
        waveforms_.Change(c.cycle, std::string(c.signal), c.width, c.width > 1, bits);
    };
    simulator.onError = [this](const sim::CRunError& e) {
        reports_->addItem(tr("error: ") + QString::fromStdString(e.Text()));
        timer_->stop();
    };
    for (QPushButton* b : {run_, step_, reset_}) b->setEnabled(true);
    ShowCycle();
}

bool CSimulatorView::Running() const { return timer_->isActive(); }

void CSimulatorView::RunClicked() {
    if (!simulator_) return;
    timer_->start();
    pause_->setEnabled(true);
    run_->setEnabled(false);
}

void CSimulatorView::PauseClicked() {
    timer_->stop();
    pause_->setEnabled(false);
    run_->setEnabled(simulator_ != nullptr);
    ShowCycle();
}

void CSimulatorView::StepClicked() {
    if (!simulator_) return;
    simulator_->Engine().Step();
    ShowCycle();
    Q_EMIT runChanged();
}

void CSimulatorView::ResetClicked() {
    if (!simulator_) return;
    PauseClicked();
    simulator_->Engine().Reset();
    reports_->clear();
    waveforms_ = {};
    ShowCycle();
    Q_EMIT runChanged();
}

void CSimulatorView::RunRestarted() {
    PauseClicked();
    reports_->clear();
    waveforms_ = {};
    ShowCycle();
    Q_EMIT runChanged();
}

CTimingModel CSimulatorView::RunModel() const {
    CTimingModel model = waveforms_.Model(simulator_ ? simulator_->Engine().Cycle() + 1 : 1);
    if (model.signals.empty()) model.error = "the run has driven no signal yet: Step or Run it in the Simulator dock";
    // What the run could not start or fire, named, as the command line says it.
    if (simulator_)
        for (const std::string& notice : simulator_->Engine().Notices()) model.notes.push_back(notice);
    return model;
}

void CSimulatorView::RunSome() {
    sim::CEngine& engine = simulator_->Engine();
    const sim::ERunEnd end = engine.RunFor(kCyclesPerSlice);
    if (end != sim::ERunEnd::Reached) PauseClicked();
    ShowCycle();
    Q_EMIT runChanged();
}

void CSimulatorView::ShowCycle() {
    const uint64_t cycle = simulator_ ? simulator_->Engine().Cycle() : 0;
    const QString time = TimeOf(cycle, cyclePs_);
    cycle_->setText(tr("Cycle %1").arg(cycle) + (time.isEmpty() ? "" : " (" + time + ")"));
}

void CSimulatorView::Refresh(const CBenchHost& host) {
    const QString buffer = host.AttachedBuffer() ? QString::fromStdString(*host.AttachedBuffer()) : QString();
    if (buffer != shownBuffer_) {
        shownBuffer_ = buffer;
        applied_->setPlainText(buffer);
        if (!buffer.isEmpty()) tabs_->setCurrentIndex(0);
    }
    const QString file = host.AttachedFile() ? QString::fromStdString(*host.AttachedFile()) : QString();
    if (file != shownFile_) {
        shownFile_ = file;
        attachedPath_->setText(file.isEmpty() ? tr("No KDX file attached.") : file);
        QString text;
        QFile f(file);
        if (!file.isEmpty() && f.open(QIODevice::ReadOnly)) text = QString::fromUtf8(f.read(4 << 20));
        attachedText_->setPlainText(text);
        if (!file.isEmpty()) tabs_->setCurrentIndex(1);
    }
}

void CSimulatorView::AddFired(const QDateTime& when, const QString& text) {
    firedTexts_.push_back(text);
    // The line the testbench reports when it runs says best what it does.
    QString summary;
    for (const QString& line : text.split('\n')) {
        const QString t = line.trimmed();
        if (t.startsWith("report \"") && t.endsWith("\";")) {
            summary = t.mid(8, t.size() - 10).replace("\"\"", "\"");
            break;
        }
        if (summary.isEmpty() && !t.isEmpty()) summary = t;
    }
    fired_->addItem(when.toString("HH:mm:ss.zzz") + "  " + summary);
    fired_->setCurrentRow(fired_->count() - 1);
    tabs_->setCurrentIndex(2);
}

}  // namespace pulsebook::desktop
