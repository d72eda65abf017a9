// The Timing dock and the Waveforms menu in the running window: what the
// diagram holds is checked against the timing model of the same module, and
// edits, zooms and the menu's commands are done as a user does them.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include <QCheckBox>
#include <QLineEdit>
#include "apps/desktop/desktop_bench.h"
#include "apps/desktop/grid_view.h"
#include "apps/desktop/help_window.h"
#include "apps/desktop/main_window.h"
#include "apps/desktop/panel_view.h"
#include "apps/desktop/qt_ui.h"
#include "apps/desktop/tests/desktop_test_support.h"
#include "apps/desktop/timing_view.h"
#include "component/pulsebook_dlg.h"
#include "component/vcd_waveforms.h"
#include "sheets/clock/clock_page.h"
#include "sheets/pinreg/pinreg_page.h"
#include "sheets/timing/timing_model.h"

using namespace pulsebook;
using namespace pulsebook::desktop;
using namespace pulsebook::desktop::test;

namespace {

// The names come out in model order, so comparing two of these lists checks the order of the lanes
// as well as which signals there are.
QStringList NamesOf(const CTimingModel& model) {
    QStringList names;
    for (const CTimingSignal& s : model.signals) names << Q(s.name);
    return names;
}

}  // namespace

class CTimingViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void theDockShowsOneLanePerSignalOfTheDemoWorkbook();
    void typingANewTimeRowChangesTheDiagramOnceABurstIsOver();
    void zoomWithTheButtonsAndCtrlWheel();
    void exportThenImportRoundTripThroughTheMenu();
    void importTakesTheKnownSignalsAndTellsTheSkippedOnes();
    void pulsesShorterThanACycleAreAQuestion();
    void importWithNamesMapsALogicAnalysersChannels();
    void closingThePanelLetsGoAndReopeningFollowsAgain();
    void aSlowClockShowsItsEdgesAndTheCyclesBoxSetsTheLengthOfBothDockAndExport();
    void theWheelZoomsAtThePointerAndADragScrolls();
    void aClickSetsCursorAShiftClickCursorBAndTheReadoutMeasures();
    void theAxisCountsInTheDevicesTimeUnit();
    void theNotesListWhatThePreviewLeavesOut();
    void aTickedRepeatIsPickedUpAtOnce();

private:
    CTimingView& View() { return *window_->Timing(); }
    CModule& Module() { return window_->Bench().Component()->Module(); }
    CTimingModel Expected() {
        CTimingOptions options;
        options.cyclePs = window_->Bench().Host().Device().instructionCyclePs;
        options.periodsShown = CTimingView::kPeriodsShown;
        return BuildTimingModel(Module(), options);
    }
    CGridView* PinRegGrid();
    void SelectPinRegTab();
    QAction* MenuAction(const QString& menu, const QString& text);
    void AnswerFileDialogsWith(const QString& path);

    std::unique_ptr<CMainWindow> window_;
    std::unique_ptr<QTemporaryDir> scratch_;
};

void CTimingViewTest::init() {
    scratch_ = std::make_unique<QTemporaryDir>();
    OpenDemoWindow(window_, *scratch_);
    if (QTest::currentTestFailed()) return;
    QTRY_VERIFY(!View().RebuildPending());  // the load's edits have been drawn
}

// The handlers go first: some tests install lambdas that hold references to their own locals,
// which are gone by now, and a dialog during the teardown must not reach them. The window goes
// before the scratch folder.
void CTimingViewTest::cleanup() {
    window_->Ui().onFileDialog = nullptr;
    window_->Ui().onMessageBox = nullptr;
    if (window_ && window_->Bench().Component()) window_->Bench().Component()->ClearAskOnClose();
    window_.reset();
    scratch_.reset();
}

// Looks the grid up on every call instead of keeping it, because closing and reopening the panel
// replaces its views. It takes the first grid among the page's controls and needs an open panel.
CGridView* CTimingViewTest::PinRegGrid() {
    IStimPage* page = Module().Page(PageId::PinReg);
    for (CControl* c : page->Window()->Children())
        if (c->Kind() == ControlKind::Grid) return window_->Panel()->GridViewOf(c);
    return nullptr;
}

