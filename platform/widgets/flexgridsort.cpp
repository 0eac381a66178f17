// Sorting, merging and the table-model face of the flex grid model.
#include "platform/widgets/flexgridmodel.h"
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <algorithm>

// ---- Sorting -------------------------------------------------------------------------------------

namespace {
// Cuts a comparison result down to -1, 0 or 1. CompareRows negates these values for the descending
// orders, and negating the smallest int would overflow.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }
}

// Two numbers compare by value, so "9" comes before "10"; two texts compare without regard to
// case. An empty text does not parse as a number and so ranks with the texts. The descending order
// negates the whole result, which puts texts ahead of numbers there.
int CFlexGridModel::CompareGenericTexts(const QString& a, const QString& b)
{
    bool okA = false, okB = false;
    const double da = a.toDouble(&okA), db = b.toDouble(&okB);
    if (okA && okB)
        return da < db ? -1 : da > db ? 1 : 0;
    if (okA != okB)
        return okA ? -1 : 1;   // numbers before texts
    return Sign(a.compare(b, Qt::CaseInsensitive));
}

namespace {
int CompareNumeric(const QString& a, const QString& b)
{
    const double da = a.toDouble(), db = b.toDouble();
    return da < db ? -1 : da > db ? 1 : 0;
}
}

// Goes through the key columns from c1 to c2 and lets the first difference decide. A result of 0
// means the rows tie in all of them, and the stable sort in SetSort then keeps their present
// order.
int CFlexGridModel::CompareRows(const RowInfo& a, const RowInfo& b, int aIndex, int bIndex, int sort, int c1, int c2) const
{
    // The handler gets row numbers instead of texts and decides alone; c1 and c2 play no part.
    // Without a handler each pair ties and the order stays as it is.
    if (sort == SortCustom) {
        int result = 0;
        if (Events.Compare)
            Events.Compare(aIndex, bIndex, result);
        return Sign(result);
    }
    for (int c = c1; c <= c2; ++c) {
        const QString& x = a.texts[size_t(c)];
        const QString& y = b.texts[size_t(c)];
        int r = 0;
        switch (sort) {
        case SortGenericAscending: r = CompareGenericTexts(x, y); break;
        case SortGenericDescending: r = -CompareGenericTexts(x, y); break;
        case SortNumericAscending: r = CompareNumeric(x, y); break;
        case SortNumericDescending: r = -CompareNumeric(x, y); break;
        case SortStringNoCaseAscending: r = Sign(x.compare(y, Qt::CaseInsensitive)); break;
        case SortStringNoCaseDescending: r = -Sign(x.compare(y, Qt::CaseInsensitive)); break;
        case SortStringAscending: r = Sign(x.compare(y, Qt::CaseSensitive)); break;
        case SortStringDescending: r = -Sign(x.compare(y, Qt::CaseSensitive)); break;
        default: r = 0;
        }
        if (r)
            return r;
    }
    return 0;
}

// Sorts the rows spanned by the selection, with its columns as keys, leftmost first. Either end of
// the selection may be the current cell: with m_row 5 and m_rowSel 2, rows 2 to 5 are sorted. An
// unknown order, no current cell or a text source leaves the grid alone.
void CFlexGridModel::SetSort(int sort)
{
    if (sort <= SortNone || sort > SortCustom || m_row < 0 || m_col < 0 || m_textSource)
        return;
    // The open edit is tied to a row number, so it has to end before rows move. If the commit
    // fails, the sort is not done.
    if (m_editing && !CommitEdit())
        return;
    int r1, c1, r2, c2;
    // Fixed rows stay in place: with one fixed row and a selection from row 0 to 4, only rows 1 to
    // 4 take part.
    r1 = std::max(std::min(m_row, m_rowSel), m_fixedRows);
    r2 = std::max(m_row, m_rowSel);
    c1 = std::min(m_col, m_colSel);
    c2 = std::max(m_col, m_colSel);
    if (r2 <= r1)
        return;
    // The comparison works on the original row numbers, so the custom handler can read the
    // grid as it stands; the rows are moved once the order is known.
    std::vector<int> order;
    for (int r = r1; r <= r2; ++r)
        order.push_back(r);
    // Only the row numbers are sorted here; m_rows stays untouched until the order is final.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return CompareRows(m_rows[size_t(a)], m_rows[size_t(b)], a, b, sort, c1, c2) < 0;
    });
    // Qt requires this signal before the rows change and layoutChanged after, so that attached
    // views can follow the new order.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<RowInfo> moved;
    moved.reserve(order.size());
    // The rows pass through a second vector because writing them straight back would overwrite
    // rows not yet moved. With r1 = 1 and the order 3, 1, 2, old row 3 becomes row 1. Whole rows
    // move, not just the key columns.
    for (int r : order)
        moved.push_back(std::move(m_rows[size_t(r)]));
    for (size_t i = 0; i < moved.size(); ++i)
        m_rows[size_t(r1) + i] = std::move(moved[i]);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit LayoutPropertiesChanged();
}

