// The desktop application driven as a user drives it: Qt mouse and key
// events on its widgets, dialogs answered through the UI services' hooks once
// they are shown. What the tests check is what the user would see, and what
// the bench host received.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "apps/desktop/desktop_bench.h"
#include "apps/desktop/dialog_view.h"
#include "apps/desktop/grid_model.h"
#include "apps/desktop/grid_view.h"
#include "apps/desktop/help_window.h"
#include "apps/desktop/main_window.h"
#include "apps/desktop/qt_ui.h"
#include "apps/desktop/simulator_view.h"
#include "apps/desktop/tests/desktop_test_support.h"
#include "apps/desktop/timing_view.h"
#include "component/pulsebook_dlg.h"
#include "files/workspace_stream.h"
#include "host/bench/workspace_file.h"
#include "host/sim/sim_stim_ctrl.h"
#include "platform/ui/headless_ui.h"
#include "sheets/clock/clock_page.h"
#include "sheets/pinreg/pinreg_page.h"

using namespace pulsebook;
using namespace pulsebook::desktop;
using namespace pulsebook::desktop::test;

namespace {}  // namespace

class CDesktopTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void startsOnTheDemoDeviceWithTheExistingTabs();
    void typingIntoAPinRegisterCellIsNormalisedOnScreen();
    void aRewrittenTypedValueSaysWhyInTheStatusBar();
    void aSignalPickedInThePickerBecomesAColumn();
    void thePickersF1AsksForItsHelpAndEscapeCancels();
    void thePickersTextBoxFiltersAndTypeAheadSelectsWhatItHighlights();
    void applyShowsTheTestbenchInTheSimulatorDock();
    void theRunTabRunsWhatWasAppliedAndAFireStartsAtTheCurrentCycle();
    void fireOnAnAsynchRowAppendsItsTestbench();
    void saveAndLoadRoundTripThroughTheFileDialog();
    void aChosenFileThatLoadDoesNotTakeIsSaidInTheStatusBar();
    void aSavedWorkspaceOpensAgainWithItsWorkbookAndStreams();
    void aWorkspaceFileThatIsNoneIsRefusedWithItsReason();
    void aMessageBoxShowsTheSystemsText();
    void escapeOnTheRepeatBoxExitsAndThePanelCanBeReopened();
    void copyAndPasteGoThroughTheClipboard();
    void aDraggedRangeCopiesPastesAndClearsAsTabSeparatedText();
    void theColumnToolTipShowsAtThePointer();
    void helpOpensThePageOfTheTabShown();
    void theClockGroupsLineUpEachConditionAfterItsRadioButton();
    void tabFromTheTabBarEntersThePage();
    void aDropDownShowsDescriptionsAndPutsTheValueInTheCell();
    void theEllipsisButtonOfAFileMessageRowBrowsesForThePacketFile();
    void anAttachedFileGreysTheSynchronousPagesAndShowsInTheSimulatorDock();
    void theAdvancedOperationsDialogAttachesAKdxFileThroughTheFileDialog();
    void aDeviceFromTheDeviceMenuIsADeviceChangeOfTheHost();
    void reloadSymbolsReadsTheProgramsSymbolsAgain();
    void closingTheWindowOffersToSaveAndCanBeCancelled();
    void aDataFileBesideTheWorkbookIsStoredByItsName();
    void theStimulusDockTakesMostOfTheHeightAndTheDocksKeepTheirSizes();
    void theAdvancedPagesSharedTitlesNameTheirPartOnASecondLine();
    void theAdvancedOperationsPathBoxHasABrowseButton();
    void openingAWorkbookIsBusyButItsFileDialogIsNot();
    void closingAnUnchangedWorkbookAsksNothing();
    void theEditMenuUndoesRedoesAndTheTitlesShowUnsavedChanges();
    void sortByTimeFromTheEditMenuIsOneUndoStep();
    void escapeInAnOpenCellEditorCancelsTheEditAndKeepsThePanel();

private:
    CWorkbookDlg& Dialog() { return window_->Bench().Component()->Dialog(); }
    CGridView* GridOf(PageId id, int index = 0);
    void SelectTab(const QString& caption);
    QPushButton* Button(const QString& text);
    // A left click on a grid cell, at the middle of where it is drawn.
    void ClickCell(CGridView* grid, int gridRow, int col);
    QString Shown(CGridView* grid, int gridRow, int col);

    std::unique_ptr<CMainWindow> window_;
    std::unique_ptr<QTemporaryDir> scratch_;
};

void CDesktopTest::init() {
    scratch_ = std::make_unique<QTemporaryDir>();
    OpenDemoWindow(window_, *scratch_);
    if (QTest::currentTestFailed()) return;
}

void CDesktopTest::cleanup() {
    if (window_ && window_->Bench().Component()) window_->Bench().Component()->ClearAskOnClose();
    window_.reset();
    scratch_.reset();
}

CGridView* CDesktopTest::GridOf(PageId id, int index) {
    IStimPage* page = window_->Bench().Component()->Module().Page(id);
    if (!page || !page->Window()) return nullptr;
    for (CControl* c : page->Window()->Children())
        if (c->Kind() == ControlKind::Grid && index-- == 0) return window_->Panel()->GridViewOf(c);
    return nullptr;
}

void CDesktopTest::SelectTab(const QString& caption) {
    auto* tabs = window_->Panel()->findChild<QTabBar*>();
    QVERIFY(tabs);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            QCOMPARE(Dialog().TabCaption(Dialog().CurrentTab()), caption.toStdString());
            return;
        }
    QFAIL(qPrintable("no tab " + caption));
}

