/*
 * Turns a checked instruction at the cursor into undoable changes of the ladder grid, and refits
 * call boxes when their subroutine's parameters change. An edit tests the ladder as it stands,
 * then queues removals, moves and additions in a MultiCommand in the order they must run. With a
 * caller's group the queued commands are left for the caller to run; without one the method builds
 * a group and hands it to RunGroup as one step of the history. The cursor cell is the implicit
 * target of the insert methods, so code that places something elsewhere moves the cursor first.
 * Refitting a call box that has the rows it needs writes to the element directly and bypasses the
 * history.
 */
#include "editors/ld/ldengine.h"
#include "editors/ld/ldcommands.h"
#include "extlib/compiler/callparams.h"
#include "extlib/compiler/compiler.h"
#include "extlib/gorlen/msgcatalogue.h"
#include <QHash>
#include <algorithm>
#include <set>
#include <vector>

// The insertion and placement rules of the edit engine.

namespace {
using ldbounds::kMinCol;
using ldbounds::kMaxCol;
using ldbounds::kMinRow;

// Compare contacts are left out on purpose: InsertElem handles them apart, because their parallel
// branch spans more columns.
bool IsContact(int t)
{
    return t == CLDElement::emOpenContact || t == CLDElement::emCloseContact || t == CLDElement::emRiseContact
           || t == CLDElement::emFallContact;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Elements

BOOL CLDEditEngine::CheckPlacement(int type, BOOL bVLine, std::uint32_t row, std::uint32_t col, BOOL bOverwrite, BOOL bShow)
{
    // An element entered on the closing rung goes into a new row above it (InsertElem).
    if (!bVLine && type != CLDElement::emVLine && IsClosingRung(row))
        return TRUE;
    // Nothing may follow an output element.
    for (std::uint32_t j = kMinCol; j < col; ++j) {
        // The whole row to the left is searched, since an output closes its rung however many
        // empty cells lie between it and the new element.
        LDElemPtr e = GetElem(row, j);
        if (e && e->IsOutput()) {
            ShowMessage(63091, bShow);
            return FALSE;
        }
        // A line at (row, j) joins row and row + 1, so an output to the left in the lower row
        // forbids it just as one in the upper row does.
        if (bVLine) {
            LDElemPtr d = GetElem(row + 1, j);
            if (d && d->IsOutput()) {
                ShowMessage(63091, bShow);
                return FALSE;
            }
        }
    }
    const bool output = type == CLDElement::emCoil || type == CLDElement::emAppInstruction;
    if (LDElemPtr fb = CoveringBlockFromAbove(row)) {
        // In the block's own column only a vertical line is allowed, because it runs down the
        // block's left side; an element there would lie inside the box.
        if (fb->m_nCol == col) {
            if (type == CLDElement::emVLine)
                return TRUE;
            ShowMessage(63091, bShow);
            return FALSE;
        }
        // The block stands further right, so the cell is free for a contact. An output is refused,
        // since it needs the rest of the row empty and the block covers part of it.
        if (fb->m_nCol > col) {
            if (output) {
                ShowMessage(62212, bShow);
                return FALSE;
            }
        } else {
            ShowMessage(63091, bShow);
            return FALSE;
        }
    }
    // An output needs the rest of its row free. Overwriting excuses only the cell itself: with col
    // 5, something at 5 may be replaced, but anything at 6 or beyond refuses the output in either
    // mode. A line from the row above that ends at a later column counts as occupying it, while
    // one at col is merely the output's left joint.
    if (output) {
        for (std::uint32_t j = col; j <= kMaxCol; ++j) {
            LDElemPtr e = GetElem(row, j);
            bool occupied = e && (j != col || e->m_nType != CLDElement::emVLine);
            if (j != col && row > kMinRow && HasVLine(row - 1, j))
                occupied = true;
            if (occupied && !(bOverwrite && j == col)) {
                ShowMessage(62212, bShow);
                return FALSE;
            }
        }
    }
    return TRUE;
}

// Queues the removal of what is filed in the cells from col up to, but not including, col + width:
// col 3 with width 2 clears 3 and 4. The range is cut at the last column. An element that begins
// further left and reaches into the range is left to RemoveLeftCover.
void CLDEditEngine::ClearCells(std::uint32_t row, std::uint32_t col, std::uint32_t width, UNDO::MultiCommand* group)
{
    auto lines = std::make_unique<CLDVLineCommand>(FALSE, this, TRUE);
    auto elems = std::make_unique<CLDElemCommand>(FALSE, this);
    for (std::uint32_t j = col; j < col + width && j <= kMaxCol; ++j) {
        // This also takes the line at the first cell, which InsertElem puts back after placing its
        // element.
        if (HasVLine(row, j))
            lines->AddCell(tagCoordinate(row, j));
        LDElemPtr e = GetElem(row, j);
        if (e && e->m_nType != CLDElement::emVLine)
            elems->AddElem(e);
        // A line coming down from the row above would end inside the new element. At the first
        // column it is the element's left joint and stays.
        if (j != col && row > kMinRow && HasVLine(row - 1, j))
            lines->AddCell(tagCoordinate(row - 1, j));
    }
    if (!lines->IsEmpty())
        group->Add(lines.release());
    if (!elems->IsEmpty())
        group->Add(elems.release());
}

// Only an element that begins strictly left of the cell is taken, so one that starts in the cell
// is not queued for removal a second time after ClearCells.
void CLDEditEngine::RemoveLeftCover(std::uint32_t row, std::uint32_t col, UNDO::MultiCommand* group)
{
    LDElemPtr e = FindRowLeftElem(row, col);
    if (e && e->m_nCol < col && e->EndCol() > col) {
        auto cmd = std::make_unique<CLDElemCommand>(FALSE, this);
        cmd->AddElem(e);
        group->Add(cmd.release());
    }
}

// Queues a shift to the right by the new element's width for what stands from its cell on, with
// wires to fill the gaps. FALSE, with the message, when something would leave the grid; nothing
// has been added to the group by then. A row that is empty from the cell on needs no command.
BOOL CLDEditEngine::MakeRoomRight(const LDElemPtr& elem, UNDO::MultiCommand* group)
{
    const std::uint32_t r = elem->m_nRow, c = elem->m_nCol, W = elem->m_nWidth;
    std::uint32_t first = kMaxCol + 1;
    for (std::uint32_t j = c; j <= kMaxCol; ++j) {
        if (GetElem(r, j) || (r > kMinRow && HasVLine(r - 1, j))) {
            first = j;
            break;
        }
    }
    if (first > kMaxCol)
        return TRUE;
    std::vector<LDElemPtr> collected;
    std::uint32_t top = r, bottom = r;
    // The band of rows only grows while walking right: each line met pulls in the rows it joins,
    // so parallel branches shift together with the rung. Lines in the element's own column are
    // skipped, because the rows joined there meet at its left side and need not move.
    for (std::uint32_t j = first; j <= kMaxCol; ++j) {
        if (j != c) {
            while (top > kMinRow && HasVLine(top - 1, j))
                --top;
            while (HasVLine(bottom, j))
                ++bottom;
        }
        for (std::uint32_t row = top; row <= bottom; ++row)
            if (LDElemPtr e = GetElem(row, j))
                collected.push_back(e);
    }
    for (const LDElemPtr& e : collected) {
        // The last cell after the shift must stay in the grid: an element at column 5 with width
        // 2, shifted by 3, ends at 5 + 2 + 3 - 1 = 9. All are checked before anything is queued.
        if (e->m_nCol + e->m_nWidth + W - 1 > kMaxCol) {
            ShowMessage(63090);
            return FALSE;
        }
    }
    std::set<CLDElement*> moving;
    for (const LDElemPtr& e : collected)
        moving.insert(e.get());
    // A block that starts above the row but reaches into it may lie outside the band collected
    // above. It has to move as well; if it was collected already it is dropped here, so that it is
    // not moved twice.
    LDElemPtr fb = CoveringBlockFromAbove(r);
    if (fb && moving.count(fb.get()))
        fb.reset();
    if (fb)
        moving.insert(fb.get());

    auto move = std::make_unique<CLDMoveCommand>(this, int(W), 0);
    auto bridges = std::make_unique<CLDElemCommand>(TRUE, this);
    // Fills the W cells that a moved element leaves behind with one-cell wires: from column 4 with
    // W = 2 they stand at 4 and 5.
    auto addBridges = [&](std::uint32_t row, std::uint32_t col) {
        for (std::uint32_t k = 0; k < W && col + k <= kMaxCol; ++k) {
            LDElemPtr h = CLDData::CreateCorrespondElem(CLDElement::emHLine);
            h->m_nRow = row;
            h->m_nCol = col + k;
            h->m_pOwner = m_pData;
            bridges->AddElem(h);
        }
    };
    // The visited flags make sure that each connection node is bridged once, even when several
    // moving elements share it; flags left by an earlier walk would suppress bridges.
    m_pData->ClearAllConnVisitFlag();
    for (auto it = collected.rbegin(); it != collected.rend(); ++it) {
        const LDElemPtr& e = *it;
        // The element standing in the insertion cell makes way without a bridge, since the new
        // element fills the gap. Its line is removed here and restored by InsertElem at the same
        // cell, now at the new element's left side.
        if (e->m_nRow == r && e->m_nCol == c) {
            if (HasVLine(r, c)) {
                auto line = std::make_unique<CLDVLineCommand>(FALSE, this, TRUE);
                line->AddCell(tagCoordinate(r, c));
                group->Add(line.release());
            }
            if (e->m_nType != CLDElement::emVLine)
                move->AddElem(e);
            continue;
        }
        move->AddElem(e);
        std::shared_ptr<CLDConn> node = m_pData->GetConnNode(e->m_nRow, e->m_nCol);
        if (node->m_bVisited)
            continue;
        // Neighbours on the node that stay where they are would lose contact with the shifted
        // element, so their rows get wires across the gap. A set is used because several of them
        // can stand in one row, which needs only one run.
        std::set<std::uint32_t> rows;
        for (auto& w : node->m_lstElems) {
            LDElemPtr a = w.lock();
            if (a && !moving.count(a.get()) && a->m_nType != CLDElement::emVLine)
                rows.insert(a->m_nRow);
        }
        for (std::uint32_t row : rows)
            addBridges(row, e->m_nCol);
        node->m_bVisited = 1;
    }
    if (fb) {
        move->AddElem(fb);
        addBridges(fb->m_nRow, fb->m_nCol);
    }
    // The moves go in before the wires, which take the cells the moves empty.
    if (!move->IsEmpty())
        group->Add(move.release());
    if (!bridges->IsEmpty())
        group->Add(bridges.release());
    return TRUE;
}

// Queues, in this order, the clearing or shifting of the cells, the element, the rows pushed down,
// the restored line and the lines of a parallel branch. On FALSE a caller's group may already hold
// some of these commands, so the caller must drop it. bSkipChecks leaves out the message check,
// the detour round the closing rung, the placement rules and the parallel branch.
BOOL CLDEditEngine::InsertElem(const tagCheckResult& result, BOOL bOverwrite, UNDO::MultiCommand* group, BOOL bNoRedraw,
                               BOOL bSkipChecks)
{
    if (!bSkipChecks && !GetCheckResultText(result, TRUE, m_nHostKind))
        return FALSE;
    // This detour works by steps of the history, so it is closed to an edit that belongs to a
    // caller's group. A closing instruction typed here goes on to the ordinary path and replaces
    // the old one.
    if (!group && !bSkipChecks && result.m_nElemType != CLDElement::emVLine && IsClosingRung(GetCursorCell().nRow)
        && !IsClosingInstruction(result.m_strInstruction)) {
        // The program goes on ending with its closing rung: what is typed there goes into a new
        // row above it, and both are one step.
        const int before = m_undo.UndoCount();
        if (!InsertRow(GetCursorCell().nRow))
            return FALSE;
        if (InsertElem(result, bOverwrite, nullptr, bNoRedraw, bSkipChecks)) {
            // The inserted row and the element were recorded separately; joining all steps since
            // the count was taken lets one undo remove both.
            m_undo.JoinLast(m_undo.UndoCount() - before);
            return TRUE;
        }
        // The element was refused, so the new row is taken back, and its redo is discarded so that
        // a refused entry leaves nothing to redo.
        if (m_undo.UndoCount() > before) {
            m_undo.Undo();
            m_undo.DiscardRedo();
            CountRowChange();
            InvalidateView();
        }
        return FALSE;
    }
    const tagCoordinate cur = GetCursorCell();
    // Must be read before anything is queued: both ways of making room remove the line at this
    // cell, and it is added again after the element.
    const bool hadLine = HasVLine(cur.nRow, cur.nCol);
    LDElemPtr e = CLDData::CreateCorrespondElem(result.m_nElemType);
    if (!e)
        return TRUE;
    e->m_nRow = cur.nRow;
    e->m_nCol = cur.nCol;
    e->m_pOwner = m_pData;
    e->SetCheckResult(result, GetShowSymbol());
    // One cell for the instruction and one for each operand, so two operands make a width of 3.
    // The cap only keeps the value within 16 bits; the grid's limit is checked further down.
    if (e->m_nType == CLDElement::emAppInstruction || e->m_nType == CLDElement::emCompareContact)
        e->m_nWidth = std::uint16_t(std::min<qsizetype>(result.m_lstOperand.size() + 1, 0xFFFF));
    else if (e->IsBlockComment())
        e->m_nWidth = std::uint16_t(kMaxCol + 1);
    else
        e->m_nWidth = 1;
    e->m_bFuncBlock = result.m_bFuncBlock ? 1 : 0;
    e->m_arrFbPins.clear();
    e->m_arrFbPinNames.clear();
    if (e->m_bFuncBlock) {
        e->m_arrFbPins = result.m_arrParamIO;
        e->m_arrFbPinNames = result.m_arrParamName;
        e->UpdateFbSize();
    }
    if (!bSkipChecks
        && !CheckPlacement(e->m_nType, e->m_nType == CLDElement::emVLine, cur.nRow, cur.nCol, bOverwrite, TRUE))
        return FALSE;
    // The last cell counts, not the one after it: column 4 with width 3 ends at 4 + 3 - 1 = 6.
    if (cur.nCol + e->m_nWidth - 1 > kMaxCol) {
        ShowMessage(63090);
        return FALSE;
    }
    std::unique_ptr<UNDO::MultiCommand> own;
    UNDO::MultiCommand* grp = GroupOrOwn(group, own);
    // Entries made without redraw or without checks overwrite whatever the mode, as they replace
    // an element in place or build up part of a larger edit.
    const bool overwriteBranch = bOverwrite || bNoRedraw || bSkipChecks;
    if (overwriteBranch) {
        ClearCells(cur.nRow, cur.nCol, e->m_nWidth, grp);
        RemoveLeftCover(cur.nRow, cur.nCol, grp);
        if (e->m_nWidth > 1) {
            // The new element's right end may run into a function block that hangs down from a row
            // above. That block is pushed just clear of it: cursor column 4, width 3 and a block
            // at 6 give n = 4 + 3 - 6 = 1, so the block moves to 7 and a wire takes its old cell
            // at 6 in its own top row.
            LDElemPtr fb = FindCoveringElem(cur.nRow, cur.nCol + e->m_nWidth - 1, TRUE);
            if (fb && fb->m_bFuncBlock && fb->m_nRow < cur.nRow && fb->m_nRow + std::uint32_t(fb->m_nHeight) - 1 >= cur.nRow) {
                const std::int64_t n = std::int64_t(cur.nCol) + e->m_nWidth - fb->m_nCol;
                if (n > 0) {
                    auto move = std::make_unique<CLDMoveCommand>(this, int(n), 0);
                    move->AddElem(fb);
                    auto lines = std::make_unique<CLDElemCommand>(TRUE, this);
                    for (std::int64_t k = 0; k < n; ++k) {
                        LDElemPtr h = CLDData::CreateCorrespondElem(CLDElement::emHLine);
                        h->m_nRow = fb->m_nRow;
                        h->m_nCol = fb->m_nCol + std::uint32_t(k);
                        h->m_pOwner = m_pData;
                        lines->AddElem(h);
                    }
                    grp->Add(move.release());
                    grp->Add(lines.release());
                }
            }
        }
    } else if (!MakeRoomRight(e, grp)) {
        return FALSE;  // an own group is dropped unexecuted
    }
    // A ladder holds one TRANS at most. An existing one is tolerated only when it stands in the
    // very cell being overwritten; in shifting mode it would survive beside the new one.
    if (result.m_strInstruction.trimmed().compare(QLatin1String("TRANS"), Qt::CaseInsensitive) == 0) {
        for (auto& [key, other] : m_pData->m_mapElems) {
            if (other->GetInstructionName().compare(QLatin1String("TRANS"), Qt::CaseInsensitive) != 0)
                continue;
            if (!overwriteBranch || other->m_nRow != cur.nRow || other->m_nCol != cur.nCol) {
                ShowMessage(62756);
                return FALSE;
            }
        }
    }
    // A box needs height - 1 rows below its first. Rows that are already free are used and only
    // the shortfall is inserted: height 4 with one free row gives need = 3 and pushed = 2.
    std::uint32_t pushed = 0;
    if (e->m_bFuncBlock && e->m_nHeight > 1) {
        const std::uint32_t need = std::uint32_t(e->m_nHeight - 1);
        pushed = need - std::min(need, CountFreeRows(cur.nRow + 1, cur.nCol, need));
        if (pushed > 0 && !HasRoomBelow(pushed))
            return FALSE;  // an own group is dropped unexecuted
    }
    auto add = std::make_unique<CLDElemCommand>(TRUE, this);
    add->AddElem(e);
    grp->Add(add.release());
    // The rows go in below the element's own row, so the element stays and only what stood beneath
    // it moves down.
    if (pushed > 0)
        grp->Add(new CLDLineCommand(this, TRUE, cur.nRow + 1, pushed));
    if (hadLine) {
        auto line = std::make_unique<CLDVLineCommand>(TRUE, this, TRUE);
        line->AddCell(cur);
        grp->Add(line.release());
    }
    if (!bSkipChecks && cur.nRow > kMinRow) {
        // A contact that ORs with the contact above gets the two lines of its parallel branch.
        const QString m = result.m_strInstruction.trimmed().toUpper();
        LDElemPtr above = GetElem(cur.nRow - 1, cur.nCol);
        // Distance in columns from the branch's left line to its right one; 0 means no branch. A
        // plain contact takes 1, a compare contact 3, the width of one with two operands. An OR
        // typed at row 5, column 2 under a contact gets lines at row 4 in columns 2 and 3.
        std::uint32_t span = 0;
        if (m == QLatin1String("OR") || m == QLatin1String("ORI")) {
            if (above && IsContact(above->m_nType))
                span = 1;
        } else if (m == QLatin1String("BOR") || m == QLatin1String("BORI")) {
            if (above && above->m_nType == CLDElement::emCompareContact && above->GetInstructionName().startsWith(QLatin1String("BLD")))
                span = 3;
        } else if (m.contains(QLatin1String("OR")) && e->m_nType == CLDElement::emCompareContact) {
            if (above && above->m_nType == CLDElement::emCompareContact && above->GetInstructionName().startsWith(QLatin1String("LD")))
                span = 3;
        }
        if (span) {
            const tagCheckResult line = HandResult(CLDElement::emVLine);
            // InsertVLine and InsertElem take their cell from the cursor, so it is led through the
            // branch's cells and set back to the new element afterwards.
            SetCursorCell(tagCoordinate(cur.nRow - 1, cur.nCol));
            InsertVLine(line, grp, FALSE);
            if (cur.nCol + span <= kMaxCol) {
                SetCursorCell(tagCoordinate(cur.nRow - 1, cur.nCol + span));
                InsertVLine(line, grp, FALSE);
                const tagCheckResult h = HandResult(CLDElement::emHLine);
                for (std::uint32_t j = cur.nCol + span; j < cur.nCol + e->m_nWidth && j <= kMaxCol; ++j) {
                    SetCursorCell(tagCoordinate(cur.nRow - 1, j));
                    InsertElem(h, FALSE, grp, FALSE, FALSE);
                }
            }
            SetCursorCell(cur);
        }
    }
    if (own)
        RunGroup(std::move(own));
    if (!bNoRedraw) {
        InvalidateView();
        AdvanceCursor(FALSE);
    }
    return TRUE;
}

// Joins the cursor's row to the next one at the left side of the cursor's column. The first column
// takes no line, and a line that exists already counts as done: both only move the cursor on. A
// function block is the exception, where entering the line again can extend it down the block's
// side.
BOOL CLDEditEngine::InsertVLine(const tagCheckResult&, UNDO::MultiCommand* group, BOOL bNoCheck)
{
    const tagCoordinate cur = GetCursorCell();
    const std::uint32_t r = cur.nRow, c = cur.nCol;
    LDElemPtr here = GetElem(r, c);
    const bool block = here && here->m_bFuncBlock && here->m_nHeight > 1;
    if ((HasVLine(r, c) && !(here && here->m_bFuncBlock)) || c == kMinCol) {
        AdvanceCursor(TRUE);
        return TRUE;
    }
    // The line ends in the row below, where it must not cut through the middle of an element.
    if (!bNoCheck && IsInsideElem(r + 1, c)) {
        ShowMessage(63089);
        return FALSE;
    }
    if (!CheckPlacement(CLDElement::emVLine, TRUE, r, c, IsOverwriteMode(), TRUE))
        return FALSE;
    std::unique_ptr<UNDO::MultiCommand> own;
    UNDO::MultiCommand* grp = GroupOrOwn(group, own);
    LDElemPtr below = GetElem(r + 1, kMinCol);
    if (below && below->IsBlockComment()) {
        if (!HasRoomBelow(1))
            return FALSE;
        // The line must end in an empty row, not in the comment.
        grp->Add(new CLDLineCommand(this, TRUE, r + 1, 1));
        // The steps below read the ladder itself, so the empty row has to be there before they
        // look.
        grp->Execute();
    }
    RemoveLeftCover(r, c, grp);
    RemoveLeftCover(r + 1, c, grp);
    auto line = std::make_unique<CLDVLineCommand>(TRUE, this, TRUE);
    line->AddCell(cur);
    if (block) {
        const std::uint32_t h = std::uint32_t(here->m_nHeight);
        std::uint32_t n = 0;
        // Finds the lowest row of the block with something wired up to its left side; the line
        // then runs down to that row. With a wire at offset 2, n is 2 and the cells r and r + 1
        // are filled, which ends the line in row r + 2.
        for (std::uint32_t i = 1; i < h; ++i) {
            LDElemPtr left = GetElem(r + i, c - 1);
            if (left && left->m_nType != CLDElement::emVLine)
                n = i;
        }
        // With nothing to reach, or a line there already, the line tries to pass the whole block
        // and end in the row beneath it. A block of height 3 then fills r to r + 2 and ends in r +
        // 3. If placement or a block comment forbids that and no wire was found, it stops at the
        // block's last row.
        if (HasVLine(r, c) || n == 0) {
            if (CheckPlacement(CLDElement::emVLine, TRUE, r + h - 1, c, IsOverwriteMode(), FALSE)) {
                LDElemPtr after = GetElem(r + h, kMinCol);
                if (!(after && after->IsBlockComment()))
                    n = h;
            }
            if (n == 0)
                n = h - 1;
        }
        for (std::uint32_t i = 1; i < n; ++i)
            line->AddCell(tagCoordinate(r + i, c));
    }
    grp->Add(line.release());
    // With a caller's group, neither the history nor the view nor the cursor is touched here; the
    // caller sees to them.
    if (own) {
        RunGroup(std::move(own));
        if (!bNoCheck) {
            InvalidateView();
            AdvanceCursor(TRUE);
        }
    }
    return TRUE;
}

// Beside a function block of several rows, the cells along the whole height of its left side go in
// the same step, as InsertVLine may have drawn them together. FALSE when no line stands at the
// cell.
BOOL CLDEditEngine::DeleteVLineAt(std::uint32_t row, std::uint32_t col)
{
    if (!HasVLine(row, col))
        return FALSE;
    auto group = std::make_unique<UNDO::MultiCommand>();
    auto line = std::make_unique<CLDVLineCommand>(FALSE, this, TRUE);
    line->AddCell(tagCoordinate(row, col));
    LDElemPtr e = GetElem(row, col);
    if (e && e->m_bFuncBlock && e->m_nHeight > 1)
        for (std::uint32_t r = row + 1; r <= row + std::uint32_t(e->m_nHeight) - 1; ++r)
            line->AddCell(tagCoordinate(r, col));
    group->Add(line.release());
    return RunGroup(std::move(group));
}

// The comment takes the full width from the first column, whatever column the cursor is in, so the
// contents of that row are removed first. Its text arrives in the result's instruction field.
// bKeepCursor also leaves out the redraw.
BOOL CLDEditEngine::InsertBlockComment(const tagCheckResult& result, UNDO::MultiCommand* group, BOOL bKeepCursor)
{
    const tagCoordinate cur = GetCursorCell();
    LDElemPtr e = CLDData::CreateCorrespondElem(CLDElement::emBlockComment);
    e->m_strText = result.m_strInstruction;
    e->m_nHeight = CLDBlockComm::CountLines(e->m_strText);
    e->m_nRow = cur.nRow;
    e->m_nCol = kMinCol;
    e->m_nWidth = std::uint16_t(kMaxCol + 1);
    e->m_pOwner = m_pData;
    std::unique_ptr<UNDO::MultiCommand> own;
    UNDO::MultiCommand* grp = GroupOrOwn(group, own);
    ClearCells(cur.nRow, kMinCol, kMaxCol + 1, grp);
    RemoveLeftCover(cur.nRow, kMinCol, grp);
    auto add = std::make_unique<CLDBlockCommand>(TRUE, this);
    add->AddElem(e);
    grp->Add(add.release());
    if (own)
        RunGroup(std::move(own));
    if (!bKeepCursor) {
        SetCursorCell(tagCoordinate(cur.nRow, kMinCol));
        AdvanceCursor(FALSE);
        InvalidateView();
    }
    return TRUE;
}

// An empty cell counts as done and changes nothing. Anything but a comment is entered again over
// the old element; the insertion skips its checks, as the result has passed the message check
// here, and therefore overwrites even in insert mode.
BOOL CLDEditEngine::ModifyElemAtCursor(const tagCheckResult& result)
{
    const bool comment = result.m_nElemType == CLDElement::emBlockComment;
    if (!comment && !GetCheckResultText(result, TRUE, m_nHostKind))
        return FALSE;
    const tagCoordinate cur = GetCursorCell();
    LDElemPtr e = GetElem(cur.nRow, cur.nCol);
    if (!e)
        return TRUE;
    if (!comment)
        return InsertElem(result, IsOverwriteMode(), nullptr, FALSE, TRUE);
    auto group = std::make_unique<UNDO::MultiCommand>();
    // A comment is changed in place. The command carries both texts and both line counts, because
    // its height follows the text and has to go back with it on undo.
    group->Add(new CLDModifyCommand(this, e, e->m_strText, result.m_strInstruction, e->m_nHeight,
                                    CLDBlockComm::CountLines(result.m_strInstruction)));
    if (!RunGroup(std::move(group)))
        return FALSE;
    CountRowChange();
    InvalidateView();
    return TRUE;
}

// Swaps an open contact with a closed one and a rising pulse with a falling one by writing the
// opposite instruction and having it verified like typed text. Other types are left alone. The
// cursor moves to the cell only once the text has been accepted, because the modification works at
// the cursor.
void CLDEditEngine::InvertElem(std::uint32_t row, std::uint32_t col)
{
    LDElemPtr e = GetElem(row, col);
    if (!e)
        return;
    QString text;
    switch (e->m_nType) {
    case CLDElement::emOpenContact: text = QStringLiteral("LDI ") + e->m_strText; break;
    case CLDElement::emCloseContact: text = QStringLiteral("LD ") + e->m_strText; break;
    case CLDElement::emPulseRise: text = QStringLiteral("ED "); break;
    case CLDElement::emPulseFall: text = QStringLiteral("EU"); break;
    default: return;
    }
    ICompileExecuter* verifier = GetILVerifier();
    if (!verifier)
        return;
    tagCheckResult result;
    if (!verifier->Verify(text, result, 0, 0))
        return;
    SetCursorCell(tagCoordinate(row, col));
    ModifyElemAtCursor(result);
}

BOOL CLDEditEngine::CheckTypeChange(const tagCheckResult& result, int oldType)
{
    const int n = GetTypeClass(result.m_nElemType), o = GetTypeClass(oldType);
    UINT msg = 0;
    // The order of the tests matters: a new class of 3 is refused first, even when the old class
    // is 3 too, while leaving class 3 is allowed towards every other class. Old 1 to new 2 falls
    // through to the third test and gives 62809.
    if (n == 3)
        msg = 62808;
    else if (o == 3 || o == n)
        msg = 0;
    else if (n == 2 || o == 2)
        msg = 62809;
    else
        msg = 62810;
    if (msg) {
        ShowMessage(msg);
        return FALSE;
    }
    return TRUE;
}


// ---------------------------------------------------------------------------------------------
// Calls

namespace {
// Why a call's operands no longer meet its parameters, in the compile's words.
QString CallFault(const QString& text, const QString& callee, const tagCallBinding& b)
{
    const CMsgCatalogue& catalogue = CMsgCatalogue::Instance();
    QStringList lines;
    // When the operands could not be matched by name, one message stands for the whole call.
    // Otherwise there is a line for each operand that lost its parameter, gone and goneTo being
    // read in step, and then one for each parameter left without an operand.
    if (!b.byName)
        return catalogue.Format(QStringLiteral("E0086"), 0, {text});
    for (qsizetype i = 0; i < b.gone.size(); ++i)
        lines << catalogue.Format(QStringLiteral("E2151"), 0, {text, b.gone[i], b.goneTo[i], callee});
    for (const QString& p : b.unfed)
        lines << catalogue.Format(QStringLiteral("E2152"), 0, {text, p, callee});
    return lines.join(QLatin1Char('\n'));
}
}  // namespace

// Works in two passes. The first rewrites boxes in place and sets aside those that need occupied
// rows; the second enters these again through InsertElem. They cannot be entered during the first
// pass, because that would change the element map while it is being walked.
bool CLDEditEngine::FollowCallParameters()
{
    const ICallParameters* calls = GetCallParameters();
    if (!calls || m_pData->m_bProtected)
        return false;
    bool changed = false;
    std::vector<LDElemPtr> taller;  // boxes that need rows below them that are taken
    // Each subroutine's parameters are asked once, however many calls it has.
    struct Known {
        bool found = false;
        QList<unsigned> kinds;
        QStringList names;
    };
    QHash<QString, Known> asked;
    const auto parameters = [&](const QString& callee, QList<unsigned>& kinds, QStringList& names) {
        // The key is in upper case, so calls that spell the name differently share one answer. A
        // subroutine that was not found is remembered as well.
        const QString key = g_CalleeName(callee).toUpper();
        auto it = asked.find(key);
        if (it == asked.end()) {
            Known k;
            k.found = calls->GetCallParameters(callee, k.kinds, k.names);
            it = asked.insert(key, k);
        }
        kinds = it->kinds;
        names = it->names;
        return it->found;
    };
    for (auto& [key, e] : m_pData->m_mapElems) {
        if (!e->IsCallIns())
            continue;
        const QString whole = e->GetWholeInstruction();
        QString instruction, callee;
        QStringList operands, params;
        QList<unsigned> kinds;
        // A subroutine the project does not have is the compile's to name.
        if (!g_SplitCall(whole, instruction, callee, operands) || !parameters(callee, kinds, params)) {
            // A fault marked earlier no longer has parameters to be measured against, so it is
            // cleared together with its pins.
            if (!e->m_strCallFault.isEmpty()) {
                e->m_strCallFault.clear();
                e->m_arrCallFaultPins.clear();
                e->m_bRedraw = 1;
                changed = true;
            }
            continue;
        }
        // A call without a box has no parameter names of its own, so the binding gets an empty
        // list for it.
        const tagCallBinding b = g_BindCall(operands, e->m_bFuncBlock ? e->m_arrFbPinNames : QStringList(), params);
        const QString fault = b.Fits() ? QString() : CallFault(whole, g_CalleeName(callee), b);
        // Only the pins whose parameter went are marked, when that is all that is wrong.
        QStringList faultPins;
        if (!b.Fits() && b.byName && b.unfed.isEmpty())
            for (const QString& p : b.goneTo)
                if (!p.isEmpty())
                    faultPins << p;
        // A lost operand without a known parameter name leaves the list short. Marking only some
        // of the pins would mislead, so none are marked.
        if (faultPins.size() != b.gone.size())
            faultPins.clear();
        if (fault != e->m_strCallFault || faultPins != e->m_arrCallFaultPins) {
            e->m_strCallFault = fault;
            e->m_arrCallFaultPins = faultPins;
            e->m_bRedraw = 1;
            changed = true;
        }
        const bool block = !params.isEmpty();
        // A call that no longer fits keeps its operands and pins. One that already matches is
        // passed over, so that it is not flagged for redraw and recheck and does not count as a
        // change.
        if (!b.Fits() || (b.operands == operands && e->m_arrFbPins == kinds && e->m_arrFbPinNames == params && bool(e->m_bFuncBlock) == block))
            continue;
        std::int32_t height = 1;
        if (block) {
            // Kind 0 takes a pin on one side, kind 1 on the other, and kind 2 one on both; the
            // fuller side sets the height. Kinds 0, 0, 1, 2 give in = 3 and out = 2, so 3 rows.
            int in = 0, out = 0;
            for (unsigned k : kinds) {
                in += k == 0 || k == 2;
                out += k == 1 || k == 2;
            }
            height = std::max(1, std::max(in, out));
        }
        const std::int32_t had = e->m_bFuncBlock ? e->m_nHeight : 1;
        if (height > had) {
            // Only the added rows matter: a box at row 10 growing from 2 to 4 rows needs rows 12
            // and 13, so first is 12 and need is 2.
            const std::uint32_t first = e->m_nRow + std::uint32_t(had), need = std::uint32_t(height - had);
            const std::uint32_t free = CountFreeRows(first, e->m_nCol, need);
            // Rows past the last one in use are free; short of them the box is re-entered.
            if (free < need && first + free <= GetRowExtent()) {
                taller.push_back(e);
                continue;
            }
            if (first + need - 1 > CLDData::nMaxRow) {
                taller.push_back(e);
                continue;
            }
        }
        // The text, the pins and their names are replaced together, since the next binding matches
        // the operands in the text against these names.
        e->m_strText = (QStringList{instruction, callee} + b.operands).join(QLatin1Char(' '));
        e->m_bFuncBlock = block ? 1 : 0;
        e->m_arrFbPins = block ? kinds : CUIntArray();
        e->m_arrFbPinNames = block ? params : QStringList();
        e->UpdateFbSize();
        e->m_bRedraw = 1;
        e->m_bRecheck = 1;
        changed = true;
    }
    // A box that grows into rows that are taken makes room as an entered one does: an edit.
    ICompileExecuter* verifier = GetILVerifier();
    // InsertElem places at the cursor, which is therefore led from box to box and put back at the
    // end.
    const tagCoordinate cursor = GetCursorCell();
    for (const LDElemPtr& e : taller) {
        QString instruction, callee;
        QStringList operands, params;
        QList<unsigned> kinds;
        if (!verifier || !g_SplitCall(e->GetWholeInstruction(), instruction, callee, operands) || !parameters(callee, kinds, params))
            continue;
        // The first pass left these elements untouched, so they still carry the old pin names that
        // the operands have to be matched by.
        const tagCallBinding b = g_BindCall(operands, e->m_arrFbPinNames, params);
        tagCheckResult result;
        if (!verifier->Verify((QStringList{instruction, callee} + b.operands).join(QLatin1Char(' ')), result, 0, 0))
            continue;
        SetCursorCell(tagCoordinate(e->m_nRow, e->m_nCol));
        // The insertion stands first in the condition so that it runs for every box, even when an
        // earlier one has already set changed. Each becomes its own step of the history.
        changed = InsertElem(result, TRUE, nullptr, TRUE, TRUE) || changed;
    }
    if (!taller.empty())
        SetCursorCell(cursor);
    if (changed) {
        ++m_nChangeStamp;
        InvalidateView();
    }
    return changed;
}

QString CLDEditEngine::CallTextAsBound(const CLDElement& e) const
{
    const QString whole = e.GetWholeInstruction();
    const ICallParameters* calls = GetCallParameters();
    QString instruction, callee;
    QStringList operands, params;
    QList<unsigned> kinds;
    // Without a box there are no parameter names to match the operands by, so the text is returned
    // unchanged, as it also is when the subroutine is unknown or the operands no longer fit.
    if (!calls || !e.m_bFuncBlock || !g_SplitCall(whole, instruction, callee, operands) || !calls->GetCallParameters(callee, kinds, params))
        return whole;
    const tagCallBinding b = g_BindCall(operands, e.m_arrFbPinNames, params);
    return b.Fits() ? (QStringList{instruction, callee} + b.operands).join(QLatin1Char(' ')) : whole;
}
