// The EtherCAT documents, the device library, the clock page and the master settings without
// widgets: what an id opens, saving a slave with its axes re-linked, the library's vendors and the
// network's changes with the open documents that follow them, the clock rules and what OK of the
// master settings writes.
#include "config/ethercat/devlib/adddevicemodels.h"
#include "config/ethercat/devlib/devlibmodel.h"
#include "config/ethercat/document/ethercatdocmodel.h"
#include "config/ethercat/master/motionmastermodel.h"
#include "config/ethercat/slave/slavedcmodel.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "resources/quillet_strings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A description file of one vendor with devices of the given product codes, written from the
// format's public rules.
QByteArray EsiOf(std::uint32_t vendor, const char* vendorName, std::initializer_list<int> products)
{
    // Codes are written in hexadecimal with the format's "#x" prefix, names in decimal: product 10
    // gives ProductCode "#xa", type "D10" and name "Device 10". The vendor name goes in unescaped,
    // so it must not contain XML's special characters.
    QByteArray x = "<?xml version=\"1.0\"?>\n<EtherCATInfo><Vendor><Id>#x" + QByteArray::number(vendor, 16) +
                   "</Id><Name>" + vendorName + "</Name></Vendor><Descriptions><Devices>";
    for (int p : products)
        x += "<Device><Type ProductCode=\"#x" + QByteArray::number(p, 16) + "\" RevisionNo=\"1\">D" +
             QByteArray::number(p) + "</Type><Name>Device " + QByteArray::number(p) + "</Name></Device>";
    return x + "</Devices></Descriptions></EtherCATInfo>\n";
}

void Write(const QString& path, const QByteArray& bytes)
{
    // Opening for writing empties an existing file, which the import test uses to change its
    // source. The file is closed when f goes out of scope, so the bytes can be read as soon as the
    // call returns.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString Fixture(const char* name) { return g_SourcePath(QStringLiteral("extlib/fieldbus/tests/data/esi/") + QLatin1String(name)); }

// Writes down each call the model makes to its host in the order it comes, so that one list
// comparison checks both which documents were closed or swapped and when.
class CLogHost : public IEcatNetworkHost {
public:
    void CloseDocWindow(int id) override { log << QStringLiteral("close %1").arg(id); }
    void SwapDocIds(int a, int b) override { log << QStringLiteral("swap %1 %2").arg(a).arg(b); }
    void NetworkChanged() override { log << QStringLiteral("changed"); }
    QStringList log;
};

// Holds one master record, one logging host and one scripted prompt per test, with a user's and a
// shipped folder in a temporary directory. The models work directly on this master, so tests fill
// it by hand before a call and read the result from it afterwards.
class EtherCATModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        // Descriptions cached by an earlier test would otherwise outlast the folders they came
        // from.
        CEsiLibrary::ClearCache();
        ASSERT_TRUE(QDir().mkpath(User()) && QDir().mkpath(Shipped()));
    }
    QString User() const { return m_dir.filePath(QStringLiteral("user")); }
    QString Shipped() const { return m_dir.filePath(QStringLiteral("shipped")); }
    // The user's folder comes first in the search list, so its files hide shipped files of the
    // same name; it is also where imports go. The library is still empty until FillLibrary is
    // called.
    CEcatDevLibModel Library() { return CEcatDevLibModel(master, host, {User(), Shipped()}, User()); }
    static tagEtherCATSlave Named(const QString& name)
    {
        tagEtherCATSlave s;
        s.m_strNodeName = name;
        return s;
    }
    // number is the axis's own number, which document ids and texts use; device is the place of
    // its slave in m_arrSlave, and slot is the module place on that slave.
    static tagEtherCATAxis Axis(int number, int device, int slot = 0)
    {
        tagEtherCATAxis a;
        a.m_wAxisNo = std::uint16_t(number);
        a.m_wDevice = std::uint16_t(device);
        a.m_bySlot = std::uint8_t(slot);
        return a;
    }

    // Whether output reference k of the axis at place i counts: an assigned PDO of its slave (of
    // its slot's module) holds the entry it names.
    bool OutputBound(size_t i, int k) const
    {
        const tagEtherCATAxis& a = master.m_arrAxis[i];
        // A device number past the end of the list counts as not bound, and the check keeps the
        // index below in range.
        if (a.m_wDevice >= master.m_arrSlave.size())
            return false;
        const tagEtherCATSlave& slave = master.m_arrSlave[a.m_wDevice];
        QString module;
        const std::int32_t ref = a.m_arrOutputRef[size_t(k)];
        // The order matters: g_AxisModule fills module, which the last comparison then uses. A
        // reference of -1 names no object and so is not bound.
        return g_AxisModule(slave, a, &module) && ref != -1 && g_AssignedEntryKey(slave.m_arrOutputPdo, ref, module) == ref;
    }

    QTemporaryDir m_dir;
    tagEtherCATMaster master;
    CLogHost host;
    CScopedScriptedPrompt prompt;
};

