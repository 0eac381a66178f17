/*
 * Holds the shape, texts, formatting and combo lists of a grid behind a Qt table model. Row
 * records sit in the vector m_rows or, for rows past its end when a text source supplies the
 * texts, in the sparse map m_plainRows. Reads go through RowAt, which may find no record, and
 * writes through MutableRowAt, which creates one. Changing the number of rows or columns first
 * ends an edit whose cell would vanish or move, then alters the data between Qt's begin and end
 * calls, and last clamps the cursor and emits LayoutPropertiesChanged.
 */
#include "platform/widgets/flexgridmodel.h"
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <atomic>

// ---- Combo lists ----------------------------------------------------------------------------------

CFlexComboList CFlexComboList::Parse(const QString& list)
{
    // A list is either "..." alone or items separated by bars, with a leading bar making it
    // editable. "|#1;Low|#2;High" gives an editable list of two items with the numbers 1 and 2.
    CFlexComboList out;
    // Splitting an empty string would yield one empty item, so it is caught here.
    if (list.isEmpty())
        return out;
    if (list == QLatin1String("...")) {
        out.ellipsis = true;
        return out;
    }
    QStringView rest(list);
    // Only one bar is taken off. A second one stands for an empty first item, so "||A" yields ""
    // and "A".
    if (rest.startsWith(u'|')) {
        out.editable = true;
        rest = rest.mid(1);
    }
    for (QStringView piece : rest.split(u'|')) {
        Item item;
        if (piece.startsWith(u'#')) {
            const qsizetype semi = piece.indexOf(u';');
            bool ok = false;
            // At least one character must stand between # and the semicolon. In "#12;Red" the
            // semicolon is at 3, so two characters are read as 12 and the text is "Red". "#;Red"
            // and "#x;Red" fall through and stay plain text, # included.
            const qint64 value = semi > 1 ? piece.mid(1, semi - 1).toLongLong(&ok) : 0;
            if (ok) {
                item.hasData = true;
                item.data = value;
                item.text = piece.mid(semi + 1).toString();
                out.items.push_back(std::move(item));
                continue;
            }
        }
        item.text = piece.toString();
        out.items.push_back(std::move(item));
    }
    return out;
}

bool CFlexComboList::IsTranslated() const
{
    // One numbered item is enough to make the whole list translated; an empty list is not.
    return std::any_of(items.begin(), items.end(), [](const Item& i) { return i.hasData; });
}

int CFlexComboList::FindText(const QString& text) const
{
    // The comparison is exact and case-sensitive, and the first of several equal texts wins.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].text == text)
            return int(i);
    return -1;
}

int CFlexComboList::FindData(qint64 data) const
{
    // Items without a number are skipped, so their data field cannot produce a match. The first of
    // several equal numbers wins.
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].hasData && items[i].data == data)
            return int(i);
    return -1;
}

QStringList CFlexComboList::Texts() const
{
    QStringList out;
    for (const Item& i : items)
        out << i.text;
    return out;
}

// ---- Shape ----------------------------------------------------------------------------------------


CFlexGridModel::CFlexGridModel(QObject* parent) : QAbstractTableModel(parent)
{
    // A new grid has 50 rows and 10 columns. The row count is held apart from the size of m_rows
    // because rows fed by a text source may have no record.
    m_cols.resize(10);
    m_rows.resize(50);
    m_nRows = 50;
    // A sized texts vector marks a row that keeps its own texts; an empty one lets TextMatrix ask
    // the source.
    for (RowInfo& r : m_rows)
        r.texts.resize(m_cols.size());
}

CFlexGridModel::~CFlexGridModel() = default;

const CFlexGridModel::RowInfo* CFlexGridModel::RowAt(int row) const
{
    // A negative row becomes a huge unsigned value, so it fails this test and goes to the map
    // lookup instead of indexing the vector.
    if (size_t(row) < m_rows.size())
        return &m_rows[size_t(row)];
    const auto it = m_plainRows.find(row);
    return it == m_plainRows.end() ? nullptr : &it->second;
}

CFlexGridModel::RowInfo& CFlexGridModel::MutableRowAt(int row)
{
    if (size_t(row) < m_rows.size())
        return m_rows[size_t(row)];
    // Creates the record if there is none, so callers check the row range first; a stray key would
    // otherwise stay in the map.
    return m_plainRows[row];
}

