/*
 * Turns fault records read from the controller into rows of a grid model and turns a selected row
 * back into a code, a program step or a remedy text. Records come in through g_ReadPlcFaults and
 * reach the grid either as a merge into the rows already there or as a complete refill, and both
 * paths use FillRow. Column 2 ties the parts together: the merge finds its rows by the code text
 * there, and the detail lookup starts from it. Setup has to run first, because the row arithmetic
 * counts from the fixed title row.
 */
#include "mainframe/plcfaults.h"
#include "app/panes/smallcontrols.h"
#include "app/strovikapp.h"
#include "mainframe/commreport.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgridmodel.h"
#include <set>

namespace {
struct tagFaultTexts {
    QString info, description, detail, type;
};

// Without an application object the four texts stay empty, so a row still shows its time and code.
tagFaultTexts Lookup(std::uint16_t code)
{
    tagFaultTexts t;
    QString key = QString::number(code);
    if (CStrovikApp* app = AfxGetApp()) {
        app->LookupFaultCode(key, t.info, t.description, t.detail);
        t.type = app->GetFaultTypeName(code);
    }
    return t;
}

// Parts are padded to two digits, so 9:05:03 becomes 09:05:03; a record marked time-only gets no
// date in front.
QString TimeText(const tagErrorInfo& e)
{
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const QString time = two(e.wHour) + u':' + two(e.wMinute) + u':' + two(e.wSecond);
    if (e.bTimeOnly)
        return time;
    return QString::number(e.wYear) + u'-' + two(e.wMonth) + u'-' + two(e.wDay) + u' ' + time;
}
}

void CPlcFaultGrid::Setup()
{
    m_grid.SetCols(6);
    m_grid.SetRows(1);
    m_grid.SetFixedRows(1);
    m_grid.SetFixedCols(0);
    SetColumnTitles(m_grid, g_LoadString(64358));
}

// Leaves column 0 alone: the row number belongs to the callers, which know the final position.
void CPlcFaultGrid::FillRow(int row, const tagErrorInfo& e)
{
    const tagFaultTexts t = Lookup(e.wCode);
    m_grid.SetTextMatrix(row, 1, TimeText(e));
    m_grid.SetTextMatrix(row, 2, QString::number(e.wCode));
    // A step of -1 means the record has none and the cell stays empty; otherwise the number
    // follows the info text of the code.
    m_grid.SetTextMatrix(row, 3, e.nStep != -1 ? t.info + QString::number(e.nStep) : QString());
    m_grid.SetTextMatrix(row, 4, t.description);
    m_grid.SetTextMatrix(row, 5, t.type);
    // Only a run error of the program names a program step; a device fault's step field names the
    // device (fault 17: the EtherCAT slave), which a double click does not go to.
    const bool programStep = e.wCode == 10 || (e.wCode >= 100 && e.wCode < 200);
    m_grid.SetRowData(row, programStep ? e.nStep : -1);
}

void CPlcFaultGrid::MergeCurrent(const QVector<tagErrorInfo>& list)
{
    // Row indexes touched by this list. They stay valid during the loop because rows are only
    // appended, never inserted or removed, until it ends.
    std::set<int> kept;
    for (const tagErrorInfo& e : list) {
        if (e.wCode == 0)
            continue;
        const QString code = QString::number(e.wCode);
        // A code that occurs twice in the list finds its own row again, so the later record
        // overwrites the earlier one.
        int row = -1;
        for (int r = m_grid.FixedRows(); r < m_grid.Rows(); ++r)
            if (m_grid.TextMatrix(r, 2) == code) {
                row = r;
                break;
            }
        if (row < 0) {
            row = m_grid.Rows();
            m_grid.SetRows(row + 1);
        }
        FillRow(row, e);
        kept.insert(row);
    }
    // Runs from the bottom up: removing a row shifts only the rows below it, which have been
    // checked already, so the indexes in kept still fit.
    for (int r = m_grid.Rows() - 1; r >= m_grid.FixedRows(); --r)
        if (!kept.count(r))
            m_grid.RemoveItem(r);
    // Numbering waits until the removals are done, otherwise gaps would remain.
    for (int r = m_grid.FixedRows(); r < m_grid.Rows(); ++r)
        m_grid.SetTextMatrix(r, 0, QString::number(r - m_grid.FixedRows() + 1));
}

void CPlcFaultGrid::FillHistory(const QVector<tagErrorInfo>& list)
{
    // Unlike the merge, the history may show the same code in several rows, so it starts from an
    // empty grid and appends.
    ClearRows();
    for (const tagErrorInfo& e : list) {
        if (e.wCode == 0)
            continue;
        const int row = m_grid.Rows();
        m_grid.SetRows(row + 1);
        m_grid.SetTextMatrix(row, 0, QString::number(row - m_grid.FixedRows() + 1));
        FillRow(row, e);
    }
}

void CPlcFaultGrid::ClearRows() { m_grid.SetRows(m_grid.FixedRows()); }

int CPlcFaultGrid::DataRows() const { return m_grid.Rows() - m_grid.FixedRows(); }

QString CPlcFaultGrid::CodeOfRow(int row) const
{
    return row >= m_grid.FixedRows() && row < m_grid.Rows() ? m_grid.TextMatrix(row, 2) : QString();
}

int CPlcFaultGrid::StepOfRow(int row) const
{
    if (row < m_grid.FixedRows() || row >= m_grid.Rows())
        return -1;
    // The step of the record, not the text: the table's step prefix differs by language.
    bool ok = false;
    // Row data that is no number, zero or the -1 set by FillRow all end as -1, meaning there is no
    // step to go to.
    const int step = m_grid.RowData(row).toInt(&ok);
    return ok && step > 0 ? step : -1;
}

QString CPlcFaultGrid::DetailText(const QString& code)
{
    if (code.isEmpty())
        return {};
    tagFaultTexts t;
    QString key = code;
    if (CStrovikApp* app = AfxGetApp())
        app->LookupFaultCode(key, t.info, t.description, t.detail);
    // The table writes its line breaks as "\n".
    return t.detail.replace(QLatin1String("\\n"), QLatin1String("\n"));
}

long g_ReadPlcFaults(int command, QVector<tagErrorInfo>& list, bool report)
{
    // Emptied before the call so that records of an earlier read cannot be taken for the result of
    // this one.
    list.clear();
    const long rc = CCommunicater::GetPlcErrorInfo(command, &list, emExecuteBlock, emCommandLevelNormal);
    // 1 is the success code; report lets a caller read without a message on failure.
    if (rc != 1 && report)
        g_ReportCommResult(rc, g_LoadString(command == emCmdErrorCurrent ? 64359 : 64360));
    return rc;
}

long g_ClearPlcFaultHistory()
{
    const long rc = CCommunicater::GetPlcErrorInfo(emCmdErrorClearHistory, nullptr, emExecuteBlock, emCommandLevelNormal);
    g_ReportCommResult(rc, g_LoadString(64361));
    return rc;
}
