// The D registers of two fieldbuses of one NX60: an EtherCAT slave whose I/O is mapped to D200,
// D210 and D211, and a CANopen node added from the device library with a double-click, whose
// transmit PDOs would start at D200. The node's PDO page shows registers the EtherCAT slave does
// not map, and in nxsim (downloaded, running) the slave's input reaches D210. A configuration
// stored with the two overlapping compiles with a warning in the output pane that names the
// registers and both owners.
#include "app/panes/outputbar.h"
#include "app/panes/outputlist.h"
#include "config/canopen/network/canopendocs.h"
#include "config/canopen/slave/canopenslavedlg.h"
#include "extlib/fieldbus/canopeneds.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/fieldbus/edslibrary.h"
#include "platform/testing/testpaths.h"
#include "quillet/tests/canopenfixture.h"
#include "sim/tests/linkvalues.h"
#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

tagStartParam Mapped(std::uint16_t index, std::uint8_t sub, std::uint8_t bits, std::uint16_t d)
{
    tagStartParam e;
    e.m_wIndex = index;
    e.m_bySubIndex = sub;
    e.m_byBitLen = bits;
    e.m_wMapType = emMapD;
    e.m_wMapNo = d;
    e.m_strName = QStringLiteral("Channel %1").arg(sub);
    e.m_strDataType = bits == 32 ? QStringLiteral("DINT") : QStringLiteral("UINT");
    return e;
}