QPushButton* CDesktopTest::Button(const QString& text) {
    for (QPushButton* b : window_->Panel()->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

void CDesktopTest::ClickCell(CGridView* grid, int gridRow, int col) {
    QWidget* target = gridRow < grid->Grid().FixedRows() ? grid->horizontalHeader()->viewport() : grid->viewport();
    QTest::mouseClick(target, Qt::LeftButton, {}, grid->CellRectOnScreen(gridRow, col).center());
}

QString CDesktopTest::Shown(CGridView* grid, int gridRow, int col) {
    CGridTableModel* m = grid->TableModel();
    return m->data(m->index(m->ModelRow(gridRow), col), Qt::DisplayRole).toString();
}

// ---------------------------------------------------------------- tests

void CDesktopTest::startsOnTheDemoDeviceWithTheExistingTabs() {
    QCOMPARE(window_->windowTitle(), QString("Pulsebook \u2014 demo.sbs[*]"));  // the workbook on the command line
    QCOMPARE(window_->DeviceLabel()->text(), QString("Device: DEMO8"));
    auto* tabs = window_->Panel()->findChild<QTabBar*>();
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), Dialog().TabCount());
    QVERIFY(tabs->count() >= 2);
    for (int i = 0; i < tabs->count(); ++i) QCOMPARE(tabs->tabText(i), Q(Dialog().TabCaption(i)));
    QCOMPARE(tabs->tabText(0), QString("Asynch"));
    QCOMPARE(tabs->currentIndex(), 0);
    // The panel is titled "Stimulus", then with the workbook path as the component shortens it.
    const std::string path = (kSource + "/examples/workbooks/demo.sbs").toStdString();
    QCOMPARE(window_->PanelDock()->windowTitle(), "Stimulus - " + Q(CPulsebookDlg::PanelTitleOf(path)));
    QVERIFY(window_->Output()->toPlainText().contains("loaded successfully"));
    // The workbook's rows are on screen.
    CGridView* asynch = GridOf(PageId::Asynch);
    QVERIFY(asynch && asynch->isVisible());
    QCOMPARE(Shown(asynch, 1, 1), QString("RA0"));
    QCOMPARE(asynch->TableModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Pin / SFR"));
    QVERIFY(!GridOf(PageId::PinReg)->isVisible());  // the pages of other tabs are hidden
    for (const char* text : {"Advanced...", "Apply", "Remove", "Delete Row", "Save", "Exit", "Help"})
        QVERIFY2(Button(text), text);
    QVERIFY(!Button("Remove")->isEnabled());  // nothing applied yet
}

void CDesktopTest::typingIntoAPinRegisterCellIsNormalisedOnScreen() {
    SelectTab("Pin / Register Actions");
    CGridView* grid = GridOf(PageId::PinReg);
    QVERIFY(grid && grid->isVisible());
    CGrid& g = grid->Grid();
    const int portc = g.FindColumnKey("PORTC");
    QVERIFY(portc > 0);
    // Row "120" has no PORTC value yet.
    const int row = g.FindRow("120", 0);
    QVERIFY(row >= 2);
    QCOMPARE(g.Text(row, portc), std::string());
    ClickCell(grid, row, portc);
    QCOMPARE(g.CurrentRow(), row);
    QCOMPARE(g.CurrentCol(), portc);
    QTRY_VERIFY(grid->hasFocus());
    QTest::keyClicks(grid, "3f");
    QVERIFY(g.IsEditing());
    QCOMPARE(g.EditText(), std::string("3f"));
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(!g.IsEditing());
    QCOMPARE(g.Text(row, portc), std::string("3F"));  // a register value in hex, as the page writes it
    QCOMPARE(Shown(grid, row, portc), QString("3F"));
    // A typed time is normalised as well.
    const int empty = g.FindRow("", 0);
    ClickCell(grid, empty, 0);
    QTest::keyClicks(grid, "007");
    QTest::keyClick(grid, Qt::Key_Tab);  // commits and moves on
    QCOMPARE(Shown(grid, empty, 0), QString("7"));
    QCOMPARE(g.CurrentCol(), 1);
}

void CDesktopTest::aRewrittenTypedValueSaysWhyInTheStatusBar() {
    SelectTab("Pin / Register Actions");
    CGridView* grid = GridOf(PageId::PinReg);
    QVERIFY(grid && grid->isVisible());
    CGrid& g = grid->Grid();
    const int rb0 = g.FindColumnKey("RB0");
    const int row = g.FindRow("120", 0);
    QVERIFY(rb0 > 0 && row >= 2);
    ClickCell(grid, row, rb0);
    QTRY_VERIFY(grid->hasFocus());
    QTest::keyClicks(grid, "2");
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(Shown(grid, row, rb0), QString("0"));
    QCOMPARE(window_->statusBar()->currentMessage(),
             QString("RB0 row %1: \"2\" is not a binary value; 0 was written").arg(row - 1));
}

void CDesktopTest::aSignalPickedInThePickerBecomesAColumn() {
    SelectTab("Pin / Register Actions");
    CGridView* grid = GridOf(PageId::PinReg);
    const int columns = grid->TableModel()->columnCount();
    QVERIFY(grid->Grid().FindColumnKey("ADRESL") < 0);
    bool shown = false;
    window_->Ui().onModal = [&](QDialog& dialog) {
        shown = true;
        QCOMPARE(dialog.windowTitle(), QString("Add/Remove Pin/Registers"));
        QListView* available = nullptr;
        QModelIndex item;
        for (QListView* list : dialog.findChildren<QListView*>()) {
            const QModelIndexList found =
                list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, "ADRESL", 1, Qt::MatchExactly);
            if (!found.isEmpty()) {
                available = list;
                item = found.front();
            }
        }
        QVERIFY(available);
        available->scrollTo(item);
        QTest::mouseClick(available->viewport(), Qt::LeftButton, {}, available->visualRect(item).center());
        // the list box model selected it, and the view shows that
        QVERIFY(available->selectionModel()->isSelected(item));
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text().startsWith("Add")) QTest::mouseClick(b, Qt::LeftButton);
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
    };
    // A press on a signal's title opens the picker.
    ClickCell(grid, 0, 1);
    window_->Ui().onModal = nullptr;
    QVERIFY(shown);
    const int col = grid->Grid().FindColumnKey("ADRESL");
    QVERIFY(col > 0);
    QCOMPARE(grid->TableModel()->columnCount(), columns + 1);
    QVERIFY(grid->TableModel()->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString().startsWith("ADRESL\n"));
}

void CDesktopTest::thePickersTextBoxFiltersAndTypeAheadSelectsWhatItHighlights() {
    SelectTab("Pin / Register Actions");
    CGridView* grid = GridOf(PageId::PinReg);
    QVERIFY(grid->Grid().FindColumnKey("TXREG") < 0);
    bool shown = false;
    window_->Ui().onModal = [&](QDialog& dialog) {
        shown = true;
        QLineEdit* text = dialog.findChild<QLineEdit*>();
        QVERIFY(text);
        QListWidget* available = nullptr;
        for (QListWidget* list : dialog.findChildren<QListWidget*>())
            if (!list->findItems("RB5", Qt::MatchExactly).isEmpty()) available = list;
        QVERIFY(available);
        text->setFocus();
        QTest::keyClicks(text, "rb");
        QTRY_VERIFY(available->findItems("RA0", Qt::MatchExactly).isEmpty());
        QVERIFY(!available->findItems("RB5", Qt::MatchExactly).isEmpty());
        if (!qEnvironmentVariableIsEmpty("PULSEBOOK_PICKER_SHOT"))
            dialog.grab().save(qEnvironmentVariable("PULSEBOOK_PICKER_SHOT"));
        QTest::keyClicks(text, "\b\b");  // the whole list again
        QTRY_VERIFY(!available->findItems("RA0", Qt::MatchExactly).isEmpty());

        // A click, then type-ahead: the item found is the one selected, and the one Add takes.
        QListWidgetItem* first = available->findItems("RB5", Qt::MatchExactly).front();
        available->scrollToItem(first);
        QTest::mouseClick(available->viewport(), Qt::LeftButton, {}, available->visualItemRect(first).center());
        QTest::keyClicks(available, "tx");
        QListWidgetItem* found = available->findItems("TXREG", Qt::MatchExactly).front();
        QVERIFY(found->isSelected());
        QVERIFY(!first->isSelected());
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text().startsWith("Add")) QTest::mouseClick(b, Qt::LeftButton);
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
    };
    ClickCell(grid, 0, 1);
    window_->Ui().onModal = nullptr;
    QVERIFY(shown);
    QVERIFY(grid->Grid().FindColumnKey("TXREG") > 0);
    QVERIFY(grid->Grid().FindColumnKey("RB5") < 0);
}

void CDesktopTest::thePickersF1AsksForItsHelpAndEscapeCancels() {
    SelectTab("Pin / Register Actions");
    CGridView* grid = GridOf(PageId::PinReg);
    const std::vector<std::string> before = [&] {
        std::vector<std::string> titles;
        for (int c = 0; c < grid->Grid().Cols(); ++c) titles.push_back(grid->Grid().Text(0, c));
        return titles;
    }();
    bool open = false;
    window_->Ui().onModal = [&](QDialog& dialog) {
        QListView* list = nullptr;  // a list box, not a drop-down's hidden list
        for (QListView* each : dialog.findChildren<QListView*>())
            if (!list && each->isVisible()) list = each;
        QVERIFY(list);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F1);
        QTest::keyClick(list, Qt::Key_Escape);
        open = dialog.isVisible();
        if (open) dialog.reject();  // the test goes on, and fails below
    };
    ClickCell(grid, 0, 2);
    window_->Ui().onModal = nullptr;
    QVERIFY(!open);  // Escape ended the run, as its Cancel button does
    CHelpWindow* help = window_->Ui().HelpWindow();
    QVERIFY(help);
    QCOMPARE(help->CurrentTopic(), 1303);
    std::vector<std::string> after;
    for (int c = 0; c < grid->Grid().Cols(); ++c) after.push_back(grid->Grid().Text(0, c));
    QCOMPARE(after, before);
}

