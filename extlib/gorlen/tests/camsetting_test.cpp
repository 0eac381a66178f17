/*
 * Exercises the stored byte forms of the cam settings and the CSV form of a cam table. Valid input
 * is expected to survive a write and a read unchanged, with older stored forms upgraded on the
 * way; malformed input is expected to be refused and to leave the target as it was. The builders
 * supply the records and tables, and several tests patch written bytes at computed offsets, so a
 * change to the stored layout or to a builder's lists shifts those offsets too. The tests share no
 * mutable state.
 */
#include "extlib/gorlen/camcsv.h"
#include "extlib/gorlen/camsetting.h"
#include "extlib/gorlen/csvdatamanager.h"
#include <gtest/gtest.h>
#include <random>

namespace {
CCamSetting CamRecordWith(int seed)
{
    CCamSetting c;
    c.m_byCamFlags = std::uint8_t(nCamFlagMillimetres | seed);
    c.m_nMasterPulsePerRev = 10000u + unsigned(seed);
    // Four different bytes, so a swap of bytes or words changes the value.
    c.m_nSlaveTravelPerRev = 0x12345678u;
    c.m_nMasterSource = std::uint16_t(236 + seed);
    c.m_nCamType = std::int16_t(seed % 3);
    c.m_CamTable.dMasterLength = 360.5;
    c.m_CamTable.dSlaveMin = -20.25;
    c.m_CamTable.dSlaveMax = 100;
    c.m_CamTable.lstPoints = {{0, 0, 0, 0, emCamLine}, {100.25, 50, 1.5, 0.125, emCamCurve}, {360.5, 0, 0, 0, emCamCurve}};
    c.m_FlyCut = QByteArray(12, char(seed));
    c.m_CamSwitch.nSyncToElem = 1;
    c.m_CamSwitch.nSyncStartD = 100;
    c.m_CamSwitch.lstSwitches = {{50, emSwitchElemM, 10, emSwitchOn, 0, emSwitchNA},
                                 {90.5, emSwitchElemY, 017, emSwitchInv, 2, emSwitchOff}};
    return c;
}

// An older record: its table and a switch set whose slave-output fields carry backward actions.
tagOldCamSetting OldCamRecordWith(int seed)
{
    tagOldCamSetting o;
    o.m_CamTable.dMasterLength = 1000 + seed;
    o.m_CamTable.dSlaveMax = 500;
    o.m_CamTable.lstPoints = {{0, 0, 0, 0, emCamLine}, {1000.0 + seed, 250, 0.25, 0, emCamCurve}};
    o.m_CamSwitch.nSlaveOutput = std::int16_t(seed);
    o.m_CamSwitch.nSyncToElem = std::int16_t(seed % 2);
    o.m_CamSwitch.nSyncStartD = std::uint16_t(100 * seed);
    // Gives seed + 1 switches, so seed 7 has eight and the records differ in length. The fifth
    // value is the slave-output field, here (i + 1) % 4.
    for (int i = 0; i <= seed; ++i)
        o.m_CamSwitch.lstSwitches.push_back(
            {10.0 * i, std::int16_t(i % 2), std::uint16_t(seed), std::int16_t(i % 4), std::int16_t((i + 1) % 4), 0});
    return o;
}

// The older records' part of a set whose older records are default: their count and, per
// record, three doubles and two counts of the table and the switch set's four words.
constexpr int kDefaultOlderTail = 2 + tagCamSettings::nOld * (24 + 2 + 8);

tagCamTable GoodCamTable()
{
    // The points rise from 0 to exactly the master length and stay inside the slave range.
    // Whole-number positions lose nothing in the pulse texts, which drop decimals, so the same
    // table can round-trip in both units.
    tagCamTable t;
    t.dMasterLength = 1000;
    t.dSlaveMin = -100;
    t.dSlaveMax = 500;
    t.lstPoints = {
        {0, 0, 0, 0, emCamLine}, {250, 100, 0.4, 0, emCamLine}, {600, 300, 0, 0, emCamCurve}, {1000, 0, 0, 0, emCamCurve}};
    return t;
}
}  // namespace

