/*
 * Connects the text control to the document, the line rules and the search for a program text
 * view. Leaving a line with the caret runs CheckLine, which stores a verdict, may rewrite the line
 * and so decides its colours; the styling requests of the control judge lines too, but never
 * rewrite them. Far jumps leave a range of pending lines that a timer colours in slices. Edits
 * arrive in OnModified, which records the lines last changed so that a rewrite can join the user's
 * undo step. Commands and find requests enter through RegisterCommands and OnMessage.
 */
#include "editors/text/textview.h"
#include "editors/text/textctrl.h"
#include "editors/text/textdoc.h"
#include "editors/text/textlexer.h"
#include "editors/text/textprint.h"
#include "app/framesvc.h"
#include "app/panes/panemenus.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/busyprogress.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The digit count of the line-number margin, one value for every text view.
int g_nLineNumberDigits = 0;

int Digits(int n)
{
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

// Shows the wait cursor for the lifetime of the object, so each early return restores it. Override
// cursors are stacked, which makes nesting work; without a GUI application both ends do nothing.
struct WaitCursor {
    WaitCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
};

// Keys the control must not act on by itself (Ctrl with Q, W, E, R, D, J, K, B, Cancel, Pause).
constexpr int kClearedKeys[] = {0x20051, 0x20057, 0x20045, 0x20052, 0x20044, 0x2004A, 0x2004B, 0x20042, 0x20003, 0x20013};
}  // namespace

int CGCMTextView::LineNumbersSetting()
{
    const CResourceCenter* store = CResourceCenter::Instance();
    return store ? store->GetInt(QStringLiteral("bLineNumber"), 0) : 0;
}

CGCMTextView::CGCMTextView(QWidget* parent) : CGCMTextView(new CGCMTextCtrl, parent) {}

CGCMTextView::CGCMTextView(CGCMTextCtrl* ctrl, QWidget* parent) : CView(parent), m_pCtrl(ctrl)
{
    m_bLineNumbers = LineNumbersSetting();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pCtrl->setParent(this);
    m_pCtrl->setObjectName(QStringLiteral("scintilla"));
    layout->addWidget(m_pCtrl);
    setFocusProxy(m_pCtrl);
    // The control serves as the text buffer and the view as the line checker, so replacements come
    // back to this view's CheckLine and its overrides.
    m_pSearch = std::make_unique<CTextSearch>(*m_pCtrl, *this);

    using S = QsciScintillaBase;
    S* c = m_pCtrl;
    // With the container lexer the control does no highlighting itself but asks for it through
    // SCN_STYLENEEDED.
    c->SendScintilla(S::SCI_SETLEXER, S::SCLEX_CONTAINER);
    c->SendScintilla(S::SCI_USEPOPUP, 0);
    // Line ends are a single byte, on which OnStyleNeeded relies when it styles one byte behind
    // each line.
    c->SendScintilla(S::SCI_SETEOLMODE, S::SC_EOL_LF);
    c->SendScintilla(S::SCI_SETTABWIDTH, 8);
    c->SendScintilla(S::SCI_SETCARETWIDTH, 2);
    c->SendScintilla(S::SCI_SETSELBACK, 1, QColor(0, 255, 143));
    // Container undo actions are left out of this mask, so in normal work OnModified hears only of
    // inserted and deleted text.
    c->SendScintilla(S::SCI_SETMODEVENTMASK, S::SC_MOD_INSERTTEXT | S::SC_MOD_DELETETEXT | S::SC_MOD_BEFOREINSERT);
    c->SendScintilla(S::SCI_SETMOUSEDWELLTIME, 500);

    connect(c, &S::SCN_STYLENEEDED, this, &CGCMTextView::OnStyleNeeded);
    connect(c, &S::SCN_UPDATEUI, this, &CGCMTextView::OnUpdateUI);
    connect(c, &S::SCN_MODIFIED, this, &CGCMTextView::OnModified);
    connect(c, &S::SCN_SAVEPOINTREACHED, this, &CGCMTextView::OnSavePointReached);
    connect(c, &S::SCN_SAVEPOINTLEFT, this, &CGCMTextView::OnSavePointLeft);
    connect(c, &S::SCN_DWELLSTART, this, &CGCMTextView::OnDwellStart);
    connect(c, &S::SCN_DWELLEND, this, &CGCMTextView::OnDwellEnd);
    connect(c, &S::SCN_FOCUSIN, this, [this] { OnActivate(); });
    connect(m_pCtrl, &CGCMTextCtrl::contextMenuAsked, this, &CGCMTextView::OnContextMenu);
    // The line the caret leaves is judged at once, not only when the control paints next.
    connect(m_pCtrl, &CGCMTextCtrl::keyPressing, this, &CGCMTextView::OnKeyTyping);
    // Calling this in addition to SCN_UPDATEUI does no harm: OnUpdateUI acts only when the caret's
    // line differs from the one it remembered.
    connect(m_pCtrl, &CGCMTextCtrl::keyPressed, this, [this] { OnUpdateUI(0); });
    connect(m_pCtrl, &CGCMTextCtrl::mousePressed, this, [this] { OnUpdateUI(0); });
    connect(m_pCtrl, &CGCMTextCtrl::commandKey, this, [this](UINT id) {
        if (id == ID_EDIT_TOGGLE_INSERT)
            ToggleOvertype();
        else
            OnCmdMsg(id);
    });
    RegisterCommands();
    m_menuCommands.OnCommand(ID_EDIT_TOGGLE_INSERT, [this] { ToggleOvertype(); });
    m_menuCommands.OnUpdate(ID_EDIT_TOGGLE_INSERT, [this](CCmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(IsOvertype() ? 1 : 0);
    });
}

