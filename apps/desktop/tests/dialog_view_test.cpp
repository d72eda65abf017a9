// The generic dialog view over a window model it has never seen: every kind of
// control gets its widget, shows what the model holds, follows the model's
// changes, and hands what the user does to the control's user API; Qt's focus
// and the model's follow each other. A page that lands later is drawn the same way.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include "apps/desktop/dialog_view.h"
#include "apps/desktop/grid_model.h"
#include "apps/desktop/grid_view.h"
#include "sheet/grid.h"

using namespace pulsebook;
using namespace pulsebook::desktop;

namespace {

// Each id must be unique within its window, because Find and Get look a control up by id alone.
// The underlying type is int, so the names pass as control ids without a cast.
enum : int { kLabel = 1, kButton, kCheck, kRadioA, kRadioB, kEdit, kCombo, kList, kTabs, kGrid, kChild, kChildEdit };

// A window of every kind of control, as a page of a later build might have.
struct CWindow {
    // The grid and the child are members that Attach joins to the window, while the other controls
    // are made by Add. The tests therefore look up their widgets by address, as in &w.grid and
    // &w.child.
    CDialogModel window{4242, "A page of its own"};
    CGrid grid{kGrid};
    CDialogModel child{4243};
    // One counter for each user handler. A test builds a CWindow of its own, so the exact counts
    // it compares start from zero.
    int clicks = 0, typed = 0, chosen = 0, selected = 0, tabChanges = 0;

    // The handlers capture this, so a CWindow has to stay where it was built. The tests keep it as
    // a local, declared before the view that refers to its window.
    CWindow() {
        window.Add<CTabControl>(kTabs);
        window.Add<CLabel>(kLabel, "Name:");
        window.Add<CEditBox>(kEdit, "start");
        window.Add<CButton>(kButton, "Go").onClicked = [this] { ++clicks; };
        window.Add<CCheckBox>(kCheck, "Loop");
        window.AddRadioGroup({{kRadioA, "Fast"}, {kRadioB, "Slow"}}).Check(kRadioA);
        // Nothing is selected here on purpose: the first test expects the view to show an empty
        // choice.
        auto& combo = window.Add<CComboBox>(kCombo, ComboStyle::DropDownList);
        for (const char* item : {"low", "high"}) combo.AddString(item);
        combo.onSelChosen = [this] { ++chosen; };
        // The list has to accept several selected rows, since a Shift click in the tests expects
        // all three.
        auto& list = window.Add<CListBox>(kList, false, true);
        for (const char* item : {"a", "b", "c"}) list.AddString(item);
        list.onSelChanged = [this] { ++selected; };
        auto& tabs = window.Get<CTabControl>(kTabs);
        tabs.InsertItem(0, "One");
        tabs.InsertItem(1, "Two");
        tabs.onSelChanged = [this] { ++tabChanges; };
        window.Get<CEditBox>(kEdit).onEdited = [this] { ++typed; };
        grid.SetRows(3);
        grid.SetCols(2);
        grid.SetText(0, 0, "Title");
        window.Attach(grid);
        child.Add<CEditBox>(kChildEdit, "inside");
        window.Attach(child);
    }
};

// Goes from id to control to widget. The cast gives null when the widget is of another class, so
// asking for W also states which kind of widget the control must get. The id is looked up in the
// given model only; controls of the child are found through child.Find.
template <class W>
W* WidgetOf(CDialogView& view, const CDialogModel& model, int id) {
    return qobject_cast<W*>(view.WidgetOf(model.Find(id)));
}

}  // namespace

class CDialogViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyControlHasItsWidgetShowingTheModel();
    void whatTheUserDoesGoesToTheModel();
    void theViewFollowsTheModelsChanges();
    void focusFollowsBothWays();
    void aStaticTextJustBeforeAGridIsItsCaption();
    void longListsAreReadFromTheBoxOnDemand();
};