// ---- Merging -------------------------------------------------------------------------------------

bool CFlexGridModel::CanMerge(int row, int col) const
{
    if (m_mergeCells == MergeNever)
        return false;
    if (m_mergeCells == MergeFixedOnly && !IsFixedCell(row, col))
        return false;
    // Blank cells never merge, otherwise neighbouring empty cells would join into one.
    return !TextMatrix(row, col).isEmpty();
}

// Scans from the top left, row by row. Each cell not yet covered may start a range, which grows
// either right or down, so a range is one row high or one column wide. Ranges never overlap, and
// single cells are not listed.
std::vector<CFlexGridModel::Range> CFlexGridModel::MergedRanges() const
{
    std::vector<Range> out;
    if (m_mergeCells == MergeNever || Rows() == 0 || Cols() == 0)
        return out;
    // One flag per cell, stored row after row: with 4 columns, cell (2, 1) is entry 9.
    std::vector<char> covered(size_t(Rows()) * size_t(Cols()), 0);
    auto cov = [&](int r, int c) -> char& { return covered[size_t(r) * size_t(Cols()) + size_t(c)]; };
    // Compares with the cell that starts the range, for which the loop has already checked
    // CanMerge; only the second cell is checked here.
    auto same = [&](int r1, int c1, int r2, int c2) {
        return CanMerge(r2, c2) && !cov(r2, c2) && TextMatrix(r1, c1) == TextMatrix(r2, c2);
    };
    for (int r = 0; r < Rows(); ++r)
        for (int c = 0; c < Cols(); ++c) {
            if (cov(r, c) || !CanMerge(r, c))
                continue;
            int c2 = c, r2 = r;
            if (MergeRow(r))
                while (c2 + 1 < Cols() && same(r, c, r, c2 + 1))
                    ++c2;
            // Growing down is tried only if the range did not grow right. If (1, 1), (1, 2) and
            // (2, 1) hold the same text and both directions are allowed, the first two merge and
            // (2, 1) starts afresh.
            if (c2 == c && m_cols[size_t(c)].merge)
                while (r2 + 1 < Rows() && same(r, c, r2 + 1, c))
                    ++r2;
            if (r2 == r && c2 == c)
                continue;
            for (int rr = r; rr <= r2; ++rr)
                for (int cc = c; cc <= c2; ++cc)
                    cov(rr, cc) = 1;
            out.push_back({r, c, r2, c2});
        }
    return out;
}

// Works out the ranges of the whole grid on each call, so for many cells it is cheaper to call
// MergedRanges once and search its result. A cell outside them comes back as a range of its own.
CFlexGridModel::Range CFlexGridModel::MergedRange(int row, int col) const
{
    for (const Range& m : MergedRanges())
        if (row >= m.row1 && row <= m.row2 && col >= m.col1 && col <= m.col2)
            return m;
    return {row, col, row, col};
}

// ---- QAbstractTableModel -------------------------------------------------------------------------

int CFlexGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Rows(); }
int CFlexGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Cols(); }

