/*
 * Checks how EDS text becomes a slave record and how that record becomes the list of startup SDOs.
 * The EDS comes from Fixture or from inline text, Built turns it into a slave, and
 * g_BuildStartupSdoList then rewrites the slave's arrSdo from its settings and the same EDS.
 * Results are flattened to one text line per PDO or SDO and compared with fixed lists, so order
 * counts as much as content. The expected numbers depend on drive.eds, io.eds and minimal.eds; a
 * change to one of them must be carried over here.
 */
#include "extlib/fieldbus/canopeneds.h"
#include "extlib/fieldbus/tests/canopenfixture.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
using canopentest::Fixture;
using canopentest::Pdos;

// A parse error is recorded by EXPECT_EQ but does not stop the test: the file is returned as it
// is, and later checks may fail as a consequence.
CEdsFile Text(const QByteArray& text)
{
    CEdsFile f;
    EXPECT_EQ(f.Parse(text), eds::ok);
    return f;
}

// The network is only read, for its assignment settings and the registers its slaves already hold.
// The new slave is not added to it; a test that wants a second slave placed behind the first must
// put the first into m_slaves itself.
tagCanSlave Built(const CEdsFile& eds, std::uint8_t node, const CanopenData& network, int* leftOut = nullptr)
{
    tagCanSlave s;
    // Must be set before the fill, which has no other source for the node id: with node 5 a
    // default of $NODEID+0x200 becomes COB-ID 0x205.
    s.byNodeId = node;
    s.strEdsFile = QStringLiteral("x.eds");
    // The return value counts the mapped objects that did not make it into a PDO.
    const int n = g_FillSlaveFromEds(s, eds, network);
    if (leftOut)
        *leftOut = n;
    return s;
}

// One line per entry: index in hex, sub-index in decimal, name, value in hex, then data type, size
// in bits, enable flag and kind. "+id" marks a value that still needs the node id added. Kind k0
// is a generated entry, k1 one from the EDS object lists, k2 one of the user's. Values are hex
// here while Pdos prints times in decimal, so an inhibit time of 100 shows as 64.
QStringList Sdos(const std::vector<tagCanSdo>& list)
{
    QStringList out;
    for (const tagCanSdo& d : list)
        out << QStringLiteral("%1/%2 %3 = %4 t%5 s%6 e%7 k%8")
                   .arg(d.wIndex, 4, 16)
                   .arg(d.bySubIndex)
                   .arg(d.strName)
                   .arg(QString::number(d.qwValue, 16) + (d.bNodeId ? QStringLiteral("+id") : QString()))
                   .arg(d.wDataType)
                   .arg(d.wSize)
                   .arg(d.bEnable)
                   .arg(d.byKind);
    return out;
}

