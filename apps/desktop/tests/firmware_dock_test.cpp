// Firmware in the loop in the window: the button example's firmware loaded
// through Device > Load Firmware..., its symbols in the pages, the workbook
// applied and run live in the Simulator dock, the button row fired from the
// Asynch page while it runs, and the LED pin the firmware drives seen in the
// Timing dock's run. The LED's timing is the firmware's: four samples of
// 3200 cycles (0.2 ms at 16 MHz) agree before the LED follows the button,
// the main loop adding up to 64 cycles to each (see button_led.c).
//
// With PULSEBOOK_SHOTS naming a folder, the test saves what it saw there.
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "apps/desktop/desktop_bench.h"
#include "apps/desktop/firmware_run.h"
#include "apps/desktop/grid_view.h"
#include "apps/desktop/help_window.h"
#include "apps/desktop/main_window.h"
#include "apps/desktop/panel_view.h"
#include "apps/desktop/qt_ui.h"
#include "apps/desktop/simulator_view.h"
#include "apps/desktop/tests/desktop_test_support.h"
#include "apps/desktop/timing_view.h"
#include "component/pulsebook_dlg.h"
#include "host/sim/run_session.h"

using namespace pulsebook;
using namespace pulsebook::desktop;
using namespace pulsebook::desktop::test;

namespace {

const QString kFirmware = QString(PULSEBOOK_FIRMWARE_DIR) + "/button_led.elf";
constexpr uint64_t kSample = 3200, kLoopSlack = 64;

// The cycles at which the firmware drove `pin` to `level`, as the Timing dock's run holds them.
std::vector<uint64_t> EdgesOf(const CTimingModel& m, const std::string& pin, const char* level) {
    std::vector<uint64_t> cycles;
    for (const CTimingSignal& s : m.signals)
        if (s.name == pin)
            for (const CTimingChange& c : s.changes)
                if (c.bits == level) cycles.push_back(c.cycle);
    return cycles;
}

}  // namespace

class CFirmwareDockTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void aFiredButtonReachesTheRunningFirmwareAndTheLedShowsInTheTimingDock();
    void aFileThatIsNoFirmwareIsRefusedWithTheReason();
    void aDeviceWithoutASimulatorRunsNoFirmware();
    void aFirmwareThatCrashesStopsTheRunWithTheSimulatorsWords();

private:
    CModule& Module() { return window_->Bench().Component()->Module(); }
    QAction* MenuAction(const QString& menu, const QString& text);
    void SelectTab(PageId id);
    void RunTo(uint64_t cycle);
    void Shot(QWidget* widget, const QString& name);
    // Device > Load Firmware..., the dialog answered with `path`; the error box's text, if one came.
    QString LoadThroughTheMenu(const QString& path);

    std::unique_ptr<CMainWindow> window_;
    std::unique_ptr<QTemporaryDir> scratch_;
};

void CFirmwareDockTest::init() {
    scratch_ = std::make_unique<QTemporaryDir>();
    CDesktopOptions options;
    options.deviceFile = (kSource + "/examples/devices/atmega328p.json").toStdString();
    options.workbook = (kSource + "/examples/firmware/button_led.sbs").toStdString();
    options.projectDir = (kSource + "/examples/firmware").toStdString();
    options.traceDir = scratch_->path().toStdString();
    options.helpFolder = (kSource + "/docs/help").toStdString();
    window_ = std::make_unique<CMainWindow>(options);
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void CFirmwareDockTest::cleanup() {
    if (!window_) return;
    window_->Simulator()->Pause();
    window_->Ui().onFileDialog = nullptr;
    window_->Ui().onMessageBox = nullptr;
    if (window_->Bench().Component()) window_->Bench().Component()->ClearAskOnClose();
    window_.reset();
    scratch_.reset();
}

QAction* CFirmwareDockTest::MenuAction(const QString& menu, const QString& text) {
    for (QAction* m : window_->menuBar()->actions())
        if (m->text() == menu && m->menu())
            for (QAction* a : m->menu()->actions())
                if (a->text() == text) return a;
    return nullptr;
}

void CFirmwareDockTest::SelectTab(PageId id) {
    const QString caption = Q(Module().Page(id)->Caption());
    auto* tabs = window_->Panel()->findChild<QTabBar*>();
    QVERIFY(tabs);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption) QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
    CWorkbookDlg& dialog = window_->Bench().Component()->Dialog();
    QCOMPARE(Q(dialog.TabCaption(dialog.CurrentTab())), caption);
}

// Types the cycle into "Run to cycle", presses Run and waits while the run goes on its timer.
void CFirmwareDockTest::RunTo(uint64_t cycle) {
    CSimulatorView* sim = window_->Simulator();
    sim->LimitEdit()->setText(QString::number(cycle));
    QVERIFY(sim->RunButton()->isEnabled());
    QTest::mouseClick(sim->RunButton(), Qt::LeftButton);
    QVERIFY(sim->Running());
    QTRY_VERIFY_WITH_TIMEOUT(!sim->Running(), 60000);
    QCOMPARE(window_->Bench().Run().Cycle(), cycle);
}

