/*
 * Turns grid row numbers into cross-reference entries, and entries into texts when the grid asks
 * for them. FillGrid and ShowElemRefs only choose which entries show and pass their number to
 * ShowRows; the grid then calls CellText, which finds its entry through EntryIndex. m_bAll picks
 * the mapping: row - 1 directly, or the list in m_rows. Sorting rearranges the shared entries in
 * the first case and m_rows in the second, and locating uses the same mapping as the texts. m_rows
 * holds plain indexes, so it fits only the entry order it was collected from.
 */
#include "tables/crossrefgrid.h"
#include "extlib/gorlen/crossrefdata.h"
#include "extlib/gorlen/elemoperand.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgridmodel.h"
#include "platform/widgets/waitcursor.h"
#include "tables/tableenv.h"
#include <algorithm>

namespace {
constexpr UINT kXrefTitles = 62208;
constexpr UINT kXrefPosition = 62688;
constexpr UINT kXrefInnerLadder = 62689;
constexpr UINT kXrefNoPlace = 62863;

// A negative row and column mean that this half of the place is absent. With only one half present
// the short format serves for either; with both, the inner format names the SFC element first.
// Places count from 0 and show from 1: row 4, column 0 without an SFC part gives 5 and 1.
QString XrefPositionText(const CCrossRefInfo& e, const QString& format, const QString& innerFormat, const QString& noPlace)
{
    if (!e.HasPosition())
        return noPlace;
    if (e.m_nSFCRow < 0 && e.m_nSFCCol < 0)
        return g_FormatText(format, {QString::number(e.m_nRow + 1), QString::number(e.m_nCol + 1)});
    if (e.m_nRow < 0 && e.m_nCol < 0)
        return g_FormatText(format, {QString::number(e.m_nSFCRow + 1), QString::number(e.m_nSFCCol + 1)});
    return g_FormatText(innerFormat, {e.GetSFCName(), QString::number(e.m_nSFCRow + 1), QString::number(e.m_nSFCCol + 1),
                                      QString::number(e.m_nRow + 1), QString::number(e.m_nCol + 1)});
}
}  // namespace

CCrossRefGrid::CCrossRefGrid(CFlexGridModel& grid, CTableEnv& env) : CGridTable(grid, env) {}

CCrossRefGrid::~CCrossRefGrid()
{
    // The rows were the table's: dropping them first spares the grid making empty texts for
    // every one of them when the source goes.
    m_grid.SetRows(std::min(m_grid.Rows(), m_grid.FixedRows()));
    // The source captures this table, so the grid must not keep it once the table is gone.
    m_grid.SetTextSource({});
}

CCrossRefData* CCrossRefGrid::Data() const
{
    return m_env.CrossRef();
}

void CCrossRefGrid::InitialUpdate()
{
    SetUpGrid(kXrefTitles, emColCount);
    m_grid.SetEditable(CFlexGridModel::EditNone);
    static const int widths[] = {800, 1600, 1600, 1200};
    for (int c = 0; c < 4; ++c)
        m_grid.SetColWidth(c, widths[c]);
    m_grid.SetColWidth(emColHidden, 0);
    m_grid.SetColHidden(emColHidden, true);
    m_grid.SetTextSource([this](int row, int col) { return CellText(row, col); });
    if (m_bEmbedded)
        ClearRows();
    else
        FillGrid();
}

// Adds the header row to the number of entries: 0 entries leave one row. Rows above the grid's
// limit for a text source are cut off.
void CCrossRefGrid::ShowRows(int rows)
{
    m_strFormat = g_LoadString(kXrefPosition);
    m_strInnerFormat = g_LoadString(kXrefInnerLadder);
    m_strNoPosition = g_LoadString(kXrefNoPlace);
    // The grid keeps nothing for a row it asks the texts of, so every entry gets its row
    // whatever their number, and a table opened again makes no row array.
    m_grid.SetRows(std::min(rows, CFlexGridModel::kMaxSourceRows - 1) + 1);
    // Another choice of entries can have the same row count, so the grid must be told that its
    // texts changed.
    m_grid.TextSourceChanged();
}

void CCrossRefGrid::FillGrid()
{
    m_bAll = true;
    m_rows.clear();
    const CCrossRefData* data = Data();
    ShowRows(data ? int(data->Entries().size()) : 0);
}

