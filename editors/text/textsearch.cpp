#include "editors/text/textsearch.h"
#include "extlib/gorlen/programsearch.h"
#include "platform/core/prompt.h"
#include <QChar>
#include <algorithm>

namespace {

bool IsDelimiter(char c) { return c == '\t' || c == '\n' || c == ' ' || c == ','; }

struct Span {
    int start, end;
};
QList<Span> Tokens(const QByteArray& line)
{
    QList<Span> out;
    int start = -1;
    for (int i = 0; i <= line.size(); ++i) {
        const bool delim = i == line.size() || IsDelimiter(line.at(i));
        if (delim && start >= 0) {
            out.append({start, i});
            start = -1;
        } else if (!delim && start < 0)
            start = i;
    }
    return out;
}

QByteArray LineBytes(const ITextBuffer& b, int line)
{
    return b.Utf8().mid(b.LineStart(line), b.LineEnd(line) - b.LineStart(line));
}

}  // namespace

bool CTextSearch::FindInText(const QByteArray& utf8, const QString& find, int from, int to, bool down, bool matchCase,
                             bool wholeWord, int& start, int& end)
{
    return gorlen::FindTextMatch(utf8, find, from, to, down, matchCase, wholeWord, start, end);
}

bool CTextSearch::Search(const tagFindOptions& o, int from, int to)
{
    int start = 0, end = 0;
    if (!FindInText(m_host.Utf8(), o.find, from, to, o.down, o.matchCase, o.wholeWord, start, end))
        return false;
    m_host.SetSelection(start, end);
    return true;
}

bool CTextSearch::SelectionIsMatch(const tagFindOptions& o) const
{
    const int s = m_host.SelectionStart(), e = m_host.SelectionEnd();
    int start = 0, end = 0;
    return s < e && FindInText(m_host.Utf8(), o.find, s, e, true, o.matchCase, o.wholeWord, start, end) && start == s &&
           end == e;
}

BOOL CTextSearch::FindNext(const tagFindOptions& o, BOOL fromStart, BOOL quiet)
{
    const int length = m_host.Length();
    const int selStart = m_host.SelectionStart(), selEnd = m_host.SelectionEnd();
    if (fromStart) {
        if (Search(o, 0, length))
            return TRUE;
        m_host.SetCaret(0);
        if (!quiet)
            AfxMessageBox(62271, MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    if (o.down ? Search(o, selEnd, length) : Search(o, 0, selStart))
        return TRUE;
    if (quiet)
        return FALSE;
    // Once around: the part before the selection (down) or behind it (up).
    if (o.down ? Search(o, 0, selStart) : Search(o, selEnd, length))
        return TRUE;
    AfxMessageBox(62271, MB_OK | MB_ICONINFORMATION);
    return FALSE;
}

BOOL CTextSearch::ReplaceCurrent(const tagFindOptions& o, const QString& replace, BOOL quiet)
{
    if (SelectionIsMatch(o)) {
        const QByteArray rep = replace.toUtf8();
        const int start = m_host.SelectionStart();
        const int line = m_host.LineFromPosition(start);
        m_host.ReplaceSelection(rep);
        // The search goes on behind (down) or before (up) the replaced text, wherever the line
        // check moves it.
        const int place = o.down ? start + int(rep.size()) : start;
        const tagTokenPosition token = LocateToken(LineBytes(m_host, line), place - m_host.LineStart(line), o.down);
        m_checker.OnLineReplaced(line);
        m_host.SetCaret(m_host.LineStart(line) + PositionFromToken(LineBytes(m_host, line), token, o.down));
    }
    return FindNext(o, FALSE, quiet);
}

int CTextSearch::ReplaceAll(const tagFindOptions& o, const QString& replace)
{
    const QByteArray text = m_host.Utf8();
    const int anchor = o.down ? m_host.SelectionStart() : m_host.SelectionEnd();
    // Every match once: from the anchor to the end, then from the start up to the anchor.
    QList<Span> matches;
    auto collect = [&](int from, int to) {
        int start = 0, end = 0;
        while (FindInText(text, o.find, from, to, true, o.matchCase, o.wholeWord, start, end)) {
            matches.append({start, end});
            from = end > start ? end : end + 1;
        }
    };
    collect(anchor, int(text.size()));
    const qsizetype wrapped = matches.size();
    collect(0, anchor);
    if (matches.isEmpty())
        return 0;
    // The last match in the order of the search, where the caret ends.
    const Span last = o.down ? (matches.size() > wrapped ? matches.last() : matches.at(wrapped - 1))
                             : (wrapped > 0 ? matches.first() : matches.at(wrapped));
    const int lastLine = m_host.LineFromPosition(last.start);

    std::sort(matches.begin(), matches.end(), [](const Span& a, const Span& b) { return a.start > b.start; });
    const QByteArray rep = replace.toUtf8();
    m_host.BeginUndoAction();
    int line = -1;
    for (const Span& m : matches) {
        // From the end backwards, so the places of the matches still to come stay where they are.
        const int l = m_host.LineFromPosition(m.start);
        if (line >= 0 && l != line)
            m_checker.CheckLine(line, FALSE);
        line = l;
        m_host.ReplaceRange(m.start, m.end, rep);
    }
    m_checker.CheckLine(line, FALSE);
    m_host.EndUndoAction();
    m_host.SetCaret(m_bCaretToStart ? 0 : m_host.LineStart(lastLine));
    return int(matches.size());
}

int CTextSearch::FindAll(const tagFindOptions& o, const std::function<void(int, const QString&)>& hit)
{
    const QByteArray text = m_host.Utf8();
    int from = 0, start = 0, end = 0, count = 0;
    while (FindInText(text, o.find, from, int(text.size()), true, o.matchCase, o.wholeWord, start, end)) {
        ++count;
        if (hit) {
            const int line = m_host.LineFromPosition(start);
            hit(line, m_host.LineText(line));
        }
        from = end > start ? end : end + 1;
    }
    return count;
}

tagTokenPosition CTextSearch::LocateToken(const QByteArray& line, int offset, bool down)
{
    const QList<Span> tokens = Tokens(line);
    tagTokenPosition pos;
    if (down) {
        int i = -1;
        while (i + 1 < tokens.size() && tokens[i + 1].start < offset)
            ++i;
        pos.index = i;
        pos.offset = i < 0 ? offset : offset - tokens[i].end;
        return pos;
    }
    int i = 0;
    while (i < tokens.size() && tokens[i].end <= offset)
        ++i;
    if (i == tokens.size()) {
        pos.index = tagTokenPosition::nLineEnd;
        pos.offset = offset - int(line.size());
        return pos;
    }
    pos.index = i;
    pos.offset = offset - tokens[i].start;
    return pos;
}

int CTextSearch::PositionFromToken(const QByteArray& line, const tagTokenPosition& pos, bool down)
{
    const QList<Span> tokens = Tokens(line);
    const int n = int(tokens.size()), len = int(line.size());
    if (pos.index == tagTokenPosition::nLineEnd || pos.index >= n)
        return std::clamp(len + (pos.index == tagTokenPosition::nLineEnd ? pos.offset : 0), n ? tokens.last().end : 0, len);
    if (pos.index < 0)
        return std::clamp(pos.offset, 0, n ? tokens.first().start : len);
    const Span t = tokens[pos.index];
    if (down)
        return std::clamp(t.end + pos.offset, t.start, pos.index + 1 < n ? tokens[pos.index + 1].start : len);
    return std::clamp(t.start + pos.offset, pos.index > 0 ? tokens[pos.index - 1].end : 0, t.end);
}
