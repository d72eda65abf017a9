// The run in the Simulator and Timing docks, driven as a user drives it: Apply
// in the panel, then the dock's Run / Pause / Step / Reset buttons and its
// cycle to run to; a Fire on an Asynch row. What the docks show is compared
// with what the run says, and with the demo workbook's timetable worked out
// by hand (one cycle is 1 us on the demo device: its rows at 0, 50, 120 and
// 200 us are cycles 0, 50, 120 and 200).
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "apps/desktop/desktop_bench.h"
#include "apps/desktop/grid_view.h"
#include "apps/desktop/help_window.h"
#include "apps/desktop/main_window.h"
#include "apps/desktop/qt_ui.h"
#include "apps/desktop/simulator_view.h"
#include "apps/desktop/tests/desktop_test_support.h"
#include "apps/desktop/timing_view.h"
#include "component/pulsebook_dlg.h"
#include "files/vcd_file.h"

using namespace pulsebook;
using namespace pulsebook::desktop;
using namespace pulsebook::desktop::test;

class CRunDockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void applyMakesARunThatStepsFromEventToEvent();
    void runGoesInSlicesToTheCycleGivenAndResetGoesBack();
    void pauseStopsARunningRun();
    void theTimingDockDrawsTheRunWithItsCursorAndProcesses();
    void fireStartsItsProcessAtTheCurrentCycle();
    void aKdxFileThatDoesNotCompileIsRefusedWithEveryError();
    void exportWritesTheRunAsFarAsItWent();
    void aProgramTraceMovesThePcAndTheInjectionsShow();

private:
    CSimulatorView& Sim() { return *window_->Simulator(); }
    CRunSession& Run() { return window_->Bench().Run(); }
    QPushButton* PanelButton(const QString& text);
    void Apply();
    void RunTo(uint64_t cycle);
    // The reports table's rows as "CYCLE text".
    QStringList Rows();
    // The run's report lines as "CYCLE text".
    QStringList RunLines();
    const CTimingSignal* Lane(const std::string& name);

    std::unique_ptr<CMainWindow> window_;
    std::unique_ptr<QTemporaryDir> scratch_;
};

void CRunDockTest::init() {
    scratch_ = std::make_unique<QTemporaryDir>();
    OpenDemoWindow(window_, *scratch_);
    if (QTest::currentTestFailed()) return;
}

void CRunDockTest::cleanup() {
    if (window_ && window_->Bench().Component()) window_->Bench().Component()->ClearAskOnClose();
    window_.reset();
    scratch_.reset();
}