TEST(CamRecords, FixedAndDynamicChannelsReadBackByteIdentical)
{
    tagCamSettings cams;
    for (int i = 0; i < tagCamSettings::nFixed; ++i)
        cams.m_CamSettings[size_t(i)] = CamRecordWith(i);
    for (int i = 0; i < 3; ++i)
        cams.m_arrCamSettings.push_back(CamRecordWith(10 + i));
    const QByteArray stored = cams.Write();
    tagCamSettings back;
    ASSERT_TRUE(back.Read(stored));
    EXPECT_FALSE(back.WasUpgraded());
    EXPECT_TRUE(back == cams);
    EXPECT_EQ(back.Write(), stored);
    // Dynamic channel 2 was built with seed 12, and 236 + 12 = 248. The two lookups below are one
    // past the end of the dynamic and the fixed channels.
    EXPECT_EQ(back.Record(true, 2)->m_nMasterSource, 248);
    EXPECT_EQ(back.Record(true, 3), nullptr);
    EXPECT_EQ(back.Record(false, 4), nullptr);
}

TEST(CamRecords, TypesOnlyFormUpgrades)
{
    // Four fixed types, then two dynamic channels.
    const QByteArray types("\x01\x00\x00\x00\x02\x00\x00\x00\x02\x00\x01\x00", 12);
    tagCamSettings cams;
    ASSERT_TRUE(cams.Read(types));
    EXPECT_TRUE(cams.WasUpgraded());
    EXPECT_EQ(cams.m_CamSettings[0].m_nCamType, 1);
    EXPECT_EQ(cams.m_CamSettings[2].m_nCamType, 2);
    ASSERT_EQ(cams.m_arrCamSettings.size(), 2u);
    EXPECT_EQ(cams.m_arrCamSettings[0].m_nCamType, 2);
    EXPECT_EQ(cams.m_arrCamSettings[1].m_nCamType, 1);
    // The upgraded channels hold a table the editor can open.
    EXPECT_EQ(g_CheckCamTable(cams.m_CamSettings[0].m_CamTable), CamTableFault::None);
    tagCamSettings again;
    ASSERT_TRUE(again.Read(cams.Write()));
    EXPECT_TRUE(again == cams);
}

TEST(CamRecords, RefusedFormsLeaveTheRecord)
{
    tagCamSettings good;
    // The dynamic channel makes the target differ from a default set, so a Read that clears it
    // before failing is noticed.
    good.m_arrCamSettings.push_back(CamRecordWith(1));
    const QByteArray stored = good.Write();
    QByteArray newer = stored;
    // Byte 4 of the head holds the version of the stored form; 9 is one that Read is expected to
    // refuse.
    newer[4] = 9;
    QByteArray tooManyPoints = stored;
    // The first fixed record's point count sits behind the head (10 bytes), its settings (39 bytes),
    // its type and the three doubles of its table.
    const int countAt = 10 + 39 + 2 + 24;
    ASSERT_EQ(std::uint8_t(tooManyPoints[countAt]), 2);
    tooManyPoints[countAt] = char(0x6A);  // 362
    tooManyPoints[countAt + 1] = 1;
    const QByteArray bad[] = {stored.left(stored.size() - 1), stored + QByteArray(1, 0), newer, tooManyPoints,
                              QByteArray("\x01\x00\x02", 3),  QByteArray(2 * 69, 0)};
    for (const QByteArray& b : bad) {
        tagCamSettings cams = good;
        EXPECT_FALSE(cams.Read(b)) << b.size();
        EXPECT_TRUE(cams == good);
    }
}

TEST(CamCsv, RoundTripThroughTheFileTexts)
{
    for (bool mm : {false, true}) {
        const tagCamTable t = GoodCamTable();
        CCsvDataManager csv;
        csv.SetRows(g_CamTableToCsv(t, mm));
        EXPECT_EQ(csv.GetField(0, 1), mm ? "mm" : "pulse");
        // The points start at row 4. The first has no segment leading to it, so its shape is
        // written as NA, yet it has to read back as the stored Line for the comparison below to
        // hold.
        EXPECT_EQ(csv.GetField(4, 3), "NA");
        EXPECT_EQ(csv.GetField(5, 3), "Line");
        EXPECT_EQ(csv.GetField(6, 3), "Curve");
        CCsvDataManager in;
        ASSERT_EQ(in.ParseText(csv.ToBytes()), 1);
        tagCamTable back;
        // Starts as the opposite of the expected unit, so a reader that leaves the flag alone
        // fails.
        bool backMm = !mm;
        ASSERT_TRUE(g_CamTableFromCsv(in.Rows(), back, backMm));
        EXPECT_EQ(backMm, mm);
        EXPECT_TRUE(back == t);
    }
}

