// The host shell: docks, menus and the status bar around the embedded
// component. Every workbook command goes through the component's workbook
// modes, so its own prompts and dialogs appear; device changes and host
// events go through the bench embedding.
#include "apps/desktop/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDockWidget>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "apps/desktop/desktop_bench.h"
#include "apps/desktop/firmware_run.h"
#include "apps/desktop/grid_view.h"
#include "apps/desktop/help_window.h"
#include "apps/desktop/layout_hints.h"
#include "apps/desktop/panel_view.h"
#include "apps/desktop/qt_ui.h"
#include "apps/desktop/simulator_view.h"
#include "apps/desktop/timing_view.h"
#include "host/sim/firmware_symbols.h"
#include "resources/version.h"

namespace pulsebook::desktop {

namespace {

// Remember cuts a recent list to this length, so a ninth path pushes the oldest one off. Workbooks
// and devices have a list each, under the two QSettings keys below; a renamed key starts an empty
// list.
constexpr int kRecentCount = 8;
constexpr int kContentsTopic = 1300;
constexpr const char* kRecentWorkbooks = "recentWorkbooks";
constexpr const char* kRecentDevices = "recentDevices";
// The host event that tells the component the program's symbols changed.
constexpr unsigned kSymbolsChanged = 4;

// fromStdString reads the bytes as UTF-8 and toStdString writes UTF-8, so a path with accents
// survives the way from the component to the window and back.
QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kWorkspaceSuffix = "pbw";

std::vector<FileFilter> WorkspaceFilters() {
    return {{"Pulsebook Workspace Files (*.pbw)", "*.pbw"}, {"All Files (*.*)", "*.*"}};
}

}  // namespace

// The order matters: the UI services and hooks come before the bench that is given them, the docks
// before the menus that take their toggle actions, the menus before ShowPanel, which switches
// their entries, and the workbook last, when a component can load it. A device file or program
// trace that cannot be read throws out of here, before a window is shown; main prints the reason
// and returns 2.
CMainWindow::CMainWindow(const CDesktopOptions& options, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle("Pulsebook");
    setObjectName("mainWindow");
    ui_ = std::make_unique<CQtUi>();
    ui_->fallbackParent = this;
    ui_->SetHelpFolder(Q(options.helpFolder));
    // What a page tells in passing (a typed value it rewrote, and why) stays until the next word.
    connect(ui_.get(), &CQtUi::statusShown, this, [this](const QString& text) { statusBar()->showMessage(text); });
    // panel_ is looked up at the moment of the call, since ShowPanel makes a new view for every
    // component. Without a panel the answer is null.
    ui_->widgetOf = [this](const CDialogModel* model) -> QWidget* {
        return panel_ ? panel_->WidgetOf(model) : nullptr;
    };

    output_ = new QPlainTextEdit(this);
    output_->setObjectName("output");
    output_->setReadOnly(true);
    // Beyond 10000 lines the oldest go, so a long run that writes many messages does not grow the
    // memory without end.
    output_->setMaximumBlockCount(10000);
    simulator_ = new CSimulatorView(this);

    CDesktopHooks hooks;
    // This can come while the component is being embedded and there is no view yet. ShowModified
    // then takes its branch without a component, and the title waits in panelTitle_ until
    // ShowPanel puts it on the dock.
    hooks.panelTitle = [this](const std::string& title) {
        panelTitle_ = Q(title);
        ShowModified();  // the window's title names the workbook too
    };
    hooks.closePanel = [this] { PanelCloseRequested(); };
    hooks.closeCallback = [this] {
        statusBar()->showMessage(tr("The Stimulus panel closed: View > Stimulus Panel opens it again."), 10000);
    };
    // The component says nothing of a chosen file its Load does not take; the window does.
    hooks.nothingLoaded = [this](const std::string& chosen) {
        statusBar()->showMessage(Q(chosen + ": " + kNothingLoaded), 10000);
    };
    hooks.stimCall = [this](const CStimCall& call) {
        if (call.method == "WriteSimMessage") output_->appendPlainText(Q(call.text));
        if (call.method == "AppendKDX")
            simulator_->AddFired(QDateTime::currentDateTime(), bench_->Run().Cycle(), Q(call.text));
        // The simulator records a call before it carries it out: what it holds
        // is read once the call is over.
        if (!simulatorRefreshQueued_) {
            // Set before the timer starts, so a burst of calls costs one refresh: fifty calls
            // within one event handler queue a single Refresh, which runs when control is back in
            // the event loop.
            simulatorRefreshQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                simulatorRefreshQueued_ = false;
                if (bench_) simulator_->Refresh(bench_->Host());
            });
        }
    };
    // Loaded before the bench exists, because the program trace below is read with this device's
    // instruction cycle. The bench then takes the description by move; later code asks
    // bench_->Host().Device() for it.
    CDeviceDescription device = LoadDeviceFile(options.deviceFile);
    CSimRunOptions run;
    if (options.traceDir) run.outputFolder = *options.traceDir;
    if (options.pcTrace) {
        // A failed read leaves trace.trace empty and the reason in trace.error.
        sim::CTraceReadResult trace = sim::ReadProgramTrace(*options.pcTrace, device.instructionCyclePs);
        if (!trace.trace) throw CProgramTraceError(trace.error);
        run.pcTrace = std::move(*trace.trace);
    }
    firmware_ = std::make_shared<CFirmwareRun>();
    // The maker is given run.pcTrace, so this stays after the trace is read and before run is
    // moved into the bench. firmware_ is shared: the window loads and unloads it, and the maker
    // holds on to the same object.
    run.makeTarget = CFirmwareRun::Maker(firmware_, run.pcTrace);
    bench_ = std::make_unique<CDesktopBench>(std::move(device), options.projectDir, *ui_, hooks, std::move(run));
    // The callback reaches the run through bench_, so the destructor clears it before the bench
    // goes.
    firmware_->onProgramChange = [this](uint64_t cycle, const std::string& signal, unsigned width, uint64_t value) {
        bench_->Run().RecordProgramChange(cycle, signal, width, value);
    };
    // The simulator view gets plain pointers into the bench and owns none of them. SetRun is
    // called again after a device change or a firmware load, and with null before the bench is
    // destroyed.
    simulator_->SetFirmware(firmware_.get(), &bench_->Simulator());
    simulator_->SetRun(&bench_->Run(), bench_->Host().Device().instructionCyclePs);
    bench_->SetProjectFollowsWorkbook(options.projectFollowsWorkbook);
    deviceFile_ = QFileInfo(Q(options.deviceFile)).absoluteFilePath();
    Remember(kRecentDevices, deviceFile_);

    panelDock_ = new QDockWidget("Stimulus", this);
    // QMainWindow's saved state finds its docks by object name. A changed name here, or on the
    // docks below, makes a kept layout lose that dock's place.
    panelDock_->setObjectName("stimulusDock");
    // Only the component closes its panel (Exit); the View menu brings it back.
    panelDock_->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::TopDockWidgetArea, panelDock_);
    outputDock_ = new QDockWidget(tr("Output"), this);
    outputDock_->setObjectName("outputDock");
    outputDock_->setWidget(output_);
    addDockWidget(Qt::BottomDockWidgetArea, outputDock_);
    simulatorDock_ = new QDockWidget(tr("Simulator"), this);
    simulatorDock_->setObjectName("simulatorDock");
    simulatorDock_->setWidget(simulator_);
    addDockWidget(Qt::BottomDockWidgetArea, simulatorDock_);
    splitDockWidget(outputDock_, simulatorDock_, Qt::Horizontal);
    // The view takes the bench by reference, so it is made after bench_; BuildMenus asks it to
    // fill the Waveforms menu and ShowPanel has it follow the panel, so it is made before both.
    timing_ = new CTimingView(
        *bench_, *ui_, [this](const QString& line) { output_->appendPlainText(line); }, this);
    timingDock_ = new QDockWidget(tr("Timing"), this);
    timingDock_->setObjectName("timingDock");
    timingDock_->setWidget(timing_);
    connect(simulator_, &CSimulatorView::runChanged, timing_, &CTimingView::ShowRun);
    // Simulator and Timing share one place as tabs; raise puts Simulator in front.
    tabifyDockWidget(simulatorDock_, timingDock_);
    simulatorDock_->raise();
    resizeDocks({panelDock_, outputDock_}, {520, 240}, Qt::Vertical);
    // The numbers act as proportions: 420 and 780 of the 1200 pixels set below are 35 and 65
    // percent of the width.
    resizeDocks({outputDock_, simulatorDock_}, {420, 780}, Qt::Horizontal);

    deviceLabel_ = new QLabel(this);
    deviceLabel_->setObjectName("deviceLabel");
    statusBar()->addPermanentWidget(deviceLabel_);
    ShowDeviceName();
    TellDeviceWarnings();
    // Needs the docks and timing_ in place, and must run before ShowPanel, which uses
    // reopenPanel_, undo_ and redo_ without asking whether they exist.
    BuildMenus();
    ShowPanel();
    resize(1200, 860);
    keepLayout_ = options.keepLayout;
    // Restoring needs the docks already added under their object names. With keepLayout_ off
    // nothing is read, layoutRestored_ stays false and showEvent shares out the height.
    layoutRestored_ = keepLayout_ && RestoreWindowLayout(*this);
    if (options.workbook) OpenWorkbookFile(Q(*options.workbook));
}

