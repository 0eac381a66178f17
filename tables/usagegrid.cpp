/*
 * Fills a grid with one cell per element number of the current kind and marks the numbers found in
 * the cross-reference data, directly or through a symbol laid over them. RebuildForKind sets the
 * columns and calls FillGrid, which writes labels and marks, restores the saved position and ends
 * in ShowCellRefs, so that the detail table follows the current cell. GetCellElem and FindElement
 * read the row labels back, so the format RowLabel writes is their input as well. Until
 * InitialUpdate or SetKind has set the row width, FillGrid returns at once.
 */
#include "tables/usagegrid.h"
#include "extlib/gorlen/crossrefdata.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/gorlen/projtables.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/core/texthash.h"
#include "platform/widgets/flexgridmodel.h"
#include "tables/crossrefgrid.h"
#include "tables/tableenv.h"

namespace {
constexpr UINT kUsageMark = 62840;
constexpr UINT kUsageNotDecimal = 64343;
constexpr UINT kUsageNotOctal = 64344;
constexpr UINT kUsageBadAddress = 62785;
constexpr int kUsageColWidth = 1000;

// A symbol's element: its letters and number (in the kind's base); false when the global
// variable table has no element for it.
struct CUsageSymbols {
    // Without a variable table a lookup ends with number -1 and fails, so symbols leave no marks.
    const CGVTList* gvt = nullptr;
    CTextMap<std::pair<QString, qint64>> cache;
    bool Lookup(const QString& symbol, QString& reg, qint64& number)
    {
        // A miss is cached too, as -1, so a name is searched once per instance. Instances are
        // local to one call, so no result outlives a change to the variable table.
        const auto [v, added] = cache.TryEmplace(symbol, QString(), -1);
        if (added && gvt) {
            const CSymbolNameParser p(gvt->FindAddressByName(symbol));
            if (p.GetSymType() == emSymElem)
                *v = {p.GetRegName(), g_ParseElemNumber(p.GetRegName(), p.GetNumber())};
        }
        reg = v->first;
        number = v->second;
        return number >= 0;
    }
};
}  // namespace

CUsageGrid::CUsageGrid(CFlexGridModel& grid, CTableEnv& env) : CGridTable(grid, env)
{
    m_grid.Events.Click = [this] { ShowCellRefs(); };
}

const QStringList& CUsageGrid::Kinds()
{
    static const QStringList kinds = {"X", "Y", "M", "S", "T", "C", "D", "Z", "SM", "SD", "R"};
    return kinds;
}

int CUsageGrid::GetKindRowCount(const QString& kind) const
{
    int first = 0, last = 0, base = 10;
    IHardwareQueryer* hw = m_env.Hardware();
    if (!hw || !hw->GetElemRange(kind, 10, first, last, base) || last < 0)
        return 1;
    // The division counts full rows and the + 1 adds the one holding the last number: for X a last
    // number of 127 gives 16 rows and 128 gives 17.
    const int width = kind == QLatin1String("X") || kind == QLatin1String("Y") ? 8 : 10;
    // Rows up to the one that holds the highest number.
    return last / width + 1;
}

void CUsageGrid::InitialUpdate()
{
    m_grid.SetFontName(g_LoadString(63108));
    m_grid.SetEditable(CFlexGridModel::EditNone);
    m_grid.SetFixedRows(1);
    m_grid.SetFixedCols(1);
    m_nSavedRow = m_nSavedCol = m_nSavedTop = 1;
    m_nGridCols = m_nRowWidth = 0;
    RebuildForKind();
}

void CUsageGrid::SetKind(const QString& kind)
{
    // A position from the previous kind's map means nothing in the new one; FillGrid would restore
    // it if it were left.
    m_nSavedRow = m_nSavedCol = m_nSavedTop = 1;
    m_strPrevKind = m_strKind;
    m_strKind = kind;
    RebuildForKind();
}

void CUsageGrid::RebuildForKind()
{
    // Column 0 holds the row label, so 9 columns make rows of 8 numbers and 11 make rows of 10.
    const int cols = IsOctalKind() ? 9 : 11;
    m_nRowWidth = cols - 1;
    // Kinds with the same row width share titles and columns; going from M to D just refills the
    // rows.
    if (cols != m_nGridCols) {
        m_nGridCols = cols;
        m_grid.SetRows(1);
        QString titles;
        for (int c = 0; c < m_nRowWidth; ++c)
            titles += QStringLiteral("|+%1").arg(c);
        m_grid.SetCols(cols);
        m_grid.SetColumnTitles(titles);
        for (int c = 0; c < cols; ++c)
            m_grid.SetColWidth(c, kUsageColWidth);
    }
    FillGrid();
}