struct FieldbusRegisters : quillettest::CanopenProjectFixture {
    // A new NX60 project: the EtherCAT master with slave 1 (outputs to D200, a 32-bit input to
    // D210-D211), the CAN port the master of an empty network, e35.eds in the user's EDS folder.
    void SetUpProject()
    {
        ASSERT_NO_FATAL_FAILURE(NewCanopenProject("NX60"));
        tagSysBlockInfo* info = app->GetDataManageCenter()->GetSysBlockInfoPtr();
        ASSERT_TRUE(info);
        tagEtherCATMaster& master = info->m_ethercat;
        master.m_bEnable = 1;
        tagEtherCATSlave block;
        block.m_strName = QStringLiteral("QB-16 Digital Block");
        block.m_strNodeName = QStringLiteral("QB16");
        block.m_dwVendorId = 0xAB1;
        block.m_dwProductCode = 0x2002;
        tagGroupPDO out, in;
        out.m_wIndex = 0x1600;
        out.m_bAssigned = 1;
        out.m_wSm = 2;
        out.m_listEntry = {Mapped(0x7000, 1, 16, 200)};
        in.m_wIndex = 0x1A00;
        in.m_bAssigned = 1;
        in.m_wSm = 3;
        in.m_listEntry = {Mapped(0x6000, 1, 32, 210)};
        block.m_arrOutputPdo = {out};
        block.m_arrInputPdo = {in};
        tagEtherCATSlave first = block;
        first.m_strNodeName = QStringLiteral("QB16 spare");
        first.m_arrOutputPdo[0].m_listEntry = {Mapped(0x7000, 1, 16, 300)};
        first.m_arrInputPdo[0].m_listEntry = {Mapped(0x6000, 1, 16, 301)};
        master.m_arrSlave = {first, block};
        app->GetDataManageCenter()->SetModified(TRUE);
        BringEds({"e35.eds"});
    }
    template <class View> static View* ViewOf(CCanopenDoc* doc)
    {
        for (CView* v : doc->GetViews())
            if (auto* view = qobject_cast<View*>(v))
                return view;
        return nullptr;
    }
    static QTreeWidgetItem* Find(QTreeWidget* tree, const QString& text)
    {
        const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    static void DoubleClick(QTreeWidget* tree, QTreeWidgetItem* item)
    {
        tree->scrollToItem(item);
        testutil::DoubleClick(tree->viewport(), tree->visualItemRect(item).center());
    }
    static QString D(int n) { return simlink::WatchValue(QStringLiteral("D%1").arg(n).toLatin1().constData(), emGCMDataInt); }
    // The texts of the compile page of the output pane, one a line.
    QStringList OutputLines()
    {
        auto* pane = qobject_cast<COutputBar*>(frame->GetPane(ID_VIEW_OUTPUTBAR));
        COutputList* list = pane ? pane->GetList(emPageCompile) : nullptr;
        QStringList out;
        for (int i = 0; list && i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
};

}  // namespace

TEST_F(FieldbusRegisters, ANodeAddedBesideAnEtherCATSlaveTakesRegistersTheSlaveDoesNotMap)
{
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX60"));
    SetUpProject();
    frame->show();
    CCanopenDoc* doc = NetworkDoc();
    ASSERT_TRUE(doc);
    auto* devices = ViewOf<CCanopenDeviceView>(doc);
    auto* nodes = ViewOf<CCanopenNodeView>(doc);
    ASSERT_TRUE(devices && nodes);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(devices->Tree()));

    // The device library: a double-click on the station adds it as node 2.
    QTreeWidgetItem* station = Find(devices->Tree(), QStringLiteral("E35 Input Station"));
    ASSERT_TRUE(station);
    DoubleClick(devices->Tree(), station);
    ASSERT_EQ(doc->Model().Data().m_slaves.size(), 1u);

    // Its PDO page, opened with a double-click in the node tree, as the user reads it.
    QStringList transmit, receive;
    CScopedModalRunner runner([&](QDialog& d) {
        auto* sheet = qobject_cast<CCanopenSlaveDlg*>(&d);
        if (!sheet)
            return int(QDialog::Rejected);
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        QTabBar* tabs = sheet->GetTabControl()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        auto* list = sheet->GetPage(1)->findChild<QTreeWidget*>();
        EXPECT_TRUE(list);
        QString kind;
        for (int r = 0; list && r < list->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* row = list->topLevelItem(r);
            if (!row->text(1).isEmpty())
                kind = row->text(1);
            else
                (kind == QLatin1String("TPDO") ? transmit : receive) << row->text(6);
        }
        return int(QDialog::Rejected);
    });
    QTreeWidgetItem* node = Find(nodes->Tree(), QStringLiteral("(2) E35 Input Station"));
    ASSERT_TRUE(node);
    DoubleClick(nodes->Tree(), node);
    ASSERT_EQ(runner.Dialogs(), QStringList{"CCanopenSlaveDlg"});
    EXPECT_EQ(receive, (QStringList{"D100", "D101"}));
    // Four registers, four, then three with the bytes paired at the end: passing over D200 and
    // D210-D211, each PDO's registers in a row.
    EXPECT_EQ(transmit, (QStringList{"D201", "D202", "D203", "D204", "D205", "D206", "D207", "D208", "D212", "D213", "D214_L",
                                     "D214_H"}));
    ASSERT_TRUE(doc->DoFileSave());

    // In the controller the slave's input reaches D210, the node's first transmit PDO D201.
    ASSERT_TRUE(Download()) << PageTexts();
    EXPECT_TRUE(testutil::WaitFor([] { return D(7802) == QLatin1String("5"); }, 10000)) << D(7802).toStdString();
    ASSERT_TRUE(sim.CommandAndWait("ethercat object 1 0x6000 1 1234"));
    EXPECT_TRUE(testutil::WaitFor([] { return D(210) == QLatin1String("1234"); }, 10000)) << D(210).toStdString();
    ASSERT_TRUE(sim.CommandAndWait("canopen set 2 6401:01 777"));
    EXPECT_TRUE(testutil::WaitFor([] { return D(201) == QLatin1String("777"); }, 10000)) << D(201).toStdString();
    EXPECT_EQ(D(210), QStringLiteral("1234"));
}

TEST_F(FieldbusRegisters, AStoredOverlapCompilesWithAWarningNamingTheRegistersAndBothOwners)
{
    SetUpProject();
    // The node as an earlier version placed it, D200-D210, stored with the project.
    tagSysBlockInfo* info = app->GetDataManageCenter()->GetSysBlockInfoPtr();
    tagCanopenPart part;
    ASSERT_TRUE(part.Read(info->m_canopen));
    CEdsFile eds;
    ASSERT_EQ(eds.Read(g_EdsUserFolder() + QStringLiteral("/e35.eds")), eds::ok);
    tagCanSlave node;
    node.byNodeId = 2;
    node.strEdsFile = QStringLiteral("e35.eds");
    g_FillSlaveFromEds(node, eds, part.network);
    g_BuildStartupSdoList(node, FALSE, eds);
    ASSERT_EQ(node.listTxPdo.back().wLastReg, 210);
    part.network.m_slaves = {node};
    info->m_canopen = part.Write();

    ASSERT_TRUE(Run(ID_PLC_COMPILE_ALL));
    const QStringList lines = OutputLines();
    const QStringList warnings = lines.filter(QStringLiteral("EtherCAT 1 - QB16"));
    ASSERT_EQ(warnings.size(), 2) << lines.join(u'\n').toStdString();
    for (const char* registers : {"D200：", "D210："}) {
        const QStringList named = warnings.filter(QString::fromUtf8(registers));
        ASSERT_EQ(named.size(), 1) << registers << "\n" << lines.join(u'\n').toStdString();
        EXPECT_TRUE(named[0].contains(QStringLiteral("CANopen (2) E35 Input Station"))) << named[0].toStdString();
    }
    // A warning: the compile still writes the program.
    EXPECT_TRUE(QFile::exists(Release("PLCAPP.UCD")));
}
