// The generic dialog view: one Qt widget per control, bound to the control's
// change notices and forwarding the user's actions to its user API; the
// layout comes from the kinds of the controls in tab order (a static text
// just before a grid or list is its caption), or a hint.
#include "apps/desktop/dialog_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <type_traits>

#include "apps/desktop/grid_model.h"
#include "apps/desktop/grid_view.h"
#include "apps/desktop/layout_hints.h"
#include "sheet/grid.h"
#include "sheet/stim_sheet.h"

namespace pulsebook::desktop {

namespace {

// Keeps a dialog model and its Qt widgets in step. Build creates the widgets through Make, whose
// makers connect the Qt signals to the model and call Bind, which chains a refresh onto the
// control's onChanged. A user's action goes from the widget to the model, comes back as a change
// notice that refreshes the widget, and ends in the callback given to SetAfterUserAction. The
// chained handlers hold raw pointers to bindings the view owns, so the view must be destroyed
// while its model still exists.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Past this many items a combo box is as wide as its longest item would make
// it only by measuring them all, on every change: it takes a fixed width then.
constexpr int kItemsMeasured = 500;

// A list box whose clicks and arrow keys go to the list box model; the
// selection it shows is the model's. Its rows are the box's items, read on demand.
class CListView : public QListView {
public:
    // Holds the list box by reference, so the box must outlive the view. Whether several rows may
    // be selected is read here once; a later change of it in the model is not followed.
    CListView(CListBox& list, std::function<void()> after, QWidget* parent)
        : QListView(parent), list_(list), after_(std::move(after)), items_(new CItemListModel(list, this)) {
        setModel(items_);
        setUniformItemSizes(true);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionMode(list.IsMultipleSelection() ? QAbstractItemView::MultiSelection
                                                    : QAbstractItemView::SingleSelection);
    }

    // Makes the view show the model's selection. The rows are synced first, because an index for a
    // row the item model does not know yet would be invalid. With rows 2 and 5 selected, the
    // selection is built from two one-row ranges and replaces whatever was highlighted.
    void Refresh() {
        items_->Sync();
        QItemSelection shown;
        for (const int i : list_.SelectedIndices()) shown.select(items_->index(i), items_->index(i));
        const QSignalBlocker block(selectionModel());
        selectionModel()->select(shown, QItemSelectionModel::ClearAndSelect);
        const int cur = list_.CurSel();
        // NoUpdate moves the current row without touching the selection just set. keyPressEvent
        // starts its arrow steps from this row.
        if (cur >= 0) selectionModel()->setCurrentIndex(items_->index(cur), QItemSelectionModel::NoUpdate);
        // The selection model's signals are blocked, so the view has not heard what changed and
        // must be repainted as a whole.
        viewport()->update();
    }

    // Room for a long list of signals to be read without scrolling at every step.
    QSize sizeHint() const override {
        // With a font 16 pixels high and a frame of 1, a row counts 18 and the height is 2 + 20 *
        // 18 = 362.
        const int row = fontMetrics().height() + 2;
        return QSize(QListView::sizeHint().width(), 2 * frameWidth() + kShownRows * row);
    }

protected:
    static constexpr int kShownRows = 20;

