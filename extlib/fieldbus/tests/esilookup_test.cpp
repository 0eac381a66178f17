#include "extlib/fieldbus/esilookup.h"
#include "platform/testing/testpaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class EsiLookupTest : public ::testing::Test {
protected:
    void SetUp() override { CEsiLibrary::ClearCache(); }
    void Put(const char* fixture, const QString& name)
    {
        ASSERT_TRUE(QFile::copy(g_TestDataPath(QStringLiteral("esi/") + QLatin1String(fixture)), m_dir.filePath(name)));
    }
    CEsiLibrary Library() const { return CEsiLibrary({m_dir.path()}, 1033); }
    // A slave as a project stores it: identity of the QD-100 with a file name and one of the
    // user's PDO settings.
    static tagEtherCATSlave Stored(const QString& file)
    {
        tagEtherCATSlave s;
        s.m_dwVendorId = 0xAB1;
        s.m_dwProductCode = 0x1001;
        s.m_dwRevisionNo = 0x10000;   // the revision the files describe
        s.m_strNodeName = "Old name";
        s.m_strEsiFile = file;
        return s;
    }
    QTemporaryDir m_dir;
};

TEST_F(EsiLookupTest, FindingTheFileOfASlave)
{
    Put("drives.xml", "b.xml");
    Put("drives.xml", "a.xml");
    Put("modular.xml", "m.xml");
    const CEsiLibrary lib = Library();
    const struct {
        const char* stored;
        bool found;
        const char* file;
    } cases[] = {
        {"b.xml", true, "b.xml"},        // its own file still describes it
        {"gone.xml", true, "a.xml"},     // deleted: the first file describing the device
        {"", true, "a.xml"},
        {"../b.xml", true, "a.xml"},     // a path counts as missing: rebound by identity
        {"x/b.xml", true, "a.xml"},
        {"/tmp/b.xml", true, "a.xml"},
    };
    for (const auto& c : cases) {
        tagEtherCATSlave s = Stored(QString::fromUtf8(c.stored));
        EXPECT_EQ(g_CheckSlaveEsiFile(s, false, lib), c.found) << c.stored;
        EXPECT_EQ(s.m_strEsiFile, QLatin1String(c.file)) << c.stored;
    }
    // Rebinding takes the file's identity, node name included; a kept file keeps the slave's.
    tagEtherCATSlave rebound = Stored("gone.xml");
    ASSERT_TRUE(g_CheckSlaveEsiFile(rebound, false, lib));
    EXPECT_EQ(rebound.m_strNodeName, "QD100");
    EXPECT_EQ(rebound.m_dwRevisionNo, 0x10000u);
    tagEtherCATSlave kept = Stored("b.xml");
    ASSERT_TRUE(g_CheckSlaveEsiFile(kept, false, lib));
    EXPECT_EQ(kept.m_strNodeName, "Old name");

    // No file describes the device, or the folder is empty.
    tagEtherCATSlave unknown = Stored("b.xml");
    unknown.m_dwProductCode = 0x7777;
    unknown.m_strEsiFile.clear();
    EXPECT_FALSE(g_CheckSlaveEsiFile(unknown, true, lib));
    EXPECT_TRUE(unknown.m_strEsiFile.isEmpty());
    QTemporaryDir empty;
    tagEtherCATSlave none = Stored("b.xml");
    EXPECT_FALSE(g_CheckSlaveEsiFile(none, false, CEsiLibrary({empty.path()}, 1033)));
    EXPECT_TRUE(none.m_strEsiFile.isEmpty());
    tagEtherCATCfg desc;
    EXPECT_FALSE(g_LoadSlaveDescription(desc, none, CEsiLibrary({empty.path()}, 1033)));
}

