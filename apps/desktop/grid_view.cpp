// The grid's view: a QTableView over CGridTableModel whose own editing,
// selection and keyboard handling are off. Mouse and key events are mapped
// onto the grid's user API (pointer positions into the grid's geometry,
// keys into key codes and typed characters); a delegate paints each cell from
// the grid, the editor included; the sheet's tool tip is shown in a small
// window of its own.
#include "apps/desktop/grid_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <cmath>

#include "apps/desktop/grid_model.h"
#include "apps/desktop/layout_hints.h"
#include "platform/ui/controls.h"
#include "sheet/stim_sheet.h"

namespace pulsebook::desktop {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The one button a press or release is about. Move events report the buttons held down and go
// through ButtonsOf, which may combine several.
int ButtonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton: return kMouseLeft;
        case Qt::RightButton: return kMouseRight;
        case Qt::MiddleButton: return kMouseMiddle;
        default: return kMouseNone;
    }
}

int ButtonsOf(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? kMouseLeft : 0) | (b & Qt::RightButton ? kMouseRight : 0) |
           (b & Qt::MiddleButton ? kMouseMiddle : 0);
}

// What a cell's list makes of it: a drop-down, a "..." button, or nothing.
enum class ListKind { None, DropDown, Button };

// Both the painting and the hit test ask this function, so a button is clickable exactly where it
// is drawn. A row among the fixed ones does not get the standing button of a button column.
ListKind ListKindOf(const CGrid& grid, int row, int col) {
    const bool editing = grid.IsEditing() && grid.EditRow() == row && grid.EditCol() == col;
    const bool current = grid.CurrentRow() == row && grid.CurrentCol() == col;
    // A column of cell buttons shows its button in every data cell; an editor's
    // button, and drop-downs, show where the user is.
    if (!editing && grid.ColumnList(col) == kButtonList && row >= grid.FixedRows()) return ListKind::Button;
    if (!editing && !current) return ListKind::None;
    // While the cell is edited, the editor's own list counts, which may differ from the column's.
    // A list that parses to no entries draws no arrow.
    const std::string& list = editing ? grid.EditList() : grid.ColumnList(col);
    if (list == kButtonList) return ListKind::Button;
    return ParseListString(list).empty() ? ListKind::None : ListKind::DropDown;
}

// The button's square at the right end of a cell, but never more than half the cell. A cell 100
// wide and 24 high starting at x 0 gives x 76 to 99; one only 30 wide gives a button 15 wide. The
// +1 is there because QRect's right is the last pixel inside.
QRect ZoneRect(const QRect& cell) {
    const int w = std::min(cell.height(), cell.width() / 2);
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

// Paints a cell in layers: background, then one of push button, check box or text with its list
// button, then the frame. The editor is no widget of its own; it is the grid's edit text drawn in
// the cell, so each change of it needs a repaint, which the view connects to editorChanged.
class CCellDelegate : public QStyledItemDelegate {
public:
    explicit CCellDelegate(CGridView& view) : QStyledItemDelegate(&view), view_(view) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const CGrid& grid = view_.Grid();
        const CGridTableModel& model = *view_.TableModel();
        const int row = model.GridRow(index.row()), col = index.column();
        // The view may paint while the grid already has fewer cells than the model last reported.
        if (row >= grid.Rows() || col >= grid.Cols()) return;
        const QPalette& pal = option.palette;
        const QRect r = option.rect;
        const bool editing = grid.IsEditing() && grid.EditRow() == row && grid.EditCol() == col;
        const bool current = grid.CurrentRow() == row && grid.CurrentCol() == col;
        const bool active = view_.hasFocus();
        // The selection shows while the grid has the focus, as the current cell's frame does; in a
        // range the current cell, where the range was begun, keeps its own colours inside its frame.
        const CGridRange& range = grid.Selection();
        // A range of one cell is not a range here, so a lone current cell is highlighted like a
        // selection.
        const bool inRange = range.row1 != range.row2 || range.col1 != range.col2;
        const bool selected =
            active && !editing && range.Contains(row, col) && grid.CurrentRow() >= 0 && !(current && inRange);
        const bool button = index.data(CGridTableModel::kButtonRole).toBool();

        // The order of precedence is editor, selection, then the cell's own colour. A push button
        // keeps its own background even when selected, as the style draws over most of it.
        QColor back = index.data(Qt::BackgroundRole).value<QColor>();
        if (!back.isValid()) back = pal.color(QPalette::Base);
        if (editing)
            back = pal.color(QPalette::Base);
        else if (selected && !button)
            back = pal.color(QPalette::Highlight);
        p->fillRect(r, back);

        QStyle* style = view_.style();
        if (button) {
            QStyleOptionButton b;
            b.initFrom(&view_);
            b.rect = r.adjusted(1, 1, -1, -1);
            b.text = index.data(Qt::DisplayRole).toString();
            b.state = (view_.isEnabled() ? QStyle::State_Enabled : QStyle::State_None) |
                      (index.data(CGridTableModel::kPushedRole).toBool() ? QStyle::State_Sunken : QStyle::State_Raised);
            style->drawControl(QStyle::CE_PushButton, &b, p, &view_);
        } else if (const QVariant check = index.data(CGridTableModel::kCheckRole); check.isValid()) {
            QStyleOptionButton b;
            b.initFrom(&view_);
            // The style decides the size of the box, and it is centred in the cell whatever the
            // column's alignment.
            const int size = style->pixelMetric(QStyle::PM_IndicatorWidth, &b, &view_);
            b.rect = QRect(r.center().x() - size / 2, r.center().y() - size / 2, size, size);
            b.state = (view_.isEnabled() ? QStyle::State_Enabled : QStyle::State_None) |
                      (check.toInt() == kCheckTicked ? QStyle::State_On : QStyle::State_Off);
            style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &b, p, &view_);
        } else {
            const ListKind list = ListKindOf(grid, row, col);
            QRect text = r.adjusted(3, 0, -3, 0);
            // Keeps the text clear of the button that is drawn after it, and shortens the width
            // the text is elided to.
            if (list != ListKind::None) text.setRight(ZoneRect(r).left() - 2);
            QColor fore = index.data(Qt::ForegroundRole).value<QColor>();
            if (!fore.isValid()) fore = pal.color(QPalette::Text);
            if (selected) fore = pal.color(QPalette::HighlightedText);
            p->setPen(fore);
            QString shown = editing ? Q(grid.EditText()) : index.data(Qt::DisplayRole).toString();
            shown.replace('\n', QChar(0x21B5));  // a line break in a cell shows as one character
            const auto align = editing ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)
                                       : index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
            // The edit text is not elided, since an ellipsis would hide what is being typed. The
            // caret below is placed from the full width and held at the right edge of the text's
            // room when the text is longer.
            const QString elided = editing ? shown : option.fontMetrics.elidedText(shown, Qt::ElideRight, text.width());
            p->drawText(text, int(align) | Qt::TextSingleLine, elided);
            if (editing) {
                // The editor types at its end: the caret stands there.
                const int x = std::min(text.right(), text.left() + option.fontMetrics.horizontalAdvance(shown) + 1);
                p->drawLine(x, r.top() + 3, x, r.bottom() - 3);
            }
            if (list != ListKind::None) {
                QStyleOptionButton b;
                b.initFrom(&view_);
                b.rect = ZoneRect(r);
                b.state = view_.isEnabled() ? QStyle::State_Enabled | QStyle::State_Raised : QStyle::State_Raised;
                if (list == ListKind::Button) {
                    b.text = "...";
                    style->drawControl(QStyle::CE_PushButton, &b, p, &view_);
                } else {
                    style->drawControl(QStyle::CE_PushButtonBevel, &b, p, &view_);
                    QStyleOption arrow = b;
                    arrow.rect = b.rect.adjusted(3, 3, -3, -3);
                    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, p, &view_);
                }
            }
        }
        if (editing) {
            p->setPen(pal.color(QPalette::Highlight));
            // drawRect with a one-pixel pen paints one pixel beyond the rectangle's width and
            // height, so both frames are made smaller to stay inside the cell. The dotted frame
            // sits one pixel further in than the editor's.
            p->drawRect(r.adjusted(0, 0, -1, -1));
        } else if (current && active) {
            QPen pen(pal.color(QPalette::Text));
            pen.setStyle(Qt::DotLine);
            p->setPen(pen);
            p->drawRect(r.adjusted(1, 1, -2, -2));
        }
    }

