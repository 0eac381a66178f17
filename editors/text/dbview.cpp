/*
 * Provides the text editor for data blocks, in which lines are checked, rewritten in standard form
 * and marked when they fail. The base view handles keys, bookmarks, fonts, and find and replace,
 * and passes a line's text through VerifyLine and NormalizeLine to two hooks, CheckDBLine and
 * FormatLine. The data-block view fills these hooks from its rule object, whose verifier comes
 * from the application unless one was set by hand. The result for a line is kept as a check state
 * in the control, which also colours the background of a failed line. A read-only document
 * switches off checking, rewriting and the special handling of Enter.
 */
#include "editors/text/dbview.h"
#include "app/strovikapp.h"
#include "editors/text/textdoc.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QKeyEvent>
#include <QMenu>

// ---- control ---------------------------------------------------------------------------------

CDBGCMEditCtrl::CDBGCMEditCtrl(QWidget* parent) : CGCMTextCtrl(parent) {}

// Keeps the background colour in step with the check state: state 2 adds it, state 1 removes it,
// and other states leave it as it is.
int CDBGCMEditCtrl::SetLineCheckState(int line, int state)
{
    const int rc = CGCMTextCtrl::SetLineCheckState(line, state);
    // Scintilla returns a mask with one bit per marker number. The test is needed because adding a
    // marker twice stacks it, and a single delete would then leave the line coloured.
    const bool coloured = SendScintilla(SCI_MARKERGET, line) & (1 << nLineColourMarker);
    if (state == 2 && !coloured)
        SendScintilla(SCI_MARKERADD, line, nLineColourMarker);
    else if (state == 1 && coloured)
        SendScintilla(SCI_MARKERDELETE, line, nLineColourMarker);
    return rc;
}

// Marks a line as failed; a negative number means the caret line. Returns 1 if the line is marked
// afterwards or already was, and 0 for a line past the end.
int CDBGCMEditCtrl::MarkLineError(int line)
{
    if (line < 0)
        line = CaretLine();
    if (line >= LineCount())
        return 0;
    if (GetLineCheckState(line) == 2)
        return 1;
    SetLineCheckState(line, 2);
    // The state is read back, so a mark that did not take is reported as 0.
    return GetLineCheckState(line) == 2 ? 1 : 0;
}

// ---- base view -------------------------------------------------------------------------------

CDBTextBaseView::CDBTextBaseView(QWidget* parent) : CGCMTextView(new CDBGCMEditCtrl, parent)
{
    m_pSearch->SetCaretToStartAfterReplaceAll(true);
    m_bTipOnFailedLinesOnly = false;
    m_bCheckLastPastedLine = true;
    // HandleKey can claim a key through the handled flag before the control acts on it;
    // AfterKeyRelease runs once the text has changed.
    connect(m_pCtrl, &CGCMTextCtrl::keyPressing, this, &CDBTextBaseView::HandleKey);
    connect(m_pCtrl, &CGCMTextCtrl::keyReleased, this, &CDBTextBaseView::AfterKeyRelease);
}

// The static cast holds because the constructor creates exactly this control type.
CDBGCMEditCtrl* CDBTextBaseView::GetDBEditCtrl() const { return static_cast<CDBGCMEditCtrl*>(m_pCtrl); }
// Null when no document is attached or it is of another type, so callers have to test the result.
CDBDoc* CDBTextBaseView::GetDBDoc() const { return qobject_cast<CDBDoc*>(GetDocument()); }

// Without a data block document the text counts as editable; only a read-only one locks it.
bool CDBTextBaseView::CanEdit() const
{
    CDBDoc* doc = GetDBDoc();
    return !(doc && doc->IsReadOnly());
}

void CDBTextBaseView::InitControl()
{
    // The base setup goes first, so the marker settings below have the last word.
    CGCMTextView::InitControl();
    using S = QsciScintillaBase;
    // The error mark: a red "!" in the margin and the line in the error colours.
    m_pCtrl->SendScintilla(S::SCI_MARKERDEFINE, CGCMTextCtrl::nCheckMarker, S::SC_MARK_CHARACTER + '!');
    m_pCtrl->SendScintilla(S::SCI_MARKERSETFORE, CGCMTextCtrl::nCheckMarker, QColor(255, 0, 0));
    m_pCtrl->SendScintilla(S::SCI_MARKERSETBACK, CGCMTextCtrl::nCheckMarker, QColor(255, 255, 255));
    m_pCtrl->SendScintilla(S::SCI_MARKERDEFINE, CDBGCMEditCtrl::nLineColourMarker, S::SC_MARK_BACKGROUND);
    const CResourceCenter* store = CResourceCenter::Instance();
    // The colour is stored with red in the low byte. The default 0x6F00DD gives red 221, green 0
    // and blue 111. It also applies when there is no resource centre.
    const int ref = store ? store->GetInt(QStringLiteral("clrDBErrorBack"), 0x6F00DD) : 0x6F00DD;
    m_pCtrl->SendScintilla(S::SCI_MARKERSETBACK, CDBGCMEditCtrl::nLineColourMarker,
                           QColor(ref & 0xFF, ref >> 8 & 0xFF, ref >> 16 & 0xFF));
    const int overwrite = store ? store->GetInt(QStringLiteral("bILOvrMode"), 0) : 0;
    m_pCtrl->SendScintilla(S::SCI_SETOVERTYPE, overwrite ? 1 : 0);
    m_pCtrl->SendScintilla(S::SCI_SETUNDOCOLLECTION, 1);
}

