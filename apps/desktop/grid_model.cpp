// The grid as a Qt table model: reads cells, colours, checks and owner-drawn
// looks on demand, and turns the grid's change notices into Qt's, keeping the
// counts it reported until a structural change is announced.
#include "apps/desktop/grid_model.h"

#include <cstring>

namespace pulsebook::desktop {

namespace {

// Maps the grid's system colour numbers to palette roles, so the cells follow the desktop's theme.
// An index outside the listed ones becomes the window colour instead of an invalid role. ColorOf
// takes grey text out before calling this, because it wants the palette's disabled group and not a
// role of the active one.
QPalette::ColorRole RoleOfSystemColor(uint32_t index) {
    switch (index) {
        case kSysColorWindow: return QPalette::Base;
        case kSysColorWindowText: return QPalette::Text;
        case kSysColorButtonFace: return QPalette::Button;
        case kSysColorGrayText: return QPalette::PlaceholderText;
        case kSysColor3dLight: return QPalette::Midlight;
        default: return QPalette::Window;
    }
}

// Horizontal alignment comes from the column; the vertical part is centred in each case. The
// return after the switch is reached only by a value that is none of the enumerators, and treats
// it as left.
Qt::Alignment AlignmentOf(Align align) {
    switch (align) {
        case Align::Left: return Qt::AlignLeft | Qt::AlignVCenter;
        case Align::Center: return Qt::AlignCenter;
        case Align::Right: return Qt::AlignRight | Qt::AlignVCenter;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

// Copies the grid's counts before registering as an observer, so the first notice already finds
// the counts the views will be told. The grid is held by reference and must outlive the model,
// whose destructor still calls it.
CGridTableModel::CGridTableModel(CGrid& grid, const QPalette& palette, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), palette_(palette) {
    rows_ = grid_.Rows();
    cols_ = grid_.Cols();
    fixedRows_ = grid_.FixedRows();
    grid_.AddObserver(this);
}

CGridTableModel::~CGridTableModel() { grid_.RemoveObserver(this); }

// Turns a grid colour into a Qt one. A default colour with fallback NoRole gives an invalid
// QColor, which the callers read as "no colour set" and pass on as an empty QVariant. An Rgb value
// holds red in the high byte of its low 24 bits: 0xFF8000 becomes red 255, green 128, blue 0.
QColor CGridTableModel::ColorOf(CColor color, QPalette::ColorRole fallback) const {
    switch (color.kind) {
        case CColor::Kind::Default: return fallback == QPalette::NoRole ? QColor() : palette_.color(fallback);
        case CColor::Kind::System:
            // Grey text is the disabled text of the palette, so greyed pages read as disabled.
            if (color.value == kSysColorGrayText) return palette_.color(QPalette::Disabled, QPalette::Text);
            return palette_.color(RoleOfSystemColor(color.value));
        case CColor::Kind::Rgb:
            return QColor(static_cast<int>((color.value >> 16) & 0xFF), static_cast<int>((color.value >> 8) & 0xFF),
                          static_cast<int>(color.value & 0xFF));
    }
    return {};
}

// Subtitles are matched to columns by position, and a list shorter than the columns leaves the
// rest without one. The header notice is skipped with no columns, since its last section would be
// -1.
void CGridTableModel::SetSubtitles(std::vector<std::string> subtitles) {
    subtitles_ = std::move(subtitles);
    if (cols_ > 0) Q_EMIT headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

// Counts from the stored numbers and not from the grid, because Qt expects the old count until the
// matching end call. A valid parent has no children in a table, and the clamp at 0 covers a grid
// with fewer rows than fixed rows.
int CGridTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(0, rows_ - fixedRows_);
}

int CGridTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

// Answers a view's question about one cell, reading the grid at the time of the call. Between the
// two notices of a reset it answers nothing, as the grid may be half rebuilt. A check-box column
// gives no text and answers kCheckRole instead, so the delegate can tell the cell kinds apart by
// which role is valid.
QVariant CGridTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || inReset_) return {};
    const int row = GridRow(index.row()), col = index.column();
    // The views may paint while the grid is in a bulk change: read only what is there.
    if (row >= grid_.Rows() || col >= grid_.Cols()) return {};
    switch (role) {
        case Qt::DisplayRole: {
            if (grid_.IsColumnCheckBox(col)) return {};
            if (const auto look = grid_.CellLook(row, col)) return QString::fromStdString(look->label);
            // A view of the cell: reading every shown cell keeps no string per cell.
            const std::string_view text = grid_.TextView(row, col);
            return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        }
        case Qt::TextAlignmentRole: return QVariant::fromValue(AlignmentOf(grid_.ColumnAlignment(col)));
        // The cell's own colour wins, then the grid's; if both are default, the fixed columns take
        // the button colour and other cells return nothing, leaving the choice to the delegate.
        case Qt::BackgroundRole: {
            const CColor cell = grid_.CellBackColor(row, col);
            const QColor c = ColorOf(cell.IsDefault() ? grid_.BackColor() : cell, QPalette::NoRole);
            if (col < grid_.FixedCols() && !c.isValid()) return palette_.color(QPalette::Button);
            return c.isValid() ? QVariant(c) : QVariant();
        }
        case Qt::ForegroundRole: {
            const CColor cell = grid_.CellForeColor(row, col);
            const QColor c = ColorOf(cell.IsDefault() ? grid_.ForeColor() : cell, QPalette::NoRole);
            return c.isValid() ? QVariant(c) : QVariant();
        }
        case kCheckRole: return grid_.IsColumnCheckBox(col) ? grid_.CellCheck(row, col) : QVariant();
        case kButtonRole: {
            const auto look = grid_.CellLook(row, col);
            return look && look->button;
        }
        case kPushedRole: {
            const auto look = grid_.CellLook(row, col);
            return look && look->pushed;
        }
        default: return {};
    }
}

QVariant CGridTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        // The data rows counted from 1, as the messages about rows count them.
        if (role == Qt::DisplayRole && !inReset_ && section >= 0 && section < rowCount()) return section + 1;
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    }
    // The section is checked against the live grid, as in data, because a header may ask while the
    // grid's count and the stored one differ.
    if (inReset_ || section < 0 || section >= grid_.Cols()) return {};
    if (role == Qt::DisplayRole) {
        QStringList lines;
        // Each fixed row gives one line and the subtitle, if any, comes last. Two fixed rows
        // reading "PORTB" and "0" with the subtitle "out" give a header of three lines.
        for (int r = 0; r < fixedRows_ && r < grid_.Rows(); ++r)
            lines << QString::fromStdString(grid_.Text(r, section));
        if (static_cast<size_t>(section) < subtitles_.size() && !subtitles_[static_cast<size_t>(section)].empty())
            lines << QString::fromStdString(subtitles_[static_cast<size_t>(section)]);
        return lines.join('\n');
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role == Qt::ForegroundRole) {
        const QColor c = ColorOf(grid_.ForeColor(), QPalette::NoRole);
        return c.isValid() ? QVariant(c) : QVariant();
    }
    return {};
}

