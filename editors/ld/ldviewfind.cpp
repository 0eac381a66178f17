// The ladder view's part of the find sheet: finding the next element whose instruction matches,
// replacing in the element at the cursor or in the whole program (each replaced instruction is
// verified again, so an operand is replaced only where it fits), going to a row, and listing
// every match in the output pane's find page.
#include "app/framesvc.h"
#include "app/strovikapp.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldfind.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/lddata.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

namespace {
using ldbounds::kMinRow;
using ldbounds::kMinCol;
using ldbounds::kMaxCol;

// The sheet's request; false while its window does not exist.
bool SheetRequest(tagFindRequest& r)
{
    CStrovikApp* app = AfxGetApp();
    CMainFrameServices* frame = app ? app->GetMainFrame() : nullptr;
    return frame && frame->GetFindRequest(r);
}
}  // namespace

QString CLDView::GetCursorHelpKeyword() const
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor || doc->IsProtected())
        return {};
    const tagCoordinate c = m_pCursor->GetCursor();
    LDElemPtr e = doc->GetEngine().FindCoveringElem(c.nRow, c.nCol, TRUE);
    if (e && e->IsBlockComment())
        return QStringLiteral("ld-comment");  // the help's topic on comments
    return e ? e->GetInstructionName() : QString();
}

QString CLDView::GetCursorOperand() const
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor)
        return {};
    const tagCoordinate c = m_pCursor->GetCursor();
    LDElemPtr e = doc->GetEngine().GetElem(c.nRow, c.nCol);
    if (!e)
        return {};
    const QStringList words = e->m_strText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.size() > 1 ? words.at(1) : words.value(0);
}

BOOL CLDView::GetSearchStart(BOOL bDown, tagCoordinate& out, BOOL bMultiProgram, bool* wrapped)
{
    tagFindRequest r;
    if (wrapped)
        *wrapped = false;
    if (!m_pCursor || !SheetRequest(r))
        return FALSE;
    out = m_pCursor->GetCursor();
    const std::uint32_t rowExtent = GetLDDoc()->GetEngine().GetRowExtent();
    if (bDown) {
        if (r.fromCursor)
            return TRUE;
        if (out.nRow >= rowExtent && out.nCol >= kMaxCol) {
            out = tagCoordinate(kMinRow, kMinCol);
            if (wrapped)
                *wrapped = true;
            return !bMultiProgram;
        }
        out = out.nCol >= kMaxCol ? tagCoordinate(out.nRow + 1, kMinCol) : tagCoordinate(out.nRow, out.nCol + 1);
        return TRUE;
    }
    if (out.nRow <= kMinRow && out.nCol <= kMinCol) {
        out = tagCoordinate(rowExtent, kMaxCol);
        if (wrapped)
            *wrapped = true;
        return !bMultiProgram;
    }
    out = out.nCol <= kMinCol ? tagCoordinate(out.nRow - 1, kMaxCol) : tagCoordinate(out.nRow, out.nCol - 1);
    return TRUE;
}

BOOL CLDView::FindNext(const QString& text, BOOL bDown, BOOL bMatchCase, BOOL bWholeWord, BOOL bMultiProgram)
{
    tagCoordinate start;
    bool wrapped = false;
    if (!GetSearchStart(bDown, start, bMultiProgram, &wrapped)) {
        if (!bMultiProgram)
            AfxMessageBox(62271, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    CLDEditEngine& engine = GetLDDoc()->GetEngine();
    CLDFindReplace finder(engine);
    const tagCoordinate first = bDown ? tagCoordinate(kMinRow, kMinCol) : tagCoordinate(engine.GetRowExtent(), kMaxCol);
    const tagCoordinate cursor = m_pCursor->GetCursor();
    // The search said it had come to the end of the program: the next one for the same text,
    // from the same cell and in the same direction, starts over at the program's start.
    const bool over = !bMultiProgram && m_findEnd.pending && m_findEnd.at == cursor && m_findEnd.down == bool(bDown) &&
                      m_findEnd.text == text;
    m_findEnd.pending = false;
    if (over)
        start = first;
    tagCoordinate found;
    if ((wrapped && !over) || !finder.FindElem(start.nRow, start.nCol, found, text, bDown, bMatchCase, bWholeWord)) {
        if (bMultiProgram)
            return FALSE;
        // The search went through to the end: said, not begun again in silence. Where matches
        // lie before the cursor, the next Find Next goes on from the start.
        if (!over && finder.FindElem(first.nRow, first.nCol, found, text, bDown, bMatchCase, bWholeWord))
            m_findEnd = {true, cursor, bool(bDown), text};
        AfxMessageBox(62271, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    m_pCursor->SetCursorCell(found);
    Refresh(TRUE, TRUE, TRUE);
    return TRUE;
}

BOOL CLDView::ReplaceCurrent(const QString& text, const QString& replacement, BOOL bDown, BOOL bMatchCase, BOOL bWholeWord,
                             BOOL bMultiProgram)
{
    if (!m_pCursor)
        return FALSE;
    CLDFindReplace finder(GetLDDoc()->GetEngine());
    const int answer = finder.ReplaceInElem(m_pCursor->GetCursor(), text, replacement, bDown, bMatchCase, bWholeWord, TRUE, nullptr);
    if (answer == 1)
        return TRUE;  // refused: the document has said why; the cursor stays on the element
    if (answer == 2)
        Refresh(FALSE, FALSE, TRUE);
    return FindNext(text, bDown, bMatchCase, bWholeWord, bMultiProgram);
}

int CLDView::ReplaceAll(const QString& text, const QString& replacement, BOOL bDown, BOOL bMatchCase, BOOL bWholeWord)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc)
        return 0;
    const int n = CLDFindReplace(doc->GetEngine()).ReplaceAll(text, replacement, bDown, bMatchCase, bWholeWord);
    if (n > 0)
        update();
    return n;
}

int CLDView::FindInProject(const QString& text, BOOL bDown, BOOL bMatchCase, BOOL bWholeWord, const QString& programPath,
                           BOOL bList)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc)
        return 0;
    CLDEditEngine& engine = doc->GetEngine();
    CLDFindReplace finder(engine);
    const std::uint32_t rowExtent = engine.GetRowExtent();
    tagCoordinate start = bDown ? tagCoordinate(kMinRow, kMinCol) : tagCoordinate(rowExtent, kMaxCol);
    int count = 0;
    tagCoordinate found;
    while (finder.FindElem(start.nRow, start.nCol, found, text, bDown, bMatchCase, bWholeWord)) {
        if (bList)
            if (LDElemPtr e = engine.GetElem(found.nRow, found.nCol))
                CLDData::AddMessageToFindPage(programPath, *e);
        ++count;
        if (bDown) {
            if (found.nRow >= rowExtent && found.nCol >= kMaxCol)
                break;
            start = found.nCol >= kMaxCol ? tagCoordinate(found.nRow + 1, kMinCol) : tagCoordinate(found.nRow, found.nCol + 1);
        } else {
            if (found.nRow <= kMinRow && found.nCol <= kMinCol)
                break;
            start = found.nCol <= kMinCol ? tagCoordinate(found.nRow - 1, kMaxCol) : tagCoordinate(found.nRow, found.nCol - 1);
        }
    }
    return count;
}