// The cell's own alignment wins, then the column's fixed alignment for fixed cells, then the
// column's alignment. A negative value in the first two means not set.
int CFlexGridModel::EffectiveAlignment(int row, int col) const
{
    const int own = CellAlignment(row, col);
    if (own >= 0)
        return own;
    if (IsFixedCell(row, col) && FixedAlignment(col) >= 0)
        return FixedAlignment(col);
    return ColAlignment(col);
}

// Apart from AlignGeneral, the value must be 0 to 8: the quotient by 3 picks the horizontal part,
// the remainder the vertical one. So 5 gives h[1] and v[2], centred at the bottom.
static Qt::Alignment QtAlignment(int align, const QString& text)
{
    if (align == CFlexGridModel::AlignGeneral) {
        bool number = false;
        text.trimmed().toDouble(&number);
        return Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft);
    }
    const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    const Qt::Alignment v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return h[align / 3] | v[align % 3];
}

QVariant CFlexGridModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row(), col = index.column();
    if (!IsValidCell(row, col))
        return {};
    // May be null for a cell without properties, so each role tests it before use.
    const CellProps* p = Props(row, col);
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(row, col);
    case Qt::EditRole:
        return TextMatrix(row, col);
    case Qt::ToolTipRole:
        return p && !p->tip.isEmpty() ? QVariant(p->tip) : QVariant();
    case Qt::ForegroundRole:
        if (p && p->fore.isValid())
            return p->fore;
        return {};
    case Qt::BackgroundRole:
        if (p && p->back.isValid())
            return p->back;
        if (IsFixedCell(row, col) && m_backColorFixed.isValid())
            return m_backColorFixed;
        return {};
    case Qt::FontRole:
        // Without any of these styles no font is returned, and the view draws the cell in its own.
        if (p && (p->bold || p->italic || p->underline || p->strike)) {
            QFont f;
            if (!m_fontName.isEmpty())
                f.setFamily(m_fontName);
            f.setBold(p->bold);
            f.setItalic(p->italic);
            f.setUnderline(p->underline);
            f.setStrikeOut(p->strike);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        // The stored text, not the displayed one, decides whether AlignGeneral treats the cell as
        // a number.
        return QVariant::fromValue(QtAlignment(EffectiveAlignment(row, col), TextMatrix(row, col)));
    case Qt::CheckStateRole:
        if (p && p->checked != NoCheckbox)
            return p->checked == Checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DecorationRole:
        return p ? p->picture : QVariant();
    case FixedRole:
        return IsFixedCell(row, col);
    case ComboListRole:
        return ColComboList(col);
    case CellDataRole:
        return p ? p->data : QVariant();
    default:
        return {};
    }
}

// Writes from a view go through the edit protocol: the editor commits through CommitEdit and a
// check-box click through ToggleCheck, so the events fire as for any other edit.
bool CFlexGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int row = index.row(), col = index.column();
    // ToggleCheck can only flip the state, so it is called just when the wanted state differs from
    // the present one; otherwise the write counts as done and no event fires.
    if (role == Qt::CheckStateRole)
        return (value.toInt() == Qt::Checked) != (CellChecked(row, col) == Checked) ? ToggleCheck(row, col) : true;
    // A text is taken only for the cell whose edit is open; for others nothing is written and the
    // view gets false.
    if (role == Qt::EditRole && m_editing && row == m_editRow && col == m_editCol) {
        SetEditText(value.toString());
        return CommitEdit();
    }
    return false;
}

Qt::ItemFlags CFlexGridModel::flags(const QModelIndex& index) const
{
    const int row = index.row(), col = index.column();
    if (!IsValidCell(row, col))
        return Qt::NoItemFlags;
    // Fixed cells are enabled but can be neither selected nor edited through a view.
    if (IsFixedCell(row, col))
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable != EditNone) {
        f |= Qt::ItemIsEditable;
        if (CellChecked(row, col) != NoCheckbox)
            f |= Qt::ItemIsUserCheckable;
    }
    return f;
}
