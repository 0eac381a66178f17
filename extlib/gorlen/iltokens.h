#pragma once
// How a line of an instruction-list program falls into words, quoted strings and its comment.
// The editor's colouring, the operand switch between symbols and addresses and the cross
// reference all cut lines this way.
#include <QList>
#include <QStringView>

struct tagILToken {
    enum Kind { emWord, emString, emComment };
    int start = 0;   // index of the first character in the line
    int length = 0;  // characters
    Kind kind = emWord;
};

// Words are runs between tab, line feed, blank and comma. A double quote opens a string in
// which delimiters and "//" are ordinary characters; the closing quote ends a string token that
// also takes the characters standing right before the opening quote. A string left open at the
// end of the line is a word. "//" outside a string starts the comment, which runs to the end.
QList<tagILToken> g_SplitILLine(QStringView line);

inline bool g_IsILDelimiter(QChar c) { return c == u'\t' || c == u'\n' || c == u' ' || c == u','; }