CGCMTextView::~CGCMTextView() = default;

CTextDoc* CGCMTextView::GetTextDoc() const { return qobject_cast<CTextDoc*>(GetDocument()); }

bool CGCMTextView::CanEdit() const
{
    CTextDoc* doc = GetTextDoc();
    // Both the control's own read-only flag and the document's state count; without a document
    // only the control decides.
    return !m_pCtrl->IsReadOnly() && !(doc && (doc->IsProtected() || doc->IsReadOnly()));
}

void CGCMTextView::OnActivate()
{
    // Passes the document's present read-only state on again, as it may have changed while another
    // view was active.
    if (CTextDoc* doc = GetTextDoc())
        doc->SetTextReadOnly(doc->IsReadOnly());
    UpdateLineNumberMargin();
}

void CGCMTextView::OnInitialUpdate()
{
    // Keys, styles and markers are set once, even if the initial update comes again; the document
    // is told on each call, after the control is ready.
    if (!m_bInitialised) {
        InitControl();
        m_bInitialised = true;
    }
    if (CTextDoc* doc = GetTextDoc())
        doc->OnViewReady(this);
    UpdateLineNumberMargin();
}

void CGCMTextView::InitControl()
{
    for (int key : kClearedKeys)
        m_pCtrl->SendScintilla(QsciScintillaBase::SCI_CLEARCMDKEY, key);
    SetupStyles();
    using S = QsciScintillaBase;
    m_pCtrl->SendScintilla(S::SCI_MARKERDEFINE, CGCMTextCtrl::nBookmarkMarker, S::SC_MARK_ROUNDRECT);
    m_pCtrl->SendScintilla(S::SCI_MARKERSETFORE, CGCMTextCtrl::nBookmarkMarker, QColor(0, 255, 255));
    m_pCtrl->SendScintilla(S::SCI_MARKERSETBACK, CGCMTextCtrl::nBookmarkMarker, QColor(0, 255, 255));
    m_pCtrl->SendScintilla(S::SCI_MARKERDEFINE, CGCMTextCtrl::nCheckMarker, S::SC_MARK_BACKGROUND);
}

void CGCMTextView::SetupStyles()
{
    const CTextLexer* lexer = Lexer();
    if (!lexer)
        return;
    using S = QsciScintillaBase;
    const tagTextLook look = lexer->Look();
    // For a look that needs columns, the family the system really supplies is asked for, so the
    // control gets the fixed-pitch font in use and not just the wanted name.
    const QByteArray font = (look.columns ? QFontInfo(g_FixedPitchFont(look.fontName, look.fontSize)).family() : look.fontName).toUtf8();
    QColor back(Qt::white);
    for (const tagTextStyle& st : look.styles)
        if (st.style == emStyleDefault)
            back = st.back;
    m_pCtrl->SendScintilla(S::SCI_STYLESETFORE, S::STYLE_DEFAULT, QColor(Qt::black));
    m_pCtrl->SendScintilla(S::SCI_STYLESETBACK, S::STYLE_DEFAULT, back);
    m_pCtrl->SendScintilla(S::SCI_STYLESETFONT, S::STYLE_DEFAULT, font.constData());
    m_pCtrl->SendScintilla(S::SCI_STYLESETSIZE, S::STYLE_DEFAULT, look.fontSize);
    // Copies STYLE_DEFAULT to all styles. The default font, size and colours must therefore be set
    // before this call and the single styles after it, or they would be overwritten.
    m_pCtrl->SendScintilla(S::SCI_STYLECLEARALL);
    for (const tagTextStyle& st : look.styles) {
        m_pCtrl->SendScintilla(S::SCI_STYLESETFORE, st.style, st.fore);
        m_pCtrl->SendScintilla(S::SCI_STYLESETBACK, st.style, st.back);
    }
}

// ---- styling and checking --------------------------------------------------------------------

QString CGCMTextView::GetLineText(int line) const { return m_pCtrl->LineText(line); }

// SCI_SETSTYLING works from the control's current styling position and moves it on, so the caller
// must set that position to the line's start first. Lengths are UTF-8 bytes, not characters.
void CGCMTextView::ApplyStyleRuns(const QString& text, int lineState)
{
    using S = QsciScintillaBase;
    if (const CTextLexer* lexer = Lexer()) {
        for (const tagStyleRun& run : lexer->StyleLine(text, lineState))
            m_pCtrl->SendScintilla(S::SCI_SETSTYLING, run.bytes, run.style);
        return;
    }
    m_pCtrl->SendScintilla(S::SCI_SETSTYLING, text.toUtf8().size(), emStyleDefault);
}

void CGCMTextView::StyleLine(const QString& text, int lineState) { ApplyStyleRuns(text, lineState); }

void CGCMTextView::RestyleLine(int line, int state)
{
    if (line < 0 || line >= m_pCtrl->LineCount())
        return;
    const QString text = GetLineText(line);
    // State -1 asks for the verdict already stored; any other value is used for the colours only
    // and is not stored.
    if (state == -1)
        state = m_pCtrl->GetLineCheckState(line);
    // This moves the control's end of styled text to this line. A caller that restyles a line out
    // of turn has to put the old end back, as OnCaretLineChanged does.
    m_pCtrl->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, m_pCtrl->LineStart(line), 31);
    StyleLine(text, state);
}

