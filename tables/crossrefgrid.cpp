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

void CCrossRefGrid::ShowRows(int rows)
{
    m_strFormat = g_LoadString(kXrefPosition);
    m_strInnerFormat = g_LoadString(kXrefInnerLadder);
    m_strNoPosition = g_LoadString(kXrefNoPlace);
    // The grid's own limit bounds what one table shows.
    m_grid.SetRows(std::min(rows, CFlexGridModel::kMaxRows - 1) + 1);
    m_grid.TextSourceChanged();
}

void CCrossRefGrid::FillGrid()
{
    m_bAll = true;
    m_rows.clear();
    const CCrossRefData* data = Data();
    ShowRows(data ? int(data->GetCrossRefArray().size()) : 0);
}

void CCrossRefGrid::ShowElemRefs(const QStringList& names)
{
    m_bAll = false;
    m_rows.clear();
    if (const CCrossRefData* data = Data()) {
        const std::vector<CCrossRefInfo>& entries = data->GetCrossRefArray();
        for (size_t i = 0; i < entries.size(); ++i)
            if (names.contains(entries[i].GetElemName()))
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

int CCrossRefGrid::EntryIndex(int row) const
{
    const CCrossRefData* data = Data();
    if (!data || row < 1)
        return -1;
    const int index = m_bAll ? row - 1 : (size_t(row - 1) < m_rows.size() ? m_rows[size_t(row - 1)] : -1);
    return index >= 0 && size_t(index) < data->GetCrossRefArray().size() ? index : -1;
}

const CCrossRefInfo* CCrossRefGrid::EntryAt(int row) const
{
    const int index = EntryIndex(row);
    return index >= 0 ? &Data()->GetCrossRefArray()[size_t(index)] : nullptr;
}

QString CCrossRefGrid::CellText(int row, int col) const
{
    if (col == emColNumber)
        return QStringLiteral(" %1 ").arg(row);
    const CCrossRefInfo* e = EntryAt(row);
    if (!e)
        return {};
    switch (col) {
    case emColElement: return e->GetElemName();
    case emColFile: return e->GetFileName();
    case emColContext: return e->GetConText();
    case emColPosition: return XrefPositionText(*e, m_strFormat, m_strInnerFormat, m_strNoPosition);
    case emColHidden: return HiddenText(*e);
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

bool CCrossRefGrid::CanLocate() const
{
    return m_grid.Row() > 0 && EntryAt(m_grid.Row());
}

bool CCrossRefGrid::LocateCurrent()
{
    return LocateEntry(m_grid.Row());
}

bool CCrossRefGrid::LocateEntry(int row)
{
    const CCrossRefInfo* e = EntryAt(row);
    if (!e || !e->HasPosition())
        return false;
    return m_env.OpenProgramAt(e->GetFileName(), e->m_nRow, e->m_nCol, e->m_nSFCRow, e->m_nSFCCol);
}

void CCrossRefGrid::SortByColumn(int col)
{
    CCrossRefData* data = Data();
    if (!data || col == emColPosition || col <= emColNumber || col >= emColHidden)
        return;
    const std::vector<CCrossRefInfo>& entries = data->GetCrossRefArray();
    std::vector<int> order;
    if (m_bAll) {
        order.resize(entries.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
    } else {
        order = m_rows;
    }
    const auto text = [&](int i) -> const QString& {
        const CCrossRefInfo& e = entries[size_t(i)];
        return col == emColElement ? e.GetElemName() : col == emColFile ? e.GetFileName() : e.GetConText();
    };
    const bool ascending = m_bSortAscending;
    if (col == emColElement) {
        // The element's sort key: D2 before D10.
        std::vector<QString> keys(entries.size());
        for (int i : order) {
            keys[size_t(i)] = text(i);
            g_MakeElemSortKey(keys[size_t(i)]);
        }
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const QString& ka = keys[size_t(a)];
            const QString& kb = keys[size_t(b)];
            return ascending ? ka < kb : kb < ka;
        });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int r = CFlexGridModel::CompareGenericTexts(text(a), text(b));
            return ascending ? r < 0 : r > 0;
        });
    }
    if (m_bAll)
        data->Reorder(order);  // the sort order becomes the order of the entries
    else
        m_rows = order;
    m_grid.TextSourceChanged();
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