void CDialogViewTest::everyControlHasItsWidgetShowingTheModel() {
    CWindow w;
    CDialogView view(w.window);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(WidgetOf<QLabel>(view, w.window, kLabel)->text(), QString("Name:"));
    QCOMPARE(WidgetOf<QLineEdit>(view, w.window, kEdit)->text(), QString("start"));
    QCOMPARE(WidgetOf<QPushButton>(view, w.window, kButton)->text(), QString("Go"));
    QCOMPARE(WidgetOf<QCheckBox>(view, w.window, kCheck)->text(), QString("Loop"));
    QVERIFY(WidgetOf<QRadioButton>(view, w.window, kRadioA)->isChecked());
    QVERIFY(!WidgetOf<QRadioButton>(view, w.window, kRadioB)->isChecked());
    auto* combo = WidgetOf<QComboBox>(view, w.window, kCombo);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(WidgetOf<QListView>(view, w.window, kList)->model()->rowCount(), 3);
    QCOMPARE(WidgetOf<QTabBar>(view, w.window, kTabs)->tabText(1), QString("Two"));
    auto* grid = qobject_cast<CGridView*>(view.WidgetOf(&w.grid));
    QVERIFY(grid);
    QCOMPARE(grid->TableModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Title"));
    // A child dialog is a view of its own, inside.
    QCOMPARE(qobject_cast<QLineEdit*>(view.WidgetOf(w.child.Find(kChildEdit)))->text(), QString("inside"));
    QVERIFY(view.isAncestorOf(view.WidgetOf(&w.child)));
}

void CDialogViewTest::whatTheUserDoesGoesToTheModel() {
    CWindow w;
    CDialogView view(w.window);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTest::mouseClick(WidgetOf<QPushButton>(view, w.window, kButton), Qt::LeftButton);
    QCOMPARE(w.clicks, 1);
    QTest::mouseClick(WidgetOf<QCheckBox>(view, w.window, kCheck), Qt::LeftButton);
    QVERIFY(w.window.Get<CCheckBox>(kCheck).IsChecked());
    // The group model keeps one button checked: the view shows what it decided.
    QTest::mouseClick(WidgetOf<QRadioButton>(view, w.window, kRadioB), Qt::LeftButton);
    QCOMPARE(w.window.Get<CRadioButton>(kRadioB).Group()->CheckedId(), int(kRadioB));
    QVERIFY(!WidgetOf<QRadioButton>(view, w.window, kRadioA)->isChecked());
    auto* edit = WidgetOf<QLineEdit>(view, w.window, kEdit);
    edit->selectAll();
    QTest::keyClicks(edit, "42");
    QCOMPARE(w.window.Get<CEditBox>(kEdit).Text(), std::string("42"));
    QCOMPARE(w.typed, 2);
    auto* combo = WidgetOf<QComboBox>(view, w.window, kCombo);
    Q_EMIT combo->activated(1);  // what choosing from its list sends
    QCOMPARE(w.window.Get<CComboBox>(kCombo).CurSel(), 1);
    QCOMPARE(w.chosen, 1);
    auto* list = WidgetOf<QListView>(view, w.window, kList);
    const auto row = [list](int i) { return list->model()->index(i, 0); };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row(0)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, list->visualRect(row(2)).center());
    QCOMPARE(w.window.Get<CListBox>(kList).SelectedIndices(), (std::vector<int>{0, 1, 2}));
    QVERIFY(list->selectionModel()->isSelected(row(1)));
    QCOMPARE(w.selected, 2);
    auto* tabs = WidgetOf<QTabBar>(view, w.window, kTabs);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCOMPARE(w.window.Get<CTabControl>(kTabs).CurSel(), 1);
    QCOMPARE(w.tabChanges, 1);
}

void CDialogViewTest::theViewFollowsTheModelsChanges() {
    CWindow w;
    CDialogView view(w.window);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    w.window.Get<CButton>(kButton).Enable(false);
    QVERIFY(!WidgetOf<QPushButton>(view, w.window, kButton)->isEnabled());
    w.window.Get<CCheckBox>(kCheck).Show(false);
    QVERIFY(WidgetOf<QCheckBox>(view, w.window, kCheck)->isHidden());
    w.window.Get<CEditBox>(kEdit).SetText("changed");
    QCOMPARE(WidgetOf<QLineEdit>(view, w.window, kEdit)->text(), QString("changed"));
    w.window.Get<CComboBox>(kCombo).AddString("middle");
    w.window.Get<CComboBox>(kCombo).SetCurSel(2);
    QCOMPARE(WidgetOf<QComboBox>(view, w.window, kCombo)->currentText(), QString("middle"));
    w.window.Get<CListBox>(kList).SetSel(1, true);
    auto* list = WidgetOf<QListView>(view, w.window, kList);
    QVERIFY(list->selectionModel()->isSelected(list->model()->index(1, 0)));
    w.window.Get<CRadioButton>(kRadioA).Group()->Check(kRadioB);
    QVERIFY(WidgetOf<QRadioButton>(view, w.window, kRadioB)->isChecked());
    w.child.Show(false);
    QVERIFY(view.WidgetOf(&w.child)->isHidden());
    // The model hiding the whole window ends a modal run.
    QSignalSpy hidden(&view, &CDialogView::modelHidden);
    w.window.Show(false);
    QCOMPARE(hidden.count(), 1);
}