private:
    CGridView& view_;
};

}  // namespace

// Translates Qt's key into the grid's key code, with letters and digits as their ASCII codes
// whatever the modifiers. Zero means the grid has no code for the key; keyPressEvent then looks at
// the character alone.
int KeyCodeOf(const QKeyEvent& e) {
    const int k = e.key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
    switch (k) {
        case Qt::Key_Backspace: return kKeyBack;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return kKeyTab;
        case Qt::Key_Return:
        case Qt::Key_Enter: return kKeyReturn;
        case Qt::Key_Escape: return kKeyEscape;
        case Qt::Key_Space: return kKeySpace;
        case Qt::Key_PageUp: return kKeyPageUp;
        case Qt::Key_PageDown: return kKeyPageDown;
        case Qt::Key_End: return kKeyEnd;
        case Qt::Key_Home: return kKeyHome;
        case Qt::Key_Left: return kKeyLeft;
        case Qt::Key_Up: return kKeyUp;
        case Qt::Key_Right: return kKeyRight;
        case Qt::Key_Down: return kKeyDown;
        case Qt::Key_Insert: return kKeyInsert;
        case Qt::Key_Delete: return kKeyDelete;
        case Qt::Key_F1: return kKeyF1;
        case Qt::Key_F2: return kKeyF2;
        default: return 0;
    }
}

int ShiftStateOf(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? kShift : 0) | (m & Qt::ControlModifier ? kCtrl : 0) |
           (m & Qt::AltModifier ? kAlt : 0);
}

// Gives the character a key types, or -1 when it types none. Ctrl with a letter becomes its
// control code, so Ctrl+C is 3. This is worked out from the key, because the event's text below 32
// is refused further down. Ctrl+Return is a line feed, which tells a line break in a cell from the
// Return that commits.
int CharOf(const QKeyEvent& e) {
    const bool ctrl = e.modifiers() & Qt::ControlModifier;
    switch (e.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return ctrl ? kCharLineFeed : kCharReturn;
        case Qt::Key_Backspace: return kCharBackspace;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return kCharTab;
        case Qt::Key_Escape: return kCharEscape;
        default: break;
    }
    if (ctrl && e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z) return 1 + (e.key() - Qt::Key_A);
    const QList<uint> text = e.text().toUcs4();
    if (text.isEmpty() || text.front() < 32 || text.front() == 127) return -1;
    return static_cast<int>(text.front());
}

