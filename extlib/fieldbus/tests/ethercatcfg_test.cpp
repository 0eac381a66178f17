/*
 * Checks the stored form of a whole EtherCAT configuration and the operations that edit its
 * slaves, axes and groups. Network() builds a configuration from parsed device descriptions for
 * the write and read tests, while FourSlaves() builds a bare one whose order can be read off as a
 * short string. Axes refer to slaves by position in the list, and groups refer to axes by number
 * plus 65536. Much of the testing is therefore about these references staying right when something
 * is deleted, moved or pasted.
 */
#include "extlib/fieldbus/esilookup.h"
#include "extlib/fieldbus/tests/startparam.h"
#include "platform/core/archive.h"
#include "platform/testing/testpaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Returns a copy, since the parsed file ends with this function. The at() call throws if the file
// holds fewer devices than index asks for.
tagEsiDevice Device(const char* file, int index = 0)
{
    tagEsiFile f;
    EXPECT_EQ(g_ReadEsiFile(g_TestDataPath(QStringLiteral("esi/") + QLatin1String(file)), f, 1033), esi::ok);
    return f.devices.at(size_t(index));
}

// A slave made the way the device library makes one: identity from the device, then the rest.
tagEtherCATSlave NewSlave(const tagEsiDevice& d, const QString& file)
{
    tagEtherCATSlave s;
    // Assigning through the base class replaces the identity part alone. The file name has to
    // follow, because d.info carries an empty one that would overwrite it.
    static_cast<tagEtherCATSlaveInfo&>(s) = d.info;
    s.m_strEsiFile = file;
    g_FillNewSlave(s, d);
    return s;
}

// Two slaves (the second modular), three axes, one group.
tagEtherCATMaster Network()
{
    tagEtherCATMaster m;
    m.m_bEnable = 1;
    m.m_nCycleTime = 2000;
    m.m_wSyncOffset = 30;
    m.m_arrSlave.push_back(NewSlave(Device("drives.xml"), "drives.xml"));
    m.m_arrSlave.push_back(NewSlave(Device("modular.xml"), "modular.xml"));
    m.m_arrSlave[0].m_arrOutputPdo[0].m_listEntry[0].m_wMapType = emMapD;
    m.m_arrSlave[0].m_arrOutputPdo[0].m_listEntry[0].m_wMapNo = 100;
    m.m_arrSlave[0].m_listStartParam.push_back(TestStartParam(0x6060, 0, 8, 8));
    // AddAxis hands out the lowest free number, so the three axes are numbered 0 to 2 and number
    // and position agree.
    for (int i = 0; i < 3; ++i)
        m.AddAxis();
    m.m_arrAxis[0].m_wDevice = 0;
    m.m_arrAxis[0].m_arrInputRef[0] = g_PdoEntryKey(0x6041, 0, 16);
    m.m_arrAxis[1].m_wDevice = 1;
    m.m_arrAxis[1].m_bySlot = 1;
    // A value with an exact binary form, so comparing after the round trip is not disturbed by
    // rounding.
    m.m_arrAxis[1].m_dTargetSpeed = 123.25;
    m.m_arrAxis[2].m_wAxisType = 3;
    m.m_arrAxis[2].m_strText = QString::fromUtf8("进给");
    m.AddGroup();
    // Members are stored as number + 65536, because 0 marks an empty place and axis 0 could not be
    // told from it otherwise.
    m.m_arrGroup[0].m_arrMember[0] = tagEtherCATAxisGroup::MemberOf(0);
    m.m_arrGroup[0].m_wStopMode = 1;
    return m;
}

TEST(EtherCATRecord, StoredFormReadsBackWhole)
{
    const tagEtherCATMaster m = Network();
    // Makes sure the round trip really covers a slave with modules and slots.
    ASSERT_TRUE(m.m_arrSlave[1].m_bModular);
    const QByteArray stored = m.Write();
    tagEtherCATMaster back;
    ASSERT_TRUE(back.Read(stored));
    EXPECT_EQ(back, m);
    // Writing what was read gives the same bytes, so storing an unchanged configuration does not
    // alter it.
    EXPECT_EQ(back.Write(), stored);

    // The default configuration is stored empty, and empty reads as the default.
    EXPECT_TRUE(tagEtherCATMaster().Write().isEmpty());
    // back still holds the whole network here, so reading the empty form has to reset it, not just
    // leave it as it is.
    ASSERT_TRUE(back.Read(QByteArray()));
    EXPECT_EQ(back, tagEtherCATMaster());
}

