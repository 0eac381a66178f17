#pragma once
// Searching program files without an editor. The project-wide searches read a closed program
// through its data object (instruction list, ladder, or chart with its elements' ladders), count
// its matches and may list each of them in the output pane's find page; the editors search their
// own open content with the same matching rules.
#include <QByteArray>
#include <QString>

namespace gorlen {

// A match of find in utf8 between from and to (to >= from, byte offsets): the first one (down)
// or the last one (up) lying wholly in the range. Case is folded unless matchCase; wholeWord
// asks for a change of character class (blank, word, punctuation) on both sides of the match.
bool FindTextMatch(const QByteArray& utf8, const QString& find, int from, int to, bool down, bool matchCase, bool wholeWord,
                   int& start, int& end);

// The program type a path names by the extension after its last '.', in any case: 0 "IL",
// 1 "LD", 2 "SFC"; -1 for anything else.
int ProgramTypeOfPath(const QString& path);

enum class EProgramSearch {
    Searched,     // read and searched (matches may be 0)
    Protected,    // password-protected: its content cannot be read and was not searched
    Unreadable,   // missing, damaged or of a newer version
    NotSearched,  // no program kind this build reads
};

struct tagProgramSearch {
    EProgramSearch outcome = EProgramSearch::NotSearched;
    int matches = 0;
};

// Reads the program file into a temporary data object of its kind and counts the matches of
// text; with list every match becomes a line of the find page. Nothing is written.
tagProgramSearch SearchProgramFile(const QString& path, const QString& text, bool matchCase, bool wholeWord, bool list);

// The find page's line naming a program whose matches could not be looked for (protected or
// unreadable); it leads to the program like a match.
void AddSkippedProgramToFindPage(const QString& path, EProgramSearch why);

}  // namespace gorlen