CGridView::CGridView(CGrid& grid, CStimSheet* sheet, QWidget* parent) : QTableView(parent), grid_(grid), sheet_(sheet) {
    // In the window Return goes on to the next row after its commit, as in a spreadsheet.
    grid.SetReturnMoves(true);
    // The model is a child of the view, and so is the delegate; Qt deletes both with it. The grid
    // must still exist then, because the model unregisters from it.
    model_ = new CGridTableModel(grid, palette(), this);
    if (const CControl* page = grid.Parent()) model_->SetSubtitles(ColumnSubtitlesOf(page->Id(), grid.Id()));
    setModel(model_);
    setItemDelegate(new CCellDelegate(*this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);

    // The row height follows the font with 8 pixels to spare. ZoneRect, the strip's size and the
    // tool tip's offset build on it.
    rowHeight_ = fontMetrics().height() + 8;
    // Widths are the page's, made for a font of a little under five pixels a character.
    scale_ = std::max(1.0, fontMetrics().averageCharWidth() / 4.6);
    // Row numbers stand in the vertical header (strips have none).
    verticalHeader()->setVisible(!IsStrip());
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    verticalHeader()->setMinimumSectionSize(rowHeight_);
    verticalHeader()->setDefaultSectionSize(rowHeight_);
    // A row dragged by its number moves where the page lets it.
    verticalHeader()->setSectionsMovable(!IsStrip());
    connect(verticalHeader(), &QHeaderView::sectionMoved, this,
            [this](int, int oldVisual, int newVisual) { RowNumberMoved(oldVisual, newVisual); });
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    // A border dragged resizes its column; the widths the user gives are kept.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(16);
    // sectionResized also fires when the code sets a width or the last column stretches. A width
    // is stored only during a drag of a border by the user: resizing_ is set by PressInHeader, and
    // applying_ is set while the code itself changes widths.
    connect(header, &QHeaderView::sectionResized, this, [this](int col, int, int width) {
        if (!applying_ && resizing_) RememberWidth(col, width);
    });
    header->setDefaultAlignment(Qt::AlignCenter);
    header->viewport()->setMouseTracking(true);
    header->viewport()->installEventFilter(this);
    viewport()->installEventFilter(this);  // tool tips of elided texts

    // The tip is a window without a parent, so the destructor deletes it by hand.
    tip_ = new QLabel(nullptr, Qt::ToolTip);
    tip_->setForegroundRole(QPalette::ToolTipText);
    tip_->setBackgroundRole(QPalette::ToolTipBase);
    tip_->setAutoFillBackground(true);
    tip_->setMargin(3);
    tip_->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The sheet has room for one handler. The earlier one is kept, called first, and put back by
    // the destructor so that the sheet is not left calling a view that is gone.
    if (sheet_) {
        oldTipHandler_ = sheet_->onToolTipChanged;
        sheet_->onToolTipChanged = [this] {
            if (oldTipHandler_) oldTipHandler_();
            ShowToolTip();
        };
    }

    // A page may pass the selection through several ranges in one action (a
    // paste): the view follows where it ends, once the action is over.
    connect(model_, &CGridTableModel::currentChanged, this, [this] {
        // followPending_ folds several moves into one: the first starts a timer that fires when
        // control is back in the event loop, and the others only repaint. Done may follow sooner,
        // and the timer then finds the flag cleared and does nothing.
        viewport()->update();
        if (followPending_) return;
        followPending_ = true;
        QTimer::singleShot(0, this, &CGridView::FollowCurrent);
    });
    connect(model_, &CGridTableModel::editorChanged, viewport(), qOverload<>(&QWidget::update));
    connect(model_, &CGridTableModel::layoutTouched, this, &CGridView::ApplyLayout);
    connect(model_, &QAbstractItemModel::modelReset, this, &CGridView::ApplyLayout);
    connect(model_, &QAbstractItemModel::columnsInserted, this, &CGridView::ApplyLayout);
    connect(model_, &QAbstractItemModel::columnsRemoved, this, &CGridView::ApplyLayout);
    connect(model_, &QAbstractItemModel::columnsMoved, this, &CGridView::ApplyLayout);
    connect(model_, &QAbstractItemModel::headerDataChanged, this, &CGridView::ApplyLayout);
    // No signal has arrived for what the grid already holds, so the first layout is made by hand.
    ApplyLayout();
}

CGridView::~CGridView() {
    if (sheet_) sheet_->onToolTipChanged = oldTipHandler_;
    delete tip_;
}

QWidget* CGridView::ToolTipWidget() const { return tip_; }

// A strip is a grid of at most two rows with no fixed rows. It is shown whole, without headers or
// scroll bars. The counts are read on each call, so a grid can become a strip or stop being one,
// and ApplyLayout sets the headers again accordingly.
bool CGridView::IsStrip() const { return grid_.FixedRows() == 0 && grid_.Rows() <= 2; }

// A width the user gave wins outright. Otherwise the page's width is scaled to the font and
// widened until the header texts fit. With an average character of 7 pixels the scale is about
// 1.52, so a column of 60 becomes 91. A strip's column with a list gets a row height more, for its
// button.
int CGridView::ViewColumnWidth(int col) const {
    if (const int user = UserColumnWidth(col); user > 0) return user;
    int width = static_cast<int>(std::lround(grid_.ColumnWidthPx(col) * scale_));
    const QFontMetrics fm = horizontalHeader()->fontMetrics();
    for (int r = 0; r < grid_.FixedRows() && r < grid_.Rows(); ++r)
        width = std::max(width, fm.horizontalAdvance(Q(grid_.Text(r, col))) + 16);
    if (IsStrip())  // a strip has no header to widen it: its texts must fit
        for (int r = 0; r < grid_.Rows(); ++r)
            width = std::max(width, fontMetrics().horizontalAdvance(Q(grid_.Text(r, col))) + 12 +
                                        (grid_.ColumnList(col).empty() ? 0 : rowHeight_));
    return std::max(width, 8);
}

// Brings headers, widths and scroll bars in line with the grid. It runs on each layout or header
// notice, so it sets only the widths that differ. applying_ is raised around the loop to keep
// these widths out of the user's settings.
void CGridView::ApplyLayout() {
    QHeaderView* header = horizontalHeader();
    header->setVisible(grid_.FixedRows() > 0);
    verticalHeader()->setSectionsMovable(!IsStrip());
    verticalHeader()->setVisible(!IsStrip());
    applying_ = true;
    for (int c = 0; c < model_->columnCount(); ++c) {
        const int w = ViewColumnWidth(c);
        if (columnWidth(c) != w) setColumnWidth(c, w);
    }
    applying_ = false;
    if (IsStrip()) {
        header->setStretchLastSection(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFixedSize(sizeHint());
    } else {
        header->setStretchLastSection(true);
    }
    viewport()->update();
    header->viewport()->update();
}

// A strip asks for exactly the room of its columns and rows, and ApplyLayout fixes the widget at
// that size. Another grid asks for its full width, its header and ten rows, and may be given less.
QSize CGridView::sizeHint() const {
    int width = 2 * frameWidth();
    for (int c = 0; c < model_->columnCount(); ++c) width += ViewColumnWidth(c);
    if (IsStrip()) return QSize(width, 2 * frameWidth() + std::max(1, model_->rowCount()) * rowHeight_);
    const int header = grid_.FixedRows() > 0 ? horizontalHeader()->sizeHint().height() : 0;
    return QSize(width + verticalScrollBar()->sizeHint().width(), 2 * frameWidth() + header + 10 * rowHeight_);
}

QSize CGridView::minimumSizeHint() const {
    if (IsStrip()) return sizeHint();
    return QSize(120, 4 * rowHeight_);
}

// ---------------------------------------------------------------- geometry

void CGridView::SyncGeometry() {
    // Gives the grid the scroll position and window size that match what the view shows, in the
    // grid's own pixels. The grid finds cells from pointer positions and pages by its window, so
    // this must run before an event is mapped or passed on. rowAt and columnAt give -1 when
    // nothing is there, which counts as the first row or column.
    const int fixed = grid_.FixedRows();
    const int qtTop = std::max(0, rowAt(0));
    const int top = fixed + qtTop;
    const int left = std::max(grid_.FixedCols(), std::max(0, columnAt(0)));
    int rows = 0;
    for (int r = qtTop; r < model_->rowCount() && rowViewportPosition(r) < viewport()->height(); ++r) ++rows;
    int width = 0;
    for (int c = 0; c < grid_.FixedCols() && c < grid_.Cols(); ++c) width += grid_.ColumnWidthPx(c);
    for (int c = left; c < grid_.Cols() && c < model_->columnCount() && columnViewportPosition(c) < viewport()->width();
         ++c)
        width += grid_.ColumnWidthPx(c);
    // With 2 fixed rows and 10 data rows on screen, the window is 12 of the grid's rows high. At
    // least one data row is counted, even when none is shown.
    const int height = (fixed + std::max(1, rows)) * CGrid::RowHeightPx();
    // Both setters are called only on a difference: a change of scroll or window size comes back
    // as layoutTouched and would run ApplyLayout on each mouse move.
    if (grid_.Rows() > 0 && grid_.Cols() > 0 && (grid_.TopRow() != top || grid_.LeftCol() != left))
        grid_.SetScroll(top, left);
    if (grid_.WindowWidth() != width || grid_.WindowHeight() != height) grid_.SetWindowSize(width, height);
}

// Carries a position inside a cell on the screen over to the same relative position inside the
// grid's cell. A pointer 50 pixels into a cell 200 wide is a quarter across, so in a grid cell 80
// wide at x 40 it becomes x 60. The clamp at 0.999 keeps the right and bottom edges inside the
// cell: 80 wide gives at most 79. A cell without a rectangle yields a point just outside the
// window.
QPoint CGridView::ModelPointIn(int row, int col, const QRect& onScreen, const QPoint& pos) {
    const auto cell = grid_.CellRect(row, col);
    if (!cell || onScreen.width() <= 0 || onScreen.height() <= 0) return {grid_.WindowWidth(), grid_.WindowHeight()};
    const double fx = std::clamp(double(pos.x() - onScreen.left()) / onScreen.width(), 0.0, 0.999);
    const double fy = std::clamp(double(pos.y() - onScreen.top()) / onScreen.height(), 0.0, 0.999);
    return {cell->x + static_cast<int>(fx * cell->width), cell->y + static_cast<int>(fy * cell->height)};
}

CGridView::CHit CGridView::HitInViewport(const QPoint& pos) {
    CHit hit;
    const int qtRow = rowAt(pos.y()), qtCol = columnAt(pos.x());
    // Beyond the cells: a point outside the grid's window, which is in no cell there either.
    hit.model = {grid_.WindowWidth(), grid_.WindowHeight()};
    if (qtRow < 0 || qtCol < 0) return hit;
    hit.row = model_->GridRow(qtRow);
    hit.col = qtCol;
    // The view can still show a cell the grid has dropped. Such a hit has no row or column, and
    // its point lies outside the grid's window.
    if (hit.row >= grid_.Rows() || hit.col >= grid_.Cols()) return CHit{-1, -1, hit.model};
    hit.model = ModelPointIn(hit.row, hit.col, visualRect(model_->index(qtRow, qtCol)), pos);
    return hit;
}

// The header is one section per column in Qt but holds all the fixed rows, so its height is
// divided evenly among them. With 2 fixed rows in a header 40 high, y 25 falls in row 1, whose
// band is y 20 to 39.
CGridView::CHit CGridView::HitInHeader(const QPoint& pos) {
    CHit hit;
    hit.model = {grid_.WindowWidth(), grid_.WindowHeight()};
    const int fixed = grid_.FixedRows();
    QHeaderView* header = horizontalHeader();
    const int col = header->logicalIndexAt(pos.x());
    if (fixed <= 0 || col < 0 || col >= grid_.Cols()) return hit;
    const int h = std::max(1, header->height());
    const int k = std::clamp(pos.y() * fixed / h, 0, fixed - 1);
    const QRect rect(header->sectionViewportPosition(col), k * h / fixed, header->sectionSize(col), h / fixed);
    hit.row = k;
    hit.col = col;
    hit.model = ModelPointIn(k, col, rect, pos);
    return hit;
}

// The reverse of the hit tests: fixed rows use the same even bands as HitInHeader, and data rows
// use the view's own rectangle.
QRect CGridView::CellRectOnScreen(int gridRow, int col) const {
    if (gridRow < grid_.FixedRows()) {
        const QHeaderView* header = horizontalHeader();
        const int fixed = grid_.FixedRows(), h = header->height();
        return QRect(header->sectionViewportPosition(col), gridRow * h / fixed, header->sectionSize(col), h / fixed);
    }
    return visualRect(model_->index(model_->ModelRow(gridRow), col));
}

// Tells the list button from the rest of its cell, using the rectangle the delegate draws it in.
CGridView::Zone CGridView::ZoneAt(int row, int col, const QPoint& pos) const {
    const ListKind list = ListKindOf(grid_, row, col);
    if (list == ListKind::None) return Zone::Cell;
    if (!ZoneRect(visualRect(model_->index(model_->ModelRow(row), col))).contains(pos)) return Zone::Cell;
    return list == ListKind::Button ? Zone::Ellipsis : Zone::DropDown;
}

void CGridView::FollowCurrent() {
    if (!followPending_) return;
    followPending_ = false;
    // The end of the selection that moves stays in view: the current cell, or
    // the corner of a range away from it (a drag or Shift+arrows).
    const CGridRange& s = grid_.Selection();
    // Picks the corner opposite the current cell. With the current cell in row 5 and a selection
    // of rows 5 to 9, row 9 is scrolled to; for a single cell both ends are the same. Fixed rows
    // need no scrolling, and a row the model does not know yet is skipped.
    const int row = s.row1 == grid_.CurrentRow() ? s.row2 : s.row1;
    const int col = s.col1 == grid_.CurrentCol() ? s.col2 : s.col1;
    if (row >= grid_.FixedRows() && model_->ModelRow(row) < model_->rowCount() && col >= 0 &&
        col < model_->columnCount())
        scrollTo(model_->index(model_->ModelRow(row), col));
    viewport()->update();
}

// The tip was placed for the old size, so it is taken away instead of moved.
void CGridView::resizeEvent(QResizeEvent* e) {
    QTableView::resizeEvent(e);
    if (tip_->isVisible()) tip_->hide();
}

void CGridView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (sheet_) sheet_->HideToolTip();
}

// ---------------------------------------------------------------- input

void CGridView::Done() {
    // The common end of a user action: the pending scroll is done at once instead of waiting for
    // the timer, both viewports are repainted, and the window is told last, when the grid and the
    // view are settled.
    FollowCurrent();
    viewport()->update();
    horizontalHeader()->viewport()->update();
    if (afterUserAction) afterUserAction();
}

// Geometry first, then the hit, then the grid. A left press on a list button is handled here and
// not passed on, so forwardedPress_ stays unset and the release that follows is dropped too.
void CGridView::mousePressEvent(QMouseEvent* e) {
    SyncGeometry();
    lastPointer_ = e->globalPosition().toPoint();
    const CHit hit = HitInViewport(e->position().toPoint());
    if (e->button() == Qt::LeftButton && hit.row >= grid_.FixedRows() && hit.col >= 0) {
        switch (ZoneAt(hit.row, hit.col, e->position().toPoint())) {
            case Zone::Ellipsis:
                grid_.UserPressCellButton(hit.row, hit.col);
                Done();
                return;
            case Zone::DropDown:
                ShowDropDown(hit.row, hit.col);
                Done();
                return;
            case Zone::Cell: break;
        }
    }
    forwardedPress_ = true;
    grid_.UserMouseDown(hit.model.x(), hit.model.y(), ButtonOf(e->button()), ShiftStateOf(e->modifiers()));
    Done();
}

// The grid gets a release only for a press it was given; otherwise it would see the end of a click
// that never began for it.
void CGridView::mouseReleaseEvent(QMouseEvent* e) {
    if (!forwardedPress_) return;
    forwardedPress_ = false;
    SyncGeometry();
    lastPointer_ = e->globalPosition().toPoint();
    const CHit hit = HitInViewport(e->position().toPoint());
    grid_.UserMouseUp(hit.model.x(), hit.model.y(), ButtonOf(e->button()), ShiftStateOf(e->modifiers()));
    Done();
}

void CGridView::mouseMoveEvent(QMouseEvent* e) {
    // The geometry and lastPointer_ are updated before the grid is called, because the move may
    // change the tool tip during the call and ShowToolTip places it from lastPointer_. Done is not
    // called: a move is no finished action, and what it changes comes back through the model's
    // signals.
    SyncGeometry();
    lastPointer_ = e->globalPosition().toPoint();
    const CHit hit = HitInViewport(e->position().toPoint());
    grid_.UserMouseMove(hit.model.x(), hit.model.y(), ButtonsOf(e->buttons()), ShiftStateOf(e->modifiers()));
}

// Qt sends a double click in place of the second press, so the grid is given that press first. The
// tests come after it, since the press itself may move the current cell or open an editor.
void CGridView::mouseDoubleClickEvent(QMouseEvent* e) {
    mousePressEvent(e);
    // The second press of a double click on a cell opens its editor, as F2 does.
    const CHit hit = HitInViewport(e->position().toPoint());
    if (e->button() == Qt::LeftButton && hit.row >= grid_.FixedRows() && hit.col >= 0 && !grid_.IsEditing() &&
        grid_.CurrentRow() == hit.row && grid_.CurrentCol() == hit.col &&
        ZoneAt(hit.row, hit.col, e->position().toPoint()) == Zone::Cell) {
        grid_.UserBeginEdit(hit.row, hit.col);
        Done();
    }
}

void CGridView::leaveEvent(QEvent* e) {
    grid_.UserMouseLeave();
    QTableView::leaveEvent(e);
}

// Finds the column whose right border is near the pointer, or -1. Looking a few pixels to the left
// keeps the column before the border in hand when the pointer is just past it: with a border at
// 100, x 103 looks at 99 and finds that column, at a distance of 3.
int CGridView::BorderAt(const QPoint& pos) const {
    const QHeaderView* header = horizontalHeader();
    constexpr int kGrip = 4;  // pixels either side of a border that take a drag
    const int col = header->logicalIndexAt(pos.x() - kGrip);
    if (col < 0) return -1;
    const int right = header->sectionViewportPosition(col) + header->sectionSize(col);
    return std::abs(pos.x() - right) <= kGrip ? col : -1;
}

// Returns true when the event is used up and false when the header is to handle it as well.
// Besides presses it takes the header's releases, moves and double clicks from eventFilter.
bool CGridView::PressInHeader(QMouseEvent* e) {
    // A header border belongs to the header: a drag resizes its column, a
    // double click fits it. Everything else is the grid's fixed rows.
    const QPoint pos = e->position().toPoint();
    // During a border drag the header gets each event, the release included, and the grid gets
    // none. The release ends the time in which widths are stored.
    if (resizing_) {
        if (e->type() == QEvent::MouseButtonRelease) resizing_ = false;
        return false;
    }
    if (const int border = BorderAt(pos); border >= 0 && e->button() == Qt::LeftButton) {
        if (e->type() == QEvent::MouseButtonDblClick) {
            FitColumn(border);
            return true;
        }
        if (e->type() == QEvent::MouseButtonPress) {
            // Set before the header sees the press, so the first resize of the drag is already
            // stored.
            resizing_ = true;
            return false;
        }
    }
    if (e->type() == QEvent::MouseMove && e->buttons() == Qt::NoButton)
        horizontalHeader()->viewport()->setCursor(BorderAt(pos) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
    SyncGeometry();
    lastPointer_ = e->globalPosition().toPoint();
    const CHit hit = HitInHeader(e->position().toPoint());
    const int shift = ShiftStateOf(e->modifiers());
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            forwardedPress_ = true;
            grid_.UserMouseDown(hit.model.x(), hit.model.y(), ButtonOf(e->button()), shift);
            break;
        case QEvent::MouseButtonRelease:
            // The press did not go to the grid, so its release is swallowed here.
            if (!forwardedPress_) return true;
            forwardedPress_ = false;
            grid_.UserMouseUp(hit.model.x(), hit.model.y(), ButtonOf(e->button()), shift);
            break;
        case QEvent::MouseMove:
            grid_.UserMouseMove(hit.model.x(), hit.model.y(), ButtonsOf(e->buttons()), shift);
            return true;
        default: return false;
    }
    Done();
    return true;
}

// The filter sees the viewports' events before their usual handling. Tool tip events on the cells
// are answered here, and a cell whose text fits hides a tip still showing from the cell before.
bool CGridView::eventFilter(QObject* watched, QEvent* e) {
    if (watched == viewport() && e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (!ShowElidedText(help->pos(), help->globalPos())) QToolTip::hideText();
        return true;
    }
    if (watched == horizontalHeader()->viewport()) {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseMove:
            case QEvent::MouseButtonDblClick: return PressInHeader(static_cast<QMouseEvent*>(e));
            case QEvent::Leave: grid_.UserMouseLeave(); return false;
            default: break;
        }
    }
    return QTableView::eventFilter(watched, e);
}