void CDesktopTest::applyShowsTheTestbenchInTheSimulatorDock() {
    QVERIFY(window_->Simulator()->AppliedText()->toPlainText().isEmpty());
    QTest::mouseClick(Button("Apply"), Qt::LeftButton);
    const auto& attached = window_->Bench().Host().AttachedBuffer();
    QVERIFY(attached);
    QTRY_COMPARE(window_->Simulator()->AppliedText()->toPlainText(), Q(*attached));
    QVERIFY(window_->Simulator()->AppliedText()->toPlainText().contains("testbench for \"demo8\" is"));
    QVERIFY(window_->Output()->toPlainText().contains("Synchronous stimulus applied successfully."));
    QVERIFY(Button("Remove")->isEnabled());
    QTest::mouseClick(Button("Remove"), Qt::LeftButton);
    QTRY_VERIFY(window_->Simulator()->AppliedText()->toPlainText().isEmpty());
    QVERIFY(!Button("Remove")->isEnabled());
}

void CDesktopTest::theRunTabRunsWhatWasAppliedAndAFireStartsAtTheCurrentCycle() {
    CSimulatorView* view = window_->Simulator();
    // The run's lines as the dock lists them, "CYCLE TIME: text".
    const auto lines = [view] {
        QAbstractItemModel* m = view->Reports()->model();
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, CRunLinesModel::kCycle).data().toString() + " " +
                       m->index(r, CRunLinesModel::kTime).data().toString() + ": " +
                       m->index(r, CRunLinesModel::kText).data().toString();
        return out;
    };
    QCOMPARE(view->CycleLabel()->text(), QString("<b>Cycle 0 (0 us)</b>"));
    QTest::mouseClick(Button("Apply"), Qt::LeftButton);
    QVERIFY(window_->Bench().Simulator().Attached() == CSimStimCtrl::Source::Text);
    QTRY_VERIFY(view->StepButton()->isEnabled());  // the dock shows the run once the Apply is over

    // Step runs the next cycle at which anything happens: the first is cycle 0.
    QTest::mouseClick(view->StepButton(), Qt::LeftButton);
    QVERIFY(!lines().empty());
    QCOMPARE(lines().first(), QString("0 0 us: Stimulus actions after 0 us"));
    const sim::CEngine& engine = window_->Bench().Simulator().Engine();
    for (int steps = 0; engine.Cycle() < 50 && steps < 100; ++steps)
        QTest::mouseClick(view->StepButton(), Qt::LeftButton);
    QCOMPARE(view->CycleLabel()->text(), QString("<b>Cycle 50 (50 us)</b>"));
    QCOMPARE(lines().last(), QString("50 50 us: Stimulus actions after 50 us"));

    // Fire at cycle 50: its process starts there and reports on the next step.
    ClickCell(GridOf(PageId::Asynch), 2, 0);  // RB4, Toggle
    QTest::mouseClick(view->StepButton(), Qt::LeftButton);
    QVERIFY2(lines().contains("50 50 us: Asynchronous Stimulus RB4: door switch fired."),
             qPrintable(lines().join("\n")));

    // Run goes on in slices until Pause (or the cycle to run to); Reset starts again from cycle 0.
    view->LimitEdit()->setText("100000000");
    QTest::mouseClick(view->RunButton(), Qt::LeftButton);
    QVERIFY(view->Running());
    QTRY_VERIFY(window_->Bench().Simulator().Engine().Cycle() > 2000);
    QTest::mouseClick(view->PauseButton(), Qt::LeftButton);
    QVERIFY(!view->Running());
    QVERIFY(lines().size() > 10);

    // The Timing dock draws the run (Apply turned it there): the timetable's pin as the run drove it,
    // and the fired RB4.
    CTimingView* timing = window_->Timing();
    QCOMPARE(timing->Source(), CTimingView::ESource::Run);
    const CTimingModel& drawn = timing->Diagram()->Model();
    QCOMPARE(drawn.cycles, std::max(window_->Bench().Run().Limit(), engine.Cycle() + 1));
    const auto signal = [&](const std::string& name) -> const CTimingSignal* {
        for (const CTimingSignal& s : drawn.signals)
            if (s.name == name) return &s;
        return nullptr;
    };
    QVERIFY(signal("RB4"));
    QCOMPARE(signal("RB4")->changes.front().cycle, uint64_t(50));
    QVERIFY(signal("RB0"));
    QCOMPARE(signal("RB0")->changes.at(1), (CTimingChange{50, "0"}));
    QCOMPARE(timing->Diagram()->Cursor(), std::optional<uint64_t>(engine.Cycle()));
    // What the run never started is named: the SPI clock waits for the program counter.
    QVERIFY2(timing->Notes()->text().contains("clk_1"), qPrintable(timing->Notes()->text()));
    timing->SetSource(CTimingView::ESource::Pages);  // back to the pages' model, which no Fire is part of
    QVERIFY(signal("RB0"));
    QVERIFY(!signal("RB4"));
    QCOMPARE(timing->Diagram()->Cursor(), std::nullopt);

    QTest::mouseClick(view->ResetButton(), Qt::LeftButton);
    QCOMPARE(lines().size(), 0);
    QCOMPARE(view->CycleLabel()->text(), QString("<b>Cycle 0 (0 us)</b>"));
}

