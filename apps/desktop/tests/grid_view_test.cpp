// The grid view maps the user's mouse and keys onto the grid's user API: a
// point in a cell of the view is a point in that cell of the grid, scrolled or
// not, header rows included; keys arrive as the grid's key codes and typed
// characters; cell buttons are pressed where they show.
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <string>
#include <vector>

#include "apps/desktop/grid_model.h"
#include "apps/desktop/grid_view.h"
#include "sheet/grid.h"

using namespace pulsebook;
using namespace pulsebook::desktop;

namespace {

// Records the grid's events as the page would receive them.
class CRecorder : public IGridEvents {
public:
    void MouseDown(CGrid& g, int, int, int x, int y) override {
        log.push_back("down " + std::to_string(g.RowAt(y)) + "," + std::to_string(g.ColumnAt(x)));
    }
    void Click(CGrid&, int row, int col) override {
        log.push_back("click " + std::to_string(row) + "," + std::to_string(col));
    }
    void CellButton(CGrid&, int row, int col) override {
        log.push_back("button " + std::to_string(row) + "," + std::to_string(col));
    }
    void KeyDown(CGrid&, int& key, int shift) override {
        log.push_back("keydown " + std::to_string(key) + (shift ? "/" + std::to_string(shift) : ""));
    }
    void KeyPress(CGrid&, int& ch) override { log.push_back("press " + std::to_string(ch)); }
    // A page that lets its rows move, except onto row 1.
    void RowDragged(CGrid& g, int row, int position, bool& moved) override {
        log.push_back("drag " + std::to_string(row) + "," + std::to_string(position));
        if (position == 1) return;
        g.MoveRow(row, position);
        moved = true;
    }
    std::vector<std::string> log;
};

struct CFixture {
    CGrid grid;
    CRecorder events;
    std::unique_ptr<CGridView> view;

    explicit CFixture(int fixedRows = 1) {
        grid.SetCols(4);
        grid.SetRows(200);
        grid.SetFixedRows(fixedRows);
        for (int c = 0; c < 4; ++c) grid.SetColumnWidth(c, 900 + 300 * c);  // unequal widths
        grid.SetColumnList(3, kButtonList);
        grid.SetEvents(&events);
        view = std::make_unique<CGridView>(grid, nullptr);
        view->resize(600, 300);
        view->show();
    }
    void Press(int row, int col, QPoint offset = {}) {
        QWidget* target = row < grid.FixedRows() ? view->horizontalHeader()->viewport() : view->viewport();
        QTest::mouseClick(target, Qt::LeftButton, {}, view->CellRectOnScreen(row, col).center() + offset);
    }
};

}  // namespace

class CGridViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aPressLandsInTheSameCellOfTheGrid();
    void headerRowsAreTheGridsFixedRows();
    void cellButtonsShowInEveryCellOfTheirColumn();
    void keysArriveAsCodesAndTypedCharacters();
    void initTestCase();
    void aHeaderBorderResizesAndTheWidthIsKept();
    void aDoubleClickOnABorderFitsTheColumn();
    void rowNumbersAndTheWholeTextOfAnElidedCell();
    void theContextMenuOffersTheRowCommands();
    void aRowDraggedByItsNumberMovesWhereThePageLetsIt();
};

void CGridViewTest::initTestCase() {
    // The widths a test drags go to a settings file of this process alone.
    static QTemporaryDir folder;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
}

