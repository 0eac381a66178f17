/*
 * Tests the CANopen network model, the layout of its drawing and the EDS library model, without
 * any window. The fixture writes small generated EDS files into a temporary user folder and
 * shipped folder, and hands both folders to the models under test. A recording host stands in for
 * the user: it keeps messages and questions, and answers every question with a preset value.
 * Network tests load a CanopenData, edit through the model and check registers, node ids and the
 * modified flag, while the layout test calls plain functions with fixed sizes. Throughout, device
 * 0 means no selection, 1 is the master and slave i of the list is device i + 2.
 */
#include "config/canopen/library/canopenlibmodel.h"
#include "config/canopen/network/canopenlayout.h"
#include "config/canopen/network/canopennetmodel.h"
#include "extlib/fieldbus/canopeneds.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Filled by position, so the order of the fields matters: {"Test Vendor", "IO", 0x10, 0x30, 1,
// "NXIO"} sets vendor, code and revision before the picture name. An empty {} gives the default
// drive with identity 0x10, 0x20, 1.
struct EdsSpec {
    const char* vendorName = "Test Vendor";
    const char* product = "Drive";
    std::uint32_t vendor = 0x10, code = 0x20, rev = 1;
    const char* bmp = "J6";
};

// A small device: one receive PDO of 16 bits and one transmit PDO of 32 bits.
QByteArray EdsText(const EdsSpec& s)
{
    // Wrapping the vendor name in a QByteArray makes the whole chain a byte array concatenation;
    // two plain char pointers could not be added.
    QByteArray t = "[DeviceInfo]\nVendorName=" + QByteArray(s.vendorName) + "\nProductName=" + s.product + "\nBmpType=" + s.bmp +
                   "\n[1000]\nParameterName=Device type\nDataType=0x0007\nAccessType=ro\nDefaultValue=0x00020192\n";
    // With all three numbers 0 the identity entries are left out altogether, which is how the
    // import test makes a file without an identity. Otherwise they are written in decimal, so
    // vendor 0x10 appears as 16.
    if (s.vendor || s.code || s.rev)
        t += "[1018sub1]\nParameterName=Vendor ID\nDataType=0x0007\nDefaultValue=" + QByteArray::number(s.vendor) +
             "\n[1018sub2]\nParameterName=Product code\nDataType=0x0007\nDefaultValue=" + QByteArray::number(s.code) +
             "\n[1018sub3]\nParameterName=Revision number\nDataType=0x0007\nDefaultValue=" + QByteArray::number(s.rev) + "\n";
    // The low byte of a mapping value is the length in bits: 0x60400010 maps object 6040 with 0x10
    // = 16 bits, one register, and 0x60640020 maps 6064 with 32 bits, two registers. The register
    // numbers expected by the paste test rest on these two lengths.
    t += "[OptionalObjects]\nSupportedObjects=4\n1=0x1400\n2=0x1600\n3=0x1800\n4=0x1A00\n"
         "[1400sub1]\nDefaultValue=$NODEID+0x200\n[1600sub0]\nDataType=0x0005\nDefaultValue=1\n[1600sub1]\nDefaultValue=0x60400010\n"
         "[1800sub1]\nDefaultValue=$NODEID+0x180\n[1A00sub0]\nDataType=0x0005\nDefaultValue=1\n[1A00sub1]\nDefaultValue=0x60640020\n"
         "[6040]\nParameterName=Controlword\nDataType=0x0006\nAccessType=rww\nDefaultValue=0\n"
         "[6064]\nParameterName=Position actual value\nDataType=0x0004\nAccessType=ro\nDefaultValue=0\n";
    return t;
}

// The assertion needs a function returning void, and when it fails it leaves only this helper; the
// calling test runs on. The file is closed when f goes out of scope, so its bytes can be read as
// soon as the call returns.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// One object serves both the network and the library model. Both Message overloads fill the same
// list, so a test counts messages without caring which interface sent them.
struct Host : ICanopenNetHost, ICanopenLibHost {
    void Message(const QString& text, bool) override { messages << text; }
    void Message(const QString& text) override { messages << text; }
    bool Ask(const QString& text) override
    {
        questions << text;
        return answer;
    }
    QStringList messages, questions;
    // Questions are accepted unless a test sets this to false first; it keeps its value until
    // changed again.
    bool answer = true;
};