void CDesktopTest::fireOnAnAsynchRowAppendsItsTestbench() {
    CGridView* grid = GridOf(PageId::Asynch);
    QCOMPARE(Shown(grid, 2, 0), QString(">"));  // a ready row shows its Fire button with ">"
    QCOMPARE(Shown(grid, 6, 0), QString());     // an empty one shows none
    ClickCell(grid, 2, 0);                      // RB4, Toggle
    const auto appended = window_->Bench().Host().CallsOf("AppendKDX");
    QCOMPARE(appended.size(), size_t(1));
    QVERIFY(Q(appended[0]).contains("RB4"));
    QListWidget* fired = window_->Simulator()->FiredList();
    QTRY_COMPARE(fired->count(), 1);
    QVERIFY(fired->item(0)->text().contains("RB4: door switch fired."));  // what the testbench reports
    QVERIFY(fired->item(0)->text().contains(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d ")));
    QCOMPARE(window_->Simulator()->FiredText()->toPlainText(), Q(appended[0]));
    ClickCell(grid, 2, 0);
    QTRY_COMPARE(fired->count(), 2);
}

void CDesktopTest::saveAndLoadRoundTripThroughTheFileDialog() {
    const QString path = scratch_->filePath("round.sbs");
    CGrid& pinreg = GridOf(PageId::PinReg)->Grid();
    const std::string before = pinreg.Text(3, 4);
    QVERIFY(!before.empty());
    QStringList filters;
    bool saving = false;
    window_->Ui().onFileDialog = [&](QFileDialog& d) {
        filters = d.nameFilters();
        saving = d.acceptMode() == QFileDialog::AcceptSave;
        ChooseFile(d, path);
    };
    window_->SaveWorkbook(true);
    QVERIFY(saving);
    QCOMPARE(filters, (QStringList{"Stimulus Workbook Files (*.sbs)", "All Files (*)"}));
    QVERIFY(QFile::exists(path));
    QCOMPARE(Q(window_->Bench().Component()->Module().workbook.path), path);

    // New asks about the workbook; "No" clears it.
    window_->Ui().onMessageBox = [](QMessageBox& box) {
        QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
    };
    window_->NewWorkbook();
    QCOMPARE(pinreg.Cols(), 2);  // the time column and the one that adds signals
    QVERIFY(!window_->Bench().Component()->Dialog().HasContent());
    QVERIFY(window_->PanelDock()->windowTitle().endsWith("[Untitled]"));

    window_->Ui().onFileDialog = [&](QFileDialog& d) {
        filters = d.nameFilters();
        saving = d.acceptMode() == QFileDialog::AcceptSave;
        ChooseFile(d, path);
    };
    window_->OpenWorkbook();
    window_->Ui().onFileDialog = nullptr;
    window_->Ui().onMessageBox = nullptr;
    QVERIFY(!saving);
    QVERIFY(filters.contains("Stimulus Scenerio Files (*.stc)"));
    CGridView* grid = GridOf(PageId::PinReg);
    QCOMPARE(grid->Grid().Text(3, 4), before);
    QCOMPARE(Shown(grid, 3, 4), Q(before));
    QCOMPARE(window_->PanelDock()->windowTitle(), "Stimulus - " + Q(CPulsebookDlg::PanelTitleOf(path.toStdString())));
}

void CDesktopTest::aChosenFileThatLoadDoesNotTakeIsSaidInTheStatusBar() {
    // The component takes a file by the last three characters of its name, as they stand.
    const QString capitals = scratch_->filePath("DEMO.SBS");
    QVERIFY(QFile::copy(kSource + "/examples/workbooks/demo.sbs", capitals));
    const std::string before = GridOf(PageId::PinReg)->Grid().Text(3, 4);
    window_->Ui().onMessageBox = [](QMessageBox& box) {
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
    };
    window_->Ui().onFileDialog = [&](QFileDialog& d) { ChooseFile(d, capitals); };
    window_->OpenWorkbook();
    window_->Ui().onFileDialog = nullptr;
    window_->Ui().onMessageBox = nullptr;
    QCOMPARE(window_->statusBar()->currentMessage(),
             capitals + ": nothing loaded: a workbook ends in .sbs and a scenario in .stc");
    QCOMPARE(GridOf(PageId::PinReg)->Grid().Text(3, 4), before);
}

void CDesktopTest::aSavedWorkspaceOpensAgainWithItsWorkbookAndStreams() {
    const QString workbook = scratch_->filePath("desk.sbs"), workspace = scratch_->filePath("desk.pbw");
    // An edit, kept in a workbook file of the test's own.
    SelectTab("Pin / Register Actions");
    CGridView* grid = GridOf(PageId::PinReg);
    const int portc = grid->Grid().FindColumnKey("PORTC"), row = grid->Grid().FindRow("120", 0);
    ClickCell(grid, row, portc);
    QTest::keyClicks(grid, "3c");
    QTest::keyClick(grid, Qt::Key_Return);
    QStringList filters;
    window_->Ui().onFileDialog = [&](QFileDialog& d) { ChooseFile(d, workbook); };
    window_->SaveWorkbook(true);
    // What the host's stimulus controller leaves for the next opening, and a stream of another's.
    const std::string scenario =
        "## Stimulus Control File: Do not edit!!\n\n\n## DEVICE:  DEMO8\n## ASYNCH\n"
        "Pin\nRA3\nToggle\n\n\n-1\n--\n&\n";
    const std::string other("\0\x01\nbytes\r\n", 10);
    window_->Bench().Host().Streams()[kScenarioStreamName] = EncodeWorkspaceStream(scenario);
    window_->Bench().Host().Streams()[u"Other"] = other;

    bool saving = false;
    window_->Ui().onFileDialog = [&](QFileDialog& d) {
        filters = d.nameFilters();
        saving = d.acceptMode() == QFileDialog::AcceptSave;
        ChooseFile(d, workspace);
    };
    window_->SaveWorkspace();
    QVERIFY(saving);
    QCOMPARE(filters, (QStringList{"Pulsebook Workspace Files (*.pbw)", "All Files (*)"}));
    const auto saved = ReadWorkspaceFile(workspace.toStdString());
    QVERIFY2(saved, saved ? "" : saved.error().message.c_str());
    QCOMPARE(saved->size(), size_t(3));
    QCOMPARE(Q(DecodeWorkspaceStream(saved->at(kWorkbookStreamName))), workbook);
    QCOMPARE(saved->at(u"Other"), other);

    // Another workbook meanwhile, and a storage that holds nothing of it: the file restores.
    window_->Ui().onMessageBox = [](QMessageBox& box) {
        QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
    };
    window_->NewWorkbook();
    window_->Bench().Host().Streams().clear();
    // The component that goes is told by its close callback: a new one may
    // well be made at the address the old one had.
    const int closedBefore = window_->Bench().CloseCallbackCount();
    window_->Ui().onFileDialog = [&](QFileDialog& d) {
        saving = d.acceptMode() == QFileDialog::AcceptSave;
        ChooseFile(d, workspace);
    };
    window_->OpenWorkspace();
    window_->Ui().onFileDialog = nullptr;
    window_->Ui().onMessageBox = nullptr;
    QVERIFY(!saving);

    CPulsebookDlg* component = window_->Bench().Component();
    QVERIFY(component);  // a new component, brought up from the workspace
    QVERIFY(window_->Bench().CloseCallbackCount() > closedBefore);
    QCOMPARE(Q(component->Module().workbook.path), workbook);
    QCOMPARE(window_->PanelDock()->windowTitle(),
             "Stimulus - " + Q(CPulsebookDlg::PanelTitleOf(workbook.toStdString())));
    CGridView* restored = GridOf(PageId::PinReg);
    QCOMPARE(Shown(restored, restored->Grid().FindRow("120", 0), restored->Grid().FindColumnKey("PORTC")),
             QString("3C"));
    CGridView* asynch = GridOf(PageId::Asynch);
    QCOMPARE(Shown(asynch, 1, 1), QString("RA3"));  // the scenario, applied once the pages were there
    QCOMPARE(Shown(asynch, 1, 2), QString("Toggle"));
    // The scenario is read once; the other streams stay in the storage.
    QCOMPARE(window_->Bench().Host().Streams().count(kScenarioStreamName), size_t(0));
    QCOMPARE(window_->Bench().Host().Streams().at(u"Other"), other);
    QVERIFY(component->HoldsStorage());
}

void CDesktopTest::aWorkspaceFileThatIsNoneIsRefusedWithItsReason() {
    const QString junk = scratch_->filePath("junk.pbw");
    QFile file(junk);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("PULSEBOOK WORKSPACE 1\nSTREAM 4000000000 KDXBldrStream\nshort\n");
    file.close();
    CPulsebookDlg* before = window_->Bench().Component();
    QString text;
    window_->Ui().onMessageBox = [&](QMessageBox& box) {
        text = box.text();
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
    };
    window_->OpenWorkspaceFile(junk);
    window_->Ui().onMessageBox = nullptr;
    QCOMPARE(text, junk + ": stream \"KDXBldrStream\" runs past the end of the file");
    QCOMPARE(window_->Bench().Component(), before);  // nothing changed
    QVERIFY(window_->Bench().Component()->Dialog().HasContent());
}

void CDesktopTest::aMessageBoxShowsTheSystemsText() {
    window_->Ui().onMessageBox = [](QMessageBox& box) {
        QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
    };
    window_->NewWorkbook();
    QString text, title;
    QWidget* owner = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    window_->Ui().onMessageBox = [&](QMessageBox& box) {
        text = box.text();
        title = box.windowTitle();
        icon = box.icon();
        owner = box.parentWidget();
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
    };
    QTest::mouseClick(Button("Save"), Qt::LeftButton);
    window_->Ui().onMessageBox = nullptr;
    QCOMPARE(text, QString("Nothing to save. Please define something first."));
    QCOMPARE(title, QString("Stimulus"));
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(owner, static_cast<QWidget*>(window_.get()));  // the panel's window owns it
}

void CDesktopTest::escapeOnTheRepeatBoxExitsAndThePanelCanBeReopened() {
    SelectTab("Pin / Register Actions");
    QCheckBox* repeat = nullptr;
    for (QCheckBox* box : window_->Panel()->findChildren<QCheckBox*>())
        if (box->text() == "Repeat") repeat = box;
    QVERIFY(repeat);
    const bool checked = repeat->isChecked();
    QVERIFY(GridOf(PageId::PinReg)->Grid().UserEdit(9, 0, "90"));  // a change: Exit offers to save it
    const int height = window_->PanelDock()->height();
    repeat->setFocus();
    QTRY_VERIFY(repeat->hasFocus());
    QString asked;
    window_->Ui().onMessageBox = [&](QMessageBox& box) {
        asked = box.text();
        QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
    };
    QTest::keyClick(repeat, Qt::Key_Escape);
    window_->Ui().onMessageBox = nullptr;
    QVERIFY(asked.startsWith("Do you want to save the current stimulus workbook"));
    QCOMPARE(repeat->isChecked(), checked);
    QTRY_VERIFY(!window_->Panel());  // the panel's window goes once the Exit is over
    QVERIFY(!window_->Bench().IsEmbedded());
    QCOMPARE(window_->Bench().CloseCallbackCount(), 2);  // window destroyed, host detached
    QVERIFY(window_->PanelDock()->isHidden());
    QVERIFY(window_->ReopenPanelAction()->isEnabled());

    window_->ReopenPanelAction()->trigger();
    QVERIFY(window_->Panel());
    QVERIFY(window_->PanelDock()->isVisible());
    QTRY_VERIFY(window_->PanelDock()->height() >= height - 4);  // at the size it had, not squeezed
    QCOMPARE(window_->Panel()->findChild<QTabBar*>()->currentIndex(), 0);
    QVERIFY(!window_->ReopenPanelAction()->isEnabled());
}

void CDesktopTest::copyAndPasteGoThroughTheClipboard() {
    SelectTab("Pin / Register Actions");
    CGridView* grid = GridOf(PageId::PinReg);
    CGrid& g = grid->Grid();
    const int adresh = g.FindColumnKey("ADRESH");
    ClickCell(grid, 3, adresh);  // "3F"
    QTRY_VERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("3F\r\n"));
    QGuiApplication::clipboard()->setText("5A\r\n");
    ClickCell(grid, 2, adresh);
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Shown(grid, 2, adresh), QString("5A"));
}

