/*
 * Checks how a single typed line of an instruction list or a data block is verified and brought
 * into its normal layout. A verifier reads the line and fills a tagCheckResult, and the layout
 * functions build the new line from that result together with the typed text. So verification has
 * to come first; the data block's layout test fills in the tokens by hand instead and needs no
 * model. Expected messages are compared with Chinese texts.
 */
#include "editors/text/tests/texttestutil.h"
#include "editors/text/textrules.h"
#include <gtest/gtest.h>

using texttest::Model;

TEST(ILLineRules, VerifyGivesTheCatalogueMessagesOfTheErrors)
{
    // The model releases the verifier in its destructor, so it is declared before the rules that
    // use it and outlives them.
    Model m;
    ASSERT_TRUE(m.Ok());
    CILLineRules rules;
    rules.SetVerifier(m.il);
    rules.SetProgramKind(0);
    struct Case {
        const char* line;
        BOOL ok;
        const char* message;  // start of the message
    } cases[] = {
        {"LD X0", TRUE, ""},
        {"", TRUE, ""},
        {"// only a comment", TRUE, ""},
        {"LDX X0", FALSE, "LDX:输入了错误的指令"},
        {"MOV K10", FALSE, "MOV:操作数个数不正确，应为 2 个"},
        {"OUT X0", FALSE, "X0:操作数类型不允许"},
        {"LD X9999", FALSE, "X9999:元件超出PLC的范围"},
        // An instruction of subroutines only does not stand in the main program.
        {"SRET", FALSE, "SRET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        tagCheckResult r;
        QString message;
        EXPECT_EQ(rules.VerifyLine(QString::fromUtf8(c.line), message, r), c.ok);
        if (c.ok) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        } else {
            // The expected text may stand anywhere in the message, so for SRET the name alone is
            // enough.
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << message.toStdString();
        }
    }
    // The same line failed in the table above, so the protection alone makes it pass.
    rules.SetProtected(true);
    tagCheckResult r;
    QString message;
    EXPECT_TRUE(rules.VerifyLine(QStringLiteral("LDX X0"), message, r)) << "lines of a protected program are not checked";
}

TEST(ILLineRules, NormalFormPutsOperandsBehindATabStopAndTheCommentAtItsColumn)
{
    Model m;
    ASSERT_TRUE(m.Ok());
    // Operands start at column 17: LD needs two tabs to reach 16, STRRIGHT fills 8 columns and
    // needs one, and a blank follows. The comment column is 17 + 2 + 25 = 44; the CALL operands
    // end at 54, beyond it.
    struct Case {
        const char* typed;
        const char* normal;
    } cases[] = {
        // LD, two tabs, a blank, the operand, 25 blanks, the comment.
        {"ld x0 //启动", "LD\t\t X0                         //启动"},
        {"  mov k10,d0", "MOV\t\t K10 D0"},
        {"   // note  ", "// note"},
        {"end", "END"},
        {"strright d0 d10 k2", "STRRIGHT\t D0 D10 K2"},
        // Operands beyond the comment column: one blank before the comment.
        {"call \"SBR_1\" d0 d1 d2 d3 d4 d5 d6 d7 d8 d9 //c", "CALL\t\t \"SBR_1\" D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 //c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        tagCheckResult r;
        QString message;
        const QString typed = QString::fromUtf8(c.typed);
        // NormalizeLine works from the result filled here, so a line that fails ends the test.
        ASSERT_TRUE(m.il->Verify(typed, r, 0, 0)) << message.toStdString();
        EXPECT_EQ(CILLineRules::NormalizeLine(typed, r, 0), QString::fromUtf8(c.normal));
    }
}

TEST(DBLineRules, LayoutOfValidLines)
{
    struct Case {
        QStringList tokens;
        const char* line;
        const char* laidOut;
    } cases[] = {
        {{"d100", "1", "2"}, "d100 1 2", "D100    1, 2"},
        {{"D12345678", "5"}, "D12345678 5", "D123456785"},
        {{"D0", "7"}, "D0 7 //速度", "D0      7                   //速度"},
        {{"5", "6"}, "5 6", "        5, 6"},
        {{}, "  // only", "// only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        tagCheckResult r;
        // The tokens supply address and values, while the line itself supplies the comment. Values
        // without an address are indented by 8 blanks, under those that have one.
        r.m_lstSymbol = c.tokens;
        QString line = QString::fromUtf8(c.line);
        ASSERT_TRUE(CDBLineRules::FormatLine(line, r));
        EXPECT_EQ(line, QString::fromUtf8(c.laidOut));
    }
    tagCheckResult r;
    // Laid out, this would take 8 + 300 * 6 + 299 * 2 = 2406 characters.
    r.m_lstSymbol = QStringList{QStringLiteral("D0")} + QStringList(300, QStringLiteral("-32768"));
    QString longLine = QStringLiteral("D0 ") + QStringList(300, QStringLiteral("-32768")).join(u' ');
    const QString before = longLine;
    EXPECT_FALSE(CDBLineRules::FormatLine(longLine, r)) << "a laid-out line beyond the width is left as typed";
    EXPECT_EQ(longLine, before);
}

TEST(DBLineRules, RangesComeFromTheModel)
{
    Model m;
    ASSERT_TRUE(m.Ok());
    CDBLineRules rules;
    rules.SetVerifier(m.db);
    int first = 0, last = -1, base = 10;
    // The model built its verifier from this same query, so the limits tested here are the
    // verifier's own.
    ASSERT_TRUE(m.hw->GetElemRange(QStringLiteral("D"), 10, first, last, base));
    QString errors;
    EXPECT_TRUE(rules.CheckLine(QStringLiteral("D%1 1").arg(last), &errors, nullptr));
    EXPECT_FALSE(rules.CheckLine(QStringLiteral("D%1 1").arg(last + 1), &errors, nullptr));
    EXPECT_TRUE(errors.contains(QStringLiteral("数据块地址不正确"))) << errors.toStdString();
    // Values fill consecutive registers, so the second one would need last + 1.
    EXPECT_FALSE(rules.CheckLine(QStringLiteral("D%1 1 2").arg(last), &errors, nullptr)) << "the second value lies beyond the range";
    EXPECT_TRUE(rules.CheckLine(QStringLiteral("   "), &errors, nullptr));
}