// ---------------------------------------------------------------- widths

QString CGridView::SettingsGroup() const {
    // One group for each grid of each page: page 12 with grid 3 gives "columnWidths/12-3". A grid
    // without a page uses 0.
    const CControl* page = grid_.Parent();
    return QString("columnWidths/%1-%2").arg(page ? page->Id() : 0).arg(grid_.Id());
}

QString CGridView::ColumnSettingsKey(int col) const {
    // A signal column is known by its key wherever it moved; the others by their place.
    const std::string& key = col < grid_.Cols() ? grid_.ColumnKey(col) : std::string();
    // The prefixes keep the two kinds apart: column 4 without a key is "#4", while a key reading
    // "#4" becomes "key:#4".
    return key.empty() ? QString("#%1").arg(col) : "key:" + Q(key);
}

// Zero means the user has set no width, and ViewColumnWidth then works one out.
int CGridView::UserColumnWidth(int col) const {
    if (col < 0 || col >= grid_.Cols()) return 0;
    QSettings settings;
    return settings.value(SettingsGroup() + "/" + ColumnSettingsKey(col), 0).toInt();
}

void CGridView::RememberWidth(int col, int width) {
    QSettings settings;
    settings.setValue(SettingsGroup() + "/" + ColumnSettingsKey(col), width);
}