// Each test gets a new fixture object and so its own folders, which the QTemporaryDir removes
// afterwards; files written by one test are never seen by another.
class CanopenNetwork : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The string tables must be in place before a model produces text. Language 2052 is
        // simplified Chinese, and the unload test compares a message in that language word for
        // word.
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        ASSERT_TRUE(QDir().mkpath(User()));
        ASSERT_TRUE(QDir().mkpath(Shipped()));
        // The two shipped files differ in product code, 0x20 against 0x30, so they count as two
        // devices although vendor and revision agree.
        WriteFile(Shipped() + "/drive.eds", EdsText({}));
        WriteFile(Shipped() + "/io.eds", EdsText({"Test Vendor", "IO", 0x10, 0x30, 1, "NXIO"}));
    }
    QString User() const { return m_dir.filePath(QStringLiteral("user")); }
    QString Shipped() const { return m_dir.filePath(QStringLiteral("config")); }
    // The user folder comes first and the shipped one second. The import test expects new files in
    // the first, and a device found there to hide the same device in the second.
    QStringList Folders() const { return {User(), Shipped()}; }
    // Both ends are inclusive: (202, 203) is two registers and (101, 101) is one. The values are
    // widened to int so that they compare with std::make_pair of plain literals.
    static std::pair<int, int> Regs(const tagCanPdo& p) { return {p.wFirstReg, p.wLastReg}; }

    QTemporaryDir m_dir;
    Host host;
};

TEST_F(CanopenNetwork, AddingAndPastingSlaves)
{
    CCanopenNetModel doc(host, Folders());
    CanopenData stored;
    stored.m_wRpdoStart = 100;
    stored.m_wTpdoStart = 200;
    ASSERT_TRUE(doc.Load(stored, QStringLiteral("NX60")));
    // Loading fills in the master's name, yet that alone must not mark the document as modified.
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.Data().m_strMasterName, QStringLiteral("NX60"));

    ASSERT_TRUE(doc.AddSlaveFromEds(QStringLiteral("drive.eds")));
    ASSERT_TRUE(doc.AddSlaveFromEds(QStringLiteral("io.eds")));
    EXPECT_TRUE(doc.IsModified());
    // Two slaves were added, so the newest one is device 3 and is selected.
    EXPECT_EQ(doc.Selection(), 3);
    // Taking the scroll request also clears it, hence true once and then false.
    EXPECT_TRUE(doc.TakeScrollRequest());
    EXPECT_FALSE(doc.TakeScrollRequest());
    // This reference is good only until the slave list grows; the push_back below may move the
    // elements, so io must not be used after it.
    const tagCanSlave& io = doc.Data().m_slaves[1];
    EXPECT_EQ(io.byNodeId, 3);
    EXPECT_EQ(io.nPicture, 2u);
    // The first drive holds receive register 100 and transmit registers 200 to 201, so this slave
    // starts at 101 and 202.
    EXPECT_EQ(Regs(io.listRxPdo[0]), std::make_pair(101, 101));
    EXPECT_EQ(Regs(io.listTxPdo[0]), std::make_pair(202, 203));
    EXPECT_FALSE(io.arrSdo.empty());

    // Ids 1, 2, 3 and 5 are taken: the pasted copy gets 4, its COB-IDs and registers behind every
    // assigned one.
    doc.EditData().m_slaves.push_back(doc.Data().m_slaves[0]);
    // Only the node id is changed. The duplicate keeps registers 100 and 200 to 201, so the
    // highest ones in use are still 101 and 203 from the IO slave.
    doc.EditData().m_slaves.back().byNodeId = 5;
    doc.Select(2);
    doc.Copy();
    EXPECT_EQ(doc.CopySource(), 2);
    // Clearing the selection shows that Paste works from the remembered copy source and not from
    // what is selected.
    doc.Select(0);
    doc.Paste();
    const tagCanSlave& copy = doc.Data().m_slaves.back();
    EXPECT_EQ(copy.byNodeId, 4);
    // Both ids are a base plus the new node id 4: 0x80 + 4 = 0x84 here, and 0x200 + 4 = 0x204 from
    // the $NODEID formula in the EDS.
    EXPECT_EQ(copy.dwEmcyCobId, 0x84u);
    EXPECT_EQ(copy.listRxPdo[0].dwCobId, 0x204u);
    // One past the highest receive register 101 gives 102; one past the highest transmit register
    // 203 gives 204, and 32 bits reach to 205.
    EXPECT_EQ(Regs(copy.listRxPdo[0]), std::make_pair(102, 102));
    EXPECT_EQ(Regs(copy.listTxPdo[0]), std::make_pair(204, 205));
    EXPECT_EQ(doc.Selection(), 5);

    // Automatic assignment off: the copy is not configured and its registers are 0.
    doc.EditData().m_bAutoAssign = FALSE;
    // PasteSlave takes the device number directly. It lengthens the list, so the reference named
    // copy is not used from here on and the new slave is fetched with back().
    ASSERT_TRUE(doc.PasteSlave(2));
    EXPECT_FALSE(doc.Data().m_slaves.back().bConfigured);
    EXPECT_EQ(Regs(doc.Data().m_slaves.back().listTxPdo[0]), std::make_pair(0, 0));

    // Deleting the copy source clears it and the selection.
    doc.DeleteSlave(2);
    EXPECT_EQ(doc.CopySource(), -1);
    EXPECT_EQ(doc.Selection(), 0);
    // The device count includes the master: five slaves less the deleted one, plus the master,
    // make 5.
    EXPECT_EQ(doc.Data().GetDeviceNum(), 5);

    // A missing file and a full network change nothing.
    EXPECT_FALSE(doc.AddSlaveFromEds(QStringLiteral("gone.eds")));
    EXPECT_TRUE(host.messages.last().contains(QStringLiteral("gone.eds")));
    while (doc.Data().GetDeviceNum() < canopen::kMaxDevices)
        doc.EditData().m_slaves.push_back(doc.Data().m_slaves[0]);
    // Earlier messages are dropped so that the count of 2 below stands for exactly one message
    // from each refused call.
    host.messages.clear();
    EXPECT_FALSE(doc.AddSlaveFromEds(QStringLiteral("drive.eds")));
    EXPECT_FALSE(doc.PasteSlave(2));
    EXPECT_EQ(host.messages.size(), 2);
    EXPECT_EQ(doc.Data().GetDeviceNum(), canopen::kMaxDevices);
}