void CTimingViewTest::SelectPinRegTab() {
    auto* tabs = window_->Panel()->findChild<QTabBar*>();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "Pin / Register Actions")
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
    // The tests click cells by their place on screen, so the grid has to be visible before they go
    // on.
    QTRY_VERIFY(PinRegGrid()->isVisible());
}

// Both texts are compared in full, including the & that marks a shortcut letter: "&View" is found,
// "View" is not. The result is null when the menu or the entry is missing.
QAction* CTimingViewTest::MenuAction(const QString& menu, const QString& text) {
    for (QAction* m : window_->menuBar()->actions())
        if (m->text() == menu && m->menu())
            for (QAction* a : m->menu()->actions())
                if (a->text() == text) return a;
    return nullptr;
}

void CTimingViewTest::AnswerFileDialogsWith(const QString& path) {
    // The path is captured by value because the handler stays installed after this function
    // returns and answers each later file dialog too, as in the round trip, where export and
    // import share it. The filter check suits both, since they offer the same list.
    window_->Ui().onFileDialog = [path](QFileDialog& d) {
        QVERIFY(d.nameFilters().contains("Value Change Dump Files (*.vcd)"));
        ChooseFile(d, path);
    };
}

// ---------------------------------------------------------------- tests

void CTimingViewTest::theDockShowsOneLanePerSignalOfTheDemoWorkbook() {
    QCOMPARE(window_->TimingDock()->windowTitle(), QString("Timing"));
    QVERIFY(MenuAction("&View", "Timing"));
    const CTimingModel expected = Expected();
    QVERIFY(expected.error.empty());
    QVERIFY(expected.signals.size() >= 3);
    CTimingDiagram* diagram = View().Diagram();
    const CTimingModel& shown = diagram->Model();
    // Equal lists also have equal lengths, and a failed comparison leaves the test, so the loop
    // below can index both models with the same i.
    QCOMPARE(NamesOf(shown), NamesOf(expected));
    size_t changes = 0;
    for (size_t i = 0; i < expected.signals.size(); ++i) {
        QCOMPARE(shown.signals[i].changes, expected.signals[i].changes);
        changes += expected.signals[i].changes.size();
    }
    QCOMPARE(diagram->ChangeCount(), changes);
    // Each lane has a place of its own inside the diagram, below the axis and the one before it.
    for (int lane = 0; lane < static_cast<int>(shown.signals.size()); ++lane) {
        const QRect r = diagram->LaneRect(lane);
        QVERIFY(r.width() > 0 && r.height() > 0);
        QVERIFY(diagram->rect().contains(r));
        // The comparison is strict because QRect::bottom() is the last row inside the rectangle.
        // Lane 0 covers rows 40 to 65 and lane 1 starts at 76.
        if (lane > 0) QVERIFY(r.top() > diagram->LaneRect(lane - 1).bottom());
    }
    // The notes say what was left out: the demo's clock that waits for the program.
    QVERIFY(!expected.notes.empty());
    for (const std::string& note : expected.notes) QVERIFY2(View().Notes()->text().contains(Q(note)), note.c_str());
}