QPushButton* CRunDockTest::PanelButton(const QString& text) {
    for (QPushButton* b : window_->Panel()->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

void CRunDockTest::Apply() {
    QVERIFY(!Sim().RunButton()->isEnabled());  // nothing to run yet
    QTest::mouseClick(PanelButton("Apply"), Qt::LeftButton);
    QTRY_VERIFY(Sim().RunButton()->isEnabled());
    QCOMPARE(Sim().StateLabel()->text(), QString("Ready."));
}

void CRunDockTest::RunTo(uint64_t cycle) {
    QLineEdit* limit = Sim().LimitEdit();
    limit->selectAll();
    QTest::keyClicks(limit, QString::number(cycle));
    QTest::keyClick(limit, Qt::Key_Return);
    QTest::mouseClick(Sim().RunButton(), Qt::LeftButton);
    QTRY_COMPARE(Sim().StateLabel()->text(), QString("Reached the cycle to run to."));
}

QStringList CRunDockTest::Rows() {
    QAbstractItemModel* m = Sim().Reports()->model();
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r)
        rows << m->index(r, CRunLinesModel::kCycle).data().toString() + " " +
                    m->index(r, CRunLinesModel::kText).data().toString();
    return rows;
}

QStringList CRunDockTest::RunLines() {
    QStringList lines;
    for (const CRunLine& l : Run().Lines()) lines << QString::number(l.cycle) + " " + Q(l.text);
    return lines;
}

const CTimingSignal* CRunDockTest::Lane(const std::string& name) {
    for (const CTimingSignal& s : window_->Timing()->Diagram()->Model().signals)
        if (s.name == name) return &s;
    return nullptr;
}

// ---------------------------------------------------------------- tests

void CRunDockTest::applyMakesARunThatStepsFromEventToEvent() {
    Apply();
    QCOMPARE(Sim().CycleLabel()->text(), QString("<b>Cycle 0 (0 us)</b>"));
    QVERIFY(Rows().isEmpty());
    QTest::mouseClick(Sim().StepButton(), Qt::LeftButton);
    QCOMPARE(Run().Cycle(), uint64_t(0));  // the processes start at cycle 0
    QVERIFY(Rows().contains("0 Stimulus actions after 0 us"));
    QVERIFY(Rows().contains("0 status LED"));
    // Each step goes on to the next cycle at which anything happens, and none passes over the row at 50 us.
    uint64_t before = 0;
    while (before < 50) {
        QTest::mouseClick(Sim().StepButton(), Qt::LeftButton);
        const uint64_t now = Run().Cycle();
        QVERIFY2(now > before, qPrintable(QString("a step stayed at %1").arg(now)));
        before = now;
        QCOMPARE(Sim().CycleLabel()->text(), QString("<b>Cycle %1 (%1 us)</b>").arg(now));
        QCOMPARE(Rows(), RunLines());
    }
    QCOMPARE(before, uint64_t(50));
    QCOMPARE(Rows().last(), QString("50 Stimulus actions after 50 us"));
}

void CRunDockTest::runGoesInSlicesToTheCycleGivenAndResetGoesBack() {
    Apply();
    RunTo(250);
    QCOMPARE(Run().Cycle(), uint64_t(250));
    QCOMPARE(Sim().CycleLabel()->text(), QString("<b>Cycle 250 (250 us)</b>"));
    QVERIFY(!Sim().RunButton()->isEnabled());
    QVERIFY(!Sim().PauseButton()->isEnabled());
    QVERIFY(Sim().StepButton()->isEnabled());
    const QStringList rows = Rows();
    QCOMPARE(rows, RunLines());
    QStringList timetable;
    for (const QString& row : rows)
        if (row.contains("Stimulus actions")) timetable << row;
    QCOMPARE(timetable, QStringList({"0 Stimulus actions after 0 us", "50 Stimulus actions after 50 us",
                                     "120 Stimulus actions after 120 us", "200 Stimulus actions after 200 us"}));

    // A cycle further on, typed without Enter, lets the run go on at once.
    Sim().LimitEdit()->selectAll();
    QTest::keyClicks(Sim().LimitEdit(), "300");
    QVERIFY(Sim().RunButton()->isEnabled());
    QCOMPARE(Run().Limit(), uint64_t(300));
    Sim().LimitEdit()->clear();  // no number: the run keeps its cycle, and shows it once the edit is left
    QCOMPARE(Run().Limit(), uint64_t(300));
    QTest::keyClick(Sim().LimitEdit(), Qt::Key_Return);
    QCOMPARE(Sim().LimitEdit()->text(), QString("300"));

    QTest::mouseClick(Sim().ResetButton(), Qt::LeftButton);
    QCOMPARE(Run().Cycle(), uint64_t(0));
    QCOMPARE(Sim().CycleLabel()->text(), QString("<b>Cycle 0 (0 us)</b>"));
    QVERIFY(Rows().isEmpty());
    QVERIFY(Sim().RunButton()->isEnabled());
    RunTo(250);
    QCOMPARE(Rows(), rows);  // the run again is the same run
}

void CRunDockTest::pauseStopsARunningRun() {
    Apply();
    QLineEdit* limit = Sim().LimitEdit();
    limit->selectAll();
    QTest::keyClicks(limit, "100000000000");
    QTest::keyClick(limit, Qt::Key_Return);
    QTest::mouseClick(Sim().RunButton(), Qt::LeftButton);
    QCOMPARE(Sim().StateLabel()->text(), QString("Running..."));
    QVERIFY(Sim().PauseButton()->isEnabled());
    QTRY_VERIFY(Run().Cycle() > 0);  // the window drew between slices
    QTest::mouseClick(Sim().PauseButton(), Qt::LeftButton);
    const uint64_t paused = Run().Cycle();
    QCOMPARE(Sim().StateLabel()->text(), QString("Paused."));
    QTest::qWait(3 * CSimulatorView::kSliceIntervalMs);
    QCOMPARE(Run().Cycle(), paused);
    QVERIFY(Sim().RunButton()->isEnabled());
}

void CRunDockTest::theTimingDockDrawsTheRunWithItsCursorAndProcesses() {
    CTimingView& timing = *window_->Timing();
    QCOMPARE(timing.Source(), CTimingView::ESource::Pages);
    Apply();
    QCOMPARE(timing.Source(), CTimingView::ESource::Run);  // a testbench taken turns the dock to the run
    RunTo(250);
    QCOMPARE(timing.Diagram()->Cursor(), std::optional<uint64_t>(250));
    QCOMPARE(timing.Diagram()->Model().cycles, uint64_t(251));  // cycles 0 to 250: the run to 250 ran cycle 250
    const CTimingSignal* rb0 = Lane("RB0");
    QVERIFY(rb0);
    QCOMPARE(rb0->changes, (std::vector<CTimingChange>{{0, "1"}, {50, "0"}, {120, "1"}, {200, "0"}}));
    const CTimingSignal* portc = Lane("PORTC.RC");
    QVERIFY(portc && portc->vector);
    QCOMPARE(portc->changes, (std::vector<CTimingChange>{{0, "00000000"}, {50, "10100101"}, {200, "11111111"}}));
    const CTimingSignal* rb2 = Lane("RB2");  // the heartbeat: low at 0, then a change every 50 cycles
    QVERIFY(rb2);
    QCOMPARE(rb2->changes.size(), size_t(6));
    QCOMPARE(rb2->changes[1], (CTimingChange{50, "1"}));
    QCOMPARE(rb2->changes[5], (CTimingChange{250, "1"}));

    std::map<QString, CTimingProcessLane> lanes;
    for (const CTimingProcessLane& l : timing.Diagram()->ProcessLanes()) lanes[l.name] = l;
    QCOMPARE(timing.Diagram()->ProcessLanes().front().name, QString("COND1"));  // the Advanced trigger first
    QVERIFY(lanes["COND1"].trigger);
    QVERIFY(lanes["COND1"].marks.empty());  // it waits for RA1, which nothing drives
    QVERIFY(lanes.count("heartbeat"));
    QVERIFY(!lanes["heartbeat"].trigger);
    QCOMPARE(lanes["heartbeat"].marks, std::vector<uint64_t>{0});  // "status LED" once, as it starts
    QVERIFY(lanes.count("clk_1"));  // waits for PC == main, which never comes without a program
    QVERIFY2(lanes["clk_1"].notice.contains("program counter"), qPrintable(lanes["clk_1"].notice));
    QVERIFY(lanes["clk_1"].marks.empty());
    QVERIFY2(timing.Notes()->text().contains(QRegularExpression("in the lanes of .*clk_1")),
             qPrintable(timing.Notes()->text()));

    QTest::mouseClick(Sim().ResetButton(), Qt::LeftButton);
    QCOMPARE(timing.Diagram()->Cursor(), std::optional<uint64_t>(0));
    QVERIFY(!Lane("RB0"));
    timing.SetSource(CTimingView::ESource::Pages);
    QVERIFY(!timing.Diagram()->Cursor());
    QVERIFY(Lane("RB0"));  // the preview from the pages again
}

void CRunDockTest::fireStartsItsProcessAtTheCurrentCycle() {
    Apply();
    RunTo(250);
    auto* tabs = window_->Panel()->findChild<QTabBar*>();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "Asynch") QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
    CGridView* grid = nullptr;
    IStimPage* page = window_->Bench().Component()->Module().Page(PageId::Asynch);
    for (CControl* c : page->Window()->Children())
        if (c->Kind() == ControlKind::Grid) grid = window_->Panel()->GridViewOf(c);
    QVERIFY(grid);
    QTRY_VERIFY(grid->isVisible());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRectOnScreen(2, 0).center());  // RB4, Toggle

    QTRY_COMPARE(Sim().FiredList()->count(), 1);
    const QString fired = Sim().FiredList()->item(0)->text();
    QVERIFY2(fired.contains("at cycle 250  ") && fired.endsWith("RB4: door switch fired."), qPrintable(fired));
    QVERIFY2(Rows().last().startsWith("250 ") && Rows().last().endsWith("RB4: door switch fired."),
             qPrintable(Rows().last()));  // the fire, at the cycle it came
    QCOMPARE(Run().Lines().back().kind, CRunLine::EKind::Fired);
    QVERIFY(!Lane("RB4"));
    QVERIFY(!Sim().RunButton()->isEnabled());  // still at the cycle to run to
    QTest::mouseClick(Sim().StepButton(), Qt::LeftButton);
    QCOMPARE(Run().Cycle(), uint64_t(250));  // the fired process runs at once, at cycle 250
    QCOMPARE(Rows(), RunLines());
    const CTimingSignal* rb4 = Lane("RB4");
    QVERIFY(rb4);
    QVERIFY(!rb4->changes.empty());
    QCOMPARE(rb4->changes.front().cycle, uint64_t(250));
}