void CGCMTextView::ColourLine(int line, int caretLine)
{
    using S = QsciScintillaBase;
    m_pCtrl->SendScintilla(S::SCI_STARTSTYLING, m_pCtrl->LineStart(line), 31);
    const QString text = GetLineText(line);
    if (text.isEmpty())
        return;
    // The line is judged before it is coloured, so a line read without its stored verdict shows
    // the colours of the verdict it gets now.
    CheckLine(line, TRUE);
    // The caret's line is coloured as unchecked although its verdict has just been stored, so a
    // line still being typed does not show as failed.
    StyleLine(text, line == caretLine ? emLineUnchecked : m_pCtrl->GetLineCheckState(line));
}

void CGCMTextView::OnStyleNeeded(int position)
{
    using S = QsciScintillaBase;
    const int caretLine = m_pCtrl->CaretLine();
    int first = m_pCtrl->LineFromPosition(int(m_pCtrl->SendScintilla(S::SCI_GETENDSTYLED)));
    const int last = m_pCtrl->LineFromPosition(position);
    const int lastLine = m_pCtrl->LineCount() - 1;
    // A jump far into a long program (Ctrl+End, the scroll bar) would judge every line above the
    // ones it shows before the window answers again: those get the plain colour at once and are
    // judged and coloured a slice at a time while the window answers (ColourPendingLines).
    const int shown = int(m_pCtrl->SendScintilla(S::SCI_LINESONSCREEN)) + kColourMargin;
    if (!m_bColourAllNow && last - first > kColourAtOnce && last - shown > first) {
        const int plainEnd = last - shown;
        m_pCtrl->SendScintilla(S::SCI_STARTSTYLING, m_pCtrl->LineStart(first), 31);
        m_pCtrl->SendScintilla(S::SCI_SETSTYLING, m_pCtrl->LineStart(plainEnd) - m_pCtrl->LineStart(first), emStyleDefault);
        AddPendingColour(first, plainEnd);
        first = plainEnd;
    }
    for (int line = first; line <= last; ++line) {
        ColourLine(line, caretLine);
        // The position is set anew so that the line feed gets its style wherever StyleLine
        // stopped; an empty line has nothing but this byte to style. The last line has no feed.
        m_pCtrl->SendScintilla(S::SCI_STARTSTYLING, m_pCtrl->LineEnd(line), 31);
        if (line < lastLine)
            m_pCtrl->SendScintilla(S::SCI_SETSTYLING, 1, emStyleDefault);
    }
}

void CGCMTextView::AddPendingColour(int from, int to)
{
    // Only one half-open range is kept. Two separate ranges merge into one that also covers the
    // lines between them, which costs a second colouring but loses no line.
    if (m_nPendingFrom < m_nPendingTo) {
        from = std::min(from, m_nPendingFrom);
        to = std::max(to, m_nPendingTo);
    }
    m_nPendingFrom = from;
    m_nPendingTo = to;
    if (!m_pColourTimer) {
        m_pColourTimer = new QTimer(this);
        m_pColourTimer->setSingleShot(true);
        // An interval of zero fires when the event loop comes round again, so input is handled
        // between two slices.
        m_pColourTimer->setInterval(0);
        connect(m_pColourTimer, &QTimer::timeout, this, &CGCMTextView::ColourPendingLines);
    }
    m_pColourTimer->start();
}

void CGCMTextView::MovePendingColour(int line, int linesAdded)
{
    if (m_nPendingFrom >= m_nPendingTo || linesAdded == 0)
        return;
    if (line < m_nPendingFrom)
        m_nPendingFrom = std::max(line, m_nPendingFrom + linesAdded);
    if (line < m_nPendingTo)
        m_nPendingTo = std::max(m_nPendingFrom, m_nPendingTo + linesAdded);
}

void CGCMTextView::ColourPendingLines()
{
    using S = QsciScintillaBase;
    // The text may have become shorter since the range was noted.
    m_nPendingTo = std::min(m_nPendingTo, m_pCtrl->LineCount());
    if (m_nPendingFrom >= m_nPendingTo)
        return;
    // Colouring earlier lines sets the control's styled end back. Without restoring it below, the
    // control would ask again for all the text behind the last pending line.
    const long styledEnd = m_pCtrl->SendScintilla(S::SCI_GETENDSTYLED);
    const int caretLine = m_pCtrl->CaretLine();
    QElapsedTimer slice;
    slice.start();
    // The waiting lines in view first, once each time the view shows other lines.
    const int top = int(m_pCtrl->SendScintilla(S::SCI_DOCLINEFROMVISIBLE, m_pCtrl->SendScintilla(S::SCI_GETFIRSTVISIBLELINE)));
    const int bottom = top + int(m_pCtrl->SendScintilla(S::SCI_LINESONSCREEN)) + 1;
    // The remembered top line keeps later slices from colouring the same screen again. Even if
    // this pass uses up the whole slice, the next one goes on with the loop below and makes
    // progress.
    if (top != m_nColouredAheadTop) {
        m_nColouredAheadTop = top;
        for (int line = std::max(top, m_nPendingFrom); line < std::min(bottom, m_nPendingTo); ++line)
            ColourLine(line, caretLine);
    }
    // The time is tested between lines, so a single slow line can overrun the slice. Lines
    // coloured ahead are coloured once more when the loop reaches them.
    while (m_nPendingFrom < m_nPendingTo && slice.elapsed() < kColourSliceMs)
        ColourLine(m_nPendingFrom++, caretLine);
    m_pCtrl->SendScintilla(S::SCI_STARTSTYLING, styledEnd, 31);
    if (m_nPendingFrom < m_nPendingTo)
        m_pColourTimer->start();
    else
        m_nColouredAheadTop = -1;
}