// The docks have no real heights until the window is shown, so the default share is given here and
// not in the constructor. panelShared_ lets it happen once: a window hidden and shown again keeps
// the sizes the user dragged. A restored layout is left as it is.
void CMainWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (layoutRestored_ || panelShared_) return;
    panelShared_ = true;
    // Brings the pending layout up to date first, so the share is worked out from the heights the
    // docks really have.
    if (layout()) layout()->activate();
    GivePanelItsShare(*this, panelDock_, outputDock_);
}

// The child widgets are deleted by the base class, after this body and after the members, so the
// simulator view would outlive the run it points to; its pointer is cut first. The panel may still
// be there, because --quit-when-shown ends the event loop without a closeEvent. After a normal
// close DestroyPanel finds nothing left to do.
CMainWindow::~CMainWindow() {
    simulator_->SetRun(nullptr, std::nullopt);  // the run goes with the bench
    firmware_->onProgramChange = nullptr;
    DestroyPanel();
    bench_.reset();  // the component goes before the UI services it uses
}

void CMainWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setToolTipsVisible(true);
    file->addAction(tr("&New"), QKeySequence::New, this, &CMainWindow::NewWorkbook);
    file->addAction(tr("&Open Workbook..."), QKeySequence::Open, this, &CMainWindow::OpenWorkbook);
    file->addAction(tr("&Save"), QKeySequence::Save, this, [this] { SaveWorkbook(false); });
    file->addAction(tr("Save &As..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this,
                    [this] { SaveWorkbook(true); });
    file->addSeparator();
    recentWorkbooks_ = file->addMenu(tr("Recent &Workbooks"));
    // Filled at the moment it opens, so the list shows what the settings hold then, with the
    // workbook opened last on top.
    connect(recentWorkbooks_, &QMenu::aboutToShow, this,
            [this] { FillRecent(recentWorkbooks_, kRecentWorkbooks, true); });
    file->addSeparator();
    file->addAction(tr("Open Wor&kspace..."), this, &CMainWindow::OpenWorkspace);
    file->addAction(tr("Save Wo&rkspace..."), this, &CMainWindow::SaveWorkspace);
    file->addSeparator();
    // Goes through closeEvent like the window's own close button, so the component can still
    // refuse.
    file->addAction(tr("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), this, &QWidget::close);

    BuildEditMenu();

    QMenu* device = menuBar()->addMenu(tr("&Device"));
    device->addAction(tr("&Open Device File..."), this, &CMainWindow::OpenDeviceFile);
    device->addAction(tr("Load &Firmware..."), this, &CMainWindow::LoadFirmware);
    recentDevices_ = device->addMenu(tr("&Recent Devices"));
    connect(recentDevices_, &QMenu::aboutToShow, this, [this] { FillRecent(recentDevices_, kRecentDevices, false); });

    QMenu* program = menuBar()->addMenu(tr("&Program"));
    program->addAction(tr("&Reload Symbols"), this, &CMainWindow::ReloadSymbols);

    timing_->FillMenu(menuBar()->addMenu(tr("&Waveforms")));

    QMenu* view = menuBar()->addMenu(tr("&View"));
    // Enabled while there is no panel to show: PanelCloseRequested and a failed ShowPanel switch
    // it on, a successful ShowPanel switches it off.
    reopenPanel_ = view->addAction(tr("&Stimulus Panel"), this, &CMainWindow::ReopenPanel);
    reopenPanel_->setEnabled(false);
    view->addAction(outputDock_->toggleViewAction());
    view->addAction(simulatorDock_->toggleViewAction());
    view->addAction(timingDock_->toggleViewAction());

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("Help on This &Tab"), QKeySequence::HelpContents, this, &CMainWindow::HelpOnCurrentTab);
    help->addAction(tr("&Contents"), this, [this] { ui_->ShowHelp(kContentsTopic); });
    QMenu* topics = help->addMenu(tr("T&opics"));
    // The help folder is searched at every opening. The init-capture topic = topic copies the
    // number into the lambda, since a structured binding cannot be captured by its plain name
    // before C++20.
    connect(topics, &QMenu::aboutToShow, this, [this, topics] {
        topics->clear();
        for (const auto& [topic, page] : CHelpWindow::FindPages(ui_->HelpFolder()))
            topics->addAction(CHelpWindow::TitleOf(page), this, [this, topic = topic] { ui_->ShowHelp(topic); });
    });
    help->addSeparator();
    help->addAction(tr("&About Pulsebook"), this, [this] {
        QMessageBox::about(this, tr("About Pulsebook"),
                           tr("<b>Pulsebook</b> %1<br>A stimulus workbook for microcontroller simulation.")
                               .arg(Q(ComponentVersionText())));
    });
}

// Cut, Copy, Paste, Delete and Insert Row change nothing themselves: they send the matching key to
// the widget that should have it, so the grids keep one implementation of each. Undo, Redo and
// Sort go to the component's dialog as commands.
void CMainWindow::BuildEditMenu() {
    editMenu_ = menuBar()->addMenu(tr("&Edit"));
    editMenu_->setObjectName("editMenu");
    undo_ = editMenu_->addAction(tr("&Undo"), this, &CMainWindow::UndoStep);
    undo_->setShortcut(QKeySequence::Undo);
    redo_ = editMenu_->addAction(tr("&Redo"), this, &CMainWindow::RedoStep);
    redo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    editMenu_->addSeparator();
    editMenu_->addAction(tr("Cu&t"), QKeySequence::Cut, this, [this] { SendEditKey(Qt::Key_X, Qt::ControlModifier); });
    editMenu_->addAction(tr("&Copy"), QKeySequence::Copy, this,
                         [this] { SendEditKey(Qt::Key_C, Qt::ControlModifier); });
    editMenu_->addAction(tr("&Paste"), QKeySequence::Paste, this,
                         [this] { SendEditKey(Qt::Key_V, Qt::ControlModifier); });
    editMenu_->addAction(tr("&Delete"), QKeySequence::Delete, this,
                         [this] { SendEditKey(Qt::Key_Delete, Qt::NoModifier); });
    editMenu_->addSeparator();
    // The grid's own key inserts (one page copies with Ctrl+Insert): the menu binds none.
    editMenu_->addAction(tr("&Insert Row") + "\t" + QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Insert).toString(),
                         this, [this] { SendEditKey(Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier); });
    editMenu_->addAction(tr("Sort by &Time"), this, [this] {
        if (CPulsebookDlg* component = bench_->Component()) component->Dialog().SortByTimeCommand();
    });
    editMenu_->addAction(tr("Select &All"), QKeySequence::SelectAll, this, &CMainWindow::SelectAll);
    // A line editor with the focus (a cell being edited, a page's box) takes
    // these keys itself: the menu's shortcuts are for the grids.
    for (QAction* action : editMenu_->actions()) action->setShortcutContext(Qt::WindowShortcut);
    // There is no component yet; ShowModified switches both by what the undo stack can do.
    undo_->setEnabled(false);
    redo_->setEnabled(false);
}

