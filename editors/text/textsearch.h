#pragma once
// Find, replace and go to in a program text. The search works on the text (ITextBuffer); the
// view only shows what it selected. Every replacement is followed by the line check of its view
// (which may rewrite the whole line in its normal form), so the search keeps its place by token
// positions rather than byte positions.
#include "editors/text/textbuffer.h"
#include "platform/core/wintypes.h"
#include <functional>

// One request of the find sheet.
struct tagFindOptions {
    QString find;
    bool down = true;
    bool matchCase = false;
    bool wholeWord = false;
};

// The lines a replace-all gives: the lines first to last of the text become the lines of `text`
// (joined by line feeds, each starting at starts[i]); changed[i] tells whether line i holds a
// replacement. With no line feed in the text looked for or in its replacement, there are as many
// lines as it replaces.
struct tagReplacedLines {
    int first = 0, last = 0;
    QByteArray text;
    QList<int> starts;
    QList<bool> changed;
    int Count() const { return int(starts.size()); }
    QByteArray Line(int i) const
    {
        const int end = i + 1 < starts.size() ? starts.at(i + 1) - 1 : int(text.size());
        return text.mid(starts.at(i), end - starts.at(i));
    }
    int ChangedCount() const { return int(changed.count(true)); }
};

// The line check of the view the search runs in.
class ITextLineChecker {
public:
    virtual ~ITextLineChecker() = default;
    // Verifies the line and, unless noRewrite, rewrites a valid line in its normal form.
    virtual BOOL CheckLine(int line, BOOL noRewrite) = 0;
    // The line a single replacement changed (the program text view checks and normalises it).
    virtual void OnLineReplaced(int line) { CheckLine(line, FALSE); }
    // Puts the lines of a replace-all into the text as one undo step and checks each changed line
    // once. False when the user cancelled it: the text is as it was. This one replaces line by
    // line and checks each changed line after it; a view with many lines to judge overrides it.
    virtual bool ReplaceLines(ITextBuffer& text, const tagReplacedLines& r);
};

// A place in a line kept across rewrites of the line: the index of a token (a run between tab,
// line feed, blank and comma) and an offset from the token's end (when searching down) or start
// (up); index -1 is the line start, nLineEnd the line end.
struct tagTokenPosition {
    static constexpr int nLineEnd = 0xFFFF;
    int index = -1;
    int offset = 0;
};

class CTextSearch {
public:
    CTextSearch(ITextBuffer& text, ITextLineChecker& checker) : m_host(text), m_checker(checker) {}

    // Finds the next match from the selection in the direction and selects it. fromStart
    // searches the whole text from its start (down) or end (up). Not quiet: a search that finds
    // nothing to the end wraps once, and "search completed" (62271) is told when nothing is
    // found; quiet neither wraps nor tells.
    BOOL FindNext(const tagFindOptions& o, BOOL fromStart, BOOL quiet);
    // Replaces the selection when it is a match, checks its line, and finds the next match.
    BOOL ReplaceCurrent(const tagFindOptions& o, const QString& replace, BOOL quiet);
    // Replaces every match as one undo step: from the selection to the end, around to the start
    // and up to the selection; each changed line is checked once. The number of replacements,
    // -1 when the user cancelled it (nothing replaced). progress, when given, hears how far the
    // search and the making of the replaced lines have come (per mille) and cancels them by
    // answering false; the checker's ReplaceLines does the rest.
    int ReplaceAll(const tagFindOptions& o, const QString& replace, const std::function<bool(int permille)>& progress = {});
    // Every match from the start of the text, without moving the selection: (line, line text).
    int FindAll(const tagFindOptions& o, const std::function<void(int line, const QString& text)>& hit);

    // After a replace-all: true puts the caret at the text start, false behind the last match.
    void SetCaretToStartAfterReplaceAll(bool on) { m_bCaretToStart = on; }

    // A match of find in utf8 between from and to (to ≥ from): the first one (down) or the last
    // one (up) lying wholly in the range.
    static bool FindInText(const QByteArray& utf8, const QString& find, int from, int to, bool down, bool matchCase,
                           bool wholeWord, int& start, int& end);
    // The selection is exactly one match.
    bool SelectionIsMatch(const tagFindOptions& o) const;

    static tagTokenPosition LocateToken(const QByteArray& line, int offset, bool down);
    static int PositionFromToken(const QByteArray& line, const tagTokenPosition& pos, bool down);

private:
    bool Search(const tagFindOptions& o, int from, int to);

    ITextBuffer& m_host;
    ITextLineChecker& m_checker;
    bool m_bCaretToStart = false;
};
