// The simulator's dock: the run's controls above, the simulator's texts in
// three tabs beside the run's lines. A tab comes to the front when what it
// shows changes; the lines table follows its last line while a run adds more.
#include "apps/desktop/simulator_view.h"

#include <QBrush>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "apps/desktop/firmware_run.h"
#include "apps/desktop/grid_model.h"
#include "apps/desktop/kdx_highlighter.h"
#include "host/bench/bench_host.h"
#include "host/sim/run_session.h"
#include "host/sim/sim_stim_ctrl.h"
#if defined(PULSEBOOK_HAS_SIMAVR)
#include "sim/simavr/simavr_target.h"
#endif

namespace pulsebook::desktop {

namespace {

// Past this many bytes a testbench is shown line by line instead of as one document.
constexpr size_t kLongestLaidOutText = 1 << 20;

QPlainTextEdit* MakeText(QWidget* parent, const QString& placeholder) {
    auto* text = new QPlainTextEdit(parent);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setPlaceholderText(placeholder);
    // Colours the text as KDX through the document, so whatever setPlainText puts in later is
    // highlighted too.
    new CKdxHighlighter(text->document());
    return text;
}

QToolButton* MakeButton(QWidget* parent, const QString& text, const QString& name, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---------------------------------------------------------------- the lines

void CRunLinesModel::Sync(const CRunSession* run, std::optional<uint64_t> cyclePs) {
    // Brings the table up to date in one of two ways: a full reset when the rows already shown may
    // have changed, or an append when the same run has only grown. Appending keeps the view's
    // selection and scroll position, which a reset drops.
    const int rows = run ? static_cast<int>(run->Lines().size()) : 0;
    // A new epoch or a shorter list means the old rows no longer stand, and another cycle length
    // changes the Time text of every row. With no run the model resets on each call.
    if (run != run_ || !run || run->Epoch() != epoch_ || cyclePs != cyclePs_ || rows < rows_) {
        beginResetModel();
        run_ = run;
        cyclePs_ = cyclePs;
        epoch_ = run ? run->Epoch() : 0;
        rows_ = rows;
        endResetModel();
        return;
    }
    // Within one epoch the rows already announced are taken as unchanged, so an equal count means
    // there is nothing to tell the view.
    if (rows == rows_) return;
    // Both ends are inclusive: going from 120 rows to 125 announces 120 to 124. rows_ may change
    // only between the begin and end calls, as the view relies on rowCount matching what was
    // announced.
    beginInsertRows({}, rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
}

// A table has no rows under a cell, so a valid parent gives 0 here and in columnCount.
int CRunLinesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int CRunLinesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant CRunLinesModel::data(const QModelIndex& index, int role) const {
    // Bounded by rows_, the count last announced, and not by the run's own list, which may already
    // hold lines that the next Sync will announce.
    if (!run_ || !index.isValid() || index.row() >= rows_) return {};
    const CRunLine& line = run_->Lines()[static_cast<size_t>(index.row())];
    // The tool tip repeats the cell's text, so a report cut off by its column can still be read
    // whole.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
            case kCycle: return QString::number(line.cycle);
            case kTime: return Q(CycleTimeText(line.cycle, cyclePs_));
            case kProcess: return line.kind == CRunLine::EKind::Fired ? tr("(fired)") : Q(line.process);
            case kText: return Q(line.text);
            default: return {};
        }
    }
    // Other kinds of line fall through to an empty value, which leaves the view's own text colour.
    if (role == Qt::ForegroundRole) {
        if (line.kind == CRunLine::EKind::Error) return QBrush(QColor(180, 20, 20));
        if (line.kind == CRunLine::EKind::Fired) return QBrush(QColor(30, 80, 170));
    }
    // Relies on the column order: the numeric columns come first, up to and including kTime.
    if (role == Qt::TextAlignmentRole && index.column() <= kTime) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant CRunLinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case kCycle: return tr("Cycle");
        case kTime: return tr("Time");
        case kProcess: return tr("Process");
        case kText: return tr("Report");
        default: return {};
    }
}

// ---------------------------------------------------------------- the dock

CSimulatorView::CSimulatorView(QWidget* parent) : QWidget(parent) {
    // The constructor builds the widgets from top to bottom, connects them last, and ends with
    // ShowRun, so that labels and buttons start out in the state for having no run.
    runButton_ = MakeButton(this, tr("Run"), "runButton", tr("Run to the cycle given beside"));
    pauseButton_ = MakeButton(this, tr("Pause"), "pauseButton", tr("Stop the run where it is"));
    stepButton_ = MakeButton(this, tr("Step"), "stepButton", tr("Run to the next cycle at which anything happens"));
    resetButton_ = MakeButton(this, tr("Reset"), "resetButton",
                              tr("Back to cycle 0: the testbench starts again, fired processes are dropped"));
    cycle_ = new QLabel(this);
    cycle_->setObjectName("runCycle");
    cycle_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* limitLabel = new QLabel(tr("Run to cycle"), this);
    limit_ = new QLineEdit(QString::number(CRunSession::kDefaultLimit), this);
    limit_->setObjectName("runLimit");
    // Empty is let through so that leaving an emptied edit shows the run's cycle again.
    limit_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,19}"), limit_));
    // The width follows the font: room for at most 13 digits and, below, at least 10. Longer
    // numbers, up to the validator's 19 digits, scroll inside the edit.
    limit_->setMaximumWidth(limit_->fontMetrics().horizontalAdvance("0000000000000") + 12);
    // A full row of controls must not squeeze a firmware's second of cycles out of sight.
    limit_->setMinimumWidth(limit_->fontMetrics().horizontalAdvance("0000000000") + 12);
    limit_->setToolTip(tr("The cycle a run stops at"));
    limitLabel->setBuddy(limit_);
    state_ = new QLabel(this);
    state_->setObjectName("runState");
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 2, 4, 2);
    for (QWidget* w : {static_cast<QWidget*>(runButton_), static_cast<QWidget*>(pauseButton_),
                       static_cast<QWidget*>(stepButton_), static_cast<QWidget*>(resetButton_)})
        bar->addWidget(w);
    bar->addSpacing(8);
    bar->addWidget(cycle_);
    bar->addSpacing(12);
    bar->addWidget(limitLabel);
    bar->addSpacing(4);
    bar->addWidget(limit_);
    bar->addSpacing(12);
    // The state text takes all the spare width, which keeps the controls before it packed to the
    // left as its length changes.
    bar->addWidget(state_, 1);

    // The firmware's line, shown while one is loaded.
    firmwareBar_ = new QWidget(this);
    firmware_ = new QLabel(firmwareBar_);
    firmware_->setObjectName("firmwareFile");
    firmware_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pc_ = new QLabel(firmwareBar_);
    pc_->setObjectName("firmwarePc");
    pc_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pc_->setToolTip(tr("The program counter (a flash byte address) and the code symbol it lies in"));
    auto* speedLabel = new QLabel(tr("Speed"), firmwareBar_);
    speedBox_ = new QComboBox(firmwareBar_);
    speedBox_->setObjectName("runSpeed");
    // The position of an entry is its index into kSpeeds in FreeSlice. Adding or reordering
    // entries means changing that table and the clamp there as well.
    speedBox_->addItems({tr("As fast as it goes"), tr("Real time"), tr("1/10 real time"), tr("1/100 real time")});
    speedBox_->setToolTip(tr("How fast the firmware runs against the clock on the wall"));
    speedLabel->setBuddy(speedBox_);
    speed_ = new QLabel(firmwareBar_);
    speed_->setObjectName("runSpeedReached");
    auto* firmwareLine = new QHBoxLayout(firmwareBar_);
    firmwareLine->setContentsMargins(4, 0, 4, 2);
    firmwareLine->addWidget(firmware_);
    firmwareLine->addSpacing(12);
    firmwareLine->addWidget(pc_);
    firmwareLine->addSpacing(12);
    firmwareLine->addWidget(speedLabel);
    firmwareLine->addWidget(speedBox_);
    firmwareLine->addSpacing(8);
    firmwareLine->addWidget(speed_, 1);
    // Hidden until ShowFirmware finds a loaded firmware in a free-running run; it decides the
    // visibility on every ShowRun.
    firmwareBar_->hide();

    tabs_ = new QTabWidget(this);
    applied_ = MakeText(tabs_, tr("No testbench applied. Press Apply in the Stimulus panel."));
    applied_->setObjectName("appliedTestbench");
    // A testbench too long to lay out at once is shown line by line, read as it is shown.
    appliedStack_ = new QStackedWidget(tabs_);
    appliedStack_->addWidget(applied_);
    appliedLines_ = new QListView(appliedStack_);
    appliedLines_->setObjectName("appliedTestbenchLines");
    // Lets the view measure one line and use that size for all, which matters with very long
    // texts.
    appliedLines_->setUniformItemSizes(true);
    // A million lines are laid out a batch at a time, between the window's frames.
    appliedLines_->setLayoutMode(QListView::Batched);
    appliedLines_->setBatchSize(2000);
    appliedLines_->setTextElideMode(Qt::ElideNone);
    appliedLines_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Refresh casts this view's model back to CTextLinesModel without a check, so no other model
    // type may be set here.
    appliedLines_->setModel(new CTextLinesModel(appliedLines_));
    appliedStack_->addWidget(appliedLines_);
    // Refresh and AddFired bring tabs to the front by number: 0 is this one, 1 the attached file,
    // 2 the fired texts. The order of the addTab calls has to match.
    tabs_->addTab(appliedStack_, tr("Applied"));

    auto* attached = new QWidget(tabs_);
    auto* attachedLayout = new QVBoxLayout(attached);
    attachedLayout->setContentsMargins(0, 0, 0, 0);
    attachedPath_ = new QLabel(tr("No KDX file attached."), attached);
    attachedPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    attachedText_ = MakeText(attached, QString());
    attachedLayout->addWidget(attachedPath_);
    attachedLayout->addWidget(attachedText_, 1);
    tabs_->addTab(attached, tr("Attached file"));

    auto* fired = new QSplitter(Qt::Vertical, tabs_);
    fired_ = new QListWidget(fired);
    fired_->setObjectName("firedList");
    firedText_ = MakeText(fired, tr("Fire an Asynch row: what it appends shows here."));
    fired->setStretchFactor(0, 1);
    fired->setStretchFactor(1, 2);
    tabs_->addTab(fired, tr("Fired"));
    // Row n of the list belongs to firedTexts_[n]. The row is -1 when nothing is current, and then
    // the text shown last stays.
    connect(fired_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && static_cast<size_t>(row) < firedTexts_.size())
            firedText_->setPlainText(firedTexts_[static_cast<size_t>(row)]);
    });

    lines_ = new CRunLinesModel(this);
    reports_ = new QTableView(this);
    reports_->setObjectName("runReports");
    reports_->setModel(lines_);
    reports_->setSelectionBehavior(QAbstractItemView::SelectRows);
    reports_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reports_->setWordWrap(false);
    reports_->verticalHeader()->hide();
    reports_->verticalHeader()->setDefaultSectionSize(reports_->fontMetrics().height() + 6);
    reports_->horizontalHeader()->setStretchLastSection(true);
    reports_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    const QFontMetrics fm = reports_->fontMetrics();
    // Starting widths, measured from sample texts in the table's font. The user can drag them, and
    // the last column takes what is left.
    reports_->setColumnWidth(CRunLinesModel::kCycle, fm.horizontalAdvance("0000000") + 12);
    reports_->setColumnWidth(CRunLinesModel::kTime, fm.horizontalAdvance("000.00000 ms") + 12);
    reports_->setColumnWidth(CRunLinesModel::kProcess, fm.horizontalAdvance("process at line 000") + 12);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(tabs_);
    split->addWidget(reports_);
    // The run's lines are what a user reads while stepping; the texts are there to look up.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(firmwareBar_);
    layout->addWidget(split, 1);

    // The run advances in slices on the window's own thread, one per timeout, so clicks and
    // repaints are handled in between.
    sliceTimer_.setInterval(kSliceIntervalMs);
    connect(&sliceTimer_, &QTimer::timeout, this, &CSimulatorView::Slice);
    connect(runButton_, &QToolButton::clicked, this, &CSimulatorView::Run);
    connect(pauseButton_, &QToolButton::clicked, this, &CSimulatorView::Pause);
    connect(stepButton_, &QToolButton::clicked, this, &CSimulatorView::Step);
    connect(resetButton_, &QToolButton::clicked, this, &CSimulatorView::Reset);
    // The cycle typed counts at once (Run comes on as soon as there is room to run), and is
    // shown again as the run has it when the edit is left.
    connect(limit_, &QLineEdit::textChanged, this, [this] {
        // While typing, an empty edit must stay empty; passing true here would put the old number
        // back as soon as the user cleared it.
        TakeLimit(false);
        ShowRun();
    });
    connect(limit_, &QLineEdit::editingFinished, this, [this] {
        // Once the edit is left, an empty text is replaced by the limit the run still holds.
        TakeLimit(true);
        ShowRun();
    });
    ShowRun();
}

