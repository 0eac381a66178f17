/*
 * Hands single lines and tokens to the instruction-list and data-block lexers and compares the
 * answers with expected ones. StyleLine cuts a line into runs, each a length in UTF-8 bytes and a
 * style number; the state passed with the line decides whether its tokens are styled one by one or
 * covered by the error style. The instruction-list lexer also needs keywords and a context that
 * answers questions about names, which the fixture connects before each test. Colours and fonts
 * come from a shared settings store, so a test that changes it removes its keys again.
 */
#include "editors/text/textlexer.h"
#include "extlib/gorlen/resourcecenter.h"
#include <gtest/gtest.h>

namespace {

using Runs = QList<tagStyleRun>;

// Knows one name of each kind. Program names ignore case, so P1 and p1 both get style 12, while
// variables must match exactly: #count gets style 8 and #Count falls to style 11.
class CContext : public IILLexerContext {
public:
    bool IsProgramName(const QString& name) const override { return name.compare(QLatin1String("P1"), Qt::CaseInsensitive) == 0; }
    bool IsLocalVariable(const QString& name) const override { return name == QLatin1String("count"); }
    bool IsGlobalVariable(const QString& name) const override { return name == QLatin1String("Speed"); }
};

struct ILLexer : ::testing::Test {
    // Declared before the lexer and so destroyed after it, because SetUp gives the lexer its
    // address.
    CContext context;
    CILLexer lexer;
    void SetUp() override
    {
        lexer.SetKeywords({QStringLiteral("LD"), QStringLiteral("CALL"), QStringLiteral("ASC"), QStringLiteral("MOV")});
        lexer.SetContext(&context);
    }
    QList<tagStyleRun> Style(const char* line, int state = emLineValid) const { return lexer.StyleLine(QString::fromUtf8(line), state); }
};

}  // namespace

