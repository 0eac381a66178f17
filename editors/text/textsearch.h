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

// The line check of the view the search runs in.
class ITextLineChecker {
public:
    virtual ~ITextLineChecker() = default;
    // Verifies the line and, unless noRewrite, rewrites a valid line in its normal form.
    virtual BOOL CheckLine(int line, BOOL noRewrite) = 0;
    // The line a single replacement changed (the program text view checks and normalises it).
    virtual void OnLineReplaced(int line) { CheckLine(line, FALSE); }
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
    // and up to the selection; each changed line is checked once. The number of replacements.
    int ReplaceAll(const tagFindOptions& o, const QString& replace);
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
