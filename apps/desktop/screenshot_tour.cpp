// The tour drives the real window through the models' user API and Qt events,
// and answers the dialogs it opens through the UI services' test hooks, each
// after taking its picture.
#include "apps/desktop/screenshot_tour.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include "apps/desktop/desktop_bench.h"
#include "apps/desktop/grid_view.h"
#include "apps/desktop/help_window.h"
#include "apps/desktop/main_window.h"
#include "apps/desktop/qt_ui.h"
#include "apps/desktop/simulator_view.h"
#include "apps/desktop/timing_view.h"
#include "component/advanced_ops.h"
#include "component/signal_picker.h"
#include "component/workbook_dlg.h"

namespace pulsebook::desktop {

namespace {

// Runs the event loop for at least `ms`, so that layouts, repaints and due timers take effect
// before the next step. processEvents returns as soon as nothing is pending, hence the loop on the
// clock. Grab also calls this from inside a modal dialog's hook, where it keeps that dialog
// painting.
void Settle(int ms = 150) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A run of other characters becomes one hyphen, and skipping empty sections drops a hyphen at
// either end: "Pin / Register Actions" gives "pin-register-actions" and "(A) B" gives "a-b".
QString Slug(const QString& caption) {
    QString s = caption.toLower();
    s.replace(QRegularExpression("[^a-z0-9]+"), "-");
    return s.section('-', 0, -1, QString::SectionSkipEmpty);
}

class CTour {
public:
    // Held absolute: an Apply moves the current directory to the project folder.
    CTour(CMainWindow& w, const QString& folder) : w_(w), dir_(QDir(folder).absolutePath()) {}

    // A null widget or a failed save is passed over and not counted, so a picture that cannot be
    // taken does not stop the tour.
    void Grab(QWidget* widget, const QString& name) {
        if (!widget) return;
        Settle();
        if (widget->grab().save(dir_.filePath(name + ".png"))) ++count_;
    }

    // The window with its title above it, as a window manager draws it (Qt
    // shows its "[*]" placeholder as "*" while the window is modified).
    void GrabWithTitle(const QString& name) {
        Settle();
        const QPixmap body = w_.grab();
        const int bar = 28;
        QPixmap shot(body.width(), body.height() + bar);
        shot.fill(QColor(0x3c, 0x3f, 0x44));
        QPainter painter(&shot);
        painter.drawPixmap(0, bar, body);
        painter.setPen(Qt::white);
        QString title = w_.windowTitle();
        title.replace("[*]", w_.isWindowModified() ? "*" : "");
        painter.drawText(QRect(0, 0, shot.width(), bar), Qt::AlignCenter, title);
        painter.end();
        if (shot.save(dir_.filePath(name + ".png"))) ++count_;
    }

    void Run() {
        CWorkbookDlg& dialog = w_.Bench().Component()->Dialog();
        for (int tab = 0; tab < dialog.TabCount(); ++tab) {
            dialog.SelectTab(tab);
            w_.Panel()->SyncFocus();
            Grab(&w_, QString("tab-%1-%2").arg(tab).arg(Slug(QString::fromStdString(dialog.TabCaption(tab)))));
        }
        ClockRow(dialog);
        SelectedRange(dialog);
        ToolTipAndDropDown(dialog);
        SignalPicker(dialog);
        EditMenu(dialog);
        AdvancedOperations();
        Help(dialog);
        Simulator(dialog);
        Timing();
        MessageBox();
        FileDialogs();
    }
    int Count() const { return count_; }

private:
    // A grid control without a view is passed over and the search goes on; null means that no grid
    // on the page has one.
    CGridView* FirstGridOf(CWorkbookDlg& dialog, int tab) {
        CDialogModel* page = dialog.TabPage(tab)->Window();
        for (CControl* c : page->Children())
            if (c->Kind() == ControlKind::Grid)
                if (CGridView* g = w_.Panel()->GridViewOf(c)) return g;
        return nullptr;
    }
    // The caption must match exactly. The steps that get -1 return without a picture.
    int TabOf(CWorkbookDlg& dialog, const std::string& caption) {
        for (int t = 0; t < dialog.TabCount(); ++t)
            if (dialog.TabCaption(t) == caption) return t;
        return -1;
    }

    // The pointer at a cell with the left button: pressed, moved with it held, or released.
    void Pointer(CGridView* grid, int row, int col, QEvent::Type type) {
        // The cell's rectangle is taken in viewport coordinates: its centre is the event's local
        // position and, mapped, its global one.
        const QPoint at = grid->CellRectOnScreen(row, col).center();
        // As in Qt's own events, a move is caused by no button while the left one is still held,
        // and a release names the left button but no longer counts it as held. Without the held
        // button a move would be a hover, not a drag.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, grid->viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &e);
    }