bool CFlexGridModel::SetRows(int rows)
{
    // Counts out of range are refused, not clamped, and leave the grid as it was.
    if (rows < 0 || rows > (m_textSource ? kMaxSourceRows : kMaxRows))
        return false;
    const int old = Rows();
    if (rows == old)
        return true;
    // Ended while the row still exists; the text typed so far is not stored.
    if (m_editing && m_editRow >= rows)
        EndEdit(true);
    if (rows > old) {
        // Qt takes inclusive bounds: growing from 50 to 53 rows announces 50 to 52. The count may
        // change only after this call.
        beginInsertRows({}, old, rows - 1);
        m_nRows = rows;
        // With a text source the new rows are plain: nothing is kept for them.
        if (!m_textSource) {
            m_rows.resize(size_t(rows));
            for (int r = old; r < rows; ++r)
                m_rows[size_t(r)].texts.resize(m_cols.size());
        }
        endInsertRows();
    } else {
        beginRemoveRows({}, rows, old - 1);
        m_nRows = rows;
        // With a text source the vector may already be shorter than the new count, and a plain
        // resize would then create records.
        if (m_rows.size() > size_t(rows))
            m_rows.resize(size_t(rows));
        // Dropped so that rows added again later do not inherit old heights, flags or cell
        // properties.
        m_plainRows.erase(m_plainRows.lower_bound(rows), m_plainRows.end());
        endRemoveRows();
    }
    // Must precede ClampCursor, which takes m_fixedRows as the first scrollable row.
    if (m_fixedRows > rows)
        m_fixedRows = rows;
    ClampCursor();
    emit LayoutPropertiesChanged();
    return true;
}

bool CFlexGridModel::SetCols(int cols)
{
    if (cols < 0 || cols > kMaxCols)
        return false;
    const int old = Cols();
    if (cols == old)
        return true;
    // Ended while the column still exists, as SetRows does for a row.
    if (m_editing && m_editCol >= cols)
        EndEdit(true);
    if (cols > old)
        beginInsertColumns({}, old, cols - 1);
    else
        beginRemoveColumns({}, cols, old - 1);
    m_cols.resize(size_t(cols));
    // With a source, empty texts must stay empty: sizing them would make the row count as kept and
    // hide the source.
    auto fit = [&](RowInfo& r) {
        if (!r.texts.empty() || !m_textSource)
            r.texts.resize(size_t(cols));
        // Properties of removed columns go too, so that columns added later start without them. An
        // emptied map is freed, since a null pointer is how a row without cell properties is told.
        if (r.props && cols < old) {
            r.props->erase(r.props->lower_bound(cols), r.props->end());
            if (r.props->empty())
                r.props.reset();
        }
    };
    for (RowInfo& r : m_rows)
        fit(r);
    for (auto& [row, r] : m_plainRows)
        fit(r);
    if (cols > old)
        endInsertColumns();
    else
        endRemoveColumns();
    if (m_fixedCols > cols)
        m_fixedCols = cols;
    ClampCursor();
    emit LayoutPropertiesChanged();
    return true;
}

void CFlexGridModel::SetFixedRows(int n)
{
    // A grid scrolled to its first row stays so: with fewer fixed rows the first scrollable one
    // is an earlier row, which must not open out of view.
    const bool atTop = m_topRow <= m_fixedRows;
    // All rows may be fixed; ClampCursor then sets the cursor row to -1.
    m_fixedRows = std::clamp(n, 0, Rows());
    // With one fixed row and the top row at 1, setting 0 fixed rows moves the top row to 0.
    if (atTop)
        m_topRow = m_fixedRows;
    ClampCursor();
    emit LayoutPropertiesChanged();
    // The whole grid is reported because DisplayText translates combo values only outside the
    // fixed cells, so shown texts may change. An empty grid has no corners to report.
    if (Rows() && Cols())
        emit dataChanged(index(0, 0), index(Rows() - 1, Cols() - 1));
}

void CFlexGridModel::SetFixedCols(int n)
{
    // Has to be read before m_fixedCols changes, as the comparison is with the old border.
    const bool atLeft = m_leftCol <= m_fixedCols;
    m_fixedCols = std::clamp(n, 0, Cols());
    if (atLeft)
        m_leftCol = m_fixedCols;
    ClampCursor();
    emit LayoutPropertiesChanged();
    if (Rows() && Cols())
        emit dataChanged(index(0, 0), index(Rows() - 1, Cols() - 1));
}

