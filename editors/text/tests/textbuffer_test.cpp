// The lines an undo or redo judges again, from the text before and after it: only lines whose text
// changed, however far apart, and every line of a part whose number of lines changed.
#include "editors/text/textbuffer.h"
#include <gtest/gtest.h>

TEST(ChangedLines, FromTheTextBeforeAndAfterAnEdit)
{
    struct Case {
        const char* what;
        const char* before;
        const char* after;
        QList<int> changed;  // the lines of the text after that are judged again
    } cases[] = {
        {"nothing changed", "ld x0\nout y0", "ld x0\nout y0", {}},
        {"one line rewritten", "ld x0\nout y0\nend", "ld x0\nOUT\t\t Y0\nend", {1}},
        {"two lines far apart", "ld x0\nm\nm\nm\nout y0", "LD\t\t X0\nm\nm\nm\nOUT\t\t Y0", {0, 4}},
        {"a letter typed", "abc", "abXc", {0}},
        {"lines put in before the last", "end", "ld x0\nout y0\nend", {0, 1}},
        {"those lines taken out again", "ld x0\nout y0\nend", "end", {0}},
        {"a pasted text with its line feed", "", "ld x0\nout y0\n", {0, 1}},
        {"the last line taken out", "ab\ncd", "ab", {0}},
        {"two lines joined", "ld x0\nout y0\nend", "ld x0out y0\nend", {0}},
        {"a line between two equal ones", "m\nm\nm", "m\nm\nx\nm\nm", {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const tagChangedLines changed = g_ChangedLines(QByteArray(c.before), QByteArray(c.after));
        QList<int> lines;
        for (int i = 0; i < changed.count; ++i)
            if (changed.Changed(i))
                lines << changed.first + i;
        EXPECT_EQ(lines, c.changed);
    }
}