void CGCMTextView::ColouriseAll()
{
    // The flag stops OnStyleNeeded from postponing lines during this call. Ranges postponed
    // earlier lie before the styled end, where the control does not ask again, so the loop below
    // finishes them.
    m_bColourAllNow = true;
    m_pCtrl->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    m_bColourAllNow = false;
    while (m_nPendingFrom < m_nPendingTo)
        ColourLine(m_nPendingFrom++, m_pCtrl->CaretLine());
    // The loop may have left the styled end in the middle of the text; now all of it is coloured.
    m_pCtrl->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, m_pCtrl->Length(), 31);
}

// By default each line is valid; a view with line rules overrides this.
BOOL CGCMTextView::VerifyLine(const QString&, QString&, tagCheckResult&) { return TRUE; }

// FALSE means that the view has no normal form for the line.
BOOL CGCMTextView::NormalizeLine(QString&, const QString&, const tagCheckResult&) { return FALSE; }

// Judges a text without touching the control. The return value and state differ: a valid line that
// NormalizeLine declines gives FALSE with state emLineValid, so colours must go by state. normal
// stays null unless the line has to be rewritten.
BOOL CGCMTextView::JudgeText(const QString& text, BOOL noRewrite, int& state, QString& normal)
{
    normal = QString();
    state = emLineValid;
    if (text.trimmed().isEmpty())
        return TRUE;
    tagCheckResult result;
    QString message;
    if (!VerifyLine(text, message, result)) {
        state = emLineFailed;
        return FALSE;
    }
    if (noRewrite)
        return TRUE;
    QString out;
    if (!NormalizeLine(out, text, result))
        return FALSE;
    if (out != text)
        normal = out;
    return TRUE;
}

BOOL CGCMTextView::CheckLine(int line, BOOL noRewrite)
{
    if (line < 0 || line >= m_pCtrl->LineCount())
        return TRUE;
    const QString text = GetLineText(line);
    int state = emLineValid;
    QString normal;
    const BOOL ok = JudgeText(text, noRewrite, state, normal);
    // The verdict is stored before the rewrite, while line still holds the text that was judged.
    m_pCtrl->SetLineCheckState(line, state);
    if (!normal.isNull())
        RewriteLine(line, text.toUtf8(), normal);
    return ok;
}

void CGCMTextView::RewriteLine(int line, const QByteArray& was, const QString& normal)
{
    using S = QsciScintillaBase;
    const int start = m_pCtrl->LineStart(line), end = m_pCtrl->LineEnd(line);
    const int anchor = m_pCtrl->Anchor(), caret = m_pCtrl->Caret();
    const QByteArray now = normal.toUtf8();
    // The rewrite is part of the user's change of the line (the Enter, the word typed before the
    // caret left, a replacement): the step it gets is marked to undo and redo with that change.
    // Inside a step of the view's own (a paste, the Enter of the data block) it joins that step.
    const bool joined = m_pCtrl->UndoGroupDepth() == 0 && line >= m_nChangeFirst && line <= m_nChangeLast &&
                        m_pCtrl->SendScintilla(S::SCI_CANUNDO);
    ForgetLastChange();
    // A new edit drops the control's redo history, so the view's notes on redo steps must go with
    // it.
    m_redoSteps.clear();
    const long mask = m_pCtrl->SendScintilla(S::SCI_GETMODEVENTMASK);
    // With the mask at zero OnModified is not called, so the rewrite is not taken for a change by
    // the user. The old mask is put back right after the step.
    m_pCtrl->SendScintilla(S::SCI_SETMODEVENTMASK, 0);
    m_pCtrl->BeginUndoAction();
    // The marker lies in the same undo group as the new text. When that group is undone,
    // OnModified receives the token and sets m_bJoinedStepUndone.
    if (joined)
        m_pCtrl->SendScintilla(S::SCI_ADDUNDOACTION, static_cast<unsigned long>(kJoinedStepToken), 0L);
    m_pCtrl->ReplaceRange(start, end, now);
    m_pCtrl->EndUndoAction();
    m_pCtrl->SendScintilla(S::SCI_SETMODEVENTMASK, mask);
    // A bare caret is not placed here; the caller that knows its line and column does that.
    if (anchor == caret)
        return;
    // The control puts an end of the selection lying in the line or at its end on the line's
    // start, so that text the user selected (the whole text after select all) would drop out of
    // the selection. An end at the line's start or end stays there; one inside it stays by its
    // token: the selection's start before the token, its end behind it.
    auto place = [&](int pos, bool selectionEnd) {
        if (pos <= start)
            return pos;
        if (pos >= end)
            return pos + int(now.size()) - (end - start);
        const tagTokenPosition token = CTextSearch::LocateToken(was, pos - start, selectionEnd);
        return start + CTextSearch::PositionFromToken(now, token, selectionEnd);
    };
    m_pCtrl->SetSelection(place(anchor, anchor > caret), place(caret, caret > anchor));
}

void CGCMTextView::OnUpdateUI(int)
{
    const int line = m_pCtrl->CaretLine();
    // The first call has no line to leave and only records where the caret is.
    if (m_nLastCaretLine == -1) {
        m_nLastCaretLine = line;
        return;
    }
    if (line == m_nLastCaretLine)
        return;
    const int last = m_nLastCaretLine;
    // Recorded before the change is handled, so a further notification during the check finds no
    // new line and does not judge the old one again.
    m_nLastCaretLine = line;
    OnCaretLineChanged(line, last);
    // An undo or redo suspends rewriting for one line change only.
    m_bRecheck = 1;
}