// The cursor stays inside the scrollable cells; -1 where there are none.
void CFlexGridModel::ClampCursor()
{
    // Remembered so that the signal goes out only when one of the four values differs at the end.
    const int oldRow = m_row, oldCol = m_col, oldRowSel = m_rowSel, oldColSel = m_colSel;
    // With 5 rows and 1 fixed, row 9 becomes 4. The test for scrollable rows also keeps the lower
    // bound of std::clamp from passing the upper one.
    auto clampRow = [&](int r) { return Rows() > m_fixedRows ? std::clamp(r, m_fixedRows, Rows() - 1) : -1; };
    auto clampCol = [&](int c) { return Cols() > m_fixedCols ? std::clamp(c, m_fixedCols, Cols() - 1) : -1; };
    // A missing cursor returns at the first scrollable row once there is one.
    m_row = clampRow(m_row < 0 ? m_fixedRows : m_row);
    m_col = clampCol(m_col < 0 ? m_fixedCols : m_col);
    // The selection end follows the cursor when it had no place of its own, and is -1 whenever the
    // cursor is.
    m_rowSel = m_row < 0 ? -1 : clampRow(m_rowSel < 0 ? m_row : m_rowSel);
    m_colSel = m_col < 0 ? -1 : clampCol(m_colSel < 0 ? m_col : m_colSel);
    // Falls back to the first scrollable row, or to 0 in an empty grid. TopRowChanged is not
    // emitted; the methods here that call this emit LayoutPropertiesChanged instead.
    if (m_topRow >= Rows() || m_topRow < m_fixedRows)
        m_topRow = std::max(0, std::min(m_fixedRows, Rows() - 1));
    if (m_leftCol >= Cols() || m_leftCol < m_fixedCols)
        m_leftCol = std::max(0, std::min(m_fixedCols, Cols() - 1));
    if (oldRow != m_row || oldCol != m_col || oldRowSel != m_rowSel || oldColSel != m_colSel)
        emit CursorChanged();
}

// ---- Texts -----------------------------------------------------------------------------------------

QString CFlexGridModel::TextMatrix(int row, int col) const
{
    if (!IsValidCell(row, col))
        return {};
    const RowInfo* r = RowAt(row);
    // A kept text wins over the source even when it is empty.
    if (r && size_t(col) < r->texts.size())
        return r->texts[size_t(col)];
    return m_textSource ? m_textSource(row, col) : QString();
}

