// The traits of the EDS files users bring, read by both CANopen configurations: every number form
// of the format, the node-id forms, every basic data type, identity objects without defaults,
// files without a product name, PDOs the file leaves off without communication defaults.
#include "extlib/fieldbus/canopeneds.h"
#include "extlib/fieldbus/canopenoldeds.h"
#include "extlib/fieldbus/canopentypes.h"
#include "extlib/fieldbus/tests/canopenfixture.h"
#include "platform/testing/testpaths.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {
using canopentest::Fixture;
using canopentest::Pdos;

TEST(EdsNumbers, EveryFormOfTheFormatIsReadByOneReader)
{
    const struct {
        const char* text;
        std::uint64_t value;
        bool number, nodeId;
    } cases[] = {
        {"42", 42, true, false},
        {"0x2A", 42, true, false},
        {"0X2a", 42, true, false},
        {"052", 52, true, false},          // a leading 0 pads a decimal number
        {"010", 10, true, false},
        {"0", 0, true, false},
        {"0009", 9, true, false},
        {"-010", std::uint64_t(-10), true, false},
        {"-64", std::uint64_t(-64), true, false},
        {"0x123456789ABCDEF0", 0x123456789ABCDEF0ull, true, false},
        {"12abc", 12, true, false},
        {"  +7 ", 7, true, false},
        {"$NODEID+0x180", 0x180, true, true},
        {"$nodeid + 0x200", 0x200, true, true},
        {"0x280+$NODEID", 0x280, true, true},
        {"0x80000180 + $NODEID", 0x80000180, true, true},
        {"$NODEID", 0, true, true},
        {"", 0, false, false},
        {"1.2", 1, true, false},
        {"text", 0, false, false},
        {"0x", 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const eds::tagNumber n = eds::ReadNumber(QString::fromLatin1(c.text));
        EXPECT_EQ(n.value, c.value);
        EXPECT_EQ(n.bNumber, c.number);
        EXPECT_EQ(n.bNodeId, c.nodeId);
    }
    // Where the node id is known it is added; the integer read without one gives 0 for such a form.
    EXPECT_EQ(eds::ParseInt(u"$NODEID+0x180", 5), 0x185u);
    EXPECT_EQ(eds::ParseInt(u"0x280+$NODEID", 5), 0x285u);
    EXPECT_EQ(eds::ParseInt(u"$NODEID+0x180"), 0u);
    EXPECT_EQ(eds::ParseInt(u"-1"), 0xFFFFFFFFu);
    const CEdsFile f = Fixture("traits-drive.eds");
    EXPECT_EQ(f.Int(u"1018sub0", u"DefaultValue"), 3u);
    EXPECT_EQ(f.Int(u"1800sub2", u"DefaultValue"), 255u);
    EXPECT_EQ(f.Int(u"6040", u"PDOMapping"), 1u);
    EXPECT_TRUE(f.HasNumber(u"1014", u"DefaultValue"));
    EXPECT_FALSE(f.HasNumber(u"1401sub1", u"DefaultValue"));
}

TEST(EdsNumbers, EveryBasicTypeShowsItsNameBitsAndDefault)
{
    const CEdsFile f = Fixture("traits-drive.eds");
    const struct {
        int code;
        const char* name;
        int bits;
        const char* shown;
    } cases[] = {
        {0x01, "Boolean", 1, "0x01"},
        {0x02, "Integer 8", 8, "0xF8"},
        {0x03, "Integer 16", 16, "0xFFF0"},
        {0x04, "Integer 32", 32, "0xFFFFFFE0"},
        {0x05, "Unsigned 8", 8, "0x0A"},      // "010": a padded decimal
        {0x06, "Unsigned 16", 16, "0x1616"},
        {0x07, "Unsigned 32", 32, "0x00000020"},
        {0x08, "Real 32", 32, "1.2"},
        {0x09, "Visible String", 48, "TD-402"},
        {0x0A, "Octet String", 32, "0102A0FF"},
        {0x0B, "Unicode String", 32, "TD"},
        {0x0C, "Time of Day", 48, "0x000000000000"},
        {0x0D, "Time Difference", 48, "0x000000000000"},
        {0x0F, "Domain", 0, ""},
        {0x10, "Integer 24", 24, "0xFFFFE8"},
        {0x11, "Real 64", 64, "1.6"},
        {0x12, "Integer 40", 40, "0xFFFFFFFFD8"},
        {0x13, "Integer 48", 48, "0xFFFFFFFFFFD0"},
        {0x14, "Integer 56", 56, "0xFFFFFFFFFFFFC8"},
        {0x15, "Integer 64", 64, "0xFFFFFFFFFFFFFFC0"},
        {0x16, "Unsigned 24", 24, "0x242424"},
        {0x18, "Unsigned 40", 40, "0x4040404040"},
        {0x19, "Unsigned 48", 48, "0x484848484848"},
        {0x1A, "Unsigned 56", 56, "0x56565656565656"},
        {0x1B, "Unsigned 64", 64, "0x123456789ABCDEF0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString section = eds::ObjectSection(0x2200u + std::uint32_t(c.code));
        const int code = int(f.Int(section, u"DataType"));
        ASSERT_EQ(code, c.code);
        const canopen::tagBasicType* t = canopen::FindBasicType(code);
        ASSERT_TRUE(t);
        EXPECT_EQ(QLatin1String(t->name), QLatin1String(c.name));
        EXPECT_EQ(canopen::FindBasicType(QString::fromLatin1(c.name)), t);
        const QString value = f.Text(section, u"DefaultValue");
        EXPECT_EQ(canopen::BasicTypeBits(code, value), c.bits);
        EXPECT_EQ(canopen::DefaultValueText(code, value), QLatin1String(c.shown));
    }
    // A code of no basic type: no name, the number as "0x%X"; a node-id form as the file writes it.
    EXPECT_EQ(canopen::FindBasicType(0x20), nullptr);
    EXPECT_EQ(canopen::DefaultValueText(0x20, u"0x2A"), QStringLiteral("0x2A"));
    EXPECT_EQ(canopen::DefaultValueText(7, u"$NODEID+0x80"), QStringLiteral("$NODEID+0x80"));
    // Only the integers of 8, 16 and 32 bits reach the registers and the start-up list.
    EXPECT_EQ(canopen::DataTypeBits(0x08), 0);
    EXPECT_EQ(canopen::DataTypeBits(0x15), 0);
    EXPECT_EQ(canopen::DataTypeBits(0x04), 32);
}

TEST(EdsTraits, TheNewerSlaveOfEachTrait)
{
    CanopenData network;
    tagCanSlave drive;
    drive.byNodeId = 5;
    g_FillSlaveFromEds(drive, Fixture("traits-drive.eds"), network);
    // Identity in decimal and padded forms; the PDO the file leaves off without communication
    // defaults is off, its COB-ID the default one marked not valid; a node-id form behind the number.
    EXPECT_EQ(drive.dwProductCode, 0x1402u);
    EXPECT_EQ(Pdos(drive.listRxPdo), QStringList({"1400 en1 cob205 tt255 inh0 ev0 bits48 D100-D102 [6040/0:16 607a/0:32]",
                                                  "1401 en0 cob80000fff tt0 inh0 ev0 bits0 D0-D0 []"}));
    EXPECT_EQ(Pdos(drive.listTxPdo), QStringList({"1800 en1 cob185 tt255 inh0 ev0 bits48 D200-D202 [6041/0:16 6064/0:32]",
                                                  "1801 en0 cob80000fff tt0 inh0 ev0 bits0 D0-D0 []"}));

    // The start-up list expects the identity it reads; a node-id default takes the node id; no
    // constant is ever written.
    drive.bCreateAllSdo = TRUE;
    g_BuildStartupSdoList(drive, TRUE, Fixture("traits-drive.eds"));
    ASSERT_FALSE(drive.arrSdo.empty());
    EXPECT_EQ(drive.arrSdo[0].wIndex, 0x1000);
    EXPECT_EQ(drive.arrSdo[0].qwValue, 0x00020192u);
    EXPECT_TRUE(drive.arrSdo[0].bEnable);
    for (const tagCanSdo& d : drive.arrSdo) {
        EXPECT_NE(d.wIndex, 0x2101) << "a constant";
        EXPECT_FALSE(d.wIndex == 0x2102 && d.bySubIndex == 1) << "a constant sub-entry";
    }

    tagCanSlave io;
    io.byNodeId = 6;
    g_FillSlaveFromEds(io, Fixture("traits-io.eds"), network);
    EXPECT_TRUE(io.strDeviceName.isEmpty());
    EXPECT_TRUE(io.strDeviceType.isEmpty());
    g_BuildStartupSdoList(io, FALSE, Fixture("traits-io.eds"));
    // Without a device type the master has nothing to compare: the entry expects 0.
    EXPECT_EQ(io.arrSdo[0].wIndex, 0x1000);
    EXPECT_EQ(io.arrSdo[0].qwValue, 0u);
}

TEST(EdsTraits, APdoWhoseDefaultMapsNothingTheRegistersHoldIsOffWithoutRegisters)
{
    CEdsFile eds;
    ASSERT_EQ(eds.Parse("[OptionalObjects]\nSupportedObjects=2\n1=0x1400\n2=0x1600\n"
                        "[1400sub1]\nDefaultValue=$NODEID+0x200\n"
                        "[1600sub0]\nDefaultValue=2\n[1600sub1]\nDefaultValue=0x20000120\n[1600sub2]\nDefaultValue=0x20010101\n"
                        "[2000]\nSubNumber=2\n[2000sub1]\nDataType=0x0008\n[2001]\nSubNumber=2\n[2001sub1]\nDataType=0x0001\n"),
              eds::ok);
    for (const std::uint16_t start : {std::uint16_t(100), std::uint16_t(0)}) {
        CanopenData network;
        network.m_wRpdoStart = start;
        tagCanSlave s;
        s.byNodeId = 2;
        EXPECT_EQ(g_FillSlaveFromEds(s, eds, network), 2);
        EXPECT_EQ(Pdos(s.listRxPdo), QStringList({"1400 en0 cob80000202 tt0 inh0 ev0 bits0 D0-D0 []"}));
        EXPECT_EQ(network.NextFreeRegister(true), start);
    }
}

TEST(EdsTraits, TheOlderSheetFindsAFileWithoutDeviceTypeAndNamesItByTheFile)
{
    COldEdsCatalogue catalogue(QStringList{g_TestDataPath(QStringLiteral("eds"))});
    const COldEdsCatalogue::Entry* io = catalogue.Find(QStringLiteral("traits-io.eds"));
    ASSERT_TRUE(io);
    EXPECT_EQ(io->DisplayName(), QStringLiteral("traits-io.eds"));
    EXPECT_EQ(catalogue.Find(QStringLiteral("traits-drive.eds"))->DisplayName(), QStringLiteral("Traits Drive"));
    tagSLAVEINFO slave;
    slave.byNodeId = 3;
    ASSERT_EQ(canopenold::FillSlaveFromEds(slave, *io->eds).nError, 0);
    EXPECT_EQ(slave.dwDeviceType, 0u);
    EXPECT_EQ(canopenold::FindSlaveEds(slave, catalogue), io);
    // Node-id forms on both sides of the number; the predefined COB-ID where the file has none.
    const COldEdsCatalogue::Entry* drive = catalogue.Find(QStringLiteral("traits-drive.eds"));
    EXPECT_EQ(canopenold::EdsCobId(3, 0x1800, *drive->eds), 0x183u);
    EXPECT_EQ(canopenold::EdsCobId(3, 0x1400, *drive->eds), 0x203u);
    EXPECT_EQ(canopenold::EdsCobId(3, 0x1401, *drive->eds), 0x303u);
}

}  // namespace