void CSimulatorView::SetRun(CRunSession* run, std::optional<uint64_t> cyclePs) {
    // Stopped before the pointer changes, so a new run never starts advancing on the timer of the
    // previous one.
    sliceTimer_.stop();
    run_ = run;
    cyclePs_ = cyclePs;
    // Setting the text fires textChanged, which hands the number to run_ and calls ShowRun; run_
    // and cyclePs_ must therefore be set already. An equal text fires nothing, hence the ShowRun
    // below.
    if (run_) limit_->setText(QString::number(run_->Limit()));
    ShowRun();
}

void CSimulatorView::SetFirmware(const CFirmwareRun* firmware, CSimStimCtrl* ctrl) {
    // Either pointer may be null: ShowFirmware then hides the firmware's line or shows the program
    // counter as a dash.
    firmwareRun_ = firmware;
    ctrl_ = ctrl;
    ShowRun();
}

void CSimulatorView::TakeLimit(bool showKept) {
    if (!run_) return;
    bool ok = false;
    // The validator admits at most 19 digits, and even 9999999999999999999 fits in 64 bits, so
    // typed text fails to convert only when it is empty. The run then keeps its limit.
    const qulonglong cycles = limit_->text().toULongLong(&ok);
    if (ok)
        run_->SetLimit(cycles);
    else if (showKept)
        limit_->setText(QString::number(run_->Limit()));  // what the run goes to stays shown
}

