// The panel: the workbook dialog's view, and the key hook around it. The hook
// is an application event filter: it looks at key presses whose focus widget
// lies in the panel, before that widget does.
#include "apps/desktop/panel_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "apps/desktop/dialog_view.h"
#include "apps/desktop/grid_view.h"
#include "component/workbook_dlg.h"

namespace pulsebook::desktop {

CPanelView::CPanelView(CWorkbookDlg& dialog, QWidget* parent) : QWidget(parent), dialog_(dialog) {
    setObjectName("stimulusPanel");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new CDialogView(dialog.Window(), this);
    layout->addWidget(view_);
    view_->SetAfterUserAction([this] { SyncFocus(); });
    qApp->installEventFilter(this);
}

CPanelView::~CPanelView() { qApp->removeEventFilter(this); }

QWidget* CPanelView::WidgetOf(const CControl* control) const { return view_->WidgetOf(control); }

CGridView* CPanelView::GridViewOf(const CControl* grid) const { return view_->GridViewOf(grid); }

void CPanelView::SyncFocus() { view_->SyncFocus(); }

bool CPanelView::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return QWidget::eventFilter(watched, e);
    QWidget* focus = QApplication::focusWidget();
    if (!focus || watched != focus || !isAncestorOf(focus)) return QWidget::eventFilter(watched, e);
    if (QApplication::activePopupWidget()) return QWidget::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    const int code = KeyCodeOf(*key);
    if (code == 0) return QWidget::eventFilter(watched, e);
    // A grid takes its keys itself (the hook would hand them back); F1 there
    // goes on to the window's help, which asks the dialog for the same topic.
    const bool grid = qobject_cast<CGridView*>(focus) != nullptr;
    if (e->type() == QEvent::ShortcutOverride) {
        if (!grid && (code == kKeyTab || code == kKeyEscape || code == kKeyF1)) {
            e->accept();  // the hook sees these before any shortcut does
            return true;
        }
        return QWidget::eventFilter(watched, e);
    }
    if (grid) return QWidget::eventFilter(watched, e);
    if (!dialog_.RouteKey(code, ShiftStateOf(key->modifiers()))) return QWidget::eventFilter(watched, e);
    SyncFocus();
    return true;
}

}  // namespace pulsebook::desktop