// The id decides the kind by its range, and the rest is the item: slaves start at 20000, axes at
// 20500, groups at 21000, so 20503 is axis 3 and 20999 is axis 499.
TEST_F(EtherCATModels, DocumentKindTitleAndPagesFollowTheId)
{
    tagEtherCATSlave slave = Named(QStringLiteral("QD100"));
    tagEtherCATSlave modular = slave;
    // The modular flag adds page 13 ahead of page 4 and leaves the other pages as they are.
    modular.m_bModular = 1;
    master.m_arrAxis = {Axis(3, 0), Axis(4, 0)};
    master.m_arrAxis[1].m_wAxisType = 2;
    using V = std::vector<int>;
    // slave is null in the rows for axes and groups, whose titles and pages do not come from a
    // slave.
    const struct {
        int id;
        ecatdoc::EKind kind;
        int item;
        const char* title;
        V pages;
        const tagEtherCATSlave* slave;
    } rows[] = {
        {20000, ecatdoc::emSlave, 0, "0 - QD100", V{0, 1, 2, 3, 4}, &slave},
        {20499, ecatdoc::emSlave, 499, "499 - QD100", V{0, 1, 2, 3, 13, 4}, &modular},
        {20503, ecatdoc::emAxis, 3, "Axis3", V{5, 6, 7, 8, 10}, nullptr},   // bus servo
        {20504, ecatdoc::emAxis, 4, "Axis4", V{5, 6, 9}, nullptr},          // bus encoder
        {20999, ecatdoc::emAxis, 499, "Axis499", V{5, 6, 7, 8, 10}, nullptr},
        {21001, ecatdoc::emGroup, 1, "Group1", V{11, 12}, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        CEtherCATDocModel doc(r.id);
        if (r.slave)
            doc.Slave() = *r.slave;
        EXPECT_EQ(doc.Kind(), r.kind);
        EXPECT_EQ(ecatdoc::Item(r.id), r.item);
        EXPECT_EQ(doc.Title(), QString::fromLatin1(r.title));
        // An axis's pages depend on its type in the master. There is no axis 499, and its row
        // expects the same pages as the servo axis.
        EXPECT_EQ(doc.Pages(&master), r.pages);
    }
    // Changing the axis to an encoder axis changes its pages.
    master.SetAxisType(master.m_arrAxis[0], 3);
    EXPECT_EQ(CEtherCATDocModel(20503).Pages(&master), (V{5, 6, 9}));
    EXPECT_EQ(ecatdoc::PageText(9), QStringLiteral("模式设置"));
    // An id that stands for no page gives an empty text.
    EXPECT_EQ(ecatdoc::PageText(14), QString());
}

TEST_F(EtherCATModels, SavingASlaveRelinksEveryAxisBoundToIt)
{
    // A modular slave with two filled slots (two module types) and one empty; its PDOs name
    // their modules.
    tagEtherCATSlave s = Named(QStringLiteral("M"));
    s.m_bModular = 1;
    // One entry for each slot, holding the ident of the module in it: types 1 and 2 in the first
    // two slots, and 0 for the empty third.
    s.m_arrSlotIdent = {1, 2, 0};
    for (int slot = 0; slot < 2; ++slot) {
        tagEtherCATModule type;
        type.m_dwIdent = std::uint32_t(slot + 1);
        type.m_strName = slot ? QStringLiteral("AxisB") : QStringLiteral("AxisA");
        s.m_modules.m_arrModule.push_back(type);
        tagGroupPDO out;
        out.m_wIndex = std::uint16_t(0x1600 + slot);
        out.m_bAssigned = 1;
        // The name is made from the ident and the slot, and it is what ties the PDO to that slot
        // when an axis looks for its entries.
        out.m_strModuleName = s.m_modules.GetModuleName(type.m_dwIdent, slot);
        tagStartParam e;
        // Slot 1's object lies 0x800 above slot 0's: 0x6840 against 0x6040. The two keys therefore
        // differ, and an axis can be seen to hold the key of the wrong slot.
        e.m_wIndex = std::uint16_t(0x6040 + 0x800 * slot);
        e.m_byBitLen = 16;
        out.m_listEntry.push_back(e);
        s.m_arrOutputPdo.push_back(out);
    }
    const int key0 = s.m_arrOutputPdo[0].m_listEntry[0].Key(), key1 = s.m_arrOutputPdo[1].m_listEntry[0].Key();
    master.m_arrSlave = {Named("A"), s};

    // The third argument is the slot: axes 0 and 1 sit on the filled slots of slave 1, axis 2 on
    // its empty one, and axis 3 on slot 3, one past the last. Axis 4 is on slave 0.
    master.m_arrAxis = {Axis(0, 1, 0), Axis(1, 1, 1), Axis(2, 1, 2), Axis(3, 1, 3), Axis(4, 0, 0)};
    master.m_arrAxis[0].m_arrOutputRef = {key0, key1, -1, -1, -1, -1, -1, -1, -1};   // key1 is slot 1's
    master.m_arrAxis[1].m_arrOutputRef = {key0, key1, -1, -1, -1, -1, -1, -1, -1};
    master.m_arrAxis[2].m_arrOutputRef.fill(key0);
    master.m_arrAxis[4].m_arrOutputRef.fill(key0);   // bound to another slave: untouched
    // The document holds its own copy of the slave. Save writes that copy to place 1 of the master
    // and then goes through the axes bound to that place.
    CEtherCATDocModel doc(20001);
    doc.Slave() = s;
    ASSERT_TRUE(doc.Save(&master));
    const auto& axes = master.m_arrAxis;
    EXPECT_EQ(axes[0].m_arrOutputRef[0], key0) << "slot 0 keeps its own entry";
    // Axis 0 names key1, which exists and is assigned, but in the PDO of slot 1's module; the
    // module name is what rules it out.
    EXPECT_FALSE(OutputBound(0, 1)) << "an entry of another slot's module";
    EXPECT_FALSE(OutputBound(1, 0)) << "the second axis on the slave is re-linked too";
    EXPECT_EQ(axes[1].m_arrOutputRef[1], key1);
    EXPECT_EQ(axes[1].m_arrOutputRef[2], -1) << "-1 stays -1";
    EXPECT_EQ(axes[1].m_wDevice, 1) << "-1 references never unbind";
    EXPECT_EQ(axes[2].m_wDevice, tagEtherCATAxis::kNoDevice) << "an empty slot unbinds";
    EXPECT_EQ(axes[2].m_arrOutputRef[0], -1);
    EXPECT_EQ(axes[3].m_wDevice, tagEtherCATAxis::kNoDevice) << "slot equal to the slot count unbinds";
    EXPECT_EQ(axes[4].m_arrOutputRef[0], key0);
    EXPECT_EQ(master.m_arrSlave[1], s);

    // Without a master or for a slave that is gone nothing is written.
    EXPECT_FALSE(doc.Save(nullptr));
    // There are two slaves, at places 0 and 1, so id 20002 names none.
    EXPECT_FALSE(CEtherCATDocModel(20002).Save(&master));
    // A plain slave: an unassigned PDO's entries are no longer bound, and are bound again once
    // their PDO is assigned again.
    tagEtherCATSlave plain = s;
    // On a plain slave the slot no longer divides the PDOs: the second PDO's entry, out of reach
    // for this axis in the modular case, now counts as bound.
    plain.m_bModular = 0;
    plain.m_arrOutputPdo[0].m_bAssigned = 0;
    master.m_arrAxis = {Axis(0, 1)};
    master.m_arrAxis[0].m_arrOutputRef = {key0, key1, -1, -1, -1, -1, -1, -1, -1};
    doc.Slave() = plain;
    doc.Save(&master);
    EXPECT_FALSE(OutputBound(0, 0));
    EXPECT_TRUE(OutputBound(0, 1));
    EXPECT_EQ(master.m_arrAxis[0].m_arrOutputRef[1], key1);
    // Nothing is linked again by hand: the save with the PDO off kept key0 in the axis, so
    // assigning the PDO is enough to make it count.
    plain.m_arrOutputPdo[0].m_bAssigned = 1;
    doc.Slave() = plain;
    doc.Save(&master);
    EXPECT_TRUE(OutputBound(0, 0));
    EXPECT_EQ(master.m_arrAxis[0].m_arrOutputRef[0], key0);
}

namespace {
// Builds a PDO from pairs of object and bit length, with the subindex left at its default. The
// pair {0x6040, 16} then has the key 0x60400010.
tagGroupPDO PdoOf(std::uint16_t index, bool assigned, std::initializer_list<std::pair<std::uint16_t, std::uint8_t>> entries)
{
    tagGroupPDO p;
    p.m_wIndex = index;
    p.m_bAssigned = assigned ? 1 : 0;
    for (const auto& [object, bits] : entries) {
        tagStartParam e;
        e.m_wIndex = object;
        e.m_byBitLen = bits;
        p.m_listEntry.push_back(e);
    }
    return p;
}
}  // namespace

// A drive whose position and velocity feedback PDOs exclude each other, Axis0 bound to it by its
// objects: what a change of its PDOs takes from the axis is named before the save, the save keeps
// the references of the objects gone, and the objects come back with their PDO. A compile names
// the axis while its ControlWord, StatusWord or actual position is missing.
TEST_F(EtherCATModels, PdoChangesNameTheAxisObjectsTheyTakeAndGiveThemBack)
{
    tagEtherCATSlave drive = Named(QStringLiteral("TS-402E"));
    // The first PDO in each direction is assigned and carries the position objects; the second is
    // off and has velocity in their place. ControlWord and StatusWord are in both, so changing
    // over does not lose them.
    drive.m_arrOutputPdo = {PdoOf(0x1600, true, {{0x6040, 16}, {0x607A, 32}, {0x6060, 8}}), PdoOf(0x1601, false, {{0x6040, 16}, {0x60FF, 32}})};
    drive.m_arrInputPdo = {PdoOf(0x1A00, true, {{0x6041, 16}, {0x6064, 32}, {0x6061, 8}}), PdoOf(0x1A01, false, {{0x6041, 16}, {0x606C, 32}})};
    // Axis1 on a second drive of the same kind: never named for the first one's changes.
    master.m_arrSlave = {drive, drive};
    master.m_arrAxis = {Axis(0, 0), Axis(1, 1)};
    for (tagEtherCATAxis& a : master.m_arrAxis) {
        // A key holds the object in its upper 16 bits, then the subindex, then the bit length:
        // 0x607A0020 is 0x607A:00 with 32 bits. -1 marks a place without an object.
        a.m_arrOutputRef = {0x60400010, 0x607A0020, -1, -1, 0x60600008, -1, -1, -1, -1};
        a.m_arrInputRef = {0x60410010, 0x60640020, -1, -1, 0x60610008, -1, -1, -1, -1, -1, -1, -1};
    }
    // The state each case starts from and has to come back to.
    const auto bound = master.m_arrAxis;
    EXPECT_TRUE(g_AxisObjectGaps(master).empty());

    // The two expectations differ on purpose: named lists each object the change takes, gapsAfter
    // just those a compile insists on. Unassigning the command PDO takes three objects from Axis0,
    // but ControlWord alone is a gap.
    struct Case {
        const char* what;
        std::function<void(tagEtherCATSlave&)> change;
        const char* named;        // the question's lines; empty: nothing asked
        QStringList gapsAfter;    // Axis0's missing objects once applied
    } cases[] = {
        {"velocity feedback for position feedback",
         [](tagEtherCATSlave& s) { s.m_arrInputPdo[0].m_bAssigned = 0, s.m_arrInputPdo[1].m_bAssigned = 1; },
         "Axis0: ActPosition (0x6064:00), ActOperationMode (0x6061:00)", {"ActPosition"}},
        {"the command PDO unassigned", [](tagEtherCATSlave& s) { s.m_arrOutputPdo[0].m_bAssigned = 0; },
         "Axis0: ControlWord (0x6040:00), TargetPosition (0x607A:00), OperationMode (0x6060:00)", {"ControlWord"}},
        {"the actual position's entry deleted", [](tagEtherCATSlave& s) { s.m_arrInputPdo[0].m_listEntry.erase(s.m_arrInputPdo[0].m_listEntry.begin() + 1); },
         "Axis0: ActPosition (0x6064:00)", {"ActPosition"}},
        {"the same objects in another PDO", [](tagEtherCATSlave& s) {
             // 0x1601 takes over the three objects 0x1600 carried. The references are by object
             // and not by PDO, so nothing is lost and nothing is asked.
             s.m_arrOutputPdo[0].m_bAssigned = 0;
             s.m_arrOutputPdo[1] = PdoOf(0x1601, true, {{0x6040, 16}, {0x607A, 32}, {0x6060, 8}});
         }, "", {}},
        {"another bit length of the same object", [](tagEtherCATSlave& s) { s.m_arrInputPdo[0].m_listEntry[1].m_byBitLen = 16; }, "", {}},
        {"nothing changed", [](tagEtherCATSlave&) {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Slave and axes are both put back, since the case before saved into them.
        master.m_arrSlave[0] = drive;
        master.m_arrAxis = bound;
        CEtherCATDocModel doc(20000);
        doc.Slave() = drive;
        // Changes the document's copy and leaves the master's slave as it was; the losses come
        // from comparing the two.
        c.change(doc.Slave());
        EXPECT_EQ(ecatdoc::AxisLossText(master, ecatdoc::AxisLosses(master, 0, doc.Slave())), QString::fromUtf8(c.named));
        // Asked only when something is lost; No (the default) keeps what was saved.
        prompt->Clear();
        // No answer is queued yet, so a question that comes up gets the default, No, and the call
        // returns false.
        const bool applied = doc.ConfirmSave(&master);
        // The first character of an empty text is 0, so cases without named objects expect no
        // question.
        EXPECT_EQ(prompt->Records().size(), *c.named ? 1u : 0u);
        if (*c.named) {
            EXPECT_FALSE(applied);
            const QString asked = prompt->Records()[0].text;
            EXPECT_TRUE(asked.contains(QStringLiteral("0 - TS-402E"))) << asked.toStdString();
            EXPECT_TRUE(asked.contains(QString::fromUtf8(c.named))) << asked.toStdString();
            // Asked again, this time with Yes. ConfirmSave settles the question; the writing is
            // left to Save below.
            prompt->Answer(IDYES);
            EXPECT_TRUE(doc.ConfirmSave(&master));
        }
        ASSERT_TRUE(doc.Save(&master));
        const std::vector<tagAxisObjectGap> gaps = g_AxisObjectGaps(master);
        if (c.gapsAfter.isEmpty()) {
            EXPECT_TRUE(gaps.empty());
        } else {
            ASSERT_EQ(gaps.size(), 1u);
            EXPECT_EQ(gaps[0].axisNo, 0);
            EXPECT_EQ(gaps[0].labels, c.gapsAfter);
        }
        // Axis1 has the same references on an identical drive, so a loss matched by key alone,
        // without regard to the slave, would show here.
        EXPECT_EQ(master.m_arrAxis[1], bound[1]);
        // Back to the first PDOs: every object the axis had is bound again, by its first key.
        doc.Slave() = drive;
        prompt->Clear();
        EXPECT_TRUE(doc.ConfirmSave(&master));
        EXPECT_TRUE(prompt->Records().empty()) << "giving objects back asks nothing";
        ASSERT_TRUE(doc.Save(&master));
        // Equal to the start even after a save that took the objects away, because that save left
        // the references in place.
        EXPECT_EQ(master.m_arrAxis[0].m_arrOutputRef, bound[0].m_arrOutputRef);
        EXPECT_EQ(master.m_arrAxis[0].m_arrInputRef, bound[0].m_arrInputRef);
        // Places 0, 1 and 4 are the ones that hold an object; the others are -1 from the start.
        for (int k : {0, 1, 4})
            EXPECT_TRUE(OutputBound(0, k)) << k;
        EXPECT_TRUE(g_AxisObjectGaps(master).empty());
    }
}

TEST_F(EtherCATModels, TwoSlotsOfOneModuleTypeAreRelinkedEachToItsOwn)
{
    // One module type in slots 0 and 1 without index increments: both slots' PDOs carry the same
    // entry; only slot 0's PDO is assigned.
    tagEtherCATSlave s = Named(QStringLiteral("M"));
    s.m_bModular = 1;
    s.m_arrSlotIdent = {7, 7};
    tagEtherCATModule type;
    type.m_dwIdent = 7;
    type.m_strName = QStringLiteral("Axis");
    tagGroupPDO out;
    out.m_wIndex = 0x1600;
    tagStartParam e;
    e.m_wIndex = 0x6040;
    e.m_byBitLen = 16;
    out.m_listEntry.push_back(e);
    type.m_arrOutputPdo.push_back(out);
    s.m_modules.m_wSlotPdoIncrement = 0x10;
    s.m_modules.m_arrModule.push_back(type);
    for (int slot = 0; slot < 2; ++slot) {
        tagEtherCATModule placed;
        // GetModuleData fills a copy of the module type for the given slot. Its PDO is added to
        // the slave's own list, where just the one of slot 0 is assigned.
        ASSERT_TRUE(s.m_modules.GetModuleData(7, slot, placed));
        placed.m_arrOutputPdo[0].m_bAssigned = slot == 0 ? 1 : 0;
        s.m_arrOutputPdo.push_back(placed.m_arrOutputPdo[0]);
    }
    // Both PDOs carry an entry with the same key, so the module name is the one thing that tells
    // the slots apart.
    EXPECT_NE(s.m_arrOutputPdo[0].m_strModuleName, s.m_arrOutputPdo[1].m_strModuleName);
    const int key = e.Key();
    master.m_arrSlave = {s};
    master.m_arrAxis = {Axis(0, 0, 0), Axis(1, 0, 1)};
    // Both axes name the same key. A search by key alone would find slot 0's assigned entry for
    // axis 1 as well.
    for (auto& axis : master.m_arrAxis)
        axis.m_arrOutputRef = {key, -1, -1, -1, -1, -1, -1, -1, -1};
    CEtherCATDocModel doc(20000);
    doc.Slave() = s;
    ASSERT_TRUE(doc.Save(&master));
    EXPECT_TRUE(OutputBound(0, 0)) << "slot 0's PDO is assigned";
    EXPECT_FALSE(OutputBound(1, 0)) << "slot 1's PDO is not, whatever slot 0 has";
}

TEST_F(EtherCATModels, OpeningASlaveWithoutItsDescriptionKeepsItsOwnData)
{
    tagEtherCATSlave s = Named(QStringLiteral("Gone"));
    s.m_dwVendorId = 0x123;
    s.m_strEsiFile = QStringLiteral("gone.xml");
    master.m_arrSlave = {s};
    CEsiLibrary empty({User()});
    CEtherCATDocModel doc(20000);
    // Open returns false because no description is found, but the slave has been taken over from
    // the master, so the document can still be shown and titled.
    EXPECT_FALSE(doc.Open(&master, empty));
    EXPECT_EQ(doc.Slave().m_strNodeName, QStringLiteral("Gone"));
    EXPECT_EQ(doc.Title(), QStringLiteral("0 - Gone"));
    // With its file the description comes with it.
    ASSERT_TRUE(QFile::copy(Fixture("drives.xml"), QDir(User()).filePath("drives.xml")));
    // The identity now matches a device in drives.xml, while m_strEsiFile still says gone.xml: the
    // recorded file name does not stop the device from being found.
    master.m_arrSlave[0].m_dwVendorId = 0xAB1;
    master.m_arrSlave[0].m_dwProductCode = 0x1001;
    CEsiLibrary lib({User()});
    lib.Refresh();
    EXPECT_TRUE(doc.Open(&master, lib));
    // The three operation modes come from the description and not from the slave's record, which
    // holds just the mode chosen.
    EXPECT_EQ(doc.SlaveConfig().m_arrDcOpMode.size(), 3);
    EXPECT_FALSE(CEtherCATDocModel(20001).Open(&master, lib));
    EXPECT_FALSE(CEtherCATDocModel(20000).Open(nullptr, lib));
    // An axis document needs no device description, so it opens without a slave at its number.
    EXPECT_TRUE(CEtherCATDocModel(20500).Open(&master, lib));
}

TEST_F(EtherCATModels, ElementNumbersAreCheckedAgainstTheModelsRanges)
{
    CEtherCATDocModel doc(20500);
    // The numbers are pairs of lowest and highest for kinds 0, 1 and 2. Kind 0 counts in octal, so
    // its upper end is written 0777, which is 511.
    doc.SetElemRanges({0, 0777, 0, 7999, 100, 999});
    // "8" is no octal digit and has a message of its own; "1000" is octal 512, one above 511. An
    // empty text counts as 0, which kind 0 accepts and kind 2 refuses, as its range starts at 100.
    // Kind 5 has no range and is refused.
    const struct {
        const char* text;
        int kind;
        bool ok;
        int value;
        UINT message;
    } rows[] = {
        {"8", 0, false, 0, 62291},    {"", 0, true, 0, 0},          {"777", 0, true, 0777, 0},
        {"1000", 0, false, 0, 64336}, {"7999", 1, true, 7999, 0},   {"8000", 1, false, 0, 62828},
        {"", 2, false, 0, 62828},     {"100", 2, true, 100, 0},     {"1", 5, false, 0, 62828},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        prompt->Clear();
        int v = -1;
        EXPECT_EQ(doc.CheckElemNumber(QString::fromLatin1(r.text), r.kind, &v), r.ok);
        // The value is compared just for accepted texts; for a refused one nothing is said about
        // what v holds.
        if (r.ok) {
            EXPECT_EQ(v, r.value);
        }
        EXPECT_EQ(prompt->Ids(), r.message ? std::vector<UINT>{r.message} : std::vector<UINT>{});
    }
    prompt->Clear();
    // The caller may pass no place for the value. The message gives the upper end in octal, 777,
    // as the user types it.
    doc.CheckElemNumber(QStringLiteral("1000"), 0, nullptr);
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("请输入0到777之间的整数"));
    // A number below the range is raised to its start, 50 to 100, and one within stays. Kind 7 has
    // no range, so its number comes back unchanged.
    EXPECT_EQ(doc.ClampElemNumber(50, 2), 100u);
    EXPECT_EQ(doc.ClampElemNumber(500, 2), 500u);
    EXPECT_EQ(doc.ClampElemNumber(5, 7), 5u);
}

TEST_F(EtherCATModels, LibraryListsEveryDeviceUnderItsOwnVendor)
{
    Write(QDir(Shipped()).filePath("a.xml"), EsiOf(0x100, "Beta", {1, 2}));
    ASSERT_TRUE(QFile::copy(Fixture("drives.xml"), QDir(Shipped()).filePath("z.xml")));   // own vendor, then another
    // Brings no vendor and no device, and must not keep the other files from being listed.
    ASSERT_TRUE(QFile::copy(Fixture("broken.xml"), QDir(Shipped()).filePath("broken.xml")));
    Write(QDir(Shipped()).filePath("c.xml"), EsiOf(0x100, "Beta", {3}));
    Write(QDir(User()).filePath("c.xml"), EsiOf(0x100, "Beta", {4}));   // hides the shipped c.xml
    CEcatDevLibModel lib = Library();
    lib.FillLibrary();
    // z.xml describes a device of the maker's own and one of another vendor: each goes under its own.
    ASSERT_EQ(lib.Vendors().size(), 3u);
    EXPECT_EQ(lib.Vendors()[0].id, ecatlib::kOwnVendorId) << "the maker's own vendor first";
    // Writes a device as name@file, so that the order and the source of each can be compared at
    // once. v.devices holds indexes into Library(), not places within the vendor.
    const auto devices = [&lib](const CEcatDevLibModel::Vendor& v) {
        QStringList out;
        for (int i : v.devices)
            out << lib.Library()[size_t(i)].m_strCatalogName + "@" + lib.Library()[size_t(i)].m_strEsiFile;
        return out;
    };
    EXPECT_EQ(devices(lib.Vendors()[0]), QStringList{"QD-100 伺服驱动器@z.xml"});
    // The user's folder is searched first, so Device 4 comes before the devices of a.xml. Device 3
    // is absent because its c.xml is hidden by the user's.
    EXPECT_EQ(devices(lib.Vendors()[1]), (QStringList{"Device 4@c.xml", "Device 1@a.xml", "Device 2@a.xml"}));
    EXPECT_EQ(lib.Vendors()[2].name, "Other Vendor");
    EXPECT_EQ(devices(lib.Vendors()[2]), QStringList{"IO-16 Digital Block@z.xml"});

    // Adding a device fills the slave from its description.
    ASSERT_TRUE(lib.AddDevice(lib.Vendors()[0].devices[0]));
    ASSERT_EQ(master.m_arrSlave.size(), 1u);
    EXPECT_EQ(master.m_arrSlave[0].m_strEsiFile, QStringLiteral("z.xml"));
    EXPECT_EQ(master.m_arrSlave[0].m_dwProductCode, 0x1001u);
    EXPECT_FALSE(master.m_arrSlave[0].m_arrOutputPdo.empty());
    EXPECT_EQ(lib.NetworkTitles(), QStringList{"0 - QD100"});
    EXPECT_EQ(host.log, QStringList{"changed"});
    // An index outside the library is refused.
    EXPECT_FALSE(lib.AddDevice(-1));
}

TEST_F(EtherCATModels, NetworkChangesKeepAxesAndDocumentsInStep)
{
    Write(QDir(Shipped()).filePath("a.xml"), EsiOf(0x100, "Beta", {1}));
    CEcatDevLibModel lib = Library();
    lib.FillLibrary();
    // 64 slaves: the 64th is added, the 65th refused by a double-click and by paste.
    for (int i = 0; i < 63; ++i)
        master.m_arrSlave.push_back(Named("S"));
    EXPECT_TRUE(lib.AddDevice(0));
    EXPECT_EQ(lib.SlaveCount(), 64);
    EXPECT_FALSE(lib.AddDevice(0));
    lib.Copy(0);
    EXPECT_FALSE(lib.Paste());
    // One message for the refused addition and one for the refused paste, both with the same id.
    EXPECT_EQ(prompt->Ids(), (std::vector<UINT>{63450, 63450}));
    EXPECT_EQ(lib.SlaveCount(), 64);

    // Deleting slave 2 of 5 with documents 20000-20004 open.
    master = tagEtherCATMaster();
    for (const char* n : {"A", "B", "C", "D", "E"})
        master.m_arrSlave.push_back(Named(n));
    // Axis number first, then slave: deleting slave 2 unbinds axis 0, moves axes 1 and 2 from
    // slaves 3 and 4 to 2 and 3, and leaves axis 3 on slave 1.
    master.m_arrAxis = {Axis(0, 2), Axis(1, 3), Axis(2, 4), Axis(3, 1)};
    master.m_arrAxis[0].m_arrOutputRef.fill(7);
    host.log.clear();
    prompt->Clear();
    prompt->Answer(IDCANCEL);
    EXPECT_FALSE(lib.Delete(2));
    // A cancelled deletion does not even reach the host, so no window closes before the user has
    // agreed.
    EXPECT_TRUE(host.log.isEmpty());
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("确认删除从站“2 - C”？\n\n绑定到它的轴 Axis0 将失去驱动器和已映射的全部驱动对象。"))
        << "the slave is asked for, not a file, and the axis bound to it named";
    // Marks the last slave before the deletion, to see that the mark does not survive a change
    // that shifts the places.
    lib.Copy(4);
    prompt->Answer(IDOK);
    EXPECT_TRUE(lib.Delete(2));
    // The order counts: the deleted slave's window closes first, which frees 20002; then the later
    // documents move down one by one from the lowest, so each takes an id that has just become
    // free.
    EXPECT_EQ(host.log, (QStringList{"close 20002", "swap 20003 20002", "swap 20004 20003", "changed"}));
    EXPECT_EQ(lib.NetworkTitles(), (QStringList{"0 - A", "1 - B", "2 - D", "3 - E"}));
    EXPECT_EQ(master.m_arrAxis[0].m_wDevice, tagEtherCATAxis::kNoDevice);
    EXPECT_EQ(master.m_arrAxis[0].m_arrOutputRef[0], -1);
    EXPECT_EQ(master.m_arrAxis[1].m_wDevice, 2);
    EXPECT_EQ(master.m_arrAxis[2].m_wDevice, 3);
    EXPECT_EQ(master.m_arrAxis[3].m_wDevice, 1);
    // The copy mark named slave 4, which is gone: paste is not offered and does nothing.
    EXPECT_FALSE(lib.CanPaste());
    EXPECT_FALSE(lib.Paste());
    lib.Copy(3);
    EXPECT_TRUE(lib.Paste());
    EXPECT_EQ(lib.NetworkTitles().last(), QStringLiteral("4 - E"));

    // Moving: the first up and the last down are not offered; a move swaps the documents.
    EXPECT_FALSE(lib.CanMoveUp(0));
    EXPECT_FALSE(lib.CanMoveDown(4));
    EXPECT_TRUE(lib.CanMoveDown(0));
    host.log.clear();
    // Returns the slave's new place, or -1 when it cannot move that way, as for the first slave
    // below.
    EXPECT_EQ(lib.Move(1, +1), 2);
    EXPECT_EQ(host.log, (QStringList{"swap 20001 20002", "changed"}));
    // D stood at place 2 and changed places with B at 1, so the axis bound to it now names 1.
    EXPECT_EQ(master.m_arrAxis[1].m_wDevice, 1) << "the axis follows its slave";
    EXPECT_EQ(lib.CopyMark(), -1);
    EXPECT_EQ(lib.Move(0, -1), -1);

    // Delete all closes every document and unbinds every axis.
    host.log.clear();
    prompt->Answer(IDOK);
    EXPECT_TRUE(lib.DeleteAll());
    // The paste above made five slaves again, hence five ids. The host is told of the change once,
    // after the last window is closed.
    EXPECT_EQ(host.log, (QStringList{"close 20000", "close 20001", "close 20002", "close 20003", "close 20004", "changed"}));
    EXPECT_EQ(master.m_arrAxis[1].m_wDevice, tagEtherCATAxis::kNoDevice);
    prompt->Answer(IDOK);
    EXPECT_FALSE(lib.DeleteAll()) << "nothing to delete";
}

TEST_F(EtherCATModels, ImportCopiesIntoTheUsersFolderAndAsksBeforeReplacing)
{
    // Outside both library folders, so the file is not listed until it has been imported.
    const QString source = m_dir.filePath(QStringLiteral("new.xml"));
    Write(source, EsiOf(0x100, "Beta", {1}));
    Write(QDir(Shipped()).filePath("shipped.xml"), EsiOf(0x100, "Beta", {9}));
    CEcatDevLibModel lib = Library();
    lib.FillLibrary();
    const QString target = QDir(User()).filePath("new.xml");
    EXPECT_TRUE(lib.Import(source));
    EXPECT_TRUE(QFile::exists(target));
    // The shipped device and the imported one.
    EXPECT_EQ(lib.Library().size(), 2u);

    // An existing name asks; No keeps the old file, Yes replaces it.
    Write(source, EsiOf(0x100, "Beta", {1, 2}));
    const QByteArray old = EsiOf(0x100, "Beta", {1});
    prompt->Answer(IDNO);
    EXPECT_FALSE(lib.Import(source));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62199});
    EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("new.xml已存在，要替换它吗？"));
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), old);
    t.close();
    prompt->Answer(IDYES);
    EXPECT_TRUE(lib.Import(source));
    // One shipped device and the two of the new new.xml.
    EXPECT_EQ(lib.Library().size(), 3u);

    // The folder's own file is kept, without a question.
    prompt->Clear();
    // Source and target are one file here. Removing the target before copying would destroy the
    // only copy, so its existence is checked afterwards.
    EXPECT_TRUE(lib.Import(target));
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(prompt->Ids().empty());

    // A file that describes nothing is refused and nothing is copied.
    for (const char* bad : {"broken.xml", "notesi.xml"}) {
        prompt->Clear();
        EXPECT_FALSE(lib.Import(Fixture(bad)));
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62862});
        EXPECT_FALSE(QFile::exists(QDir(User()).filePath(QLatin1String(bad))));
    }

    // A file of an installed file's name asks before it hides it; No copies nothing.
    const QString alike = m_dir.filePath(QStringLiteral("Shipped.xml"));
    Write(alike, EsiOf(0x100, "Beta", {7}));
    prompt->Clear();
    prompt->Answer(IDNO);
    EXPECT_FALSE(lib.Import(alike));
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_TRUE(prompt->Records()[0].text.contains(QDir::toNativeSeparators(QDir(Shipped()).filePath("shipped.xml"))))
        << prompt->Records()[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(User()).filePath("Shipped.xml")));
    EXPECT_EQ(lib.Library().size(), 3u);

    // Deleting a file: the user's own goes, a shipped one stays and says so without asking.
    int shipped = -1, imported = -1;
    // Sorts the indexes by file: the one of shipped.xml and, of the two from new.xml, the last.
    // Either of those two would do, since the deletion works on the file and not on the single
    // device.
    for (size_t i = 0; i < lib.Library().size(); ++i)
        (lib.Library()[i].m_strEsiFile == "shipped.xml" ? shipped : imported) = int(i);
    prompt->Clear();
    EXPECT_FALSE(lib.DeleteEsiFile(shipped));
    ASSERT_EQ(prompt->Records().size(), 1u);
    EXPECT_TRUE(prompt->Records()[0].text.contains(QStringLiteral("“shipped.xml”是随软件提供的设备描述文件，不能删除")))
        << prompt->Records()[0].text.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(Shipped()).filePath("shipped.xml")));
    prompt->Answer(IDOK);
    EXPECT_TRUE(lib.DeleteEsiFile(imported));
    EXPECT_FALSE(QFile::exists(target));
    // Deleting new.xml takes both of its devices from the library at once.
    EXPECT_EQ(lib.Library().size(), 1u);
}