namespace {

// The grid the Edit menu works on: the one with the focus, else the current page's first.
CGrid* EditedGrid(CPulsebookDlg* component) {
    // Null is a normal answer: no component, no current page, a page without a window or a page
    // without a grid.
    if (!component) return nullptr;
    CWorkbookDlg& dialog = component->Dialog();
    // Kind is checked before the static_cast, which would not notice a control of another type.
    if (CControl* focus = dialog.Window().FocusedControl(); focus && focus->Kind() == ControlKind::Grid)
        return static_cast<CGrid*>(focus);
    IStimPage* page = dialog.CurrentPage();
    if (!page || !page->Window()) return nullptr;
    for (CControl* c : page->Window()->Children())
        if (c->Kind() == ControlKind::Grid) return static_cast<CGrid*>(c);
    return nullptr;
}

}  // namespace

// Typing not yet taken back in a line editor comes first. Once the editor has no step of its own
// left, the same shortcut takes back the last step of the workbook.
void CMainWindow::UndoStep() {
    if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget()); line && line->isUndoAvailable()) {
        line->undo();
        return;
    }
    if (CPulsebookDlg* component = bench_->Component()) component->Dialog().UndoCommand();
}

// The mirror of UndoStep: an editor with nothing to redo lets the command through to the
// workbook's stack.
void CMainWindow::RedoStep() {
    if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget()); line && line->isRedoAvailable()) {
        line->redo();
        return;
    }
    if (CPulsebookDlg* component = bench_->Component()) component->Dialog().RedoCommand();
}

