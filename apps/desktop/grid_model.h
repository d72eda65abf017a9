#pragma once
// CGridTableModel: a CGrid as a Qt table model. Rows are the grid's data rows
// (the fixed rows are the header: headerData joins their texts, one line per
// fixed row); columns are all the grid's columns. The model reads the grid and
// never writes it: what the user does goes through the grid's user API (the
// view does that), and the grid's change notices become Qt's.
//
// Structural changes arrive announced (GridAboutToChange) and done
// (GridChanged) and map onto begin/end insert, remove, move and reset. A
// change of the fixed-row count is announced only afterwards; the model then
// resets, having kept the counts it last reported until the reset begins.
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QColor>
#include <QPalette>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/controls.h"
#include "sheet/grid.h"

namespace pulsebook::desktop {

class CGridTableModel : public QAbstractTableModel, private IGridObserver {
    Q_OBJECT
public:
    // Roles beyond Qt's own.
    enum Role {
        kCheckRole = Qt::UserRole + 1,  // int: CheckValue of a check-box cell
        kButtonRole,                    // bool: the cell is drawn as a push button (owner-drawn)
        kPushedRole,                    // bool: that button is drawn pushed
    };

    CGridTableModel(CGrid& grid, const QPalette& palette, QObject* parent = nullptr);
    ~CGridTableModel() override;

    CGrid& Grid() const { return grid_; }
    // The grid row of a model row, and back.
    int GridRow(int modelRow) const { return modelRow + fixedRows_; }
    int ModelRow(int gridRow) const { return gridRow - fixedRows_; }
    int FixedRows() const { return fixedRows_; }
    // A second header line per column (empty: none), under the fixed rows' texts.
    void SetSubtitles(std::vector<std::string> subtitles);
    // A grid colour in this palette; invalid for the grid's default.
    QColor ColorOf(CColor color, QPalette::ColorRole fallback) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // The current cell or the selection moved.
    void currentChanged();
    // The editor opened, closed, or its text or list changed.
    void editorChanged();
    // Widths, alignment, lists, keys, scrolling or the window size changed.
    void layoutTouched();

private:
    void GridAboutToChange(const CGrid& grid, const CGridChange& change) override;
    void GridChanged(const CGrid& grid, const CGridChange& change) override;
    // After a change announced only when done: reset when the counts moved.
    void ResetIfCountsMoved();
    void AllCellsChanged();

    CGrid& grid_;
    QPalette palette_;
    std::vector<std::string> subtitles_;
    // The counts the views were last told.
    int rows_ = 0, cols_ = 0, fixedRows_ = 0;
    bool inReset_ = false;
    bool moving_ = false;
};

// CItemListModel: the items of a combo box or list box as a Qt list model,
// read on demand (a list of 100,000 symbols costs Qt no item of its own).
// The box has no change notice of its own for its items: Sync, called when
// the box says it changed, compares the box's item revision with the one last
// shown and resets the model when they differ; between two Syncs the model
// keeps the count it reported.
class CItemListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CItemListModel(const CItemControl& box, QObject* parent = nullptr);
    // True when the items had changed (the model was reset).
    bool Sync();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const CItemControl& box_;
    int count_ = 0;
    uint64_t revision_ = 0;
};

// CTextLinesModel: a long text (a big workbook's testbench) as a list of its
// lines, each read from the text as Qt shows it. A text editor would lay out
// tens of megabytes at once; this costs one offset per line.
class CTextLinesModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CTextLinesModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    // The lines of `text` (LF or CRLF ends), with one reset; the model keeps its own copy.
    void SetText(std::string_view text);
    const std::string& Text() const { return text_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    static constexpr size_t kStride = 64;
    std::string text_;
    size_t lines_ = 0;
    std::vector<size_t> marks_;  // where lines 0, kStride, 2 kStride... begin
};

}  // namespace pulsebook::desktop