TEST(EtherCATRecord, DamagedFormsAreRefusedAndChangeNothing)
{
    const tagEtherCATMaster m = Network();
    const QByteArray stored = m.Write();
    QByteArray twoAxesOne = m.Write();
    {
        tagEtherCATMaster dup = m;
        // Write does not check for duplicates, which is how this form can be made at all; Read has
        // to refuse it.
        dup.m_arrAxis[1].m_wAxisNo = 0;
        twoAxesOne = dup.Write();
    }
    QByteArray manySlaves = stored;
    // magic, version, enable, cycle, offset, then the name as a CString (FF FE FF, length, UTF-16).
    const int slaveCount = 4 + 2 + 4 + 4 + 2 + 4 + m.m_strName.size() * 2;
    // With an empty name the offset is 4 + 2 + 4 + 4 + 2 + 4 = 20, and each character adds 2. A
    // field added ahead of the slave list moves it, and this sum has to follow.
    manySlaves[slaveCount] = char(65);
    QByteArray newer = stored;
    // Byte 4 is the first byte of the version, right behind the four bytes of the magic number.
    newer[4] = 3;
    const struct {
        const char* what;
        QByteArray bytes;
    } bad[] = {
        {"truncated", stored.left(stored.size() - 3)},
        {"cut in the slaves", stored.left(stored.size() / 3)},
        {"trailing bytes", stored + "x"},
        {"65 slaves", manySlaves},
        {"a newer version", newer},
        {"not the form", QByteArray("hello")},
        {"two axes numbered 0", twoAxesOne},
        {"oversized", QByteArray(17 * 1024 * 1024, 'E')},
    };
    for (const auto& b : bad) {
        tagEtherCATMaster kept = m;
        // The form cut by 3 bytes fails only near its end, after most of it has been read. Read
        // must therefore not touch the target until the whole form has proved good.
        EXPECT_FALSE(kept.Read(b.bytes)) << b.what;
        EXPECT_EQ(kept, m) << b.what;
    }
}

TEST(EtherCATRecord, FirstFormIsUpgraded)
{
    // The first form: master blob, slaves (name, blob), axes (number, kind, slave, binding, 21
    // references, name, blob), groups (number, members, three floats, stop mode, blob).
    QByteArray v1;
    {
        CArchive ar(&v1);
        // A blob is a 32-bit length followed by that many bytes; an empty one is the length 0
        // alone.
        auto blob = [&](const QByteArray& b) {
            ar << std::uint32_t(b.size());
            ar.Write(b.constData(), b.size());
        };
        ar << std::uint32_t(0x54414345) << std::uint16_t(1);
        blob({});
        ar << std::uint16_t(2) << QStringLiteral("Drive") ;
        blob({});
        ar << QStringLiteral("IO");
        // A blob with content must not stop the upgrade, and the axes behind it still have to be
        // found.
        blob("x");
        // One axis follows: number 5, kind 0, slave 1, binding 0.
        ar << std::uint16_t(1) << std::uint16_t(5) << std::int16_t(0) << std::uint16_t(1) << std::uint8_t(0);
        // Of the 21 references only number 9 is set. It has to come back as m_arrInputRef[0],
        // while m_arrOutputRef[0] stays -1.
        for (int i = 0; i < 21; ++i)
            ar << std::int32_t(i == 9 ? g_PdoEntryKey(0x6041, 0, 16) : -1);
        ar << QStringLiteral("Feed");
        blob({});
        ar << std::uint16_t(1) << std::uint16_t(2);
        // 0x10005 is 65536 + 5 and names axis 5; the other seven places are empty.
        for (int i = 0; i < 8; ++i)
            ar << std::uint32_t(i == 0 ? 0x10005 : 0);
        ar << 1500.0f << 20000.0f << 800.0f << std::int16_t(1);
        blob({});
        // The archive may still hold bytes in its buffer, and v1 is read right after this block.
        ar.Flush();
    }
    tagEtherCATMaster m;
    ASSERT_TRUE(m.Read(v1));
    ASSERT_EQ(m.m_arrSlave.size(), 2u);
    EXPECT_EQ(m.m_arrSlave[0].m_strNodeName, "Drive");
    EXPECT_EQ(m.m_arrSlave[1].m_strNodeName, "IO");
    ASSERT_EQ(m.m_arrAxis.size(), 1u);
    const tagEtherCATAxis& a = m.m_arrAxis[0];
    EXPECT_EQ(a.m_wAxisNo, 5);
    EXPECT_EQ(a.m_wAxisType, 0);
    EXPECT_EQ(a.m_wDevice, 1);
    EXPECT_EQ(a.m_arrInputRef[0], g_PdoEntryKey(0x6041, 0, 16));
    EXPECT_EQ(a.m_arrOutputRef[0], -1);
    EXPECT_EQ(a.m_strText, "Feed");
    // The first form has no such field, so the upgraded axis gets the default of a new one.
    EXPECT_EQ(a.m_nPulsePerRev, tagEtherCATAxis().m_nPulsePerRev);
    ASSERT_EQ(m.m_arrGroup.size(), 1u);
    EXPECT_EQ(m.m_arrGroup[0].m_wGroupNo, 2);
    EXPECT_EQ(m.m_arrGroup[0].AxisAt(0), 5);
    EXPECT_EQ(m.m_arrGroup[0].m_fMaxVel, 1500.0f);
    EXPECT_EQ(m.m_arrGroup[0].m_wStopMode, 1);
    // Written again, it is the current form.
    tagEtherCATMaster again;
    ASSERT_TRUE(again.Read(m.Write()));
    EXPECT_EQ(again, m);
}

