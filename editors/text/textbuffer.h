#pragma once
// The text of a program text view as the search and the line checks see it: UTF-8 bytes with
// positions counted in bytes (the unit of the text control), lines separated by LF, a selection,
// replacements and undo grouping. The control implements it over its own document; the memory
// buffer keeps a text of its own for the rules that run without a window.
#include <QByteArray>
#include <QList>
#include <QString>

class ITextBuffer {
public:
    virtual ~ITextBuffer() = default;

    virtual int Length() const = 0;
    // The whole text; valid until the next change.
    virtual QByteArray Utf8() const = 0;
    virtual int LineCount() const = 0;
    virtual int LineFromPosition(int pos) const = 0;
    virtual int LineStart(int line) const = 0;
    // The position of the line's end (before its LF).
    virtual int LineEnd(int line) const = 0;
    // The line's characters without its line end.
    virtual QString LineText(int line) const;

    virtual int Anchor() const = 0;
    virtual int Caret() const = 0;
    int SelectionStart() const { return std::min(Anchor(), Caret()); }
    int SelectionEnd() const { return std::max(Anchor(), Caret()); }
    virtual void SetSelection(int anchor, int caret) = 0;
    void SetCaret(int pos) { SetSelection(pos, pos); }
    // The selection's text becomes utf8; the caret ends behind it.
    virtual void ReplaceSelection(const QByteArray& utf8) = 0;
    // Replaces a range without moving the selection other than the text change does.
    virtual void ReplaceRange(int start, int end, const QByteArray& utf8) = 0;
    // Changes between Begin and End undo as one step.
    virtual void BeginUndoAction() = 0;
    virtual void EndUndoAction() = 0;
};

// The lines an edit changed, found from the text before and after it: the changed part runs from
// the line where the two texts first differ to the line where their common end begins (line
// numbers of the text after; the part starts at the same line in both). When the part holds as
// many lines before as after, `same` tells for each of its lines whether the line's text stayed
// as it was; otherwise it is empty and every line of the part counts as changed.
struct tagChangedLines {
    int first = 0;
    int count = 0;  // 0: the texts are equal
    QList<bool> same;
    // The part's bytes: from start (in both texts) to its end before and after the edit.
    int start = 0, endBefore = 0, endAfter = 0;
    bool Changed(int index) const { return same.isEmpty() || !same.at(index); }
};
tagChangedLines g_ChangedLines(const QByteArray& before, const QByteArray& after);

class CMemoryTextBuffer : public ITextBuffer {
public:
    explicit CMemoryTextBuffer(const QString& text = {});

    int Length() const override { return int(m_text.size()); }
    QByteArray Utf8() const override { return m_text; }
    int LineCount() const override { return int(m_lineStarts.size()); }
    int LineFromPosition(int pos) const override;
    int LineStart(int line) const override;
    int LineEnd(int line) const override;
    int Anchor() const override { return m_anchor; }
    int Caret() const override { return m_caret; }
    void SetSelection(int anchor, int caret) override;
    void ReplaceSelection(const QByteArray& utf8) override;
    void ReplaceRange(int start, int end, const QByteArray& utf8) override;
    void BeginUndoAction() override { ++m_groupDepth; if (m_groupDepth == 1) m_openGroup = true; }
    void EndUndoAction() override;

    QString Text() const { return QString::fromUtf8(m_text); }
    bool CanUndo() const { return !m_undo.isEmpty(); }
    // Undoes the last step; the caret goes where the step began.
    void Undo();

private:
    struct tagEdit {
        int pos;
        QByteArray removed;
        QByteArray inserted;
    };
    void Apply(int start, int end, const QByteArray& utf8);
    void IndexLines();

    QByteArray m_text;
    QList<int> m_lineStarts;
    int m_anchor = 0, m_caret = 0;
    QList<QList<tagEdit>> m_undo;
    int m_groupDepth = 0;
    bool m_openGroup = false;
};