void CGCMTextView::OnCaretLineChanged(int newLine, int oldLine)
{
    using S = QsciScintillaBase;
    const int column = m_pCtrl->Caret() - m_pCtrl->LineStart(newLine);
    // After an undo or redo m_bRecheck is 0, so the line left is judged but not rewritten;
    // otherwise the text just brought back would be changed again at once.
    CheckLine(oldLine, !m_bRecheck);
    // A rewrite of a line above shifts all positions behind it, so the caret is set again by line
    // and column, with the column taken before the check.
    SetCaretInLine(newLine, column);
    // Read after the check, since a rewrite itself moves the styled end; the two restyled lines
    // then must not change it.
    const long endStyled = m_pCtrl->SendScintilla(S::SCI_GETENDSTYLED);
    RestyleLine(oldLine, -1);
    RestyleLine(newLine, emLineUnchecked);
    m_pCtrl->SendScintilla(S::SCI_STARTSTYLING, endStyled, 31);
}

void CGCMTextView::SetCaretInLine(int line, int offset)
{
    // SCI_SETCURRENTPOS moves only the caret and leaves the anchor, so a selection being extended
    // over lines survives.
    m_pCtrl->SendScintilla(QsciScintillaBase::SCI_SETCURRENTPOS, m_pCtrl->LineStart(line) + offset);
}

void CGCMTextView::OnModified(int position, int type, const char*, int, int linesAdded, int, int, int, int token, int)
{
    using S = QsciScintillaBase;
    if (type & S::SC_MOD_CONTAINER) {
        // Told only while an undo runs (UndoOrRedo).
        if ((type & S::SC_PERFORMED_UNDO) && token == kJoinedStepToken)
            m_bJoinedStepUndone = true;
        return;
    }
    m_bLineNumbers = LineNumbersSetting();
    const bool byUndo = type & (S::SC_PERFORMED_UNDO | S::SC_PERFORMED_REDO);
    if (type & (S::SC_MOD_INSERTTEXT | S::SC_MOD_DELETETEXT)) {
        m_bRecheck = byUndo ? 0 : 1;
        if (byUndo) {
            ForgetLastChange();
        } else {
            m_nChangeFirst = m_pCtrl->LineFromPosition(position);
            m_nChangeLast = m_nChangeFirst + std::max(linesAdded, 0);
            m_redoSteps.clear();
        }
        // Lines added or removed move the bookmarks: the list follows the control's markers.
        if (linesAdded != 0) {
            m_pCtrl->CollectBookmarks();
            MovePendingColour(m_pCtrl->LineFromPosition(position), linesAdded);
        }
        // The margin is measured again only when the number of digits changes, not at each added
        // line.
        if (m_bLineNumbers && linesAdded != 0 && Digits(m_pCtrl->LineCount() + 1) != g_nLineNumberDigits) {
            g_nLineNumberDigits = Digits(m_pCtrl->LineCount() + 1);
            UpdateLineNumberMargin();
        }
    }
}