// Three cases decide the target. A focus inside a grid view, other than a line editor, gives the
// view itself; a line editor or other control inside the panel keeps the key; anything else, no
// focus included, sends it to the grid EditedGrid finds. Without a panel, or without a grid on the
// page, nothing is sent.
void CMainWindow::SendEditKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    // The key goes where it would have gone without the menu: a line editor
    // or a grid with the focus, another control of the panel as it is; with
    // the focus outside the panel, the current page's grid takes it.
    QWidget* focus = QApplication::focusWidget();
    QWidget* target = focus;
    CGridView* view = nullptr;
    // The focus may sit on a child widget of the view, so the search climbs the parents until it
    // meets a CGridView or runs out.
    for (QWidget* w = focus; w && !view; w = w->parentWidget()) view = dynamic_cast<CGridView*>(w);
    if (!qobject_cast<QLineEdit*>(focus) && view) {
        target = view;
    } else if (!panel_ || !focus || !panel_->isAncestorOf(focus)) {
        CGrid* grid = panel_ ? EditedGrid(bench_->Component()) : nullptr;
        target = grid ? panel_->GridViewOf(grid) : nullptr;
        // The grid takes the focus too, so keys typed after the menu command go to the same place.
        if (target) target->setFocus();
    }
    if (!target) return;
    // A key sent by the application meets the shortcuts again: the menu's
    // stay off while it goes to the widget.
    std::vector<std::pair<QAction*, bool>> enabled;
    // The separators are actions as well and pass through here harmlessly; Undo and Redo may
    // already be off, which is why the state is noted for every action.
    for (QAction* action : editMenu_->actions()) {
        enabled.emplace_back(action, action->isEnabled());
        action->setEnabled(false);
    }
    // sendEvent returns once the widget has handled the event and does not take ownership, so both
    // events can live on the stack. The shortcuts must stay off until the release has been
    // delivered.
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers);
    QApplication::sendEvent(target, &release);
    for (const auto& [action, on] : enabled) action->setEnabled(on);
}