TEST_F(EtherCATModels, ClockPageSelectsTheModeAndKeepsTheSyncSignalsConsistent)
{
    const QStringList modes{"FreeRun: Free run", "SM: SM-Synchron", "DC: DC-Synchron 0x0300", "DC: DC-Latch 0x0100"};
    EXPECT_EQ(CSlaveDcModel::ModeOfText(modes[3]), 0) << "DC without 0300";
    int modified = 0;
    // Called whenever the model changes the slave. The count later shows that showing the page
    // changes nothing and that selecting a mode does.
    const auto count = [&] { ++modified; };
    // Three modes: each selects its own text; two texts of one mode: the later one.
    for (const auto& [mode, index] : {std::pair{0, 3}, {2, 1}, {1, 2}}) {
        tagEtherCATSlave s;
        s.m_wDcMode = std::int16_t(mode);
        CSlaveDcModel m(s, modes, 125, count);
        m.Init();
        EXPECT_EQ(m.ModeIndex(), index) << mode;
        // The event can be set in mode 1 alone.
        EXPECT_EQ(m.EventEnabled(), mode == 1);
    }
    // Choice 3 halves the master cycle in whole numbers, so 125 gives 62, and choice 2 doubles it
    // to 250. A choice outside the list, like 7, gives the last argument, the cycle entered by
    // hand.
    EXPECT_EQ(CSlaveDcModel::CycleOfChoice(3, 125, 0), 62u);
    EXPECT_EQ(CSlaveDcModel::CycleOfChoice(2, 125, 0), 250u);
    EXPECT_EQ(CSlaveDcModel::CycleOfChoice(7, 125, 9), 9u);

    // DC with the event: Sync0 follows the master cycle /2.
    tagEtherCATSlave s;
    s.m_wDcMode = 1;
    s.m_wDcEventEnable = 1;
    s.m_wSync0Enable = 1;
    s.m_bySync0CycleSel = 3;
    s.m_dwSync0Shift = 10;
    // 0 means a cycle of the user's own, so Sync1 shows the stored 777 and not a multiple of 125.
    s.m_bySync1CycleSel = 0;
    s.m_dwSync1Cycle = 777;
    CSlaveDcModel m(s, modes, 125, count);
    m.Init();
    EXPECT_TRUE(m.SyncState(0).checked && m.SyncState(0).FactorEnabled() && !m.SyncState(0).CycleEnabled());
    EXPECT_EQ(m.SyncState(0).cycle, 62u);
    // The factor list starts with choice 1, so choice 3 stands at index 2; by the same shift,
    // SetFactor(1, 1) below stores choice 2 and gives 250.
    EXPECT_EQ(m.SyncState(0).factorIndex, 2);
    EXPECT_EQ(m.SyncState(0).shift, 10u);
    EXPECT_TRUE(m.SyncState(1).checkEnabled);
    EXPECT_FALSE(m.SyncState(1).checked || m.SyncState(1).groupEnabled);
    EXPECT_EQ(modified, 0) << "showing the page changes nothing";
    m.SetSyncEnabled(1, true);
    EXPECT_TRUE(m.SyncState(1).CycleEnabled());
    EXPECT_EQ(m.SyncState(1).cycle, 777u);
    m.SetUserDefined(1, false);   // the factor list had no choice yet: x1
    EXPECT_EQ(s.m_bySync1CycleSel, 1);
    EXPECT_EQ(m.SyncState(1).cycle, 125u);
    m.SetFactor(1, 1);
    EXPECT_EQ(s.m_dwSync1Cycle, 250u);

    // Event off: both Sync signals off and disabled.
    m.SetEvent(false);
    EXPECT_EQ(s.m_wDcEventEnable, 0);
    EXPECT_EQ(s.m_wSync0Enable, 0);
    EXPECT_EQ(s.m_wSync1Enable, 0);
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(m.SyncState(i).checkEnabled || m.SyncState(i).checked || m.SyncState(i).groupEnabled);

    // Back to DC turns the event and Sync0 on; another mode turns everything off again.
    m.SelectMode(0);
    m.SelectMode(2);
    EXPECT_EQ(s.m_wDcMode, 1);
    EXPECT_TRUE(m.EventChecked() && m.SyncState(0).checked);
    EXPECT_EQ(s.m_wSync0Enable, 1);
    m.SetSyncEnabled(1, true);
    // Set back to 0 so that the check at the end of this step counts the changes of SelectMode(1)
    // alone.
    modified = 0;
    m.SelectMode(1);
    EXPECT_EQ(s.m_wDcMode, 2);
    EXPECT_FALSE(m.EventEnabled() || m.EventChecked());
    EXPECT_EQ(s.m_wSync0Enable + s.m_wSync1Enable, 0);
    EXPECT_GT(modified, 0);

    // A description without modes: the list and the event are disabled.
    tagEtherCATSlave none;
    // The stored mode is 1, yet without texts to select from nothing is enabled and the index is
    // -1.
    none.m_wDcMode = 1;
    CSlaveDcModel n(none, {}, 1000, count);
    n.Init();
    EXPECT_FALSE(n.ModeEnabled() || n.EventEnabled());
    EXPECT_EQ(n.ModeIndex(), -1);
}

