// The grid as a Qt table model: every structural change of the grid reaches
// the views as Qt's begin/end notifications with the right ranges (checked by
// Qt's own model tester as well), and what the model reports is the grid's.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include "apps/desktop/grid_model.h"

using namespace pulsebook;
using namespace pulsebook::desktop;

// Each test fills a grid, hangs a table model on it, changes the grid and compares the signals the
// model sent and the values it then returns. Signal spies are attached after the setup, so their
// counts cover only the change under test. Two row numberings meet here: grid calls count the
// header rows, model indexes start at the first data row. The two tests with a _data partner run
// once per row of its table. The last pair leaves the grid aside and checks the model that splits
// a text into lines.
class CGridModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void structuralChangesArriveAsBeginEndPairs_data();
    void structuralChangesArriveAsBeginEndPairs();
    void headerRowsAreTheHeaderAndFollowTheirCells();
    void bulkUpdateIsOneReset();
    void cellsColoursAndLooksReadFromTheGrid();
    void textLinesAreTheTextsLines_data();
    void textLinesAreTheTextsLines();
};

namespace {

// A grid of one header row, three columns and `rows` data rows with "r,c" texts.
void Fill(CGrid& grid, int rows) {
    grid.SetCols(3);
    // The extra row is the header, so Fill(grid, 4) makes five grid rows and the model has four.
    // Data cells are named by their grid position: model cell (1, 0) starts as "2,0".
    grid.SetRows(1 + rows);
    for (int c = 0; c < 3; ++c) grid.SetText(0, c, "H" + std::to_string(c));
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < 3; ++c) grid.SetText(r, c, std::to_string(r) + "," + std::to_string(c));
}

// Takes model coordinates, not grid ones. An invalid variant also turns into an empty string here,
// so a comparison with "" could not tell a missing cell from an empty one.
QString Cell(const CGridTableModel& m, int row, int col) {
    return m.data(m.index(row, col), Qt::DisplayRole).toString();
}

}  // namespace

void CGridModelTest::structuralChangesArriveAsBeginEndPairs_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<QString>("cellAfter");  // model cell (1, 0) after the change
    // Model rows are the grid's data rows: grid row r is model row r - 1.
    QTest::newRow("grow by two rows") << "SetRows(7)"
                                      << "rowsInserted" << 4 << 5 << 6 << 3 << "2,0";
    // Four data rows become two, so model rows 2 and 3 go, and the cell checked lies above them
    // and keeps its text.
    QTest::newRow("shrink by two rows") << "SetRows(3)"
                                        << "rowsRemoved" << 2 << 3 << 2 << 3 << "2,0";
    QTest::newRow("insert a row at grid row 2") << "InsertRow(2)"
                                                << "rowsInserted" << 1 << 1 << 5 << 3 << "new";
    // Grid row 2 is model row 1. Once it is gone the old grid row 3 moves up, so model cell (1, 0)
    // reads "3,0".
    QTest::newRow("remove grid row 2") << "RemoveRow(2)"
                                       << "rowsRemoved" << 1 << 1 << 3 << 3 << "3,0";
    QTest::newRow("add a column") << "SetCols(4)"
                                  << "columnsInserted" << 3 << 3 << 4 << 4 << "2,0";
    QTest::newRow("drop a column") << "SetCols(2)"
                                   << "columnsRemoved" << 2 << 2 << 4 << 2 << "2,0";
    // The columns 0, 1, 2 become 1, 2, 0, so the first column now shows what was in column 1:
    // "2,1". The opposite move below gives 2, 0, 1 and so "2,2".
    QTest::newRow("move column 0 to 2") << "MoveColumn(0,2)"
                                        << "columnsMoved" << 0 << 0 << 4 << 3 << "2,1";
    QTest::newRow("move column 2 to 0") << "MoveColumn(2,0)"
                                        << "columnsMoved" << 2 << 2 << 4 << 3 << "2,2";
}