// A line editor selects its own text and another control of the panel gets Ctrl+A as a key. With
// the focus in a grid or outside the panel, the cells of the edited grid are selected.
void CMainWindow::SelectAll() {
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        line->selectAll();
        return;
    }
    bool inGrid = false;
    for (QWidget* w = focus; w && !inGrid; w = w->parentWidget()) inGrid = dynamic_cast<CGridView*>(w) != nullptr;
    if (panel_ && focus && panel_->isAncestorOf(focus) && !inGrid) {
        SendEditKey(Qt::Key_A, Qt::ControlModifier);  // another control of the panel, as without the menu
        return;
    }
    CGrid* grid = panel_ ? EditedGrid(bench_->Component()) : nullptr;
    // A grid of headers alone has nothing to select: with one row that is also fixed, Rows() is 1
    // and FixedRows() is 1. Going on would ask for a range that ends before it starts.
    if (!grid || grid->Rows() <= grid->FixedRows() || grid->Cols() <= grid->FixedCols()) return;
    // Rows and columns count from 0: a grid of 10 rows with 1 fixed is selected from row 1 to row
    // 9, so the header stays out.
    grid->SelectRange(grid->FixedRows(), grid->FixedCols(), grid->Rows() - 1, grid->Cols() - 1);
}

// The callbacks sit on the dialog of the present component, so ShowPanel calls this for every new
// one and DestroyPanel takes them off again.
void CMainWindow::FollowUndoStack() {
    CPulsebookDlg* component = bench_->Component();
    if (!component) return;
    component->Dialog().Undo().onChanged = [this] { ShowModified(); };
    // Every save of the workbook, the panel's Save button's too.
    component->Dialog().onSaved = [this](const std::string& path) {
        statusBar()->showMessage(tr("Saved %1").arg(Q(path)), 5000);
        ShowModified();
    };
    ShowModified();
}

// Brings the window title, the modified mark, Undo, Redo and the dock title in line with the
// component. It can be called before the menus exist, through the title hook, and after the panel
// has gone; both end in the first branch, where undo_ and redo_ are checked for null.
void CMainWindow::ShowModified() {
    CPulsebookDlg* component = panel_ && bench_ ? bench_->Component() : nullptr;
    if (!component) {
        setWindowTitle("Pulsebook");
        setWindowModified(false);
        if (undo_) undo_->setEnabled(false);
        if (redo_) redo_->setEnabled(false);
        return;
    }
    CWorkbookDlg& dialog = component->Dialog();
    const std::string& path = component->Module().workbook.path;
    const QString name = path.empty() ? tr("[Untitled]") : QFileInfo(Q(path)).fileName();
    // "[*]" is Qt's placeholder for the modified mark: setWindowModified(true) shows it as an
    // asterisk, false removes it. Without it in the title, Qt warns and has nowhere to put the
    // mark.
    setWindowTitle("Pulsebook \u2014 " + name + "[*]");
    setWindowModified(dialog.IsModified());
    undo_->setEnabled(dialog.Undo().CanUndo());
    redo_->setEnabled(dialog.Undo().CanRedo());
    ShowPanelTitle();
}

// Embeds a component, fresh or from the streams of a workspace, and builds the view on its dialog.
// Callers make sure that no earlier panel is left. When embedding fails there is no view, and View
// > Stimulus Panel stays enabled for another try.
void CMainWindow::ShowPanel(std::optional<WorkspaceStreams> workspace) {
    panelTitle_.clear();  // a component restoring its workbook titles its panel while it comes up
    const bool embedded = workspace ? bench_->EmbedFromWorkspace(std::move(*workspace)) : bench_->Embed();
    if (!embedded) {
        ui_->MessageBox(nullptr, "The Stimulus panel could not be created.", "Pulsebook", MsgIcon::Error,
                        MsgButtons::Ok);
        reopenPanel_->setEnabled(true);
        return;
    }
    // Possible once the component is embedded, since the view is built on its dialog. The dock
    // shows the view as its widget until DestroyPanel takes it out.
    panel_ = new CPanelView(bench_->Component()->Dialog(), panelDock_);
    panelDock_->setWidget(panel_);
    timing_->Follow(panel_);
    ShowPanelTitle();
    panelDock_->show();
    // A dock shown again comes back at the height it had, not squeezed to its smallest.
    if (panelHeight_ > 0) resizeDocks({panelDock_}, {panelHeight_}, Qt::Vertical);
    reopenPanel_->setEnabled(false);
    // Comes after the view is set, because it ends in ShowModified, which treats a missing panel_
    // as no component.
    FollowUndoStack();
}

// Builds the title from up to three parts: with a component title "Stimulus", a panel title "demo"
// and unsaved changes the dock reads "Stimulus - demo *". If GetTitle fails, the plain word stands
// in for the first part.
void CMainWindow::ShowPanelTitle() {
    if (!bench_) return;  // the component's last title comes while the window goes
    // The component's own title, then the one it gives the panel for its workbook.
    std::u16string title;
    QString shown = "Stimulus";
    if (CPulsebookDlg* component = bench_->Component(); component && Succeeded(component->GetTitle(title)))
        shown = QString::fromStdU16String(title);
    if (!panelTitle_.isEmpty()) shown += " - " + panelTitle_;
    if (CPulsebookDlg* component = bench_->Component(); component && panel_ && component->Dialog().IsModified())
        shown += " *";
    panelDock_->setWindowTitle(shown);
}