TEST(CanopenEds, PictureKindsAndPdoCobIds)
{
    EXPECT_EQ(g_GetEdsPictureKind(Fixture("drive.eds")), 1);
    EXPECT_EQ(g_GetEdsPictureKind(Fixture("io.eds")), 2);
    EXPECT_EQ(g_GetEdsPictureKind(Fixture("minimal.eds")), 0xFFFF);   // "nx60": the letter case counts
    EXPECT_EQ(g_GetEdsPictureKind(CEdsFile()), 0xFFFF);

    // The node id is added only where the text asks for it: "0x181" stays 0x181 for node 9.
    // Numbers may be hex or decimal, and reading stops at the first bad digit, so "0x0000040G"
    // gives 0x40. A missing or zero identifier becomes 0xFFF while bit 31 is kept, which turns
    // 0x80000000 into 0x80000FFF.
    const struct {
        const char* value;   // null: no entry
        std::uint8_t node;
        std::uint32_t cob;
    } cases[] = {
        {"$NODEID+0x200", 5, 0x205},       {"0x181", 9, 0x181},         {"$NODEID+0x80000180", 2, 0x80000182},
        {"", 3, 0xFFF},                    {nullptr, 3, 0xFFF},         {"$nodeid + 0x200", 5, 0x205},
        {"385", 4, 385},                   {"0x80000000", 1, 0x80000FFF}, {"$NODEID+384", 1, 385},
        {"0x0000040G", 1, 0x40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        // A null value leaves out the sub1 section altogether, whereas "" writes the section with
        // an empty default. Both must end at 0xFFF.
        const CEdsFile f = Text(c.value ? "[1400sub1]\nDefaultValue=" + QByteArray(c.value) + "\n" : QByteArray("[1400]\n"));
        EXPECT_EQ(g_GetEdsPdoCobId(c.node, 0x1400, f), c.cob);
    }
}

TEST(CanopenEds, ASlaveBuiltFromItsEds)
{
    CanopenData network;   // automatic assignment from D100 / D200
    // Starts at -1 so that the 0 expected below can only come from the fill.
    int leftOut = -1;
    const tagCanSlave s = Built(Fixture("drive.eds"), 5, network, &leftOut);
    EXPECT_EQ(leftOut, 0);
    EXPECT_EQ(s.nPicture, 1u);
    EXPECT_EQ(s.strDeviceName, QStringLiteral("J6 Servo Drive"));
    EXPECT_EQ(s.strVendorName, QStringLiteral("morvane electronic co., ltd."));
    EXPECT_EQ(s.strOrderCode, QStringLiteral("J6-0200"));
    EXPECT_EQ(s.strDeviceType, QStringLiteral("0x00020192"));
    EXPECT_EQ(s.strDescription, QStringLiteral("Servo drive written for the tests"));
    EXPECT_EQ(std::make_tuple(s.dwVendorId, s.dwProductCode, s.dwRevision), std::make_tuple(0xA1Fu, 0x6001u, 0x10002u));
    EXPECT_TRUE(s.bHeartbeatProducer);
    EXPECT_EQ(s.wHeartbeatTime, 300);
    // Two consumer slots with a time but no node. In the startup list such a slot is written as 0,
    // despite its 750.
    EXPECT_EQ(s.arrConsumer, (std::vector<tagCanHeartBeat>{{0, 0, 750}, {0, 0, 750}}));
    EXPECT_TRUE(s.bSyncSupported);
    // 0x80 plus node id 5.
    EXPECT_EQ(s.dwEmcyCobId, 0x85u);
    EXPECT_EQ(s.arrRestoreOptions,
              QStringList({"Restore all default parameters", "Restore communication default parameters"}));
    EXPECT_TRUE(s.bConfigured);
    // Registers hold 16 bits and are handed out without gaps between PDOs: 48 bits take D100 to
    // D102, and 24 bits are rounded up to two registers, D103 and D104.
    EXPECT_EQ(Pdos(s.listRxPdo), QStringList({"1400 en1 cob205 tt255 inh0 ev0 bits48 D100-D102 [6040/0:16 607a/0:32]",
                                              "1401 en1 cob305 tt255 inh0 ev0 bits24 D103-D104 [6040/0:16 6060/0:8]"}));
    // 6041 (16), 6060 (8), 6064 (32), 6061 (8) in the EDS: the 8-bit objects go behind, in reverse.
    // 1A01 maps nothing by default: the PDO is disabled (its COB-ID not valid) and takes no register.
    EXPECT_EQ(Pdos(s.listTxPdo),
              QStringList({"1800 en1 cob185 tt255 inh100 ev20 bits64 D200-D203 [6041/0:16 6064/0:32 6061/0:8 6060/0:8]",
                           "1801 en0 cob80000285 tt254 inh0 ev0 bits0 D0-D0 []"}));
    // The slave's transmit PDO carries the label "Rx", so the label must not be used to tell which
    // of the two lists a PDO belongs to.
    EXPECT_EQ(s.listTxPdo[0].strLabel, QStringLiteral("Rx"));
    EXPECT_EQ(s.listTxPdo[0].strCommName, QStringLiteral("Transmit PDO 1 parameter"));
    EXPECT_EQ(s.listTxPdo[0].strMapName, QStringLiteral("Transmit PDO 1 mapping"));
    // Position 1 after the reordering: 6064 is third in the EDS and moves up past the 8-bit 6060.
    const tagCanMapping& m = s.listTxPdo[0].arrMapping[1];
    EXPECT_EQ(m.strName, QStringLiteral("Position actual value"));
    EXPECT_EQ(m.strDataType, QStringLiteral("4"));
    EXPECT_EQ(m.strAccessType, QStringLiteral("ro"));

    // A second slave goes behind the first; with assignment off every PDO stays at 0.
    network.m_slaves = {s};
    // The first slave's receive PDOs end at D104, so this one starts at D105. Two 8-bit objects
    // share that register, the second one first.
    EXPECT_EQ(Pdos(Built(Fixture("io.eds"), 6, network, &leftOut).listRxPdo),
              QStringList({"1400 en1 cob206 tt255 inh0 ev0 bits16 D105-D105 [6200/2:8 6200/1:8]"}));
    // The first slave stays in the network, so only the switch makes the difference from here on.
    network.m_bAutoAssign = FALSE;
    const tagCanSlave off = Built(Fixture("drive.eds"), 7, network);
    EXPECT_FALSE(off.bConfigured);
    // The sum is enough to check both ends: the registers are unsigned 16-bit values added as int,
    // so it is 0 only if both are 0.
    for (const auto* list : {&off.listRxPdo, &off.listTxPdo})
        for (const tagCanPdo& p : *list)
            EXPECT_EQ(p.wFirstReg + p.wLastReg, 0);
}

TEST(CanopenEds, ObjectsWithoutASizeAreNotMapped)
{
    int leftOut = 0;
    const tagCanSlave s = Built(Fixture("io.eds"), 3, CanopenData(), &leftOut);
    // 2100 BOOLEAN and 2101 REAL32 beside 6000 sub 1.
    EXPECT_EQ(leftOut, 2);
    // The objects left out add no bits, so the PDO shrinks to 8 bits and one register instead of
    // keeping holes for them.
    EXPECT_EQ(Pdos(s.listTxPdo), QStringList({"1800 en1 cob190 tt254 inh0 ev0 bits8 D200-D200 [6000/1:8]"}));

    // Nor beyond 64 bits: the third 32-bit object stays out.
    const CEdsFile big = Text("[OptionalObjects]\nSupportedObjects=1\n1=0x1800\n"
                              "[1A00sub0]\nDefaultValue=3\n[1A00sub1]\nDefaultValue=0x60640020\n"
                              "[1A00sub2]\nDefaultValue=0x607A0020\n[1A00sub3]\nDefaultValue=0x60FF0020\n"
                              "[6064]\nDataType=0x0004\n[607A]\nDataType=0x0004\n[60FF]\nDataType=0x0004\n");
    // Only 0x1800 is listed, yet the mapping is found at 1A00, which is 0x200 above it. Two
    // objects of 32 bits fill the 64; a third would make 96 and is counted as left out.
    const tagCanSlave b = Built(big, 2, CanopenData(), &leftOut);
    EXPECT_EQ(leftOut, 1);
    EXPECT_EQ(b.listTxPdo[0].byTotalBits, 64);
    EXPECT_EQ(b.listTxPdo[0].RegisterCount(), 4);
}

// The PDO communication objects a file describes but its "OptionalObjects" list leaves out: a
// slave built from it has none of them.
TEST(CanopenEds, PdoObjectsTheListLeavesOutAreNamed)
{
    // Five communication objects among others that must not be reported. 1800 and 18A0 appear only
    // through a sub-entry section, which is enough to count as described. 1600, 1A00 and 1A01 are
    // mapping objects, and 1500, 1900 and 2000 lie outside the ranges looked at.
    const QByteArray pdos = "[1400]\nSubNumber=2\n[1400sub1]\nDefaultValue=$NODEID+0x200\n[1600sub0]\nDefaultValue=0\n"
                            "[1800sub1]\nDefaultValue=$NODEID+0x180\n[1A00sub0]\nDefaultValue=0\n[1801]\nParameterName=TPDO 2\n"
                            "[14FF]\n[18A0sub2]\nDefaultValue=1\n[1A01]\n[1500]\n[1900]\n[2000]\n";
    const struct {
        const char* list;
        // Expected in ascending index order, not in file order: 14FF comes after 1801 in the text
        // but before 1800 here.
        std::vector<std::uint16_t> unlisted;
    } cases[] = {
        {"", {0x1400, 0x14FF, 0x1800, 0x1801, 0x18A0}},
        {"[OptionalObjects]\nSupportedObjects=2\n1=0x1400\n2=0x1800\n", {0x14FF, 0x1801, 0x18A0}},
        {"[OptionalObjects]\nSupportedObjects=5\n1=0x1400\n2=0x1800\n3=0x1801\n4=0x14FF\n5=0x18A0\n", {}},
        // Listed elsewhere counts as left out: the PDOs are read from the optional list.
        {"[MandatoryObjects]\nSupportedObjects=1\n1=0x1400\n[OptionalObjects]\nSupportedObjects=3\n1=0x1801\n2=0x14FF\n3=0x18A0\n",
         {0x1400, 0x1800}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        const CEdsFile eds = Text(QByteArray(c.list) + pdos);
        EXPECT_EQ(g_UnlistedEdsPdos(eds), c.unlisted);
        const tagCanSlave s = Built(eds, 2, CanopenData());
        // Of the five communication objects, each one that is listed yields one PDO: with two
        // listed and three reported, the slave has 5 - 3 = 2.
        EXPECT_EQ(s.listRxPdo.size() + s.listTxPdo.size(), 5 - c.unlisted.size());
    }
}

// A refresh takes names, data types and access types from the EDS again but leaves what the user
// may have set. The copy is spoiled field by field, refreshed, and compared with the untouched
// slave.
TEST(CanopenEds, RefreshRereadsTheTextsOnly)
{
    const CEdsFile drive = Fixture("drive.eds");
    tagCanSlave s = Built(drive, 5, CanopenData());
    tagCanSlave changed = s;
    changed.strVendorName = QStringLiteral("x");
    changed.strDeviceName = QStringLiteral("kept");
    changed.arrRestoreOptions.clear();
    changed.listTxPdo[0].arrMapping[0].strName = QStringLiteral("x");
    changed.listTxPdo[0].byTransType = 1;       // a PDO with mappings keeps its timing
    changed.listTxPdo[1].byTransType = 1;       // one without takes the EDS's again
    // Two entries with the same wrong type but of different kinds: the user's is described anew
    // from the EDS, the generated one keeps its name.
    changed.arrSdo = {{0x2000, 0, QStringLiteral("x"), 0, 5, 16, TRUE, tagCanSdo::emUser},
                      {0x1017, 0, QStringLiteral("generated"), 0, 5, 16, TRUE, tagCanSdo::emGenerated}};
    g_RefreshSlaveFromEds(changed, drive);
    EXPECT_EQ(changed.strVendorName, s.strVendorName);
    EXPECT_EQ(changed.strDeviceName, QStringLiteral("kept"));
    EXPECT_EQ(changed.arrRestoreOptions, s.arrRestoreOptions);
    EXPECT_EQ(changed.listTxPdo[0].arrMapping[0].strName, QStringLiteral("Statusword"));
    // 6041 gives "RO" where 6064 gives "ro": the letter case is not unified, so a comparison of
    // access types has to ignore it.
    EXPECT_EQ(changed.listTxPdo[0].arrMapping[0].strAccessType, QStringLiteral("RO"));
    EXPECT_EQ(changed.listTxPdo[0].byTransType, 1);
    EXPECT_EQ(changed.listTxPdo[1].byTransType, 254);
    EXPECT_EQ(changed.arrSdo[0].strName, QStringLiteral("Maximum current"));
    // The entry was stored with type 5; the object in the EDS has type 6.
    EXPECT_EQ(changed.arrSdo[0].wDataType, 6);
    EXPECT_EQ(changed.arrSdo[1].strName, QStringLiteral("generated"));
}

TEST(CanopenStartup, TheMinimalDevicesListIsFixedAndStable)
{
    const CEdsFile eds = Fixture("minimal.eds");
    tagCanSlave s = Built(eds, 2, CanopenData());
    // Switched off, the heartbeat still gets its entry: 1017 is written with 0 rather than left
    // out.
    s.bHeartbeatProducer = FALSE;
    g_BuildStartupSdoList(s, FALSE, eds);
    const QStringList golden = {
        "1000/0 Device type = 191 t7 s32 e1 k0",
        "1018/1 Vendor ID = c01 t7 s32 e0 k0",
        "1005/0 Disable Sync COB-ID = 80 t7 s32 e1 k0",
        "1017/0 Set Heartbeat Producer = 0 t0 s0 e1 k0",
    };
    EXPECT_EQ(Sdos(s.arrSdo), golden);
    // Building again from a slave that already has its list must replace the generated entries;
    // appending would double them with each call.
    g_BuildStartupSdoList(s, FALSE, eds);
    g_BuildStartupSdoList(s, FALSE, eds);
    EXPECT_EQ(Sdos(s.arrSdo), golden);
    s.bCheckVendor = TRUE;
    g_BuildStartupSdoList(s, FALSE, eds);
    // Entry 1 is the vendor ID. It is in the list either way, and bCheckVendor only switches its
    // enable flag.
    EXPECT_EQ(s.arrSdo[1].bEnable, TRUE);
    // Without its EDS the list is still built from the settings; the device type, which no file
    // gives, is named and checks nothing.
    g_BuildStartupSdoList(s, FALSE, CEdsFile());
    // Type and size come from the EDS, so without one 1005 falls back to t0 s0, while the device
    // type keeps t7 s32. The vendor entry is still enabled because bCheckVendor was set above.
    EXPECT_EQ(Sdos(s.arrSdo), QStringList({"1000/0 Device type = 0 t7 s32 e0 k0", "1018/1  = 0 t0 s0 e1 k0",
                                           "1005/0 Disable Sync COB-ID = 80 t0 s0 e1 k0",
                                           "1017/0 Set Heartbeat Producer = 0 t0 s0 e1 k0"}));
}

TEST(CanopenStartup, TheDrivesListInItsFixedOrder)
{
    const CEdsFile eds = Fixture("drive.eds");
    tagCanSlave s = Built(eds, 5, CanopenData());
    g_BuildStartupSdoList(s, FALSE, eds);
    // The order follows the CANopen rule that a mapping may change only while its PDO is invalid
    // and its count is 0: disable with bit 31 (205 becomes 80000205), clear the count, write
    // parameters and mappings, set the count, and only then enable. A mapping value packs index,
    // sub-index and bits, so 60400010 is 6040 sub 0 with 16 bits. 1801 maps nothing and is
    // therefore disabled and cleared but never enabled again.
    const QStringList golden = {
        "1000/0 Device type = 20192 t7 s32 e1 k0",
        "1018/1 Vendor ID = a1f t7 s32 e0 k0",
        "1018/2 Product code = 6001 t7 s32 e0 k0",
        "1018/3 Revision number = 10002 t7 s32 e0 k0",
        "1400/1 Disable PDO = 80000205 t7 s32 e1 k0",
        "1401/1 Disable PDO = 80000305 t7 s32 e1 k0",
        "1600/0 Clear PDO mapping = 0 t5 s8 e1 k0",
        "1601/0 Clear PDO mapping = 0 t5 s8 e1 k0",
        "1800/1 Disable PDO = 80000185 t7 s32 e1 k0",
        "1801/1 Disable PDO = 80000285 t7 s32 e1 k0",
        "1a00/0 Clear PDO mapping = 0 t5 s8 e1 k0",
        "1a01/0 Clear PDO mapping = 0 t5 s8 e1 k0",
        "1400/2 Set transmission type = ff t5 s8 e1 k0",
        "1400/3 Set inhibit time = 0 t6 s16 e1 k0",
        "1400/5 Set event time = 0 t6 s16 e1 k0",
        "1401/2 Set transmission type = ff t5 s8 e1 k0",
        "1600/1 Receive PDO mapping = 60400010 t7 s32 e1 k0",
        "1600/2 Receive PDO mapping = 607a0020 t7 s32 e1 k0",
        "1601/1 Receive PDO mapping = 60400010 t7 s32 e1 k0",
        "1601/2 Receive PDO mapping = 60600008 t7 s32 e1 k0",
        "1800/2 Set transmission type = ff t5 s8 e1 k0",
        "1800/3 Set inhibit time = 64 t6 s16 e1 k0",
        "1800/5 Set event time = 14 t6 s16 e1 k0",
        "1a00/1 Transmit PDO mapping = 60410010 t7 s32 e1 k0",
        "1a00/2 Transmit PDO mapping = 60640020 t7 s32 e1 k0",
        "1a00/3 Transmit PDO mapping = 60610008 t7 s32 e1 k0",
        "1a00/4 Transmit PDO mapping = 60600008 t7 s32 e1 k0",
        "1600/0 Set number of mapped application objects = 2 t5 s8 e1 k0",
        "1601/0 Set number of mapped application objects = 2 t5 s8 e1 k0",
        "1400/1 Enable PDO = 205 t7 s32 e1 k0",
        "1401/1 Enable PDO = 305 t7 s32 e1 k0",
        "1a00/0 Set number of mapped application objects = 4 t5 s8 e1 k0",
        "1800/1 Enable PDO = 185 t7 s32 e1 k0",
        "1006/0 Set Sync Cycle Period = 30d40 t7 s32 e0 k0",
        "1007/0 Set Sync Window Length = 0 t7 s32 e0 k0",
        "1005/0 Disable Sync COB-ID = 80 t7 s32 e1 k0",
        "1016/0 Set Heartbeat Consumer = 2 t5 s8 e1 k0",
        "1016/1 Set Heartbeat Consumer = 0 t7 s32 e1 k0",
        "1016/2 Set Heartbeat Consumer = 0 t7 s32 e1 k0",
        "1017/0 Set Heartbeat Producer = 12c t6 s16 e1 k0",
    };
    EXPECT_EQ(Sdos(s.arrSdo), golden);
    g_BuildStartupSdoList(s, FALSE, eds);
    EXPECT_EQ(Sdos(s.arrSdo), golden);
}

TEST(CanopenStartup, SettingsChangeTheGeneratedEntries)
{
    const CEdsFile eds = Fixture("drive.eds");
    const tagCanSlave base = Built(eds, 5, CanopenData());
    // Each call works on a fresh copy of base, so changes do not add up. The filter keeps the
    // list's order, and an unanchored pattern matches anywhere in the line: "PDO =" finds the
    // disable and enable entries but not "PDO mapping =".
    const auto entries = [&](const std::function<void(tagCanSlave&)>& change, const char* pattern) {
        tagCanSlave s = base;
        change(s);
        g_BuildStartupSdoList(s, FALSE, eds);
        return Sdos(s.arrSdo).filter(QRegularExpression(QString::fromLatin1(pattern)));
    };
    // One receive PDO whose COB-ID has bit 30 set marks every receive PDO's "Disable PDO".
    EXPECT_EQ(entries([](tagCanSlave& s) { s.listRxPdo[0].dwCobId = 0x40000201; }, "PDO ="),
              QStringList({"1400/1 Disable PDO = c0000201 t7 s32 e1 k0", "1401/1 Disable PDO = c0000305 t7 s32 e1 k0",
                           "1800/1 Disable PDO = 80000185 t7 s32 e1 k0", "1801/1 Disable PDO = 80000285 t7 s32 e1 k0",
                           "1400/1 Enable PDO = 40000201 t7 s32 e1 k0", "1401/1 Enable PDO = 40000305 t7 s32 e1 k0",
                           "1800/1 Enable PDO = 185 t7 s32 e1 k0"}));
    // A disabled receive PDO: "Invalid PDO" with bit 31, disabled, and so are its mappings.
    EXPECT_EQ(entries([](tagCanSlave& s) { s.listRxPdo[1].bEnable = FALSE; }, "1601/"),
              QStringList({"1601/0 Clear PDO mapping = 0 t5 s8 e1 k0", "1601/1 Receive PDO mapping = 60400010 t7 s32 e0 k0",
                           "1601/2 Receive PDO mapping = 60600008 t7 s32 e0 k0",
                           "1601/0 Set number of mapped application objects = 2 t5 s8 e0 k0"}));
    // The entry stands in for "Disable PDO" and is itself switched off, so 1401 is not written at
    // all through this line.
    EXPECT_EQ(entries([](tagCanSlave& s) { s.listRxPdo[1].bEnable = FALSE; }, "Invalid"),
              QStringList({"1401/1 Invalid PDO = 80000305 t7 s32 e0 k0"}));
    // The receive side's inhibit time and event timer are never written.
    EXPECT_EQ(entries([](tagCanSlave& s) { s.listRxPdo[0].wInhibitTime = 9; s.listRxPdo[0].wEventTimer = 9; }, "1400/[35]"),
              QStringList({"1400/3 Set inhibit time = 0 t6 s16 e1 k0", "1400/5 Set event time = 0 t6 s16 e1 k0"}));
    // Emergency, restore, SYNC producer, guarding, consumers.
    EXPECT_EQ(entries(
                  [](tagCanSlave& s) {
                      // Writes 1014 twice, first with bit 31 set (80000085) and then without it
                      // (85).
                      s.bEmcyEnable = TRUE;
                      s.bRestore = TRUE;
                      // The option counts from 0 and the sub-index from 1, so option 1 writes 1011
                      // sub 2 and option 6 writes sub 7.
                      s.byRestoreOption = 1;
                      // Sets bit 30 in the SYNC COB-ID, 80 becoming 40000080, and enables the 1006
                      // and 1007 entries, which are otherwise listed but switched off.
                      s.bSyncProducer = TRUE;
                      // Multiplied by 1000 for object 1006, which CANopen counts in microseconds:
                      // 5 becomes 5000, or 1388 in hex.
                      s.dwSyncPeriod = 5;
                      // Adds the 100C and 100D entries, which the drive's default list does not
                      // have.
                      s.bNodeGuarding = TRUE;
                      s.bHeartbeatProducer = FALSE;
                      // The node goes above the 16-bit time: 1 shifted left by 16 plus 900 (0x384)
                      // gives 10384.
                      s.arrConsumer[1] = {1, 1, 900};
                  },
                  "^10(1[14-7]|0[5-7cd])/"),
              QStringList({"1011/2 Restore communication default parameters = 6c6f6164 t7 s32 e1 k0",
                           "1014/0 Disable Emcy COB-ID = 80000085 t7 s32 e1 k0", "1014/0 Enable Emcy COB-ID = 85 t7 s32 e1 k0",
                           "1006/0 Set Sync Cycle Period = 1388 t7 s32 e1 k0", "1007/0 Set Sync Window Length = 0 t7 s32 e1 k0",
                           "1005/0 Set Sync COB-ID = 40000080 t7 s32 e1 k0", "100c/0 Set Guard Time = c8 t6 s16 e1 k0",
                           "100d/0 Set Life Time = 3 t5 s8 e1 k0", "1016/0 Set Heartbeat Consumer = 2 t5 s8 e1 k0",
                           "1016/1 Set Heartbeat Consumer = 0 t7 s32 e1 k0", "1016/2 Set Heartbeat Consumer = 10384 t7 s32 e1 k0",
                           "1017/0 Set Heartbeat Producer = 0 t6 s16 e1 k0"}));
    // A restore option the EDS does not list still writes the signature.
    EXPECT_EQ(entries([](tagCanSlave& s) { s.bRestore = TRUE; s.byRestoreOption = 6; }, "1011/"),
              QStringList({"1011/7 Restore default parameters = 6c6f6164 t7 s32 e1 k0"}));
}

TEST(CanopenStartup, UserAndObjectListEntriesKeepTheirPlaces)
{
    const CEdsFile eds = Fixture("drive.eds");
    tagCanSlave s = Built(eds, 5, CanopenData());
    // Asks for entries from the EDS object lists as well; they are read in when the build is
    // called with TRUE as its second argument.
    s.bCreateAllSdo = TRUE;
    s.arrSdo = {{0x3000, 1, QStringLiteral("user one"), 7, 1, 32, TRUE, tagCanSdo::emUser},
                {0x1000, 0, QStringLiteral("old generated"), 7, 1, 32, TRUE, tagCanSdo::emGenerated},
                {0x3000, 2, QStringLiteral("user two"), 7, 2, 32, FALSE, tagCanSdo::emUser}};
    g_BuildStartupSdoList(s, TRUE, eds);
    // The length of the drive's generated list. The old generated entry between the two user
    // entries is dropped, the user's follow behind the new ones in their own order, and the object
    // list comes last.
    const qsizetype generated = 40;
    // ASSERT rather than EXPECT, since the entries behind the generated ones are indexed below.
    ASSERT_EQ(s.arrSdo.size(), size_t(generated + 4));
    // 2001 sub 0 is read-only and sub 2 a constant: neither is written.
    EXPECT_EQ(Sdos(s.arrSdo).mid(generated),
              QStringList({"3000/1 user one = 1 t7 s32 e1 k2", "3000/2 user two = 2 t7 s32 e0 k2",
                           "2000/0 Maximum current = bb8 t6 s16 e1 k1", "2001/1 Brake delay = 14 t5 s8 e1 k1"}));
    // Kept as they are without a reload; dropped when the flag goes off.
    s.arrSdo[generated + 2].qwValue = 2500;
    // The EDS default is bb8, or 3000, so 2500 surviving shows that the object entries were not
    // read again.
    g_BuildStartupSdoList(s, FALSE, eds);
    EXPECT_EQ(s.arrSdo[generated + 2].qwValue, 2500u);
    s.bCreateAllSdo = FALSE;
    g_BuildStartupSdoList(s, FALSE, eds);
    EXPECT_EQ(Sdos(s.arrSdo).mid(generated), QStringList({"3000/1 user one = 1 t7 s32 e1 k2", "3000/2 user two = 2 t7 s32 e0 k2"}));
}

TEST(CanopenStartup, ObjectListWalksAreCapped)
{
    // A list that claims more objects than the cap and an object with 4 billion sub-entries.
    const CEdsFile eds = Text("[ManufacturerObjects]\nSupportedObjects=4294967295\n1=0x2000\n2=0x1018\n"
                              "[2000]\nSubNumber=2\n[2000sub0]\nDefaultValue=0xFFFFFFFF\nAccessType=rw\nDataType=5\n"
                              "[2000sub1]\nAccessType=rw\nDataType=7\nDefaultValue=$NODEID+1\n");
    std::vector<tagCanSdo> out;
    // Returning at all is part of the check, as following the claimed counts would run for
    // billions of steps. 1018 is listed but has no section and adds nothing. The default of 2000
    // sub 0 is passed on at full width although its type has 8 bits.
    g_AddEdsObjectSdos(eds, QStringLiteral("ManufacturerObjects"), out);
    // A default that depends on the node id stays a node-id form; the controller adds the slave's.
    EXPECT_EQ(Sdos(out), QStringList({"2000/0  = ffffffff t5 s8 e1 k1", "2000/1  = 1+id t7 s32 e1 k1"}));
    // The stored 1 plus node id 5.
    EXPECT_EQ(out[1].ValueAt(5), 6u);
}

}  // namespace