void CGridModelTest::structuralChangesArriveAsBeginEndPairs() {
    QFETCH(QString, change);
    QFETCH(QString, signal);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(QString, cellAfter);

    // Declared before the model so that it is destroyed after it; the model is built on this grid.
    CGrid grid;
    Fill(grid, 4);
    CGridTableModel model(grid, QPalette());
    // In this mode a broken model rule fails the running test. The tester has to be attached
    // before the change to see both its begin and its end.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted), removed(&model, &QAbstractItemModel::rowsRemoved),
        colsIn(&model, &QAbstractItemModel::columnsInserted), colsOut(&model, &QAbstractItemModel::columnsRemoved),
        moved(&model, &QAbstractItemModel::columnsMoved), reset(&model, &QAbstractItemModel::modelReset);

    // The text in the data table picks the call. A new table row needs its branch here too,
    // otherwise nothing changes and the count of one signal below fails.
    if (change == "SetRows(7)")
        grid.SetRows(7);
    else if (change == "SetRows(3)")
        grid.SetRows(3);
    else if (change == "InsertRow(2)")
        grid.InsertRow("new", 2);
    else if (change == "RemoveRow(2)")
        grid.RemoveRow(2);
    else if (change == "SetCols(4)")
        grid.SetCols(4);
    else if (change == "SetCols(2)")
        grid.SetCols(2);
    else if (change == "MoveColumn(0,2)")
        grid.MoveColumn(0, 2);
    else if (change == "MoveColumn(2,0)")
        grid.MoveColumn(2, 0);

    QCOMPARE(reset.count(), 0);  // never a bare reset for a change Qt can say
    QSignalSpy* spy = signal == "rowsInserted"      ? &inserted
                      : signal == "rowsRemoved"     ? &removed
                      : signal == "columnsInserted" ? &colsIn
                      : signal == "columnsRemoved"  ? &colsOut
                                                    : &moved;
    // The sum over all five spies shows that the change came as one signal, not split in two or
    // joined by another kind.
    QCOMPARE(inserted.count() + removed.count() + colsIn.count() + colsOut.count() + moved.count(), 1);
    QCOMPARE(spy->count(), 1);
    // Argument 0 is the parent index, 1 and 2 are the first and last row or column. For
    // columnsMoved these are the source columns, so where the column landed is shown by cellAfter.
    QCOMPARE(spy->at(0).at(1).toInt(), first);
    QCOMPARE(spy->at(0).at(2).toInt(), last);
    QCOMPARE(model.rowCount(), rows);
    QCOMPARE(model.columnCount(), cols);
    QCOMPARE(Cell(model, 1, 0), cellAfter);
}

void CGridModelTest::headerRowsAreTheHeaderAndFollowTheirCells() {
    CGrid grid;
    Fill(grid, 3);
    // Adds an empty grid row 4. With two of the five rows fixed, three are left as data rows.
    grid.SetRows(5);
    grid.SetFixedRows(2);  // grid row 1 becomes a second header line
    CGridTableModel model(grid, QPalette());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString("H1\n1,1"));
    QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
    grid.SetText(1, 2, "(hex)");
    QCOMPARE(header.count(), 1);
    QCOMPARE(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QString("H2\n(hex)"));
    // A change of the header count is reported only when done: the model resets then.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Grid row 1 turns back into data and becomes model row 0, so the "(hex)" written to it as
    // header text is now an ordinary cell.
    grid.SetFixedRows(1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(Cell(model, 0, 2), QString("(hex)"));
}

void CGridModelTest::bulkUpdateIsOneReset() {
    CGrid grid;
    Fill(grid, 2);
    CGridTableModel model(grid, QPalette());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset),
        reset(&model, &QAbstractItemModel::modelReset), inserted(&model, &QAbstractItemModel::rowsInserted),
        changed(&model, &QAbstractItemModel::dataChanged);
    {
        // The block bounds the bulk update: the reset is still open at its last check and complete
        // once this object is destroyed.
        CGridBulkUpdate quiet(grid, true);
        grid.SetRows(40);
        for (int r = 1; r < 40; ++r) grid.SetText(r, 1, "x");
        grid.MoveColumn(1, 0);
        // The begin half has gone out already, while the end half waits for the block to close.
        QCOMPARE(aboutToReset.count(), 1);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(model.rowCount(), 2);  // the views still know the grid as it was
    }
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(model.rowCount(), 39);
    // Model row 38 is grid row 39, the last one filled. The "x" was written to column 1 and came
    // to column 0 with the move.
    QCOMPARE(Cell(model, 38, 0), QString("x"));
}