void CMainWindow::PanelCloseRequested() {
    // A second request before the timer fires is dropped, and so is one that arrives while
    // closeEvent is already taking the panel down.
    if (closeScheduled_ || closing_) return;
    closeScheduled_ = true;
    // The component is still inside its Exit: the window goes once that is over.
    QTimer::singleShot(0, this, [this] {
        closeScheduled_ = false;
        // Read while the panel still fills the dock; ShowPanel gives this height back when the
        // panel is opened again.
        panelHeight_ = panelDock_->height();
        DestroyPanel();
        bench_->Release();
        panelDock_->hide();
        reopenPanel_->setEnabled(true);
        ShowModified();
    });
}

// Must run while the component is still alive, so callers do it before bench_->Release() or
// bench_.reset(). The callbacks go first, so that nothing that happens during the teardown calls
// back into the window.
void CMainWindow::DestroyPanel() {
    if (!panel_) return;
    if (CPulsebookDlg* component = bench_ ? bench_->Component() : nullptr) {
        component->Dialog().Undo().onChanged = nullptr;
        component->Dialog().onSaved = nullptr;
    }
    CPanelView* panel = panel_;
    // Takes the view out of the dock before it is deleted, so the dock does not keep hold of a
    // widget that is going.
    panelDock_->setWidget(nullptr);
    delete panel;  // the views let go of the component's models before it goes
}

// The workbook commands begin with this: they need an embedded component, and its dock in sight,
// before a mode is run on it. A component that is still there just gets its dock shown.
void CMainWindow::ReopenPanel() {
    if (bench_->IsEmbedded()) {
        panelDock_->show();
        return;
    }
    ShowPanel();
}

// Nothing is changed until QueryClose agrees, so a refused close leaves the window exactly as it
// was. The layout is saved while the panel still fills its dock, then the view goes before the
// component.
void CMainWindow::closeEvent(QCloseEvent* e) {
    if (!bench_->QueryClose()) {
        e->ignore();
        return;
    }
    // From here on PanelCloseRequested ignores requests, so no delayed close is queued behind a
    // window that is going.
    closing_ = true;
    if (keepLayout_) SaveWindowLayout(*this);
    DestroyPanel();
    bench_->Release();
    if (ui_->HelpWindow()) ui_->HelpWindow()->close();
    e->accept();
}

// ---------------------------------------------------------------- commands

void CMainWindow::RememberWorkbook() {
    // The path is read after the command has run, so Save As remembers the new name. An untitled
    // workbook has an empty path and is left out; after a cancelled dialog the present path simply
    // moves to the front again.
    if (CPulsebookDlg* component = bench_->Component())
        if (!component->Module().workbook.path.empty())
            Remember(kRecentWorkbooks, Q(component->Module().workbook.path));
}

void CMainWindow::NewWorkbook() {
    ReopenPanel();
    bench_->WorkbookMode(kWorkbookNew);
    ShowModified();
}

void CMainWindow::OpenWorkbook() {
    ReopenPanel();
    // Busy while the workbook loads; the file dialog before it shows the ordinary pointer.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bench_->WorkbookMode(kWorkbookOpen);
    QApplication::restoreOverrideCursor();
    RememberWorkbook();
    ShowModified();
}

void CMainWindow::OpenWorkbookFile(const QString& path) {
    ReopenPanel();
    // A big workbook takes a moment: the pointer says so, over a window painted as it was.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // repaint draws at once, where update would wait for the event loop that the load keeps busy.
    // During the constructor the window is not visible yet and there is nothing to draw.
    if (isVisible()) repaint();
    bench_->OpenWorkbook(path.toStdString());
    QApplication::restoreOverrideCursor();
    RememberWorkbook();
    ShowModified();
}

// The component does the saving, with its own prompts; the window learns of a finished save
// through onSaved, set in FollowUndoStack.
void CMainWindow::SaveWorkbook(bool saveAs) {
    ReopenPanel();
    bench_->WorkbookMode(saveAs ? kWorkbookSaveAs : kWorkbookSave);
    RememberWorkbook();
    ShowModified();
}

QString CMainWindow::WorkspaceFolder() const {
    // The last workspace's folder, else the workbook's, else the project's.
    if (!workspaceFile_.isEmpty()) return QFileInfo(workspaceFile_).absolutePath();
    if (CPulsebookDlg* component = bench_->Component(); component && !component->Module().workbook.path.empty())
        return QFileInfo(Q(component->Module().workbook.path)).absolutePath();
    if (const auto& project = bench_->Host().ProjectFolder()) return Q(*project);
    // An empty string leaves the dialog without a starting folder from here.
    return {};
}

void CMainWindow::OpenWorkspace() {
    FileDialogRequest request;
    request.title = "Open Workspace";
    request.filters = WorkspaceFilters();
    request.defaultSuffix = kWorkspaceSuffix;
    request.mustExist = true;
    request.initialFolder = WorkspaceFolder().toStdString();
    if (const auto chosen = ui_->FileDialog(request)) OpenWorkspaceFile(Q(*chosen));
}