TEST_F(EtherCATModels, SlaveIdentityTexts)
{
    tagEtherCATSlave s;
    s.m_dwProductCode = 0xab1;
    s.m_dwRevisionNo = 0x10000;
    s.m_wProfileNo = 402;
    s.m_strEsiFile = "drives.xml";
    // Codes are shown with eight uppercase hexadecimal digits, so 0xab1 reads 0x00000AB1, while
    // the profile number stays decimal.
    const auto t = g_SlaveIdentityTexts(s);
    EXPECT_EQ(t[3], QStringLiteral("0x00000AB1"));
    EXPECT_EQ(t[4], QStringLiteral("0x00010000"));
    EXPECT_EQ(t[5], QStringLiteral("402"));
    EXPECT_EQ(t[6], QStringLiteral("drives.xml"));
}

TEST_F(EtherCATModels, MasterSettingsWriteOnlyAValidOk)
{
    master.m_nCycleTime = 3000;
    master.m_wSyncOffset = 20;
    master.m_arrSlave = {Named("A"), Named("B")};
    {
        CMotionMasterModel m(&master);
        EXPECT_EQ(m.CycleIndex(), 0) << "a time not in the table opens as 125";
        EXPECT_EQ(m.SlaveCount(), 2);
        EXPECT_EQ(m.SyncOffsetText(), QStringLiteral("20"));
        // A copy of the whole record, so that the comparison after the refused OK also covers the
        // enable flag and the cycle time, which were valid or untouched.
        const tagEtherCATMaster before = master;
        m.SetSyncOffsetText(QStringLiteral("70000"));
        m.SetEnabled(true);
        // The offset is checked before anything is written: 70000 does not fit the range up to
        // 65535, so the enable flag set just above is held back too.
        EXPECT_FALSE(m.OnOK());
        EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62828});
        EXPECT_EQ(prompt->Records()[0].text, QStringLiteral("同步偏移：请输入一个在0和65535之间的整数"));
        EXPECT_EQ(master, before) << "a refused OK leaves the record as it was";
        m.SetSyncOffsetText(QStringLiteral("65535"));
        EXPECT_TRUE(m.OnOK());
        // Nobody chose a cycle time, but OK writes the one shown: the 3000 that opened as 125 is
        // replaced.
        EXPECT_EQ(master.m_nCycleTime, 125);
        EXPECT_EQ(master.m_wSyncOffset, 65535);
        EXPECT_EQ(master.m_bEnable, 1);
    }
    CMotionMasterModel m(&master);
    // The last of the seven entries, which stands for 8000.
    m.SetCycleIndex(6);
    ASSERT_TRUE(m.OnOK());
    EXPECT_EQ(master.m_nCycleTime, 8000);
    EXPECT_EQ(CMotionMasterModel::CycleTexts().size(), 7);
}

}  // namespace