    // The base handler is not called, so Qt never selects a row by itself. A click below the last
    // row has no valid index: it selects nothing, but still refreshes and runs the callback.
    void mousePressEvent(QMouseEvent* e) override {
        setFocus(Qt::MouseFocusReason);
        const QModelIndex at = indexAt(e->position().toPoint());
        if (at.isValid()) list_.UserSelect(at.row(), ShiftStateOf(e->modifiers()));
        Refresh();
        after_();
    }
    // The first press of the double click has already gone through mousePressEvent, so the row was
    // offered to the model as a selection before this.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        const QModelIndex at = indexAt(e->position().toPoint());
        if (at.isValid()) list_.UserDoubleClick(at.row());
        Refresh();
        after_();
    }
    // Left empty because the base class would change the selection during a drag or on release,
    // without the model knowing.
    void mouseMoveEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void keyPressEvent(QKeyEvent* e) override {
        // Type-ahead selects the item it finds, as a click would: what shows
        // highlighted is what the dialog's buttons take.
        const QString typed = e->text();
        // Ctrl and Alt combinations are left to the code below, while Shift passes, as capitals
        // need it. Space is printable too, so it joins the prefix instead of toggling a row.
        if (!typed.isEmpty() && typed.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Keys typed close together build one prefix. With an interval of 400 ms, "s" and then
            // "t" 200 ms later search for "st"; after a pause of 600 ms the "t" starts a new
            // search. The timer restarts at each key, so the pause is measured from the last one.
            if (!typeAhead_.isValid() || typeAhead_.elapsed() > QApplication::keyboardInputInterval()) prefix_.clear();
            prefix_ += typed;
            typeAhead_.start();
            list_.UserTypeAhead(prefix_.toStdString());
            Refresh();
            after_();
            return;
        }
        const int step = e->key() == Qt::Key_Up ? -1 : e->key() == Qt::Key_Down ? 1 : 0;
        if (step == 0) {
            QListView::keyPressEvent(e);
            return;
        }
        const int row = currentIndex().isValid() ? currentIndex().row() : -1;
        // Without a current row both arrows go to row 0. In a list of 5 rows, Down on row 4 gives
        // 5, which the range check below rejects, so the selection stays. Only Shift is passed on;
        // Ctrl with an arrow acts as the arrow alone.
        const int from = row < 0 ? 0 : row + step;
        if (from >= 0 && from < items_->rowCount()) list_.UserSelect(from, ShiftStateOf(e->modifiers()) & kShift);
        Refresh();
        after_();
    }

private:
    CListBox& list_;
    std::function<void()> after_;
    CItemListModel* items_;
    QString prefix_;  // what type-ahead has gathered
    QElapsedTimer typeAhead_;
};

// Decides whether Build gives a control a stretching place in the main area or a place in the rows
// below. It is asked only while the layout is built, so a strip that gains rows later stays where
// it was put.
bool IsMainAreaControl(const CControl& c) {
    switch (c.Kind()) {
        case ControlKind::Grid: {
            const auto& grid = static_cast<const CGrid&>(c);
            return !(grid.FixedRows() == 0 && grid.Rows() <= 2);  // a strip goes with the controls
        }
        case ControlKind::ListBox:
        case ControlKind::Dialog: return true;
        default: return false;
    }
}

}  // namespace

CDialogView::CDialogView(CDialogModel& model, QWidget* parent) : CDialogView(model, parent, true) {}

// Only a root view hooks its model's onChanged here. A child dialog is a control of the view
// around it, whose Bind hooks it and shows or hides it. The hook goes on after Build, so a notice
// during Build emits nothing. Once hidden, the model causes modelHidden on every further notice,
// so a receiver may hear it more than once.
CDialogView::CDialogView(CDialogModel& model, QWidget* parent, bool root)
    : QWidget(parent), model_(model), root_(root) {
    setObjectName(QString("dialog%1").arg(model.Id()));
    Build();
    if (root_) {
        oldChanged_ = model_.onChanged;
        model_.onChanged = [this] {
            if (oldChanged_) oldChanged_();
            if (!model_.IsVisible()) Q_EMIT modelHidden();
        };
    }
}

// The reverse order matters where one control has two bindings, as an edit with a browse button
// has. Bind saved handler A and set B, then the browse binding saved B and set C. Undone
// backwards, the control gets B and then A; undone forwards, it would keep B, which points into a
// freed binding. A handler that other code chained on after the view was made is dropped here too.
CDialogView::~CDialogView() {
    if (root_) model_.onChanged = oldChanged_;
    // Last bound first: each binding put its handler in front of the one before.
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) (*it)->control->onChanged = (*it)->oldChanged;
}

// Each nested view keeps its own copy, as it forwards its own actions. The grids and child views
// exist from Build on, so one call reaches the whole tree.
void CDialogView::SetAfterUserAction(const std::function<void()>& run) {
    afterUserAction_ = run;
    for (CDialogView* child : children_) child->SetAfterUserAction(run);
    for (CGridView* grid : grids_) grid->afterUserAction = run;
}

void CDialogView::AfterAction() {
    if (afterUserAction_) afterUserAction_();
}

// The first binding of a control wins, so an edit with a browse button yields the edit and not the
// button. Build also uses a null result to tell that a control has not been placed yet.
QWidget* CDialogView::WidgetOf(const CControl* control) const {
    if (!control) return nullptr;
    if (control == &model_) return const_cast<CDialogView*>(this);
    for (const auto& b : bindings_)
        if (b->control == control) return b->widget;
    for (CDialogView* child : children_)
        if (QWidget* w = child->WidgetOf(control)) return w;
    return nullptr;
}