void CTimingViewTest::typingANewTimeRowChangesTheDiagramOnceABurstIsOver() {
    SelectPinRegTab();
    CGridView* grid = PinRegGrid();
    QVERIFY(grid && grid->isVisible());
    CGrid& g = grid->Grid();
    const int portc = g.FindColumnKey("PORTC");
    // Column 0 holds the times, so a signal's column has to be above it; a key that is not there
    // gives a negative number.
    QVERIFY(portc > 0);
    const size_t before = View().Diagram()->ChangeCount();
    const int rebuilds = View().RebuildCount();
    // Asks the view for its model on each call, since a rebuild replaces what the diagram holds.
    const auto hasPortc = [this](const std::string& bits) {
        for (const CTimingSignal& s : View().Diagram()->Model().signals)
            if (s.name == "PORTC")
                for (const CTimingChange& c : s.changes)
                    if (c.bits == bits) return true;
        return false;
    };
    // This is hexadecimal 12, the value typed below. It must be absent now, or finding it
    // afterwards would prove nothing.
    QVERIFY(!hasPortc("00010010"));

    // A new row: its time, then a PORTC value, typed into the grid.
    const int row = g.FindRow("", 0);
    QVERIFY(row >= 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRectOnScreen(row, 0).center());
    QTRY_VERIFY(grid->hasFocus());
    QTest::keyClicks(grid, "130");
    QTest::keyClick(grid, Qt::Key_Return);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRectOnScreen(row, portc).center());
    QTest::keyClicks(grid, "12");
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(g.Text(row, portc), std::string("12"));
    QVERIFY(View().RebuildPending());  // the edits are gathered, not drawn one by one
    QTRY_VERIFY(!View().RebuildPending());
    // The time and the value are two edits but one rebuild: the first starts the timer and the
    // second finds it running and leaves it alone. Both have to be typed within one delay for this
    // count to hold.
    QCOMPARE(View().RebuildCount(), rebuilds + 1);
    QVERIFY(View().Diagram()->ChangeCount() != before);
    QVERIFY(hasPortc("00010010"));
    QCOMPARE(View().Diagram()->Model().signals.size(), Expected().signals.size());
}

