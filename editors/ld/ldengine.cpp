/*
 * Edits the grid of a ladder: it answers what stands in or covers a cell, and changes elements,
 * vertical wires and whole rows. Larger edits are collected as commands in a group, and running
 * the group carries them out and puts them into the undo history, while the primitives change the
 * map and the connections directly. Elements are kept in a map sorted by a key made of row and
 * column, so a row is scanned from its first key until the row changes. Each change of rows is
 * also noted in a bounded list that a reader takes away, and the list is given up when it can no
 * longer describe what happened. Cursor, messages and titles go through hooks that also work
 * without a window.
 */
#include "editors/ld/ldengine.h"
#include "editors/ld/ldcommands.h"
#include "editors/ld/ldoperandkinds.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/errorcenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <vector>

namespace {
using ldbounds::kMinCol;
using ldbounds::kMaxCol;
using ldbounds::kMinRow;

// Gets the row back out of a map key. Scans that begin with lower_bound need it to notice that
// they have run into a later row.
std::uint32_t RowOf(std::uint32_t key) { return key / CLDElement::m_nMapFactor; }
}  // namespace

CLDEditEngine::CLDEditEngine()
{
    // An engine starts with an empty ladder of its own, so m_pData can be used before a document
    // hands over another.
    m_pData = new CLDData;
    m_bOwnsData = true;
    m_layout.SetData(m_pData);
}

CLDEditEngine::~CLDEditEngine()
{
    // The history goes first, while the ladder its commands work on still exists.
    m_undo.Clear();
    if (m_bOwnsData)
        delete m_pData;
}

void CLDEditEngine::SetLDData(CLDData* data, bool owned)
{
    // Passing the ladder already in use must not delete it; such a call only changes who owns it.
    if (m_bOwnsData && m_pData != data)
        delete m_pData;
    m_pData = data;
    m_bOwnsData = owned;
    m_layout.SetData(m_pData);
    ++m_nChangeStamp;
    // Notes taken on the former ladder say nothing about the new one, so the reader is told to
    // start afresh.
    LoseRowChanges();
}

void CLDEditEngine::RecordRowChange(const tagRowChange& change)
{
    if (!m_bRowChangesKnown)
        return;
    // The list is bounded: at the limit it is given up as a whole, because a list with gaps would
    // mislead its reader. Nothing more is noted until TakeRowChanges starts it anew.
    if (m_rowChanges.size() >= kMaxRowChanges) {
        LoseRowChanges();
        return;
    }
    m_rowChanges.push_back(change);
}

bool CLDEditEngine::TakeRowChanges(std::vector<tagRowChange>& out)
{
    const bool known = m_bRowChangesKnown;
    // The swap hands over the notes without copying and leaves the caller's old contents here,
    // which the next line drops. A false result means the notes are incomplete: the caller gets an
    // empty list and has to rebuild, and recording starts again from this moment.
    out.swap(m_rowChanges);
    m_rowChanges.clear();
    if (!known)
        out.clear();
    m_bRowChangesKnown = true;
    return known;
}

// Answers whether count more rows fit below the last element. With the last element one row above
// nMaxRow, 1 fits and 2 do not; the sum is made in 64 bits so that a large count cannot wrap.
bool CLDEditEngine::HasRoomBelow(std::uint32_t count) const
{
    // Beyond the grid's last row the cells would take the keys of cells at the top and replace
    // what is there. A ladder read from a file may use rows up to the last one.
    return std::uint64_t(m_pData->GetMaxElemRow()) + count <= CLDData::nMaxRow;
}

// ---------------------------------------------------------------------------------------------
// Hooks with headless defaults

void CLDEditEngine::SetCursorCell(const tagCoordinate& cell, BOOL)
{
    // The column is held within the grid on both sides, but the row only from above: callers that
    // must not go below the ladder compare with GetRowExtent themselves.
    m_cursor.nCol = std::clamp(cell.nCol, kMinCol, kMaxCol);
    m_cursor.nRow = std::max(cell.nRow, kMinRow);
}

void CLDEditEngine::AdvanceCursor(BOOL nextRow)
{
    tagCoordinate c = GetCursorCell();
    // An empty cell leaves the cursor where it is. Otherwise nextRow goes straight down, an output
    // leads to the start of the next row, and other elements lead to the cell behind them, or to
    // the next row when that lies past the last column.
    LDElemPtr e = GetElem(c.nRow, c.nCol);
    if (!e)
        return;
    // The next row exists below the last rung too (GetRowExtent).
    const bool below = c.nRow < GetRowExtent();
    if (nextRow) {
        if (below)
            SetCursorCell(tagCoordinate(c.nRow + 1, c.nCol));
    } else if (e->IsOutput() && below) {
        SetCursorCell(tagCoordinate(c.nRow + 1, kMinCol));
    } else if (e->EndCol() <= kMaxCol) {
        SetCursorCell(tagCoordinate(c.nRow, e->EndCol()));
    } else if (below) {
        SetCursorCell(tagCoordinate(c.nRow + 1, kMinCol));
    }
}

