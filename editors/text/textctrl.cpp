/*
 * Drives a Scintilla control through messages and keeps beside it what the control does not track:
 * the bookmark lines, their last saved list, a forced-modified flag and the depth of open undo
 * groups. Adding or deleting a bookmark updates the list and then the cached changed flag, which
 * IsModified combines with the forced flag and the control's own save point. Key presses go out as
 * a command or as a pair of signals around the normal handling, so a view can step in.
 */
#include "editors/text/textctrl.h"
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <algorithm>

CGCMTextCtrl::CGCMTextCtrl(QWidget* parent) : QsciScintillaBase(parent)
{
    SendScintilla(SCI_SETCODEPAGE, SC_CP_UTF8);
}

CGCMTextCtrl::~CGCMTextCtrl() = default;

void CGCMTextCtrl::UpdateBookmarksChanged() { m_bBookmarksChanged = BookmarksChanged(); }

BOOL CGCMTextCtrl::BookmarksChanged() const
{
    // With equal sizes, and since a line enters the current list once, finding each saved line
    // there proves both lists equal in whatever order: 3, 7 and 7, 3 count as unchanged.
    if (m_savedBookmarks.size() != m_bookmarks.size())
        return TRUE;
    for (int line : m_savedBookmarks)
        if (!m_bookmarks.contains(line))
            return TRUE;
    return FALSE;
}

int CGCMTextCtrl::DeleteAllMarkers(int marker)
{
    SendScintilla(SCI_MARKERDELETEALL, marker);
    if (marker == nBookmarkMarker) {
        m_bookmarks.clear();
        UpdateBookmarksChanged();
    }
    return m_bBookmarksChanged;
}

int CGCMTextCtrl::DeleteMarker(int line, int marker)
{
    const int rc = int(SendScintilla(SCI_MARKERDELETE, line, marker));
    if (marker != nBookmarkMarker)
        return rc;
    m_bookmarks.removeAll(line);
    UpdateBookmarksChanged();
    return m_bBookmarksChanged;
}

int CGCMTextCtrl::AddMarker(int line, int marker)
{
    const int handle = int(SendScintilla(SCI_MARKERADD, line, marker));
    // A handle of -1 means the control set no marker, so the list must not gain the line either.
    if (handle != -1 && marker == nBookmarkMarker) {
        if (!m_bookmarks.contains(line))
            m_bookmarks.append(line);
        UpdateBookmarksChanged();
    }
    return handle;
}

int CGCMTextCtrl::GetLineCheckState(int line) const
{
    return (SendScintilla(SCI_MARKERGET, line) & (1 << nCheckMarker)) ? 2 : 1;
}

int CGCMTextCtrl::SetLineCheckState(int line, int state)
{
    const long mask = SendScintilla(SCI_MARKERGET, line);
    // The mask has one bit per marker number, so marker 1 is bit value 2. Testing it first matters
    // because Scintilla lets the same marker be added to a line more than once.
    const bool marked = mask & (1 << nCheckMarker);
    if (state == 1 && marked)
        return DeleteMarker(line, nCheckMarker);
    if (state == 2 && !marked)
        return AddMarker(line, nCheckMarker);
    return int(mask);
}

void CGCMTextCtrl::UpdateCaretWidth() { SendScintilla(SCI_SETCARETWIDTH, IsReadOnly() ? 0 : 2); }

void CGCMTextCtrl::SetTextQuiet(const QByteArray& utf8)
{
    // The old mask is put back rather than a full one, so a caller that has already silenced the
    // control, as CILDoc::ExchangeText does, stays silent afterwards. The control must be
    // writable, or the text stays as it was.
    const long mask = SendScintilla(SCI_GETMODEVENTMASK);
    SendScintilla(SCI_SETMODEVENTMASK, 0);
    SendScintilla(SCI_SETTEXT, utf8.constData());
    SendScintilla(SCI_SETMODEVENTMASK, mask);
}

void CGCMTextCtrl::CollectBookmarks()
{
    // Scintilla moves its markers along when lines are inserted above them, while the stored
    // numbers stay put; this reads the present lines back. The cached changed flag is not
    // recomputed here.
    m_bookmarks.clear();
    for (int line = int(SendScintilla(SCI_MARKERNEXT, 0, 1 << nBookmarkMarker)); line >= 0;
         line = int(SendScintilla(SCI_MARKERNEXT, line + 1, 1 << nBookmarkMarker)))
        m_bookmarks.append(line);
}

void CGCMTextCtrl::SaveBookmarks(BOOL keep)
{
    if (keep)
        return;
    // List and flag change together: right after the copy there is no difference left to report. A
    // nonzero argument leaves both alone.
    m_savedBookmarks = m_bookmarks;
    m_bBookmarksChanged = 0;
}

void CGCMTextCtrl::SetModified(BOOL modified)
{
    if (modified) {
        m_bForcedModified = 1;
        return;
    }
    SendScintilla(SCI_SETSAVEPOINT);
    SaveBookmarks(0);
    m_bForcedModified = 0;
}

BOOL CGCMTextCtrl::IsModified() const
{
    return m_bForcedModified || SendScintilla(SCI_GETMODIFY) || m_bBookmarksChanged;
}