void CTimingViewTest::zoomWithTheButtonsAndCtrlWheel() {
    CTimingDiagram* diagram = View().Diagram();
    // Half the fitted zoom, so that there is room both ways.
    QTest::mouseClick(View().ZoomOutButton(), Qt::LeftButton);
    const double ppc = diagram->PixelsPerCycle();
    const int width = diagram->width();
    QTest::mouseClick(View().ZoomInButton(), Qt::LeftButton);
    QCOMPARE(diagram->PixelsPerCycle(), ppc * 2);
    QVERIFY(diagram->width() > width);
    const int end = diagram->XOfCycle(diagram->Model().cycles);
    QCOMPARE(end - diagram->LabelWidth(), static_cast<int>(std::lround(diagram->Model().cycles * ppc * 2)));
    QTest::mouseClick(View().ZoomOutButton(), Qt::LeftButton);
    QCOMPARE(diagram->PixelsPerCycle(), ppc);
    // The scroll area spans the diagram as it is now.
    QScrollBar* bar = View().ScrollArea()->horizontalScrollBar();
    QTRY_COMPARE(bar->maximum(), std::max(0, diagram->width() - View().ScrollArea()->viewport()->width()));

    const QPoint at = diagram->LaneRect(0).center();
    const auto wheel = [&](Qt::KeyboardModifiers modifiers, int delta) {
        QWheelEvent e(at, diagram->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(diagram, &e);
    };
    wheel(Qt::ShiftModifier, 120);
    QCOMPARE(diagram->PixelsPerCycle(), ppc);  // Shift+wheel scrolls
    wheel(Qt::ControlModifier, 120);
    QVERIFY(diagram->PixelsPerCycle() > ppc);
    wheel(Qt::ControlModifier, -120);
    wheel(Qt::ControlModifier, -120);
    QVERIFY(diagram->PixelsPerCycle() < ppc);
    // Zooming never goes past its limits, however often it is asked.
    for (int i = 0; i < 40; ++i) QTest::mouseClick(View().ZoomInButton(), Qt::LeftButton);
    QCOMPARE(diagram->PixelsPerCycle(), CTimingDiagram::kMaxPixelsPerCycle);
    QVERIFY(!View().ZoomInButton()->isEnabled());
}

void CTimingViewTest::exportThenImportRoundTripThroughTheMenu() {
    const QString path = scratch_->filePath("demo.vcd");
    // A copy, because the new workbook and the import replace the diagram's model; a reference
    // would end up comparing the imported model with itself.
    const CTimingModel exported = View().Diagram()->Model();
    QAction* exportAction = MenuAction("&Waveforms", "&Export VCD...");
    QAction* importAction = MenuAction("&Waveforms", "&Import VCD...");
    QVERIFY(exportAction && importAction);
    AnswerFileDialogsWith(path);
    exportAction->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString dump = QString::fromUtf8(file.readAll());
    QVERIFY(dump.contains(kVcdCycleComment));
    // The name must be followed directly by $end, so a vector has to be declared without a bit
    // range after its name.
    for (const CTimingSignal& s : exported.signals) QVERIFY2(dump.contains(" " + Q(s.name) + " $end"), s.name.c_str());
    QVERIFY(window_->Output()->toPlainText().contains("VCD export: " + path));

    // A new, empty workbook: nothing drives a signal any more.
    window_->Ui().onMessageBox = [](QMessageBox& box) {
        QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
    };
    window_->NewWorkbook();
    QTRY_VERIFY(!View().RebuildPending());
    // With no signal left, whatever the import shows afterwards can only come from the dump.
    QCOMPARE(View().Diagram()->Model().signals.size(), size_t(0));

    importAction->trigger();
    // The dump's changes are the table's rows now, and drive every signal as they did.
    CGrid& g = PinRegGrid()->Grid();
    for (const CTimingSignal& s : exported.signals) QVERIFY2(g.FindColumnKey(s.name) > 0, s.name.c_str());
    QCOMPARE(Q(window_->Bench().Component()->Dialog().TabCaption(window_->Bench().Component()->Dialog().CurrentTab())),
             QString("Pin / Register Actions"));
    // No wait is needed: the menu command runs ImportVcd to its end, and that finishes with a
    // rebuild of its own.
    const CTimingModel& imported = View().Diagram()->Model();
    QCOMPARE(NamesOf(imported), NamesOf(exported));
    for (size_t i = 0; i < exported.signals.size(); ++i)
        QVERIFY2(imported.signals[i].changes == exported.signals[i].changes, exported.signals[i].name.c_str());
    QVERIFY(window_->Output()->toPlainText().contains("VCD import: " + path));
}

void CTimingViewTest::importTakesTheKnownSignalsAndTellsTheSkippedOnes() {
    const QString path = scratch_->filePath("more.vcd");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "$timescale 1 us $end\n"
        "$scope module top $end\n"
        "$var wire 1 ! RB0 $end\n"
        "$var wire 1 \" NOSUCHPIN $end\n"
        "$var reg 8 # PORTC $end\n"
        "$upscope $end\n"
        "$enddefinitions $end\n"
        "#0\n0!\n1\"\nb1 #\n"
        "#5\n1!\n0\"\n"
        "#9\nb10100101 #\n");
    file.close();
    bool asked = false;
    window_->Ui().onMessageBox = [&](QMessageBox& box) {
        asked = true;
        box.reject();
    };
    AnswerFileDialogsWith(path);
    View().ImportVcd();
    QVERIFY(!asked);  // nothing is asked: the known signals are taken
    CGrid& g = PinRegGrid()->Grid();
    QVERIFY(g.FindColumnKey("RB0") > 0);
    QVERIFY(g.FindColumnKey("PORTC") > 0);
    QVERIFY(g.FindColumnKey("NOSUCHPIN") < 0);
    const QString output = window_->Output()->toPlainText();
    QVERIFY(output.contains(QRegularExpression("VCD import: skipped: .*NOSUCHPIN")));
    // The table's signals come first; the workbook's clocks still drive theirs.
    const CTimingModel& model = View().Diagram()->Model();
    QCOMPARE(NamesOf(model), NamesOf(Expected()));
    QVERIFY(model.signals.size() >= 2);
    QCOMPARE(NamesOf(model).mid(0, 2), (QStringList{"RB0", "PORTC"}));
    for (size_t i = 2; i < model.signals.size(); ++i)
        QVERIFY(std::find(model.signals[i].drivers.begin(), model.signals[i].drivers.end(), kTimetableDriver) ==
                model.signals[i].drivers.end());
    const CTimingSignal& portc = model.signals[1];
    QCOMPARE(CTimingDiagram::ValueText(portc, portc.changes.back().bits), QString("A5"));

    // A dump with no signal of the device is refused with the reason, the page untouched.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("$scope module top $end\n$var wire 1 ! NOSUCHPIN $end\n$upscope $end\n$enddefinitions $end\n#0\n1!\n");
    file.close();
    QString shown;
    window_->Ui().onMessageBox = [&](QMessageBox& box) {
        shown = box.text();
        box.accept();
    };
    View().ImportVcd();
    QVERIFY(shown.contains("none of the dump's variables"));
    QVERIFY(g.FindColumnKey("RB0") > 0);
}

