#pragma once
// CGridView: draws a CGrid and forwards what the user does to the grid's user
// API, so that the grid and the page behind it decide everything. The fixed
// rows are the header; the current cell and the selection, the open editor
// (its text with a caret), drop-down and "..." buttons, owner-drawn push
// buttons, check boxes and the grid's colours all come from the grid.
//
// Pointer positions are handed to the grid in its own pixel geometry: a
// position in a cell of the view becomes the same relative position in that
// cell of the grid, whose scrolling and window size follow the view's.
//
// The column tool tip is the sheet's (sheet/tooltip.h): the view shows and
// hides it as the sheet says. A cell whose text is cut off shows the whole
// text as Qt's own tool tip. Header borders belong to the header: a drag
// resizes the column, a double click fits it; the rest of the header is the
// grid's fixed rows.
#include <QPointer>
#include <QTableView>
#include <functional>
#include <optional>

#include "sheet/grid.h"

class QLabel;

namespace pulsebook {
class CStimSheet;
}

namespace pulsebook::desktop {

class CGridTableModel;

class CGridView : public QTableView {
    Q_OBJECT
public:
    // `sheet` may be null (a grid of no sheet: no tool tips).
    CGridView(CGrid& grid, CStimSheet* sheet, QWidget* parent = nullptr);
    ~CGridView() override;

    CGrid& Grid() const { return grid_; }
    CGridTableModel* TableModel() const { return model_; }
    // A strip (a grid of a row or two without a header) is sized to its cells.
    bool IsStrip() const;
    // Runs after every user action the view forwarded (the panel syncs the focus).
    std::function<void()> afterUserAction;

    // Where a grid cell is drawn, in the viewport (data rows) or the header
    // (fixed rows); empty when it is not on screen.
    QRect CellRectOnScreen(int gridRow, int col) const;
    QWidget* ToolTipWidget() const;
    // The view's width of a column: the one the user gave it, else the grid's,
    // scaled to the font, and never narrower than its header text.
    int ViewColumnWidth(int col) const;
    int RowHeight() const { return rowHeight_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // What the context menu (and the window's Edit menu) does with the grid:
    // the keys a user would press for Cut, Copy and Paste (the page's own
    // clipboard rules), and the workbook dialog's Delete Row and Insert Row
    // commands for the current page.
    void Cut();
    void Copy();
    void Paste();
    void DeleteRow();
    void InsertRow();
    // The workbook dialog's Sort by Time for the current page.
    void SortByTime();

    // Column widths the user set (a header border dragged or double-clicked),
    // by column, in the view's pixels; they are kept in the application's
    // settings under SettingsGroup(), by the column's key or its place.
    int UserColumnWidth(int col) const;
    QString SettingsGroup() const;
    // Fits a column to its title and the texts of the rows shown, as a double
    // click on its header border does.
    void FitColumn(int col);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    enum class Zone { Cell, DropDown, Ellipsis };
    struct CHit {
        int row = -1, col = -1;  // grid coordinates; -1 outside the cells
        QPoint model;            // the position in the grid's geometry
    };
    CHit HitInViewport(const QPoint& pos);
    // A row number dragged to another row: the grid's UserDragRow. The header's
    // own order stays as it was; the page's move (or none) shows in the cells.
    void RowNumberMoved(int oldVisual, int newVisual);
    CHit HitInHeader(const QPoint& pos);
    QPoint ModelPointIn(int row, int col, const QRect& onScreen, const QPoint& pos);
    Zone ZoneAt(int row, int col, const QPoint& viewportPos) const;
    void SyncGeometry();
    void ApplyLayout();
    void FollowCurrent();
    void ShowDropDown(int row, int col);
    void ShowToolTip();
    void Done();
    // A mouse event on the header: the fixed rows' cells, in the grid's geometry.
    bool PressInHeader(QMouseEvent* e);
    // The header border under the pointer: the column it ends, or -1.
    int BorderAt(const QPoint& headerPos) const;
    QString ColumnSettingsKey(int col) const;
    void RememberWidth(int col, int width);
    // The whole text of an elided cell under the pointer, as a tool tip.
    bool ShowElidedText(const QPoint& viewportPos, const QPoint& globalPos);

    CGrid& grid_;
    CStimSheet* sheet_;
    CGridTableModel* model_;
    int rowHeight_ = 20;
    double scale_ = 1.0;
    QLabel* tip_ = nullptr;
    QPoint lastPointer_;  // viewport coordinates of the last pointer event
    bool forwardedPress_ = false;
    std::function<void()> oldTipHandler_;
    bool syncing_ = false;
    bool followPending_ = false;  // the current cell or selection changed; not scrolled to yet
    bool resizing_ = false;       // a header border is being dragged
    bool applying_ = false;       // the view sets widths itself
};

// Key code and shift state of a Qt key event as the grid and the dialogs
// count them; 0 for a key they have no code for.
int KeyCodeOf(const QKeyEvent& e);
int ShiftStateOf(Qt::KeyboardModifiers m);
// The character a key event types, as a grid key press gets it; -1 for none.
int CharOf(const QKeyEvent& e);

}  // namespace pulsebook::desktop