void CGCMTextView::OnKeyTyping(QKeyEvent* e, bool* handled)
{
    // The control tells no text before it inserts it: the typed key is taken here, before the
    // control inserts it (word-wise undo).
    if (*handled || !m_bRecording || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return;
    if (!CanEdit()) {
        // A key that would change the program does nothing while monitoring: the notice says why.
        const bool editKey = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Tab ||
                             e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete ||
                             (!e->text().isEmpty() && e->text().front() >= QLatin1Char(' '));
        if (CTextDoc* doc = GetTextDoc(); editKey && doc && doc->IsReadOnly())
            AfxNotice(doc->ReadOnlyCause(), kReadOnlyKeyNotice);
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        OnCharTyped('\n');
    else if (e->key() == Qt::Key_Tab)
        OnCharTyped('\t');
    else if (!e->text().isEmpty() && e->text().front() >= QLatin1Char(' '))
        OnCharTyped(e->text().toUtf8().at(0));
}

void CGCMTextView::OnCharTyped(char c)
{
    auto boundary = [this] {
        // An empty undo group changes no text but keeps the control from merging the next
        // character into the step before.
        m_pCtrl->BeginUndoAction();
        m_pCtrl->EndUndoAction();
    };
    if (c == ' ') {
        if (m_nTypingState != 1) {
            boundary();
            m_nTypingState = 1;
        }
        return;
    }
    if (c == '\t' || c == '\n') {
        boundary();
        m_nTypingState = 2;
        return;
    }
    if (m_nTypingState == 1)
        boundary();
    m_nTypingState = 2;
}

void CGCMTextView::UpdateLineNumberMargin()
{
    using S = QsciScintillaBase;
    m_bLineNumbers = LineNumbersSetting();
    int width = 0;
    if (m_bLineNumbers) {
        g_nLineNumberDigits = Digits(m_pCtrl->LineCount() + 1);
        // One digit more than needed is reserved as a gap. 98 lines count as 99 and give a width
        // of three nines, 99 lines count as 100 and give four. Width 0 hides the margin.
        width = int(m_pCtrl->SendScintilla(S::SCI_TEXTWIDTH, S::STYLE_LINENUMBER, "9")) * (g_nLineNumberDigits + 1);
    }
    m_pCtrl->SendScintilla(S::SCI_SETMARGINWIDTHN, 0, width);
}

// ---- bookmarks, line numbers, overwrite ------------------------------------------------------

void CGCMTextView::ToggleBookmark()
{
    const int line = m_pCtrl->CaretLine();
    // SCI_MARKERGET returns a bit mask of all markers in the line, so the bookmark's bit is tested
    // alone and the check marker does not matter.
    if (m_pCtrl->SendScintilla(QsciScintillaBase::SCI_MARKERGET, line) & (1 << CGCMTextCtrl::nBookmarkMarker))
        m_pCtrl->DeleteMarker(line, CGCMTextCtrl::nBookmarkMarker);
    else
        m_pCtrl->AddMarker(line, CGCMTextCtrl::nBookmarkMarker);
    m_pCtrl->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, line);
    if (CTextDoc* doc = GetTextDoc())
        doc->UpdateFrameTitle();
}

void CGCMTextView::NextBookmark()
{
    // The search starts behind the caret's line, or the same bookmark would be found again. It
    // returns -1 at the end of the text and does not wrap.
    const long line = m_pCtrl->SendScintilla(QsciScintillaBase::SCI_MARKERNEXT, m_pCtrl->CaretLine() + 1,
                                             1 << CGCMTextCtrl::nBookmarkMarker);
    if (line >= 0)
        GoToLine(int(line));
}

void CGCMTextView::PreviousBookmark()
{
    const int from = m_pCtrl->CaretLine() - 1;
    // On the first line there is nothing above to search, and a negative line must not reach the
    // control.
    if (from < 0)
        return;
    const long line = m_pCtrl->SendScintilla(QsciScintillaBase::SCI_MARKERPREVIOUS, from, 1 << CGCMTextCtrl::nBookmarkMarker);
    if (line >= 0)
        GoToLine(int(line));
}

void CGCMTextView::ClearBookmarks()
{
    m_pCtrl->DeleteAllMarkers(CGCMTextCtrl::nBookmarkMarker);
    if (CTextDoc* doc = GetTextDoc())
        doc->UpdateFrameTitle();
}

void CGCMTextView::ToggleLineNumbers()
{
    CResourceCenter* store = CResourceCenter::Instance();
    store->SetInt(QStringLiteral("bLineNumber"), store->GetInt(QStringLiteral("bLineNumber"), 0) ? 0 : 1);
    // Only this view is updated at once; others read the stored setting when they are next shown
    // or activated.
    UpdateLineNumberMargin();
}

bool CGCMTextView::IsOvertype() const { return m_pCtrl->SendScintilla(QsciScintillaBase::SCI_GETOVERTYPE) != 0; }

void CGCMTextView::ToggleOvertype()
{
    const bool on = !IsOvertype();
    m_pCtrl->SendScintilla(QsciScintillaBase::SCI_SETOVERTYPE, on ? 1 : 0);
    // One overwrite setting for the instruction-list and data-block editors.
    CResourceCenter::Instance()->SetInt(QStringLiteral("bILOvrMode"), on ? 1 : 0);
}

QString CGCMTextView::PositionText() const
{
    const int caret = m_pCtrl->Caret();
    const int line = m_pCtrl->LineFromPosition(caret);
    // Both numbers count from 1. The column counts bytes from the line's start, so a tab is one
    // and a character outside ASCII more than one.
    return g_FormatString(ID_INDICATOR_POSITION,
                          {QString::number(line + 1), QString::number(caret - m_pCtrl->LineStart(line) + 1)});
}

void CGCMTextView::GoToLine(int line)
{
    m_pCtrl->SendScintilla(QsciScintillaBase::SCI_GOTOLINE, line);
    SelectLine(line);
}

// The anchor goes to the line's end and the caret to its start, so the caret stays in the selected
// line and the column shown is 1.
void CGCMTextView::SelectLine(int line) { m_pCtrl->SetSelection(m_pCtrl->LineEnd(line), m_pCtrl->LineStart(line)); }

void CGCMTextView::RegisterCommands()
{
    using S = QsciScintillaBase;
    auto editable = [this](CCmdUI& ui) { ui.Enable(CanEdit()); };
    // Copying and bookmarks need only an unprotected program, so they still work in a read-only
    // one, where CanEdit is false.
    auto notProtected = [this] {
        CTextDoc* doc = GetTextDoc();
        return !(doc && doc->IsProtected());
    };
    RegisterPrintCommands();
    OnCommand(ID_EDIT_PASTE, [this] { Paste(); });
    CCmdTarget::OnUpdate(ID_EDIT_PASTE, [this](CCmdUI& ui) { ui.Enable(CanEdit() && m_pCtrl->SendScintilla(S::SCI_CANPASTE)); });
    OnCommand(ID_EDIT_UNDO, [this] { Undo(); });
    CCmdTarget::OnUpdate(ID_EDIT_UNDO, [this](CCmdUI& ui) { ui.Enable(CanEdit() && m_pCtrl->SendScintilla(S::SCI_CANUNDO)); });
    OnCommand(ID_EDIT_REDO, [this] { Redo(); });
    CCmdTarget::OnUpdate(ID_EDIT_REDO, [this](CCmdUI& ui) { ui.Enable(CanEdit() && m_pCtrl->SendScintilla(S::SCI_CANREDO)); });
    OnCommand(ID_EDIT_CUT, [this] {
        // The handler tests this itself and does not depend on the menu entry having been greyed.
        if (CanEdit())
            m_pCtrl->SendScintilla(S::SCI_CUT);
    });
    CCmdTarget::OnUpdate(ID_EDIT_CUT, [this](CCmdUI& ui) { ui.Enable(CanEdit() && m_pCtrl->Anchor() != m_pCtrl->Caret()); });
    OnCommand(ID_EDIT_COPY, [this] { m_pCtrl->SendScintilla(S::SCI_COPY); });
    CCmdTarget::OnUpdate(ID_EDIT_COPY, [this, notProtected](CCmdUI& ui) { ui.Enable(notProtected() && m_pCtrl->Anchor() != m_pCtrl->Caret()); });
    OnCommand(ID_EDIT_CLEAR, [this] {
        if (CanEdit())
            m_pCtrl->SendScintilla(S::SCI_CLEAR);
    });
    CCmdTarget::OnUpdate(ID_EDIT_CLEAR, editable);
    OnCommand(ID_EDIT_SELECT_ALL, [this] { m_pCtrl->SendScintilla(S::SCI_SELECTALL); });
    CCmdTarget::OnUpdate(ID_EDIT_SELECT_ALL, [this, notProtected](CCmdUI& ui) { ui.Enable(notProtected() && m_pCtrl->Length() > 0); });
    OnCommand(ID_BOOKMARK_TOGGLE, [this] { ToggleBookmark(); });
    OnCommand(ID_BOOKMARK_NEXT, [this] { NextBookmark(); });
    OnCommand(ID_BOOKMARK_PREV, [this] { PreviousBookmark(); });
    OnCommand(ID_BOOKMARK_CLEAR, [this] { ClearBookmarks(); });
    for (UINT id : {ID_BOOKMARK_TOGGLE, ID_BOOKMARK_NEXT, ID_BOOKMARK_PREV, ID_BOOKMARK_CLEAR})
        CCmdTarget::OnUpdate(id, [notProtected](CCmdUI& ui) { ui.Enable(notProtected()); });
    OnCommand(ID_VIEW_LINENUMBER, [this] { ToggleLineNumbers(); });
    CCmdTarget::OnUpdate(ID_VIEW_LINENUMBER, [](CCmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(LineNumbersSetting() ? 1 : 0);
    });
    CCmdTarget::OnUpdate(ID_INDICATOR_POSITION, [this](CCmdUI& ui) {
        ui.Enable(true);
        ui.SetText(PositionText());
    });
}

QMenu* CGCMTextView::BuildMenu(UINT menuId, QWidget* parent)
{
    // The command chain is built by a function when asked for, so it holds the view's document of
    // that moment. The menu's own commands come before those of the view and the document.
    return g_BuildPaneMenu(menuId, [this] { return g_ViewCommandChain({&m_menuCommands, this, GetTextDoc()}, false); }, parent);
}

void CGCMTextView::focusInEvent(QFocusEvent* e)
{
    CView::focusInEvent(e);
    m_pCtrl->setFocus();
}

void CGCMTextView::showEvent(QShowEvent* e)
{
    CView::showEvent(e);
    UpdateLineNumberMargin();
}

// ---- notifications ---------------------------------------------------------------------------

void CGCMTextView::OnSavePointReached()
{
    CTextDoc* doc = GetTextDoc();
    if (!doc)
        return;
    doc->UpdateFrameTitle();
}

void CGCMTextView::OnSavePointLeft()
{
    if (CTextDoc* doc = GetTextDoc())
        doc->UpdateFrameTitle();
}

void CGCMTextView::OnDwellStart(int position, int, int)
{
    // The control gives a negative position when the pointer is not over text.
    if (position < 0)
        return;
    const int line = m_pCtrl->LineFromPosition(position);
    if (m_bTipOnFailedLinesOnly && m_pCtrl->GetLineCheckState(line) != emLineFailed)
        return;
    tagCheckResult result;
    QString message;
    // The line is verified again because only its verdict is stored, not the messages. A valid
    // line shows no tip.
    if (VerifyLine(GetLineText(line), message, result))
        return;
    // Each message ends with a line feed; left at the end, it would add an empty row to the tip.
    while (message.endsWith(QLatin1Char('\n')))
        message.chop(1);
    m_strLastTip = message;
    m_pCtrl->SendScintilla(QsciScintillaBase::SCI_CALLTIPSHOW, position, message.toUtf8().constData());
}

void CGCMTextView::OnDwellEnd(int, int, int)
{
    m_strLastTip.clear();
    m_pCtrl->SendScintilla(QsciScintillaBase::SCI_CALLTIPCANCEL);
}

void CGCMTextView::OnContextMenu(const QPoint& globalPos)
{
    // Without a selection the caret moves to the clicked place, so the menu acts there. An
    // existing selection is kept, so that it can be cut or copied.
    if (m_pCtrl->Anchor() == m_pCtrl->Caret()) {
        const QPoint local = m_pCtrl->viewport()->mapFromGlobal(globalPos);
        const long pos = m_pCtrl->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT, local.x(), long(local.y()));
        if (pos >= 0)
            m_pCtrl->SetSelection(int(pos), int(pos));
    }
    ShowContextMenu(globalPos);
}

