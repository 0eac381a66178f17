/*
 * Finds and replaces text through the buffer interface and keeps the caret's place while the line
 * checker rewrites lines. FindNext and ReplaceCurrent work from the current selection, ReplaceAll
 * and FindAll on a copy of the text. ReplaceAll gathers all matches first, builds the changed
 * block in memory and hands it to the checker, so cancelling before that leaves the buffer
 * untouched. LocateToken and PositionFromToken are a pair: the first is called before a line is
 * rewritten, the second after it, both with the same direction.
 */
#include "editors/text/textsearch.h"
#include "extlib/gorlen/programsearch.h"
#include "platform/core/prompt.h"
#include <QChar>
#include <algorithm>
#include <cstring>

namespace {

bool IsDelimiter(char c) { return c == '\t' || c == '\n' || c == ' ' || c == ','; }

struct Span {
    int start, end;
};
QList<Span> Tokens(const QByteArray& line)
{
    QList<Span> out;
    int start = -1;
    // The loop runs one step past the last byte, which counts as a delimiter, so a token that
    // reaches the line's end is closed too.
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
    // The search is confined to the selection and must return exactly its bounds; a selection that
    // merely contains a match does not count, nor does an empty one.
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
    // Neither this range nor the one after the wrap includes the selection, so a sole match that
    // is already selected is reported as not found.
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
        // The place must be turned into a token position before OnLineReplaced, because the check
        // may change the blanks and the length of the line.
        const tagTokenPosition token = LocateToken(LineBytes(m_host, line), place - m_host.LineStart(line), o.down);
        m_checker.OnLineReplaced(line);
        m_host.SetCaret(m_host.LineStart(line) + PositionFromToken(LineBytes(m_host, line), token, o.down));
    }
    return FindNext(o, FALSE, quiet);
}

int CTextSearch::ReplaceAll(const tagFindOptions& o, const QString& replace, const std::function<bool(int)>& progress)
{
    const QByteArray text = m_host.Utf8();
    const int anchor = o.down ? m_host.SelectionStart() : m_host.SelectionEnd();
    // Every match once: from the anchor to the end, then from the start up to the anchor.
    QList<Span> matches;
    qint64 passed = 0;
    auto collect = [&](int from, int to) {
        const int begin = from;
        int start = 0, end = 0;
        while (FindInText(text, o.find, from, to, true, o.matchCase, o.wholeWord, start, end)) {
            matches.append({start, end});
            // An empty match moves the search on by one byte; otherwise the same place would be
            // found forever.
            from = end > start ? end : end + 1;
            // The search fills the first 500 per mille. With 1000 bytes and the anchor at 600, a
            // match ending at 800 reports 100; after the wrap passed is 400, so one ending at 300
            // reports 350.
            if (progress && !progress(int(500 * (passed + from - begin) / std::max<qsizetype>(text.size(), 1))))
                return false;
        }
        passed += to - begin;
        return true;
    };
    if (!collect(anchor, int(text.size())))
        return -1;
    const qsizetype wrapped = matches.size();
    if (!collect(0, anchor))
        return -1;
    if (matches.isEmpty())
        return 0;
    // The last match in the order of the search, where the caret ends.
    const Span last = o.down ? (matches.size() > wrapped ? matches.last() : matches.at(wrapped - 1))
                             : (wrapped > 0 ? matches.first() : matches.at(wrapped));
    // The block is built by copying the text between matches from left to right, which needs
    // rising positions.
    std::sort(matches.begin(), matches.end(), [](const Span& a, const Span& b) { return a.start < b.start; });

    // The lines from the first match to the last as the replacements leave them, in memory: the
    // view judges them before anything changes and puts them in at once.
    const QByteArray rep = replace.toUtf8();
    const int repFeeds = int(rep.count('\n'));
    tagReplacedLines r;
    r.first = m_host.LineFromPosition(matches.first().start);
    r.last = m_host.LineFromPosition(matches.last().end);
    const int blockStart = m_host.LineStart(r.first), blockEnd = m_host.LineEnd(r.last);
    QByteArray block;
    block.reserve(blockEnd - blockStart + matches.size() * std::max<qsizetype>(0, rep.size() - o.find.size()));
    int pos = blockStart, feeds = 0, caretLine = r.first;
    QList<int> changedLines;
    changedLines.reserve(matches.size());
    const char* data = text.constData();
    for (const Span& m : matches) {
        // feeds counts the line feeds of the block so far: the line the replacement starts in.
        feeds += int(std::count(data + pos, data + m.start, '\n'));
        block.append(data + pos, m.start - pos);
        // A replacement with line feeds marks each line it spans; several matches in one line mark
        // it only once, since the indexes never fall.
        for (int l = feeds; l <= feeds + repFeeds; ++l)
            if (changedLines.isEmpty() || changedLines.last() != l)
                changedLines.append(l);
        if (m.start == last.start)
            caretLine = r.first + feeds;
        block += rep;
        feeds += repFeeds;
        pos = m.end;
        if (progress && !progress(500 + int(500 * qint64(pos) / std::max<qsizetype>(text.size(), 1))))
            return -1;
    }
    block.append(data + pos, blockEnd - pos);
    r.starts.reserve(feeds + 1);
    r.starts.append(0);
    // Each start lies just behind a line feed: the block "a\nbc" gives the starts 0 and 2.
    for (const char* p = block.constData(), *end = p + block.size(); (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p))));)
        r.starts.append(int(++p - block.constData()));
    r.text = std::move(block);
    r.changed = QList<bool>(r.starts.size(), false);
    for (int l : changedLines)
        if (l < r.changed.size())
            r.changed[l] = true;
    if (!m_checker.ReplaceLines(m_host, r))
        return -1;
    // The line checks may have changed the number of lines, so the remembered line is limited to
    // the last one.
    m_host.SetCaret(m_bCaretToStart ? 0 : m_host.LineStart(std::min(caretLine, m_host.LineCount() - 1)));
    return int(matches.size());
}

