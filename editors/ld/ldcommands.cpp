/*
 * Carries out and reverts the elementary ladder edits by calling the edit engine, which holds the
 * cells; the commands keep only what they need to go both ways. Element lists share one Apply,
 * called with the add flag to execute and with its negation to undo. Moves and row shifts are
 * relative, so they keep a done flag against running twice, while vertical lines record per cell
 * what really changed. Text changes store both states and can be repeated freely.
 */
#include "editors/ld/ldcommands.h"
#include "editors/ld/ldengine.h"
#include "extlib/gorlen/lddata.h"
#include <vector>

void CLDElemListCommand::SetElems(const std::list<LDElemPtr>& elems)
{
    // Replaces the earlier list; null elements are dropped by AddElem.
    m_lstElems.clear();
    for (const LDElemPtr& e : elems)
        AddElem(e);
}

void CLDElemListCommand::RemoveAll()
{
    for (const LDElemPtr& e : m_lstElems)
        m_pDoc->RemoveThisElem(e);
}

bool CLDElemCommand::Apply(bool add)
{
    m_pDoc->PostWatchListChanged();
    if (!add) {
        RemoveAll();
        return true;
    }
    for (const LDElemPtr& e : m_lstElems) {
        e->m_bRedraw = 1;
        e->m_bRecheck = 1;
        // The element goes in without a line of its own, whatever flag it kept from its earlier
        // place.
        e->m_bVLine = 0;
        m_pDoc->AddElem(e);
    }
    return true;
}

bool CLDBlockCommand::Apply(bool add)
{
    if (add) {
        for (const LDElemPtr& e : m_lstElems) {
            e->m_bRedraw = 1;
            m_pDoc->AddBlockElem(e);
        }
    } else {
        RemoveAll();
    }
    // Needed in both directions, since adding and removing block comments each go through here.
    m_pDoc->CountRowChange();
    return true;
}

void CLDMoveCommand::SetElems(const std::list<LDElemPtr>& elems)
{
    m_lstElems.clear();
    for (const LDElemPtr& e : elems)
        AddElem(e);
}

void CLDMoveCommand::Move(int sign)
{
    // Everything comes out before anything goes back, so that a run of elements can shift onto
    // cells that others of the same run leave.
    std::vector<std::pair<bool, bool>> state;  // (had a line, was removed)
    state.reserve(m_lstElems.size());
    for (const LDElemPtr& e : m_lstElems) {
        bool line = false, removed = false;
        // The flag has to be read before the element is taken out and reset. A pure vertical line
        // is only removed as a line, an ordinary element with a line is removed as both, and state
        // remembers which, in list order.
        if (e->m_nType == CLDElement::emVLine || e->m_bVLine) {
            m_pDoc->RemoveVLine(e->m_nRow, e->m_nCol, TRUE);
            line = true;
        }
        if (e->m_nType != CLDElement::emVLine) {
            m_pDoc->RemoveThisElem(e);
            removed = true;
        }
        state.emplace_back(line, removed);
    }
    auto st = state.begin();
    for (const LDElemPtr& e : m_lstElems) {
        // Signed 64-bit arithmetic lets offsets be negative: row 10 with offset -3 goes to 7, and
        // the undo with sign -1 brings it back to 10. The target must not fall below zero, as the
        // cast would wrap it.
        e->m_nCol = std::uint32_t(std::int64_t(e->m_nCol) + sign * m_nColOffset);
        e->m_nRow = std::uint32_t(std::int64_t(e->m_nRow) + sign * m_nRowOffset);
        e->m_bRedraw = 1;
        if (st->second) {
            e->m_bVLine = 0;
            m_pDoc->AddElem(e);
        }
        if (st->first)
            m_pDoc->AddVLine(e->m_nRow, e->m_nCol, TRUE);
        ++st;
    }
}