std::uint32_t CLDEditEngine::GetRowExtent() const
{
    const std::uint32_t extent = m_pData->m_nRowExtent;
    if (m_pData->m_mapElems.empty())
        return extent;
    // With the last used row at 7, a stored extent of 5 gives 8 and one of 12 stays 12. If row 7
    // is the closing rung the answer is 7 in both cases.
    const std::uint32_t lastKey = GetMaxElemRow();
    const std::uint32_t last = GetLastRowInUse();
    if (last == lastKey && IsClosingRung(last))
        return last;  // nothing goes below the rung that ends the program
    return std::max(extent, last < CLDData::nMaxRow ? last + 1 : last);
}

std::uint32_t CLDEditEngine::GetLastRowInUse() const
{
    // A function block reaches down its rows from the row it stands in; one standing higher up
    // than the last element may reach further.
    const std::uint32_t lastKey = GetMaxElemRow();
    // Only blocks standing within kBlockLookBack rows above the last element are looked at, which
    // keeps the cost the same for a long program. A block taller than that distance would be
    // missed.
    const std::uint32_t from = lastKey > kMinRow + kBlockLookBack ? lastKey - kBlockLookBack : kMinRow;
    std::uint32_t last = lastKey;
    const auto& map = m_pData->m_mapElems;
    // A block in row 10 with a height of 4 reaches row 13, from 10 + 4 - 1, and the result is held
    // to the last row of the grid.
    for (auto it = map.lower_bound(CLDElement::MakeKey(from, kMinCol)); it != map.end(); ++it)
        if (it->second->m_bFuncBlock && it->second->m_nHeight > 1)
            last = std::max<std::uint32_t>(last, std::min<std::uint32_t>(it->second->m_nRow + std::uint32_t(it->second->m_nHeight) - 1,
                                                                         CLDData::nMaxRow));
    return last;
}

bool CLDEditEngine::IsClosingRung(std::uint32_t row) const
{
    const auto& map = m_pData->m_mapElems;
    bool closing = false;
    for (auto it = map.lower_bound(CLDElement::MakeKey(row, kMinCol)); it != map.end() && RowOf(it->first) == row; ++it) {
        const LDElemPtr& e = it->second;
        // A wire going down from this row means the program goes on below, so the rung cannot be
        // the closing one.
        if (e->m_bVLine || e->m_nType == CLDElement::emVLine)
            return false;
        if (e->m_nType == CLDElement::emHLine)
            continue;
        // Horizontal wires aside, the row may hold exactly one element, and it must be a closing
        // instruction; a second one ends the test whatever it is.
        if (closing || e->m_nType != CLDElement::emAppInstruction || !IsClosingInstruction(e->GetInstructionName()))
            return false;
        closing = true;
    }
    // A wire coming down from the row above makes this row a branch of that rung, not a rung of
    // its own.
    if (closing && row > kMinRow)
        for (std::uint32_t c = kMinCol; c <= kMaxCol; ++c)
            if (HasVLine(row - 1, c))
                return false;
    return closing;
}

bool CLDEditEngine::IsClosingInstruction(const QString& name)
{
    const QString n = name.trimmed().toUpper();
    return n == QLatin1String("END") || n == QLatin1String("SRET") || n == QLatin1String("IRET");
}

BOOL CLDEditEngine::GetCheckResultText(const tagCheckResult& result, BOOL bShow, int hostKind, QString* out)
{
    const QString own = GetProgramName();
    // A call to the program itself is tested ahead of the placement rules, so its own message
    // wins. TRUE means nothing to object to; out is filled on failure even when nothing is to be
    // shown.
    if (!own.isEmpty() && IsCallOf(result, own))
        return CheckCallee(own, bShow, out);
    QString shown;
    if (result.CheckPlacement(hostKind, GetRecordKind(), GetShowSymbol(), shown,
                              [this](const QString& key) { return GetErrorMessageText(key); }))
        return TRUE;
    if (out)
        *out = shown;
    ShowText(shown, bShow);
    return FALSE;
}

BOOL CLDEditEngine::CheckCallee(const QString& callee, BOOL bShow, QString* out)
{
    const QString own = GetProgramName();
    // With no program name known a self call cannot be recognised, so the callee passes. Upper and
    // lower case make no difference.
    if (own.isEmpty() || CalleeName(callee).compare(own, Qt::CaseInsensitive) != 0)
        return TRUE;
    const QString shown = g_FormatText(GetErrorMessageText(QStringLiteral("E0021")), {own});
    if (out)
        *out = shown;
    ShowText(shown, bShow);
    return FALSE;
}