TEST(CamCsv, BrokenFilesAreRefusedAndTheTableStays)
{
    const QVector<QStringList> good = g_CamTableToCsv(GoodCamTable(), true);
    // Copies the good rows and alters one cell, so such a case breaks the file in a single place.
    // Rows 0 to 2 hold the unit, the master length and the slave range; rows 4 to 7 are the
    // points.
    auto with = [&](int row, int col, const QString& text) {
        auto rows = good;
        rows[row][col] = text;
        return rows;
    };
    QVector<QStringList> fewer = good.mid(0, 5);
    QVector<QStringList> shortRow = good;
    shortRow[5].removeLast();
    QVector<QStringList> tooMany = good.mid(0, 4);
    // The loop alone gives nMaxCamPoints + 1 points. The record added after it sits at the master
    // length, so the table isn't refused merely for where it ends.
    for (int i = 0; i <= nMaxCamPoints; ++i)
        tooMany.push_back({QString::number(i), "0", "0.00", i ? "Line" : "NA"});
    tooMany.push_back({"1000.00", "0", "0", "Line"});
    struct Case {
        const char* what;
        QVector<QStringList> rows;
    } cases[] = {
        {"unit", with(0, 1, "inch")},
        {"length 0", with(1, 1, "0")},
        {"length not a number", with(1, 1, "abc")},
        {"range reversed", with(2, 1, "600")},
        {"repeated master", with(5, 0, "0.00")},
        {"unordered master", with(6, 0, "100")},
        {"last not at length", with(7, 0, "900")},
        {"unknown shape", with(6, 3, "Spline")},
        {"slave not a number", with(6, 1, "")},
        {"too few records", fewer},
        {"missing cell", shortRow},
        {"362 points", tooMany},
    };
    for (const Case& c : cases) {
        tagCamTable t = GoodCamTable();
        // The good rows say mm, so a reader that sets the flag before it refuses the file is
        // caught.
        bool mm = false;
        EXPECT_FALSE(g_CamTableFromCsv(c.rows, t, mm)) << c.what;
        EXPECT_TRUE(t == GoodCamTable()) << c.what;
        EXPECT_FALSE(mm) << c.what;
    }
}

TEST(CamCsv, FuzzedFilesNeverBreakTheReader)
{
    CCsvDataManager csv;
    csv.SetRows(g_CamTableToCsv(GoodCamTable(), false));
    const QByteArray base = csv.ToBytes();
    // The fixed seed gives the same edits in each run, so a failing round can be repeated.
    std::mt19937 rng(48);
    const char alphabet[] = "0123456789.,-\r\n\"eE+naNALinCurve ";
    for (int round = 0; round < 3000; ++round) {
        QByteArray b = base;
        const int edits = 1 + int(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            // At most six removals of up to four bytes take 24 bytes away, less than the base text
            // has, so the divisor stays above zero.
            const int at = int(rng() % quint32(b.size()));
            switch (rng() % 3) {
            case 0: b[at] = alphabet[rng() % (sizeof(alphabet) - 1)]; break;
            case 1: b.remove(at, 1 + int(rng() % 4)); break;
            default: b.insert(at, alphabet[rng() % (sizeof(alphabet) - 1)]); break;
            }
        }
        CCsvDataManager in;
        // Refusing the text is a fair outcome, here or in g_CamTableFromCsv. What may not happen
        // is that a table is accepted and g_CheckCamTable then finds a fault in it.
        if (in.ParseText(b) != 1)
            continue;
        tagCamTable t;
        bool mm = false;
        if (g_CamTableFromCsv(in.Rows(), t, mm)) {
            EXPECT_EQ(g_CheckCamTable(t), CamTableFault::None);
        }
    }
}

TEST(CamCsv, UnitTexts)
{
    // Millimetres round to two decimals and keep the minus sign even when the result is zero.
    // Pulses are cut toward zero, and 4294967295 doesn't fit a signed 32-bit conversion.
    const struct {
        double v;
        bool mm;
        const char* text;
    } cases[] = {{12.345, true, "12.35"},
                 {-0.004, true, "-0.00"},
                 {99.9, false, "99"},
                 {-99.9, false, "-99"},
                 {4294967295.0, false, "4294967295"}};
    for (const auto& c : cases)
        EXPECT_EQ(g_FormatCamPos(c.v, c.mm), c.text) << c.v;
}