void CGridModelTest::cellsColoursAndLooksReadFromTheGrid() {
    CGrid grid;
    Fill(grid, 2);
    grid.SetColumnCheckBox(2, true);
    grid.SetCellCheck(1, 2, kCheckTicked);
    // The callback gets grid rows: row 1 has the label and is not pushed, row 2 is pushed and has
    // no label. They are read below as model rows 0 and 1.
    grid.SetOwnerDraw(0, [](int row, int) { return CCellLook{true, row == 2, row == 1 ? ">" : ""}; });
    grid.SetColumnAlignment(1, Align::Right);
    QPalette palette;
    // An unusual colour, so that finding it in a cell later proves it came from the palette given
    // to the model.
    palette.setColor(QPalette::Button, QColor(1, 2, 3));
    CGridTableModel model(grid, palette);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    grid.SetText(2, 1, "edited");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, 1));
    QCOMPARE(Cell(model, 1, 1), QString("edited"));
    QCOMPARE(model.data(model.index(0, 2), CGridTableModel::kCheckRole).toInt(), int(kCheckTicked));
    QCOMPARE(model.data(model.index(1, 2), CGridTableModel::kCheckRole).toInt(), int(kCheckClear));
    QCOMPARE(Cell(model, 0, 0), QString(">"));  // the look's label, not the cell's text
    QVERIFY(model.data(model.index(0, 0), CGridTableModel::kButtonRole).toBool());
    QVERIFY(!model.data(model.index(0, 0), CGridTableModel::kPushedRole).toBool());
    QVERIFY(model.data(model.index(1, 0), CGridTableModel::kPushedRole).toBool());
    // The grid sets only the horizontal side; the model adds the vertical centring.
    QCOMPARE(model.data(model.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(),
             Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    QVERIFY(!model.data(model.index(0, 1), Qt::BackgroundRole).isValid());                   // the view's own colour
    grid.SetColors(CColor::System(kSysColorButtonFace), CColor::System(kSysColorGrayText));  // a greyed page
    QCOMPARE(model.data(model.index(0, 1), Qt::BackgroundRole).value<QColor>(), QColor(1, 2, 3));
    // A cell's own colour wins over the colours set for the whole grid just before.
    grid.SetCellBackColor(2, 1, CColor::Rgb(10, 20, 30));
    QCOMPARE(model.data(model.index(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(10, 20, 30));
}

void CGridModelTest::textLinesAreTheTextsLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // An empty text has no lines at all, not one empty line.
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("one line, no end") << "a" << QStringList{"a"};
    // A line end closes its line and does not open another, so a final "\n" adds no row.
    QTest::newRow("one line with its end") << "a\n" << QStringList{"a"};
    QTest::newRow("empty lines kept") << "\na\n\n\nb" << QStringList{"", "a", "", "", "b"};
    QTest::newRow("CRLF ends") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QStringList many;  // lines found on both sides of the starts the model keeps
    QString text;
    for (int i = 0; i < 200; ++i) {
        // Every third line is empty and every second one ends in CRLF, so empty and filled lines
        // each occur with both kinds of line end.
        many << (i % 3 ? QString("line %1").arg(i) : QString());
        text += many.back() + (i % 2 ? "\r\n" : "\n");
    }
    QTest::newRow("200 lines") << text << many;
}

void CGridModelTest::textLinesAreTheTextsLines() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    CTextLinesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Anything kept from this text, such as its line count or line starts, would show up in the
    // checks of the second one.
    model.SetText(std::string(40000, 'x') + "\nlong text first\n");  // a longer text before, replaced
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.SetText(text.toStdString());
    QCOMPARE(resets.count(), 1);
    // The text comes back unchanged, CRLF included; only the lines shown lose their ends.
    QCOMPARE(model.Text(), text.toStdString());
    QCOMPARE(model.rowCount(), lines.size());
    for (int row = 0; row < lines.size(); ++row)
        QCOMPARE(model.data(model.index(row, 0), Qt::DisplayRole).toString(), lines[row]);
    // One row past the last line, which for the empty text is row 0.
    QVERIFY(!model.data(model.index(lines.size(), 0), Qt::DisplayRole).isValid());
}

// Runs without a GUI application object, so a test added here must not create widgets. The moc
// include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(CGridModelTest)
#include "grid_model_test.moc"