bool ITextLineChecker::ReplaceLines(ITextBuffer& text, const tagReplacedLines& r)
{
    text.BeginUndoAction();
    // With equal counts, each new line has its old counterpart and unchanged lines are not
    // touched; otherwise the block goes in whole and only then are its lines checked.
    if (r.Count() == r.last - r.first + 1) {
        // Line by line from the end, so the places of the lines still to come stay where they are.
        for (int i = r.Count() - 1; i >= 0; --i) {
            if (!r.changed.at(i))
                continue;
            const int line = r.first + i;
            text.ReplaceRange(text.LineStart(line), text.LineEnd(line), r.Line(i));
            CheckLine(line, FALSE);
        }
    } else {
        text.ReplaceRange(text.LineStart(r.first), text.LineEnd(r.last), r.text);
        for (int i = r.Count() - 1; i >= 0; --i)
            if (r.changed.at(i))
                CheckLine(r.first + i, FALSE);
    }
    text.EndUndoAction();
    return true;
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
        // Takes the last token starting before the offset. In "LD I0.0" offset 7 gives index 1 and
        // distance 0 from its end; once the line reads "LD\t\t I0.0", PositionFromToken returns 9,
        // again the token's end.
        while (i + 1 < tokens.size() && tokens[i + 1].start < offset)
            ++i;
        pos.index = i;
        pos.offset = i < 0 ? offset : offset - tokens[i].end;
        return pos;
    }
    int i = 0;
    // Takes the first token ending behind the offset. In "LD I0.0" offset 3 gives index 1 and
    // distance 0 from its start.
    while (i < tokens.size() && tokens[i].end <= offset)
        ++i;
    if (i == tokens.size()) {
        pos.index = tagTokenPosition::nLineEnd;
        // The offset is zero or negative here: the distance back from the line's end.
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
    // If the rewritten line has fewer tokens, the place becomes the line's end; either way it
    // stays behind the last token.
    if (pos.index == tagTokenPosition::nLineEnd || pos.index >= n)
        return std::clamp(len + (pos.index == tagTokenPosition::nLineEnd ? pos.offset : 0), n ? tokens.last().end : 0, len);
    if (pos.index < 0)
        return std::clamp(pos.offset, 0, n ? tokens.first().start : len);
    const Span t = tokens[pos.index];
    // The limits keep the place from slipping into a neighbouring token when the blanks between
    // them have shrunk.
    if (down)
        return std::clamp(t.end + pos.offset, t.start, pos.index + 1 < n ? tokens[pos.index + 1].start : len);
    return std::clamp(t.start + pos.offset, pos.index > 0 ? tokens[pos.index - 1].end : 0, t.end);
}