void CFirmwareDockTest::Shot(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("PULSEBOOK_SHOTS");
    if (folder.isEmpty()) return;
    QTest::qWait(200);
    QVERIFY(widget->grab().save(folder + "/" + name + ".png"));
}

QString CFirmwareDockTest::LoadThroughTheMenu(const QString& path) {
    QString said;
    window_->Ui().onFileDialog = [path](QFileDialog& d) {
        QVERIFY(d.nameFilters().contains("Firmware Files (*.elf)"));
        ChooseFile(d, path);
        if (d.isVisible()) d.reject();  // never left open when the test failed in it
    };
    window_->Ui().onMessageBox = [&said](QMessageBox& box) {
        said = box.text();
        box.accept();
    };
    QAction* load = MenuAction("&Device", "Load &Firmware...");
    if (!load) return "no Load Firmware... in the Device menu";
    load->trigger();
    window_->Ui().onFileDialog = nullptr;
    window_->Ui().onMessageBox = nullptr;
    return said;
}

void CFirmwareDockTest::aFiredButtonReachesTheRunningFirmwareAndTheLedShowsInTheTimingDock() {
    QVERIFY(!Module().codeSymbols.Contains("main"));
    QCOMPARE(LoadThroughTheMenu(kFirmware), QString());
    QVERIFY(window_->Firmware().Loaded());
    // The firmware's symbols reached the pages' lists.
    QVERIFY(Module().codeSymbols.Contains("main"));
    CSimulatorView* sim = window_->Simulator();
    QVERIFY(sim->FirmwareLabel()->isVisible());
    QCOMPARE(sim->FirmwareLabel()->text(), QString("Firmware button_led.elf"));
    QCOMPARE(sim->LimitEdit()->text(), QString("16000000"));  // a second at 16 MHz

    // Applied, the testbench runs on the firmware from cycle 0; Step runs one instruction.
    window_->Bench().Component()->Dialog().ApplyCommand();
    QCOMPARE(window_->Bench().Run().State(), ERunState::Ready);
    QTest::mouseClick(sim->StepButton(), Qt::LeftButton);
    const uint64_t stepped = window_->Bench().Run().Cycle();
    QVERIFY(stepped >= 1 && stepped <= 4);
    QVERIFY2(sim->PcLabel()->text().contains(QRegularExpression("PC 0x[0-9A-F]{4}")),
             qPrintable(sim->PcLabel()->text()));

    // The timetable presses the button from 100000 to 150000 (after a glitch at 50000).
    RunTo(200000);
    QVERIFY2(sim->PcLabel()->text().contains("(main"), qPrintable(sim->PcLabel()->text()));
    QVERIFY(!sim->SpeedLabel()->text().isEmpty());
    window_->SimulatorDock()->raise();
    Shot(window_.get(), "firmware-simulator");
    CTimingView* timing = window_->Timing();
    QCOMPARE(timing->Source(), CTimingView::ESource::Run);
    const std::vector<uint64_t> lit = EdgesOf(timing->Diagram()->Model(), "PB5", "1");
    QCOMPARE(lit.size(), size_t{1});
    QVERIFY(lit[0] >= 100000 + 4 * kSample && lit[0] <= 100000 + 5 * (kSample + kLoopSlack));

    // Fire on the Asynch row: a 2 ms press (32000 cycles) from the cycle the run is at.
    SelectTab(PageId::Asynch);
    IStimPage* asynch = Module().Page(PageId::Asynch);
    CGridView* grid = nullptr;
    for (CControl* c : asynch->Window()->Children())
        if (c->Kind() == ControlKind::Grid) grid = window_->Panel()->GridViewOf(c);
    QVERIFY(grid);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRectOnScreen(1, 0).center());
    QCOMPARE(window_->Bench().Host().CallsOf("AppendKDX").size(), size_t{1});
    const uint64_t fired = window_->Bench().Run().Cycle();
    QCOMPARE(fired, uint64_t{200000});
    // Run again while the press goes on, at a hundredth of real time (0.6 s), and look at the docks while it goes.
    sim->SpeedBox()->setCurrentIndex(3);
    sim->LimitEdit()->setText("300000");
    QTest::mouseClick(sim->RunButton(), Qt::LeftButton);
    QVERIFY(sim->Running());
    window_->TimingDock()->raise();
    Shot(window_.get(), "firmware-running");
    QTRY_VERIFY_WITH_TIMEOUT(!sim->Running(), 60000);
    QTRY_COMPARE(timing->Diagram()->Cursor(), std::optional<uint64_t>(300000));

    const CTimingModel& m = timing->Diagram()->Model();
    const std::vector<uint64_t> on = EdgesOf(m, "PB5", "1"), off = EdgesOf(m, "PB5", "0");
    QCOMPARE(on.size(), size_t{2});
    QVERIFY2(on[1] >= fired + 4 * kSample && on[1] <= fired + 5 * (kSample + kLoopSlack),
             qPrintable(QString::number(on[1])));
    QVERIFY(off.size() >= 2);
    const uint64_t released = fired + 32000;
    QVERIFY2(off.back() >= released + 4 * kSample && off.back() <= released + 5 * (kSample + kLoopSlack),
             qPrintable(QString::number(off.back())));
    // The stimulus's own pin is there too: PD2, driven by the timetable and the fire.
    QVERIFY(!EdgesOf(m, "PD2", "1").empty());
    // The cursors measure from the fire to the LED: the firmware's debounce time.
    timing->Diagram()->SetMarker(0, fired);
    timing->Diagram()->SetMarker(1, on[1]);
    QVERIFY2(timing->Readout()->text().endsWith(QString("B - A: %1 cycles").arg(on[1] - fired) + " (" +
                                                Q(CycleTimeText(on[1] - fired, uint64_t{62500})) + ")"),
             qPrintable(timing->Readout()->text()));
    // The read-out takes the room the dock has: the window keeps its width.
    QCOMPARE(window_->width(), 1200);
    Shot(window_.get(), "firmware-after-fire");
    Shot(timing, "firmware-timing");

    // Apply while the run goes: the firmware and the testbench start again at cycle 0, the run stopped there.
    sim->SpeedBox()->setCurrentIndex(3);
    sim->LimitEdit()->setText("400000");
    QTest::mouseClick(sim->RunButton(), Qt::LeftButton);
    QVERIFY(sim->Running());
    window_->Bench().Component()->Dialog().ApplyCommand();
    QTRY_VERIFY(!sim->Running());
    QCOMPARE(window_->Bench().Run().Cycle(), uint64_t{0});
    QCOMPARE(window_->Bench().Run().State(), ERunState::Ready);
    QTRY_VERIFY(EdgesOf(timing->Diagram()->Model(), "PB5", "1").empty());
    // Run again, and again after Reset: the firmware lights the LED at the timetable's press each time.
    sim->SpeedBox()->setCurrentIndex(0);
    for (int pass = 0; pass < 2; ++pass) {
        RunTo(200000);
        QTRY_COMPARE(timing->Diagram()->Cursor(), std::optional<uint64_t>(200000));
        const std::vector<uint64_t> again = EdgesOf(timing->Diagram()->Model(), "PB5", "1");
        QCOMPARE(again, lit);  // the same run gives the same cycle
        QTest::mouseClick(sim->ResetButton(), Qt::LeftButton);
        QCOMPARE(window_->Bench().Run().Cycle(), uint64_t{0});
    }
}