void CGCMTextCtrl::SetReadOnly(bool on)
{
    SendScintilla(SCI_SETREADONLY, on ? 1 : 0);
    UpdateCaretWidth();
}

bool CGCMTextCtrl::IsReadOnly() const { return SendScintilla(SCI_GETREADONLY) != 0; }

QString CGCMTextCtrl::GetText() const { return QString::fromUtf8(Utf8()); }

bool CGCMTextCtrl::ClipboardText(QByteArray& utf8, bool& rectangular) const
{
    const QMimeData* source = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    // On false neither output is written, so the caller must not read them.
    if (!source || !canInsertFromMimeData(source))
        return false;
    utf8 = fromMimeData(source, rectangular);
    return true;
}

int CGCMTextCtrl::Length() const { return int(SendScintilla(SCI_GETLENGTH)); }

QByteArray CGCMTextCtrl::Utf8() const
{
    // The document's own bytes, copied once (the pointer is valid only until the next change).
    const char* p = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return p ? QByteArray(p, Length()) : QByteArray();
}

int CGCMTextCtrl::LineCount() const { return int(SendScintilla(SCI_GETLINECOUNT)); }
int CGCMTextCtrl::LineFromPosition(int pos) const { return int(SendScintilla(SCI_LINEFROMPOSITION, pos)); }
int CGCMTextCtrl::LineStart(int line) const { return int(SendScintilla(SCI_POSITIONFROMLINE, line)); }
int CGCMTextCtrl::LineEnd(int line) const { return int(SendScintilla(SCI_GETLINEENDPOSITION, line)); }

QByteArray CGCMTextCtrl::TextRange(int start, int end) const
{
    if (start < 0 || end <= start)
        return {};
    // One byte more than the range for the terminator, cut off again below: positions 4 to 7 need
    // 4 bytes and return 3.
    QByteArray buffer(end - start + 1, '\0');  // the control terminates what it copies
    SendScintilla(SCI_GETTEXTRANGE, long(start), long(end), buffer.data());
    buffer.chop(1);
    return buffer;
}

QString CGCMTextCtrl::LineText(int line) const { return QString::fromUtf8(TextRange(LineStart(line), LineEnd(line))); }

int CGCMTextCtrl::Anchor() const { return int(SendScintilla(SCI_GETANCHOR)); }
int CGCMTextCtrl::Caret() const { return int(SendScintilla(SCI_GETCURRENTPOS)); }
void CGCMTextCtrl::SetSelection(int anchor, int caret) { SendScintilla(SCI_SETSEL, anchor, caret); }

// The text goes over as a zero-terminated string, so it ends at the first zero byte; ReplaceRange
// passes the length instead.
void CGCMTextCtrl::ReplaceSelection(const QByteArray& utf8) { SendScintilla(SCI_REPLACESEL, utf8.constData()); }

void CGCMTextCtrl::ReplaceRange(int start, int end, const QByteArray& utf8)
{
    SendScintilla(SCI_SETTARGETSTART, start);
    SendScintilla(SCI_SETTARGETEND, end);
    SendScintilla(SCI_REPLACETARGET, utf8.size(), utf8.constData());
}

void CGCMTextCtrl::BeginUndoAction()
{
    ++m_nUndoGroupDepth;
    SendScintilla(SCI_BEGINUNDOACTION);
}

void CGCMTextCtrl::EndUndoAction()
{
    // Stops at 0 when ends outnumber begins. Groups opened by sending the message directly, as
    // CDBDoc::ApplyGeneratedText does, are not counted.
    m_nUndoGroupDepth = std::max(m_nUndoGroupDepth - 1, 0);
    SendScintilla(SCI_ENDUNDOACTION);
}

void CGCMTextCtrl::contextMenuEvent(QContextMenuEvent* e)
{
    emit contextMenuAsked(e->globalPos());
    e->accept();
}

void CGCMTextCtrl::keyPressEvent(QKeyEvent* e)
{
    UINT id = 0;
    if (e->matches(QKeySequence::Paste))
        id = 57637;
    else if (e->matches(QKeySequence::Undo))
        id = 57643;
    else if (e->matches(QKeySequence::Redo))
        id = 57644;
    else if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier)
        id = 33098;
    // A command key ends here: the control does not act on it, and neither keyPressing nor
    // keyPressed is sent.
    if (id) {
        emit commandKey(id);
        e->accept();
        return;
    }
    bool handled = false;
    // The handler must run within this call, since handled is a local variable read on the next
    // line; a queued connection would answer too late.
    emit keyPressing(e, &handled);
    if (!handled)
        QsciScintillaBase::keyPressEvent(e);
    emit keyPressed(e);
}

void CGCMTextCtrl::keyReleaseEvent(QKeyEvent* e)
{
    QsciScintillaBase::keyReleaseEvent(e);
    emit keyReleased(e);
}

void CGCMTextCtrl::mousePressEvent(QMouseEvent* e)
{
    // The control goes first, so the caret is already at the clicked place when listeners hear of
    // the press.
    QsciScintillaBase::mousePressEvent(e);
    emit mousePressed();
}