QString CUsageGrid::RowLabel(int row) const
{
    // Row 3 of the X map starts at (3 - 1) * 8 = 16 and reads X20; row 3 of the D map starts at 20
    // and reads D20.
    return m_strKind + QString::number((row - 1) * m_nRowWidth, IsOctalKind() ? 8 : 10);
}

bool CUsageGrid::IsShownByFilter(const tagCrossRefElem& rec) const
{
    const int index = tagUsageFilter::IndexOf(rec.strKind);
    // LM and V have no tab: nothing of theirs is shown.
    if (index < 0 || index == 10 || index == 11)
        return false;
    const tagUsageFilterItem& item = m_Filter.items[size_t(index)];
    return item.bShow && item.wLow <= rec.nNumber && rec.nNumber <= item.wHigh;
}

void CUsageGrid::FillGrid()
{
    if (!m_nRowWidth)
        return;
    const int rows = GetKindRowCount(m_strKind);
    // put only adds marks, so the rows are first cut back to the header to drop the old ones.
    m_grid.SetRows(1);
    m_grid.SetRows(rows + 1);
    for (int r = 1; r <= rows; ++r)
        m_grid.SetTextMatrix(r, 0, RowLabel(r));
    const QString mark = g_LoadString(kUsageMark);
    const auto put = [&](qint64 number) {
        // In the X map number 17 goes to row 17 / 8 + 1 = 3, column 17 % 8 + 1 = 2, which is X21.
        // A number past the last row is dropped without a message.
        const qint64 row = number / m_nRowWidth + 1;
        if (number >= 0 && row <= rows)
            m_grid.SetTextMatrix(int(row), int(number % m_nRowWidth) + 1, mark);
    };
    if (const CCrossRefData* data = m_env.CrossRef()) {
        CUsageSymbols symbols{m_env.GlobalVars(), {}};
        for (const tagCrossRefElem& rec : data->GetDistinctElems()) {
            // A record without a kind stands for a symbol and marks nOffset cells from the
            // symbol's first element: 3 from D10 marks D10, D11 and D12.
            if (rec.strKind.isEmpty()) {
                QString reg;
                qint64 first = 0;
                if (symbols.Lookup(rec.strName, reg, first) && reg == m_strKind)
                    for (qint64 i = 0; i < rec.nOffset; ++i)
                        put(first + i);
            } else if (rec.strKind == m_strKind && IsShownByFilter(rec)) {
                put(rec.nNumber);
            }
        }
    }
    // The map may have become shorter since the position was saved; a cell that no longer exists
    // is not selected.
    if (m_grid.IsValidCell(m_nSavedRow, m_nSavedCol) && m_nSavedRow > 0 && m_nSavedCol > 0)
        m_grid.Select(m_nSavedRow, m_nSavedCol);
    m_grid.SetTopRow(m_nSavedTop);
    ShowCellRefs();
}

void CUsageGrid::SavePosition()
{
    // Row 0 and column 0 are headings, so a selection there is saved as the first number cell.
    m_nSavedRow = m_grid.RowSel() > 0 ? m_grid.RowSel() : 1;
    m_nSavedCol = m_grid.ColSel() > 0 ? m_grid.ColSel() : 1;
    m_nSavedTop = m_grid.TopRow();
}

QString CUsageGrid::GetCellElem() const
{
    const int row = m_grid.Row(), col = m_grid.Col();
    if (row < 1 || col < 1 || m_grid.TextMatrix(row, col) != g_LoadString(kUsageMark))
        return {};
    const QString label = m_grid.TextMatrix(row, 0);
    if (label.size() < 2)
        return {};
    // Kinds have one or two letters, so the second character decides: X20 gives 1, SM20 gives 2.
    // The size check above makes label[1] valid.
    const int letters = label[1].isDigit() ? 1 : 2;
    // Labels end in 0 and an X/Y row has eight columns, so decimal arithmetic on the octal
    // label gives the octal name.
    return label.left(letters) + QString::number(label.mid(letters).toLongLong() + col - 1);
}