TEST(CamRecords, RunSettingsAreWordsWithTheHighWordFirst)
{
    const struct {
        std::uint32_t value;
        std::uint16_t high, low;
    } values[] = {{70000, 1, 4464}, {1000000, 15, 16960}, {0xFFFFFFFFu, 0xFFFF, 0xFFFF}, {0, 0, 0}, {65535, 0, 65535}};
    for (const auto& v : values) {
        CCamSetting c;
        // The three fields get the same value, so the checks below prove the order inside each
        // pair, not which field owns it. For 70000 the pair is 1 and 4464, as 1 * 65536 + 4464 =
        // 70000.
        c.m_nStartDelay = v.value;
        c.m_nMasterPulsePerRev = v.value;
        c.m_nSlaveTravelPerRev = v.value;
        const camrun::SettingWords w = camrun::Words(c);
        EXPECT_EQ(w[0], v.high) << v.value;
        EXPECT_EQ(w[1], v.low) << v.value;
        EXPECT_EQ(w[6], v.high) << v.value;
        EXPECT_EQ(w[7], v.low) << v.value;
        EXPECT_EQ(w[14], v.high) << v.value;
        EXPECT_EQ(w[15], v.low) << v.value;
        CCamSetting back;
        camrun::FromWords(back, w);
        EXPECT_EQ(back.m_nStartDelay, v.value);
        EXPECT_EQ(back.m_nMasterPulsePerRev, v.value);
    }
    // In the stored form: after the head (10 bytes) and the flags byte, the master pulses word
    // pair, each word little-endian.
    tagCamSettings cams;
    cams.m_CamSettings[0].m_nMasterPulsePerRev = 70000;
    const QByteArray stored = cams.Write();
    // The high word 1 is stored as 01 00 and the low word 4464, or 0x1170, as 70 11.
    EXPECT_EQ(stored.mid(11, 4), QByteArray("\x01\x00\x70\x11", 4));
}

TEST(CamRecords, FirstFormWithLittleEndianLongsIsRead)
{
    tagCamSettings cams;
    for (int i = 0; i < tagCamSettings::nFixed; ++i)
        cams.m_CamSettings[size_t(i)] = CamRecordWith(i);
    // Gives the start delay two different words; with both words zero, swapping them would change
    // nothing and prove nothing.
    cams.m_CamSettings[1].m_nStartDelay = 70000;
    cams.m_arrCamSettings.push_back(CamRecordWith(7));
    QByteArray first = cams.Write();
    // The first form: version 1, each 32-bit value one little-endian long (the word pairs swap),
    // without the older records.
    first[4] = 1;
    // The constant fits because the older records are still default here; points or switches in
    // them would make the tail longer.
    first.chop(kDefaultOlderTail);
    // The size of one stored record: a set with it first, less the three default records after it.
    const int defaultRecord = int(tagCamSettings().Write().size() - 10 - kDefaultOlderTail) / tagCamSettings::nFixed;
    auto recordSize = [&](const CCamSetting& c) {
        tagCamSettings one;
        one.m_CamSettings[0] = c;
        return int(one.Write().size()) - 10 - kDefaultOlderTail - 3 * defaultRecord;
    };
    // Walks the records from the end of the head. Their point and switch lists make the lengths
    // differ, so each step is measured, and the dynamic record follows the four fixed ones
    // directly.
    int at = 10;
    for (int r = 0; r < 5; ++r) {
        // Positions, counted in words after the flags byte, where the 32-bit values start. The
        // other words are left as they are.
        for (int word : {0, 2, 4, 6, 14}) {
            const int p = at + 1 + 2 * word;
            // Both halves are copied out before the replacement: 01 00 70 11 becomes 70 11 01 00,
            // which is 70000 as one little-endian long.
            const QByteArray high = first.mid(p, 2), low = first.mid(p + 2, 2);
            first.replace(p, 4, low + high);
        }
        at += recordSize(r < 4 ? cams.m_CamSettings[size_t(r)] : cams.m_arrCamSettings[0]);
    }
    tagCamSettings back;
    ASSERT_TRUE(back.Read(first));
    EXPECT_TRUE(back.WasUpgraded());
    EXPECT_TRUE(back == cams);
    EXPECT_EQ(back.Write(), cams.Write());
}