void CCrossRefGrid::ShowElemRefs(const QStringList& names)
{
    m_bAll = false;
    m_rows.clear();
    if (const CCrossRefData* data = Data()) {
        // Names become text ids first, so the scan compares numbers instead of strings. A name
        // that no text matches is left out; if none matches, only the header remains.
        std::vector<quint32> ids;
        for (const QString& name : names)
            if (const quint32 id = data->FindText(name); id != CXrefTexts::npos)
                ids.push_back(id);
        const CXrefEntryList& entries = data->Entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (std::find(ids.begin(), ids.end(), entries[i].nElem) != ids.end())
                m_rows.push_back(int(i));
    }
    ShowRows(int(m_rows.size()));
}

int CCrossRefGrid::ClearRows()
{
    m_bAll = false;
    m_rows.clear();
    ShowRows(0);
    return 1;
}

// With m_rows = {4, 9}, row 2 gives entry 9 and row 3 gives -1; in the full table row 2 gives
// entry 1. The last check is against the entries as they are now, so an index beyond their end
// gives -1 instead of a read past it.
int CCrossRefGrid::EntryIndex(int row) const
{
    const CCrossRefData* data = Data();
    if (!data || row < 1)
        return -1;
    const int index = m_bAll ? row - 1 : (size_t(row - 1) < m_rows.size() ? m_rows[size_t(row - 1)] : -1);
    return index >= 0 && size_t(index) < data->Entries().size() ? index : -1;
}

std::optional<CCrossRefInfo> CCrossRefGrid::EntryAt(int row) const
{
    const int index = EntryIndex(row);
    if (index < 0)
        return std::nullopt;
    return Data()->EntryInfo(size_t(index));
}

QString CCrossRefGrid::CellText(int row, int col) const
{
    // The row number needs no entry, so it is answered before the lookup.
    if (col == emColNumber)
        return QStringLiteral(" %1 ").arg(row);
    const int index = EntryIndex(row);
    if (index < 0)
        return {};
    const CCrossRefData* data = Data();
    // The three text columns read ids from the entry itself; the fuller CCrossRefInfo is made only
    // for the position and hidden columns.
    const tagXrefEntry& e = data->Entries()[size_t(index)];
    switch (col) {
    case emColElement: return data->Text(e.nElem);
    case emColFile: return data->Text(e.nFile);
    case emColContext: return data->Text(e.nContext);
    case emColPosition: return XrefPositionText(data->EntryInfo(size_t(index)), m_strFormat, m_strInnerFormat, m_strNoPosition);
    case emColHidden: return HiddenText(data->EntryInfo(size_t(index)));
    default: return {};
    }
}

QString CCrossRefGrid::PositionText(const CCrossRefInfo& e)
{
    return XrefPositionText(e, g_LoadString(kXrefPosition), g_LoadString(kXrefInnerLadder), g_LoadString(kXrefNoPlace));
}

QString CCrossRefGrid::HiddenText(const CCrossRefInfo& e)
{
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(e.m_nSFCRow + 1)
        .arg(e.m_nSFCCol + 1)
        .arg(e.m_nRow + 1)
        .arg(e.m_nCol + 1)
        .arg(e.GetSFCName());
}

// Asks only whether the row has an entry. One without a position passes here, and LocateEntry then
// returns false for it.
bool CCrossRefGrid::CanLocate() const
{
    return m_grid.Row() > 0 && EntryIndex(m_grid.Row()) >= 0;
}

bool CCrossRefGrid::LocateCurrent()
{
    return LocateEntry(m_grid.Row());
}

bool CCrossRefGrid::LocateEntry(int row)
{
    const std::optional<CCrossRefInfo> e = EntryAt(row);
    if (!e || !e->HasPosition())
        return false;
    return m_env.OpenProgramAt(e->GetFileName(), e->m_nRow, e->m_nCol, e->m_nSFCRow, e->m_nSFCCol);
}