TEST(EtherCATRecord, IdentityAssignmentReplacesExactlyTheIdentity)
{
    tagEtherCATSlave s = NewSlave(Device("modular.xml"), "modular.xml");
    s.m_wDcMode = 1;
    s.m_dwSync0Shift = 77;
    const tagEtherCATSlave before = s;
    const tagEsiDevice other = Device("drives.xml", 1);
    static_cast<tagEtherCATSlaveInfo&>(s) = other.info;
    EXPECT_EQ(static_cast<const tagEtherCATSlaveInfo&>(s), other.info);
    // The modules are part of the identity and go with it: the new device has none.
    EXPECT_TRUE(s.m_modules.m_arrModule.empty());
    EXPECT_EQ(s.m_wDcMode, 1);
    EXPECT_EQ(s.m_dwSync0Shift, 77u);
    // PDO lists, slot identities and start-up commands are not part of the identity and still
    // belong to the old device. Code that changes a slave's identity has to bring them up to date
    // itself.
    EXPECT_EQ(s.m_arrInputPdo, before.m_arrInputPdo);
    EXPECT_EQ(s.m_arrSlotIdent, before.m_arrSlotIdent);
    EXPECT_EQ(s.m_listStartParam, before.m_listStartParam);
    tagEtherCATSlaveInfo fresh;
    fresh.m_wProfileNo = 65535;
    EXPECT_EQ(fresh.m_strNodeName, "Unknown");
    EXPECT_EQ(QString::number(fresh.m_wProfileNo), "65535");
    EXPECT_EQ(g_SlaveTitle(3, before), "3 - QD200");
}

}  // namespace