bool CLDView::FindNextInProgram(const tagFindRequest& r)
{
    return FindNext(r.findWhat, r.down, r.matchCase, r.wholeWord, TRUE) != FALSE;
}

bool CLDView::ReplaceInProgram(const tagFindRequest& r)
{
    return ReplaceCurrent(r.findWhat, r.replaceWith, r.down, r.matchCase, r.wholeWord, TRUE) != FALSE;
}

int CLDView::ReplaceAllInProgram(const tagFindRequest& r)
{
    return ReplaceAll(r.findWhat, r.replaceWith, r.down, r.matchCase, r.wholeWord);
}

int CLDView::FindAllInProgram(const tagFindRequest& r, const QString& programPath, bool list)
{
    return FindInProject(r.findWhat, r.down, r.matchCase, r.wholeWord, programPath, list);
}

LRESULT CLDView::OnFindReplace(WPARAM command, const tagFindRequest& r)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc || !m_pCursor)
        return 0;
    switch (command) {
    case 0: FindNext(r.findWhat, r.down, r.matchCase, r.wholeWord, FALSE); break;
    case 1: ReplaceCurrent(r.findWhat, r.replaceWith, r.down, r.matchCase, r.wholeWord, FALSE); break;
    case 2: {
        bool ok = false;
        const qint64 n = r.findWhat.trimmed().toLongLong(&ok) - 1;
        if (!ok || n < qint64(kMinRow) || n > qint64(doc->GetEngine().GetRowExtent())) {
            AfxMessageBox(62270, MB_OK | MB_ICONEXCLAMATION);
            break;
        }
        m_pCursor->SetCursorCell(tagCoordinate(std::uint32_t(n), kMinCol));
        Refresh(TRUE, TRUE, FALSE);
        break;
    }
    case 3: {
        const int n = ReplaceAll(r.findWhat, r.replaceWith, r.down, r.matchCase, r.wholeWord);
        AfxMessageBox(g_FormatString(62272, {QString::number(n)}), MB_OK | MB_ICONINFORMATION, 62272);
        break;
    }
    case 4: {
        g_BeginFindList(r.findWhat);
        const int n = FindInProject(r.findWhat, r.down, r.matchCase, r.wholeWord, doc->GetPathName(), TRUE);
        g_EndFindList(r.findWhat, n, 1);
        break;
    }
    default: break;
    }
    return 0;
}

LRESULT CLDView::OnMessage(UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_LD_RESTORE_MARGIN:
        // The ladders share the elements' margin, which follows the active one.
        if (CLDDoc* doc = GetLDDoc())
            CLDElement::m_nLeftMargin = doc->GetEngine().GetLeftMargin();
        return 0;
    case WM_LD_LAYOUT_AS_STEP:
        if (CLDDoc* doc = GetLDDoc(); doc && !doc->IsProtected()) {
            setUpdatesEnabled(false);
            doc->GetEngine().LayOutAsStep(AlignedColumns());
            setUpdatesEnabled(true);
            AfterEdit();
            // As after an undo: a window scrolled away from the cursor comes back to it.
            if (m_pCursor)
                EnsureVisible(m_pCursor->GetSelection());
            UpdateFileNotes(0, 0);
        }
        return 0;
    case WM_COMPILE_DONE:
        // Compiled means saved and read again: the margin follows the ladder as it now stands.
        if (CLDDoc* doc = GetLDDoc(); doc && doc->GetHostKind() == emStandAlone)
            ShowSavedState();
        return 0;
    case WM_FIND_REPLACE: {
        tagFindRequest r;
        return SheetRequest(r) ? OnFindReplace(wParam, r) : 0;
    }
    default: return 0;
    }
}