void CLDEditEngine::ShowText(const QString& text, BOOL bShow)
{
    // While a holder for messages is set, texts are gathered there instead of each opening a box
    // that stops the work.
    if (bShow && m_pHeldMessages)
        m_pHeldMessages->append(text);
    else if (bShow)
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

bool CLDEditEngine::IsCallOf(const tagCheckResult& result, const QString& program)
{
    const QString word = result.m_strInstruction.trimmed().toUpper();
    if ((word != QLatin1String("CALL") && word != QLatin1String("CALLP")) || result.m_lstOperand.isEmpty())
        return false;
    // Only the first operand names the subroutine; the others are its parameters and may bear any
    // name.
    return CalleeName(result.m_lstOperand.first()).compare(program, Qt::CaseInsensitive) == 0;
}

QString CLDEditEngine::CalleeName(const QString& operand)
{
    QString name = operand.trimmed();
    // The quotes are taken off only as a pair: "Sub1" with its quotes has 6 characters and the
    // middle 4 remain. The size test keeps a lone quote from counting as both ends.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    return name;
}

QString CLDEditEngine::GetErrorMessageText(const QString& key) const { return CErrorCenter::GetMessageW(key); }

void CLDEditEngine::ReportCheckError(const tagCheckResult& result) { g_ReportCheckFailure(result); }

namespace {
// The cast fails under a plain QCoreApplication, as in a run without windows, where override
// cursors must not be touched.
bool HasScreen() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }
}  // namespace