// What a project does with its slaves when it opens.
TEST_F(EsiLookupTest, AtLoadASlaveWhoseFileIsGoneTakesAnotherFileOfItsDeviceOrKeepsWhatWasSaved)
{
    Put("drives.xml", "a.xml");
    const CEsiLibrary lib = Library();
    const struct {
        const char* stored;
        std::uint32_t product, revision;
        bool refreshed;
        const char* file;
        const char* node;
    } cases[] = {
        {"a.xml", 0x1001, 0x10000, true, "a.xml", "Old name"},       // its file is there: refreshed from it
        {"gone.xml", 0x1001, 0x10000, true, "a.xml", "QD100"},       // deleted, another file describes it
        {"gone.xml", 0x7777, 0x10000, false, "gone.xml", "Old name"},  // no file describes it: kept as saved
        // Deleted, and the other file describes another revision: the slave keeps its identity
        // and what was saved rather than become that other device unasked.
        {"gone.xml", 0x1001, 0x20000, false, "gone.xml", "Old name"},
    };
    for (const auto& c : cases) {
        tagEtherCATSlave s = Stored(QString::fromLatin1(c.stored));
        s.m_dwProductCode = c.product;
        s.m_dwRevisionNo = c.revision;
        s.m_arrOutputPdo.resize(1);
        s.m_arrOutputPdo[0].m_wIndex = 0x1600;
        const tagEtherCATSlave saved = s;
        EXPECT_EQ(g_RefreshSlaveAtLoad(s, lib), c.refreshed) << c.stored;
        EXPECT_EQ(s.m_strEsiFile, QLatin1String(c.file)) << c.stored;
        EXPECT_EQ(s.m_strNodeName, QLatin1String(c.node)) << c.stored;
        if (!c.refreshed) {
            EXPECT_EQ(s, saved) << c.stored;
        }
    }
}