    // The Clock Stimulus page with a clock's row chosen: its Begin and End
    // groups show that clock's conditions.
    void ClockRow(CWorkbookDlg& dialog) {
        const int clock = TabOf(dialog, "Clock Stimulus");
        if (clock < 0) return;
        dialog.SelectTab(clock);
        CGridView* grid = FirstGridOf(dialog, clock);
        if (!grid) return;
        // The page has just been selected, so pending layout must run before cell positions are
        // read.
        Settle();
        const int row = grid->Grid().FindRow("RC3", 1);
        if (row < 0) return;
        Pointer(grid, row, 1, QEvent::MouseButtonPress);
        Pointer(grid, row, 1, QEvent::MouseButtonRelease);
        Grab(&w_, QString("tab-%1-clock-stimulus-row-chosen").arg(clock));
    }

    // A range dragged over on the Pin / Register Actions page, as Ctrl+C copies it.
    void SelectedRange(CWorkbookDlg& dialog) {
        const int pinreg = TabOf(dialog, "Pin / Register Actions");
        if (pinreg < 0) return;
        dialog.SelectTab(pinreg);
        CGridView* grid = FirstGridOf(dialog, pinreg);
        if (!grid) return;
        Settle();
        const CGrid& g = grid->Grid();
        const int first = g.FindRow("50", 0), last = g.FindRow("200", 0), rb0 = g.FindColumnKey("RB0"),
                  portc = g.FindColumnKey("PORTC");
        // The drag needs both corners, so one failed lookup leaves out the picture.
        if (first < 0 || last < 0 || rb0 < 0 || portc < 0) return;
        // The order makes the range: the press sets one corner, the move with the button held
        // reaches the opposite one, and the release ends the drag.
        Pointer(grid, first, rb0, QEvent::MouseButtonPress);
        Pointer(grid, last, portc, QEvent::MouseMove);
        Pointer(grid, last, portc, QEvent::MouseButtonRelease);
        Grab(&w_, QString("tab-%1-pin-register-actions-range").arg(pinreg));
    }

    void ToolTipAndDropDown(CWorkbookDlg& dialog) {
        const int asynch = TabOf(dialog, "Asynch");
        if (asynch < 0) return;
        dialog.SelectTab(asynch);
        CGridView* grid = FirstGridOf(dialog, asynch);
        if (!grid) return;
        Settle();
        // Rest the pointer on the Width column until its tip shows.
        const QPoint at = grid->CellRectOnScreen(1, 3).center();
        QMouseEvent move(QEvent::MouseMove, at, grid->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &move);
        // Longer than the usual wait, because a tip appears only after the pointer has rested for
        // a while.
        Settle(1400);
        if (grid->ToolTipWidget()->isVisible()) {
            QPixmap shot = w_.grab();
            QPainter p(&shot);
            // The tip is a window of its own, so grabbing the main window does not include it. It
            // is painted on at its screen position relative to the main window: with the window's
            // origin at (100, 50) and the tip at (340, 210), it is drawn at (240, 160).
            const QPoint tipAt = w_.mapFromGlobal(grid->ToolTipWidget()->pos());
            p.drawPixmap(tipAt, grid->ToolTipWidget()->grab());
            // The painter must let go of the pixmap before it is saved.
            p.end();
            if (shot.save(dir_.filePath("asynch-tool-tip.png"))) ++count_;
        }
        // The Units drop-down of the first row, its items with their descriptions.
        QTimer::singleShot(300, [this] {
            // The timer is started before the press, so the picture is still taken if the menu
            // holds up sendEvent until it closes. Its 300 ms must outlast the 150 ms Settle before
            // the press: when no menu is open yet, the cast gives null and nothing is saved.
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                QPixmap shot = w_.grab();
                QPainter p(&shot);
                p.drawPixmap(w_.mapFromGlobal(menu->pos()), menu->grab());
                p.end();
                if (shot.save(dir_.filePath("asynch-drop-down.png"))) ++count_;
                menu->close();
            }
        });
        grid->Grid().SetFocus();
        grid->Grid().UserMoveTo(1, 4);
        Settle();
        const QRect cell = grid->CellRectOnScreen(1, 4);
        // Four pixels in from the right edge, at mid height, to hit the arrow rather than the
        // cell's text: a cell whose right() is 219 is pressed at x = 215.
        const QPoint arrow(cell.right() - 4, cell.center().y());
        QMouseEvent press(QEvent::MouseButtonPress, arrow, grid->viewport()->mapToGlobal(arrow), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &press);
        grid->Grid().CancelEdit();  // the tour leaves the editor without Escape, which would exit
    }

