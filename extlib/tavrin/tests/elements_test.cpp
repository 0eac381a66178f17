// Element addresses, values, maps and the force table the online calls carry.
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/pwdverifier.h"
#include "extlib/tavrin/wirehelpers.h"
#include <gtest/gtest.h>

// The requested data type decides how a text is read: T5 is area T when asked as a bit and TV when
// asked as an INT, and D100 without a bit number is refused as a bit. An index of -1 in the bit
// column means that the address names no bit.
TEST(ElemAddr, ParseTable)
{
    struct Case {
        const char* text;
        int type;
        bool ok;
        CElemAddr::Area area;
        int index;
        int bit;
    };
    // Bit numbers run to 15 within a register, so D100.16 is refused where D100.3 passes. A
    // lower-case x gives the same area as X would. The area, index and bit of the refused rows are
    // fillers.
    const Case cases[] = {
        {"D100", emGCMDataInt, true, CElemAddr::D, 100, -1},
        {"D100.3", emGCMDataBool, true, CElemAddr::D, 100, 3},
        {"D100.16", emGCMDataBool, false, CElemAddr::None, 0, 0},
        {"D100", emGCMDataBool, false, CElemAddr::None, 0, 0},
        {"M0.1", emGCMDataBool, false, CElemAddr::None, 0, 0},
        {"SM0", emGCMDataBool, true, CElemAddr::SM, 0, -1},
        {"SD30", emGCMDataInt, true, CElemAddr::SD, 30, -1},
        {"T5", emGCMDataBool, true, CElemAddr::T, 5, -1},
        {"T5", emGCMDataInt, true, CElemAddr::TV, 5, -1},
        {"x15", emGCMDataBool, true, CElemAddr::X, 15, -1},
        {"Q1", emGCMDataBool, false, CElemAddr::None, 0, 0},
        {"D", emGCMDataInt, false, CElemAddr::None, 0, 0},
        {"D1234567", emGCMDataInt, false, CElemAddr::None, 0, 0},
    };
    for (const Case& c : cases) {
        CElemAddr a;
        ASSERT_EQ(CElemAddr::Parse(QString::fromLatin1(c.text), c.type, a), c.ok) << c.text;
        // After a refusal only the return value counts; what Parse leaves in the address is not
        // checked.
        if (c.ok) {
            EXPECT_EQ(a.area, c.area) << c.text;
            EXPECT_EQ(a.index, c.index) << c.text;
            EXPECT_EQ(a.bit, c.bit) << c.text;
        }
    }
}

TEST(ElemValue, TextsRoundTripAndRangesHold)
{
    std::uint32_t raw = 0;
    // An INT is held in the low 16 bits without sign extension, so -1 becomes 0xFFFF and not
    // 0xFFFFFFFF. The sign comes back only through the type given to ToText: the same raw value
    // reads as 65535 for a WORD.
    EXPECT_TRUE(CElemValue::FromText(emGCMDataInt, "-1", raw));
    EXPECT_EQ(raw, 0xFFFFu);
    EXPECT_EQ(CElemValue::ToText(emGCMDataInt, raw), "-1");
    EXPECT_EQ(CElemValue::ToText(emGCMDataWord, raw), "65535");
    // 32767 is the largest INT, so this is the first value out of range; it must be refused and
    // not wrapped to -32768.
    EXPECT_FALSE(CElemValue::FromText(emGCMDataInt, "32768", raw));
    EXPECT_FALSE(CElemValue::FromText(emGCMDataInt, "1.5", raw));
    EXPECT_TRUE(CElemValue::FromText(emGCMDataDInt, "-2147483648", raw));
    EXPECT_EQ(CElemValue::ToText(emGCMDataDInt, raw), "-2147483648");
    EXPECT_TRUE(CElemValue::FromText(emGCMDataReal, "1.5", raw));
    EXPECT_EQ(CElemValue::ToText(emGCMDataReal, raw), "1.5");
    EXPECT_TRUE(CElemValue::FromText(emGCMDataBool, "on", raw));
    EXPECT_EQ(raw, 1u);
    EXPECT_FALSE(CElemValue::FromText(emGCMDataBool, "maybe", raw));
}

TEST(SoftAddrMap, OctToDecRewritesXYAddressesAndTheirKeys)
{
    CSoftAddrMap m;
    tagSoftAddr x;
    x.strAddr = "X17";
    m.AddElem(x);
    tagSoftAddr d;
    d.strAddr = "D17";
    d.nDataType = emGCMDataInt;
    m.AddElem(d);
    tagSoftAddr byIndex;
    byIndex.strAddr = "Y10";
    // This element is filed under a plain "0" instead of a key made from its type and address.
    // OctToDec has to rewrite its address and leave that key alone.
    m.SetAt("0", byIndex);
    m.OctToDec();
    // Octal 17 is 1 * 8 + 7 = 15, so the element moves to a new key and the old one must be gone.
    // D17 keeps its address, since only X and Y are converted.
    EXPECT_TRUE(m.Find(CSoftAddrMap::MakeKey(1, "X15")));
    EXPECT_FALSE(m.Find(CSoftAddrMap::MakeKey(1, "X17")));
    EXPECT_TRUE(m.Find(CSoftAddrMap::MakeKey(4, "D17")));
    ASSERT_TRUE(m.Find("0"));
    EXPECT_EQ(m.Find("0")->strAddr, "Y8");
    EXPECT_EQ(g_ConvertXYAddrBase("X18", 8, 10), "X18");  // not an octal number: unchanged
}