// A user's file named like the installed one a slave was made from, describing another device,
// does not take the slave's place: the slave still finds its device in the installed file, at
// load and when its description is read; a slave of the user's device finds the user's file.
TEST_F(EsiLookupTest, AFileOfTheSameNameInAnEarlierFolderDoesNotStandForTheSlavesOwn)
{
    QTemporaryDir user;
    Put("drives.xml", "d.xml");
    QFile installed(m_dir.filePath("d.xml"));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    QByteArray other = installed.readAll();
    ASSERT_TRUE(other.contains("ProductCode=\"#x00001001\""));
    other.replace("ProductCode=\"#x00001001\"", "ProductCode=\"#x00001099\"");
    QFile mine(QDir(user.path()).filePath("d.xml"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write(other);
    mine.close();
    const CEsiLibrary lib({user.path(), m_dir.path()}, 1033);

    for (const std::uint32_t product : {0x1001u, 0x1099u}) {
        tagEtherCATSlave s = Stored("d.xml");
        s.m_dwProductCode = product;
        EXPECT_TRUE(g_RefreshSlaveAtLoad(s, lib)) << product;
        EXPECT_EQ(s.m_strEsiFile, "d.xml") << product;
        EXPECT_EQ(s.m_strNodeName, "Old name") << product;
        EXPECT_EQ(s.m_dwRevisionNo, 0x10000u) << "refreshed from the file that describes it";
        tagEtherCATCfg desc;
        EXPECT_TRUE(g_LoadSlaveDescription(desc, s, lib)) << product;
        EXPECT_EQ(desc.m_dwProductCode, product);
        EXPECT_FALSE(desc.m_arrInputPdo.empty()) << product;
    }
}

TEST_F(EsiLookupTest, DescriptionAndPdoMerge)
{
    Put("drives.xml", "d.xml");
    const CEsiLibrary lib = Library();
    tagEtherCATSlave s = Stored("d.xml");
    tagEtherCATCfg desc;
    ASSERT_TRUE(g_LoadSlaveDescription(desc, s, lib));
    EXPECT_EQ(desc.m_strEsiFile, "d.xml");
    EXPECT_EQ(desc.m_arrDcOpMode, QStringList({"FreeRun: Free run 0x0000", "SM: SM-Synchron 0x0000", "DC: DC-Synchron 0x0300"}));
    EXPECT_EQ(desc.m_mapObject.count(0x6041), 1u);

    // The user's version of 0x1A00 (mapped, unassigned) survives; 0x1A01 comes from the
    // description; a PDO the description lost is dropped.
    tagGroupPDO mine = desc.m_arrInputPdo[0];
    mine.m_bAssigned = 0;
    mine.m_listEntry[0].m_wMapType = emMapD;
    mine.m_listEntry[0].m_wMapNo = 101;
    mine.m_strName = "renamed by an older file";
    tagGroupPDO lost;
    lost.m_wIndex = 0x1AEE;
    s.m_arrInputPdo = {lost, mine};
    g_MergeSlavePdos(desc, s);
    ASSERT_EQ(s.m_arrInputPdo.size(), 2u);
    EXPECT_EQ(s.m_arrInputPdo[0].m_wIndex, 0x1A00);
    EXPECT_EQ(s.m_arrInputPdo[0].m_listEntry[0].m_wMapNo, 101);
    EXPECT_EQ(s.m_arrInputPdo[0].m_bAssigned, 0);
    EXPECT_EQ(s.m_arrInputPdo[1], desc.m_arrInputPdo[1]);
    EXPECT_EQ(s.m_arrOutputPdo, desc.m_arrOutputPdo);

    // A PDO index twice in the fresh list: the first takes the user's, the second is the
    // description's.
    tagEtherCATCfg twice = desc;
    twice.m_arrInputPdo.push_back(desc.m_arrInputPdo[0]);
    g_MergeSlavePdos(twice, s);
    ASSERT_EQ(s.m_arrInputPdo.size(), 3u);
    EXPECT_EQ(s.m_arrInputPdo[0].m_listEntry[0].m_wMapNo, 101);
    EXPECT_EQ(s.m_arrInputPdo[2], desc.m_arrInputPdo[0]);

    // UpdatePdoParam refreshes the descriptive fields of a copy only.
    tagGroupPDO copy = s.m_arrInputPdo[0];
    copy.m_strName = "stale";
    copy.m_arrExclude.clear();
    EXPECT_TRUE(desc.UpdatePdoParam(copy, 1));
    EXPECT_EQ(copy.m_strName, "TxPDO 1");
    EXPECT_EQ(copy.m_arrExclude, (std::vector<std::uint16_t>{0x1A01}));
    EXPECT_EQ(copy.m_listEntry[0].m_wMapNo, 101);
    copy.m_wIndex = 0x1A77;
    EXPECT_FALSE(desc.UpdatePdoParam(copy, 1));
}

TEST_F(EsiLookupTest, ModularSlavesAndTheirSlots)
{
    Put("modular.xml", "m.xml");
    const CEsiLibrary lib = Library();
    QString file;
    const tagEsiDevice* d = lib.FindDevice(0xAB1, 0x2002, &file);
    ASSERT_NE(d, nullptr);
    tagEtherCATSlave s;
    static_cast<tagEtherCATSlaveInfo&>(s) = d->info;
    s.m_strEsiFile = file;
    g_FillNewSlave(s, *d);
    EXPECT_EQ(s.m_arrSlotIdent, (std::vector<std::uint32_t>{1, 1, 0}));
    auto indices = [](const PdoList& l) {
        QStringList out;
        for (const auto& p : l)
            out << QString::number(p.m_wIndex, 16) + (p.m_strModuleName.isEmpty() ? "" : "/" + p.m_strModuleName);
        return out.join(' ');
    };
    EXPECT_EQ(indices(s.m_arrInputPdo), "1aff 1a00/Axis (1) 1a10/Axis (2)");
    EXPECT_EQ(indices(s.m_arrOutputPdo), "1600/Axis (1) 1610/Axis (2)");

    // The description of a modular slave holds its modules' objects, placed in their slots.
    tagEtherCATCfg desc;
    ASSERT_TRUE(g_LoadSlaveDescription(desc, s, lib));
    EXPECT_EQ(desc.m_mapObject.count(0x6041), 1u);
    EXPECT_EQ(desc.m_mapObject.count(0x6841), 1u);

    // Emptying slot 0 removes what its module brought there; slot 2 holds nothing.
    EXPECT_TRUE(s.DeleteSlotData(0));
    EXPECT_EQ(indices(s.m_arrInputPdo), "1aff 1a10/Axis (2)");
    EXPECT_FALSE(s.DeleteSlotData(2));
    EXPECT_FALSE(s.DeleteSlotData(9));
    // Placing the IO module in slot 2 adds its PDO at the slot's index.
    tagEtherCATModule io;
    ASSERT_TRUE(s.m_modules.GetModuleData(2, 2, io));
    s.m_arrSlotIdent[2] = 2;
    s.AddModuleData(io);
    EXPECT_EQ(indices(s.m_arrInputPdo), "1aff 1a10/Axis (2) 1aa0/IO (3)");
    // The merge rebuilds the lists from the description and the slots in slot order.
    g_MergeSlavePdos(desc, s);
    EXPECT_EQ(indices(s.m_arrInputPdo), "1aff 1a10/Axis (2) 1aa0/IO (3)");

    // A slave that is not modular ignores its slot identities.
    tagEtherCATSlave flat = s;
    flat.m_bModular = 0;
    g_MergeSlavePdos(desc, flat);
    EXPECT_EQ(indices(flat.m_arrInputPdo), "1aff");
    EXPECT_TRUE(flat.m_arrOutputPdo.empty());
}

TEST_F(EsiLookupTest, NewSlaveClockSettingsAndStartUpList)
{
    tagEsiFile f;
    ASSERT_EQ(g_ReadEsiFile(g_TestDataPath("esi/drives.xml"), f, 1033), esi::ok);
    tagEsiDevice d = f.devices[0];
    tagEtherCATSlave s;
    g_FillNewSlave(s, d);
    EXPECT_EQ(s.m_wDcMode, 0);   // the first mode is free run
    std::rotate(d.dcModes.begin(), d.dcModes.begin() + 2, d.dcModes.end());   // DC first
    g_FillNewSlave(s, d);
    EXPECT_EQ(s.m_wDcMode, 1);
    EXPECT_EQ(s.m_wDcEventEnable, 1);
    EXPECT_EQ(s.m_wSync0Enable, 1);
    EXPECT_EQ(s.m_wSync1Enable, 0);
    EXPECT_EQ(s.m_dwSync0Shift, 10u);

    // Assignment of both directions, the mapping of the assigned free PDOs, then the
    // description's commands.
    s.m_arrOutputPdo[0].m_bAssigned = 0;
    s.m_arrOutputPdo[1].m_bAssigned = 1;   // 0x1601, not fixed
    std::vector<tagStartParam> list;
    s.GetSysStartParamList(list);
    QStringList rows;
    for (const auto& p : list)
        rows << QStringLiteral("%1:%2 %3b 0x%4").arg(p.m_wIndex, 4, 16, QLatin1Char('0')).arg(p.m_bySubIndex).arg(p.m_byBitLen).arg(p.m_dwValue, 0, 16);
    EXPECT_EQ(rows, QStringList({"1c12:0 8b 0x0", "1c12:1 16b 0x1601", "1c12:0 8b 0x1",
                                 "1c13:0 8b 0x0", "1c13:1 16b 0x1a00", "1c13:0 8b 0x1",
                                 "1601:0 8b 0x0", "1601:1 32b 0x60400010", "1601:2 32b 0x60600008", "1601:0 8b 0x2",
                                 "6060:0 8b 0x8"}));
}

}  // namespace