// A drag on a header border resizes the column, not the grid's header row (no
// press reaches the grid, so no page opens a picker); the width is kept in the
// settings and a new view of the same grid starts with it.
void CGridViewTest::aHeaderBorderResizesAndTheWidthIsKept() {
    CFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    QHeaderView* header = f.view->horizontalHeader();
    const int before = header->sectionSize(1);
    const QPoint border(header->sectionViewportPosition(1) + before - 1, header->height() / 2);
    QWidget* target = header->viewport();
    QTest::mousePress(target, Qt::LeftButton, {}, border);
    QMouseEvent move(QEvent::MouseMove, border + QPoint(40, 0), target->mapToGlobal(border + QPoint(40, 0)),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    QTest::mouseRelease(target, Qt::LeftButton, {}, border + QPoint(40, 0));
    QCOMPARE(header->sectionSize(1), before + 40);
    QVERIFY(f.events.log.empty());
    QCOMPARE(f.view->UserColumnWidth(1), before + 40);
    f.grid.SetColumnWidth(1, 500);  // the page's own widths no longer reach the column
    QCOMPARE(header->sectionSize(1), before + 40);
    CGridView again(f.grid, nullptr);
    QCOMPARE(again.horizontalHeader()->sectionSize(1), before + 40);
    // Away from a border the header is the grid's header row, as before.
    QTest::mouseClick(target, Qt::LeftButton, {}, f.view->CellRectOnScreen(0, 2).center());
    QVERIFY(!f.events.log.empty());
    QSettings().clear();
}

void CGridViewTest::aDoubleClickOnABorderFitsTheColumn() {
    CFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    const std::string wide(60, 'W');
    f.grid.SetText(2, 0, wide);
    QHeaderView* header = f.view->horizontalHeader();
    const QPoint border(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, header->height() / 2);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, border);
    QVERIFY(header->sectionSize(0) >= f.view->fontMetrics().horizontalAdvance(QString::fromStdString(wide)));
    QCOMPARE(f.view->UserColumnWidth(0), header->sectionSize(0));
    QSettings().clear();
}

void CGridViewTest::rowNumbersAndTheWholeTextOfAnElidedCell() {
    CFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    QVERIFY(f.view->verticalHeader()->isVisible());
    CGridTableModel* m = f.view->TableModel();
    QCOMPARE(m->headerData(0, Qt::Vertical, Qt::DisplayRole).toInt(), 1);  // grid row 1, the first data row
    QCOMPARE(m->headerData(198, Qt::Vertical, Qt::DisplayRole).toInt(), 199);
    const std::string path = "/home/user/projects/blinky/stimulus/packets/a-rather-long-file-name.txt";
    f.grid.SetText(2, 1, path);
    f.grid.SetText(3, 1, "short");
    for (auto [row, expected] : {std::pair{2, QString::fromStdString(path)}, {3, QString()}}) {
        const QPoint at = f.view->CellRectOnScreen(row, 1).center();
        QHelpEvent tip(QEvent::ToolTip, at, f.view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.view->viewport(), &tip);
        QTRY_COMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), expected);
    }
}

void CGridViewTest::theContextMenuOffersTheRowCommands() {
    CFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    QStringList shown;
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) shown << a->text().remove('&');
            menu->close();
        }
    });
    const QPoint at = f.view->CellRectOnScreen(5, 2).center();
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, f.view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(f.view->viewport(), &e);
    QCOMPARE(shown, (QStringList{"Cut", "Copy", "Paste", "Delete Row", "Insert Row", "Sort by Time"}));
    QCOMPARE(f.grid.CurrentRow(), 5);  // the cell it was opened on became current
    QCOMPARE(f.grid.CurrentCol(), 2);
}

// The mouse drags a row number on the vertical header: the grid hears of it
// as UserDragRow, the page moves the row, and the header keeps its own order
// (row numbers stay 1, 2, 3... over the moved cells).
void CGridViewTest::aRowDraggedByItsNumberMovesWhereThePageLetsIt() {
    CFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    for (int r = 1; r <= 5; ++r) f.grid.SetText(r, 0, "row" + std::to_string(r));
    QHeaderView* rows = f.view->verticalHeader();
    QVERIFY(rows->sectionsMovable());
    auto drag = [&](int from, int to) {
        QWidget* target = rows->viewport();
        const int qtFrom = from - f.grid.FixedRows(), qtTo = to - f.grid.FixedRows();
        const QPoint start(rows->width() / 2, rows->sectionViewportPosition(qtFrom) + rows->sectionSize(qtFrom) / 2);
        // Past the middle of the row it goes to, as Qt takes a drop there.
        const int into = to > from ? rows->sectionSize(qtTo) * 3 / 4 : rows->sectionSize(qtTo) / 4;
        const QPoint end(start.x(), rows->sectionViewportPosition(qtTo) + into);
        QTest::mousePress(target, Qt::LeftButton, {}, start);
        for (const QPoint& at : {start + QPoint(0, 2 * QApplication::startDragDistance()), end}) {
            QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(target, &move);
        }
        QTest::mouseRelease(target, Qt::LeftButton, {}, end);
    };
    drag(2, 4);
    QCOMPARE(f.events.log.back(), std::string("drag 2,4"));
    QCOMPARE(f.grid.Text(2, 0), std::string("row3"));
    QCOMPARE(f.grid.Text(4, 0), std::string("row2"));
    QCOMPARE(f.view->TableModel()->data(f.view->TableModel()->index(3, 0), Qt::DisplayRole).toString(),
             QString("row2"));
    for (int v = 0; v < 6; ++v) QCOMPARE(rows->logicalIndex(v), v);
    drag(5, 1);  // refused by the page: nothing moves
    QCOMPARE(f.events.log.back(), std::string("drag 5,1"));
    QCOMPARE(f.grid.Text(1, 0), std::string("row1"));
    QCOMPARE(f.grid.Text(5, 0), std::string("row5"));
    for (int v = 0; v < 6; ++v) QCOMPARE(rows->logicalIndex(v), v);
}