// Refuses any line; a derived view has to override this before non-empty text can pass.
BOOL CDBTextBaseView::CheckDBLine(const QString&, QString*, tagCheckResult*) { return FALSE; }

// Leaves the text unchanged and only refuses a line longer than the allowed width.
BOOL CDBTextBaseView::FormatLine(QString& line, const tagCheckResult&) { return line.size() <= CDBLineRules::nMaxLineWidth; }

BOOL CDBTextBaseView::VerifyLine(const QString& text, QString& message, tagCheckResult& result)
{
    // An empty line is valid without asking the rules, and result is left untouched. A line of
    // blanks does go to CheckDBLine.
    if (text.isEmpty())
        return TRUE;
    return CheckDBLine(text, &message, &result);
}

BOOL CDBTextBaseView::NormalizeLine(QString& out, const QString& text, const tagCheckResult& result)
{
    // FormatLine works in place, so it gets a copy and the caller's text survives. If it returns
    // FALSE, out is not a usable line.
    out = text;
    return FormatLine(out, result);
}

BOOL CDBTextBaseView::CheckLine(int line, BOOL noRewrite)
{
    // A locked data block is neither checked nor rewritten; its marks stay as they are.
    if (!CanEdit())
        return TRUE;
    return CGCMTextView::CheckLine(line, noRewrite);
}

// Takes over Enter, also with Shift. With Ctrl or Alt, or in a locked block, it returns without
// touching handled.
void CDBTextBaseView::HandleKey(QKeyEvent* e, bool* handled)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (!enter || e->modifiers() & (Qt::ControlModifier | Qt::AltModifier) || !CanEdit())
        return;
    *handled = true;
    // The Enter and the rewrite of the line it leaves undo as one step.
    m_pCtrl->BeginUndoAction();
    using S = QsciScintillaBase;
    if (IsOvertype()) {
        // Overwrite mode does not split the line: the caret goes to the next line's start; on
        // the last line a new line is added.
        const int line = m_pCtrl->CaretLine();
        if (line + 1 < m_pCtrl->LineCount()) {
            m_pCtrl->SetCaret(m_pCtrl->LineStart(line + 1));
        } else {
            // The caret goes to the end first, otherwise the new line would split the text.
            m_pCtrl->SetCaret(m_pCtrl->LineEnd(line));
            m_pCtrl->SendScintilla(S::SCI_NEWLINE);
        }
    } else {
        m_pCtrl->DefaultKeyPress(e);
    }
    // Called directly so that the rewrite happens before the undo action is closed; left to a
    // later update, it would become an undo step of its own.
    OnUpdateUI(0);
    m_pCtrl->EndUndoAction();
}

// A line that is empty or holds a single tab has nothing to check, so it is set to valid and loses
// an error left from its former text.
void CDBTextBaseView::AfterKeyRelease(QKeyEvent*)
{
    const int line = m_pCtrl->CaretLine();
    const QString text = GetLineText(line);
    if (CanEdit() && (text.isEmpty() || text == QLatin1String("\t")))
        m_pCtrl->SetLineCheckState(line, emLineValid);
}

void CDBTextBaseView::NextBookmark()
{
    using S = QsciScintillaBase;
    const int mask = 1 << CGCMTextCtrl::nBookmarkMarker;
    // The search includes its start line, so it begins one below the caret. If it finds nothing it
    // starts again from the top; with no bookmark at all the caret stays.
    long line = m_pCtrl->SendScintilla(S::SCI_MARKERNEXT, m_pCtrl->CaretLine() + 1, mask);
    if (line < 0)
        line = m_pCtrl->SendScintilla(S::SCI_MARKERNEXT, 0, mask);
    if (line >= 0)
        m_pCtrl->SendScintilla(S::SCI_GOTOLINE, line);
}

void CDBTextBaseView::PreviousBookmark()
{
    using S = QsciScintillaBase;
    const int mask = 1 << CGCMTextCtrl::nBookmarkMarker;
    long line = m_pCtrl->CaretLine() > 0 ? m_pCtrl->SendScintilla(S::SCI_MARKERPREVIOUS, m_pCtrl->CaretLine() - 1, mask) : -1;
    if (line < 0)
        line = m_pCtrl->SendScintilla(S::SCI_MARKERPREVIOUS, m_pCtrl->LineCount() - 1, mask);
    if (line >= 0)
        m_pCtrl->SendScintilla(S::SCI_GOTOLINE, line);
}