Qt::ItemFlags CGridTableModel::flags(const QModelIndex& index) const {
    // Nothing is edited or selected by the view itself: the grid decides.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

// Tells the views to read everything again without changing the structure. Model rows exclude the
// fixed ones: with 10 grid rows of which 2 are fixed, the range ends at model row 7. The fixed
// rows are told separately, as header data.
void CGridTableModel::AllCellsChanged() {
    if (rows_ > fixedRows_ && cols_ > 0) Q_EMIT dataChanged(index(0, 0), index(rows_ - fixedRows_ - 1, cols_ - 1));
    if (cols_ > 0) Q_EMIT headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

// Used where no begin call was made beforehand. A new fixed-row count shifts the mapping between
// model rows and grid rows for the whole table, which no insert or remove notice can express, so
// the views have to start over. Equal counts return early and spare the views a reset, which would
// lose their scroll position.
void CGridTableModel::ResetIfCountsMoved() {
    if (grid_.Rows() == rows_ && grid_.Cols() == cols_ && grid_.FixedRows() == fixedRows_) return;
    beginResetModel();
    rows_ = grid_.Rows();
    cols_ = grid_.Cols();
    fixedRows_ = grid_.FixedRows();
    endResetModel();
}

// The first half of a structural change: Qt needs the begin call while the old counts still hold.
// Each begin made here is closed by the same kind in GridChanged, so the two switches must choose
// their branches by the same tests.
void CGridTableModel::GridAboutToChange(const CGrid&, const CGridChange& change) {
    using K = CGridChange::Kind;
    switch (change.kind) {
        case K::RowsInserted:
            // Rows added among the fixed rows would change the header: the done notice resets.
            if (change.first < fixedRows_) return;
            beginInsertRows({}, ModelRow(change.first), ModelRow(change.last));
            break;
        case K::RowsRemoved:
            if (change.first < fixedRows_) return;
            beginRemoveRows({}, ModelRow(change.first), ModelRow(change.last));
            break;
        case K::ColumnsInserted: beginInsertColumns({}, change.first, change.last); break;
        case K::ColumnsRemoved: beginRemoveColumns({}, change.first, change.last); break;
        case K::ColumnMoved: {
            // Qt names the place before which the column lands, counted before the move. Moving
            // column 2 to place 5 therefore passes 6, while moving column 5 to place 2 passes 2.
            const int to = change.to > change.first ? change.to + 1 : change.to;
            moving_ = beginMoveColumns({}, change.first, change.first, {}, to);
            if (!moving_) beginResetModel();  // a move Qt cannot express: the done notice resets
            break;
        }
        case K::Reset:
            // From here until GridChanged clears the flag, data and headerData answer nothing.
            beginResetModel();
            inReset_ = true;
            break;
        default: break;
    }
}

// The second half: the stored counts are brought up to date before the end call, because the views
// ask for the counts from within it.
void CGridTableModel::GridChanged(const CGrid&, const CGridChange& change) {
    using K = CGridChange::Kind;
    switch (change.kind) {
        case K::Cells: {
            // A change may span the header and the data. With 2 fixed rows, a change of rows 0 to
            // 4 tells the header and then model rows 0 to 2. A range past the counts last reported
            // is not sent, since the views do not know those cells.
            const int first = std::max(change.first, fixedRows_);
            if (change.first < fixedRows_) Q_EMIT headerDataChanged(Qt::Horizontal, change.firstCol, change.lastCol);
            if (first <= change.last && change.last < rows_ && change.lastCol < cols_)
                Q_EMIT dataChanged(index(ModelRow(first), change.firstCol),
                                   index(ModelRow(change.last), change.lastCol));
            break;
        }
        case K::RowsInserted:
        case K::RowsRemoved:
            // No begin call was made for this case, so an end call here would be unmatched.
            if (change.first < fixedRows_) {
                ResetIfCountsMoved();
                return;
            }
            rows_ = grid_.Rows();
            change.kind == K::RowsInserted ? endInsertRows() : endRemoveRows();
            break;
        case K::ColumnsInserted:
        case K::ColumnsRemoved:
            cols_ = grid_.Cols();
            change.kind == K::ColumnsInserted ? endInsertColumns() : endRemoveColumns();
            break;
        case K::ColumnMoved:
            // moving_ remembers which begin call was made, so the end call matches it.
            moving_ ? endMoveColumns() : endResetModel();
            moving_ = false;
            break;
        case K::Reset:
            // The counts and the flag are set before endResetModel, since the views read the model
            // again during that call. The three signals follow because a reset may also have
            // altered the layout, the current cell and the editor.
            rows_ = grid_.Rows();
            cols_ = grid_.Cols();
            fixedRows_ = grid_.FixedRows();
            inReset_ = false;
            endResetModel();
            Q_EMIT layoutTouched();
            Q_EMIT currentChanged();
            Q_EMIT editorChanged();
            break;
        case K::Layout:
            ResetIfCountsMoved();
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, std::max(0, cols_ - 1));
            Q_EMIT layoutTouched();
            break;
        case K::Look: AllCellsChanged(); break;
        case K::Current: Q_EMIT currentChanged(); break;
        case K::Editor: Q_EMIT editorChanged(); break;
    }
}

// ---------------------------------------------------------------- item lists

CItemListModel::CItemListModel(const CItemControl& box, QObject* parent)
    : QAbstractListModel(parent), box_(box), count_(box.Count()), revision_(box.ItemsRevision()) {}

// Both the revision and the count are compared; either one differing resets the model. The new
// values are stored between begin and end, so a view never sees a count it was not told of.
bool CItemListModel::Sync() {
    if (box_.ItemsRevision() == revision_ && box_.Count() == count_) return false;
    beginResetModel();
    count_ = box_.Count();
    revision_ = box_.ItemsRevision();
    endResetModel();
    return true;
}

int CItemListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

// The row is checked against the box as well as the reported count: the box may have lost items
// since the last Sync, and a view painting in between must not ask for one that is gone.
QVariant CItemListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count_ || index.row() >= box_.Count()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return QString::fromStdString(box_.ItemText(index.row()));
}