CGridView* CDialogView::GridViewOf(const CControl* grid) const {
    for (CGridView* g : grids_)
        if (&g->Grid() == grid) return g;
    for (CDialogView* child : children_)
        if (CGridView* g = child->GridViewOf(grid)) return g;
    return nullptr;
}

void CDialogView::SyncFocus() {
    CControl* focus = model_.FocusedControl();
    QWidget* w = WidgetOf(focus);
    // A dialog itself may hold the focus (the sheets hand it to their window):
    // its view takes it then, so that the keys reach the dialog's navigation.
    if (!w || w->hasFocus() || !w->isVisible() || !w->isEnabled()) return;
    // setFocus can deliver the focus event before it returns. The flag keeps eventFilter from
    // taking that for the user's doing, which would run the after-action callback for a focus the
    // model set itself.
    syncing_ = true;
    w->setFocus(Qt::OtherFocusReason);
    syncing_ = false;
}

// Gives the model's focus to the control whose widget gained Qt's. It only watches: the event
// always goes on to its widget.
bool CDialogView::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn && !syncing_) {
        // The ancestor test lets an event seen on the line edit inside an editable combo box count
        // for the combo box, which is the widget bound.
        for (const auto& b : bindings_)
            if (b->widget == watched || b->widget->isAncestorOf(qobject_cast<QWidget*>(watched))) {
                if (!b->control->HasFocus()) {
                    b->control->SetFocus();
                    AfterAction();
                }
                break;
            }
    }
    return QWidget::eventFilter(watched, e);
}

// Ties a widget to its control and brings it up to date at once. On each notice the handler that
// was there before runs first, then the refresh. Visibility is set last, so a widget that appears
// already shows its current content. `refresh` may be null when only the enabled and visible
// states are to follow.
void CDialogView::Bind(CControl& control, QWidget* widget, std::function<void()> refresh) {
    auto binding = std::make_unique<CBinding>();
    binding->control = &control;
    binding->widget = widget;
    binding->refresh = [&control, widget, refresh = std::move(refresh)] {
        widget->setEnabled(control.IsEnabled());
        if (refresh) refresh();
        widget->setVisible(control.IsVisible());
    };
    binding->oldChanged = control.onChanged;
    // The binding lives on the heap, so this pointer stays good when bindings_ grows and moves its
    // elements.
    CBinding* b = binding.get();
    control.onChanged = [b] {
        if (b->oldChanged) b->oldChanged();
        b->refresh();
    };
    widget->installEventFilter(this);
    bindings_.push_back(std::move(binding));
    b->refresh();
}

// Makes a new widget and binding on every call, so it must run once per control; Build checks with
// WidgetOf before it places what is left over.
QWidget* CDialogView::Make(CControl& c) {
    switch (c.Kind()) {
        case ControlKind::Label: return MakeLabel(c);
        case ControlKind::Button: return MakeButton(static_cast<CButton&>(c));
        case ControlKind::CheckBox: return MakeCheckable<QCheckBox>(static_cast<CCheckBox&>(c));
        case ControlKind::RadioButton: return MakeCheckable<QRadioButton>(static_cast<CRadioButton&>(c));
        case ControlKind::Edit: return MakeEdit(static_cast<CEditBox&>(c));
        case ControlKind::ComboBox: return MakeComboBox(static_cast<CComboBox&>(c));
        case ControlKind::ListBox: {
            auto* w = new CListView(
                static_cast<CListBox&>(c), [this] { AfterAction(); }, this);
            Bind(c, w, [w] { w->Refresh(); });
            return w;
        }
        case ControlKind::TabControl: return MakeTabBar(static_cast<CTabControl&>(c));
        case ControlKind::Grid: {
            auto& grid = static_cast<CGrid&>(c);
            // The sheet is null when the grid's events go to something other than a CStimSheet.
            auto* w = new CGridView(grid, dynamic_cast<CStimSheet*>(grid.Events()), this);
            grids_.push_back(w);
            Bind(c, w, nullptr);
            return w;
        }
        case ControlKind::Dialog: {
            // Passing false leaves the child model's onChanged to the Bind below instead of having
            // the child view hook it as well.
            auto* w = new CDialogView(static_cast<CDialogModel&>(c), this, false);
            children_.push_back(w);
            Bind(c, w, nullptr);
            return w;
        }
    }
    return nullptr;
}