TEST_F(CanopenNetwork, SlavesWhoseEdsIsGoneAreBoundAgainByIdentity)
{
    CanopenData stored;
    tagCanSlave a;
    // Three slaves with one vendor and revision: a and c carry the identity of the shipped
    // drive.eds, while b has product code 0x99, which no file in the two folders has.
    a.byNodeId = 2;
    a.strEdsFile = QStringLiteral("old-drive.eds");   // deleted; drive.eds is the same device
    a.strDeviceName = QStringLiteral("Old name");
    a.dwVendorId = 0x10;
    a.dwProductCode = 0x20;
    a.dwRevision = 1;
    tagCanSlave b = a;
    b.byNodeId = 3;
    b.dwProductCode = 0x99;                          // no file describes it
    tagCanSlave c = a;
    c.byNodeId = 4;
    // From either folder this path leads to the real shipped drive.eds, so simply opening it would
    // work. The test expects the plain name drive.eds after loading.
    c.strEdsFile = QStringLiteral("../config/drive.eds");   // a stored name never leaves the folder
    {
        // At this point stored has no slaves, so the inner document holds b alone. Loading changes
        // its name, picture and file, and the modified flag still has to stay false.
        CanopenData onlyB = stored;
        onlyB.m_slaves = {b};
        CCanopenNetModel doc(host, Folders());
        ASSERT_TRUE(doc.Load(onlyB, QStringLiteral("NX60")));
        EXPECT_FALSE(doc.IsModified()) << "an unknown device alone does not mark the document";
        EXPECT_EQ(doc.Data().m_slaves[0].strDeviceName, QStringLiteral("Unknown"));
        EXPECT_EQ(doc.Data().m_slaves[0].nPicture, canopen::kNoPicture);
        EXPECT_TRUE(doc.Data().m_slaves[0].strEdsFile.isEmpty());
    }
    stored.m_slaves = {a, b, c};
    CCanopenNetModel doc(host, Folders());
    ASSERT_TRUE(doc.Load(stored, QStringLiteral("NX60")));
    EXPECT_TRUE(doc.IsModified());
    // Positions 0 and 2 are a and c, the two that get their file back; their changed data is what
    // marks this document as modified.
    for (int i : {0, 2}) {
        EXPECT_EQ(doc.Data().m_slaves[size_t(i)].strEdsFile, QStringLiteral("drive.eds"));
        EXPECT_EQ(doc.Data().m_slaves[size_t(i)].strDeviceName, QStringLiteral("Drive"));
        EXPECT_EQ(doc.Data().m_slaves[size_t(i)].nPicture, 1u);
    }
    // The views draw and list the unknown slave by that name.
    EXPECT_EQ(doc.Devices()[2].strName, QStringLiteral("Unknown"));
    const auto items = doc.TreeItems();
    // Two heading rows come first, with nData -1 and 0, then the master and the three slaves: 2 +
    // 1 + 3 = 6. The slave at list position 1 is therefore items[4].
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].nData, -1);
    EXPECT_EQ(items[1].nData, 0);
    EXPECT_TRUE(items[2].strText.startsWith(QStringLiteral("(1)")));
    EXPECT_TRUE(items[2].strText.endsWith(QStringLiteral(" NX60")));
    EXPECT_EQ(items[4].strText, QStringLiteral("(3) Unknown"));
    EXPECT_EQ(items[4].nParent, 1);

    // Copying the unknown slave names what is missing and sets no copy source.
    host.messages.clear();
    // Device 3 is list position 1, the unknown slave; that its node id is 3 too is a coincidence
    // of this data.
    doc.Select(3);
    doc.Copy();
    EXPECT_EQ(doc.CopySource(), -1);
    ASSERT_EQ(host.messages.size(), 1);
    EXPECT_TRUE(host.messages[0].contains(QStringLiteral("Slave id: 3\r\nVendor id: 0x00000010\r\nProduct code: 0x00000099")));

    // More devices than the views hold are refused.
    CanopenData many;
    // The master counts as a device, so kMaxDevices slaves are one device too many.
    many.m_slaves.resize(canopen::kMaxDevices);
    EXPECT_FALSE(doc.Load(many, QStringLiteral("NX60")));
}