// ---- find, replace and go to -----------------------------------------------------------------

BOOL CGCMTextView::FindNext(const tagFindOptions& o, BOOL fromStart, BOOL quiet)
{
    WaitCursor wait;
    const BOOL found = m_pSearch->FindNext(o, fromStart, quiet);
    if (found)
        m_pCtrl->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
    return found;
}

BOOL CGCMTextView::ReplaceCurrent(const tagFindOptions& o, const QString& replace, BOOL quiet)
{
    // In a text that cannot be changed, Replace just goes on to the next match.
    if (!CanEdit())
        return FindNext(o, FALSE, quiet);
    // Switched off so that the replacement is not treated as typing; it has to be switched on
    // again before returning, or word-wise undo would stop working.
    m_bRecording = 0;
    const BOOL found = m_pSearch->ReplaceCurrent(o, replace, quiet);
    m_bRecording = 1;
    m_pCtrl->SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
    if (found)
        PlaceFindSheet();
    return found;
}

void CGCMTextView::PlaceFindSheet()
{
    CStrovikApp* app = AfxGetApp();
    CMainFrameServices* frame = app ? app->GetMainFrame() : nullptr;
    if (!frame)
        return;
    using S = QsciScintillaBase;
    // The start of the selection is turned from view to screen coordinates, since the sheet is a
    // window outside this view.
    const long start = m_pCtrl->SendScintilla(S::SCI_GETSELECTIONSTART);
    const QPoint inView(int(m_pCtrl->SendScintilla(S::SCI_POINTXFROMPOSITION, 0, start)),
                        int(m_pCtrl->SendScintilla(S::SCI_POINTYFROMPOSITION, 0, start)));
    frame->MoveFindSheetOff(m_pCtrl->viewport()->mapToGlobal(inView));
}

