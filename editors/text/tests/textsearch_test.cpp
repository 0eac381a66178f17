// Find, replace and go to on a program text without a window: the memory buffer and a line check
// that rewrites lines the way the IL normal form does (capitals, a tab stop, the comment column).
#include "editors/text/textsearch.h"
#include "platform/core/prompt.h"
#include <gtest/gtest.h>

namespace {

// Normal form: words in capitals, the first followed by a tab, the others by one blank.
class CNormaliser : public ITextLineChecker {
public:
    explicit CNormaliser(CMemoryTextBuffer& b) : m_b(b) {}
    BOOL CheckLine(int line, BOOL noRewrite) override
    {
        ++checks[line];
        if (noRewrite)
            return TRUE;
        const QString text = m_b.LineText(line);
        QStringList words = text.simplified().replace(u',', u' ').split(u' ', Qt::SkipEmptyParts);
        for (QString& w : words)
            w = w.toUpper();
        QString normal = words.value(0);
        if (words.size() > 1)
            normal += u'\t' + words.mid(1).join(u' ');
        if (normal != text)
            m_b.ReplaceRange(m_b.LineStart(line), m_b.LineEnd(line), normal.toUtf8());
        return TRUE;
    }
    std::map<int, int> checks;

private:
    CMemoryTextBuffer& m_b;
};

const char* const kText =
    "LD X0\n"       // 0
    "OR X01\n"      // 1
    "ANI x0\n"      // 2
    "OUT Y0\n"      // 3
    "MOV K1 D0\n"   // 4
    "LD X0,X0";     // 5

struct Search : ::testing::Test {
    CMemoryTextBuffer text{QString::fromLatin1(kText)};
    CNormaliser checker{text};
    CTextSearch search{text, checker};
    CScopedScriptedPrompt prompt;

    // The selection as "line:column-line:column".
    QString Selection() const
    {
        auto at = [&](int pos) {
            const int line = text.LineFromPosition(pos);
            return QStringLiteral("%1:%2").arg(line).arg(pos - text.LineStart(line));
        };
        return at(text.SelectionStart()) + u'-' + at(text.SelectionEnd());
    }
};

tagFindOptions Opt(const char* find, bool down = true, bool matchCase = false, bool wholeWord = false)
{
    tagFindOptions o;
    o.find = QString::fromUtf8(find);
    o.down = down;
    o.matchCase = matchCase;
    o.wholeWord = wholeWord;
    return o;
}

}  // namespace

// Find next from the caret: whole word, case, direction and the one wrap, and the message when
// nothing is left.
TEST_F(Search, FindNextTable)
{
    struct Case {
        const char* name;
        tagFindOptions o;
        int caret;
        std::vector<const char*> hits;  // successive finds; "" = not found (62271 told)
    } cases[] = {
        {"case-insensitive, part of words", Opt("x0"), 0, {"0:3-0:5", "1:3-1:5", "2:4-2:6", "5:3-5:5", "5:6-5:8", "0:3-0:5"}},
        {"whole word skips X01", Opt("x0", true, false, true), 0, {"0:3-0:5", "2:4-2:6", "5:3-5:5", "5:6-5:8", "0:3-0:5"}},
        {"match case skips x0", Opt("X0", true, true, true), 0, {"0:3-0:5", "5:3-5:5", "5:6-5:8", "0:3-0:5"}},
        {"up from the end wraps to the last", Opt("X0", false, true, true), 28, {"0:3-0:5", "5:6-5:8", "5:3-5:5"}},
        {"not found at all", Opt("Y9"), 0, {""}},
        {"comma is a word boundary", Opt("X0,X0", true, false, true), 0, {"5:3-5:8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text.SetCaret(c.caret);
        prompt->Clear();
        for (const char* expect : c.hits) {
            const BOOL found = search.FindNext(c.o, FALSE, FALSE);
            if (!*expect) {
                EXPECT_FALSE(found);
                EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62271});
            } else {
                EXPECT_TRUE(found);
                EXPECT_EQ(Selection(), QString::fromLatin1(expect));
            }
        }
    }
}

TEST_F(Search, QuietSearchNeitherWrapsNorTells)
{
    text.SetCaret(text.LineStart(5));
    EXPECT_TRUE(search.FindNext(Opt("LD"), FALSE, TRUE));
    EXPECT_FALSE(search.FindNext(Opt("LD"), FALSE, TRUE));
    EXPECT_TRUE(prompt->Ids().empty());
    // From the start: a match right at the start is found.
    EXPECT_TRUE(search.FindNext(Opt("LD"), TRUE, TRUE));
    EXPECT_EQ(Selection(), QStringLiteral("0:0-0:2"));
}

TEST_F(Search, ReplaceAllIsOneUndoStepAndChecksEachChangedLineOnce)
{
    text.SetCaret(text.LineStart(3));  // the caret in the middle
    EXPECT_EQ(search.ReplaceAll(Opt("x0", true, false, true), QStringLiteral("x1")), 4);
    EXPECT_EQ(text.Text(), QStringLiteral("LD\tX1\nOR X01\nANI\tX1\nOUT Y0\nMOV K1 D0\nLD\tX1 X1"));
    EXPECT_EQ(checker.checks, (std::map<int, int>{{0, 1}, {2, 1}, {5, 1}}));
    text.Undo();
    EXPECT_EQ(text.Text(), QString::fromLatin1(kText));
    EXPECT_FALSE(text.CanUndo());
}