namespace {

// Slaves A-D; axes 0-3 bound to slaves 0-3, axis 4 unbound, axis 5 of another kind on slave 2.
tagEtherCATMaster FourSlaves()
{
    tagEtherCATMaster cfg;
    for (const char* name : {"A", "B", "C", "D"}) {
        tagEtherCATSlave s;
        s.m_strNodeName = QString::fromLatin1(name);
        cfg.m_arrSlave.push_back(s);
    }
    for (int i = 0; i < 6; ++i) {
        tagEtherCATAxis a;
        a.m_wAxisNo = std::uint16_t(i);
        // Axis 4 is left out, so it keeps the default kNoDevice of a new axis.
        if (i < 4 || i == 5)
            a.m_wDevice = std::uint16_t(i < 4 ? i : 2);
        a.m_wAxisType = i == 5 ? 2 : 0;
        // Each axis carries its own number in its output references, so lost or swapped ones show.
        a.m_arrOutputRef.fill(i);
        cfg.m_arrAxis.push_back(a);
    }
    return cfg;
}

QString Names(const tagEtherCATMaster& cfg)
{
    QString s;
    for (const auto& slave : cfg.m_arrSlave)
        s += slave.m_strNodeName;
    return s;
}

// The axes' slave indices, '-' for an unbound axis.
QString Bindings(const tagEtherCATMaster& cfg)
{
    // One character per axis, which works only while slave positions stay below 10.
    QString s;
    for (const auto& a : cfg.m_arrAxis)
        s += a.m_wDevice == tagEtherCATAxis::kNoDevice ? QChar(u'-') : QChar(u'0' + a.m_wDevice);
    return s;
}

TEST(EtherCATRecord, SlaveOperationsKeepTheAxesOnTheirSlaves)
{
    // In "delete 1", axis 1 loses its slave and axes 2 and 3 follow theirs from 2 and 3 to 1 and
    // 2: "0-12". In "move 0 to 3" the order becomes BCDA, so axis 0 goes to 3 and the others move
    // down by one: "3012". Axis 5, of type 2, keeps its 2 in every row, and a refused operation
    // changes nothing.
    const struct {
        const char* what;
        std::function<bool(tagEtherCATMaster&)> op;
        bool applies;
        const char* names;
        const char* bindings;
    } rows[] = {
        {"delete 1", [](auto& c) { return c.DeleteSlave(1); }, true, "ACD", "0-12-2"},
        {"delete last", [](auto& c) { return c.DeleteSlave(3); }, true, "ABC", "012--2"},
        {"delete missing", [](auto& c) { return c.DeleteSlave(4); }, false, "ABCD", "0123-2"},
        {"move 0 down", [](auto& c) { return c.MoveSlave(0, 1); }, true, "BACD", "1023-2"},
        {"move 3 up", [](auto& c) { return c.MoveSlave(3, 2); }, true, "ABDC", "0132-2"},
        {"move 0 to 3", [](auto& c) { return c.MoveSlave(0, 3); }, true, "BCDA", "3012-2"},
        {"move 3 to 0", [](auto& c) { return c.MoveSlave(3, 0); }, true, "DABC", "1230-2"},
        {"move past the end", [](auto& c) { return c.MoveSlave(3, 4); }, false, "ABCD", "0123-2"},
        {"paste 2", [](auto& c) { return c.PasteSlave(2); }, true, "ABCDC", "0123-2"},
        {"delete all", [](auto& c) { c.DeleteAllSlaves(); return true; }, true, "", "-----2"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        tagEtherCATMaster cfg = FourSlaves();
        EXPECT_EQ(r.op(cfg), r.applies);
        EXPECT_EQ(Names(cfg), QString::fromLatin1(r.names));
        EXPECT_EQ(Bindings(cfg), QString::fromLatin1(r.bindings));
    }
    // An unbound axis loses its objects; the others keep theirs.
    tagEtherCATMaster cfg = FourSlaves();
    cfg.DeleteSlave(1);
    EXPECT_EQ(cfg.m_arrAxis[1].m_arrOutputRef[0], -1);
    EXPECT_EQ(cfg.m_arrAxis[2].m_arrOutputRef[0], 2);
    // A full list takes no paste and no new slave.
    cfg.m_arrSlave.resize(tagEtherCATMaster::nMaxSlaves);
    EXPECT_FALSE(cfg.PasteSlave(0));
    EXPECT_FALSE(cfg.AddSlave(tagEtherCATSlave()));
    EXPECT_EQ(cfg.m_arrSlave.size(), size_t(tagEtherCATMaster::nMaxSlaves));
}

TEST(EtherCATRecord, AxisAndGroupOperations)
{
    tagEtherCATMaster cfg;
    // The 3 merely marks the third call, which has to return 2; the numbers handed out are 0, 1
    // and 2.
    for (int n : {0, 1, 3})
        ASSERT_EQ(cfg.AddAxis(), n == 3 ? 2 : n) << "lowest free number";
    cfg.m_arrAxis.erase(cfg.m_arrAxis.begin() + 2);   // axes 0, 1
    // Refers into the axis list, so it must not be used after PasteAxis has added to that list.
    tagEtherCATAxis& feed = *cfg.FindAxis(1);
    feed.m_strText = QStringLiteral("Feed");
    feed.m_wDevice = 4;
    feed.m_bySlot = 7;
    feed.m_nPulsePerRev = 131072;
    feed.m_arrOutputRef.fill(9);
    const int copy = cfg.PasteAxis(1);
    ASSERT_EQ(copy, 2);
    const tagEtherCATAxis& pasted = *cfg.FindAxis(copy);
    EXPECT_TRUE(pasted.m_strText.isEmpty());
    EXPECT_EQ(pasted.m_wDevice, tagEtherCATAxis::kNoDevice);
    EXPECT_EQ(pasted.m_arrOutputRef[0], -1);
    EXPECT_EQ(pasted.m_bySlot, 7) << "the slot is copied as it is";
    EXPECT_EQ(pasted.m_nPulsePerRev, 131072) << "and every setting";
    EXPECT_EQ(cfg.PasteAxis(9), -1) << "no such axis";

    // Groups: members by number + 65536; a pasted group keeps them.
    ASSERT_EQ(cfg.AddGroup(), 0);
    cfg.m_arrGroup[0].m_arrMember = {65536 + 1, 65536 + 2};
    ASSERT_EQ(cfg.PasteGroup(0), 1);
    EXPECT_EQ(cfg.FindGroup(1)->m_arrMember, cfg.m_arrGroup[0].m_arrMember);
    EXPECT_EQ(cfg.FindGroup(1)->AxisAt(1), 2);
    // Places not named in the assignment are 0, and AxisAt gives -1 for them.
    EXPECT_EQ(cfg.FindGroup(1)->AxisAt(2), -1);
    // A motion axis leaves every group; an encoder axis's number stays.
    cfg.FindAxis(2)->m_wAxisType = 2;
    // The type was set directly, without SetAxisType, so the groups still name axis 2. As an
    // encoder axis it is deleted without clearing them.
    EXPECT_TRUE(cfg.DeleteAxis(2));
    EXPECT_EQ(cfg.m_arrGroup[1].m_arrMember[1], 65536 + 2);
    EXPECT_TRUE(cfg.DeleteAxis(1));
    // Axis 1 is a motion axis, so its place is cleared in the original group and in the pasted
    // one.
    EXPECT_EQ(cfg.m_arrGroup[0].m_arrMember[0], 0);
    EXPECT_EQ(cfg.m_arrGroup[1].m_arrMember[0], 0);
    EXPECT_FALSE(cfg.DeleteAxis(1));
    // Changing between the motion and the encoder types leaves the groups; within them it stays.
    cfg.m_arrGroup[0].m_arrMember[3] = 65536;
    // From 0 to 1 the axis stays a motion axis and keeps its place, 65536 + 0. The step from 1 to
    // 3 makes it an encoder and clears the place.
    cfg.SetAxisType(*cfg.FindAxis(0), 1);
    EXPECT_EQ(cfg.m_arrGroup[0].m_arrMember[3], 65536);
    cfg.SetAxisType(*cfg.FindAxis(0), 3);
    EXPECT_EQ(cfg.m_arrGroup[0].m_arrMember[3], 0);
    cfg.m_arrGroup[0].m_arrMember[3] = 65536;
    // Clears all members whatever the type: axis 0 is an encoder by now, and the second group
    // still names axis 2, which is already gone.
    cfg.DeleteAllAxes();
    EXPECT_TRUE(cfg.m_arrAxis.empty());
    for (const auto& g : cfg.m_arrGroup)
        for (auto m : g.m_arrMember)
            EXPECT_EQ(m, 0);
    // Full lists.
    while (cfg.AddGroup() >= 0) {
    }
    EXPECT_EQ(cfg.m_arrGroup.size(), size_t(tagEtherCATMaster::nMaxGroups));
    EXPECT_EQ(cfg.PasteGroup(0), -1);
    EXPECT_TRUE(cfg.DeleteGroup(3));
    EXPECT_FALSE(cfg.DeleteGroup(3));
    // The deleted number is the only free one in the full list, so it is given out again.
    EXPECT_EQ(cfg.AddGroup(), 3);
    // A full list makes AddAxis return a negative number, which ends the loop.
    while (cfg.AddAxis() >= 0) {
    }
    EXPECT_EQ(cfg.m_arrAxis.size(), size_t(tagEtherCATMaster::nMaxAxes));
}

}  // namespace