void CDesktopTest::aDraggedRangeCopiesPastesAndClearsAsTabSeparatedText() {
    SelectTab("Pin / Register Actions");
    CGridView* grid = GridOf(PageId::PinReg);
    CGrid& g = grid->Grid();
    const int rb0 = g.FindColumnKey("RB0"), rb1 = g.FindColumnKey("RB1");
    QVERIFY(rb0 > 0 && rb1 == rb0 + 1);
    // A drag with the left button held from row "0" to row "50": the pointer's
    // moves carry the held button, as a window system sends them.
    const QPoint from = grid->CellRectOnScreen(2, rb0).center(), to = grid->CellRectOnScreen(3, rb1).center();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
    for (const QPoint& at : {from + QPoint(4, 2), (from + to) / 2, to}) {
        QMouseEvent move(QEvent::MouseMove, at, grid->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &move);
    }
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, to);
    QCOMPARE(g.Selection(), (CGridRange{2, rb0, 3, rb1}));
    QCOMPARE(g.CurrentRow(), 2);
    QTRY_VERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("1\t0\r\n0\tX\r\n"));

    // Pasted from the cell clicked, into the rows below it.
    const int empty = g.FindRow("", 0);
    QVERIFY(empty > 3);
    ClickCell(grid, empty, rb0);
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(Shown(grid, empty, rb0), QString("1"));
    QCOMPARE(Shown(grid, empty, rb1), QString("0"));
    QCOMPARE(Shown(grid, empty + 1, rb0), QString("0"));
    QCOMPARE(Shown(grid, empty + 1, rb1), QString("X"));

    // Shift+click spans a range from the current cell; Shift+Down extends it; Delete clears it.
    ClickCell(grid, empty, rb0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, grid->CellRectOnScreen(empty, rb1).center());
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(g.Selection(), (CGridRange{empty, rb0, empty + 1, rb1}));
    QTest::keyClick(grid, Qt::Key_Delete);
    for (int row : {empty, empty + 1})
        for (int col : {rb0, rb1}) QCOMPARE(Shown(grid, row, col), QString());
    QCOMPARE(Shown(grid, 3, rb1), QString("X"));  // what lay outside the range stays
}

void CDesktopTest::theColumnToolTipShowsAtThePointer() {
    CGridView* grid = GridOf(PageId::Asynch);
    const QPoint width = grid->CellRectOnScreen(1, 3).center();
    QTest::mouseMove(grid->viewport(), width);
    QTRY_VERIFY_WITH_TIMEOUT(grid->ToolTipWidget()->isVisible(), 3000);
    auto* tip = qobject_cast<QLabel*>(grid->ToolTipWidget());
    QCOMPARE(tip->text(), QString("decimal"));
    // Below the pointer, as the sheet places it.
    QVERIFY(tip->pos().y() > grid->viewport()->mapToGlobal(width).y());
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, width);  // a press hides it
    QVERIFY(!grid->ToolTipWidget()->isVisible());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, width);
}

void CDesktopTest::helpOpensThePageOfTheTabShown() {
    SelectTab("Pin / Register Actions");
    QTest::mouseClick(Button("Help"), Qt::LeftButton);
    CHelpWindow* help = window_->Ui().HelpWindow();
    QVERIFY(help && help->isVisible());
    QCOMPARE(help->CurrentTopic(), 1301);
    QCOMPARE(help->CurrentTitle(), QString("Pin / Register Actions"));
    QVERIFY(help->Browser()->toPlainText().contains("Repeat"));
    SelectTab("Asynch");
    window_->HelpOnCurrentTab();  // F1 outside the panel's own controls
    QCOMPARE(help->CurrentTopic(), 1307);
    // Every topic the component asks for has its page.
    for (int topic = 1300; topic <= 1308; ++topic)
        QVERIFY2(help->Pages().count(topic), qPrintable(QString::number(topic)));
}

void CDesktopTest::theClockGroupsLineUpEachConditionAfterItsRadioButton() {
    SelectTab("Clock Stimulus");
    CDialogModel* page = window_->Bench().Component()->Module().Page(PageId::Clock)->Window();
    auto at = [&](int id) {
        QWidget* w = window_->Panel()->WidgetOf(page->Find(id));
        // Its left edge, and the middle of its height (controls of a line are centred on it).
        return w ? w->mapTo(window_.get(), QPoint(0, w->height() / 2)) : QPoint(-1, -1);
    };
    // A line a group, Begin above End; the same condition of both in one column.
    QVERIFY(at(IDC_BEGIN_PC).y() < at(IDC_END_PC).y());
    const int pairs[][2] = {{IDC_BEGIN_AT_START, IDC_END_NEVER},     {IDC_BEGIN_PC, IDC_END_PC},
                            {IDC_BEGIN_PC_VALUE, IDC_END_PC_VALUE},  {IDC_BEGIN_CYCLE, IDC_END_CYCLE},
                            {IDC_BEGIN_CYCLES, IDC_END_CYCLES},      {IDC_BEGIN_PIN, IDC_END_PIN},
                            {IDC_BEGIN_PIN_LEVEL, IDC_END_PIN_LEVEL}};
    for (const auto& [begin, end] : pairs) {
        QCOMPARE(at(begin).x(), at(end).x());
        QVERIFY(std::abs(at(begin).y() - at(IDC_BEGIN_PC).y()) <= 1);
    }
    // Each radio button's fields stand after it, before the next one.
    const int order[] = {IDC_BEGIN_AT_START,    IDC_BEGIN_PC,  IDC_BEGIN_PC_VALUE, IDC_BEGIN_CYCLE,    IDC_BEGIN_CYCLES,
                         IDC_BEGIN_CYCLES_FROM, IDC_BEGIN_PIN, IDC_BEGIN_PIN_NAME, IDC_BEGIN_PIN_LEVEL};
    for (size_t i = 1; i < std::size(order); ++i)
        QVERIFY2(at(order[i - 1]).x() < at(order[i]).x(), qPrintable(QString::number(order[i])));
}