    void SignalPicker(CWorkbookDlg& dialog) {
        const int pinreg = TabOf(dialog, "Pin / Register Actions");
        if (pinreg < 0) return;
        dialog.SelectTab(pinreg);
        CGridView* grid = FirstGridOf(dialog, pinreg);
        if (!grid) return;
        Settle();
        w_.Ui().onModal = [this](QDialog& modal) {
            Grab(&modal, "dialog-signal-picker");
            if (auto* text = modal.findChild<QLineEdit*>()) {
                text->setFocus();
                text->setText("rb");
                text->textEdited("rb");
                Grab(&modal, "dialog-signal-picker-filtered");
            }
            for (QPushButton* b : modal.findChildren<QPushButton*>())
                if (b->text() == "Cancel") b->click();
        };
        const QPoint at = grid->CellRectOnScreen(0, 1).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, grid->horizontalHeader()->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->horizontalHeader()->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, grid->horizontalHeader()->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid->horizontalHeader()->viewport(), &release);
        w_.Ui().onModal = nullptr;
    }

    // A changed workbook: the titles marked, the Edit menu open; then undone.
    void EditMenu(CWorkbookDlg& dialog) {
        const int pinreg = TabOf(dialog, "Pin / Register Actions");
        CGridView* grid = pinreg < 0 ? nullptr : FirstGridOf(dialog, pinreg);
        if (!grid) return;
        dialog.SelectTab(pinreg);
        const int row = grid->Grid().FindRow("120", 0), col = grid->Grid().FindColumnKey("PORTC");
        if (row < 0 || col < 0 || !grid->Grid().UserEdit(row, col, "3C")) return;
        GrabWithTitle("window-unsaved-changes");
        QMenu* menu = w_.EditMenu();
        QMenuBar* bar = w_.menuBar();
        menu->popup(bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).bottomLeft()));
        Settle();
        // The menu is a window of its own: drawn onto the window's picture where it shows.
        QPixmap shot = w_.grab();
        QPainter painter(&shot);
        painter.drawPixmap(w_.mapFromGlobal(menu->pos()), menu->grab());
        painter.end();
        if (shot.save(dir_.filePath("menu-edit.png"))) ++count_;
        menu->hide();
        dialog.UndoCommand();
    }

    // The "Advanced..." button's modal dialog, as it opens on the workbook.
    void AdvancedOperations() {
        w_.Ui().onModal = [this](QDialog& modal) {
            Grab(&modal, "dialog-advanced-operations");
            for (QPushButton* b : modal.findChildren<QPushButton*>())
                if (b->text() == "OK") b->click();
        };
        // click() runs the whole dialog, hook included, before it returns, so the hook can be
        // cleared right after the loop.
        for (QPushButton* b : w_.Panel()->findChildren<QPushButton*>())
            if (b->text() == "Advanced...") b->click();
        w_.Ui().onModal = nullptr;
    }

    // Help is not modal, so it is grabbed directly and needs no hook. File names come from the
    // topic number, so tabs that share a topic share a file.
    void Help(CWorkbookDlg& dialog) {
        for (int tab = 0; tab < dialog.TabCount(); ++tab) {
            dialog.SelectTab(tab);
            w_.HelpOnCurrentTab();
            Grab(w_.Ui().HelpWindow(), QString("help-%1").arg(dialog.TabPage(tab)->HelpTopic()));
        }
        for (int topic : {CSignalPickerDlg::kHelpTopic, CAdvancedOpsDlg::kHelpTopic}) {
            w_.Ui().ShowHelp(topic);
            Grab(w_.Ui().HelpWindow(), QString("help-%1").arg(topic));
        }
        w_.Ui().ShowHelp(1300);
        Grab(w_.Ui().HelpWindow(), "help-1300");
        // ShowHelp creates the window if there is none, so the pointer is set here.
        w_.Ui().HelpWindow()->close();
    }

    // Unlike Pointer, this takes any widget and a point in that widget's own coordinates.
    void Click(QWidget* target, const QPoint& at) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &e);
        }
    }

    // Apply, a few steps of the run, a run to a cycle, and a fire of an
    // Asynch row: what the simulator then holds and what its run says.
    void Simulator(CWorkbookDlg& dialog) {
        for (QPushButton* b : w_.Panel()->findChildren<QPushButton*>())
            if (b->text() == "Apply") b->click();
        Grab(&w_, "simulator-applied");
        CSimulatorView* sim = w_.Simulator();
        for (int step = 0; step < 4; ++step) sim->StepButton()->click();
        Grab(&w_, "simulator-steps");
        w_.TimingDock()->raise();
        Grab(w_.Timing(), "timing-run-steps");
        w_.SimulatorDock()->raise();
        sim->LimitEdit()->setText("400");
        sim->RunButton()->click();
        QElapsedTimer t;
        t.start();
        while (sim->Running() && t.elapsed() < 5000) Settle(20);
        Grab(&w_, "simulator-run");
        const int asynch = TabOf(dialog, "Asynch");
        if (asynch < 0) return;
        dialog.SelectTab(asynch);
        CGridView* grid = FirstGridOf(dialog, asynch);
        Settle();
        Click(grid->viewport(), grid->CellRectOnScreen(2, 0).center());  // RB4, Toggle
        Grab(&w_, "simulator-fired");
        sim->StepButton()->click();
        // On a little, for the toggle to show in the Timing dock.
        sim->LimitEdit()->setText("480");
        sim->RunButton()->click();
        t.restart();
        while (sim->Running() && t.elapsed() < 5000) Settle(20);
        Grab(w_.Simulator(), "simulator-dock");
    }

    // The Timing dock in front, wide enough to read: the run after the fire,
    // then the preview from the pages; the window, then the dock alone.
    void Timing() {
        QDockWidget* dock = w_.TimingDock();
        dock->show();
        dock->raise();
        w_.resizeDocks({w_.PanelDock(), dock}, {360, 420}, Qt::Vertical);
        w_.resizeDocks({w_.OutputDock(), dock}, {260, 940}, Qt::Horizontal);
        w_.Timing()->SetSource(CTimingView::ESource::Run);
        Grab(&w_, "timing-dock-run");
        Grab(w_.Timing(), "timing-run");
        // The lanes of the processes, below the signals.
        QScrollBar* down = w_.Timing()->ScrollArea()->verticalScrollBar();
        down->setValue(down->maximum());
        Grab(w_.Timing(), "timing-run-processes");
        down->setValue(0);
        w_.Timing()->SetSource(CTimingView::ESource::Pages);
        Grab(&w_, "timing-dock");
        Grab(w_.Timing(), "timing-diagram");
    }

    void FileDialogs() {
        QString name = "dialog-save-workbook";
        // `name` is captured by reference, so one hook serves three dialogs; it must be set before
        // the call that opens the next one. Rejecting makes FileDialog return no path. The hook
        // must be cleared before `name` goes out of scope.
        w_.Ui().onFileDialog = [this, &name](QFileDialog& d) {
            Grab(&d, name);
            d.reject();
        };
        w_.SaveWorkbook(true);
        name = "dialog-open-device-file";
        w_.OpenDeviceFile();
        name = "dialog-save-workspace";
        w_.SaveWorkspace();
        w_.Ui().onFileDialog = nullptr;
    }

    void MessageBox() {
        // New on a workbook with changes asks whether to save it first.
        CWorkbookDlg& dialog = w_.Bench().Component()->Dialog();
        const int pinreg = TabOf(dialog, "Pin / Register Actions");
        if (CGridView* grid = pinreg < 0 ? nullptr : FirstGridOf(dialog, pinreg)) {
            dialog.SelectTab(pinreg);
            const int row = grid->Grid().FindRow("120", 0), col = grid->Grid().FindColumnKey("PORTC");
            if (row >= 0 && col >= 0) grid->Grid().UserEdit(row, col, "3C");
        }
        w_.Ui().onMessageBox = [this](QMessageBox& box) {
            Grab(&box, "dialog-message-box");
            box.button(QMessageBox::Cancel) ? box.button(QMessageBox::Cancel)->click() : box.reject();
        };
        w_.NewWorkbook();
        w_.Ui().onMessageBox = nullptr;
    }

    CMainWindow& w_;
    QDir dir_;
    int count_ = 0;
};

}  // namespace

int RunScreenshotTour(CMainWindow& window, const QString& folder) {
    if (!QDir().mkpath(folder)) return 0;
    // The window has the keyboard, as a user's has: the grids then show their current cell and selection.
    window.activateWindow();
    Settle(300);
    // CTour::Run uses the component without checking it, so a window that has none ends here.
    if (!window.Bench().Component()) return 0;
    CTour tour(window, folder);
    tour.Run();
    // Leave without saving: the tour changed nothing worth keeping.
    window.Bench().Component()->ClearAskOnClose();
    return tour.Count();
}

}  // namespace pulsebook::desktop