QWidget* CDialogView::MakeLabel(CControl& c) {
    auto* w = new QLabel(this);
    Bind(c, w, [w, &c] { w->setText(Q(c.Text())); });
    return w;
}

QWidget* CDialogView::MakeButton(CButton& button) {
    auto* w = new QPushButton(this);
    // In a QDialog an auto-default button is pressed by Enter when it has the focus; turned off,
    // Qt does not choose a button by itself.
    w->setAutoDefault(false);
    connect(w, &QPushButton::clicked, this, [this, &button] {
        button.Click();
        AfterAction();
    });
    Bind(button, w, [w, &button] { w->setText(Q(button.Text())); });
    return w;
}

// A check box or a radio button: the model flips or picks it on a click, and
// the view shows what the model holds (a radio button's group decides which
// one is checked, so Qt's own exclusivity is off).
template <class Widget, class Checkable>
QWidget* CDialogView::MakeCheckable(Checkable& box) {
    auto* w = new Widget(this);
    if constexpr (std::is_same_v<Widget, QRadioButton>) w->setAutoExclusive(false);
    auto refresh = [w, &box] {
        w->setText(Q(box.Text()));
        const QSignalBlocker block(w);
        w->setChecked(box.IsChecked());
    };
    // Qt has flipped the widget before it emits clicked. The explicit refresh puts back the
    // model's state even if the click changed nothing there and no notice came: a checked radio
    // button clicked again is unchecked by Qt and checked again here.
    connect(w, &Widget::clicked, this, [this, &box, refresh] {
        box.Click();
        refresh();
        AfterAction();
    });
    Bind(box, w, refresh);
    return w;
}

QWidget* CDialogView::MakeEdit(CEditBox& edit) {
    auto* w = new QLineEdit(this);
    // textEdited comes only from the user's typing, not from setText, so the refresh below cannot
    // loop back into UserType.
    connect(w, &QLineEdit::textEdited, this, [this, &edit, w](const QString& text) {
        edit.UserType(text.toStdString());
        if (Q(edit.Text()) != text) w->setText(Q(edit.Text()));  // cut to the limit
        AfterAction();
    });
    Bind(edit, w, [w, &edit] {
        w->setReadOnly(edit.IsReadOnly());
        // Written only when different, because setText moves the cursor to the end, which would
        // disturb typing in the middle of the text.
        if (w->text() != Q(edit.Text())) w->setText(Q(edit.Text()));
    });
    w->setMinimumWidth(w->fontMetrics().horizontalAdvance("00000000"));
    // At most twelve digits wide; Build lifts this limit for the controls its hint calls wide.
    w->setMaximumWidth(w->fontMetrics().horizontalAdvance("0") * 12);
    return w;
}

QWidget* CDialogView::MakeComboBox(CComboBox& combo) {
    auto* w = new QComboBox(this);
    w->setEditable(combo.Style() == ComboStyle::DropDown);
    auto* items = new CItemListModel(combo, w);
    w->setModel(items);
    if (auto* list = qobject_cast<QListView*>(w->view())) list->setUniformItemSizes(true);
    w->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    w->setMinimumContentsLength(6);
    // activated is emitted for a choice by the user only, so setting the index in the refresh does
    // not come back as one.
    connect(w, &QComboBox::activated, this, [this, &combo](int index) {
        combo.UserChoose(index);
        AfterAction();
    });
    if (QLineEdit* line = w->lineEdit()) {
        line->installEventFilter(this);
        connect(line, &QLineEdit::textEdited, this, [this, &combo](const QString& text) {
            combo.UserType(text.toStdString());
            AfterAction();
        });
    }
    Bind(combo, w, [w, items, &combo] {
        const QSignalBlocker block(w);
        // Sync must stay the first operand, since it has to run for short lists too. With 500
        // items the box is still measured, with 501 it takes the fixed width, and it keeps that if
        // the list shrinks later.
        if (items->Sync() && combo.Count() > kItemsMeasured) {
            w->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            w->setMinimumContentsLength(12);
        }
        // The index goes before the text, because setting it overwrites the edit line of an
        // editable box, and an index of -1 empties it. Text the user typed that matches no item is
        // therefore put back by the next line.
        if (w->currentIndex() != combo.CurSel()) w->setCurrentIndex(combo.CurSel());
        if (w->isEditable() && w->currentText() != Q(combo.Text())) w->setEditText(Q(combo.Text()));
    });
    return w;
}