// ---------------------------------------------------------------- text lines

void CTextLinesModel::SetText(std::string_view text) {
    beginResetModel();
    // The copy goes into the memory the last text had, when it fits and is not far too big.
    if (text.size() < text_.capacity() / 2) std::string().swap(text_);
    text_.assign(text);
    // One pass counts the lines and keeps where every kStride-th one begins; a line
    // shown is found from the nearest kept start.
    marks_.clear();
    // A line feed ends a line and does not start another: "a\nb" and "a\nb\n" both give 2 lines,
    // and an empty text gives 0.
    lines_ = 0;
    const char* const begin = text_.data();
    const char* const end = begin + text_.size();
    for (const char* at = begin; at < end; ++lines_) {
        if (lines_ % kStride == 0) marks_.push_back(static_cast<size_t>(at - begin));
        const void* found = std::memchr(at, '\n', static_cast<size_t>(end - at));
        at = found ? static_cast<const char*>(found) + 1 : end;
    }
    endResetModel();
}

int CTextLinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_);
}

QVariant CTextLinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount()) return {};
    const size_t row = static_cast<size_t>(index.row());
    const char* const text = text_.data();
    const size_t size = text_.size();
    size_t begin = marks_[row / kStride];
    for (size_t skip = row % kStride; skip > 0; --skip)
        begin = static_cast<size_t>(static_cast<const char*>(std::memchr(text + begin, '\n', size - begin)) - text) + 1;
    // Only the last line may have no line feed, and then it runs to the end of the text.
    const void* found = std::memchr(text + begin, '\n', size - begin);
    size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - text) : size;
    while (end > begin && text[end - 1] == '\r') --end;
    return QString::fromUtf8(text + begin, static_cast<qsizetype>(end - begin));
}

}  // namespace pulsebook::desktop