void CDesktopTest::tabFromTheTabBarEntersThePage() {
    auto* tabs = window_->Panel()->findChild<QTabBar*>();
    tabs->setFocus();
    QTRY_VERIFY(tabs->hasFocus());
    QTest::keyClick(tabs, Qt::Key_Tab);
    // Into the Asynch page, whose first stop is its grid; the grid's Shift+Tab
    // at its first cell goes back to the workbook dialog.
    CGridView* grid = GridOf(PageId::Asynch);
    QTRY_VERIFY(grid->hasFocus());
    QVERIFY(grid->Grid().HasFocus());
    // Shift+Tab in its first cell hands the focus to the workbook dialog; Tab
    // there goes to the dialog's first stop, the tab bar.
    ClickCell(grid, 1, 1);
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(Dialog().Window().HasFocus());
    QTRY_VERIFY(window_->Panel()->WidgetOf(&Dialog().Window())->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(tabs->hasFocus());
    // Tab in the last cell of the timetable goes on to "Advanced...".
    SelectTab("Pin / Register Actions");
    CGridView* table = GridOf(PageId::PinReg);
    CGrid& g = table->Grid();
    g.SetCurrentCell(g.Rows() - 1, g.Cols() - 1);
    table->setFocus();
    QTRY_VERIFY(table->hasFocus());
    QTest::keyClick(table, Qt::Key_Tab);
    QTRY_VERIFY(Button("Advanced...")->hasFocus());
}

void CDesktopTest::aDropDownShowsDescriptionsAndPutsTheValueInTheCell() {
    SelectTab("Pin / Register Actions");
    CGridView* strip = GridOf(PageId::PinReg, 1);
    QVERIFY(strip && strip->IsStrip());
    CGrid& units = strip->Grid();
    ClickCell(strip, 0, 1);
    QTRY_VERIFY(strip->hasFocus());
    QStringList items;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* a : menu->actions()) items << a->text();
        for (QAction* a : menu->actions())
            if (a->text().startsWith("ms\t"))
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    });
    QTest::keyClick(strip, Qt::Key_F4);
    QVERIFY(items.contains("ms\tmilliseconds"));
    QVERIFY(items.contains("h:m:s\tHours:Minutes:Seconds"));
    QCOMPARE(units.Text(0, 1), std::string("ms"));  // the value, not its description
    QCOMPARE(Shown(strip, 0, 1), QString("ms"));
    QVERIFY(window_->Bench().Component()->Dialog().HasContent());
    QTest::keyClick(strip, Qt::Key_Return);
    QVERIFY(!units.IsEditing());
}

void CDesktopTest::theEllipsisButtonOfAFileMessageRowBrowsesForThePacketFile() {
    CGridView* grid = GridOf(PageId::Asynch);
    CGrid& g = grid->Grid();
    const int row = 4, comments = 5;  // RCREG, File Message
    QCOMPARE(g.Text(row, 2), std::string("File Message"));
    const QPoint cell = grid->CellRectOnScreen(row, comments).center();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QVERIFY(g.IsEditing());
    QCOMPARE(g.EditList(), std::string("..."));
    const QString packets = kSource + "/examples/workbooks/uart_frames.txt";
    QString title;
    window_->Ui().onFileDialog = [&](QFileDialog& d) {
        title = d.nameFilters().join(';');
        ChooseFile(d, packets);
    };
    const QRect rect = grid->CellRectOnScreen(row, comments);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 3, rect.center().y()));
    window_->Ui().onFileDialog = nullptr;
    QCOMPARE(title, QString("Text Files (*.txt);All Files (*)"));
    QCOMPARE(g.Text(row, comments), std::string("uart_frames.txt"));  // shown inside the project folder
    QCOMPARE(Shown(grid, row, 0), QString(">"));
}

void CDesktopTest::anAttachedFileGreysTheSynchronousPagesAndShowsInTheSimulatorDock() {
    const QString kdx = scratch_->filePath("bench.kdx");
    QFile file(kdx);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("testbench for \"demo8\" is\nbegin\nend testbench;\n");
    file.close();
    // What the Advanced Operations dialog's Attach does.
    QVERIFY(window_->Bench().Component()->Dialog().AttachKdxFile(kdx.toStdString()));
    QVERIFY(!Button("Apply")->isEnabled());
    CGridView* pinreg = GridOf(PageId::PinReg);
    QVERIFY(!pinreg->isEnabled());
    const QColor back =
        pinreg->TableModel()->data(pinreg->TableModel()->index(0, 0), Qt::BackgroundRole).value<QColor>();
    QCOMPARE(back, pinreg->palette().color(QPalette::Button));
    QVERIFY(GridOf(PageId::Asynch)->isEnabled());  // the Asynch page still fires
    QTRY_COMPARE(window_->Simulator()->AttachedPath()->text(), kdx);
    QVERIFY(window_->Simulator()->AttachedText()->toPlainText().contains("end testbench;"));
    QVERIFY(window_->Bench().Component()->Dialog().DetachKdxFile());
    QVERIFY(Button("Apply")->isEnabled());
    QVERIFY(pinreg->isEnabled());
    QTRY_COMPARE(window_->Simulator()->AttachedPath()->text(), QString("No KDX file attached."));
}

void CDesktopTest::theAdvancedOperationsDialogAttachesAKdxFileThroughTheFileDialog() {
    const QString kdx = scratch_->filePath("override.kdx");
    QFile file(kdx);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("testbench for \"demo8\" is\nbegin\nend testbench;\n");
    file.close();
    QString title, path;
    QStringList filters, before, after;
    bool readOnly = false, wide = false;
    auto buttonsOf = [](QDialog& dialog) {
        QStringList state;
        for (const char* text : {"Attach", "Detach", "Import/Merge", "Generate KDX File", "OK", "Help"})
            for (QPushButton* b : dialog.findChildren<QPushButton*>())
                if (b->text() == text && b->isVisible()) state << b->text() + (b->isEnabled() ? "" : " (off)");
        return state;
    };
    auto button = [](QDialog& dialog, const QString& text) -> QPushButton* {
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    };
    window_->Ui().onModal = [&](QDialog& dialog) {
        title = dialog.windowTitle();
        before = buttonsOf(dialog);
        window_->Ui().onFileDialog = [&](QFileDialog& d) {
            filters = d.nameFilters();
            ChooseFile(d, kdx);
        };
        QPushButton* attach = button(dialog, "Attach");
        QVERIFY(attach);
        QTest::mouseClick(attach, Qt::LeftButton);
        window_->Ui().onFileDialog = nullptr;
        // The dialog shows what is attached now, and offers what goes with it.
        auto* edit = dialog.findChild<QLineEdit*>();
        QVERIFY(edit);
        path = edit->text();
        readOnly = edit->isReadOnly();
        wide = edit->width() > edit->fontMetrics().horizontalAdvance(path);  // the whole path shows
        after = buttonsOf(dialog);
        QTest::mouseClick(button(dialog, "OK"), Qt::LeftButton);
    };
    QTest::mouseClick(Button("Advanced..."), Qt::LeftButton);
    window_->Ui().onModal = nullptr;
    QCOMPARE(title, QString("Advanced Operations"));
    QCOMPARE(before, (QStringList{"Attach", "Import/Merge (off)", "Generate KDX File", "OK", "Help"}));
    QCOMPARE(filters.value(0), QString("KDX Files (*.kdx)"));
    QCOMPARE(path, kdx);
    QVERIFY(readOnly);
    QVERIFY(wide);
    QCOMPARE(after, (QStringList{"Detach", "Import/Merge", "Generate KDX File (off)", "OK", "Help"}));
    QVERIFY(!QApplication::activeModalWidget());  // OK ended the run
    // The simulator holds the file in place of the workbook; the synchronous pages are off.
    QCOMPARE(window_->Bench().Host().CallsOf("AttachKDX"), std::vector<std::string>{kdx.toStdString()});
    QVERIFY(!Button("Apply")->isEnabled());
    QTRY_COMPARE(window_->Simulator()->AttachedPath()->text(), kdx);
}