bool CLDMoveCommand::Execute()
{
    if (!m_bDone) {
        m_bDone = TRUE;
        Move(+1);
    }
    m_pDoc->PostWatchListChanged();
    return true;
}

bool CLDMoveCommand::Unexecute()
{
    if (m_bDone) {
        m_bDone = FALSE;
        Move(-1);
    }
    m_pDoc->PostWatchListChanged();
    return true;
}

bool CLDLineCommand::Execute()
{
    if (m_bDone)
        return true;
    m_bDone = TRUE;
    // Only row number and count are kept, so undoing a deletion reopens the rows but does not
    // refill them from here.
    if (m_bInsert)
        m_pDoc->MoveRowsDown(m_nRow, m_nCount);
    else
        m_pDoc->MoveRowsUp(m_nRow, m_nCount);
    m_pDoc->CountRowChange();
    m_pDoc->PostWatchListChanged();
    return true;
}

bool CLDLineCommand::Unexecute()
{
    m_bDone = FALSE;
    if (m_bInsert)
        m_pDoc->MoveRowsUp(m_nRow, m_nCount);
    else
        m_pDoc->MoveRowsDown(m_nRow, m_nCount);
    m_pDoc->CountRowChange();
    m_pDoc->PostWatchListChanged();
    return true;
}

bool CLDVLineCommand::Execute()
{
    // Only the cells this command actually changed are changed back by an undo: a line that
    // was there before an add, or missing before a remove, is not the command's to take away
    // or to bring. A change made by an early execution of the group stays recorded.
    m_changed.resize(m_lstCells.size(), 0);
    std::size_t i = 0;
    for (const tagCoordinate& c : m_lstCells) {
        const bool had = m_pDoc->HasVLine(c.nRow, c.nCol);
        if (m_bAdd)
            m_pDoc->AddVLine(c.nRow, c.nCol, m_bConnect);
        else
            m_pDoc->RemoveVLine(c.nRow, c.nCol, m_bConnect);
        // Adding to two cells of which the first already has a line gives marks 0 and 1, so the
        // undo removes only the second.
        if (had != m_pDoc->HasVLine(c.nRow, c.nCol))
            m_changed[i] = 1;
        ++i;
    }
    return true;
}

bool CLDVLineCommand::Unexecute()
{
    m_changed.resize(m_lstCells.size(), 0);
    std::size_t i = m_lstCells.size();
    // Cells are reverted last to first, with i kept in step with the reverse iterator.
    for (auto it = m_lstCells.rbegin(); it != m_lstCells.rend(); ++it) {
        --i;
        if (!m_changed[i])
            continue;
        // Clearing the mark makes a second undo do nothing and lets a redo record afresh.
        m_changed[i] = 0;
        if (m_bAdd)
            m_pDoc->RemoveVLine(it->nRow, it->nCol, m_bConnect);
        else
            m_pDoc->AddVLine(it->nRow, it->nCol, m_bConnect);
    }
    return true;
}

void CLDModifyCommand::Apply(const QString& text, int height)
{
    if (m_pElem) {
        m_pElem->m_strText = text;
        m_pElem->m_nHeight = height;
        m_pElem->m_bRedraw = 1;
        m_pElem->m_bRecheck = 1;
        // The row is used as a key only while the element is filed in the document.
        if (m_pElem->m_nRow.IsFiled())
            m_pDoc->GetLDData()->m_mapElems.TouchRow(m_pElem->m_nRow);
        if (m_pElem->IsBlockComment()) {
            m_pDoc->CountRowChange();
            if (m_pElem->m_nRow.IsFiled())
                m_pDoc->OnCommentChanged(m_pElem->m_nRow);
        }
    }
    m_pDoc->PostWatchListChanged();
}

bool CLDModifyCommand::Execute()
{
    Apply(m_strNew, m_nNewHeight);
    return true;
}

bool CLDModifyCommand::Unexecute()
{
    Apply(m_strOld, m_nOldHeight);
    return true;
}
