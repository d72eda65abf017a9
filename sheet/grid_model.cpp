// The grid model: structure, cells with their row and cell data, columns, the
// selection and its text form, colours, the views' notifications, the error
// type and list strings. Rows live in one vector, each row holding only the
// cells that were ever written (the rest read as empty), so growing a grid by
// thousands of rows costs one resize and a load that appends rows stays linear.
#include "sheet/grid.h"

#include <algorithm>

#include "core/name_list.h"
#include "sheet/grid_internal.h"

namespace pulsebook {

namespace {

const std::string kEmpty;
const std::any kNoObject;

}  // namespace

CGridError::CGridError(Status status, const std::string& operation, const std::string& detail)
    : std::runtime_error(std::string(Interface()) + "::" + operation + ": " + detail + " (" + StatusName(status) + ")"),
      status_(status),
      operation_(operation) {}

std::vector<CListItem> ParseListString(std::string_view list) {
    std::vector<CListItem> items;
    if (list == kButtonList) return items;
    std::vector<std::string_view> pieces = SplitAtBars(list);
    if (pieces.back().empty()) pieces.pop_back();  // a closing "|" (or no text at all) opens no item
    items.reserve(pieces.size());
    for (const std::string_view item : pieces) {
        const size_t tab = item.find('\t');
        if (tab == std::string_view::npos)
            items.push_back({std::string(item), {}});
        else
            items.push_back({std::string(item.substr(0, tab)), std::string(item.substr(tab + 1))});
    }
    return items;
}

// ---------------------------------------------------------------- basics

CGrid::CGrid(int id) : CControl(ControlKind::Grid, id), rows_(2), columns_(2), life_(std::make_shared<char>(0)) {
    topRow_ = fixedRows_;
    leftCol_ = fixedCols_;
    FixCurrent();
}

CGrid::~CGrid() { life_.reset(); }

void CGrid::AddObserver(IGridObserver* observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void CGrid::RemoveObserver(IGridObserver* observer) { std::erase(observers_, observer); }

void CGrid::Notify(const CGridChange& change) {
    if (!redraw_ || observers_.empty()) return;
    const auto observers = observers_;  // an observer may remove itself
    for (IGridObserver* o : observers) o->GridChanged(*this, change);
}

void CGrid::NotifyBefore(const CGridChange& change) {
    if (!redraw_ || observers_.empty()) return;
    const auto observers = observers_;
    for (IGridObserver* o : observers) o->GridAboutToChange(*this, change);
}

void CGrid::NotifyCells(int row1, int col1, int row2, int col2) {
    Notify({CGridChange::Kind::Cells, row1, row2, col1, col2, 0});
}

void CGrid::CheckRow(const char* op, int row) const {
    if (row < 0 || row >= Rows())
        throw CGridError(Status::InvalidArgument, op, "row " + std::to_string(row) + " out of 0.." +
                                                          std::to_string(Rows() - 1));
}

void CGrid::CheckCol(const char* op, int col) const {
    if (col < 0 || col >= Cols())
        throw CGridError(Status::InvalidArgument, op, "column " + std::to_string(col) + " out of 0.." +
                                                          std::to_string(Cols() - 1));
}

void CGrid::CheckCell(const char* op, int row, int col) const {
    CheckRow(op, row);
    CheckCol(op, col);
}

CGrid::Cell& CGrid::MutableCell(int row, int col) {
    auto& cells = rows_[static_cast<size_t>(row)].cells;
    if (cells.size() <= static_cast<size_t>(col)) cells.resize(static_cast<size_t>(col) + 1);
    return cells[static_cast<size_t>(col)];
}

const CGrid::Cell* CGrid::FindCell(int row, int col) const {
    const auto& cells = rows_[static_cast<size_t>(row)].cells;
    return static_cast<size_t>(col) < cells.size() ? &cells[static_cast<size_t>(col)] : nullptr;
}

CGrid::CellExtra& CGrid::Extra(int row, int col) {
    Cell& cell = MutableCell(row, col);
    if (!cell.extra) cell.extra = std::make_unique<CellExtra>();
    return *cell.extra;
}

// ---------------------------------------------------------------- structure

void CGrid::SetRows(int rows) {
    if (rows < fixedRows_)
        throw CGridError(Status::InvalidArgument, "SetRows",
                         std::to_string(rows) + " rows, fewer than the " + std::to_string(fixedRows_) + " fixed rows");
    const int old = Rows();
    if (rows == old) return;
    using K = CGridChange::Kind;
    const CGridChange change = rows > old ? CGridChange{K::RowsInserted, old, rows - 1, 0, 0, 0}
                                          : CGridChange{K::RowsRemoved, rows, old - 1, 0, 0, 0};
    if (editor_.open && editor_.row >= rows) CancelEdit();
    NotifyBefore(change);
    rows_.resize(static_cast<size_t>(rows));
    pressRow_ = -1;
    FixCurrent();
    Notify(change);
    Notify({CGridChange::Kind::Current});
}

void CGrid::SetCols(int cols) {
    if (cols < fixedCols_)
        throw CGridError(Status::InvalidArgument, "SetCols",
                         std::to_string(cols) + " columns, fewer than the " + std::to_string(fixedCols_) +
                             " fixed columns");
    const int old = Cols();
    if (cols == old) return;
    using K = CGridChange::Kind;
    const CGridChange change = cols > old ? CGridChange{K::ColumnsInserted, old, cols - 1, 0, 0, 0}
                                          : CGridChange{K::ColumnsRemoved, cols, old - 1, 0, 0, 0};
    if (editor_.open && editor_.col >= cols) CancelEdit();
    NotifyBefore(change);
    columns_.resize(static_cast<size_t>(cols));
    if (cols < old)
        for (Row& r : rows_)
            if (r.cells.size() > static_cast<size_t>(cols)) r.cells.resize(static_cast<size_t>(cols));
    pressCol_ = -1;
    FixCurrent();
    Notify(change);
    Notify({CGridChange::Kind::Current});
}

void CGrid::SetFixedRows(int n) {
    if (n < 0 || n > Rows())
        throw CGridError(Status::InvalidArgument, "SetFixedRows",
                         std::to_string(n) + " fixed rows of " + std::to_string(Rows()));
    fixedRows_ = n;
    CloseEditorIfGone();
    FixCurrent();
    Notify({CGridChange::Kind::Layout});
    Notify({CGridChange::Kind::Current});
}

void CGrid::SetFixedCols(int n) {
    if (n < 0 || n > Cols())
        throw CGridError(Status::InvalidArgument, "SetFixedCols",
                         std::to_string(n) + " fixed columns of " + std::to_string(Cols()));
    fixedCols_ = n;
    CloseEditorIfGone();
    FixCurrent();
    Notify({CGridChange::Kind::Layout});
    Notify({CGridChange::Kind::Current});
}

void CGrid::RemoveRow(int row) {
    CheckRow("RemoveRow", row);
    if (row < fixedRows_) throw CGridError(Status::InvalidArgument, "RemoveRow", "row " + std::to_string(row) + " is a header row");
    const CGridChange change{CGridChange::Kind::RowsRemoved, row, row, 0, 0, 0};
    CancelEdit();
    NotifyBefore(change);
    rows_.erase(rows_.begin() + row);
    if (curRow_ > row) --curRow_;
    pressRow_ = -1;
    FixCurrent();
    Notify(change);
    Notify({CGridChange::Kind::Current});
}

void CGrid::InsertRow(const std::string& col0Text, int position) {
    if (position < fixedRows_ || position > Rows())
        throw CGridError(Status::InvalidArgument, "InsertRow",
                         "position " + std::to_string(position) + " out of " + std::to_string(fixedRows_) + ".." +
                             std::to_string(Rows()));
    if (!col0Text.empty() && Cols() == 0) throw CGridError(Status::InvalidArgument, "InsertRow", "no column for the text");
    const CGridChange change{CGridChange::Kind::RowsInserted, position, position, 0, 0, 0};
    CancelEdit();
    NotifyBefore(change);
    Row row;
    if (!col0Text.empty()) {
        row.cells.resize(1);
        row.cells[0].text = col0Text;
    }
    rows_.insert(rows_.begin() + position, std::move(row));
    if (curRow_ >= position) ++curRow_;
    pressRow_ = -1;
    FixCurrent();
    Notify(change);
    Notify({CGridChange::Kind::Current});
}

void CGrid::MoveColumn(int col, int position) {
    CheckCol("MoveColumn", col);
    CheckCol("MoveColumn", position);
    if (col == position) return;
    const CGridChange change{CGridChange::Kind::ColumnMoved, col, col, 0, 0, position};
    CancelEdit();
    NotifyBefore(change);
    const auto lo = static_cast<size_t>(std::min(col, position));
    const auto hi = static_cast<size_t>(std::max(col, position));
    auto rotate = [&](auto& v) {
        if (col < position)
            std::rotate(v.begin() + col, v.begin() + col + 1, v.begin() + position + 1);
        else
            std::rotate(v.begin() + position, v.begin() + col, v.begin() + col + 1);
    };
    rotate(columns_);
    for (Row& r : rows_) {
        if (r.cells.size() <= lo) continue;  // nothing written in the moving range
        if (r.cells.size() <= hi) r.cells.resize(hi + 1);
        rotate(r.cells);
    }
    pressCol_ = -1;
    Notify(change);
}

void CGrid::FixCurrent() {
    if (Rows() <= fixedRows_ || Cols() <= fixedCols_) {
        curRow_ = curCol_ = -1;
        selection_ = {-1, -1, -1, -1};
    } else {
        curRow_ = std::clamp(curRow_, fixedRows_, Rows() - 1);
        curCol_ = std::clamp(curCol_, fixedCols_, Cols() - 1);
        if (!IsCell(selection_.row1, selection_.col1) || !IsCell(selection_.row2, selection_.col2))
            selection_ = {curRow_, curCol_, curRow_, curCol_};
    }
    topRow_ = std::clamp(topRow_, fixedRows_, std::max(fixedRows_, Rows() - 1));
    leftCol_ = std::clamp(leftCol_, fixedCols_, std::max(fixedCols_, Cols() - 1));
}

// ---------------------------------------------------------------- cells

const std::string& CGrid::Text(int row, int col) const {
    CheckCell("Text", row, col);
    const Cell* cell = FindCell(row, col);
    return cell ? cell->text : kEmpty;
}

void CGrid::SetText(int row, int col, std::string text) {
    CheckCell("SetText", row, col);
    StoreText(row, col, std::move(text));
}

bool CGrid::StoreText(int row, int col, std::string text) {
    if (editor_.open && editor_.row == row && editor_.col == col && editor_.text != text) {
        editor_.text = text;
        Notify({CGridChange::Kind::Editor});
    }
    const Cell* cell = FindCell(row, col);
    if ((cell ? cell->text : kEmpty) == text) return true;
    MutableCell(row, col).text = std::move(text);
    NotifyCells(row, col, row, col);
    return Fire([&](IGridEvents& e) { e.CellChanged(*this, row, col); });
}

int CGrid::FindRow(const std::string& text, int col, int fromRow) const {
    CheckCol("FindRow", col);
    for (int r = fromRow < 0 ? fixedRows_ : fromRow; r < Rows(); ++r) {
        const Cell* cell = FindCell(r, col);
        if ((cell ? cell->text : kEmpty) == text) return r;
    }
    return -1;
}

long CGrid::RowData(int row) const {
    CheckRow("RowData", row);
    const auto& extra = rows_[static_cast<size_t>(row)].extra;
    return extra ? extra->data : 0;
}

void CGrid::SetRowData(int row, long data) {
    CheckRow("SetRowData", row);
    RowExtraOf(row).data = data;
}

long CGrid::CellData(int row, int col) const {
    CheckCell("CellData", row, col);
    const Cell* cell = FindCell(row, col);
    return cell && cell->extra ? cell->extra->data : 0;
}

void CGrid::SetCellData(int row, int col, long data) {
    CheckCell("SetCellData", row, col);
    Extra(row, col).data = data;
}

CGrid::RowExtra& CGrid::RowExtraOf(int row) {
    auto& extra = rows_[static_cast<size_t>(row)].extra;
    if (!extra) extra = std::make_unique<RowExtra>();
    return *extra;
}

const std::any& CGrid::CellObject(int row, int col) const {
    CheckCell("CellObject", row, col);
    const Cell* cell = FindCell(row, col);
    return cell && cell->extra ? cell->extra->object : kNoObject;
}

void CGrid::SetCellObject(int row, int col, std::any object) {
    CheckCell("SetCellObject", row, col);
    Extra(row, col).object = std::move(object);
}

std::any& CGrid::MutableCellObject(int row, int col) {
    CheckCell("CellObject", row, col);
    return Extra(row, col).object;
}

void CGrid::SetColumnCheckBox(int col, bool checkBox) {
    CheckCol("SetColumnCheckBox", col);
    columns_[static_cast<size_t>(col)].checkBox = checkBox;
    Notify({CGridChange::Kind::Layout});
}

bool CGrid::IsColumnCheckBox(int col) const {
    CheckCol("IsColumnCheckBox", col);
    return columns_[static_cast<size_t>(col)].checkBox;
}

int CGrid::CellCheck(int row, int col) const {
    CheckCell("CellCheck", row, col);
    const Cell* cell = FindCell(row, col);
    if (cell && cell->extra && cell->extra->check != kCheckNone) return cell->extra->check;
    // A box that was never ticked reads as clear.
    return columns_[static_cast<size_t>(col)].checkBox && row >= fixedRows_ ? kCheckClear : kCheckNone;
}

void CGrid::SetCellCheck(int row, int col, int value) {
    CheckCell("SetCellCheck", row, col);
    if (value != kCheckNone && value != kCheckTicked && value != kCheckClear)
        throw CGridError(Status::InvalidArgument, "SetCellCheck", "check value " + std::to_string(value));
    if (CellCheck(row, col) == value) return;
    Extra(row, col).check = value;
    NotifyCells(row, col, row, col);
    Fire([&](IGridEvents& e) { e.CellChanged(*this, row, col); });
}

// ---------------------------------------------------------------- columns

void CGrid::SetColumnKey(int col, std::string key) {
    CheckCol("SetColumnKey", col);
    columns_[static_cast<size_t>(col)].key = std::move(key);
}

const std::string& CGrid::ColumnKey(int col) const {
    CheckCol("ColumnKey", col);
    return columns_[static_cast<size_t>(col)].key;
}

int CGrid::FindColumnKey(const std::string& key) const {
    for (int c = 0; c < Cols(); ++c)
        if (columns_[static_cast<size_t>(c)].key == key) return c;
    return -1;
}

void CGrid::SetColumnWidth(int col, int twips) {
    CheckCol("SetColumnWidth", col);
    if (twips < 0) throw CGridError(Status::InvalidArgument, "SetColumnWidth", "width " + std::to_string(twips));
    columns_[static_cast<size_t>(col)].width = twips;
    Notify({CGridChange::Kind::Layout});
}

int CGrid::ColumnWidth(int col) const {
    CheckCol("ColumnWidth", col);
    return columns_[static_cast<size_t>(col)].width;
}

void CGrid::SetColumnAlignment(int col, Align align) {
    CheckCol("SetColumnAlignment", col);
    columns_[static_cast<size_t>(col)].align = align;
    Notify({CGridChange::Kind::Layout});
}

Align CGrid::ColumnAlignment(int col) const {
    CheckCol("ColumnAlignment", col);
    return columns_[static_cast<size_t>(col)].align;
}

void CGrid::SetColumnList(int col, std::string list) {
    CheckCol("SetColumnList", col);
    columns_[static_cast<size_t>(col)].list = std::move(list);
    Notify({CGridChange::Kind::Layout});
}

const std::string& CGrid::ColumnList(int col) const {
    CheckCol("ColumnList", col);
    return columns_[static_cast<size_t>(col)].list;
}

void CGrid::SetOwnerDraw(int col, OwnerDraw draw) {
    CheckCol("SetOwnerDraw", col);
    columns_[static_cast<size_t>(col)].draw = std::move(draw);
    Notify({CGridChange::Kind::Layout});
}

bool CGrid::IsOwnerDrawn(int col) const {
    CheckCol("IsOwnerDrawn", col);
    return static_cast<bool>(columns_[static_cast<size_t>(col)].draw);
}

std::optional<CCellLook> CGrid::CellLook(int row, int col) const {
    CheckCell("CellLook", row, col);
    const auto& draw = columns_[static_cast<size_t>(col)].draw;
    if (!draw) return std::nullopt;
    return draw(row, col);
}

// ---------------------------------------------------------------- selection

void CGrid::SelectRange(int row1, int col1, int row2, int col2) {
    CheckCell("SelectRange", row1, col1);
    CheckCell("SelectRange", row2, col2);
    selection_ = {std::min(row1, row2), std::min(col1, col2), std::max(row1, row2), std::max(col1, col2)};
    Notify({CGridChange::Kind::Current});
}

void CGrid::ClearSelection() {
    const CGridRange s = selection_;
    if (!IsCell(s.row1, s.col1) || !IsCell(s.row2, s.col2)) return;
    for (int r = s.row1; r <= s.row2; ++r) {
        auto& cells = rows_[static_cast<size_t>(r)].cells;
        for (int c = s.col1; c <= s.col2 && static_cast<size_t>(c) < cells.size(); ++c)
            cells[static_cast<size_t>(c)].text.clear();
    }
    if (editor_.open && s.Contains(editor_.row, editor_.col)) editor_.text.clear();
    NotifyCells(s.row1, s.col1, s.row2, s.col2);
}

std::string CGrid::SelectionText() const {
    const CGridRange s = selection_;
    std::string out;
    if (!IsCell(s.row1, s.col1) || !IsCell(s.row2, s.col2)) return out;
    for (int r = s.row1; r <= s.row2; ++r) {
        for (int c = s.col1; c <= s.col2; ++c) {
            if (c > s.col1) out += '\t';
            const Cell* cell = FindCell(r, c);
            if (cell) out += cell->text;
        }
        out += "\r\n";
    }
    return out;
}

void CGrid::SetSelectionText(const std::string& text) {
    const CGridRange s = selection_;
    if (!IsCell(s.row1, s.col1) || !IsCell(s.row2, s.col2)) return;
    int r = s.row1;
    size_t pos = 0;
    while (pos < text.size() && r <= s.row2) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        size_t lineEnd = end;
        if (lineEnd > pos && text[lineEnd - 1] == '\r') --lineEnd;
        int c = s.col1;
        size_t field = pos;
        for (;;) {
            size_t tab = text.find('\t', field);
            if (tab == std::string::npos || tab > lineEnd) tab = lineEnd;
            if (c > s.col2) break;
            std::string value = text.substr(field, tab - field);
            if (editor_.open && editor_.row == r && editor_.col == c) editor_.text = value;
            const Cell* cell = FindCell(r, c);
            if ((cell ? cell->text : kEmpty) != value) MutableCell(r, c).text = std::move(value);
            ++c;
            if (tab == lineEnd) break;
            field = tab + 1;
        }
        ++r;
        pos = end + 1;
    }
    NotifyCells(s.row1, s.col1, s.row2, s.col2);
}

// ---------------------------------------------------------------- look

void CGrid::SetRedraw(bool on) {
    if (on == redraw_) return;
    if (!on) {
        NotifyBefore({CGridChange::Kind::Reset});
        redraw_ = false;
    } else {
        redraw_ = true;
        Notify({CGridChange::Kind::Reset});
    }
}

void CGrid::SetColors(CColor back, CColor fore) {
    back_ = back;
    fore_ = fore;
    Notify({CGridChange::Kind::Look});
}

void CGrid::SetCellBackColor(int row, int col, CColor color) {
    CheckCell("SetCellBackColor", row, col);
    Extra(row, col).back = color;
    NotifyCells(row, col, row, col);
}

void CGrid::RedrawCell(int row, int col) {
    CheckCell("RedrawCell", row, col);
    NotifyCells(row, col, row, col);
}

void CGrid::SetCellForeColor(int row, int col, CColor color) {
    CheckCell("SetCellForeColor", row, col);
    Extra(row, col).fore = color;
    NotifyCells(row, col, row, col);
}

CColor CGrid::CellBackColor(int row, int col) const {
    CheckCell("CellBackColor", row, col);
    const Cell* cell = FindCell(row, col);
    return cell && cell->extra ? cell->extra->back : CColor{};
}

CColor CGrid::CellForeColor(int row, int col) const {
    CheckCell("CellForeColor", row, col);
    const Cell* cell = FindCell(row, col);
    return cell && cell->extra ? cell->extra->fore : CColor{};
}

}  // namespace pulsebook