// A widget has Qt's keyboard focus only while its window is active, so waiting for exposure is not
// enough here.
void CDialogViewTest::focusFollowsBothWays() {
    CWindow w;
    CDialogView view(w.window);
    view.show();
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    auto* edit = WidgetOf<QLineEdit>(view, w.window, kEdit);
    edit->setFocus();
    QTRY_VERIFY(w.window.Get<CEditBox>(kEdit).HasFocus());
    // The model moves it (a page's own Tab handling): Qt follows.
    w.window.FocusNextTabStop(false);
    // Which control comes next is left open; the test needs only that focus has left the edit box.
    CControl* next = w.window.FocusedControl();
    QVERIFY(next && next != w.window.Find(kEdit));
    view.SyncFocus();
    QTRY_VERIFY(view.WidgetOf(next)->hasFocus());
    // Into a child dialog and back.
    w.child.Find(kChildEdit)->SetFocus();
    // The call is made on the outer view, though the control belongs to the child's model.
    view.SyncFocus();
    QTRY_VERIFY(view.WidgetOf(w.child.Find(kChildEdit))->hasFocus());
}

void CDialogViewTest::aStaticTextJustBeforeAGridIsItsCaption() {
    // Two grids, each after its caption, and a text before a button, which stays with it.
    CDialogModel window{4244, "Two tables"};
    // The order of the Add and Attach calls below is what makes a caption: label 10 comes directly
    // before grid 11, and label 12 before grid 13.
    CGrid first{11}, second{13};
    for (CGrid* g : {&first, &second}) {
        g->SetRows(6);
        g->SetCols(2);
    }
    window.Add<CLabel>(10, "First table");
    window.Attach(first);
    window.Add<CLabel>(12, "Second table");
    window.Attach(second);
    window.Add<CLabel>(14, "Then:");
    window.Add<CButton>(15, "Go");
    CDialogView view(window);
    view.resize(400, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Maps each widget into the view's coordinates, so rectangles can be compared whatever parent
    // the widgets have.
    auto rect = [&](const CControl* c) {
        QWidget* w = view.WidgetOf(c);
        return QRect(w->mapTo(&view, QPoint(0, 0)), w->size());
    };
    const QRect caption1 = rect(window.Find(10)), caption2 = rect(window.Find(12));
    // QRect::bottom() is the last row inside the rectangle: a caption at y 0 with height 20 has
    // bottom 19, and a grid directly below it starts at 20.
    QVERIFY(caption1.bottom() <= rect(&first).top());
    QVERIFY(rect(&first).bottom() <= caption2.top());
    QVERIFY(caption2.bottom() <= rect(&second).top());
    QCOMPARE(caption1.left(), rect(&first).left());
    // A text before a control of the rows is no caption: it reads before its control, below the grids.
    const QRect then = rect(window.Find(14)), go = rect(window.Find(15));
    QVERIFY(then.top() >= rect(&second).bottom());
    QVERIFY(then.right() <= go.left());
}

// Creates a QApplication, which widgets need.
QTEST_MAIN(CDialogViewTest)
#include "dialog_view_test.moc"

// A drop-down of a big table's times or a program's symbols: Qt reads the
// box's items where they are, row by row as it shows them; a whole new list is
// one reset of the view, however long it is, and two boxes sharing a list
// show the same storage.
void CDialogViewTest::longListsAreReadFromTheBoxOnDemand() {
    CWindow w;
    auto& combo = w.window.Get<CComboBox>(kCombo);
    CDialogView view(w.window);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* widget = WidgetOf<QComboBox>(view, w.window, kCombo);
    auto* items = qobject_cast<CItemListModel*>(widget->model());
    QVERIFY(items);
    QSignalSpy resets(items, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(items, &QAbstractItemModel::rowsInserted);
    constexpr int kItems = 100000;
    std::vector<std::string> times;
    for (int i = 0; i < kItems; ++i) times.push_back(std::to_string(i * 10));
    combo.AssignItems(std::move(times));
    combo.SetCurSel(kItems - 1);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(widget->count(), kItems);
    QCOMPARE(widget->currentText(), QString("999990"));
    QCOMPARE(widget->itemText(12345), QString("123450"));
    combo.DeleteString(0);
    QCOMPARE(widget->count(), kItems - 1);
    QCOMPARE(widget->itemText(0), QString("10"));
    QCOMPARE(widget->currentText(), QString("999990"));
    combo.ResetContent();
    QCOMPARE(widget->count(), 0);
}