TEST_F(CanopenNetwork, SaveRefusesRegistersUsedTwice)
{
    // Builds a PDO covering first to last, both included. The single mapping entry stays at its
    // defaults, because these cases only tell a mapped PDO from an unmapped one.
    const auto pdo = [](std::uint16_t comm, int first, int last, bool mapped) {
        tagCanPdo p;
        p.wCommIndex = comm;
        p.wFirstReg = std::uint16_t(first);
        p.wLastReg = std::uint16_t(last);
        if (mapped)
            p.arrMapping.resize(1);
        return p;
    };
    // All PDOs of a case belong to the slave with node id 2. When two ranges meet, the message is
    // expected to name the PDO listed later and the first register they share: 100 to 101 against
    // 101 gives PDO 1800 and D101.
    struct Case {
        const char* name;
        std::vector<tagCanPdo> rx, tx;
        const char* refused;   // the message's tail, or null when the save goes through
    } cases[] = {
        {"the monitoring registers", {pdo(0x1400, 7803, 7804, true)}, {}, "Slave id: 2\r\nPDO index: 1400\r\nRepeat address: D7803"},
        {"receive against transmit", {pdo(0x1400, 100, 101, true)}, {pdo(0x1800, 101, 101, true)}, "PDO index: 1800\r\nRepeat address: D101"},
        {"two PDOs at register 0", {pdo(0x1400, 0, 0, true), pdo(0x1401, 0, 0, true)}, {}, "PDO index: 1401\r\nRepeat address: D0"},
        {"a PDO without mapping", {pdo(0x1400, 7800, 7800, false), pdo(0x1401, 100, 100, true)}, {pdo(0x1800, 100, 100, false)}, nullptr},
        {"a slave's state at the start + its node id", {pdo(0x1400, 7804, 7805, true)}, {}, "Slave id: 2\r\nPDO index: 1400\r\nRepeat address: D7804"},
        {"next to the monitoring registers", {pdo(0x1400, 7805, 7806, true)}, {}, nullptr},
        {"no node 1, so no state at D7801", {pdo(0x1400, 7801, 7801, true)}, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanopenData stored;
        stored.m_bNodeMonitoring = TRUE;
        // A node's state register is this start plus its node id. The ids 2, 3 and 4 set below
        // occupy D7802 to D7804, so a PDO on D7801 or D7805 is free to be saved while D7803 and
        // D7804 collide.
        stored.m_wMonitorStart = 7800;
        stored.m_slaves.resize(3);
        for (int i = 0; i < 3; ++i)
            stored.m_slaves[size_t(i)].byNodeId = std::uint8_t(i + 2);
        stored.m_slaves[0].listRxPdo = c.rx;
        stored.m_slaves[0].listTxPdo = c.tx;
        CCanopenNetModel doc(host, Folders());
        // Loading accepts overlapping registers; the check belongs to Save.
        ASSERT_TRUE(doc.Load(stored, QStringLiteral("NX60")));
        // Marked by hand so that both outcomes show: a successful save clears the flag and a
        // refused one leaves it set.
        doc.SetModified(true);
        CanopenData target;
        // A marker value: if it survives a refused save, the target's name was not overwritten
        // before the check failed.
        target.m_strMasterName = QStringLiteral("untouched");
        host.messages.clear();
        const bool saved = doc.Save(target);
        EXPECT_EQ(saved, c.refused == nullptr);
        if (c.refused) {
            ASSERT_EQ(host.messages.size(), 1);
            EXPECT_TRUE(host.messages[0].endsWith(QString::fromLatin1(c.refused))) << host.messages[0].toStdString();
            EXPECT_EQ(target.m_strMasterName, QStringLiteral("untouched"));
            EXPECT_TRUE(doc.IsModified());
        } else {
            EXPECT_TRUE(target == doc.Data());
            EXPECT_FALSE(doc.IsModified());
        }
    }
}

TEST_F(CanopenNetwork, MenuStatesFollowSelectionAndCopySource)
{
    CanopenData stored;
    stored.m_slaves.resize(1);
    stored.m_slaves[0].byNodeId = 2;
    // The slave needs an EDS file that exists, because copying a slave of an unknown device is
    // refused and the cases with a copy source would never get one.
    stored.m_slaves[0].strEdsFile = QStringLiteral("drive.eds");
    stored.m_slaves[0].strDeviceName = QStringLiteral("Drive");
    CCanopenNetModel doc(host, Folders());
    ASSERT_TRUE(doc.Load(stored, QStringLiteral("NX60")));
    struct Case {
        // Selection 0 is nothing, 1 the master and 2 the only slave; a copy source of -1 means
        // none. Paste needs a source and is off on the master even with one, as the row {1, 2}
        // shows.
        int selection, copySource;
        bool settings, copy, del, paste;
    } cases[] = {
        {0, -1, false, false, false, false}, {0, 2, false, false, false, true}, {1, 2, true, false, false, false},
        {2, -1, true, true, true, false},    {2, 2, true, true, true, true},
    };
    for (const Case& c : cases) {
        // Gives each row its own number in a failure report: selection 2 with source -1 prints 19,
        // and with source 2 it prints 22.
        SCOPED_TRACE(c.selection * 10 + c.copySource);
        doc.Select(c.selection);
        // All rows share one document, so a source left by the previous row has to go first.
        doc.ClearCopySource();
        if (c.copySource > 0) {
            // Copy works on the current selection, so the source is selected for the copy and the
            // row's own selection is put back afterwards.
            doc.Select(c.copySource);
            doc.Copy();
            doc.Select(c.selection);
        }
        const CCanopenNetModel::MenuState m = doc.Menu();
        EXPECT_EQ(m.settings, c.settings);
        EXPECT_EQ(m.copy, c.copy);
        EXPECT_EQ(m.del, c.del);
        EXPECT_EQ(m.paste, c.paste);
    }
}

TEST(CanopenLayout, RowsBusAndHits)
{
    const auto layout = [](int width, int slaves) {
        // One entry more than there are slaves, since index 0 is the master.
        std::vector<QSize> pics(size_t(slaves + 1), QSize(40, 60));
        std::vector<int> texts(size_t(slaves + 1), 30);
        return g_LayoutCanopenNetwork(QSize(width, 300), pics, texts);
    };
    // 450 wide: two slaves a row, five slaves in rows at 300, 500 and 700; the bus at 200, 400, 600
    // with its connectors at the right end, then the left.
    const tagCanopenLayout l = layout(450, 5);
    EXPECT_EQ(l.nPerRow, 2);
    // Five slaves at two a row need three rows, and the count leaves out the first: 3 - 1 = 2.
    // With the master's row that makes four rows of 200, the canvas height of 800.
    EXPECT_EQ(l.nExtraRows, 2);
    EXPECT_EQ(l.canvas, QSize(450, 800));
    EXPECT_EQ(l.scroll, QSize(400, 800));
    // The master comes first, then the slaves row by row from left to right; drops and rects use
    // the same index.
    const std::vector<QPoint> centres = {{100, 100}, {100, 300}, {300, 300}, {100, 500}, {300, 500}, {100, 700}};
    EXPECT_EQ(l.centres, centres);
    // The order counts in this comparison: after the first line, each bus line is followed by the
    // connector that joins it to the one above. The lines run from 20 to 450 - 20 = 430.
    const std::vector<QLine> bus = {{20, 200, 430, 200}, {20, 400, 430, 400}, {430, 200, 430, 400}, {20, 600, 430, 600}, {20, 400, 20, 600}};
    EXPECT_EQ(l.bus, bus);
    // A picture 60 high around y 100 ends at 130, where the master's line starts down to the bus
    // at 200. The last slave, centred at 700, starts at its top edge 670 and goes up to 600.
    EXPECT_EQ(l.drops[0], QLine(100, 130, 100, 200));
    EXPECT_EQ(l.drops[5], QLine(100, 670, 100, 600));
    // Half the wider of picture and text plus 10 on each side: 40 / 2 + 10 = 30, so x runs from 70
    // to 130. Built from two points, a QRect includes both corners, which is why (130, 150) hits
    // below and (131, 150) does not.
    EXPECT_EQ(l.rects[0], QRect(QPoint(70, 50), QPoint(130, 150)));

    struct Hit {
        QPoint at;
        // Counted from 1 as in the model's selection, so the rectangle at index 4 is device 5; 0
        // means that the point hits no device.
        int device;
    } hits[] = {{{100, 100}, 1}, {{70, 50}, 1}, {{130, 150}, 1}, {{131, 150}, 0}, {{300, 500}, 5}, {{200, 400}, 0}, {{100, 720}, 6}};
    for (const Hit& h : hits)
        EXPECT_EQ(g_HitCanopenDevice(l, h.at), h.device) << h.at.x() << "," << h.at.y();
    // The expected offsets equal the device's centre height less 300: 500 gives 200 and 700 gives
    // 400. Device 1, centred at 100, stays at 0 instead of going negative.
    EXPECT_EQ(g_CanopenScrollFor(l, 1), 0);
    EXPECT_EQ(g_CanopenScrollFor(l, 5), 200);
    EXPECT_EQ(g_CanopenScrollFor(l, 6), 400);

    // 180 or less: one slave a row, the bus ends at 180.
    const tagCanopenLayout narrow = layout(180, 2);
    EXPECT_EQ(narrow.nPerRow, 1);
    EXPECT_EQ(narrow.centres[2], QPoint(100, 500));
    // Taking 20 off the width, as in the wide case, would end the bus at 160; 180 is the least it
    // may be.
    EXPECT_EQ(narrow.bus.front(), QLine(20, 200, 180, 200));
    // Two bus lines and the one connector between them.
    EXPECT_EQ(narrow.bus.size(), 3u);
    // A master alone: no extra row (-1 when one slave a row), the canvas at least the client.
    EXPECT_EQ(layout(450, 0).nExtraRows, 0);
    EXPECT_EQ(layout(150, 0).nExtraRows, -1);
    EXPECT_EQ(layout(150, 0).canvas, QSize(150, 300));
    EXPECT_EQ(layout(150, 0).bus.size(), 1u);
    // A name wider than its picture widens the rectangle.
    const tagCanopenLayout wide = g_LayoutCanopenNetwork(QSize(450, 300), {QSize(40, 60)}, {100});
    EXPECT_EQ(wide.rects[0], QRect(QPoint(40, 50), QPoint(160, 150)));
}

class CanopenLibrary : public CanopenNetwork {
protected:
    // Flattens the two levels into lines, so that one list comparison covers grouping, order and
    // icons together. Devices are indented by two spaces and carry their icon number in brackets.
    static QStringList Tree(const CCanopenLibModel::Item& root)
    {
        QStringList out;
        for (const auto& g : root.children) {
            out << g.strText;
            for (const auto& d : g.children)
                out << QStringLiteral("  %1 [%2]").arg(d.strText).arg(d.nIcon);
        }
        return out;
    }
};

TEST_F(CanopenLibrary, GroupsByVendor)
{
    // The file names run against the expected result: a-other.eds sorts first by name, but its
    // vendor comes second in the tree. The other two files spell one vendor with and without a
    // trailing ltd. and must share a group under the shortened name.
    WriteFile(Shipped() + "/a-other.eds", EdsText({"Other Works, Ltd.", "Valve", 0x40, 1, 1, "VFD"}));
    WriteFile(Shipped() + "/z-maker.eds", EdsText({"morvane electronic co., ltd.", "J6 Drive", 0x50, 1, 1, "J6"}));
    WriteFile(Shipped() + "/m-maker.eds", EdsText({"morvane electronic co.", "IO Block", 0x50, 2, 1, "nxio"}));
    CEdsLibrary lib(Folders());
    CCanopenLibModel model(host, lib);
    EXPECT_EQ(Tree(model.Root()), QStringList({"morvane", "  IO Block [3]", "  J6 Drive [3]", "Other Works", "  Valve [1]",
                                               "Test Vendor", "  Drive [3]", "  IO [2]"}));
    // The numbers tell the kinds of row apart: 0 is the root, 1 a vendor group, and 2 or more a
    // file, which FileOf turns back into its name. The menu is chosen from the same number.
    EXPECT_EQ(model.Root().nData, 0);
    EXPECT_EQ(model.Root().children[0].nData, 1);
    const int drive = model.Root().children[2].children[0].nData;
    EXPECT_EQ(model.FileOf(drive), QStringLiteral("drive.eds"));
    EXPECT_TRUE(model.FileOf(0).isEmpty());
    EXPECT_TRUE(model.FileOf(1).isEmpty());
    EXPECT_TRUE(CCanopenLibModel::Menu(0).import && !CCanopenLibModel::Menu(0).unload);
    EXPECT_TRUE(!CCanopenLibModel::Menu(1).import && !CCanopenLibModel::Menu(1).unload);
    EXPECT_TRUE(!CCanopenLibModel::Menu(2).import && CCanopenLibModel::Menu(2).unload);

    // A folder without EDS files shows the root alone.
    QTemporaryDir empty;
    CEdsLibrary none({empty.path()});
    EXPECT_TRUE(CCanopenLibModel(host, none).Root().children.empty());
}

TEST_F(CanopenLibrary, ImportReplacesOnlyTheSameDevice)
{
    CEdsLibrary lib(Folders());
    CCanopenLibModel model(host, lib);
    QTemporaryDir outside;
    // Writes the file outside both library folders, so an import really has to copy it.
    const auto source = [&](const char* name, const EdsSpec& s) {
        const QString path = outside.filePath(QString::fromLatin1(name));
        WriteFile(path, EdsText(s));
        return path;
    };

    // A new device under a new name: copied without a question.
    EXPECT_TRUE(model.Import(source("valve.eds", {"Test Vendor", "Valve", 0x10, 0x77, 1, "J6"})));
    EXPECT_TRUE(host.questions.isEmpty());
    EXPECT_TRUE(QFile::exists(User() + "/valve.eds"));

    // The same device under another name replaces it after the question, which names it.
    const QString v2 = source("valve-v2.eds", {"Test Vendor", "Valve 2", 0x10, 0x77, 1, "J6"});
    // Declined first, then accepted with the same file. The second attempt can only ask again if
    // the first left the old file in place, and so two questions are expected in all.
    host.answer = false;
    EXPECT_FALSE(model.Import(v2));
    EXPECT_TRUE(QFile::exists(User() + "/valve.eds"));
    host.answer = true;
    EXPECT_TRUE(model.Import(v2));
    ASSERT_EQ(host.questions.size(), 2);
    EXPECT_TRUE(host.questions[1].contains(QStringLiteral("valve.eds")));
    EXPECT_FALSE(QFile::exists(User() + "/valve.eds"));
    EXPECT_TRUE(QFile::exists(User() + "/valve-v2.eds"));

    // A file without identity entries is no other file's device: nothing is deleted, not even a
    // non-EDS file beside it.
    WriteFile(User() + "/FaultCode.cfg", "[FaultCode]\n1=x\n");
    // Neither this file nor blank2.eds has identity entries. Were missing numbers compared as 0,
    // 0, 0, the two would pass for one device and the import would replace this file.
    WriteFile(User() + "/blank.eds", EdsText({"Test Vendor", "Blank", 0, 0, 0, "J6"}));
    host.questions.clear();
    EXPECT_TRUE(model.Import(source("blank2.eds", {"Test Vendor", "Blank 2", 0, 0, 0, "J6"})));
    EXPECT_TRUE(host.questions.isEmpty());
    for (const char* kept : {"FaultCode.cfg", "blank.eds", "blank2.eds", "valve-v2.eds"})
        EXPECT_TRUE(QFile::exists(User() + "/" + kept)) << kept;

    // The folder's own file is kept where it is.
    EXPECT_FALSE(model.Import(User() + "/valve-v2.eds"));
    // Source and target are the same file here, so deleting the old file before copying would lose
    // it.
    EXPECT_TRUE(QFile::exists(User() + "/valve-v2.eds"));

    // A shipped device imported again lands in the user's folder and hides the shipped file, which
    // stays, only after a question that names the shipped file; a file that is no EDS is refused.
    const QString driveNew = source("drive-new.eds", {"Test Vendor", "Drive new", 0x10, 0x20, 1, "J6"});
    host.questions.clear();
    host.answer = false;
    EXPECT_FALSE(model.Import(driveNew));
    ASSERT_EQ(host.questions.size(), 1);
    EXPECT_TRUE(host.questions[0].contains(QDir::toNativeSeparators(Shipped() + "/drive.eds"))) << host.questions[0].toStdString();
    EXPECT_FALSE(QFile::exists(User() + "/drive-new.eds"));
    // The test and the model share this library object, so looking up the identity shows which
    // file stands for the device: still the shipped one after the refusal, the imported one after
    // consent.
    EXPECT_EQ(lib.FindIdentity({0x10, 0x20, 1})->strName, QStringLiteral("drive.eds"));
    host.answer = true;
    EXPECT_TRUE(model.Import(driveNew));
    EXPECT_TRUE(QFile::exists(Shipped() + "/drive.eds"));
    EXPECT_EQ(lib.FindIdentity({0x10, 0x20, 1})->strName, QStringLiteral("drive-new.eds"));
    const QString bad = outside.filePath(QStringLiteral("bad.eds"));
    // The value alone is one byte over the limit for a line, so the line is too long whatever its
    // key adds.
    WriteFile(bad, "[DeviceInfo]\nProductName=" + QByteArray(eds::kMaxLineBytes + 1, 'x') + "\n");
    host.messages.clear();
    EXPECT_FALSE(model.Import(bad));
    EXPECT_EQ(host.messages.size(), 1);
    EXPECT_FALSE(QFile::exists(User() + "/bad.eds"));
}

TEST_F(CanopenLibrary, UnloadDeletesOnlyTheUsersFiles)
{
    WriteFile(User() + "/mine.eds", EdsText({"Mine", "Mine", 0x60, 1, 1, "J6"}));
    CEdsLibrary lib(Folders());
    CCanopenLibModel model(host, lib);
    // Finds a row's number by file name, starting at 2 because 0 and 1 are the root and the vendor
    // groups. It is asked anew for each call, since the list changes when a file is unloaded; -1
    // means the name is not listed.
    const auto dataOf = [&](const QString& name) {
        for (int i = 2; i < model.FileNames().size(); ++i)
            if (model.FileNames()[i] == name)
                return i;
        return -1;
    };
    host.answer = false;
    EXPECT_FALSE(model.Unload(dataOf("mine.eds")));
    EXPECT_TRUE(QFile::exists(User() + "/mine.eds"));
    host.answer = true;
    EXPECT_TRUE(model.Unload(dataOf("mine.eds")));
    EXPECT_FALSE(QFile::exists(User() + "/mine.eds"));
    EXPECT_EQ(dataOf("mine.eds"), -1);
    // A shipped file stays: the user is told why, before any question.
    host.messages.clear();
    host.questions.clear();
    EXPECT_FALSE(model.Unload(dataOf("drive.eds")));
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("drive.eds 随软件提供，不能删除；只能删除导入的 EDS 文件。")});
    EXPECT_TRUE(host.questions.isEmpty());
    EXPECT_TRUE(QFile::exists(Shipped() + "/drive.eds"));
}

}  // namespace