bool CFlexGridModel::SetTextMatrix(int row, int col, const QString& text)
{
    if (!IsValidCell(row, col))
        return false;
    const RowInfo* kept = RowAt(row);
    // Scrollable rows fed by the source are read-only. Fixed rows may still be written, so
    // headings work alongside a source.
    if (!kept || kept->texts.empty()) {
        if (m_textSource && row >= m_fixedRows)
            return false;
    }
    std::vector<QString>& texts = MutableRowAt(row).texts;
    // The first write to such a row makes it a kept row: its other cells now read as empty instead
    // of coming from the source.
    if (texts.empty())
        texts.resize(m_cols.size());
    QString& cell = texts[size_t(col)];
    // Writing the same text succeeds without a signal.
    if (cell == text)
        return true;
    cell = text;
    CellChanged(row, col, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QString CFlexGridModel::DisplayText(int row, int col) const
{
    const QString text = TextMatrix(row, col);
    // Headings are shown as stored, so a title "2" is not turned into a list item. The column test
    // also guards the index into m_cols below.
    if (col < 0 || col >= Cols() || IsFixedCell(row, col))
        return text;
    const CFlexComboList* combo = m_cols[size_t(col)].combo.get();
    if (combo && combo->IsTranslated()) {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        // Text that is no number, or a number not in the list, is shown unchanged.
        const int i = ok ? combo->FindData(v) : -1;
        if (i >= 0)
            return combo->items[size_t(i)].text;
    }
    return text;
}

void CFlexGridModel::SetColumnTitles(const QString& titles)
{
    if (titles.isEmpty())
        return;
    // The number of pieces sets the number of columns: "A|B|C" leaves exactly three, and further
    // columns are removed with their contents.
    const QStringList pieces = titles.split(u'|');
    SetCols(int(pieces.size()));
    if (Rows() == 0)
        SetRows(1);
    // Titles go to row 0, whether or not it is fixed.
    for (int i = 0; i < pieces.size(); ++i)
        SetTextMatrix(0, i, pieces[i]);
}

void CFlexGridModel::SetRowTexts(int row, const QString& texts)
{
    const QStringList pieces = texts.split(u'|');
    // Surplus pieces are dropped, and cells without a piece keep their text.
    for (int i = 0; i < pieces.size() && i < Cols(); ++i)
        SetTextMatrix(row, i, pieces[i]);
}

bool CFlexGridModel::AddItem(const QString& item, int index)
{
    if (index == -1)
        index = Rows();
    // A row cannot be added among the fixed ones, nor while a source is set, since the source is
    // asked by row number.
    if (index < m_fixedRows || index > Rows() || Rows() >= kMaxRows || m_textSource)
        return false;
    // A row at or below the new one moves down, and m_editRow is not adjusted, so the edit ends
    // first.
    if (m_editing && m_editRow >= index)
        EndEdit(true);
    RowInfo row;
    row.texts.resize(m_cols.size());
    const QStringList pieces = item.split(u'\t');
    // Surplus fields are dropped; columns without a field stay empty.
    for (int i = 0; i < pieces.size() && i < Cols(); ++i)
        row.texts[size_t(i)] = pieces[i];
    beginInsertRows({}, index, index);
    // Without a source each row has its record in the vector, so index is a valid position, the
    // end included.
    m_rows.insert(m_rows.begin() + index, std::move(row));
    ++m_nRows;
    endInsertRows();
    // Keeps the cursor on the same content: with the cursor on row 4, an insertion at 3 moves it
    // to 5.
    if (m_row >= index && m_row >= 0) {
        ++m_row;
        if (m_rowSel >= index)
            ++m_rowSel;
    }
    ClampCursor();
    emit LayoutPropertiesChanged();
    return true;
}

void CFlexGridModel::SetTextSource(TextSource source)
{
    if (m_editing)
        EndEdit(true);
    beginResetModel();
    m_textSource = std::move(source);
    if (!m_textSource) {
        // Every row keeps its texts again.
        const size_t kept = m_rows.size();
        // The vector grows to the full count first, so that records from the map have a slot.
        // Moving them in keeps heights, flags and cell properties.
        m_rows.resize(size_t(Rows()));
        for (auto& [r, info] : m_plainRows)
            if (size_t(r) >= kept && r < Rows())
                m_rows[size_t(r)] = std::move(info);
        m_plainRows.clear();
    }
    // Fixed rows are passed over because they keep their texts with or without a source.
    for (int r = m_fixedRows; r < int(m_rows.size()); ++r) {
        std::vector<QString>& texts = m_rows[size_t(r)].texts;
        // Swapping with an empty vector frees the memory, which clear() need not do, and leaves
        // the row marked as fed by the source.
        if (m_textSource)
            std::vector<QString>().swap(texts);
        else
            texts.resize(m_cols.size());
    }
    endResetModel();
    emit LayoutPropertiesChanged();
}

void CFlexGridModel::TextSourceChanged()
{
    // For new texts behind the same row count; the grid cannot tell which cells differ, so it
    // reports them all.
    if (Rows() > 0 && Cols() > 0)
        emit dataChanged(index(0, 0), index(Rows() - 1, Cols() - 1), {Qt::DisplayRole, Qt::EditRole});
}

bool CFlexGridModel::RemoveItem(int row)
{
    if (row < m_fixedRows || row >= Rows())
        return false;
    if (m_editing && m_editRow >= row)
        EndEdit(true);
    beginRemoveRows({}, row, row);
    // The record is in one place or the other; erasing a key that the map lacks does nothing.
    if (size_t(row) < m_rows.size())
        m_rows.erase(m_rows.begin() + row);
    else
        m_plainRows.erase(row);
    // The plain rows below move up with the rest.
    for (auto it = m_plainRows.upper_bound(row); it != m_plainRows.end();) {
        // A map key cannot be changed in place, so the node is taken out and put back. Ascending
        // order keeps the target free: after removing 60, key 61 becomes 60, then 62 becomes 61.
        // The iterator advances before its node leaves the map.
        auto node = m_plainRows.extract(it++);
        node.key() -= 1;
        m_plainRows.insert(std::move(node));
    }
    --m_nRows;
    endRemoveRows();
    // A cursor on the removed row keeps its number and so lands on the next row; ClampCursor
    // corrects it when the last row went.
    if (m_row > row)
        --m_row;
    if (m_rowSel > row)
        --m_rowSel;
    ClampCursor();
    emit LayoutPropertiesChanged();
    return true;
}

void CFlexGridModel::Clear(EClearWhere where, EClearWhat what)
{
    int r1 = 0, c1 = 0, r2 = Rows() - 1, c2 = Cols() - 1;
    if (where == ClearScrollable) {
        r1 = m_fixedRows;
        c1 = m_fixedCols;
    } else if (where == ClearSelection) {
        // Without a cursor there is no selection, and nothing is cleared.
        if (!GetSelection(r1, c1, r2, c2))
            return;
    }
    // An empty grid, or one with only fixed rows, gives an empty range that has no corners to
    // report.
    if (r1 > r2 || c1 > c2)
        return;
    auto clearRow = [&](RowInfo& row) {
        for (int c = c1; c <= c2; ++c) {
            // Rows fed by the source have no texts here, so their size is checked; the source
            // itself is not touched.
            if (what != ClearFormatting && size_t(c) < row.texts.size())
                row.texts[size_t(c)].clear();
            if (what != ClearText && row.props)
                row.props->erase(c);
        }
        if (row.props && row.props->empty())
            row.props.reset();
    };
    // Plain rows have nothing to clear.
    for (int r = r1; r <= r2 && size_t(r) < m_rows.size(); ++r)
        clearRow(m_rows[size_t(r)]);
    // Goes through existing records only, so the cost depends on their number and not on the size
    // of the range.
    for (auto it = m_plainRows.lower_bound(r1); it != m_plainRows.end() && it->first <= r2; ++it)
        clearRow(it->second);
    emit dataChanged(index(r1, c1), index(r2, c2));
}

int CFlexGridModel::FindRow(const QString& item, int startRow, int col, bool caseSensitive, bool fullMatch) const
{
    // A negative start means the first scrollable row, so headings are searched only when asked
    // for.
    if (startRow < 0)
        startRow = m_fixedRows;
    if (col >= Cols())
        return -1;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int r = startRow; r < Rows(); ++r) {
        // A negative column searches the data attached to the rows instead of a cell text.
        const QString text = col < 0 ? RowData(r).toString() : TextMatrix(r, col);
        // A partial match has to be at the start: without case sensitivity "ab" finds "Abc" but
        // not "cab". An empty item then matches the first row searched.
        if (fullMatch ? text.compare(item, cs) == 0 : text.startsWith(item, cs))
            return r;
    }
    return -1;
}

// ---- Columns and rows --------------------------------------------------------------------------------

#define COL_GET(expr, dflt) \
    if (col < 0 || col >= Cols()) return dflt; \
    return m_cols[size_t(col)].expr
// A row without a record answers like one out of range, so reading a property never creates a
// record.
#define ROW_GET(expr, dflt) \
    const RowInfo* info = row < 0 || row >= Rows() ? nullptr : RowAt(row); \
    return info ? info->expr : dflt

int CFlexGridModel::ColWidth(int col) const { COL_GET(width, -1); }
int CFlexGridModel::RowHeight(int row) const { ROW_GET(height, -1); }
int CFlexGridModel::ColAlignment(int col) const { COL_GET(align, AlignGeneral); }
int CFlexGridModel::FixedAlignment(int col) const { COL_GET(fixedAlign, -1); }
bool CFlexGridModel::ColHidden(int col) const { COL_GET(hidden, false); }
bool CFlexGridModel::RowHidden(int row) const { ROW_GET(hidden, false); }
QString CFlexGridModel::ColComboList(int col) const { COL_GET(comboList, QString()); }
QVariant CFlexGridModel::ColData(int col) const { COL_GET(data, QVariant()); }
QVariant CFlexGridModel::RowData(int row) const
{
    const RowInfo* info = row < 0 || row >= Rows() ? nullptr : RowAt(row);
    if (!info || !info->data)
        return {};
    return *info->data;
}
int CFlexGridModel::ColSort(int col) const { COL_GET(sort, SortNone); }
int CFlexGridModel::ColEditMaxLength(int col) const { COL_GET(maxLength, 0); }
bool CFlexGridModel::MergeRow(int row) const { ROW_GET(merge, false); }
bool CFlexGridModel::MergeCol(int col) const { COL_GET(merge, false); }
bool CFlexGridModel::IsSelected(int row) const { ROW_GET(selected, false); }

void CFlexGridModel::SetColWidth(int col, int twips)
{
    if (col < 0 || col >= Cols())
        return;
    // Everything below -1 is stored as -1, which ColWidth also returns for a column that does not
    // exist.
    m_cols[size_t(col)].width = twips < -1 ? -1 : twips;
    emit LayoutPropertiesChanged();
}

void CFlexGridModel::SetRowHeight(int row, int twips)
{
    if (row < 0 || row >= Rows())
        return;
    MutableRowAt(row).height = twips < -1 ? -1 : twips;
    emit LayoutPropertiesChanged();
}

void CFlexGridModel::SetColAlignment(int col, int align)
{
    if (col < 0 || col >= Cols() || align < AlignLeftTop || align > AlignGeneral)
        return;
    m_cols[size_t(col)].align = align;
    if (Rows())
        emit dataChanged(index(0, col), index(Rows() - 1, col), {Qt::TextAlignmentRole});
}

void CFlexGridModel::SetFixedAlignment(int col, int align)
{
    // Unlike SetColAlignment this accepts -1, the value FixedAlignment also gives for an unknown
    // column.
    if (col < 0 || col >= Cols() || align < -1 || align > AlignGeneral)
        return;
    m_cols[size_t(col)].fixedAlign = align;
    if (Rows())
        emit dataChanged(index(0, col), index(Rows() - 1, col), {Qt::TextAlignmentRole});
}

void CFlexGridModel::SetColHidden(int col, bool hidden)
{
    if (col < 0 || col >= Cols())
        return;
    m_cols[size_t(col)].hidden = hidden;
    emit LayoutPropertiesChanged();
}

void CFlexGridModel::SetRowHidden(int row, bool hidden)
{
    if (row < 0 || row >= Rows())
        return;
    MutableRowAt(row).hidden = hidden;
    emit LayoutPropertiesChanged();
}

void CFlexGridModel::SetColComboList(int col, const QString& list)
{
    if (col < 0 || col >= Cols())
        return;
    ColInfo& c = m_cols[size_t(col)];
    c.comboList = list;
    // Parsed once here rather than on each paint or edit. An empty list leaves a null pointer,
    // which DisplayText, EditCell and CommitEdit test for.
    c.combo = list.isEmpty() ? nullptr : std::make_unique<CFlexComboList>(CFlexComboList::Parse(list));
    // The stored texts stay the same, but their translation may change, hence the display role for
    // the whole column.
    if (Rows())
        emit dataChanged(index(0, col), index(Rows() - 1, col), {Qt::DisplayRole, ComboListRole});
}

void CFlexGridModel::SetColData(int col, const QVariant& data)
{
    if (col >= 0 && col < Cols())
        m_cols[size_t(col)].data = data;
}

void CFlexGridModel::SetRowData(int row, const QVariant& data)
{
    // Invalid data removes what was attached. A row without a record is skipped then, so clearing
    // creates none.
    if (row >= 0 && row < Rows() && (data.isValid() || RowAt(row)))
        MutableRowAt(row).data = data.isValid() ? std::make_unique<QVariant>(data) : nullptr;
}

void CFlexGridModel::SetColSort(int col, int sort)
{
    if (col >= 0 && col < Cols())
        m_cols[size_t(col)].sort = sort;
}

void CFlexGridModel::SetColEditMaxLength(int col, int length)
{
    // A negative length becomes 0, which EffectiveEditMaxLength takes as no limit of the column's
    // own.
    if (col >= 0 && col < Cols())
        m_cols[size_t(col)].maxLength = std::max(0, length);
}

void CFlexGridModel::SetMergeRow(int row, bool merge)
{
    if (row < 0 || row >= Rows())
        return;
    MutableRowAt(row).merge = merge;
    emit LayoutPropertiesChanged();
}

void CFlexGridModel::SetMergeCol(int col, bool merge)
{
    if (col < 0 || col >= Cols())
        return;
    m_cols[size_t(col)].merge = merge;
    emit LayoutPropertiesChanged();
}

void CFlexGridModel::SetIsSelected(int row, bool selected)
{
    // Returning early for an unchanged flag also avoids creating records when rows that were never
    // selected are deselected.
    if (row < 0 || row >= Rows() || IsSelected(row) == selected)
        return;
    MutableRowAt(row).selected = selected;
    if (Cols())
        emit dataChanged(index(row, 0), index(row, Cols() - 1), {Qt::BackgroundRole});
}

// ---- Cells ----------------------------------------------------------------------------------------

const CFlexGridModel::CellProps* CFlexGridModel::Props(int row, int col) const
{
    if (!IsValidCell(row, col))
        return nullptr;
    const RowInfo* info = RowAt(row);
    if (!info || !info->props)
        return nullptr;
    const auto& props = info->props;
    auto it = props->find(col);
    return it == props->end() ? nullptr : &it->second;
}

CFlexGridModel::CellProps* CFlexGridModel::MutableProps(int row, int col)
{
    if (!IsValidCell(row, col))
        return nullptr;
    // Creates the row record, the map and the cell entry as needed. The pointer stays valid while
    // other cells are added, since std::map does not move its entries.
    auto& props = MutableRowAt(row).props;
    if (!props)
        props = std::make_unique<std::map<int, CellProps>>();
    return &(*props)[col];
}

void CFlexGridModel::CellChanged(int row, int col, const QList<int>& roles)
{
    const QModelIndex i = index(row, col);
    emit dataChanged(i, i, roles);
}

// Declares a variable and returns, so it has to be the last thing in a function or in a block of
// its own.
#define CELL_GET(field, dflt)                    \
    const CellProps* p = Props(row, col);       \
    return p ? p->field : dflt
// A cell without properties of its own that is given the default value keeps none: tables of
// tens of thousands of rows clear the marks of every cell they fill.
#define CELL_SET(field, value, role)                  \
    if (!Props(row, col) && CellProps().field == (value)) \
        return;                                       \
    if (CellProps* p = MutableProps(row, col)) {      \
        p->field = value;                             \
        CellChanged(row, col, {role});                \
    }

QColor CFlexGridModel::CellForeColor(int row, int col) const { CELL_GET(fore, QColor()); }
QColor CFlexGridModel::CellBackColor(int row, int col) const { CELL_GET(back, QColor()); }
bool CFlexGridModel::CellFontBold(int row, int col) const { CELL_GET(bold, false); }
bool CFlexGridModel::CellFontUnderline(int row, int col) const { CELL_GET(underline, false); }
QString CFlexGridModel::CellToolTip(int row, int col) const { CELL_GET(tip, QString()); }
void CFlexGridModel::SetCellToolTip(int row, int col, const QString& tip)
{
    // No cell properties are made just to hold no tip.
    if (tip.isEmpty() && !Props(row, col))
        return;
    CELL_SET(tip, tip, Qt::ToolTipRole)
}
int CFlexGridModel::CellChecked(int row, int col) const { CELL_GET(checked, int(NoCheckbox)); }
int CFlexGridModel::CellAlignment(int row, int col) const { CELL_GET(align, -1); }
QVariant CFlexGridModel::CellData(int row, int col) const { CELL_GET(data, QVariant()); }
QVariant CFlexGridModel::CellPicture(int row, int col) const { CELL_GET(picture, QVariant()); }

void CFlexGridModel::SetCellForeColor(int row, int col, const QColor& c) { CELL_SET(fore, c, Qt::ForegroundRole) }
void CFlexGridModel::SetCellBackColor(int row, int col, const QColor& c) { CELL_SET(back, c, Qt::BackgroundRole) }
void CFlexGridModel::SetCellFontBold(int row, int col, bool on) { CELL_SET(bold, on, Qt::FontRole) }
void CFlexGridModel::SetCellFontUnderline(int row, int col, bool on) { CELL_SET(underline, on, Qt::FontRole) }
void CFlexGridModel::SetCellData(int row, int col, const QVariant& d) { CELL_SET(data, d, CellDataRole) }
void CFlexGridModel::SetCellPicture(int row, int col, const QVariant& pic) { CELL_SET(picture, pic, Qt::DecorationRole) }

void CFlexGridModel::SetCellChecked(int row, int col, int check)
{
    if (check < NoCheckbox || check > Unchecked)
        return;
    CELL_SET(checked, check, Qt::CheckStateRole)
}

void CFlexGridModel::SetCellAlignment(int row, int col, int align)
{
    // -1 is allowed because it is what CellAlignment returns for a cell without properties.
    if (align < -1 || align > AlignGeneral)
        return;
    CELL_SET(align, align, Qt::TextAlignmentRole)
}

static QColor ToColor(const QVariant& v)
{
    // canConvert alone would also accept a string that names a color; the type test lets only a
    // real QColor through.
    if (v.canConvert<QColor>() && v.metaType().id() == QMetaType::QColor)
        return v.value<QColor>();
    bool ok = false;
    // Any other value must read as an unsigned number; if it does not, the result is an invalid
    // QColor.
    const quint32 rgb = v.toUInt(&ok);
    return ok ? CFlexGridModel::ColorFromRgb(rgb) : QColor();
}

QVariant CFlexGridModel::Cell(int prop, int row, int col) const
{
    switch (prop) {
    case PropText: return TextMatrix(row, col);
    case PropAlignment: return CellAlignment(row, col);
    case PropPicture: return CellPicture(row, col);
    case PropChecked: return CellChecked(row, col);
    case PropBackColor: return CellBackColor(row, col);
    case PropForeColor: return CellForeColor(row, col);
    case PropFontBold: return CellFontBold(row, col);
    // The braces give the variable declared by the macro its own scope, as a second one follows
    // below.
    case PropFontItalic: { CELL_GET(italic, false); }
    case PropFontUnderline: return CellFontUnderline(row, col);
    case PropFontStrikethru: { CELL_GET(strike, false); }
    case PropData: return CellData(row, col);
    default: return {};
    }
}

void CFlexGridModel::SetCell(int prop, int row1, int col1, int row2, int col2, const QVariant& value)
{
    // A negative second corner means the row or column of the first. Corners may come in any
    // order: rows 5 and 3 with columns 2 and -1 cover rows 3 to 5 of column 2.
    if (row2 < 0) row2 = row1;
    if (col2 < 0) col2 = col1;
    if (row2 < row1) std::swap(row1, row2);
    if (col2 < col1) std::swap(col1, col2);
    // Clamped after the corners are ordered, so a range wholly outside the grid leaves the loops
    // with nothing to do.
    row1 = std::max(row1, 0);
    col1 = std::max(col1, 0);
    row2 = std::min(row2, Rows() - 1);
    col2 = std::min(col2, Cols() - 1);
    for (int row = row1; row <= row2; ++row)
        for (int col = col1; col <= col2; ++col) {
            switch (prop) {
            case PropText: SetTextMatrix(row, col, value.toString()); break;
            case PropAlignment: SetCellAlignment(row, col, value.toInt()); break;
            case PropPicture: SetCellPicture(row, col, value); break;
            case PropChecked: SetCellChecked(row, col, value.toInt()); break;
            case PropBackColor: SetCellBackColor(row, col, ToColor(value)); break;
            case PropForeColor: SetCellForeColor(row, col, ToColor(value)); break;
            case PropFontBold: SetCellFontBold(row, col, value.toBool()); break;
            case PropFontItalic: CELL_SET(italic, value.toBool(), Qt::FontRole) break;
            case PropFontUnderline: SetCellFontUnderline(row, col, value.toBool()); break;
            case PropFontStrikethru: CELL_SET(strike, value.toBool(), Qt::FontRole) break;
            case PropData: SetCellData(row, col, value); break;
            default: return;
            }
        }
}

// ---- Grid settings ----------------------------------------------------------------------------------

void CFlexGridModel::SetSelectionMode(int mode)
{
    // Cursor and selection end stay as they are; GetSelection applies the mode each time it is
    // asked, so the new mode takes effect at once.
    m_selectionMode = mode;
    emit AppearanceChanged();
}

void CFlexGridModel::SetMergeCells(int mode)
{
    m_mergeCells = mode;
    emit LayoutPropertiesChanged();
}

void CFlexGridModel::SetExtendLastCol(bool on)
{
    m_extendLastCol = on;
    emit LayoutPropertiesChanged();
}

void CFlexGridModel::SetRedraw(bool on)
{
    // Repeating the current state sends no signal. The flag does not hold back the other signals
    // of the methods here.
    if (m_redraw == on)
        return;
    m_redraw = on;
    emit RedrawChanged(on);
}