void CUsageGrid::ShowCellRefs()
{
    if (!m_pDetail)
        return;
    const QString elem = GetCellElem();
    if (elem.isEmpty()) {
        m_pDetail->ClearRows();
        return;
    }
    const CCrossRefData* data = m_env.CrossRef();
    if (!data)
        return;
    const CSymbolNameParser parsed(elem);
    // The records are compared by plain number, so the octal name has to be turned back: X21
    // becomes 17.
    const qint64 number = g_ParseElemNumber(parsed.GetRegName(), parsed.GetNumber());
    // Every name the element goes by: itself, its indexed and bit forms, the symbols over it.
    QStringList names{elem};
    CTextIndex seen;
    // Entered first, so that the element's own record does not add its name a second time.
    seen.Intern(elem);
    bool matched = false;
    CUsageSymbols symbols{m_env.GlobalVars(), {}};
    for (const tagCrossRefElem& rec : data->GetDistinctElems()) {
        bool covers = false;
        if (rec.strKind.isEmpty()) {
            QString reg;
            qint64 first = 0;
            // The same span FillGrid marks, with the end left out: from 10 with nOffset 3 it
            // covers 12 but not 13.
            covers =
                symbols.Lookup(rec.strName, reg, first) && reg == m_strKind && number >= first && number < first + rec.nOffset;
        } else {
            covers = rec.strKind == m_strKind && qint64(rec.nNumber) == number;
        }
        if (!covers)
            continue;
        // Set before the duplicate check: a record named like the element adds no name but still
        // counts as a match.
        matched = true;
        bool added = false;
        seen.Intern(rec.strName, &added);
        if (added)
            names << rec.strName;
    }
    // Nothing of the element (the data changed since the fill): the table keeps what it shows.
    if (matched)
        m_pDetail->ShowElemRefs(names);
}

bool CUsageGrid::FindElement(const QString& text)
{
    // isDigit also accepts digits of other scripts; the bound of 127 keeps to 0-9.
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > 127) {
            AfxMessageBox(kUsageNotDecimal, MB_OK);
            return false;
        }
    // The octal layout has 9 columns and the decimal one 11, so the column count tells which
    // digits are valid.
    if (m_nGridCols <= 10 && (text.contains(u'8') || text.contains(u'9'))) {
        AfxMessageBox(kUsageNotOctal, MB_OK);
        return false;
    }
    // Twelve digits fit a qint64; a longer text becomes -1, which skips the loop and ends in the
    // bad-address message.
    const qint64 wanted = text.size() > 12 ? -1 : text.toLongLong();
    const int letters = int(m_strKind.size());
    for (int r = 1; wanted >= 0 && r < m_grid.Rows(); ++r) {
        // Label and typed text are both read as decimal, which works because an octal row ends
        // before the digit 8. For 21 on the X tab, row 3 has first = 20, and 21 < 20 + 8 selects
        // column 2.
        const qint64 first = m_grid.TextMatrix(r, 0).mid(letters).toLongLong();
        if (wanted < first + m_nGridCols - 1) {
            m_grid.SetSelectionMode(CFlexGridModel::SelFree);
            m_grid.Select(r, int(wanted - first) + 1);
            ShowCellRefs();
            // Leaves two rows visible above the found one.
            if (r >= 3)
                m_grid.SetTopRow(r - 2);
            return true;
        }
    }
    AfxMessageBox(kUsageBadAddress, MB_OK);
    return false;
}

bool CUsageGrid::LocateCellElem()
{
    if (!m_pDetail || GetCellElem().isEmpty())
        return false;
    const int current = m_pDetail->Grid().Row();
    if (current > 0 && m_pDetail->LocateEntry(current))
        return true;
    // The current entry had no place to open, so the entries are tried from the top until one has.
    for (int r = 1; r < m_pDetail->Grid().Rows(); ++r)
        if (m_pDetail->LocateEntry(r))
            return true;
    return false;
}

void CUsageGrid::OnMouseDown(int button, int, int, int)
{
    if (button != 1)
        return;
    // Row 0 and column 0 act as headings: a press on a label selects by row, on a title by column.
    // The corner just switches the mode and sets no range.
    const int row = m_grid.MouseRow(), col = m_grid.MouseCol();
    if (row > 0 && col > 0) {
        m_grid.SetSelectionMode(CFlexGridModel::SelFree);
    } else if (row > 0 && col == 0) {
        m_grid.SetSelectionMode(CFlexGridModel::SelByRow);
        m_grid.SetRowSel(row);
    } else if (row == 0 && col > 0) {
        m_grid.SetSelectionMode(CFlexGridModel::SelByColumn);
        m_grid.SetColSel(col);
    } else if (row == 0 && col == 0) {
        m_grid.SetSelectionMode(CFlexGridModel::SelByRow);
    }
}
