// The chart view's side of the find sheet and of the searches over several programs.
#include "app/strovikapp.h"
#include "editors/sfc/sfcdoc.h"
#include "editors/sfc/sfcview.h"
#include "extlib/gorlen/errorcenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <optional>

namespace {
// Carries out find, replace and go-to-row requests on the chart, naming elements by a key computed
// from their cell. A find sheet message enters through OnMessage, which fetches the request from
// the main window and passes it to OnFindReplace for dispatch. The document does the searching and
// replacing; the view moves the cursor and shows the messages. The searches over several programs
// share these parts but answer through return values, so their caller can go on to the next
// program.
std::uint32_t KeyOf(const tagCoordinate& c)
{
    return CSFCElemBase::GetItemKeyByCoordinate(c);
}
}  // namespace

LRESULT CSFCView::OnMessage(UINT msg, WPARAM wParam, LPARAM)
{
    tagFindRequest r;
    CStrovikApp* app = AfxGetApp();
    CMainFrameServices* frame = app ? app->GetMainFrame() : nullptr;
    // The tests run left to right: the main window must exist before it is asked to fill in the
    // request.
    if (msg != WM_FIND_REPLACE || !frame || !frame->GetFindRequest(r))
        return 0;
    return OnFindReplace(wParam, r);
}

LRESULT CSFCView::OnFindReplace(WPARAM command, const tagFindRequest& r)
{
    if (!GetSFCDoc() || !m_pModel)
        return 0;
    switch (command) {
    case 0: FindNext(r); break;
    case 1: ReplaceCurrent(r); break;
    case 2: GoToLine(r); break;
    case 3: ReplaceAll(r); break;
    default: break;
    }
    return 0;
}

void CSFCView::FindNext(const tagFindRequest& r)
{
    long result = 0;
    const unsigned long current = KeyOf(m_pModel->GetCursor());
    const bool found = GetSFCDoc()->FindNext(result, current, r.findWhat, r.matchCase, r.wholeWord, r.down, false) > 0;
    // Past the last match the search says it is complete; the next one from the same place
    // for the same text starts over, rather than going round in silence.
    const bool wrapped = found && (r.down ? std::uint32_t(result) <= current : std::uint32_t(result) >= current);
    // Compared before the note is cleared below, so each note serves one search only; moving the
    // cursor, turning the direction or changing the text makes it void.
    const bool over = m_findEnd.pending && m_findEnd.at == current && m_findEnd.down == r.down && m_findEnd.text == r.findWhat;
    m_findEnd.pending = false;
    if (found && (!wrapped || over)) {
        MoveCursorToKey(std::uint32_t(result));
        return;
    }
    // Only a wrapped hit is noted. Without any match the same message appears, but repeating the
    // search has nothing to start over with.
    if (wrapped)
        m_findEnd = {true, std::uint32_t(current), r.down, r.findWhat};
    AfxMessageBox(62271, MB_OK | MB_ICONINFORMATION);
}

void CSFCView::ReplaceCurrent(const tagFindRequest& r)
{
    CSFCDoc* doc = GetSFCDoc();
    long result = 0;
    const unsigned long current = KeyOf(m_pModel->GetCursor());
    // The result counts the matches; the key of the one to replace comes back in result.
    const int count = doc->FindNext(result, current, r.findWhat, r.matchCase, r.wholeWord, r.down, r.fromCursor);
    if (count <= 0) {
        AfxMessageBox(62271, MB_OK | MB_ICONINFORMATION);
        return;
    }
    MoveCursorToKey(std::uint32_t(result));
    doc->ReplaceInElement(std::uint32_t(result), r.findWhat, r.replaceWith, r.matchCase, r.wholeWord);
    CSFCDoc::BringToFront(doc);
    // The cursor waits on the next occurrence.
    if (count > 1 && doc->FindNext(result, current, r.findWhat, r.matchCase, r.wholeWord, r.down, false) > 0)
        MoveCursorToKey(std::uint32_t(result));
    m_pModel->RefreshSelection();
}