// Measures the header texts and the rows now on screen, and stores the result as if the user had
// dragged it there, so the next ApplyLayout keeps it. Each cell is allowed a row height of extra
// room for a list button, whether or not it shows one.
void CGridView::FitColumn(int col) {
    if (col < 0 || col >= grid_.Cols()) return;
    const QFontMetrics header = horizontalHeader()->fontMetrics(), cells = fontMetrics();
    int width = 0;
    for (int r = 0; r < grid_.FixedRows() && r < grid_.Rows(); ++r)
        width = std::max(width, header.horizontalAdvance(Q(grid_.Text(r, col))) + 16);
    // The rows shown, not the whole table: a fit costs what a repaint costs.
    const int first = std::max(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    // rowAt gives -1 when the rows end above the bottom of the viewport; the last row is then the
    // end.
    if (last < 0) last = model_->rowCount() - 1;
    for (int r = first; r <= last && r < model_->rowCount(); ++r)
        width =
            std::max(width, cells.horizontalAdvance(model_->data(model_->index(r, col), Qt::DisplayRole).toString()) +
                                12 + rowHeight_);
    width = std::max(width, 16);
    RememberWidth(col, width);
    // The width is stored already, so the resize handler is kept out while it is applied.
    applying_ = true;
    setColumnWidth(col, width);
    applying_ = false;
}

// ---------------------------------------------------------------- the context menu

void CGridView::Cut() {
    // The menu's clipboard commands take the same way as the keys, so the grid's own rules for
    // them apply. Only the key code is sent, with no character after it.
    grid_.UserKeyDown('X', kCtrl);
    Done();
}
void CGridView::Copy() {
    grid_.UserKeyDown('C', kCtrl);
    Done();
}
void CGridView::Paste() {
    grid_.UserKeyDown('V', kCtrl);
    Done();
}
void CGridView::DeleteRow() {
    // Row commands belong to the workbook at the root of the grid's controls. Without a root
    // nothing is sent, but the view is still refreshed.
    if (CDialogModel* workbook = grid_.Root()) workbook->SendCommand(kDeleteRowCommandId);
    Done();
}
void CGridView::InsertRow() {
    if (CDialogModel* workbook = grid_.Root()) workbook->SendCommand(kInsertRowCommandId);
    Done();
}

void CGridView::SortByTime() {
    if (CDialogModel* workbook = grid_.Root()) workbook->SendCommand(kSortByTimeCommandId);
    Done();
}

// Qt has already moved the section when this runs. It is moved back, so that a row's place on
// screen stays its model row, which the rest of the view relies on. The grid is then asked for the
// move, and rows it does move reach the view as changes of the model.
void CGridView::RowNumberMoved(int oldVisual, int newVisual) {
    QHeaderView* rows = verticalHeader();
    {
        // moveSection emits sectionMoved again, which would call this method from within itself.
        const QSignalBlocker quiet(rows);
        rows->moveSection(newVisual, oldVisual);
    }
    grid_.UserDragRow(model_->GridRow(oldVisual), model_->GridRow(newVisual));
    Done();
}

void CGridView::contextMenuEvent(QContextMenuEvent* e) {
    // A click beyond the cells leaves the current cell alone, and the menu then acts on what was
    // current before.
    const QPoint pos = viewport()->mapFromGlobal(e->globalPos());
    const int qtRow = rowAt(pos.y()), col = columnAt(pos.x());
    if (qtRow >= 0 && col >= 0) {
        // A cell outside the selection becomes current first, as a click would make it.
        const int row = model_->GridRow(qtRow);
        if (!grid_.Selection().Contains(row, col)) grid_.UserMoveTo(row, col);
        Done();
    }
    // The menu exists only while it is open. The shortcuts shown in it work from the grid through
    // keyPressEvent at other times.
    QMenu menu(this);
    menu.setObjectName("gridContextMenu");
    menu.addAction(tr("Cu&t"), QKeySequence::Cut, this, &CGridView::Cut);
    menu.addAction(tr("&Copy"), QKeySequence::Copy, this, &CGridView::Copy);
    menu.addAction(tr("&Paste"), QKeySequence::Paste, this, &CGridView::Paste);
    menu.addSeparator();
    menu.addAction(tr("&Delete Row"), this, &CGridView::DeleteRow);
    menu.addAction(tr("&Insert Row"), QKeySequence(Qt::CTRL | Qt::Key_Insert), this, &CGridView::InsertRow);
    menu.addAction(tr("&Sort by Time"), this, &CGridView::SortByTime);
    menu.exec(e->globalPos());
}

// Shows the full text of a cell when it may not fit, and returns false otherwise. In a cell 120
// wide with rows 24 high, a text wider than 90 gets a tip. The button's room is taken off even
// where none is drawn, so a text that just fits may get one as well. Check-box cells have no text
// and get none.
bool CGridView::ShowElidedText(const QPoint& pos, const QPoint& global) {
    const QModelIndex at = indexAt(pos);
    if (!at.isValid()) return false;
    const QString text = model_->data(at, Qt::DisplayRole).toString();
    const QRect cell = visualRect(at);
    // The room the delegate gives the text (less the drop-down or "..." button it may draw).
    if (text.isEmpty() || fontMetrics().horizontalAdvance(text) <= cell.width() - 6 - rowHeight_) return false;
    QToolTip::showText(global, text, viewport(), cell);
    return true;
}

bool CGridView::event(QEvent* e) {
    // Tab and Shift+Tab belong to the grid (cell moves, leaving at its ends), not to Qt's focus chain.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QTableView::event(e);
}

void CGridView::keyPressEvent(QKeyEvent* e) {
    SyncGeometry();  // PageUp / PageDown move by the rows the view shows
    const int key = KeyCodeOf(*e), shift = ShiftStateOf(e->modifiers()), ch = CharOf(*e);
    const int row = grid_.CurrentRow(), col = grid_.CurrentCol();
    // F4 and Alt+Down open the current cell's drop-down list, as they open any drop-down.
    if ((e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (shift & kAlt))) && row >= grid_.FixedRows()) {
        if (ListKindOf(grid_, row, col) == ListKind::DropDown) ShowDropDown(row, col);
        Done();
        return;
    }
    // The grid has no use for the key, so it is left to the parent widgets.
    if (key == 0 && ch < 0) {
        e->ignore();
        return;
    }
    // Key down comes before the character, and one event may give both: Return sends kKeyReturn
    // and then kCharReturn, F2 sends only a key code, and an accented letter sends only its
    // character.
    if (key != 0) grid_.UserKeyDown(key, shift);
    if (ch >= 0) grid_.UserKeyPress(ch);
    e->accept();
    Done();
}

