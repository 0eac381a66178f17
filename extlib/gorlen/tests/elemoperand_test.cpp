// Element operands typed into the tables: their normal forms and refusals against a model's
// element ranges, the sort key of the address columns and the shapes a variable name must avoid.
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/elemoperand.h"
#include "modelfixture.h"
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

TEST(ElemOperand, NormalFormsAndRefusals)
{
    ModelQueryers nx20("NX20");  // X/Y 0..177 octal, M0..2047, D, Z, SM, SD
    ASSERT_NE(nx20.hw, nullptr);
    struct Case {
        const char* input;
        const char* normal;  // nullptr: refused
    } cases[] = {
        {"d100", "D100"},
        {"x10", "X10"},
        {"X017", "X17"},          // leading zeros go, octal digits stay
        {"X177", "X177"},         // last input of the model (127)
        {"X200", nullptr},        // 128: beyond the model's inputs
        {"X18", nullptr},         // 8 is not an octal digit
        {"X", nullptr},           // no number
        {"Y7", "Y7"},
        {"M2047", "M2047"},
        {"M2048", nullptr},
        {"K4M0", "K4M0"},         // M0..M15
        {"K8M2016", "K8M2016"},   // M2016..M2047
        {"K8M2017", nullptr},     // the group runs past M2047
        {"K9M0", nullptr},        // more than eight digit groups
        {"K0M0", nullptr},
        {"k2x0", "K2X0"},
        {"D10Z2", "D10Z2"},
        {"K4M0Z1", "K4M0Z1"},
        {"D0.15", "D0.15"},
        {"D0.16", nullptr},       // bit above 15
        {"R0.1", nullptr},        // R has no bit form
        {"D100D255", "D100D255"},
        {"D100D256", nullptr},    // suffix above 255
        {"LM5", nullptr},         // local elements belong to the local variables
        {"V0", nullptr},
        {"K100", nullptr},        // a constant, not an element
        {"H1F", nullptr},
        {"Motor1", nullptr},      // a symbol
        {"", nullptr},
        {"SM10", "SM10"},
        {"SD0", "SD0"},
    };
    for (const Case& c : cases) {
        QString text = QString::fromLatin1(c.input);
        const bool ok = g_NormalizeElemAddress(text, nx20.hw);
        EXPECT_EQ(ok, c.normal != nullptr) << c.input;
        EXPECT_EQ(text, QString::fromLatin1(c.normal ? c.normal : c.input)) << c.input;
    }
    // Without a model nothing can be checked, so nothing is accepted.
    QString d = QStringLiteral("D0");
    EXPECT_FALSE(g_NormalizeElemAddress(d, nullptr));
}

TEST(ElemOperand, ModelRangesDiffer)
{
    ModelQueryers nx20("NX20"), nx40("NX40");
    QString a = QStringLiteral("X777"), b = a;
    EXPECT_FALSE(g_NormalizeElemAddress(a, nx20.hw));
    EXPECT_TRUE(g_NormalizeElemAddress(b, nx40.hw));
}

TEST(ElemOperand, NumbersSortKeysAndNames)
{
    EXPECT_EQ(g_ParseElemNumber("X", "17"), 15);
    EXPECT_EQ(g_ParseElemNumber("y", "8"), -1);
    EXPECT_EQ(g_ParseElemNumber("X", ""), 0);
    EXPECT_EQ(g_ParseElemNumber("D", "12a"), 12);
    EXPECT_TRUE(g_IsOctalText(""));
    EXPECT_FALSE(g_IsOctalText("19"));

    QStringList keys = {"D10", "X10", "D2", "X7", "K4M0", "Speed"};
    for (QString& k : keys)
        g_MakeElemSortKey(k);
    EXPECT_EQ(keys, (QStringList{"D0010", "X0010", "D0002", "X0007", "K0004M0000", "Speed"}));
    EXPECT_LT(keys[2], keys[0]);  // D2 before D10
    EXPECT_LT(keys[3], keys[1]);  // X7 before X10

    struct NameCase {
        const char* text;
        bool element;
    } names[] = {{"D100", true}, {"K4M0", true}, {"D10Z1", true}, {"D1D2", true}, {"D1.2", false},
                 {"Motor1", false}, {"Start", false}, {"K100", false}};
    for (const NameCase& n : names)
        EXPECT_EQ(g_IsElemAddressName(n.text), n.element) << n.text;
    EXPECT_TRUE(g_IsLocalElemRegister("lm5"));
    EXPECT_TRUE(g_IsLocalElemRegister("V0"));
    EXPECT_FALSE(g_IsLocalElemRegister("M5"));
}

TEST(ElemOperand, TheDataTypeOfAnOperandFollowsItsAreaAndItsInstruction)
{
    constexpr unsigned b = emGCMDataBool, i = emGCMDataInt, d = emGCMDataDInt, r = emGCMDataReal;
    const struct {
        const char* address;
        unsigned mask;  // the data types the instruction accepts there
        int type;
        const char* what;
    } cases[] = {
        {"X17", b, b, "an input contact (octal as on screen)"},
        {"M0", i, b, "a bit area stays a bit where a word instruction names it (ZRST M0 M10)"},
        {"SM0", b, b, "a system bit"},
        {"D100.3", b, b, "a bit of a word"},
        {"D100.3", i, b, "a bit of a word whatever the instruction"},
        {"T0", b, b, "a timer contact (LD T0, RST T0)"},
        {"T0", i, i, "a timer's current value (TMR T0 K10, LD= T0 K5)"},
        {"T0", b | i | d | r, i, "a subroutine parameter: the current value"},
        {"C200", d, d, "a 32-bit counter's value"},
        {"C0", b, b, "a counter contact"},
        {"D0", b, i, "a register reset by RST is a word, not a bit"},
        {"D0", i | d | r, i, "the first type the instruction accepts"},
        {"D0", d, d, "a 32-bit register"},
        {"D0", r, r, "a real"},
        {"D0", 0, i, "nothing known: a word"},
        {"K4M0", i, i, "a bit group is a word"},
        {"SD30", i, i, "a system register"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g_OperandDataType(QString::fromLatin1(c.address), c.mask), c.type) << c.address << ": " << c.what;
}