void CRunDockTest::aKdxFileThatDoesNotCompileIsRefusedWithEveryError() {
    QTemporaryDir scratch;
    const QString kdx = scratch.filePath("broken.kdx");
    QFile file(kdx);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Lines 4 and 6: signals the device does not have; both are said, not the first only.
    file.write(
        "testbench for \"demo8\" is\nbegin\n    process is begin\n        NOPIN <= '1';\n"
        "        wait for 1 ic;\n        NOPIN2 <= '0';\n        wait;\n    end process;\nend testbench;\n");
    file.close();
    QVERIFY(!window_->Bench().Component()->Dialog().AttachKdxFile(kdx.toStdString()));
    const QString output = window_->Output()->toPlainText();
    QVERIFY2(output.contains(QRegularExpression(QRegularExpression::escape(kdx) + ":4:\\d+: ")), qPrintable(output));
    QVERIFY2(output.contains(QRegularExpression(QRegularExpression::escape(kdx) + ":6:\\d+: ")), qPrintable(output));
    QVERIFY(window_->Bench().Host().CallsOf("AttachKDX").empty());  // the simulator did not take it
    QCOMPARE(Sim().StateLabel()->text(),
             QString("Nothing to run: Apply the workbook, fire an Asynch row, or load a firmware (Device menu)."));
    QVERIFY(PanelButton("Apply")->isEnabled());
}