// The file is read before the present component is touched, so one that cannot be read costs
// nothing but a message. Then QueryClose may still stop it; after that the old view goes, then its
// component, and ShowPanel embeds a new one from the streams.
void CMainWindow::OpenWorkspaceFile(const QString& path) {
    Result<WorkspaceStreams> streams = ReadWorkspaceFile(path.toStdString());
    if (!streams) {
        ui_->MessageBox(nullptr, streams.error().message, "Pulsebook", MsgIcon::Error, MsgButtons::Ok);
        return;
    }
    // The component there goes as when the window closes: it may offer to save its workbook first.
    if (!bench_->QueryClose()) return;
    DestroyPanel();
    bench_->Release();
    ShowPanel(std::move(streams).value());
    workspaceFile_ = QFileInfo(path).absoluteFilePath();
    RememberWorkbook();
    statusBar()->showMessage(tr("Workspace %1 opened.").arg(workspaceFile_), 5000);
}

void CMainWindow::SaveWorkspace() {
    FileDialogRequest request;
    request.title = "Save Workspace";
    request.save = true;
    request.filters = WorkspaceFilters();
    request.defaultSuffix = kWorkspaceSuffix;
    request.askBeforeOverwrite = true;
    request.initialFolder = WorkspaceFolder().toStdString();
    if (!workspaceFile_.isEmpty()) request.initialFile = workspaceFile_.toStdString();
    // Asked before the component saves anything, so cancelling here leaves its storage as it was.
    const auto chosen = ui_->FileDialog(request);
    if (!chosen) return;
    // The component saves into its storage (it may offer to save an untitled workbook); the file holds the storage.
    const WorkspaceStreams streams = bench_->SaveWorkspace();
    if (const Result<void> written = WriteWorkspaceFile(*chosen, streams); !written) {
        ui_->MessageBox(nullptr, written.error().message, "Pulsebook", MsgIcon::Error, MsgButtons::Ok);
        return;
    }
    // Set after the write has succeeded, so a failed one does not change the file and folder the
    // next dialog offers.
    workspaceFile_ = QFileInfo(Q(*chosen)).absoluteFilePath();
    RememberWorkbook();
    statusBar()->showMessage(tr("Workspace saved to %1.").arg(workspaceFile_), 5000);
}

void CMainWindow::OpenDeviceFile() {
    FileDialogRequest request;
    request.title = "Open Device File";
    request.filters = {{"Device Description Files (*.json)", "*.json"}, {"All Files (*.*)", "*.*"}};
    request.defaultSuffix = "json";
    request.mustExist = true;
    request.initialFolder = QFileInfo(deviceFile_).absolutePath().toStdString();
    if (const auto chosen = ui_->FileDialog(request)) ChangeDevice(Q(*chosen));
}

// LoadDeviceFile throws before the bench is touched, so a bad file leaves the present device,
// firmware and title in place. deviceFile_ and the recent list change after the try block, on
// success.
void CMainWindow::ChangeDevice(const QString& path) {
    try {
        CDeviceDescription device = LoadDeviceFile(path.toStdString());
        bench_->ChangeDevice(std::move(device));
        // The firmware was loaded against the former device, so it goes with it. This comes before
        // SetRun, so the view is given the run as it stands after the restart, with the new
        // device's cycle length.
        DropFirmware();
        simulator_->SetRun(&bench_->Run(), bench_->Host().Device().instructionCyclePs);
    } catch (const CDeviceFileError& e) {
        ui_->MessageBox(nullptr, e.what(), "Pulsebook", MsgIcon::Error, MsgButtons::Ok);
        return;
    }
    deviceFile_ = QFileInfo(path).absoluteFilePath();
    Remember(kRecentDevices, deviceFile_);
    ShowDeviceName();
    TellDeviceWarnings();
}

void CMainWindow::TellDeviceWarnings() {
    const std::vector<std::string>& warnings = bench_->Host().Device().warnings;
    for (const std::string& warning : warnings) output_->appendPlainText("warning: " + Q(warning));
    // Brings Output to the front if it shares its place with other docks, and leaves the tabs
    // alone when there was nothing to tell.
    if (!warnings.empty()) outputDock_->raise();
}

void CMainWindow::ReloadSymbols() {
    bench_->RaiseHostEvent(kSymbolsChanged);
    statusBar()->showMessage(tr("The program's symbols were read again."), 5000);
}

void CMainWindow::LoadFirmware() {
    FileDialogRequest request;
    request.title = "Load Firmware";
    request.filters = {{"Firmware Files (*.elf)", "*.elf"}, {"All Files (*.*)", "*.*"}};
    request.defaultSuffix = "elf";
    request.mustExist = true;
    // A firmware already loaded is offered again by name, which makes loading a rebuilt file a
    // matter of accepting the dialog. Otherwise the project folder is the start, if there is one.
    if (firmware_->Loaded())
        request.initialFile = firmware_->Path();
    else if (const auto& project = bench_->Host().ProjectFolder())
        request.initialFolder = *project;
    if (const auto chosen = ui_->FileDialog(request)) LoadFirmwareFile(Q(*chosen));
}