void CTimingViewTest::pulsesShorterThanACycleAreAQuestion() {
    // Pulses of 200 ns on a device of 1 us a cycle.
    const QString path = scratch_->filePath("fast.vcd");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "$timescale 1 ns $end\n$var wire 1 ! RB0 $end\n$enddefinitions $end\n"
        "#0\n0!\n#1200\n1!\n#1400\n0!\n#2200\n1!\n#2400\n0!\n#5000\n1!\n");
    file.close();
    CGrid& g = PinRegGrid()->Grid();
    const std::string before = g.Text(0, 0);
    const int columnsBefore = g.FindColumnKey("RB0");
    QString asked;
    window_->Ui().onMessageBox = [&](QMessageBox& box) {
        asked = box.text();
        QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
    };
    AnswerFileDialogsWith(path);
    View().ImportVcd();
    QVERIFY2(asked.contains("RB0: 4 changes fall within single cycles; 2 pulses are shorter than a cycle and are lost"),
             qPrintable(asked));
    QVERIFY(asked.contains("Import the dump with each signal's last value in a cycle?"));
    QCOMPARE(g.FindColumnKey("RB0"), columnsBefore);  // No: the page as it was
    QVERIFY(window_->Output()->toPlainText().contains("not imported: 2 pulses are shorter than an instruction cycle"));

    window_->Ui().onMessageBox = [&](QMessageBox& box) {
        asked = box.text();
        QTest::mouseClick(box.button(QMessageBox::Yes), Qt::LeftButton);
    };
    View().ImportVcd();
    QVERIFY(g.FindColumnKey("RB0") > 0);
    // Cycles 2 and 3 keep their last value, 0: the rows are the start and the change at cycle 5.
    QVERIFY(window_->Output()->toPlainText().contains("VCD import: " + path + ": 2 rows in cyc of RB0"));
}

void CTimingViewTest::importWithNamesMapsALogicAnalysersChannels() {
    QAction* action = MenuAction("&Waveforms", "Import VCD with &Names...");
    QVERIFY(action);
    AnswerFileDialogsWith(kSource + "/tests/data/waves/sigrok_demo.vcd");
    // The file dialog comes first; the names dialog is answered once it is
    // up, and always closed, so that no check left undone leaves it open.
    struct CState {
        QStringList variables, prefilled;
        bool shown = false, over = false;
        std::function<void()> answer;
    };
    auto state = std::make_shared<CState>();
    state->answer = [this, weak = std::weak_ptr<CState>(state)] {
        const auto st = weak.lock();
        if (!st || st->over) return;
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "vcdNames") {
            QTimer::singleShot(10, this, st->answer);
            return;
        }
        st->shown = true;
        for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
            st->variables << combo->objectName();
            st->prefilled << combo->currentText();
        }
        QComboBox* d0 = dialog->findChild<QComboBox*>("libsigrok.D0");
        QComboBox* d3 = dialog->findChild<QComboBox*>("libsigrok.D3");
        if (d0 && d3) {
            d0->setCurrentText("RB0");
            d3->setCurrentText("RC7");
            dialog->accept();
        } else {
            dialog->reject();
        }
    };
    QTimer::singleShot(0, this, state->answer);
    action->trigger();
    state->over = true;
    const QStringList& variables = state->variables;
    const bool shown = state->shown;
    // No channel has a device signal's name: each is left out until chosen.
    QCOMPARE(state->prefilled, QStringList(8, "(leave out)"));
    QVERIFY(shown);
    QCOMPARE(variables.size(), 8);
    QVERIFY(variables.contains("libsigrok.D7"));
    CGrid& g = PinRegGrid()->Grid();
    QVERIFY(g.FindColumnKey("RB0") > 0);
    QVERIFY(g.FindColumnKey("RC7") > 0);
    QVERIFY(window_->Output()->toPlainText().contains("rows in cyc of RB0, RC7 into Pin / Register Actions"));
}