QWidget* CDialogView::MakeTabBar(CTabControl& tabs) {
    auto* w = new QTabBar(this);
    w->setExpanding(false);
    w->setDrawBase(false);
    auto refresh = [w, &tabs] {
        // Removing, adding and selecting tabs can each emit currentChanged, which would reach the
        // model as a choice by the user.
        const QSignalBlocker block(w);
        while (w->count() > tabs.Count()) w->removeTab(w->count() - 1);
        for (int i = 0; i < tabs.Count(); ++i) {
            if (i < w->count())
                w->setTabText(i, Q(tabs.ItemText(i)));
            else
                w->addTab(Q(tabs.ItemText(i)));
        }
        w->setCurrentIndex(tabs.CurSel());
    };
    connect(w, &QTabBar::currentChanged, this, [this, &tabs, refresh](int index) {
        // Qt has already switched tabs here. The model is asked only when it holds another one.
        if (index != tabs.CurSel()) tabs.UserSelect(index);
        refresh();  // back to the model's tab when it refused
        AfterAction();
    });
    Bind(tabs, w, refresh);
    return w;
}

// Returns the widget to place in the layout: the new row, or the edit itself when the dialog has
// no button with that id.
QWidget* CDialogView::WithBrowseButton(QWidget* edit, CControl& box, int buttonId) {
    auto* button = dynamic_cast<CButton*>(model_.Find(buttonId));
    if (!button) return edit;
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    edit->setParent(row);
    layout->addWidget(edit, 1);
    auto* browse = new QToolButton(row);
    browse->setObjectName("browseButton");
    browse->setText("...");
    browse->setToolTip(tr("Browse for the file"));
    layout->addWidget(browse);
    connect(browse, &QToolButton::clicked, this, [this, button] {
        button->Click();
        AfterAction();
    });
    // Usable while nothing is chosen: then the button it stands for asks for a file.
    const auto follow = [browse, &box, button] { browse->setEnabled(box.Text().empty() && button->IsEnabled()); };
    // Built by hand and not through Bind, which would enable the button whenever the box is
    // enabled. Pushed after the edit's own binding, it chains onto that handler, so the edit is
    // refreshed before the button follows the text.
    auto binding = std::make_unique<CBinding>();
    binding->control = &box;
    binding->widget = browse;
    binding->oldChanged = box.onChanged;
    CBinding* b = binding.get();
    box.onChanged = [b, follow] {
        if (b->oldChanged) b->oldChanged();
        follow();
    };
    bindings_.push_back(std::move(binding));
    follow();
    return row;
}