TEST(ForceTable, SlotsCountBitsAndRegistersSeparately)
{
    CForceTable t;
    for (int i = 0; i < CForceTable::kMaxForcedBits; ++i) {
        tagSoftAddr r;
        r.strAddr = QStringLiteral("M%1").arg(i);
        ASSERT_TRUE(t.CanForce(r));
        t.AddForceAddr(r);
    }
    EXPECT_EQ(t.GetForcedBitCount(), 128);
    tagSoftAddr extra;
    extra.strAddr = "M500";
    // All 128 bit slots are taken by M0 to M127. M500 would need one more, while M3 is already
    // among them and needs none.
    EXPECT_EQ(t.GetIncreaseCount(extra), 1);
    EXPECT_FALSE(t.CanForce(extra));
    tagSoftAddr again;
    again.strAddr = "M3";
    EXPECT_EQ(t.GetIncreaseCount(again), 0);
    EXPECT_TRUE(t.CanForce(again));  // re-forcing a forced bit needs no slot

    // A DINT takes two register slots; 8 of them fill the 16.
    for (int i = 0; i < 8; ++i) {
        // Steps of two keep the pairs apart: D0 with D1, D2 with D3, up to D14 with D15. The full
        // bit table does not stand in the way, because registers have slots of their own.
        tagSoftAddr r;
        r.strAddr = QStringLiteral("D%1").arg(i * 2);
        r.nDataType = emGCMDataDInt;
        ASSERT_TRUE(t.CanForce(r)) << i;
        t.AddForceAddr(r);
    }
    EXPECT_EQ(t.GetForcedDataCount(), 16);
    EXPECT_FALSE(t.CanForce("D100", emGCMDataInt));
    EXPECT_FALSE(t.CanForce("SD1", emGCMDataInt));
}

TEST(ForceTable, ForcedResultCoversBitsAndParts)
{
    CForceTable t;
    tagSoftAddr d;
    d.strAddr = "D10";
    d.nDataType = emGCMDataDInt;
    // The low word, 3, falls to D10 and the high word, 1, to D11. That is why D11 is expected to
    // read "1" below.
    d.strValue = "65539";  // 0x00010003
    t.AddForceAddr(d);
    tagSoftAddr b;
    b.strAddr = "D20.2";
    b.strValue = "ON";
    t.AddForceAddr(b);
    QString v;
    EXPECT_EQ(t.GetForcedResult("D10", emGCMDataDInt, v), CForceTable::emForced);
    EXPECT_EQ(v, "65539");
    EXPECT_EQ(t.GetForcedResult("D11", emGCMDataInt, v), CForceTable::emInForcedDWord);
    EXPECT_EQ(v, "1");
    // Bit 1 of D10 is taken from the forced low word: 3 is binary 11, so the bit is ON.
    EXPECT_EQ(t.GetForcedResult("D10.1", emGCMDataBool, v), CForceTable::emInForcedWord);
    EXPECT_EQ(v, "ON");
    // Only bit 2 of D20 is forced, so the whole register is reported as having forced bits, not as
    // forced itself.
    EXPECT_EQ(t.GetForcedResult("D20", emGCMDataInt, v), CForceTable::emBitsForced);
    EXPECT_EQ(t.GetForcedResult("D30", emGCMDataInt, v), CForceTable::emNotForced);
    // Removing the DINT gives back both of its register slots, while D20.2 stays, as it is counted
    // among the bits.
    t.RemoveForceAddr(d);
    EXPECT_EQ(t.GetForcedDataCount(), 0);
    EXPECT_EQ(t.GetForcedBitCount(), 1);
}

TEST(Passwords, MacDependsOnKeyKindAndNonce)
{
    const QByteArray salt(16, 's'), nonce(16, 'n');
    const QByteArray k1 = tavrin::DerivePasswordKey("abc123", salt);
    const QByteArray k2 = tavrin::DerivePasswordKey("abc124", salt);
    EXPECT_EQ(k1.size(), 32);
    EXPECT_NE(k1, k2);
    // Each comparison changes one input only, first the number and then the nonce, so an input
    // left out of the MAC would show up as two equal results.
    EXPECT_NE(tavrin::PasswordMac(k1, "check", 90, nonce), tavrin::PasswordMac(k1, "check", 88, nonce));
    EXPECT_NE(tavrin::PasswordMac(k1, "check", 90, nonce), tavrin::PasswordMac(k1, "check", 90, QByteArray(16, 'm')));
    EXPECT_TRUE(g_ConstantTimeEqual(k1, tavrin::DerivePasswordKey("abc123", salt)));
    EXPECT_FALSE(g_ConstantTimeEqual(k1, k2));
}