TEST_F(ILLexer, StylesEachTokenWithItsLengthInBytes)
{
    // An ASC operand of 8 characters gets style 5, and a ninth turns the whole operand to style
    // 11. Between quotes, neither a blank nor // ends the operand.
    struct Case {
        const char* line;
        int state;
        // The lengths add up to the line's bytes, blanks and separators included: "LD X0 //启动"
        // gives 2 + 1 + 2 + 1 + 8 = 14, though it has 10 characters.
        Runs runs;
    } cases[] = {
        // The comment counts 8 bytes: "//" and two Chinese characters.
        {"LD X0 //启动", emLineValid, {{2, 10}, {1, 0}, {2, 7}, {1, 0}, {8, 1}}},
        {"ld X0", emLineValid, {{2, 10}, {1, 0}, {2, 7}}},
        {"CALL P1", emLineValid, {{4, 10}, {1, 0}, {2, 12}}},
        {"CALL p1", emLineValid, {{4, 10}, {1, 0}, {2, 12}}},
        {"CALL P2", emLineValid, {{4, 10}, {1, 0}, {2, 11}}},
        {"ASC ABCDEFGH", emLineValid, {{3, 10}, {1, 0}, {8, 5}}},
        {"ASC ABCDEFGHI", emLineValid, {{3, 10}, {1, 0}, {9, 11}}},
        {"ASC \"a b//c\"", emLineValid, {{3, 10}, {1, 0}, {8, 5}}},
        {"MOV #count,#Count", emLineValid, {{3, 10}, {1, 0}, {6, 8}, {1, 0}, {6, 11}}},
        {"MOV Speed speed", emLineValid, {{3, 10}, {1, 0}, {5, 9}, {1, 0}, {5, 11}}},
        {"MOV 16#FF 8#17 2#101 K10 -5 1.5E3", emLineValid,
         {{3, 10}, {1, 0}, {5, 6}, {1, 0}, {4, 4}, {1, 0}, {5, 3}, {1, 0}, {3, 5}, {1, 0}, {2, 5}, {1, 0}, {5, 5}}},
        // A failed line: red up to the comment, the comment stays a comment.
        {"LD X0 //启动", emLineFailed, {{6, 11}, {8, 1}}},
        {"\tLD", emLineValid, {{1, 0}, {2, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Style(c.line, c.state), c.runs);
    }
}

TEST_F(ILLexer, ProtectedProgramIsOneComment)
{
    lexer.SetProtected(true);
    EXPECT_EQ(Style("LD X0"), (Runs{{5, 1}}));
}

TEST(ILLexerTokens, RecognisersFollowTheirForms)
{
    // No row expects more than one form. A real needs both a point and an exponent: 1.5E+ passes
    // with a bare exponent sign, 1.5E and 5E3 do not, and .5E1 passes only with a sign in front.
    struct Case {
        const char* token;
        bool element, composite, real, decimal;
    } cases[] = {
        {"K4M0", false, true, false, false},    {"D10Z2", false, true, false, false},
        {"SM8000", true, false, false, false},  {"SD100", true, false, false, false},
        {"D10.5", true, false, false, false},   {"K4D0", false, false, false, false},
        {"L10", false, false, false, false},    {"M0D5", false, true, false, false},
        {"K4X0Z1", false, true, false, false},  {"LM10Z2", false, true, false, false},
        {"Z5Z1", false, false, false, false},   {"LM10D2", false, false, false, false},
        {"SD10Z1", false, false, false, false}, {"D10", true, false, false, false},
        {"1.5E3", false, false, true, false},   {"1.5E+", false, false, true, false},
        {"5E3", false, false, false, false},    {"1.5E", false, false, false, false},
        {".5E1", false, false, false, false},   {"+.5E1", false, false, true, false},
        {"-", false, false, false, true},       {".", false, false, false, true},
        {"1.2.3", false, false, false, false},  {"+12.5", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        const QString t = QString::fromLatin1(c.token);
        EXPECT_EQ(CILLexer::IsElementAddress(t), c.element);
        EXPECT_EQ(CILLexer::IsCompositeElementAddress(t), c.composite);
        EXPECT_EQ(CILLexer::IsRealLiteral(t), c.real);
        EXPECT_EQ(CILLexer::IsDecimalLiteral(t), c.decimal);
    }
    EXPECT_TRUE(CILLexer::IsHexLiteral(u"16#aF0"));
    EXPECT_FALSE(CILLexer::IsHexLiteral(u"16#"));
    EXPECT_FALSE(CILLexer::IsOctalLiteral(u"8#18"));
    EXPECT_TRUE(CILLexer::IsBinaryLiteral(u"2#0110"));
}

TEST(DBLexer, CommentAndFailedLine)
{
    CDBLexer lexer;
    EXPECT_EQ(lexer.StyleLine(u"D100    1, 2   //速度", emLineValid), (Runs{{15, 0}, {8, 1}}));
    // Of the 23 bytes, 15 stand before the comment. Unlike an instruction line, a failed data line
    // takes the error style to its very end, comment included.
    EXPECT_EQ(lexer.StyleLine(u"D100    1, 2   //速度", emLineFailed), (Runs{{23, 11}}));
}

TEST(TextLook, StylesComeFromTheSettingsStore)
{
    CResourceCenter* store = CResourceCenter::Instance();
    store->SetInt(QStringLiteral("clrILKeyword"), 0x00FF00);  // green, as the store keeps colours
    store->SetString(QStringLiteral("ILFontName"), QStringLiteral("Monospace"));
    const tagTextLook look = CILLexer().Look();
    // The keys go before the first check: the ASSERT below leaves the test when it fails and would
    // otherwise keep them in the store for later tests.
    store->Remove(QStringLiteral("clrILKeyword"));
    store->Remove(QStringLiteral("ILFontName"));
    EXPECT_EQ(look.fontName, QStringLiteral("Monospace"));
    ASSERT_EQ(look.styles.size(), int(emStyleCount));
    EXPECT_EQ(look.styles[emStyleKeyword].fore, QColor(0, 255, 0));
    EXPECT_EQ(look.styles[emStyleElement].fore, QColor(0, 0, 127));
    // With the key gone, a new lexer falls back to the default blue.
    EXPECT_EQ(CILLexer().Look().styles[emStyleKeyword].fore, QColor(0, 0, 255));
    EXPECT_EQ(CDBLexer().Look().styles.last().back, QColor(221, 0, 111));
}