void CSFCView::GoToLine(const tagFindRequest& r)
{
    bool ok = false;
    const qint64 n = r.findWhat.trimmed().toLongLong(&ok);
    if (!ok)
        return;
    // The sheet counts rows from 1, the grid from 0. With 40 rows, 40 goes to row index 39 and 41
    // brings the message; zero and negative numbers are ignored below.
    if (n - 1 > qint64(m_pModel->RowCount()) - 1) {
        AfxMessageBox(62270, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (n >= 1)
        MoveCursorTo(tagCoordinate(std::uint32_t(n - 1), 0));
}

int CSFCView::ReplaceAll(const tagFindRequest& r, bool tell)
{
    CSFCDoc* doc = GetSFCDoc();
    CKeySet keys;
    // All keys are collected before the first change, so replacing "X1" with "X10" cannot find its
    // own result again.
    doc->FindAll(r.findWhat, keys, r.matchCase, r.wholeWord);
    int count = 0;
    for (std::uint32_t key : keys) {
        const int replaced = doc->ReplaceInElement(key, r.findWhat, r.replaceWith, r.matchCase, r.wholeWord);
        // A negative value means the element refused the change. Earlier replacements stay and are
        // counted, and the cursor shows where it stopped.
        if (replaced < 0) {
            MoveCursorToKey(key);
            break;
        }
        count += replaced;
    }
    // The ladders replaced in their windows stay open behind the chart.
    CSFCDoc::BringToFront(doc);
    m_pModel->RefreshSelection();
    update();
    if (tell && count > 0)
        AfxMessageBox(g_FormatString(62272, {QString::number(count)}), MB_OK | MB_ICONINFORMATION, 62272);
    return count;
}

bool CSFCView::FindNextInProgram(const tagFindRequest& r)
{
    CSFCDoc* doc = GetSFCDoc();
    if (!doc || !m_pModel)
        return false;
    CKeySet keys;
    doc->FindAll(r.findWhat, keys, r.matchCase, r.wholeWord);
    const std::uint32_t cur = KeyOf(m_pModel->GetCursor());
    // The next key in the direction, the cursor's own when the request starts at it.
    std::optional<std::uint32_t> next;
    if (r.down) {
        // With keys 100, 200 and 300 and the cursor at 200, this gives 200 when the cursor's
        // element counts and 300 otherwise.
        auto it = r.fromCursor ? keys.lower_bound(cur) : keys.upper_bound(cur);
        if (it != keys.end())
            next = *it;
    } else {
        // Going up, the bound lies one past the wanted key, so the step back yields 200 when the
        // cursor's element counts and 100 otherwise. A bound at the beginning has nothing before
        // it.
        auto it = r.fromCursor ? keys.upper_bound(cur) : keys.lower_bound(cur);
        if (it != keys.begin())
            next = *std::prev(it);
    }
    if (!next)
        return false;
    MoveCursorToKey(*next);
    return true;
}

bool CSFCView::ReplaceInProgram(const tagFindRequest& r)
{
    CSFCDoc* doc = GetSFCDoc();
    if (!doc || !m_pModel)
        return false;
    const SFCElemPtr at = doc->GetSFCMap()->At(m_pModel->GetCursor());
    // Replaces only when the element under the cursor matches, its inner ladder included;
    // otherwise the call just moves to the next match.
    if (at && at->DoFindWithLadder(r.findWhat, r.matchCase, r.wholeWord)) {
        doc->ReplaceInElement(KeyOf(m_pModel->GetCursor()), r.findWhat, r.replaceWith, r.matchCase, r.wholeWord);
        CSFCDoc::BringToFront(doc);
    }
    tagFindRequest next = r;
    // The cursor's element has been dealt with and may still match after the replacement, so the
    // search starts beyond it. The return value tells whether another match follows, not whether
    // anything was replaced.
    next.fromCursor = false;
    return FindNextInProgram(next);
}

int CSFCView::ReplaceAllInProgram(const tagFindRequest& r)
{
    return GetSFCDoc() && m_pModel ? ReplaceAll(r, false) : 0;
}

int CSFCView::FindAllInProgram(const tagFindRequest& r, const QString& programPath, bool list)
{
    CSFCDoc* doc = GetSFCDoc();
    // Searches the chart data directly, so it needs no model and leaves the cursor alone.
    return doc ? doc->GetSFCData()->FindInProg(programPath, r.findWhat, r.matchCase, r.wholeWord, list) : 0;
}