void CDesktopTest::aDeviceFromTheDeviceMenuIsADeviceChangeOfTheHost() {
    QString asked;
    window_->Ui().onFileDialog = [&](QFileDialog& d) { ChooseFile(d, kSource + "/examples/devices/demo16.json"); };
    window_->Ui().onMessageBox = [&](QMessageBox& box) {
        asked = box.text();
        QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
    };
    window_->OpenDeviceFile();
    window_->Ui().onFileDialog = nullptr;
    window_->Ui().onMessageBox = nullptr;
    QCOMPARE(asked, QString("Device has changed and Stimulus will be reset. Do you want to save the current Stimulus "
                            "workbook?"));
    QCOMPARE(window_->DeviceLabel()->text(), QString("Device: DEMO16"));
    QCOMPARE(window_->Bench().Component()->Module().device.name, std::string("DEMO16"));
    QVERIFY(!window_->Bench().Component()->Dialog().HasContent());
    // A device file that cannot be read is refused with its reason, and nothing changes.
    const QString bad = scratch_->filePath("bad.json");
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ \"name\": 5 }");
    file.close();
    window_->Ui().onMessageBox = [&](QMessageBox& box) {
        asked = box.text();
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
    };
    window_->ChangeDevice(bad);
    window_->Ui().onMessageBox = nullptr;
    QVERIFY(asked.contains("bad.json"));
    QCOMPARE(window_->DeviceLabel()->text(), QString("Device: DEMO16"));
}

void CDesktopTest::reloadSymbolsReadsTheProgramsSymbolsAgain() {
    window_->Bench().Host().SetSymbols({{"start", 6, 0}, {"level", 2, 0}});
    QCOMPARE(window_->Bench().Component()->Module().codeSymbols.Joined(), std::string("|main|isr|read_adc|uart_rx|"));
    window_->ReloadSymbols();
    QCOMPARE(window_->Bench().Component()->Module().codeSymbols.Joined(), std::string("|start|"));
    QCOMPARE(window_->Bench().Component()->Module().dataSymbols.Joined(), std::string("|level|"));
}

void CDesktopTest::closingTheWindowOffersToSaveAndCanBeCancelled() {
    SelectTab("Pin / Register Actions");
    QVERIFY(GridOf(PageId::PinReg)->Grid().UserEdit(9, 0, "90"));
    QStringList asked;
    window_->Ui().onMessageBox = [&](QMessageBox& box) {
        asked << box.text();
        QTest::mouseClick(box.button(asked.size() == 1 ? QMessageBox::Cancel : QMessageBox::No), Qt::LeftButton);
    };
    QVERIFY(!window_->close());  // cancelled: the window stays, with its workbook
    QVERIFY(window_->isVisible());
    QVERIFY(window_->Bench().Component()->Dialog().HasContent());
    QVERIFY(window_->close());
    window_->Ui().onMessageBox = nullptr;
    QCOMPARE(asked.size(), 2);
    QVERIFY(asked[1].startsWith("Do you want to save the current stimulus workbook"));
    QVERIFY(!window_->Bench().IsEmbedded());
    QCOMPARE(window_->Bench().CloseCallbackCount(), 2);
}

void CDesktopTest::closingAnUnchangedWorkbookAsksNothing() {
    QStringList asked;
    window_->Ui().onMessageBox = [&](QMessageBox& box) {
        asked << box.text();
        QTest::mouseClick(box.button(QMessageBox::Cancel), Qt::LeftButton);
    };
    QVERIFY(window_->close());  // the workbook as read has nothing to lose
    window_->Ui().onMessageBox = nullptr;
    QVERIFY(asked.isEmpty());
    QVERIFY(!window_->Bench().IsEmbedded());
}

// The demo's timetable with one row's time moved past the others: Sort by Time
// in the Edit menu puts it last, and one Ctrl+Z gives the order back.
void CDesktopTest::sortByTimeFromTheEditMenuIsOneUndoStep() {
    SelectTab("Pin / Register Actions");
    CGridView* grid = GridOf(PageId::PinReg);
    CGrid& g = grid->Grid();
    const int first = CPinRegActionsPage::kFirstDataRow;
    int used = first;
    while (used < g.Rows() && !g.TextView(used, 0).empty()) ++used;
    QVERIFY(used - first >= 3);
    std::vector<std::string> before;
    for (int r = first; r < used; ++r) before.push_back(g.Text(r, 0));
    QVERIFY(g.UserEdit(first, 0, "999999"));
    const std::string moved = g.Text(first, 0), second = g.Text(first + 1, 0);
    QAction* sort = nullptr;
    for (QAction* a : window_->EditMenu()->actions())
        if (a->text().remove('&') == "Sort by Time") sort = a;
    QVERIFY(sort);
    sort->trigger();
    QCOMPARE(g.Text(used - 1, 0), moved);
    QCOMPARE(g.Text(first, 0), second);
    QCOMPARE(Shown(grid, used - 1, 0), QString::fromStdString(moved));
    ClickCell(grid, first, 1);
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(g.Text(first, 0), moved);
    QCOMPARE(g.Text(first + 1, 0), second);
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(g.Text(first, 0), before[0]);
}

void CDesktopTest::theEditMenuUndoesRedoesAndTheTitlesShowUnsavedChanges() {
    QStringList items;
    for (QAction* a : window_->EditMenu()->actions())
        if (!a->isSeparator()) items << a->text().remove('&') + "=" + a->shortcut().toString();
    QCOMPARE(items, (QStringList{"Undo=Ctrl+Z", "Redo=Ctrl+Y", "Cut=Ctrl+X", "Copy=Ctrl+C", "Paste=Ctrl+V",
                                 "Delete=Del", "Insert Row\tCtrl+Shift+Ins=", "Sort by Time=", "Select All=Ctrl+A"}));
    QCOMPARE(window_->RedoAction()->shortcuts().size(), 2);  // Ctrl+Shift+Z too
    QCOMPARE(window_->windowTitle(), QString("Pulsebook \u2014 demo.sbs[*]"));
    QVERIFY(!window_->isWindowModified());
    QVERIFY(!window_->UndoAction()->isEnabled());
    const QString dockTitle = window_->PanelDock()->windowTitle();
    QVERIFY(!dockTitle.endsWith("*"));

    SelectTab("Pin / Register Actions");
    CGridView* grid = GridOf(PageId::PinReg);
    const int portc = grid->Grid().FindColumnKey("PORTC"), row = grid->Grid().FindRow("120", 0);
    const QString was = Shown(grid, row, portc);
    ClickCell(grid, row, portc);
    QTest::keyClicks(grid, "3c");
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(Shown(grid, row, portc), QString("3C"));
    QVERIFY(window_->isWindowModified());
    QCOMPARE(window_->PanelDock()->windowTitle(), dockTitle + " *");
    QVERIFY(window_->UndoAction()->isEnabled());

    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Shown(grid, row, portc), was);
    QVERIFY(!window_->isWindowModified());  // back at the workbook as read
    QCOMPARE(window_->PanelDock()->windowTitle(), dockTitle);
    QVERIFY(window_->RedoAction()->isEnabled());
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Shown(grid, row, portc), QString("3C"));
    window_->UndoAction()->trigger();  // the menu's item does what its key does
    QCOMPARE(Shown(grid, row, portc), was);
    QTest::keyClick(grid, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(Shown(grid, row, portc), QString("3C"));

    // Copy and Paste from the menu go through the page's own keys.
    ClickCell(grid, row, portc);
    for (QAction* a : window_->EditMenu()->actions())
        if (a->text() == "&Copy") a->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("3C\r\n"));

    // Delete on another control of the page is that control's key, not the grid's.
    QCheckBox* repeat = nullptr;
    for (QCheckBox* box : window_->Panel()->findChildren<QCheckBox*>())
        if (box->text() == "Repeat") repeat = box;
    QVERIFY(repeat);
    repeat->setFocus();
    QTRY_VERIFY(repeat->hasFocus());
    QTest::keyClick(repeat, Qt::Key_Delete);
    QCOMPARE(Shown(grid, row, portc), QString("3C"));

    // A save is the clean point, and the status bar says so.
    const QString file = scratch_->filePath("edited.sbs");
    window_->Ui().onFileDialog = [&](QFileDialog& d) { ChooseFile(d, file); };
    window_->SaveWorkbook(true);
    window_->Ui().onFileDialog = nullptr;
    QVERIFY(!window_->isWindowModified());
    QCOMPARE(window_->windowTitle(), QString("Pulsebook \u2014 edited.sbs[*]"));
    QCOMPARE(window_->statusBar()->currentMessage(), "Saved " + file);
}