TEST_F(Search, ReplacementContainingTheFindTextIsNotReplacedAgain)
{
    EXPECT_EQ(search.ReplaceAll(Opt("X0", true, true, false), QStringLiteral("X0X0")), 4);
    EXPECT_EQ(text.LineText(0), QStringLiteral("LD\tX0X0"));
    EXPECT_EQ(text.LineText(1), QStringLiteral("OR\tX0X01"));
}

TEST_F(Search, NothingToReplaceChangesNothing)
{
    EXPECT_EQ(search.ReplaceAll(Opt("M9"), QStringLiteral("M8")), 0);
    EXPECT_EQ(text.Text(), QString::fromLatin1(kText));
    EXPECT_FALSE(text.CanUndo());
}

// A replacement whose line is rewritten into its normal form keeps the search going right after
// the replaced operand, in both directions.
TEST_F(Search, ReplaceCurrentGoesOnAfterTheReplacedOperand)
{
    text.SetCaret(0);
    const tagFindOptions o = Opt("x0", true, false, true);
    ASSERT_TRUE(search.FindNext(o, FALSE, FALSE));
    ASSERT_EQ(Selection(), QStringLiteral("0:3-0:5"));
    ASSERT_TRUE(search.ReplaceCurrent(o, QStringLiteral("x0x"), FALSE));
    EXPECT_EQ(text.LineText(0), QStringLiteral("LD\tX0X"));
    EXPECT_EQ(Selection(), QStringLiteral("2:4-2:6")) << "the replaced text is not found again";
    ASSERT_TRUE(search.ReplaceCurrent(o, QStringLiteral("m5"), FALSE));
    EXPECT_EQ(text.LineText(2), QStringLiteral("ANI\tM5"));
    EXPECT_EQ(Selection(), QStringLiteral("5:3-5:5"));

    // Upwards: "ANI   m5" → rewritten; the search goes on before it.
    const tagFindOptions up = Opt("M5", false);
    text.SetCaret(text.Length());
    ASSERT_TRUE(search.FindNext(up, FALSE, FALSE));
    ASSERT_EQ(Selection(), QStringLiteral("2:4-2:6"));
    EXPECT_FALSE(search.ReplaceCurrent(up, QStringLiteral("m6"), TRUE)) << "no further match without wrapping";
    EXPECT_EQ(text.LineText(2), QStringLiteral("ANI\tM6"));
    EXPECT_EQ(text.Caret(), text.LineStart(2) + 4) << "the caret stays before the replaced operand";
}

TEST_F(Search, FindAllListsEveryMatchWithItsLine)
{
    QStringList hits;
    EXPECT_EQ(search.FindAll(Opt("X0", true, true, true), [&](int line, const QString& t) { hits << QStringLiteral("%1 %2").arg(line).arg(t); }), 3);
    EXPECT_EQ(hits, (QStringList{QStringLiteral("0 LD X0"), QStringLiteral("5 LD X0,X0"), QStringLiteral("5 LD X0,X0")}));
}

TEST(TextSearchMatch, UnicodeCaseAndWordsOfOtherScripts)
{
    int s = 0, e = 0;
    const QByteArray t = QStringLiteral("LD 启动 Äb äB").toUtf8();
    EXPECT_TRUE(CTextSearch::FindInText(t, QStringLiteral("äb"), 0, int(t.size()), true, false, true, s, e));
    EXPECT_EQ(QString::fromUtf8(t.mid(s, e - s)), QStringLiteral("Äb"));
    EXPECT_TRUE(CTextSearch::FindInText(t, QStringLiteral("äb"), 0, int(t.size()), false, false, true, s, e));
    EXPECT_EQ(QString::fromUtf8(t.mid(s, e - s)), QStringLiteral("äB"));
    EXPECT_TRUE(CTextSearch::FindInText(t, QStringLiteral("启动"), 0, int(t.size()), true, true, true, s, e));
    EXPECT_FALSE(CTextSearch::FindInText(t, QStringLiteral("启"), 0, int(t.size()), true, true, true, s, e));
}

TEST(TextSearchTokens, PlaceSurvivesARewriteOfItsLine)
{
    // Down: the place behind "x0" in "ld   x0 , k1"; the line becomes "LD\tX0 K1".
    const QByteArray before = "ld   x0 , k1", after = "LD\tX0 K1";
    tagTokenPosition p = CTextSearch::LocateToken(before, 7, true);
    EXPECT_EQ(CTextSearch::PositionFromToken(after, p, true), 5);
    // Up: the place before "k1".
    p = CTextSearch::LocateToken(before, 10, false);
    EXPECT_EQ(CTextSearch::PositionFromToken(after, p, false), 6);
    // Line start and line end stay where they are.
    EXPECT_EQ(CTextSearch::PositionFromToken(after, CTextSearch::LocateToken(before, 0, true), true), 0);
    EXPECT_EQ(CTextSearch::PositionFromToken(after, CTextSearch::LocateToken(before, 12, false), false), 8);
}
