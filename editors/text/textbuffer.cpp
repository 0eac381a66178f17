/*
 * Finds the lines an edit touched by comparing two versions of a UTF-8 text, and keeps an editable
 * text in memory. In the memory buffer both kinds of replacement end in Apply, which changes the
 * bytes, rebuilds the line index, records the edit for Undo and shifts the selection. Line queries
 * answer from that index, so it has to be rebuilt after each change of the text.
 */
#include "editors/text/textbuffer.h"
#include <algorithm>

QString ITextBuffer::LineText(int line) const
{
    const int start = LineStart(line), end = LineEnd(line);
    // In the memory buffer line -1 starts at 0 and ends at -1, so the second test yields an empty
    // string.
    if (start < 0 || end < start)
        return {};
    return QString::fromUtf8(Utf8().mid(start, end - start));
}

tagChangedLines g_ChangedLines(const QByteArray& before, const QByteArray& after)
{
    tagChangedLines out;
    const qsizetype nb = before.size(), na = after.size();
    const char* b = before.constData();
    const char* a = after.constData();
    qsizetype prefix = 0;
    while (prefix < nb && prefix < na && b[prefix] == a[prefix])
        ++prefix;
    if (prefix == nb && prefix == na)
        return out;
    qsizetype suffix = 0;
    // Keeps the suffix out of the prefix, so no byte counts twice: "aa" to "aaa" has prefix 2 and
    // room 0.
    const qsizetype room = std::min(nb, na) - prefix;
    while (suffix < room && b[nb - 1 - suffix] == a[na - 1 - suffix])
        ++suffix;
    // The part widened to whole lines: from the start of the line holding the first difference
    // to the end of the line holding the last changed byte (or the first difference, where one
    // text has nothing in its place).
    const qsizetype start = prefix > 0 ? after.lastIndexOf('\n', prefix - 1) + 1 : 0;
    auto lineEnd = [prefix, suffix](const QByteArray& text) {
        const qsizetype last = text.size() - suffix > prefix ? text.size() - suffix - 1 : prefix;
        const qsizetype end = text.indexOf('\n', last);
        return end < 0 ? text.size() : end;
    };
    const qsizetype endBefore = lineEnd(before), endAfter = lineEnd(after);
    // From "a\nb\nc" to "a\nX\nc" prefix and suffix are 2, start is 2 and both ends are 3, so
    // first is 1 and count 1.
    out.first = int(std::count(a, a + start, '\n'));
    const qsizetype linesBefore = std::count(b + start, b + endBefore, '\n');
    const qsizetype linesAfter = std::count(a + start, a + endAfter, '\n');
    out.count = int(linesAfter) + 1;
    out.start = int(start);
    out.endBefore = int(endBefore);
    out.endAfter = int(endAfter);
    if (linesBefore != linesAfter)
        return out;
    auto next = [](const QByteArray& text, qsizetype from, qsizetype limit) {
        const qsizetype end = text.indexOf('\n', from);
        return end < 0 ? limit : std::min(end, limit);
    };
    out.same.reserve(out.count);
    // Both parts hold equally many lines here, so the two cursors step together. The test is <=
    // because an empty last line begins at endAfter and still needs its entry.
    for (qsizetype pb = start, pa = start; pa <= endAfter;) {
        const qsizetype eb = next(before, pb, endBefore), ea = next(after, pa, endAfter);
        out.same.append(eb - pb == ea - pa && std::equal(b + pb, b + eb, a + pa));
        pb = eb + 1;
        pa = ea + 1;
    }
    return out;
}

CMemoryTextBuffer::CMemoryTextBuffer(const QString& text) : m_text(text.toUtf8()) { IndexLines(); }

void CMemoryTextBuffer::IndexLines()
{
    m_lineStarts = {0};
    for (int i = 0; i < m_text.size(); ++i)
        if (m_text.at(i) == '\n')
            m_lineStarts.append(i + 1);
}

int CMemoryTextBuffer::LineFromPosition(int pos) const
{
    auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), std::clamp(pos, 0, Length()));
    return int(it - m_lineStarts.begin()) - 1;
}

int CMemoryTextBuffer::LineStart(int line) const
{
    if (line < 0)
        return 0;
    return line < m_lineStarts.size() ? m_lineStarts.at(line) : Length();
}

int CMemoryTextBuffer::LineEnd(int line) const
{
    if (line + 1 < m_lineStarts.size())
        return m_lineStarts.at(line + 1) - 1;
    return Length();
}

void CMemoryTextBuffer::SetSelection(int anchor, int caret)
{
    m_anchor = std::clamp(anchor, 0, Length());
    m_caret = std::clamp(caret, 0, Length());
}

void CMemoryTextBuffer::Apply(int start, int end, const QByteArray& utf8)
{
    start = std::clamp(start, 0, Length());
    end = std::clamp(end, start, Length());
    tagEdit edit{start, m_text.mid(start, end - start), utf8};
    if (edit.removed == edit.inserted)
        return;
    m_text.replace(start, end - start, utf8);
    IndexLines();
    // The first change of a group opens a step and later ones join it; outside a group each change
    // gets its own.
    if (m_openGroup || m_undo.isEmpty() || m_groupDepth == 0)
        m_undo.append(QList<tagEdit>());
    m_openGroup = false;
    m_undo.last().append(edit);
    // Positions behind the change move with it; positions inside it go to its start.
    auto move = [&](int& pos) {
        if (pos >= end)
            pos += int(utf8.size()) - (end - start);
        else if (pos > start)
            pos = start;
    };
    move(m_anchor);
    move(m_caret);
}

void CMemoryTextBuffer::ReplaceSelection(const QByteArray& utf8)
{
    // Read before Apply, which moves the anchor and caret.
    const int start = SelectionStart();
    Apply(start, SelectionEnd(), utf8);
    SetCaret(start + int(utf8.size()));
}

void CMemoryTextBuffer::ReplaceRange(int start, int end, const QByteArray& utf8) { Apply(start, end, utf8); }

void CMemoryTextBuffer::EndUndoAction()
{
    if (m_groupDepth > 0)
        --m_groupDepth;
    if (m_groupDepth == 0)
        m_openGroup = false;
}

void CMemoryTextBuffer::Undo()
{
    if (m_undo.isEmpty())
        return;
    const QList<tagEdit> step = m_undo.takeLast();
    // Backwards, because each position was recorded in a text that the earlier edits of the step
    // had already changed.
    for (auto it = step.rbegin(); it != step.rend(); ++it)
        m_text.replace(it->pos, it->inserted.size(), it->removed);
    IndexLines();
    SetCaret(step.first().pos);
}