void CDesktopTest::escapeInAnOpenCellEditorCancelsTheEditAndKeepsThePanel() {
    SelectTab("Pin / Register Actions");
    CGridView* grid = GridOf(PageId::PinReg);
    const int portc = grid->Grid().FindColumnKey("PORTC"), row = grid->Grid().FindRow("120", 0);
    ClickCell(grid, row, portc);
    QTest::keyClicks(grid, "77");
    QVERIFY(grid->Grid().IsEditing());
    // The cell as the editor opened on it (the page may have put its fallback there).
    const QString was = QString::fromStdString(grid->Grid().Text(row, portc));
    QVERIFY(was != "77");
    QString asked;
    window_->Ui().onMessageBox = [&](QMessageBox& box) {
        asked = box.text();
        QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
    };
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    window_->Ui().onMessageBox = nullptr;
    QVERIFY(asked.isEmpty());
    QVERIFY(!grid->Grid().IsEditing());
    QCOMPARE(Shown(grid, row, portc), was);
    QVERIFY(window_->Panel());
    QVERIFY(window_->PanelDock()->isVisible());
}

int main(int argc, char** argv) {
    // Recent-file lists go to a folder of the test's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Pulsebook");
    QApplication::setApplicationName("pulsebook-desktop-test");
    CDesktopTest test;
    return QTest::qExec(&test, argc, argv);
}

// Without a project folder of its own the window's project is the open
// workbook's folder, wherever the workbook was opened or saved from: a data
// file beside it is then stored by its name, one elsewhere by its whole path.
void CDesktopTest::aDataFileBesideTheWorkbookIsStoredByItsName() {
    QTemporaryDir there;
    const QString workbook = there.filePath("plan.sbs");
    QVERIFY(QFile::copy(kSource + "/examples/workbooks/demo.sbs", workbook));
    CHeadlessUi ui;
    CDesktopBench bench(LoadDeviceFile((kSource + "/examples/devices/demo8.json").toStdString()),
                        (kSource + "/examples/workbooks").toStdString(), ui, {});
    QVERIFY(bench.Embed());
    bench.SetProjectFollowsWorkbook(true);
    QCOMPARE(bench.OpenWorkbook(workbook.toStdString()), Status::Ok);
    QCOMPARE(Q(*bench.Host().ProjectFolder()), QFileInfo(workbook).absolutePath());
    const CModule& module = bench.Component()->Module();
    QCOMPARE(Q(module.ProjectRelative(there.filePath("packets.txt").toStdString())), QString("packets.txt"));
    QCOMPARE(Q(module.ProjectRelative("/elsewhere/packets.txt")), QString("/elsewhere/packets.txt"));
    bench.Release();
}

// By default the Stimulus dock takes most of the window's height (a table
// shows most of its rows); sizes the user gives the docks come back with the
// next window.
void CDesktopTest::theStimulusDockTakesMostOfTheHeightAndTheDocksKeepTheirSizes() {
    QTRY_VERIFY(window_->PanelDock()->height() >= 0.6 * window_->height());
    const int shared = window_->PanelDock()->height() + window_->OutputDock()->height();
    const int smaller = shared * 2 / 5;
    window_->resizeDocks({window_->PanelDock(), window_->OutputDock()}, {smaller, shared - smaller}, Qt::Vertical);
    QTRY_VERIFY(std::abs(window_->PanelDock()->height() - smaller) < 20);
    const int kept = window_->PanelDock()->height();
    window_->Bench().Component()->ClearAskOnClose();
    QVERIFY(window_->close());
    window_.reset();
    CDesktopOptions options;
    options.deviceFile = (kSource + "/examples/devices/demo8.json").toStdString();
    options.helpFolder = (kSource + "/docs/help").toStdString();
    window_ = std::make_unique<CMainWindow>(options);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QTRY_COMPARE(window_->PanelDock()->height(), kept);
}

// Columns that share a title on the Advanced page each say which part of
// the group they are, so no two headers of a grid read the same.
void CDesktopTest::theAdvancedPagesSharedTitlesNameTheirPartOnASecondLine() {
    SelectTab("Advanced Pin / Register");
    for (int index : {0, 1}) {
        CGridView* grid = GridOf(PageId::Advanced, index);
        QVERIFY(grid);
        QStringList headers;
        for (int c = 0; c < grid->TableModel()->columnCount(); ++c)
            headers << grid->TableModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(QSet<QString>(headers.begin(), headers.end()).size(), headers.size());
        if (index == 0) {
            QCOMPARE(headers[3], QString("Re-Arm Delay\ntime"));
            QCOMPARE(headers[4], QString("Re-Arm Delay\nunit"));
        } else {
            QCOMPARE(headers.mid(1, 6), (QStringList{"When Changed\ntype", "When Changed\nsignal", "When Changed\ntest",
                                                     "When Changed\nvalue", "Wait\ntime", "Wait\nunit"}));
        }
    }
}

// The path box of Advanced Operations has a "..." beside it that asks for the
// file to attach, as Attach does, and rests while a file is attached.
void CDesktopTest::theAdvancedOperationsPathBoxHasABrowseButton() {
    const QString kdx = scratch_->filePath("browsed.kdx");
    QFile file(kdx);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("testbench for \"demo8\" is\nbegin\nend testbench;\n");
    file.close();
    bool asked = false, enabledBefore = false, enabledAfter = true;
    QString path;
    window_->Ui().onModal = [&](QDialog& dialog) {
        auto* browse = dialog.findChild<QToolButton*>("browseButton");
        QVERIFY(browse);
        enabledBefore = browse->isEnabled();
        window_->Ui().onFileDialog = [&](QFileDialog& d) {
            asked = true;
            ChooseFile(d, kdx);
        };
        QTest::mouseClick(browse, Qt::LeftButton);
        window_->Ui().onFileDialog = nullptr;
        path = dialog.findChild<QLineEdit*>()->text();
        enabledAfter = browse->isEnabled();
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
    };
    QTest::mouseClick(Button("Advanced..."), Qt::LeftButton);
    window_->Ui().onModal = nullptr;
    QVERIFY(enabledBefore);
    QVERIFY(asked);
    QCOMPARE(path, kdx);
    QVERIFY(!enabledAfter);
}

void CDesktopTest::openingAWorkbookIsBusyButItsFileDialogIsNot() {
    SelectTab("Pin / Register Actions");
    QVERIFY(GridOf(PageId::PinReg)->Grid().UserEdit(9, 0, "90"));  // a change, so the save question comes
    std::optional<Qt::CursorShape> inDialog;
    window_->Ui().onFileDialog = [&](QFileDialog& d) {
        if (const QCursor* c = QApplication::overrideCursor()) inDialog = c->shape();
        ChooseFile(d, kSource + "/examples/workbooks/demo.sbs");
    };
    std::optional<Qt::CursorShape> inBox;
    window_->Ui().onMessageBox = [&](QMessageBox& box) {  // not saved first
        if (const QCursor* c = QApplication::overrideCursor()) inBox = c->shape();
        QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
    };
    window_->OpenWorkbook();
    window_->Ui().onFileDialog = nullptr;
    window_->Ui().onMessageBox = nullptr;
    QCOMPARE(inBox, std::optional<Qt::CursorShape>(Qt::ArrowCursor));
    QCOMPARE(inDialog, std::optional<Qt::CursorShape>(Qt::ArrowCursor));
    QVERIFY(!QApplication::overrideCursor());  // the busy pointer ended with the load
    QVERIFY(window_->Output()->toPlainText().contains("loaded successfully"));
}

#include "desktop_test.moc"