namespace {

TEST_F(EtherCATModels, FurtherAddDeviceDialogsListChooseAndImport)
{
    CAddSlaveModel fixed;
    EXPECT_EQ(CAddSlaveModel::RootText(), QStringLiteral("EtherCAT 设备"));
    EXPECT_FALSE(fixed.CanAdd());
    // true stands for a device, false for the root: the codes are filled for the one and empty for
    // the other.
    fixed.Select(true);
    EXPECT_EQ(fixed.Codes(), (std::array<QString, 3>{"1558", "0", "5"}));
    fixed.Select(false);
    EXPECT_EQ(fixed.Codes()[0], QString());

    // One description per vendor: the first file in search order.
    ASSERT_TRUE(QFile::copy(Fixture("modular.xml"), QDir(Shipped()).filePath("a.xml")));
    // The same vendor as a.xml. One description is kept per vendor and a.xml is found first, so
    // product 7 does not appear.
    Write(QDir(Shipped()).filePath("b.xml"), EsiOf(0xAB1, "Quillet Drives", {7}));
    Write(QDir(Shipped()).filePath("c.xml"), EsiOf(0x100, "Beta", {1, 2}));
    CAddDeviceModel m({User(), Shipped()}, User());
    EXPECT_EQ(CAddDeviceModel::ColumnTitles(), (QStringList{"名称", "厂商", "devID", "版本", "描述文件"}));
    EXPECT_EQ(m.VendorNames(), (QStringList{"Quillet Drives", "Beta"}));
    m.SelectVendor("Quillet Drives");
    ASSERT_EQ(m.Rows().size(), 1u);
    EXPECT_EQ(m.Rows()[0][4], QStringLiteral("a.xml"));
    int received = -1;
    m.onChosen = [&](int mode) { received = mode; };
    // Add(0) is refused with a message while Add(1) succeeds with a single row listed, so the
    // argument is not a row counted from 0.
    EXPECT_FALSE(m.Add(0));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{64243});
    ASSERT_TRUE(m.Add(1));
    EXPECT_EQ(m.ChosenKind(), CAddDeviceModel::emKindModularDevice);
    EXPECT_EQ(received, 1);
    m.SetListMode(CAddDeviceModel::emModules);
    const auto modules = m.Rows();
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_TRUE(modules[0][0].contains(u':'));
    // The second of the two modules, counted from 1 like the devices; ChosenId gives the same
    // number back.
    ASSERT_TRUE(m.Add(2));
    EXPECT_EQ(m.ChosenKind(), CAddDeviceModel::emKindModule);
    EXPECT_EQ(m.ChosenId(), 2);

