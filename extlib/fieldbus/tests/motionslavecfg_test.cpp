// The stored form of the 32 motion slaves.
#include "extlib/fieldbus/motionslavecfg.h"
#include "extlib/fieldbus/tests/startparam.h"

#include <gtest/gtest.h>

namespace {

// Sets slave 3 and the last slave away from the defaults, so a round trip must carry packed kind
// bits, non-Latin text, floats, both PDO lists and a start parameter, and must reach index 31.
MotionSlaveArray EditedMotionSlaves()
{
    MotionSlaveArray a;
    tagMotionSlave& s = a[3];
    s.SetKindBits(tagMotionSlave::emEncoder, tagMotionSlave::emDataSource, 1);
    s.m_wSourceReg = 900;
    s.m_dwDescKey = 0xAB1;
    s.m_strName = QStringLiteral("主轴 spindle");
    s.SetAxisNumber(12);
    s.m_dwAxisFlags |= tagMotionSlave::kRotary | tagMotionSlave::kByDiameter;
    s.m_fDiameter = 12.5f;
    s.m_wMotionFlags = tagMotionSlave::kDirect;
    s.m_wHomeMethod = 19;
    tagGroupPDO rx;
    rx.m_listEntry.push_back(TestStartParam(0x6040, 0, 16));
    rx.m_listEntry.push_back(TestStartParam(0x607A, 0, 32));
    s.m_arrRxPdo.push_back(rx);
    // A PDO without entries must also survive, beside the filled one.
    s.m_arrTxPdo.push_back(tagGroupPDO{});
    s.m_listStartParam.push_back(TestStartParam(0x6060, 0, 0x88, 8));
    a[31].m_fAccSmooth = 0.25f;
    return a;
}

}  // namespace

TEST(MotionSlaveRecord, KindAndFlagBits)
{
    tagMotionSlave s;
    s.SetKindBits(2, 4, 1);
    // The kind starts at bit 0, the encoder mode at bit 2 and the source type at bit 5: 2 + 16 +
    // 32 = 50.
    EXPECT_EQ(s.m_wKind, 2 | (4 << 2) | (1 << 5));
    EXPECT_EQ(s.Kind(), 2);
    EXPECT_EQ(s.EncoderMode(), 4);
    EXPECT_EQ(s.SourceType(), 1);
    s.m_wKind |= 0x8000;   // bits the sheet does not own stay
    s.SetKindBits(1, 0, 0);
    EXPECT_EQ(s.m_wKind, 0x8001);
    s.m_dwAxisFlags = 0xFFFFFFFF;
    s.SetAxisNumber(32);
    EXPECT_EQ(s.AxisNumber(), 32);
    EXPECT_EQ(s.m_dwAxisFlags & ~tagMotionSlave::kAxisNoMask, 0xFFFFFFFF & ~tagMotionSlave::kAxisNoMask);
}

TEST(MotionSlaveRecord, StoredFormRoundTripsAndRefusesDamage)
{
    EXPECT_TRUE(g_WriteMotionSlaves(MotionSlaveArray()).isEmpty()) << "defaults are stored empty";
    const MotionSlaveArray edited = EditedMotionSlaves();
    const QByteArray stored = g_WriteMotionSlaves(edited);
    MotionSlaveArray back;
    ASSERT_TRUE(g_ReadMotionSlaves(stored, back));
    EXPECT_TRUE(back == edited);
    EXPECT_EQ(g_WriteMotionSlaves(back), stored);
    // The target still holds the edited records, so an empty form has to overwrite them with
    // defaults.
    ASSERT_TRUE(g_ReadMotionSlaves({}, back));
    EXPECT_TRUE(back == MotionSlaveArray());

    back = edited;
    // Cuts start at 1 because zero bytes are a valid form.
    for (int cut = 1; cut < stored.size(); cut += 7)
        EXPECT_FALSE(g_ReadMotionSlaves(stored.left(cut), back)) << cut;
    // None of these three is shorter than the good form, so a test for missing bytes alone would
    // not refuse them.
    QByteArray newer = stored;
    newer[4] = 2;
    QByteArray fewer = stored;
    fewer[6] = 31;
    QByteArray behind = stored + QByteArray(1, 0);
    for (const QByteArray& bad : {newer, fewer, behind})
        EXPECT_FALSE(g_ReadMotionSlaves(bad, back));
    EXPECT_TRUE(back == edited) << "a refused read leaves the records as they were";
}