void CDBTextBaseView::GoToLineNumber(int line)
{
    m_pCtrl->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, line);
}

void CDBTextBaseView::SetViewFont(const QString& face, int points)
{
    using S = QsciScintillaBase;
    // The byte array outlives the loop, as each call receives a pointer into it.
    const QByteArray f = face.toUtf8();
    for (int style : {int(S::STYLE_DEFAULT), int(emStyleDefault), int(emStyleComment), int(emStyleError), int(S::STYLE_LINENUMBER)}) {
        m_pCtrl->SendScintilla(S::SCI_STYLESETFONT, style, f.constData());
        m_pCtrl->SendScintilla(S::SCI_STYLESETSIZE, style, points);
    }
    // The margin width depends on the size of the digits, so it is worked out again after a font
    // change.
    UpdateLineNumberMargin();
}

void CDBTextBaseView::UpdateModifiedFlag()
{
    if (CDBDoc* doc = GetDBDoc())
        doc->UpdateFrameTitle();
}

void CDBTextBaseView::ShowContextMenu(const QPoint& globalPos)
{
    if (QMenu* menu = BuildMenu(263, this)) {
        // popup returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPos);
    }
}

// Runs a find dialog command: 0 finds, 1 replaces, 2 goes to a line and 3 replaces all. The result
// is 1 even for an unknown command.
LRESULT CDBTextBaseView::OnFindReplace(WPARAM command, const tagFindRequest& r)
{
    const tagFindOptions o = g_FindOptions(r);
    switch (command) {
    case 0: {
        // With the caret inside an occurrence on its line, that occurrence is the one found.
        if (m_pCtrl->Anchor() == m_pCtrl->Caret()) {
            const int caret = m_pCtrl->Caret();
            const int line = m_pCtrl->LineFromPosition(caret);
            int start = 0, end = 0, from = m_pCtrl->LineStart(line);
            const QByteArray text = m_pCtrl->Utf8();
            while (CTextSearch::FindInText(text, o.find, from, m_pCtrl->LineEnd(line), true, o.matchCase, o.wholeWord, start, end)) {
                // For a match at 10 to 13 and the caret at 11, searching down puts the caret at 10
                // and searching up at 13, so FindNext meets this match first. A caret on either
                // edge is left alone.
                if (start < caret && caret < end) {
                    m_pCtrl->SetCaret(o.down ? start : end);
                    break;
                }
                from = end;
            }
        }
        FindNext(o, FALSE, TRUE);
        break;
    }
    case 1: ReplaceCurrent(o, r.replaceWith, TRUE); break;
    case 2:
        // A number below 1 selects nothing.
        if (const int n = GoToLineRequest(r.findWhat); n >= 1) {
            // Users count lines from one and the control from zero, so 5 goes to index 4.
            GoToLine(n - 1);
            m_pCtrl->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
        }
        break;
    case 3: {
        const int count = ReplaceAll(o, r.replaceWith);
        if (count > 0)
            AfxMessageBox(g_FormatString(62272, {QString::number(count)}), MB_OK | MB_ICONINFORMATION, 62272);
        break;
    }
    default: break;
    }
    return 1;
}

// ---- data-block view -------------------------------------------------------------------------

CDBView::CDBView(QWidget* parent) : CDBTextBaseView(parent) {}

// Fixes the verifier for good: from here on RefreshModel no longer replaces it with the
// application's, even if a null pointer was passed.
void CDBView::SetVerifier(ICompileExecuter* verifier)
{
    m_bOwnModel = true;
    m_rules.SetVerifier(verifier);
}

void CDBView::RefreshModel()
{
    if (m_bOwnModel)
        return;
    CStrovikApp* app = AfxGetApp();
    m_rules.SetVerifier(app ? app->GetDBVerifier() : nullptr);
}

void CDBView::OnActivate()
{
    // Refreshed first, so the rules already hold the current verifier when the base class
    // activates.
    RefreshModel();
    CGCMTextView::OnActivate();
}

BOOL CDBView::CheckDBLine(const QString& line, QString* errors, tagCheckResult* result)
{
    // The verifier is fetched again for each check, so a change in the application takes effect
    // with the next line.
    RefreshModel();
    return m_rules.CheckLine(line, errors, result);
}

BOOL CDBView::FormatLine(QString& line, const tagCheckResult& result) { return CDBLineRules::FormatLine(line, result); }

// The requested zoom is ignored; the text stays at 10 points in the lexer's font.
void CDBView::ApplyZoom(int)
{
    SetViewFont(Lexer()->Look().fontName, 10);
}