void CGridViewTest::aPressLandsInTheSameCellOfTheGrid() {
    CFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    for (auto [row, col] : {std::pair{1, 0}, {3, 2}, {7, 1}}) {
        f.events.log.clear();
        f.Press(row, col, QPoint(-3, 2));
        QCOMPARE(f.events.log.front(), "down " + std::to_string(row) + "," + std::to_string(col));
        QCOMPARE(f.grid.CurrentRow(), row);
        QCOMPARE(f.grid.CurrentCol(), col);
        QCOMPARE(f.events.log.back(), "click " + std::to_string(row) + "," + std::to_string(col));
    }
    // Scrolled far down, the grid scrolls with the view.
    f.view->scrollTo(f.view->TableModel()->index(150, 0), QAbstractItemView::PositionAtTop);
    f.events.log.clear();
    f.Press(152, 1);
    QCOMPARE(f.events.log.front(), std::string("down 152,1"));
    QCOMPARE(f.grid.CurrentRow(), 152);
}

void CGridViewTest::headerRowsAreTheGridsFixedRows() {
    CFixture f(2);
    f.grid.SetText(0, 1, "Title");
    f.grid.SetText(1, 1, "(hex)");
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    QCOMPARE(f.view->TableModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("Title\n(hex)"));
    for (int row : {0, 1}) {
        f.events.log.clear();
        f.Press(row, 1);
        QCOMPARE(f.events.log.front(), "down " + std::to_string(row) + ",1");
    }
    QCOMPARE(f.grid.CurrentRow(), 2);  // a header is no cell to move to
}

void CGridViewTest::cellButtonsShowInEveryCellOfTheirColumn() {
    CFixture f;
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    QCOMPARE(f.grid.CurrentRow(), 1);
    const QRect cell = f.view->CellRectOnScreen(4, 3);
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.center().y()));
    QCOMPARE(f.events.log.back(), std::string("button 4,3"));
    QCOMPARE(f.grid.CurrentRow(), 4);
    // Elsewhere in the cell it is an ordinary press.
    f.events.log.clear();
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 3, cell.center().y()));
    QCOMPARE(f.events.log.front(), std::string("down 4,3"));
}

void CGridViewTest::keysArriveAsCodesAndTypedCharacters() {
    CFixture f;
    f.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.view.get()));
    f.Press(2, 1);
    f.events.log.clear();
    QTest::keyClicks(f.view.get(), "a:");
    QCOMPARE(f.events.log, (std::vector<std::string>{"keydown 65", "press 97", "press 58"}));  // ':' has no key code
    QCOMPARE(f.grid.EditText(), std::string("a:"));
    f.events.log.clear();
    QTest::keyClick(f.view.get(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(f.view.get(), Qt::Key_Backspace);
    QTest::keyClick(f.view.get(), Qt::Key_Tab);
    QCOMPARE(f.events.log,
             (std::vector<std::string>{"keydown 13/2", "press 10", "keydown 8", "press 8", "keydown 9", "press 9"}));
    QCOMPARE(f.grid.Text(2, 1), std::string("a:"));  // the line break typed and taken back; Tab committed
    QCOMPARE(f.grid.CurrentCol(), 2);
    f.events.log.clear();
    QTest::keyClick(f.view.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(f.events.log.front(), std::string("keydown 9/1"));
    QCOMPARE(f.grid.CurrentCol(), 1);
}

QTEST_MAIN(CGridViewTest)
#include "grid_view_test.moc"