// Lays the dialog out in one of two ways: by the hint's table, or with tab bars on top and a main
// area below them. What neither placed is collected in `rest` and put in rows at the end.
void CDialogView::Build() {
    const CLayoutHint* hint = LayoutHintOf(model_.Id());
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(root_ ? 6 : 0, root_ ? 6 : 0, root_ ? 6 : 0, root_ ? 6 : 0);
    std::vector<CControl*> rest;

    if (hint && !hint->table.empty()) {
        auto* table = new QGridLayout;
        // An id the dialog does not have is skipped, leaving its cell empty.
        for (const CCellPlacement& p : hint->table)
            if (CControl* c = model_.Find(p.id)) {
                QWidget* w = Make(*c);
                for (const CLayoutHint::CBrowse& b : hint->browse)
                    if (b.edit == p.id) w = WithBrowseButton(w, *c, b.button);
                table->addWidget(w, p.row, p.col, p.rowSpan, p.colSpan);
            }
        for (int id : hint->wide) {
            QWidget* w = WidgetOf(model_.Find(id));
            if (!w) continue;
            w->setMinimumWidth(w->fontMetrics().horizontalAdvance('0') * 48);
            w->setMaximumWidth(QWIDGETSIZE_MAX);
            // Its column takes what the window gains.
            const int at = table->indexOf(w) >= 0 ? table->indexOf(w) : table->indexOf(w->parentWidget());
            int row = 0, col = 0, rowSpan = 0, colSpan = 0;
            if (at >= 0) table->getItemPosition(at, &row, &col, &rowSpan, &colSpan);
            table->setColumnStretch(col, 1);
        }
        root->addLayout(table, 1);
        for (CControl* c : model_.Children())
            if (!WidgetOf(c)) rest.push_back(c);
    } else {
        for (CControl* c : model_.Children())
            if (c->Kind() == ControlKind::TabControl) root->addWidget(Make(*c));
        QWidget* mainArea = this;
        QBoxLayout* main = nullptr;
        if (hint && hint->frameChildDialogs) {
            auto* frame = new QFrame(this);
            frame->setFrameShape(QFrame::StyledPanel);
            main = new QVBoxLayout(frame);
            main->setContentsMargins(4, 4, 4, 4);
            mainArea = frame;
            root->addWidget(frame, 1);
        } else {
            main = new QVBoxLayout;
            main->setContentsMargins(0, 0, 0, 0);
            root->addLayout(main, 1);
        }
        const auto& children = model_.Children();
        for (size_t i = 0; i < children.size(); ++i) {
            // For a label, list box, label and button in tab order, the first label stands above
            // the list, while the second stays in `rest` beside the button.
            if (!IsMainAreaControl(*children[i])) continue;
            // A static text just before it in tab order is its caption, and stands above it.
            if (i > 0 && children[i - 1]->Kind() == ControlKind::Label && !WidgetOf(children[i - 1])) {
                QWidget* caption = Make(*children[i - 1]);
                if (mainArea != this) caption->setParent(mainArea);
                main->addWidget(caption);
            }
            QWidget* w = Make(*children[i]);
            if (mainArea != this) w->setParent(mainArea);
            main->addWidget(w, 1);
        }
        for (CControl* c : model_.Children())
            if (!WidgetOf(c)) rest.push_back(c);
    }
    if (hint && !hint->order.empty()) {
        // With the order 7, 3 and the controls 3, 9, 7, 4 the ranks are 1, 2, 0, 2, which gives 7,
        // 3, 9, 4. The sort must be stable to keep 9 before 4.
        auto rank = [&](const CControl* c) {
            const auto it = std::find(hint->order.begin(), hint->order.end(), c->Id());
            return it - hint->order.begin();  // the unnamed ones rank last, keeping their order
        };
        std::stable_sort(rest.begin(), rest.end(),
                         [&](const CControl* a, const CControl* b) { return rank(a) < rank(b); });
    }

    // The rest in rows, in tab order; a label stays with what follows it, and a
    // caption label before a group of radio buttons starts a new row.
    QHBoxLayout* row = nullptr;
    // A hint that names breaks replaces the radio group rule entirely; the two are not combined.
    auto breakHere = [&](size_t i) {
        const CControl& c = *rest[i];
        if (hint && !hint->breakBefore.empty())
            return std::find(hint->breakBefore.begin(), hint->breakBefore.end(), c.Id()) != hint->breakBefore.end();
        return c.Kind() == ControlKind::Label && i + 1 < rest.size() && rest[i + 1]->Kind() == ControlKind::RadioButton;
    };
    if (hint && hint->alignRows) {
        auto* rows = new QGridLayout;
        rows->setHorizontalSpacing(8);
        int r = -1, k = 0, columns = 0;
        for (size_t i = 0; i < rest.size(); ++i) {
            // The first control opens row 0 whether or not a break falls on it.
            if (r < 0 || (breakHere(i) && k > 0)) {
                ++r;
                k = 0;
            }
            rows->addWidget(Make(*rest[i]), r, k++);
            columns = std::max(columns, k);
        }
        // If the widest row has 3 controls, they fill columns 0 to 2 and the empty column 3 takes
        // the stretch.
        rows->setColumnStretch(columns, 1);  // the room left goes after the last column
        root->addLayout(rows);
        return;
    }
    for (size_t i = 0; i < rest.size(); ++i) {
        if (!row || (breakHere(i) && row->count() > 0)) {
            // The stretch closes a finished row and keeps its controls to the left; the last row
            // gets its own after the loop.
            if (row) row->addStretch(1);
            row = new QHBoxLayout;
            root->addLayout(row);
        }
        // A radio button after others in its row starts a choice of its own: a little room before it.
        if (rest[i]->Kind() == ControlKind::RadioButton && row->count() > 1) row->addSpacing(10);
        row->addWidget(Make(*rest[i]));
    }
    if (row) row->addStretch(1);
}

}  // namespace pulsebook::desktop