// Sorts by the element, file or context column; other columns leave the order alone. Texts are
// compared once per distinct text rather than per entry, which keeps a sort of very many entries
// cheap.
void CCrossRefGrid::SortByColumn(int col)
{
    CCrossRefData* data = Data();
    if (!data || col == emColPosition || col <= emColNumber || col >= emColHidden)
        return;
    const CXrefEntryList& entries = data->Entries();
    std::vector<int> order;
    if (m_bAll) {
        order.resize(entries.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
    } else {
        order = m_rows;
    }
    const auto textOf = [col](const tagXrefEntry& e) {
        return col == emColElement ? e.nElem : col == emColFile ? e.nFile : e.nContext;
    };
    // The distinct texts of the column are put in order once; the entries then sort by the rank
    // of their text. Equal texts keep the entries' order (a stable sort), as before.
    std::vector<quint32> distinct;
    // Indexed by text id and grown to the highest id met; rank below uses the same indexing.
    std::vector<char> used;
    for (int i : order) {
        const quint32 t = textOf(entries[size_t(i)]);
        if (t >= used.size())
            used.resize(size_t(t) + 1, 0);
        if (!used[t]) {
            used[t] = 1;
            distinct.push_back(t);
        }
    }
    // The element column sorts by the element's key (D2 before D10), the others generically.
    std::vector<QString> keys(col == emColElement ? used.size() : 0);
    for (quint32 t : distinct)
        if (col == emColElement) {
            keys[t] = data->Text(t);
            g_MakeElemSortKey(keys[t]);
        }
    // keys is empty unless the element column is sorted, so only that branch may index it.
    const auto compare = [&](quint32 a, quint32 b) {
        if (col == emColElement)
            return keys[a] < keys[b] ? -1 : keys[b] < keys[a] ? 1 : 0;
        return CFlexGridModel::CompareGenericTexts(data->Text(a), data->Text(b));
    };
    std::sort(distinct.begin(), distinct.end(), [&](quint32 a, quint32 b) { return compare(a, b) < 0; });
    // Texts that compare equal share a rank.
    std::vector<quint32> rank(used.size(), 0);
    quint32 r = 0;
    for (size_t k = 0; k < distinct.size(); ++k) {
        if (k > 0 && compare(distinct[k - 1], distinct[k]) != 0)
            ++r;
        rank[distinct[k]] = r;
    }
    // A counting sort by rank: stable, and one pass over the entries.
    const bool ascending = m_bSortAscending;
    const size_t ranks = distinct.size();
    std::vector<size_t> start(ranks + 1, 0);
    // Descending order flips the rank instead of reversing the result, so entries with equal texts
    // still keep their order. When texts share a rank, some of the buckets simply stay empty.
    const auto bucket = [&](int i) {
        const quint32 k = rank[textOf(entries[size_t(i)])];
        return ascending ? k : quint32(ranks - 1 - k);
    };
    // Counts go one place up, so that the sums below turn start[k] into the first position of
    // bucket k. Entries 0, 1, 2 in buckets 0, 1, 0 give {0, 2, 1}, then {0, 2, 3}: entries 0 and 2
    // take places 0 and 1, entry 1 takes place 2.
    for (int i : order)
        ++start[bucket(i) + 1];
    for (size_t k = 0; k < ranks; ++k)
        start[k + 1] += start[k];
    std::vector<int> sorted(order.size());
    for (int i : order)
        sorted[start[bucket(i)]++] = i;
    order = std::move(sorted);
    if (m_bAll)
        data->Reorder(order);  // the sort order becomes the order of the entries
    else
        m_rows = order;
    m_grid.TextSourceChanged();
}

void CCrossRefGrid::SelectForContextMenu(int row, int col)
{
    // A click on the header or outside the cells leaves the current cell as it was.
    if (row > 0 && m_grid.IsValidCell(row, col))
        SelectCell(row, col);
}

void CCrossRefGrid::OnMouseDown(int button, int, int, int)
{
    if (button == 1 && m_grid.MouseRow() == 0 && m_grid.MouseCol() > 0)
        SortOnHeader(m_grid.MouseCol());
}

void CCrossRefGrid::OnDblClick()
{
    if (m_grid.MouseRow() > 0)
        LocateEntry(m_grid.MouseRow());
}

void CCrossRefGrid::OnKeyDown(int& key, int shift)
{
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && shift == 0 && m_grid.Row() > 0) {
        // The result is not looked at: Enter is cleared even when the row has no place to open.
        LocateCurrent();
        key = 0;
    }
}
