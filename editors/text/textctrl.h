#pragma once
// The text control of the program text views: a Scintilla control driven by its message API
// (SendScintilla(SCI_...)), with the bookkeeping of bookmarks (marker 0) and failed checks
// (marker 1) that the documents store with the text, and the modified state that counts
// bookmark changes and whole-text rewrites. Positions and lengths count UTF-8 bytes.
#include "editors/text/textbuffer.h"
#include "platform/core/wintypes.h"
#include <QKeyEvent>
#include <Qsci/qsciscintillabase.h>

class CGCMTextCtrl : public QsciScintillaBase, public ITextBuffer {
    Q_OBJECT
public:
    enum { nBookmarkMarker = 0, nCheckMarker = 1 };

    explicit CGCMTextCtrl(QWidget* parent = nullptr);
    ~CGCMTextCtrl() override;

    // Markers; the bookmark list follows marker 0. The results are the bookmarks-changed flag
    // (deleting a bookmark, deleting all) or the control's answer.
    virtual int DeleteAllMarkers(int marker);
    virtual int DeleteMarker(int line, int marker);
    virtual int AddMarker(int line, int marker);
    // 2 when the line carries the check-failure marker, else 1.
    virtual int GetLineCheckState(int line) const;
    virtual int SetLineCheckState(int line, int state);
    // No caret while the control is read-only.
    virtual void UpdateCaretWidth();
    // Replaces the whole text without modification notifications.
    virtual void SetTextQuiet(const QByteArray& utf8);

    BOOL BookmarksChanged() const;
    void CollectBookmarks();
    void SaveBookmarks(BOOL keep);
    // 0: the current state is the saved one (save point, bookmarks saved, forced flag cleared);
    // nonzero: the text counts as modified whatever the save point says.
    void SetModified(BOOL modified);
    BOOL IsModified() const;
    BOOL IsForcedModified() const { return m_bForcedModified; }
    QList<int> GetBookmarks() const { return m_bookmarks; }

    void SetReadOnly(bool on);
    bool IsReadOnly() const;
    int CaretLine() const { return LineFromPosition(Caret()); }
    // The text as UTF-16.
    QString GetText() const;
    // The bytes from start to end.
    QByteArray TextRange(int start, int end) const;
    // What a paste would insert: the clipboard's text in the control's form, and whether it was
    // copied from a rectangular selection. False when the clipboard holds nothing to paste.
    bool ClipboardText(QByteArray& utf8, bool& rectangular) const;

    // ITextBuffer
    int Length() const override;
    QByteArray Utf8() const override;
    int LineCount() const override;
    int LineFromPosition(int pos) const override;
    int LineStart(int line) const override;
    int LineEnd(int line) const override;
    QString LineText(int line) const override;
    int Anchor() const override;
    int Caret() const override;
    void SetSelection(int anchor, int caret) override;
    void ReplaceSelection(const QByteArray& utf8) override;
    void ReplaceRange(int start, int end, const QByteArray& utf8) override;
    void BeginUndoAction() override;
    void EndUndoAction() override;
    // The number of undo groups open through this control: a change made inside one belongs to
    // the step of the group, whatever else it would join.
    int UndoGroupDepth() const { return m_nUndoGroupDepth; }

signals:
    // A context menu was asked for at this screen position (the control shows none of its own).
    void contextMenuAsked(const QPoint& globalPos);
    // A key that stands for a command of the view (paste, undo, redo, insert/overwrite), so that
    // the view's own handling (re-checking lines) runs for the key as for the menu item.
    void commandKey(UINT commandId);
    // Around the control's own key handling: a handler may take the key (handled := true); after
    // it the caret may be on another line. The view judges the line the caret left at once.
    void keyPressing(QKeyEvent* e, bool* handled);
    void keyPressed(QKeyEvent* e);
    void keyReleased(QKeyEvent* e);
    void mousePressed();

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

public:
    // The control's own handling of a key, for a view that takes a key and still wants it typed.
    void DefaultKeyPress(QKeyEvent* e) { QsciScintillaBase::keyPressEvent(e); }

private:
    void UpdateBookmarksChanged();

    QList<int> m_savedBookmarks;
    QList<int> m_bookmarks;
    int m_bBookmarksChanged = 0;
    int m_bForcedModified = 0;
    int m_nUndoGroupDepth = 0;
};