void CTimingViewTest::closingThePanelLetsGoAndReopeningFollowsAgain() {
    const int lanes = static_cast<int>(View().Diagram()->Model().signals.size());
    QVERIFY(lanes > 0);
    window_->Ui().onMessageBox = [](QMessageBox& box) {
        QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
    };
    for (QPushButton* b : window_->Panel()->findChildren<QPushButton*>())
        if (b->text() == "Exit") QTest::mouseClick(b, Qt::LeftButton);
    QTRY_VERIFY(!window_->Panel());
    // The view rebuilds without a panel: the model is empty and carries an error text, which is
    // why the notes are not empty.
    QVERIFY(View().Diagram()->Model().signals.empty());
    QVERIFY(!View().Notes()->text().isEmpty());
    window_->ReopenPanel();
    QVERIFY(window_->Panel());
    // The new component's pages are followed: an edit there is drawn.
    const int before = View().RebuildCount();
    SelectPinRegTab();
    CGrid& g = PinRegGrid()->Grid();
    // The first row below the fixed header rows, in the time column. If the view had not
    // registered with the new grid, this edit would start no timer.
    QVERIFY(g.UserEdit(g.FixedRows(), 0, "5"));
    QVERIFY(View().RebuildPending());
    QTRY_COMPARE(View().RebuildCount(), before + 1);
}

// ---------------------------------------------------------------- length, zoom, cursors

namespace {

CGrid* GridOf(IStimPage* page) {
    for (CControl* c : page->Window()->Children())
        if (c->Kind() == ControlKind::Grid) return static_cast<CGrid*>(c);
    return nullptr;
}

const CTimingSignal* SignalOf(const CTimingModel& m, const std::string& name) {
    for (const CTimingSignal& s : m.signals)
        if (s.name == name) return &s;
    return nullptr;
}

}  // namespace

// The demo device's cycle is 1 us: a 1 kHz clock is 500 cycles low and 500
// high. Shown as long as four of its periods, it changes eight times; the
// Cycles box asks for another length, in cycles or in time, and the export
// writes what the dock shows.
void CTimingViewTest::aSlowClockShowsItsEdgesAndTheCyclesBoxSetsTheLengthOfBothDockAndExport() {
    IStimPage* clockPage = Module().Page(PageId::Clock);
    CWorkbookDlg& dialog = window_->Bench().Component()->Dialog();
    for (int tab = 0; tab < dialog.TabCount(); ++tab)
        if (dialog.TabPage(tab) == clockPage) dialog.SelectTab(tab);
    CGrid* clocks = GridOf(clockPage);
    QVERIFY(clocks && clocks->IsUsable());
    const int row = CClockPage::kFirstRow;  // the heartbeat on RB2, At Start to Never
    QCOMPARE(clocks->Text(row, CClockPage::kColPin), std::string("RB2"));
    QVERIFY(clocks->UserEdit(row, CClockPage::kColLowCycles, "500"));
    QVERIFY(clocks->UserEdit(row, CClockPage::kColHighCycles, "500"));
    QTRY_VERIFY(!View().RebuildPending());
    const CTimingModel& shown = View().Diagram()->Model();
    QCOMPARE(shown.cycles, uint64_t{4000});
    const CTimingSignal* rb2 = SignalOf(shown, "RB2");
    QVERIFY(rb2);
    QCOMPARE(rb2->changes.size(), size_t{8});
    QCOMPARE(rb2->changes.back().cycle, uint64_t{3500});

    const auto ask = [this](const QString& text) {
        QLineEdit* box = View().CyclesBox();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    };
    ask("12 ms");
    QCOMPARE(View().RequestedCycles(), std::optional<uint64_t>(12000));
    QCOMPARE(View().Diagram()->Model().cycles, uint64_t{12000});
    QCOMPARE(SignalOf(View().Diagram()->Model(), "RB2")->changes.size(), size_t{24});
    // What is no length keeps the one before, and the notes say why.
    ask("soon");
    QCOMPARE(View().Diagram()->Model().cycles, uint64_t{12000});
    QVERIFY2(View().Notes()->text().contains("\"soon\" is neither a number of cycles nor a time"),
             qPrintable(View().Notes()->text()));
    ask("3000");
    QCOMPARE(View().Diagram()->Model().cycles, uint64_t{3000});
    QVERIFY(!View().Notes()->text().contains("soon"));

    // The export is as long as the dock: 3000 cycles of 1 us, its last time stamp at the window's end.
    const QString path = scratch_->filePath("length.vcd");
    AnswerFileDialogsWith(path);
    MenuAction("&Waveforms", "&Export VCD...")->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString dump = QString::fromUtf8(file.readAll());
    QVERIFY2(dump.contains("The first 3000 instruction cycles"), qPrintable(dump.left(600)));
    QVERIFY(dump.trimmed().endsWith("#3000"));
}