void CRunDockTest::exportWritesTheRunAsFarAsItWent() {
    Apply();
    RunTo(130);
    QAction* exportAction = nullptr;
    for (QAction* m : window_->menuBar()->actions())
        if (m->text() == "&Waveforms")
            for (QAction* a : m->menu()->actions())
                if (a->text() == "&Export VCD...") exportAction = a;
    QVERIFY(exportAction);
    const QString path = scratch_->filePath("run.vcd");
    window_->Ui().onFileDialog = [path](QFileDialog& d) { ChooseFile(d, path); };
    exportAction->trigger();
    window_->Ui().onFileDialog = nullptr;
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const CVcdDump dump = ReadVcd(file.readAll().toStdString());
    // RB0 as the timetable drives it up to cycle 130: high at 0, low at 50, high at 120 (one time step a cycle).
    std::vector<std::pair<uint64_t, std::string>> rb0;
    for (const CVcdVariable& v : dump.variables)
        if (v.reference == "RB0")
            for (const CVcdChange& c : dump.changes)
                if (c.code == v.code) rb0.emplace_back(c.time, c.value);
    QCOMPARE(rb0, (std::vector<std::pair<uint64_t, std::string>>{{0, "1"}, {50, "0"}, {120, "1"}}));
    QVERIFY(dump.endTime >= 130);
}

void CRunDockTest::aProgramTraceMovesThePcAndTheInjectionsShow() {
    // The program reaches main at 10 and 210, read_adc at 60, 160 and 260, isr at 110.
    const QString tracePath = scratch_->filePath("demo8.trace");
    QFile trace(tracePath);
    QVERIFY(trace.open(QIODevice::WriteOnly));
    trace.write(
        "label main 100\nlabel read_adc 104\nlabel isr 108\n"
        "10 100\n60 104 R 1E\n110 108\n160 104 R 1E\n210 100\n260 104 R 1E\n");
    trace.close();
    CDesktopOptions options;
    options.deviceFile = (kSource + "/examples/devices/demo8.json").toStdString();
    options.workbook = (kSource + "/examples/workbooks/demo.sbs").toStdString();
    options.projectDir = (kSource + "/examples/workbooks").toStdString();
    options.traceDir = scratch_->path().toStdString();
    options.pcTrace = (scratch_->filePath("missing.trace")).toStdString();
    QVERIFY_THROWS_EXCEPTION(CProgramTraceError, CMainWindow{options});
    options.pcTrace = tracePath.toStdString();
    window_->Bench().Component()->ClearAskOnClose();
    window_ = std::make_unique<CMainWindow>(options);
    window_->show();

    Apply();
    RunTo(280);
    // ADRESH: the timetable's 00, 3F and 80, then adc_samples.txt's values as the program reads them
    // (its first, 3F, at 60 is the value ADRESH has already).
    const CTimingSignal* adresh = Lane("ADRESH");
    QVERIFY(adresh);
    QCOMPARE(adresh->changes,
             (std::vector<CTimingChange>{
                 {0, "00000000"}, {50, "00111111"}, {120, "10000000"}, {160, "01000000"}, {260, "01000010"}}));
    const CTimingSignal* count = Lane("count");  // counts.txt's first value, when isr runs
    QVERIFY(count);
    QCOMPARE(count->changes, (std::vector<CTimingChange>{{110, "00000101"}}));
    const CTimingSignal* rc3 = Lane("RC3");  // the SPI clock, once main runs
    QVERIFY(rc3);
    QCOMPARE(rc3->changes.front().cycle, uint64_t(10));
    for (const CTimingProcessLane& l : window_->Timing()->Diagram()->ProcessLanes())
        QVERIFY2(l.name != "clk_1" || l.notice.isEmpty(), qPrintable(l.notice));
}

QTEST_MAIN(CRunDockTest)
#include "run_dock_test.moc"