// Carries Qt's focus over to the grid. The test avoids setting it again when the grid already has
// it, for instance because the page moved it there.
void CGridView::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    if (!grid_.HasFocus()) {
        grid_.SetFocus();
        Done();
    }
    viewport()->update();
}

void CGridView::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    // The selection and the current cell's frame are drawn only with the focus, so losing it needs
    // a repaint. The grid itself is not told here.
    viewport()->update();
}

void CGridView::ShowDropDown(int row, int col) {
    // An editor already open in this cell is used as it is; otherwise one is opened, and the grid
    // may refuse. The second test makes sure that the open editor stands in this very cell, since
    // its items are read next.
    const bool editing = grid_.IsEditing() && grid_.EditRow() == row && grid_.EditCol() == col;
    if (!editing && !grid_.UserBeginEdit(row, col)) return;
    if (!(grid_.IsEditing() && grid_.EditRow() == row && grid_.EditCol() == col)) return;
    const std::vector<CListItem> items = grid_.EditItems();
    if (items.empty()) return;
    QMenu menu(this);
    menu.setObjectName("gridDropDown");
    for (size_t i = 0; i < items.size(); ++i) {
        // The value goes into the cell; the description says what it means.
        QString text = Q(items[i].value);
        if (!items[i].description.empty()) text += '\t' + Q(items[i].description);
        QAction* action = menu.addAction(text);
        // The action carries the index in the list, because the text shown may include the
        // description and values may repeat.
        action->setData(static_cast<int>(i));
        if (items[i].value == grid_.EditText()) menu.setActiveAction(action);  // the value the cell holds
    }
    const QRect cell = visualRect(model_->index(model_->ModelRow(row), col));
    menu.setMinimumWidth(cell.width());
    // exec returns null when the menu is closed without a choice; the editor then stays open with
    // its text unchanged.
    if (QAction* chosen = menu.exec(viewport()->mapToGlobal(cell.bottomLeft())))
        grid_.UserChooseItem(row, col, chosen->data().toInt());
}

void CGridView::ShowToolTip() {
    if (!sheet_) return;
    // The text, the place and whether to show at all are the sheet's; the view only draws them.
    // The size is adjusted before the move, so the tip appears at once in its final shape.
    const CToolTipView view = sheet_->ToolTip();
    if (!view.visible) {
        tip_->hide();
        return;
    }
    tip_->setText(Q(view.text));
    tip_->adjustSize();
    // The tip's place relative to the pointer, in the grid's pixels, scaled to the view's.
    const QPoint offset(static_cast<int>((view.x - grid_.PointerX()) * scale_),
                        (view.y - grid_.PointerY()) * rowHeight_ / CGrid::RowHeightPx());
    tip_->move(lastPointer_ + offset);
    tip_->show();
    tip_->raise();
}

}  // namespace pulsebook::desktop