void CTimingViewTest::theWheelZoomsAtThePointerAndADragScrolls() {
    CTimingDiagram* diagram = View().Diagram();
    QScrollArea* area = View().ScrollArea();
    // Zoomed in far enough that the diagram is wider than the dock.
    for (int i = 0; i < 4; ++i) QTest::mouseClick(View().ZoomInButton(), Qt::LeftButton);
    QScrollBar* across = area->horizontalScrollBar();
    QTRY_VERIFY(across->maximum() > 0);
    across->setValue(across->maximum() / 2);
    const QPoint at = area->viewport()->rect().center() + QPoint(60, 0);
    const QPoint inDiagram = diagram->mapFrom(area->viewport(), at);
    const uint64_t under = diagram->CycleAtX(inDiagram.x());
    const double ppc = diagram->PixelsPerCycle();
    QWheelEvent e(inDiagram, diagram->mapToGlobal(inDiagram), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(diagram, &e);
    QVERIFY(diagram->PixelsPerCycle() < ppc);  // a plain wheel zooms
    // The cycle under the pointer is still under it (within a pixel's worth of cycles).
    const uint64_t now = diagram->CycleAtX(diagram->mapFrom(area->viewport(), at).x());
    QVERIFY2(std::llabs(static_cast<long long>(now) - static_cast<long long>(under)) <=
                 static_cast<long long>(1 / diagram->PixelsPerCycle()) + 1,
             qPrintable(QString("%1 -> %2").arg(under).arg(now)));

    // A drag to the left moves the content with the pointer: the view scrolls right.
    const int before = across->value();
    const QPoint from = diagram->LaneRect(0).center();
    QTest::mousePress(diagram, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from - QPoint(100, 0)),
                     diagram->mapToGlobal(QPointF(from - QPoint(100, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(diagram, &move);
    QTest::mouseRelease(diagram, Qt::LeftButton, {}, from - QPoint(100, 0));
    QCOMPARE(across->value(), std::min(across->maximum(), before + 100));
    QVERIFY(!diagram->Marker(0));  // a drag sets no cursor
}

void CTimingViewTest::aClickSetsCursorAShiftClickCursorBAndTheReadoutMeasures() {
    CTimingDiagram* diagram = View().Diagram();
    diagram->SetPixelsPerCycle(1);  // one pixel per cycle: the click's x is its cycle
    QTRY_VERIFY(!View().RebuildPending());
    const int y = diagram->LaneRect(0).center().y();
    QTest::mouseClick(diagram, Qt::LeftButton, {}, QPoint(diagram->XOfCycle(100), y));
    QCOMPARE(diagram->Marker(0), std::optional<uint64_t>(100));
    QCOMPARE(View().Readout()->text(), QString("A: cycle 100 (100 us)"));
    QTest::mouseClick(diagram, Qt::LeftButton, Qt::ShiftModifier, QPoint(diagram->XOfCycle(350), y));
    QCOMPARE(diagram->Marker(1), std::optional<uint64_t>(350));
    QCOMPARE(View().Readout()->text(),
             QString("A: cycle 100 (100 us)    B: cycle 350 (350 us)    B - A: 250 cycles (250 us)"));
    // A moved past B measures backwards.
    QTest::mouseClick(diagram, Qt::LeftButton, {}, QPoint(diagram->XOfCycle(400), y));
    QVERIFY(View().Readout()->text().endsWith("B - A: -50 cycles (-50 us)"));
    // With PULSEBOOK_SHOTS naming a folder, the dock is saved there for a person to look at.
    if (const QString shots = qEnvironmentVariable("PULSEBOOK_SHOTS"); !shots.isEmpty()) {
        window_->TimingDock()->raise();
        QTest::qWait(200);
        QVERIFY(View().grab().save(shots + "/timing-preview-cursors.png"));
    }
}

void CTimingViewTest::theAxisCountsInTheDevicesTimeUnit() {
    CTimingDiagram* diagram = View().Diagram();
    diagram->SetPixelsPerCycle(1);
    const auto ticks = diagram->AxisTicks(0, diagram->width());
    QVERIFY(ticks.size() >= 3);
    // 1 us a cycle, ticks 100 cycles (100 px) apart at least 70 px: 100 us steps.
    QCOMPARE(ticks[0].second, QString("0 us"));
    QCOMPARE(ticks[1].second, QString("100 us"));
    QCOMPARE(ticks[1].first - ticks[0].first, 100);
    QCOMPARE(ticks[0].first, diagram->XOfCycle(0));
    // Zoomed out over 100 ms, the unit grows with the step: 1/256 px a cycle, ticks 20 ms apart.
    View().CyclesBox()->setText("100 ms");
    Q_EMIT View().CyclesBox()->editingFinished();
    QCOMPARE(diagram->Model().cycles, uint64_t{100000});
    diagram->SetPixelsPerCycle(1.0 / 256);
    const auto wide = diagram->AxisTicks(0, diagram->width());
    QVERIFY(wide.size() >= 2);
    QCOMPARE(wide[1].second, QString("20 ms"));
    // A device without a cycle time counts cycles.
    diagram->SetCyclePs(std::nullopt);
    diagram->SetPixelsPerCycle(1);
    QCOMPARE(diagram->AxisTicks(0, diagram->width())[1].second, QString("100"));
}

void CTimingViewTest::theNotesListWhatThePreviewLeavesOut() {
    const QString notes = View().Notes()->text();
    for (const std::string& line : TimingPagesLeftOut(Module()))
        QVERIFY2(notes.contains(Q("Not in the preview: " + line)), line.c_str());
    QVERIFY(notes.contains("Not in the preview: Asynch: 4 rows run only when fired"));
    QVERIFY(notes.contains("Not in the preview: Register Injection: adc_feed"));
    // Emptied, an Asynch row is no longer listed: the dock follows that page too.
    CGrid* asynch = GridOf(Module().Page(PageId::Asynch));
    QVERIFY(asynch);
    CWorkbookDlg& dialog = window_->Bench().Component()->Dialog();
    for (int tab = 0; tab < dialog.TabCount(); ++tab)
        if (dialog.TabPage(tab) == Module().Page(PageId::Asynch)) dialog.SelectTab(tab);
    asynch->SetCurrentCell(4, 1);
    Module().Page(PageId::Asynch)->DeleteRow();
    QTRY_VERIFY(View().Notes()->text().contains("Not in the preview: Asynch: 3 rows run only when fired"));
}

void CTimingViewTest::aTickedRepeatIsPickedUpAtOnce() {
    SelectPinRegTab();
    auto* page = dynamic_cast<CPinRegActionsPage*>(Module().Page(PageId::PinReg));
    QVERIFY(page);
    auto* box = qobject_cast<QCheckBox*>(window_->Panel()->WidgetOf(&page->RepeatBox()));
    QVERIFY(box);
    const bool wasRepeat = page->IsRepeat();
    const size_t before = View().Diagram()->ChangeCount();
    const int rebuilds = View().RebuildCount();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QCOMPARE(page->IsRepeat(), !wasRepeat);
    QVERIFY(View().RebuildPending());  // no grid edit needed
    QTRY_VERIFY(!View().RebuildPending());
    QCOMPARE(View().RebuildCount(), rebuilds + 1);
    QCOMPARE(
        View().Diagram()->ChangeCount(), Expected().signals.empty() ? 0 : [this] {
            size_t n = 0;
            for (const CTimingSignal& s : Expected().signals) n += s.changes.size();
            return n;
        }());
    QVERIFY(View().Diagram()->ChangeCount() != before);
}

QTEST_MAIN(CTimingViewTest)
#include "timing_view_test.moc"