    // An import replaces its vendor's description and becomes the current vendor.
    const QString source = m_dir.filePath("beta2.xml");
    Write(source, EsiOf(0x100, "Beta", {5, 6, 8}));
    ASSERT_TRUE(m.Import(source));
    EXPECT_TRUE(QFile::exists(QDir(User()).filePath("beta2.xml")));
    EXPECT_EQ(m.CurrentVendor(), QStringLiteral("Beta"));
    // Three devices and not five: the new file takes the place of c.xml, which held two devices of
    // the same vendor.
    EXPECT_EQ(m.Rows().size(), 3u);
    EXPECT_TRUE(m.Import(QDir(User()).filePath("beta2.xml"))) << "the folder's own file is read again";
    EXPECT_TRUE(QFile::exists(QDir(User()).filePath("beta2.xml")));
    prompt->Clear();
    EXPECT_FALSE(m.Import(Fixture("broken.xml")));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{62862});

    // Insert modes: which radios are offered; 255 offers nothing and empties the list.
    using R = std::array<bool, 4>;
    for (const auto& [mode, radios] : {std::pair{0, R{true, false, false, false}}, {1, R{true, true, false, false}},
                                       {2, R{false, false, true, false}}, {255, R{false, false, false, false}}}) {
        m.SetInsertMode(mode, CAddDeviceModel::emDevices, 0xAB1);
        EXPECT_EQ(m.RadiosEnabled(), radios) << mode;
        EXPECT_EQ(m.CanAdd(), mode != 255);
    }
    // Still in mode 255 from the last round of the loop, although the vendor given there has a
    // description.
    EXPECT_TRUE(m.Rows().empty());
}

}  // namespace