// Qt stacks override cursors, so calls may nest, as when a layout deletes rows; each one needs its
// EndWaitCursor on every way out, or the wait cursor stays.
void CLDEditEngine::BeginWaitCursor()
{
    if (HasScreen())
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void CLDEditEngine::EndWaitCursor()
{
    if (HasScreen())
        QGuiApplication::restoreOverrideCursor();
}

void CLDEditEngine::ShowMessage(UINT id, BOOL bShow)
{
    if (bShow && m_pHeldMessages)
        m_pHeldMessages->append(g_LoadString(id));
    else if (bShow)
        AfxMessageBox(id, MB_OK | MB_ICONEXCLAMATION);
}

tagCheckResult CLDEditEngine::HandResult(int type, const QString& text) const
{
    tagCheckResult r;
    r.m_nElemType = std::uint16_t(type);
    r.m_nClass = 3;
    r.m_strInstruction = text;
    return r;
}

void CLDEditEngine::RecordGroup(std::unique_ptr<UNDO::MultiCommand> group)
{
    // Steps waiting to be redone start from a state that this group has changed, so they go before
    // it is added. Unlike RunGroup, nothing is carried out through Do here.
    m_undo.DiscardRedo();
    m_undo.AddCommand(group.release());
    UpdateFrameTitle();
}

BOOL CLDEditEngine::RunGroup(std::unique_ptr<UNDO::MultiCommand> group)
{
    if (!group || group->IsEmpty())
        return FALSE;
    // The history takes over the group only when Do succeeds. On failure the unique_ptr still owns
    // it and deletes it, and the title is left alone.
    if (!m_undo.Do(group.get()))
        return FALSE;
    group.release();
    UpdateFrameTitle();
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Queries

BOOL CLDEditEngine::GetElemByCoor(std::uint32_t row, std::uint32_t col, LDElemPtr& elem) const
{
    return m_pData->GetElemByCoor(row, col, elem);
}

LDElemPtr CLDEditEngine::GetElem(std::uint32_t row, std::uint32_t col) const
{
    LDElemPtr e;
    m_pData->GetElemByCoor(row, col, e);
    return e;
}

void CLDEditEngine::GetNetworkRange(std::uint32_t firstRow, std::uint32_t lastRow, int& firstIndex, int& lastIndex) const
{
    firstIndex = lastIndex = -1;
    if (lastRow < firstRow)
        return;
    const CLDElemMap& map = m_pData->m_mapElems;
    // Indexes come from counts: with 3 networks above firstRow and 5 up to and including lastRow,
    // the range is 3 to 4. Equal counts mean no network in these rows, and both indexes stay -1.
    const std::uint32_t before = map.NetworksAbove(firstRow);
    // At the last row of the grid the total is used, so that the count is not asked for a row
    // beyond it.
    const std::uint32_t through = lastRow >= CLDData::nMaxRow ? map.NetworkCount() : map.NetworksAbove(lastRow + 1);
    if (through > before) {
        firstIndex = int(before);
        lastIndex = int(through) - 1;
    }
}

BOOL CLDEditEngine::SetLeftMargin(int pixels)
{
    // Smaller margins are raised to 20 before the comparison, so asking for 10 when it is 20
    // already reports no change.
    pixels = std::max(pixels, 20);
    if (pixels == m_nLeftMargin)
        return FALSE;
    m_nLeftMargin = pixels;
    // This copy is static and so is shared by the elements of all ladders, not just this engine's.
    CLDElement::m_nLeftMargin = pixels;
    return TRUE;
}

LDElemPtr CLDEditEngine::FindRowLeftElem(std::uint32_t row, std::uint32_t col) const
{
    return m_pData->FindRowLeftElem(tagCoordinate(row, col));
}

LDElemPtr CLDEditEngine::FindNextElemInRow(std::uint32_t row, std::uint32_t col) const
{
    // Behind the last column there is nothing left in the row, and col + 1 would lie outside the
    // grid.
    if (col >= kMaxCol)
        return {};
    auto it = m_pData->m_mapElems.lower_bound(CLDElement::MakeKey(row, col + 1));
    // lower_bound gives the next element anywhere further on, so one from a later row has to be
    // turned down.
    if (it == m_pData->m_mapElems.end() || RowOf(it->first) != row)
        return {};
    return it->second;
}

LDElemPtr CLDEditEngine::FindCoveringElem(std::uint32_t row, std::uint32_t col, BOOL bFuncBlocks) const
{
    // Climbs from the asked row towards the top, since a tall element is stored only in its first
    // row. The climb ends after kBlockLookBack rows or at the first row.
    const std::uint32_t stop = row > kMinRow + kBlockLookBack ? row - kBlockLookBack : kMinRow;
    for (std::uint32_t r = row;; --r) {
        LDElemPtr e = FindRowLeftElem(r, col);
        if (e && e->m_nType != CLDElement::emHLine && e->m_nType != CLDElement::emVLine) {
            if (e->IsBlockComment())
                return r == row ? e : LDElemPtr();
            // A block is returned as soon as it is met, without testing whether it reaches the row
            // or column. Callers passing TRUE have to check its height, as CoveringBlockFromAbove
            // does.
            if (bFuncBlocks && e->m_bFuncBlock)
                return e;
            // The element spans the column, so it settles the matter: standing in row 5 with a
            // height of 3 it covers rows 5 to 7, and for row 8 the answer is none.
            if (e->m_nCol + e->m_nWidth - 1 >= col)
                return row <= e->m_nRow + std::uint32_t(e->m_nHeight) - 1 ? e : LDElemPtr();
            if (e->IsOutput())
                return {};
        }
        // An element further right in this row ends the climb, with no covering element found.
        if (FindNextElemInRow(r, col))
            return {};
        // Tested at the end of the pass, so r is never decremented below the stop row and cannot
        // wrap.
        if (r == stop)
            break;
    }
    return {};
}

LDElemPtr CLDEditEngine::CoveringBlockFromAbove(std::uint32_t row) const
{
    // Searching from the last column finds the block wherever it stands in its row. One in row 4
    // with a height of 3 counts for rows 5 and 6, but not for row 4, where it starts, nor for row
    // 7.
    LDElemPtr fb = FindCoveringElem(row, kMaxCol, TRUE);
    if (fb && fb->m_bFuncBlock && fb->m_nRow < row && fb->m_nRow + std::uint32_t(fb->m_nHeight) - 1 >= row)
        return fb;
    return {};
}

bool CLDEditEngine::IsInsideElem(std::uint32_t row, std::uint32_t col) const
{
    LDElemPtr e = FindCoveringElem(row, col, FALSE);
    if (!e) {
        // The rows of a function block below its own row.
        LDElemPtr fb = CoveringBlockFromAbove(row);
        return fb && fb->m_nCol < col && col < fb->EndCol();
    }
    // Both comparisons are strict: the element's own first cell is not inside it, and neither is
    // the cell where the next one begins.
    return !e->IsBlockComment() && e->m_nCol < col && col < e->EndCol();
}

bool CLDEditEngine::RowHasElem(std::uint32_t row) const
{
    auto it = m_pData->m_mapElems.lower_bound(CLDElement::MakeKey(row, kMinCol));
    return it != m_pData->m_mapElems.end() && RowOf(it->first) == row;
}

std::uint32_t CLDEditEngine::CountFreeRows(std::uint32_t row, std::uint32_t col, std::uint32_t count) const
{
    std::uint32_t n = 0;
    for (std::uint32_t r = row; r <= GetRowExtent() && n < count; ++r) {
        // Looking left from the last column gives the row's last element, which alone decides
        // whether the row is free from col on. The count stops at the first row that is not, so
        // only rows in one piece are counted.
        LDElemPtr e = FindRowLeftElem(r, kMaxCol);
        if (e) {
            // A bare vertical line takes no width, so its own column is its end.
            const std::uint32_t end = e->m_nType == CLDElement::emVLine ? e->m_nCol : e->EndCol();
            if (end >= col || e->IsOutput())
                break;
        }
        ++n;
    }
    return n;
}

int CLDEditEngine::GetTypeClass(int type)
{
    switch (type) {
    case 0: case 1: case 2: case 3: case 4: case 7: case 9: case 12: case 13: return 0;
    case 10: return 1;
    case 5: case 6: return 2;
    default: return 3;
    }
}

// ---------------------------------------------------------------------------------------------
// History

void CLDEditEngine::MarkSaved()
{
    // The document's flag and the history's save point are set together; moving only one would
    // leave the two disagreeing about whether there is anything to save.
    SetDocModified(FALSE);
    m_undo.MarkSavePoint();
}

void CLDEditEngine::InvalidateAll(int resetRows)
{
    // Every paint draws each element it shows, so no element needs marking here: an undo of a
    // row insert costs the same in a long program as in a short one.
    if (resetRows)
        CountRowChange();
}

void CLDEditEngine::Undo()
{
    m_undo.Undo();
    AfterHistoryStep();
}

void CLDEditEngine::Redo()
{
    m_undo.Redo();
    AfterHistoryStep();
}

void CLDEditEngine::AfterHistoryStep()
{
    UpdateFrameTitle();
    InvalidateAll(1);
    // A call put back as it was entered shows its subroutine's parameters as they are now.
    FollowCallParameters();
    // Rows the step took away leave no cursor below the ladder.
    if (const tagCoordinate c = GetCursorCell(); c.nRow > GetRowExtent())
        SetCursorCell(tagCoordinate(GetRowExtent(), c.nCol));
}

void CLDEditEngine::MarkAllForRecheck()
{
    for (auto& [key, e] : m_pData->m_mapElems)
        e->m_bRecheck = 1;
}

void CLDEditEngine::ClearAllAddrLists()
{
    for (auto& [key, e] : m_pData->m_mapElems)
        e->ClearAddrList();
}

// ---------------------------------------------------------------------------------------------
// Primitives

BOOL CLDEditEngine::AddElem(const LDElemPtr& elem)
{
    // Vertical lines are refused here, because they share a cell with an element and go in through
    // AddVLine.
    if (!elem || elem->m_nType == CLDElement::emVLine)
        return FALSE;
    elem->m_pOwner = m_pData;
    ++m_nChangeStamp;
    if (HasVLine(elem->m_nRow, elem->m_nCol))
        elem->m_bVLine = 1;
    // Fetched before Put replaces it, to learn whether a comment disappears. The wire was looked
    // up just before for the same reason: a bare line in the cell is overwritten, and only the
    // flag keeps it.
    const LDElemPtr replaced = GetElem(elem->m_nRow, elem->m_nCol);
    m_pData->m_mapElems.Put(elem);
    if (elem->IsBlockComment() || (replaced && replaced->IsBlockComment())) {
        CountRowChange();
        RecordRowChange({tagRowChange::Comment, elem->m_nRow, 0});
    }
    if (m_pData->IncreaseMaxElemRow(elem->m_nRow))
        OnRowExtentGrew();
    // The connections are worked out after the element is in the map, first its own and then those
    // joined through the vertical wire.
    m_pData->UpdateConns(elem);
    if (elem->m_bVLine)
        m_pData->CombineConns(tagCoordinate(elem->m_nRow, elem->m_nCol));
    return TRUE;
}

BOOL CLDEditEngine::RemoveElemAt(std::uint32_t row, std::uint32_t col)
{
    // The element is held on to before its removal, as its kind and its wire are still needed
    // afterwards.
    LDElemPtr e = GetElem(row, col);
    const BOOL removed = m_pData->RemoveElem(tagCoordinate(row, col));
    ++m_nChangeStamp;
    if (removed && e && e->IsBlockComment()) {
        CountRowChange();
        RecordRowChange({tagRowChange::Comment, row, 0});
    }
    // A wire leaving the cell downwards is not the element's to take along: it stays as a
    // line of its own (removing it is a command of its own).
    if (removed && e && e->m_bVLine && e->m_nType != CLDElement::emVLine && !e->IsBlockComment()) {
        LDElemPtr v = CLDData::CreateCorrespondElem(CLDElement::emVLine);
        v->m_nRow = row;
        v->m_nCol = col;
        v->m_pOwner = m_pData;
        m_pData->m_mapElems.Put(v);
    }
    return removed;
}

BOOL CLDEditEngine::RemoveThisElem(const LDElemPtr& elem)
{
    LDElemPtr e = GetElem(elem->m_nRow, elem->m_nCol);
    // Compares the object, not just the place: if another element has taken the cell since,
    // nothing is removed.
    if (e != elem)
        return FALSE;
    return RemoveElemAt(elem->m_nRow, elem->m_nCol);
}

BOOL CLDEditEngine::AddBlockElem(const LDElemPtr& elem)
{
    // Unlike AddElem, this neither looks for a wire in the cell nor updates connections.
    elem->m_pOwner = m_pData;
    m_pData->m_mapElems.Put(elem);
    CountRowChange();
    // A block element that is no comment covers rows the notes do not count; one that replaced a
    // comment is told as well.
    RecordRowChange({tagRowChange::Comment, elem->m_nRow, 0});
    if (m_pData->IncreaseMaxElemRow(elem->m_nRow))
        OnRowExtentGrew();
    return TRUE;
}

BOOL CLDEditEngine::AddVLine(std::uint32_t row, std::uint32_t col, BOOL bConnect)
{
    ++m_nChangeStamp;
    LDElemPtr e = GetElem(row, col);
    // An empty cell gets a line element of its own, and an occupied one carries the wire as a
    // flag. A wire that is there already is left as it is, and only the connections are joined if
    // asked for.
    if (!e) {
        LDElemPtr v = CLDData::CreateCorrespondElem(CLDElement::emVLine);
        v->m_nRow = row;
        v->m_nCol = col;
        v->m_pOwner = m_pData;
        m_pData->m_mapElems.Put(v);
        if (m_pData->IncreaseMaxElemRow(row))
            OnRowExtentGrew();
    } else if (!e->m_bVLine && e->m_nType != CLDElement::emVLine) {
        e->m_bVLine = 1;
        e->m_bRedraw = 1;
        // The flag was changed in place without a Put, so the map has to be told that the row is
        // different.
        m_pData->m_mapElems.TouchRow(row);
    }
    if (bConnect)
        m_pData->CombineConns(tagCoordinate(row, col));
    return TRUE;
}

BOOL CLDEditEngine::RemoveVLine(std::uint32_t row, std::uint32_t col, BOOL bConnect)
{
    if (!HasVLine(row, col))
        return FALSE;
    ++m_nChangeStamp;
    if (bConnect)
        m_pData->BranchConns(tagCoordinate(row, col));
    LDElemPtr e = GetElem(row, col);
    if (e->m_nType == CLDElement::emVLine) {
        // A bare line leaves the map altogether, while an element carrying the wire stays and
        // loses only the flag.
        m_pData->m_mapElems.erase(CLDElement::MakeKey(row, col));
    } else {
        e->ClearV();
        e->m_bVLine = 0;
        m_pData->m_mapElems.TouchRow(row);
    }
    return TRUE;
}

// Rows move as a whole: the ladder shifts the rows below by moving its blocks' base rows, so an
// insert or a delete costs the same at the top of a long program as at its end.
void CLDEditEngine::MoveRowsDown(std::uint32_t row, std::uint32_t count)
{
    if (count == 0)
        return;
    CountRowChange();
    // The shift begins at the given row itself, whereas MoveRowsUp begins one row below the one it
    // is given.
    m_pData->m_mapElems.ShiftRows(std::max(row, kMinRow), count);
    m_pData->ClearAllConnVisitFlag();
    RecordRowChange({tagRowChange::Shift, std::max(row, kMinRow), std::int64_t(count)});
}

void CLDEditEngine::MoveRowsUp(std::uint32_t row, std::uint32_t count)
{
    if (count == 0)
        return;
    CountRowChange();
    auto& map = m_pData->m_mapElems;
    // With row 9 and count 2, from is 10: rows 8 and 9 have to be empty, and what stood in row 10
    // goes to row 8.
    const std::uint32_t from = row + 1;
    // The rows vacated for them are empty (their elements went first): the rows below shift.
    if (count <= from) {
        // The first element at or after the vacated rows decides: if it is none or lies in from or
        // below, the gap is empty and all rows can shift together.
        auto it = map.lower_bound(CLDElement::MakeKey(from - count, kMinCol));
        if (it == map.end() || RowOf(it->first) >= from) {
            map.ShiftRows(from, -std::int64_t(count));
            m_pData->ClearAllConnVisitFlag();
            RecordRowChange({tagRowChange::Shift, from, -std::int64_t(count)});
            return;
        }
    }
    // Otherwise each element moves on its own (not above row 0), replacing what it lands on.
    LoseRowChanges();
    // Collected first, because changing an element's place alters the map being walked.
    std::vector<LDElemPtr> elems;
    for (auto it = map.lower_bound(CLDElement::MakeKey(from, kMinCol)); it != map.end(); ++it)
        elems.push_back(it->second);
    for (const LDElemPtr& e : elems) {
        const std::uint32_t r = e->m_nRow;
        // Rows are unsigned, so a move past the top is caught by comparison: count 5 takes row 3
        // to 0 and row 8 to 3.
        m_pData->ChangeElemPlace(e->GetKey(), CLDElement::MakeKey(count > r ? 0 : r - count, e->m_nCol));
    }
}

// ---------------------------------------------------------------------------------------------
// Rows, ranges, layout

BOOL CLDEditEngine::InsertRow(std::uint32_t row)
{
    const std::uint32_t last = GetMaxElemRow();
    // Only rows up to the last element can be pushed down, and the grid must have a row left for
    // the last one to move into.
    if (row > last || !HasRoomBelow(1))
        return FALSE;
    BeginWaitCursor();
    auto group = std::make_unique<UNDO::MultiCommand>();
    if (m_pData->IncreaseMaxElemRow(last + 1))
        OnRowExtentGrew();
    group->Add(new CLDLineCommand(this, TRUE, row, 1));
    if (row > kMinRow) {
        // A wire from the row above would end at the new empty row. The same columns are wired
        // there as well, after the row has been made, so a branch through columns 2 and 5 stays
        // whole.
        auto lines = std::make_unique<CLDVLineCommand>(TRUE, this, FALSE);
        for (std::uint32_t c = kMinCol; c <= kMaxCol; ++c)
            if (HasVLine(row - 1, c))
                lines->AddCell(tagCoordinate(row, c));
        if (!lines->IsEmpty())
            group->Add(lines.release());
    }
    RunGroup(std::move(group));
    EndWaitCursor();
    return TRUE;
}

BOOL CLDEditEngine::DeleteRow(std::uint32_t row)
{
    if (row > GetMaxElemRow())
        return FALSE;
    LDElemPtr fb = CoveringBlockFromAbove(row);
    // In a row that a block reaches into from above, only the cells left of the block are cleared;
    // the block itself is not touched.
    const std::uint32_t limit = fb ? fb->m_nCol : kMaxCol + 1;
    BeginWaitCursor();
    auto group = std::make_unique<UNDO::MultiCommand>();
    auto hereConnected = std::make_unique<CLDVLineCommand>(FALSE, this, TRUE);
    auto aboveConnected = std::make_unique<CLDVLineCommand>(FALSE, this, TRUE);
    auto hereContinued = std::make_unique<CLDVLineCommand>(FALSE, this, FALSE);
    auto elems = std::make_unique<CLDElemCommand>(FALSE, this);
    for (std::uint32_t c = kMinCol; c < limit; ++c) {
        // Three cases for each column: a wire starting here goes with the row, a wire ending here
        // is taken from the row above, and one passing through loses only this row's piece, so
        // that the row above meets the row that moves up.
        const bool above = row > kMinRow && HasVLine(row - 1, c);
        const bool here = HasVLine(row, c);
        if (!above && here)
            hereConnected->AddCell(tagCoordinate(row, c));
        else if (above && !here)
            aboveConnected->AddCell(tagCoordinate(row - 1, c));
        else if (above && here)
            hereContinued->AddCell(tagCoordinate(row, c));
        LDElemPtr e = GetElem(row, c);
        if (e && e->m_nType != CLDElement::emVLine)
            elems->AddElem(e);
    }
    for (auto* cmd : {&hereConnected, &aboveConnected, &hereContinued})
        if (!(*cmd)->IsEmpty())
            group->Add(cmd->release());
    // The elements come after the wires in the group, because removing an element that still
    // carries a wire leaves the wire behind as a line of its own.
    if (!elems->IsEmpty())
        group->Add(elems.release());
    // A row that belongs to a block is emptied but kept, since moving the rows below up would push
    // them into the block.
    if (!fb)
        group->Add(new CLDLineCommand(this, FALSE, row, 1));
    RunGroup(std::move(group));
    CountRowChange();
    EndWaitCursor();
    return TRUE;
}

void CLDEditEngine::DeleteRange(std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstCol, std::uint32_t lastCol,
                                UNDO::MultiCommand* group)
{
    BeginWaitCursor();
    auto lines = std::make_unique<CLDVLineCommand>(FALSE, this, TRUE);
    auto elems = std::make_unique<CLDElemCommand>(FALSE, this);
    auto blocks = std::make_unique<CLDBlockCommand>(FALSE, this);
    // A larger column would let the key range below run past the end of the row.
    lastCol = std::min(lastCol, kMaxCol);
    auto& map = m_pData->m_mapElems;
    for (std::uint32_t r = firstRow; r <= lastRow; ++r) {
        for (auto it = map.lower_bound(CLDElement::MakeKey(r, firstCol));
             it != map.end() && it->first <= CLDElement::MakeKey(r, lastCol); ++it) {
            const LDElemPtr& e = it->second;
            // Wires of the last row lead out of the range and stay: deleting rows 3 to 5 takes
            // those leaving 3 and 4, while the one from 5 to 6 remains.
            if ((e->m_nType == CLDElement::emVLine || e->m_bVLine) && r < lastRow)
                lines->AddCell(tagCoordinate(r, e->m_nCol));
            if (e->IsBlockComment())
                blocks->AddElem(e);
            else if (e->m_nType != CLDElement::emVLine)
                elems->AddElem(e);
        }
        if (r == lastRow)
            break;  // also guards the loop at the largest row
    }
    std::unique_ptr<UNDO::MultiCommand> own;
    // Given a group, the commands are only added and the caller has to run it; otherwise a group
    // of its own is made and run here.
    UNDO::MultiCommand* grp = GroupOrOwn(group, own);
    if (!lines->IsEmpty())
        grp->Add(lines.release());
    if (!elems->IsEmpty())
        grp->Add(elems.release());
    if (!blocks->IsEmpty())
        grp->Add(blocks.release());
    if (own)
        RunGroup(std::move(own));
    CountRowChange();
    EndWaitCursor();
}

void CLDEditEngine::OptimizeDisplay(int nColumns)
{
    if (m_pData->IsEmpty())
        return;
    BeginWaitCursor();
    // Snapshots before and after show whether Format moved anything, as it changes the ladder
    // directly and not through commands.
    const QByteArray before = m_pData->Snapshot();
    m_pData->Format(nColumns);
    if (m_pData->Snapshot() == before) {
        // Laid out already (as after every F7 but the first): nothing moved, so the history
        // still fits the ladder and Undo goes on working; empty rows go as steps of their own.
        RemoveEmptyRows();
        InvalidateView();
        EndWaitCursor();
        return;
    }
    LoseRowChanges();
    RemoveEmptyRows();
    // The recorded steps no longer fit the cells that moved. Clearing comes after the empty rows
    // are removed, so that those steps go too, and the document is then marked as modified by
    // hand, as no history is left to show it.
    m_undo.Clear();
    SetDocModified(TRUE);
    UpdateFrameTitle();
    InvalidateAll(1);
    InvalidateView();
    EndWaitCursor();
}

void CLDEditEngine::LayOutAsStep(int nColumns)
{
    if (m_pData->IsEmpty())
        return;
    BeginWaitCursor();
    std::vector<tagLDOutputMove> plan;
    // Format writes its moves into a plan, which commands then carry out, so the layout can be
    // undone; OptimizeDisplay has to drop the history instead.
    m_pData->Format(nColumns, &plan);
    const int before = m_undo.UndoCount();
    auto group = std::make_unique<UNDO::MultiCommand>();
    for (const tagLDOutputMove& m : plan) {
        // Wires that the plan lists are removed ahead of the move, and new ones are laid after it,
        // so the output finds its cells free.
        if (!m.wires.empty()) {
            auto wires = std::make_unique<CLDElemCommand>(FALSE, this);
            for (const LDElemPtr& w : m.wires)
                wires->AddElem(w);
            group->Add(wires.release());
        }
        // The columns are unsigned, so the difference is made in signed 64 bits: from 8 to 5 has
        // to give -3.
        auto move = std::make_unique<CLDMoveCommand>(this, int(std::int64_t(m.to) - std::int64_t(m.from)), 0);
        move->AddElem(m.output);
        group->Add(move.release());
        // An output moved right leaves a gap that must be wired: from 5 to 8, the cells 5, 6 and 7
        // are filled.
        if (m.from < m.to) {
            auto wires = std::make_unique<CLDElemCommand>(TRUE, this);
            for (std::uint32_t c = m.from; c < m.to; ++c) {
                LDElemPtr h = CLDData::CreateCorrespondElem(CLDElement::emHLine);
                h->m_nRow = m.output->m_nRow;
                h->m_nCol = c;
                h->m_pOwner = m_pData;
                wires->AddElem(h);
            }
            group->Add(wires.release());
        }
    }
    if (!group->IsEmpty())
        RunGroup(std::move(group));
    RemoveEmptyRows();
    // The moves are one step and each empty row another. With two rows removed that makes 3,
    // joined so that a single Undo takes the whole layout back.
    if (const int steps = m_undo.UndoCount() - before; steps > 1)
        m_undo.JoinLast(steps);
    if (m_undo.UndoCount() != before) {
        UpdateFrameTitle();
        InvalidateAll(1);
    }
    InvalidateView();
    EndWaitCursor();
}

bool CLDEditEngine::AlignClosingRung(int nColumns)
{
    const QString closing = gorlen::ClosingInstruction(m_pData->m_nKind);
    if (closing.isEmpty() || m_pData->m_mapElems.empty())
        return false;
    int outputs = 0;
    for (const auto& [key, e] : m_pData->m_mapElems) {
        // Acts only on a ladder holding nothing but its closing rung in the first row. Any other
        // row, wire down, comment or contact makes it leave the ladder alone.
        if (e->m_nRow != kMinRow || e->m_bVLine || e->IsBlockComment())
            return false;
        if (e->IsOutput()) {
            if (++outputs > 1 || e->GetWholeInstruction() != closing)
                return false;
        } else if (e->m_nType != CLDElement::emHLine) {
            return false;
        }
    }
    if (outputs != 1)
        return false;
    // True is returned only if something moved. The move is not recorded as a step, and the
    // history is not cleared.
    const QByteArray before = m_pData->Snapshot();
    m_pData->Format(nColumns);
    if (m_pData->Snapshot() == before)
        return false;
    InvalidateAll(1);
    InvalidateView();
    return true;
}

void CLDEditEngine::RemoveEmptyRows()
{
    const std::uint32_t last = GetMaxElemRow();
    std::vector<std::uint32_t> empty;
    bool lastWasComment = false;
    // A block in row 4 with a height of 3 sets this to 6, from 4 + 3 - 1, so rows 5 and 6 are kept
    // although no element is stored in them.
    std::uint32_t spanned = 0;  // rows up to here belong to a function block above
    bool inBlock = false;
    auto& map = m_pData->m_mapElems;
    for (std::uint32_t r = kMinRow; r <= last + 1; ++r) {
        bool isEmpty = true;
        for (auto it = map.lower_bound(CLDElement::MakeKey(r, kMinCol)); it != map.end() && RowOf(it->first) == r; ++it) {
            const LDElemPtr& e = it->second;
            // Vertical lines alone do not fill a row; DeleteRow closes the wires passing through
            // it.
            if (e->m_nType == CLDElement::emVLine)
                continue;
            isEmpty = false;
            // Keeps its value across empty rows, so at an empty row it tells whether the last
            // filled row above was a comment.
            lastWasComment = e->IsBlockComment();
            if (e->m_bFuncBlock && e->m_nHeight > 1) {
                spanned = std::max(spanned, r + std::uint32_t(e->m_nHeight) - 1);
                inBlock = true;
            }
            if (e->IsOutput() || e->IsBlockComment())
                break;
        }
        if (inBlock && r <= spanned)
            isEmpty = false;
        if (!isEmpty)
            continue;
        // An empty row between two comments is kept, so they do not come to stand directly below
        // one another.
        LDElemPtr next = GetElem(r + 1, kMinCol);
        if (lastWasComment && next && next->IsBlockComment())
            continue;
        empty.push_back(r);
        if (r == 0xFFFFFFFFu)
            break;
    }
    // Goes from the bottom up so that the noted numbers stay right: with rows 3 and 7, deleting 3
    // first would move the other to 6. A row noted below the last element is refused by DeleteRow.
    for (auto it = empty.rbegin(); it != empty.rend(); ++it)
        DeleteRow(*it);
}