int CGCMTextView::ReplaceAll(const tagFindOptions& o, const QString& replace)
{
    // Gives 0 and not -1, so the caller reports no replacements instead of taking it for a cancel.
    if (!CanEdit())
        return 0;
    WaitCursor wait;
    m_pCtrl->SendScintilla(QsciScintillaBase::SCI_HIDESELECTION, 1);
    m_bRecording = 0;
    int count = 0;
    {
        // One progress window over the whole command: the search, the judging of the changed
        // lines (where Cancel still leaves the text as it was) and their putting in.
        CBusyProgress busy(g_LoadString(65097));
        // The pointer refers to a local object and must be cleared before the block ends.
        m_pReplaceBusy = &busy;
        busy.Phase(g_LoadString(65099), 1000, true);
        // The search reports 0 to 1000, matching the phase opened above; a false answer from
        // StepTo makes ReplaceAll return -1.
        count = m_pSearch->ReplaceAll(o, replace, [&busy](int permille) { return busy.StepTo(permille); });
        m_pReplaceBusy = nullptr;
    }
    m_bRecording = 1;
    m_pCtrl->SendScintilla(QsciScintillaBase::SCI_HIDESELECTION, 0);
    return count;
}

int CGCMTextView::FindAllInView(const tagFindOptions& o, const QString& programPath, BOOL listHits)
{
    // The matches are counted even when listHits is false and nothing is listed.
    return m_pSearch->FindAll(o, [&](int line, const QString& text) {
        if (listHits)
            CILData::AddMessageToFindPage(programPath, line, text);
    });
}

tagFindOptions g_FindOptions(const tagFindRequest& r)
{
    tagFindOptions o;
    o.find = r.findWhat;
    o.down = r.down;
    o.matchCase = r.matchCase;
    o.wholeWord = r.wholeWord;
    return o;
}

bool CGCMTextView::ListAllMatches(const tagFindRequest& r)
{
    g_BeginFindList(r.findWhat);
    CTextDoc* doc = GetTextDoc();
    // A view without a document lists its hits under an empty path.
    const int count = FindAllInView(g_FindOptions(r), doc ? doc->GetPathName() : QString(), TRUE);
    g_EndFindList(r.findWhat, count, 1);
    return true;
}

int CGCMTextView::GoToLineRequest(const QString& number)
{
    bool ok = false;
    const int n = number.trimmed().toInt(&ok);
    // The number counts from 1: a text of 100 lines accepts up to 100. Zero and negative numbers
    // pass here and are sorted out by the caller, which ignores anything below 0.
    if (!ok || n - 1 > m_pCtrl->LineCount() - 1) {
        AfxMessageBox(62270, MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }
    return n;
}

LRESULT CGCMTextView::OnFindReplace(WPARAM command, const tagFindRequest& r)
{
    const tagFindOptions o = g_FindOptions(r);
    switch (command) {
    case 0:
        // A match the sheet would hide is of no use: the sheet moves off it.
        if (FindNext(o, r.fromCursor, FALSE))
            PlaceFindSheet();
        break;
    case 1: ReplaceCurrent(o, r.replaceWith, FALSE); break;
    case 2:
        // Line 0 goes to the first line.
        if (const int n = GoToLineRequest(r.findWhat); n >= 0)
            GoToLine(std::max(n, 1) - 1);
        break;
    case 3: {
        // A Replace All the user cancelled replaced nothing and tells nothing.
        if (const int count = ReplaceAll(o, r.replaceWith); count >= 0)
            AfxMessageBox(g_FormatString(62272, {QString::number(count)}), MB_OK | MB_ICONINFORMATION, 62272);
        break;
    }
    default: break;
    }
    // Each command counts as handled, even one that found nothing.
    return 1;
}

LRESULT CGCMTextView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    Q_UNUSED(lParam);
    // 0 tells the sender that the message was not handled here.
    if (msg != WM_FIND_REPLACE)
        return 0;
    // The request is the find sheet's; without its window nothing is done.
    CStrovikApp* app = AfxGetApp();
    CMainFrameServices* frame = app ? app->GetMainFrame() : nullptr;
    tagFindRequest request;
    if (!frame || !frame->GetFindRequest(request))
        return 0;
    // Listing all matches is answered apart from the other commands, as its result comes from
    // ListAllMatches.
    if (wParam == 4)
        return ListAllMatches(request) ? 1 : 0;
    return OnFindReplace(wParam, request);
}