void CSimulatorView::Run() {
    if (!run_) return;
    // The limit has to reach the run before it starts, since the run decides from it whether there
    // is anything to do.
    TakeLimit(true);
    run_->Run();
    // The run may decline to start, for instance with nothing to run; the clocks and the timer are
    // then left alone.
    if (run_->State() == ERunState::Running) {
        // runClock_ and runFrom_ give the average speed since this start, while sliceClock_ is
        // restarted at every free-running slice to pace the next one.
        runClock_.start();
        sliceClock_.start();
        runFrom_ = run_->Cycle();
        sliceTimer_.start();
    }
    ShowRun();
}

void CSimulatorView::Slice() {
    // A free-running run is paced here by time and cycles; any other run does its own slice and
    // returns false when it has no more to do.
    if (run_ && run_->FreeRunning()) return FreeSlice();
    if (!run_ || !run_->Slice()) sliceTimer_.stop();
    ShowRun();
}

void CSimulatorView::FreeSlice() {
    // At a chosen speed, the cycles the real time since the last slice holds; else as many as the budget allows.
    const double speed = kSpeeds[std::clamp(speedBox_->currentIndex(), 0, 3)];
    // Restarted at full speed too, so that choosing a slower speed in the middle of a run does not
    // count all the time before it as one slice.
    const double elapsedMs = static_cast<double>(sliceClock_.restart());
    uint64_t cycles = UINT64_MAX;
    // A millisecond is 1e9 ps. With a cycle of 62500 ps, 15 ms at real time gives 15 * 1e9 / 62500
    // = 240000 cycles, and a tenth of the speed gives 24000. At least one cycle is run, so a slice
    // with no measured time still moves on.
    if (speed > 0 && cyclePs_ && *cyclePs_ > 0)
        cycles = std::max<uint64_t>(1, static_cast<uint64_t>(speed * elapsedMs * 1e9 / static_cast<double>(*cyclePs_)));
    QElapsedTimer budget;
    budget.start();
    bool going = true;
    // Cycles left over when the budget runs out are dropped, not carried into the next slice: a
    // host too slow for the chosen speed falls behind instead of blocking the window to catch up.
    while (going && cycles > 0 && budget.elapsed() < kSliceBudgetMs) {
        // Small chunks let the budget and the firmware's state be looked at between them; 240000
        // cycles take up to 12 rounds.
        const uint64_t chunk = std::min<uint64_t>(cycles, 20'000);
        going = run_->SliceCycles(chunk);
        cycles -= chunk;
        if (ShowFirmware()) {  // crashed or asleep for good: nothing more will happen
            run_->Pause();
            going = false;
        }
    }
    if (!going) sliceTimer_.stop();
    ShowRun();
}

bool CSimulatorView::ShowFirmware() {
    // Returns whether the firmware has stopped for good, and on the way updates the firmware's
    // line and firmwareState_, which ShowRun quotes.
    const bool loaded = firmwareRun_ && firmwareRun_->Loaded() && run_ && run_->FreeRunning();
    firmwareBar_->setVisible(loaded);
    if (!loaded) return false;
    firmware_->setText(tr("Firmware %1").arg(QFileInfo(Q(firmwareRun_->Path())).fileName()));
    firmware_->setToolTip(Q(firmwareRun_->Path()));
    bool stopped = false;
    QString pc = tr("PC -");
#if defined(PULSEBOOK_HAS_SIMAVR)
    // Any other kind of target makes the cast null, and the dash stays in place of an address.
    if (const auto* target = ctrl_ ? dynamic_cast<const sim::CSimavrTarget*>(&ctrl_->Target()) : nullptr) {
        const uint32_t at = target->ProgramCounter();
        // toUpper raises the prefix along with the digits, so the prefix is put back: 0x1a4
        // becomes "PC 0x01a4", then "PC 0X01A4", then "PC 0x01A4".
        pc = tr("PC 0x%1").arg(at, 4, 16, QChar('0')).toUpper().replace("0X", "0x");
        if (const std::string symbol = firmwareRun_->SymbolOf(at); !symbol.empty()) pc += " (" + Q(symbol) + ")";
        firmwareState_ = Q(target->StateText());
        // A stop is reported only along with a state text, so ShowRun always has words for it.
        if (!firmwareState_.isEmpty()) {
            pc += " - " + firmwareState_;
            stopped = target->State() == sim::EFirmwareState::Crashed || target->State() == sim::EFirmwareState::Done;
        }
    }
#endif
    // The label shows rich text, so a symbol such as max<int> would lose its angle brackets as a
    // tag if it were not escaped.
    pc_->setText("<b>" + pc.toHtmlEscaped() + "</b>");
    // The speed over the run so far, against the chip's clock.
    if (runClock_.isValid() && runClock_.elapsed() > 0 && run_->Cycle() >= runFrom_ && cyclePs_) {
        // Example: 32000000 cycles in 2 s are 16 MHz; at 62500 ps a cycle that is 16e6 * 62500 /
        // 1e12 = 1.00x real time. The check on runFrom_ matters after a Reset, when the cycle is
        // lower and the unsigned difference would wrap.
        const double seconds = static_cast<double>(runClock_.elapsed()) / 1000;
        const double hz = static_cast<double>(run_->Cycle() - runFrom_) / seconds;
        const double realTime = hz * static_cast<double>(*cyclePs_) / 1e12;
        speed_->setText(tr("%1 MHz simulated, %2x real time").arg(hz / 1e6, 0, 'f', 2).arg(realTime, 0, 'f', 2));
    } else {
        speed_->setText(QString());
    }
    return stopped;
}

void CSimulatorView::Pause() {
    sliceTimer_.stop();
    if (run_) run_->Pause();
    ShowRun();
}

void CSimulatorView::Step() {
    // Step is also enabled during a run, so the timer is stopped first; otherwise the next slice
    // could carry the run past the cycle stepped to.
    sliceTimer_.stop();
    if (run_) run_->Step();
    ShowRun();
}

void CSimulatorView::Reset() {
    sliceTimer_.stop();
    if (run_) run_->Reset();
    ShowRun();
}

void CSimulatorView::ShowRun() {
    // Every action ends here: the labels, the buttons and the lines table are all set anew from
    // the run's state, so no caller has to update them piecemeal.
    const ERunState state = run_ ? run_->State() : ERunState::Empty;
    // Catches a run that ended by itself, at its limit or with an error, whichever path led here.
    if (state != ERunState::Running) sliceTimer_.stop();
    const uint64_t cycle = run_ ? run_->Cycle() : 0;
    QString at = tr("Cycle %1").arg(cycle);
    if (cyclePs_) at += QString(" (%1)").arg(Q(CycleTimeText(cycle, cyclePs_)));
    cycle_->setText("<b>" + at + "</b>");
    QString said;
    switch (state) {
        case ERunState::Empty: said = tr("Nothing to run: Apply the workbook or fire an Asynch row."); break;
        // Ready covers both a run not yet started and one stopped on its way; the cycle tells them
        // apart.
        case ERunState::Ready: said = cycle == 0 ? tr("Ready.") : tr("Paused."); break;
        case ERunState::Running: said = tr("Running..."); break;
        case ERunState::AtLimit: said = tr("Reached the cycle to run to."); break;
        case ERunState::Finished: said = tr("Finished: nothing more will happen."); break;
        case ERunState::Error: said = tr("Stopped by a run-time error (see the last line)."); break;
    }
    if (state == ERunState::Empty && firmwareRun_ && !firmwareRun_->Loaded())
        said = tr("Nothing to run: Apply the workbook, fire an Asynch row, or load a firmware (Device menu).");
    // ShowFirmware stands first because its updates are needed while running too; behind the state
    // test it would be skipped then. A stopped firmware's state replaces the text chosen above.
    if (ShowFirmware() && state != ERunState::Running) said = tr("Stopped: %1.").arg(firmwareState_);
    if (run_ && run_->Truncated()) said += tr(" Not every line or change is kept.");
    state_->setText(said);
    // At the limit Run is off; typing a higher limit goes through TakeLimit and back here, which
    // turns it on once the run reports Ready.
    runButton_->setEnabled(state == ERunState::Ready);
    pauseButton_->setEnabled(state == ERunState::Running);
    stepButton_->setEnabled(state == ERunState::Ready || state == ERunState::AtLimit || state == ERunState::Running);
    resetButton_->setEnabled(run_ && state != ERunState::Empty);

    QScrollBar* scroll = reports_->verticalScrollBar();
    // Read before Sync, since new rows move the maximum. A user who has scrolled up to read is not
    // pulled down, while an empty table counts as being at its end and is followed from the first
    // line.
    const bool atEnd = scroll->value() == scroll->maximum();
    lines_->Sync(run_, cyclePs_);
    if (atEnd) reports_->scrollToBottom();
    // Emitted on every call, whether or not anything changed, so a slot must not lead back into
    // ShowRun.
    Q_EMIT runChanged();
}

void CSimulatorView::Refresh(const CBenchHost& host) {
    const std::string none;
    const std::string& buffer = host.AttachedBuffer() ? *host.AttachedBuffer() : none;
    auto* lines = static_cast<CTextLinesModel*>(appliedLines_->model());
    // An unchanged testbench is left alone, which keeps its scroll position and the tab in front.
    if (buffer != lines->Text()) {
        // The limit is 1048576 bytes; a text of exactly that size is still laid out as one
        // document.
        const bool big = buffer.size() > kLongestLaidOutText;
        applied_->setPlainText(big ? QString() : QString::fromStdString(buffer));
        // Filled for short texts as well, because this model's text is what the next Refresh
        // compares against.
        lines->SetText(buffer);
        appliedStack_->setCurrentWidget(big ? static_cast<QWidget*>(appliedLines_) : applied_);
        if (!buffer.empty()) tabs_->setCurrentIndex(0);
    }
    const QString file = host.AttachedFile() ? QString::fromStdString(*host.AttachedFile()) : QString();
    // The file is read when its path changes, not on every Refresh.
    if (file != shownFile_) {
        shownFile_ = file;
        attachedPath_->setText(file.isEmpty() ? tr("No KDX file attached.") : file);
        QString text;
        QFile f(file);
        // At most 4194304 bytes are read for display. If the file cannot be opened the text is
        // empty, but the path above it still shows.
        if (!file.isEmpty() && f.open(QIODevice::ReadOnly)) text = QString::fromUtf8(f.read(4 << 20));
        attachedText_->setPlainText(text);
        // Comes after the testbench's switch to tab 0, so when both change at once the attached
        // file ends up in front.
        if (!file.isEmpty()) tabs_->setCurrentIndex(1);
    }
    ShowRun();
}

void CSimulatorView::AddFired(const QDateTime& when, uint64_t cycle, const QString& text) {
    // Stored before the list gets its row: making that row current runs the handler that looks the
    // text up by row number.
    firedTexts_.push_back(text);
    fired_->addItem(when.toString("HH:mm:ss.zzz") + tr("  at cycle %1  ").arg(cycle) +
                    Q(FiredSummary(text.toStdString())));
    fired_->setCurrentRow(fired_->count() - 1);
    tabs_->setCurrentIndex(2);
    ShowRun();  // the fire is a line of the run, and the run has something to do again
}

}  // namespace pulsebook::desktop