TEST(CamRecords, OlderRecordsReadBackByteIdentical)
{
    tagCamSettings cams;
    cams.m_CamSettings[1] = CamRecordWith(1);
    cams.m_arrCamSettings.push_back(CamRecordWith(5));
    for (int i = 0; i < tagCamSettings::nOld; ++i)
        cams.m_OldCamSettings[size_t(i)] = OldCamRecordWith(i);
    const QByteArray stored = cams.Write();
    tagCamSettings back;
    ASSERT_TRUE(back.Read(stored));
    EXPECT_FALSE(back.WasUpgraded());
    EXPECT_TRUE(back == cams);
    EXPECT_EQ(back.Write(), stored);
    // The backward action travels in the slave-output field of each switch.
    EXPECT_EQ(back.m_OldCamSettings[7].m_CamSwitch.lstSwitches[2].nSlaveOutput, 3);
    // Record 7 was built with seed 7, giving 100 * 7 = 700, and its switch 2 got (2 + 1) % 4 = 3.
    EXPECT_EQ(back.m_OldCamSettings[7].m_CamSwitch.nSyncStartD, 700);
}

TEST(CamRecords, SecondFormUpgradesWithDefaultOlderRecords)
{
    tagCamSettings cams;
    for (int i = 0; i < tagCamSettings::nFixed; ++i)
        cams.m_CamSettings[size_t(i)] = CamRecordWith(i);
    cams.m_arrCamSettings.push_back(CamRecordWith(9));
    QByteArray second = cams.Write();
    second[4] = 2;
    second.chop(kDefaultOlderTail);
    tagCamSettings back;
    // A leftover that the read has to reset. With default older records in the target, the test
    // would pass even if Read never touched them.
    back.m_OldCamSettings[3] = OldCamRecordWith(3);
    ASSERT_TRUE(back.Read(second));
    EXPECT_TRUE(back.WasUpgraded());
    EXPECT_TRUE(back == cams) << "the older records default";
    EXPECT_EQ(back.Write(), cams.Write());
    // A second form that carries anything after the dynamic list is malformed.
    tagCamSettings kept = back;
    // The two extra bytes read as a count of 8, the way the current form opens its older part.
    EXPECT_FALSE(back.Read(second + QByteArray("\x08\x00", 2)));
    EXPECT_TRUE(back == kept);
}

TEST(CamRecords, MalformedOlderRecordsAreRefused)
{
    tagCamSettings good;
    for (int i = 0; i < tagCamSettings::nOld; ++i)
        good.m_OldCamSettings[size_t(i)] = OldCamRecordWith(i);
    const QByteArray stored = good.Write();
    // The older part starts after the four default fixed records.
    const int olderAt = int(tagCamSettings().Write().size()) - kDefaultOlderTail;
    // Confirms the offset before bytes are patched. It holds because good has default fixed
    // records and no dynamic channels; anything longer there would move the older part.
    ASSERT_EQ(std::uint8_t(stored[olderAt]), tagCamSettings::nOld);
    QByteArray fewer = stored, more = stored, tooManySwitches = stored, tooManyPoints = stored;
    fewer[olderAt] = 7;
    more[olderAt] = 9;
    // The first older record: its table (three doubles, count, two points of 33 bytes), then the
    // switch set's three words and its switch count.
    const int pointCountAt = olderAt + 2 + 24;
    // The two points and one switch come from OldCamRecordWith(0), so a change to that builder
    // moves this offset.
    const int switchCountAt = pointCountAt + 2 + 2 * 33 + 6;
    ASSERT_EQ(std::uint8_t(stored[pointCountAt]), 2);
    ASSERT_EQ(std::uint8_t(stored[switchCountAt]), 1);
    tooManyPoints[pointCountAt] = char(0x6A);  // 362
    tooManyPoints[pointCountAt + 1] = 1;
    tooManySwitches[switchCountAt] = 1;  // 1025
    tooManySwitches[switchCountAt + 1] = 4;
    const QByteArray bad[] = {stored.left(stored.size() - 1),
                              stored + QByteArray(1, 0),
                              stored.left(olderAt),
                              fewer,
                              more,
                              tooManyPoints,
                              tooManySwitches};
    for (const QByteArray& b : bad) {
        tagCamSettings cams = good;
        // Seed 0 stores 0 in this field, so the target now differs from the data in the bytes.
        // Otherwise a Read that copied the intact records and then failed would leave an equal set
        // and go unnoticed.
        cams.m_OldCamSettings[0].m_CamSwitch.nSyncStartD = 4321;
        const tagCamSettings before = cams;
        EXPECT_FALSE(cams.Read(b)) << b.size();
        EXPECT_TRUE(cams == before);
    }
}