void CFirmwareDockTest::aFileThatIsNoFirmwareIsRefusedWithTheReason() {
    // The dialog's filter shows ELF files only: the C source is given as a typed path would give it.
    const QString source = kSource + "/examples/firmware/button_led.c";
    QString said;
    window_->Ui().onMessageBox = [&said](QMessageBox& box) {
        said = box.text();
        box.accept();
    };
    QVERIFY(!window_->LoadFirmwareFile(source));
    window_->Ui().onMessageBox = nullptr;
    QVERIFY2(said.startsWith("The firmware could not be loaded."), qPrintable(said));
    QVERIFY2(said.contains(source + ": "), qPrintable(said));
    QVERIFY(!window_->Firmware().Loaded());
    QVERIFY(!window_->Simulator()->FirmwareLabel()->isVisible());
}

void CFirmwareDockTest::aDeviceWithoutASimulatorRunsNoFirmware() {
    QCOMPARE(LoadThroughTheMenu(kFirmware), QString());
    // Another device lets go of the firmware (the workbook is not saved first).
    window_->Ui().onMessageBox = [](QMessageBox& box) { box.button(QMessageBox::No)->click(); };
    window_->ChangeDevice(kSource + "/examples/devices/demo8.json");
    window_->Ui().onMessageBox = nullptr;
    QVERIFY(!window_->Firmware().Loaded());
    QVERIFY(!window_->Bench().Run().FreeRunning());
    const QString said = LoadThroughTheMenu(kFirmware);
    QVERIFY2(said.contains("The device DEMO8 names no simulator"), qPrintable(said));
    QVERIFY(!window_->Firmware().Loaded());
}

// test_crash jumps past the end of flash at once (tests/simavr/firmware/crash.c).
void CFirmwareDockTest::aFirmwareThatCrashesStopsTheRunWithTheSimulatorsWords() {
    QCOMPARE(LoadThroughTheMenu(QString(PULSEBOOK_FIRMWARE_DIR) + "/test_crash.elf"), QString());
    CSimulatorView* sim = window_->Simulator();
    sim->LimitEdit()->setText("1000000");
    QTest::mouseClick(sim->RunButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!sim->Running(), 60000);
    QVERIFY2(sim->PcLabel()->text().contains("the firmware crashed at PC 0x"), qPrintable(sim->PcLabel()->text()));
    QVERIFY(window_->Bench().Run().Cycle() < 1000000);  // it stopped where the firmware did, not at the limit
    QVERIFY2(sim->StateLabel()->text().startsWith("Stopped: the firmware crashed at PC 0x"),
             qPrintable(sim->StateLabel()->text()));
}

QTEST_MAIN(CFirmwareDockTest)
#include "firmware_dock_test.moc"