// Host and run are left alone until Load returns an empty error. Then the symbols are published,
// the run is set free-running with its limit raised where needed, and the simulation starts again.
// For a cycle of 62'500 ps the limit becomes at least 1'000'000'000'000 / 62'500 = 16'000'000
// cycles; a higher one stays. Without a known cycle length, or with zero, the division is skipped
// and the limit kept.
bool CMainWindow::LoadFirmwareFile(const QString& path) {
    const std::string file = QFileInfo(path).absoluteFilePath().toStdString();
    if (const std::string error = firmware_->Load(bench_->Host().Device(), file); !error.empty()) {
        ui_->MessageBox(nullptr, "The firmware could not be loaded.\n\n" + error, "Pulsebook", MsgIcon::Error,
                        MsgButtons::Ok);
        return false;
    }
    // Its symbols are the program's: the pages read their lists again.
    CBenchHost& host = bench_->Host();
    // The table is in the host before the event below is raised, because the pages read their
    // lists in answer to it.
    host.SetHasSymbolTable(true);
    host.SetSymbols(HostSymbolsOf(firmware_->Symbols()));
    bench_->RaiseHostEvent(kHostEventSymbolsChanged);
    // The run starts again on the firmware, as on a new testbench.
    CRunSession& run = bench_->Run();
    run.SetFreeRunning(true);
    // A firmware's run is counted in clock cycles: it goes a second of the chip's time unless asked for more.
    if (const auto cyclePs = host.Device().instructionCyclePs; cyclePs && *cyclePs > 0)
        run.SetLimit(std::max(run.Limit(), 1'000'000'000'000 / *cyclePs));
    CPulsebookDlg* component = bench_->Component();
    // An applied workbook is applied again, which builds its testbench anew. With none applied
    // there is no testbench to do that, so the simulator is renewed and the run told of its
    // restart by hand.
    if (component && component->Module().workbook.applied) {
        component->Dialog().ApplyCommand();  // the testbench again, with the firmware's symbols
    } else {
        bench_->Simulator().Renew();
        run.Restarted();
    }
    simulator_->SetRun(&run, host.Device().instructionCyclePs);
    output_->appendPlainText(tr("Firmware %1 loaded: %2 code and %3 data symbols.")
                                 .arg(Q(file))
                                 .arg(firmware_->Symbols().code.size())
                                 .arg(firmware_->Symbols().data.size()));
    statusBar()->showMessage(tr("Firmware %1 runs in the simulator.").arg(QFileInfo(path).fileName()), 5000);
    return true;
}

// Undoes a load in order: the firmware goes first, so that the renewed simulator starts without
// it, then the run is told that it starts again. Without a firmware nothing happens, and a plain
// device change does not restart the run from here.
void CMainWindow::DropFirmware() {
    if (!firmware_->Loaded()) return;
    firmware_->Unload();
    bench_->Run().SetFreeRunning(false);
    bench_->Simulator().Renew();
    bench_->Run().Restarted();
    output_->appendPlainText(tr("The firmware was unloaded with the device it was loaded for."));
}

void CMainWindow::HelpOnCurrentTab() {
    // The dialog's own F1: the help of the tab shown (or the contents without one).
    if (CPulsebookDlg* component = bench_->Component()) {
        // True means that the dialog has shown its own help; otherwise the contents page below
        // opens.
        if (component->Dialog().Window().UserRequestHelp()) return;
    }
    ui_->ShowHelp(kContentsTopic);
}

void CMainWindow::ShowDeviceName() { deviceLabel_->setText(tr("Device: %1").arg(Q(bench_->Host().Device().name))); }

// QSettings without arguments uses the organization and application names main sets, so those must
// be set before a window is made.
void CMainWindow::Remember(const char* key, const QString& path) {
    QSettings settings;
    QStringList list = settings.value(key).toStringList();
    // Removing before prepending keeps a path from appearing twice: A, B, C with C opened again
    // becomes C, A, B. The comparison is by exact text, which is why device paths are made
    // absolute before they come here.
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > kRecentCount) list.removeLast();
    settings.setValue(key, list);
}

// clear deletes the entries of the last opening. The new ones capture their path by value, since
// the list is gone by the time one is chosen; workbooks selects what an entry does with it.
void CMainWindow::FillRecent(QMenu* menu, const char* key, bool workbooks) {
    menu->clear();
    const QStringList list = QSettings().value(key).toStringList();
    for (const QString& path : list) {
        if (workbooks)
            menu->addAction(path, this, [this, path] { OpenWorkbookFile(path); });
        else
            menu->addAction(path, this, [this, path] { ChangeDevice(path); });
    }
    // A disabled entry, so an empty list still opens a menu that says so.
    if (list.isEmpty()) menu->addAction(tr("(none)"))->setEnabled(false);
}

}  // namespace pulsebook::desktop
