// Find, replace and go to of the grid tables: the find sheet's requests carried out on the grid,
// each replacement an undoable cell edit.
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgridmodel.h"
#include "tables/gridtable.h"
#include <algorithm>

// Whole word here means the whole cell: with findWhat "M1", a cell "M10" matches a plain search
// but not a whole-word one. An empty findWhat matches nothing, so ReplaceAll ends with a count of
// 0.
bool CGridTable::MatchText(const QString& cell, const tagFindParams& p) const
{
    const Qt::CaseSensitivity cs = p.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (p.findWhat.isEmpty())
        return false;
    return p.wholeWord ? cell.compare(p.findWhat, cs) == 0 : cell.contains(p.findWhat, cs);
}

// Searches row by row from the cell next to the cursor to the end of the table, without wrapping.
// A hit moves the cursor through SelectCell, and that is how the loop in ReplaceAll gets on to the
// next match.
bool CGridTable::FindFromCurrent(const tagFindParams& p)
{
    const int startRow = m_grid.Row(), startCol = m_grid.Col();
    const int lastCol = m_grid.Cols() - 1;
    // Column 0 holds the row numbers; it, the check column and hidden columns are passed over.
    auto searchable = [&](int c) { return c > 0 && c != m_nCheckCol && !m_grid.ColHidden(c); };
    if (p.down) {
        for (int r = std::max(1, startRow); r < m_grid.Rows(); ++r)
            for (int c = 1; c <= lastCol; ++c) {
                // The cursor's own cell is left out: from (3, 2) the search down goes on at (3,
                // 3), the search up at (3, 1).
                if (r == startRow && c <= startCol)
                    continue;
                if (searchable(c) && MatchText(m_grid.TextMatrix(r, c), p)) {
                    SelectCell(r, c);
                    return true;
                }
            }
    } else {
        for (int r = std::min(startRow, m_grid.Rows() - 1); r >= 1; --r)
            for (int c = lastCol; c >= 1; --c) {
                if (r == startRow && c >= startCol)
                    continue;
                if (searchable(c) && MatchText(m_grid.TextMatrix(r, c), p)) {
                    SelectCell(r, c);
                    return true;
                }
            }
    }
    return false;
}

bool CGridTable::FindNextWrap(const tagFindParams& p)
{
    if (m_grid.Row() >= 0 && FindFromCurrent(p))
        return true;
    if (m_grid.Rows() <= 1)
        return false;
    // Once more from the far end; the start cell itself counts this time.
    const int saveRow = m_grid.Row(), saveCol = m_grid.Col();
    // FindFromCurrent skips the cell it starts from, so the corner cell is tested here before the
    // second pass.
    if (p.down) {
        m_grid.Select(1, 1);
        if (MatchText(m_grid.TextMatrix(1, 1), p) && m_nCheckCol != 1) {
            SelectCell(1, 1);
            return true;
        }
    } else {
        m_grid.Select(m_grid.Rows() - 1, m_grid.Cols() - 1);
        const int r = m_grid.Rows() - 1, c = m_grid.Cols() - 1;
        if (c != m_nCheckCol && MatchText(m_grid.TextMatrix(r, c), p)) {
            SelectCell(r, c);
            return true;
        }
    }
    if (FindFromCurrent(p))
        return true;
    // A search without a hit puts the cursor back where the user had it.
    if (saveRow >= 0)
        m_grid.Select(saveRow, saveCol);
    return false;
}

// The old text goes into m_strOldText because RecordCellEdit compares the current cell with it and
// files an undo command if they differ.
bool CGridTable::ReplaceInCurrentCell(const tagFindParams& p)
{
    const int r = m_grid.Row(), c = m_grid.Col();
    if (r < 1 || c < 1 || !IsCellEditable(r, c))
        return false;
    m_strOldText = m_grid.TextMatrix(r, c);
    bool changed = false;
    if (p.wholeWord) {
        if (MatchText(m_strOldText, p)) {
            m_grid.SetTextMatrix(r, c, p.replaceWith);
            changed = true;
        }
    } else if (MatchText(m_strOldText, p)) {
        QString t = m_strOldText;
        t.replace(p.findWhat, p.replaceWith, p.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
        m_grid.SetTextMatrix(r, c, t);
        changed = true;
    }
    if (changed)
        UpdateItemFromCell(r, c);
    RecordCellEdit();
    SelectCell(r, c);
    if (changed)
        SetModified();
    // A match replaced by the same text counts as no replacement, so the number reported by
    // ReplaceAll covers real changes.
    return changed && m_grid.TextMatrix(r, c) != m_strOldText;
}

// The search does not wrap and moves on after each replacement, so changing "M1" to "M10" ends
// even though the new text matches again. Each replaced cell is its own undo step.
int CGridTable::ReplaceAll(const tagFindParams& p)
{
    const int saveRow = m_grid.Row(), saveCol = m_grid.Col();
    int count = 0;
    if (m_grid.Rows() <= 1)
        return 0;
    if (p.down)
        m_grid.Select(1, 1);
    else
        m_grid.Select(m_grid.Rows() - 1, m_grid.Cols() - 1);
    if (MatchText(m_grid.Text(), p) && m_grid.Col() != m_nCheckCol && ReplaceInCurrentCell(p))
        ++count;
    // Each cell is visited once: the search stops when it comes back round.
    while (FindFromCurrent(p)) {
        if (ReplaceInCurrentCell(p))
            ++count;
    }
    if (saveRow >= 0)
        m_grid.Select(saveRow, saveCol);
    return count;
}

int CGridTable::OnFindReplace(int action, const tagFindParams& p)
{
    switch (action) {
    case 0:
        if (!FindNextWrap(p))
            AfxMessageBox(62271);
        break;
    case 1:
        // The current cell is replaced if it already matches; otherwise this action just moves to
        // the next match, which the following request can then replace.
        if (m_grid.Row() >= 1 && IsCellEditable(m_grid.Row(), m_grid.Col()) && MatchText(m_grid.Text(), p) && CanReplace()) {
            if (ReplaceInCurrentCell(p))
                CheckRows(-1);
        }
        FindNextWrap(p);
        break;
    case 2: {
        bool ok = false;
        const int line = p.findWhat.trimmed().toInt(&ok);
        if (!ok || line <= 0 || line >= m_grid.Rows()) {
            AfxMessageBox(62270);
            break;
        }
        ClearRowSelection();
        SelectCell(line, 1);
        m_grid.SetIsSelected(line, true);
        break;
    }
    case 3: {
        if (!CanReplace())
            break;
        const int n = ReplaceAll(p);
        // Rows are checked once after the whole run instead of after each cell.
        if (n > 0)
            CheckRows(-1);
        AfxMessageBox(g_FormatString(62272, {QString::number(n)}), MB_OK, 62272);
        break;
    }
    default: break;
    }
    return 0;
}
