/*
 * Checks where an instruction may stand. PlacementKey turns a hand-filled result, a host and a
 * program kind into a message code, and CheckPlacement answers yes or no for a placement and fills
 * in the refusal text.
 */
#include "extlib/gorlen/ldcheckresult.h"
#include "extlib/gorlen/ldelement.h"
#include <gtest/gtest.h>

TEST(CheckResult, PlacementKeyByCodeHostAndProgramKind)
{
    // An empty key means the placement is allowed. The text counts as well as the code: with code
    // 0, host 0 and kind 1, END is accepted while STL gives E1112.
    struct Case { int code, elemType; const char* text; int host, kind; const char* key; } cases[] = {
        {0, 0, "END", 3, 0, ""}, {0, 0, "END", 3, 1, "E1112"}, {0, 0, "STL", 0, 1, "E1112"}, {0, 0, "END", 0, 1, ""},
        {1, 0, "SRET", 3, 1, ""}, {1, 0, "SRET", 3, 0, "E1113"}, {2, 0, "IRET", 3, 2, ""}, {2, 0, "IRET", 3, 1, "E1114"},
        {3, 5, "OUT", 2, 0, "E1117"}, {3, 6, "OUT", 2, 0, "E1117"}, {3, 5, "OUT", 3, 0, ""}, {3, 4, "X", 2, 0, ""},
        {4, 0, "TRAN", 2, 0, ""}, {4, 0, "TRAN", 3, 0, "E1119"}, {5, 0, "CALL", 3, 2, "E1118"}, {5, 0, "CALL", 3, 1, ""},
        {0xFFFF, 0, "?", 3, 0, "E0001"}, {42, 0, "x", 3, 0, ""},
    };
    for (auto c : cases) {
        tagCheckResult r;
        r.m_nClass = c.code;
        r.m_nElemType = std::uint16_t(c.elemType);
        r.m_strInstruction = QString::fromLatin1(c.text);
        EXPECT_EQ(r.PlacementKey(c.host, c.kind), QString(c.key)) << c.code << " " << c.host << " " << c.kind;
    }
}

TEST(CheckResult, RefusalNamesTheWholeInstructionInItsShownForm)
{
    // Keeps the catalogue out of the test: the expected text shows the chosen key and what
    // replaced %s.
    const auto message = [](const QString& key) { return key + QStringLiteral(": %s"); };
    tagCheckResult out;  // an output in a transition condition
    out.m_nClass = 3;
    out.m_nElemType = CLDElement::emCoil;
    out.m_strInstruction = QStringLiteral("OUT");
    out.m_lstOperand << QStringLiteral("Y0");
    out.m_lstSymbol << QStringLiteral("Lamp");
    QString text;
    EXPECT_FALSE(out.CheckPlacement(emSFCTransition, 0, 0, text, message));
    EXPECT_EQ(text, "E1117: OUT Y0");
    // The third number picks the shown form: 0 gave the operand Y0, 1 gives the symbol Lamp.
    EXPECT_FALSE(out.CheckPlacement(emSFCTransition, 0, 1, text, message));
    EXPECT_EQ(text, "E1117: OUT Lamp");

    text.clear();
    EXPECT_TRUE(out.CheckPlacement(emStandAlone, 0, 0, text, message));
    EXPECT_TRUE(text.isEmpty());

    tagCheckResult call;  // the CALL message names nothing and is taken as it stands
    call.m_nClass = 5;
    call.m_strInstruction = QStringLiteral("CALL");
    EXPECT_FALSE(call.CheckPlacement(emStandAlone, 2, 0, text, message));
    EXPECT_EQ(text, "E1118: %s");
}
