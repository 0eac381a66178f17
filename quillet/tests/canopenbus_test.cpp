// The road from the CANopen network of an NX60 project to the controller's behaviour: a master
// with an I/O node and a drive, registers assigned automatically from D100 and D200, compiled
// and downloaded into nxsim started as a process, which runs the network: the states of the
// master and its nodes, the I/O node's transmit object following what was written to its receive
// register, a node taken off the bus. The cross reference lists the network's registers with
// their nodes.
#include "config/canopen/diag/canopendiagdlgs.h"
#include "config/canopen/network/canopendocs.h"
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/fieldbus/edslibrary.h"
#include "extlib/gorlen/crossrefconfig.h"
#include "extlib/gorlen/crossrefdata.h"
#include "quillet/tests/projectfixture.h"
#include "sim/tests/canopennet.h"
#include "sim/tests/linkvalues.h"
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>

namespace {

struct CanopenProject : quillettest::SimProjectFixture {
    // A new NX60 project whose CAN port is the master of the two-slave network (with SYNC and
    // synchronous PDOs when asked, and what the test adds).
    void SetUpProject(bool sync = false, const std::function<void(CanopenData&)>& adjust = {})
    {
        ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX60")));
        Write(Record(emFileIL, emPOUMain), {"LD SM0", "INC D0", "END"});
        tagSysBlockInfo* info = app->GetDataManageCenter()->GetSysBlockInfoPtr();
        ASSERT_TRUE(info);
        tagCanopenPart part;
        ASSERT_TRUE(part.Read(info->m_canopen));
        part.network = cantest::IoAndDrive();
        if (sync) {
            part.network.m_bSyncProducer = TRUE;
            for (tagCanSlave& sl : part.network.m_slaves)
                for (auto* list : {&sl.listRxPdo, &sl.listTxPdo})
                    for (tagCanPdo& p : *list)
                        p.byTransType = 1;
        }
        if (adjust)
            adjust(part.network);
        info->m_canopen = part.Write();
        app->GetDataManageCenter()->SetModified(TRUE);
    }
    static QString D(int n)
    {
        return simlink::WatchValue(QStringLiteral("D%1").arg(n).toLatin1().constData(), emGCMDataInt);
    }
    static bool WaitD(int n, const char* value)
    {
        return testutil::WaitFor([&] { return D(n) == QLatin1String(value); }, 10000);
    }
    // How many requests of a link command nxsim took.
    long Requests(int cmd)
    {
        if (!sim.CommandAndWait(QByteArray("requests ") + QByteArray::number(cmd)))
            return -1;
        const QStringList lines = sim.Output().filter(QStringLiteral("requests %1 ").arg(cmd));
        return lines.isEmpty() ? -1 : lines.last().section(u' ', 2).toLong();
    }
    long WatchLists() { return Requests(19) + Requests(34); }
    long WatchReads() { return Requests(20) + Requests(35); }

    // The downloaded network running, the main window monitoring, the CANopen document open
    // with its node view.
    CCanopenNodeView* MonitoredNetwork()
    {
        [this] {
            ASSERT_TRUE(g_StartSimOnTcp(sim, "NX60"));
            SetUpProject(true);
            ASSERT_TRUE(Download());
            for (int reg : {7800, 7802, 7803})
                ASSERT_TRUE(WaitD(reg, "5")) << reg;
            ASSERT_TRUE(Run(ID_PLC_MONITOR));
            ASSERT_TRUE(frame->IsMonitoring());
        }();
        const long reads = WatchReads();
        EXPECT_TRUE(testutil::WaitFor([&] { return WatchReads() > reads + 1; }, 20000));
        return NodeView();
    }
    // The CANopen document opened as the project tree opens it, and its node view.
    CCanopenNodeView* NodeView()
    {
        CDocument* doc = app->OpenProjectFile(21100, emFileCANopen);
        if (!doc)
            return nullptr;
        for (CView* v : doc->GetViews())
            if (auto* nodes = qobject_cast<CCanopenNodeView*>(v))
                return nodes;
        return nullptr;
    }
    static QString Texts(QTreeWidget* list, int column)
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(column);
        return out.join(u' ');
    }
    // The bus monitor opened from the node view; the test drives it while it is open.
    void RunBusMonitor(CCanopenNodeView* nodes, const std::function<void(CCanBusMonitorDlg&)>& drive)
    {
        QTreeWidgetItem* item = nodes->Tree()->topLevelItem(1);
        ASSERT_TRUE(item);
        CScopedModalRunner runner([&](QDialog& d) {
            if (auto* dlg = qobject_cast<CCanBusMonitorDlg*>(&d)) {
                dlg->show();
                drive(*dlg);
                dlg->reject();
            }
            return int(QDialog::Rejected);
        });
        emit nodes->Tree()->itemDoubleClicked(item, 0);
        EXPECT_EQ(runner.Dialogs(), QStringList{"CCanBusMonitorDlg"});
    }
    void BusMonitorOnTheRunningNetwork();

    // The drive's EDS in the user's folder, found by its identity when the document opens. It
    // claims 6064 writable, which the drive refuses; its modes of operation (6060) go from -2 to 10.
    static void WriteDriveEds()
    {
        QDir().mkpath(g_EdsUserFolder());
        QFile f(g_EdsUserFolder() + QStringLiteral("/testdrive.eds"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[DeviceInfo]\nVendorName=Test Vendor\nProductName=Drive\n"
                "[MandatoryObjects]\nSupportedObjects=1\n1=0x1018\n"
                "[ManufacturerObjects]\nSupportedObjects=6\n1=0x6040\n2=0x6041\n3=0x6064\n4=0x607A\n5=0x6060\n6=0x6072\n"
                "[1018]\nSubNumber=4\n"
                "[1018sub0]\nDataType=0x0005\nAccessType=ro\nDefaultValue=3\n"
                "[1018sub1]\nDataType=0x0007\nAccessType=ro\nDefaultValue=0xABCD\n"
                "[1018sub2]\nDataType=0x0007\nAccessType=ro\nDefaultValue=0x103\n"
                "[1018sub3]\nDataType=0x0007\nAccessType=ro\nDefaultValue=0x10000\n"
                "[6040]\nDataType=0x0006\nAccessType=rww\n"
                "[6041]\nDataType=0x0006\nAccessType=ro\n"
                "[6064]\nDataType=0x0004\nAccessType=rw\n"
                "[607A]\nDataType=0x0004\nAccessType=rww\n"
                "[6060]\nDataType=0x0002\nAccessType=rw\nLowLimit=-2\nHighLimit=10\n"
                "[6072]\nDataType=0x0006\nAccessType=rw\n");
    }
    // The debugging dialog opened from the node view; the test drives it while it is open.
    void RunSdoDebug(CCanopenNodeView* nodes, const std::function<void(CCanopenSdoDebugDlg&)>& drive)
    {
        QTreeWidgetItem* item = nodes->Tree()->topLevelItem(0);
        ASSERT_TRUE(item);
        ASSERT_EQ(item->text(0), g_LoadString(64298));
        CScopedModalRunner runner([&](QDialog& d) {
            if (auto* dlg = qobject_cast<CCanopenSdoDebugDlg*>(&d)) {
                dlg->show();
                drive(*dlg);
                dlg->reject();
            }
            return int(QDialog::Rejected);
        });
        emit nodes->Tree()->itemDoubleClicked(item, 0);
        EXPECT_EQ(runner.Dialogs(), QStringList{"CCanopenSdoDebugDlg"});
    }
    static void Choose(QComboBox* box, const char* text)
    {
        const int i = box->findText(QLatin1String(text));
        ASSERT_GE(i, 0) << text;
        box->setCurrentIndex(i);
    }
    // An item of a drop-down list chosen as the user does it with the keyboard: Home, then Down
    // until it is reached.
    static void ChooseByKeys(QComboBox* box, const char* text)
    {
        const int i = box->findText(g_DialogText(QString::fromUtf8(text)));
        ASSERT_GE(i, 0) << text;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int k = 0; k < i; ++k)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentIndex(), i) << text;
    }
    void SdoDebugOnTheRunningNetwork();
};

}  // namespace

TEST_F(CanopenProject, TheDownloadedNetworkRunsInTheSimulator)
{
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX60"));
    SetUpProject();
    ASSERT_TRUE(Download()) << [this] {
        QStringList texts;
        for (const tagErrorMessage& m : Page())
            texts << m.strText;
        return texts.join(u'\n').toStdString();
    }();
    // The master and both nodes operational.
    for (int reg : {7800, 7802, 7803})
        EXPECT_TRUE(WaitD(reg, "5")) << "D" << reg << " " << D(reg).toStdString();
    // The I/O node sends back at D200 what it receives from D100; the drive reports its
    // controlword as its statusword.
    ASSERT_TRUE(simlink::WriteValue("D100", emGCMDataInt, QStringLiteral("1234")));
    ASSERT_TRUE(simlink::WriteValue("D102", emGCMDataInt, QStringLiteral("15")));
    EXPECT_TRUE(WaitD(200, "1234")) << D(200).toStdString();
    EXPECT_TRUE(WaitD(202, "15")) << D(202).toStdString();
    // An input of the I/O node reaches its register.
    ASSERT_TRUE(sim.CommandAndWait("canopen set 2 6000:01 7"));
    EXPECT_TRUE(WaitD(201, "7")) << D(201).toStdString();

    // Node 2 off the bus: offline once its heartbeat is missed; back, it is brought up again.
    ASSERT_TRUE(sim.CommandAndWait("canopen offline 2"));
    EXPECT_TRUE(WaitD(7802, "255")) << D(7802).toStdString();
    EXPECT_EQ(D(7803), QStringLiteral("5"));
    EXPECT_EQ(D(7800), QStringLiteral("5"));
    ASSERT_TRUE(sim.CommandAndWait("canopen online 2"));
    EXPECT_TRUE(WaitD(7802, "5")) << D(7802).toStdString();
    EXPECT_FALSE(sim.Output().filter(QStringLiteral("bad canopen")).size());
}

TEST_F(CanopenProject, TheCrossReferenceListsTheNetworksRegistersWithTheirNodes)
{
    SetUpProject();
    CDocument* doc = app->OpenProjectFile(Record(emFileCrossRef, emPOUNone).nID);
    ASSERT_TRUE(doc);
    frame->ActivateDocumentWindow(doc);
    QCoreApplication::processEvents();
    frame->Router().Route(ID_XREF_REGENERATE);
    const CCrossRefData* xref = app->GetDataManageCenter()->GetCrossRefData();
    QStringList entries;
    for (const CCrossRefInfo& e : xref->GetCrossRefArray())
        if (e.GetFileName() == xref::kFileCANopen)
            entries << e.GetElemName() + QLatin1Char(' ') + e.GetConText();
    EXPECT_EQ(entries, (QStringList{"D100 NodeID:2", "D101 NodeID:2", "D200 NodeID:2", "D201 NodeID:2", "D102 NodeID:3",
                                    "D103 NodeID:3", "D104 NodeID:3", "D202 NodeID:3", "D203 NodeID:3", "D204 NodeID:3"}));
}

void CanopenProject::BusMonitorOnTheRunningNetwork()
{
    CCanopenNodeView* nodes = MonitoredNetwork();
    ASSERT_TRUE(nodes);
    bool checked = false;
    RunBusMonitor(nodes, [&](CCanBusMonitorDlg& dlg) {
        EXPECT_TRUE(frame->IsMonitorPaused());
        // The theoretical load of the four synchronous PDOs at 500 kbit/s and 10 ms.
        EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("SyncLoad"))->text(), QStringLiteral("8.90%"));
        dlg.StartButton()->click();
        const QString run = g_LoadString(63288);
        ASSERT_TRUE(testutil::WaitFor([&] { return Texts(dlg.NodeList(), 1) == QStringList(3, run).join(u' '); }, 20000))
            << Texts(dlg.NodeList(), 1).toStdString();
        EXPECT_EQ(Texts(dlg.NodeList(), 0), QStringLiteral("1 2 3"));
        EXPECT_TRUE(dlg.StopButton()->isVisible());
        QLabel* load = dlg.findChild<QLabel*>(QStringLiteral("ActualLoad"));
        EXPECT_TRUE(testutil::WaitFor([&] { return load->text() == QLatin1String("9%"); }, 10000)) << load->text().toStdString();

        // An emergency of node 3 with its time.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        ASSERT_TRUE(sim.CommandAndWait("canopen emcy 3 0x8130 0x11 0x34 0x12 0xAB"));
        ASSERT_TRUE(testutil::WaitFor([&] { return dlg.EmcyList()->topLevelItemCount() == 1; }, 10000));
        const QTreeWidgetItem* row = dlg.EmcyList()->topLevelItem(0);
        EXPECT_EQ(QStringList({row->text(1), row->text(2), row->text(3), row->text(4)}),
                  (QStringList{"3", "0x8130", "0x11", "34_12_AB_00"}));
        const QDateTime shown = QDateTime::fromString(row->text(0), QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        EXPECT_TRUE(shown >= before && shown <= QDateTime::currentDateTime()) << row->text(0).toStdString();

        // While the dialog polls, every watch read is its own: the main window registers no
        // list of its own, which it would before each of its reads.
        const long lists = WatchLists(), reads = WatchReads();
        EXPECT_TRUE(testutil::WaitFor([&] { return WatchReads() >= reads + 3; }, 20000));
        EXPECT_EQ(WatchLists(), lists);
        EXPECT_EQ(dlg.EmcyList()->topLevelItemCount(), 1);
        quillettest::SaveLanguagePicture(dlg, pictures, QStringLiteral("canopen-busmonitor-%1").arg(lang));
        dlg.StopButton()->click();
        EXPECT_TRUE(dlg.StartButton()->isVisible());
        EXPECT_EQ(load->text(), QStringLiteral("--"));
        checked = true;
    });
    EXPECT_TRUE(checked);
    // Closed: the main window monitors again, with its own list.
    EXPECT_FALSE(frame->IsMonitorPaused());
    const long lists = WatchLists();
    EXPECT_TRUE(testutil::WaitFor([&] { return WatchLists() > lists; }, 20000));
    EXPECT_TRUE(frame->IsMonitoring());
}

TEST_F(CanopenProject, TheBusMonitorPollsTheRunningNetworkWhileTheMainWindowPauses)
{
    BusMonitorOnTheRunningNetwork();
}

TEST_F(CanopenProject, TheBusMonitorStopsWithAMessageWhenTheSimulatorGoes)
{
    CCanopenNodeView* nodes = MonitoredNetwork();
    ASSERT_TRUE(nodes);
    frame->StopMonitoring();
    RunBusMonitor(nodes, [&](CCanBusMonitorDlg& dlg) {
        dlg.StartButton()->click();
        ASSERT_TRUE(testutil::WaitFor([&] { return dlg.Model().ActualLoadText() == QLatin1String("9%"); }, 20000));
        (*prompt)->Clear();
        sim.Kill();
        ASSERT_TRUE(testutil::WaitFor([&] { return !dlg.Model().Monitoring(); }, 30000));
        ASSERT_FALSE((*prompt)->Records().empty());
        EXPECT_EQ((*prompt)->Records().front().text, g_LoadString(64326));
        EXPECT_TRUE(dlg.StartButton()->isVisible());
        // Started again without a controller: the message, no polling.
        (*prompt)->Clear();
        dlg.StartButton()->click();
        EXPECT_TRUE(testutil::WaitFor([&] { return !(*prompt)->Records().empty(); }, 30000));
        EXPECT_FALSE(dlg.Model().Monitoring());
    });
}

using CanopenProjectPictures = quillettest::PicturesIn<CanopenProject>;

TEST_P(CanopenProjectPictures, TheBusMonitorWithAnEmergency)
{
    BusMonitorOnTheRunningNetwork();
}

INSTANTIATE_TEST_SUITE_P(Languages, CanopenProjectPictures, ::testing::Values(2052, 1033));

// The register client itself against nxsim: SDO reads and writes and NMT commands written to the
// request block, their results read back through its own watch list.
TEST_F(CanopenProject, TheRegisterClientDrivesTheRequestBlockOfTheRunningMaster)
{
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX60"));
    SetUpProject();
    ASSERT_TRUE(Download());
    ASSERT_TRUE(WaitD(7803, "5"));
    ASSERT_TRUE(sim.CommandAndWait("canopen set 3 6041 567"));

    struct Host : ICanDiagClientHost {
        void PollingChanged(bool) override {}
        void ValuesArrived(const canopendiag::Values& v) override { values = v; }
        void LinkFailed() override { failed = true; }
        void RequestWritten(const canopendiag::RegisterWrite& last) override { written = last.Ok() ? 1 : 0; }
        canopendiag::Values values;
        bool failed = false;
        int written = -1;
    } host;
    // Each request is several link round trips; on a busy machine they take their time.
    constexpr int kLinkWaitMs = 60000;
    CTavrinCanDiagLink link;
    CCanDiagClient client(link, host);
    link.SetClient(&client);
    client.Start({"SD357", "SD358", "SD361", "D7803"});
    ASSERT_TRUE(testutil::WaitFor([&] { return !host.values.empty(); }, kLinkWaitMs));
    const auto value = [&](const char* name) { return canopendiag::Number(host.values, QLatin1String(name)).value_or(-1); };
    // Writes the request, then reads until its status is in.
    const auto run = [&](const std::vector<canopendiag::Write>& writes) {
        host.written = -1;
        EXPECT_TRUE(client.WriteRequest(writes));
        EXPECT_TRUE(testutil::WaitFor([&] { return host.written == 1; }, kLinkWaitMs));
        host.values.clear();
        return testutil::WaitFor(
            [&] {
                client.Tick();
                return !host.values.empty() && !canopendiag::StatusOf(value("SD361")).running;
            },
            kLinkWaitMs);
    };
    const auto data = [&] { return std::uint32_t(std::uint16_t(value("SD358"))) << 16 | std::uint16_t(value("SD357")); };

    // 6041:00 (Unsigned 16) of node 3 holds 567.
    ASSERT_TRUE(run(canopendiag::SdoReadRequest(3, 0x6041, 0, 6)));
    EXPECT_TRUE(canopendiag::StatusOf(value("SD361")).valuePresent);
    EXPECT_EQ(canopendiag::FormatValue(data(), 16, 6), QStringLiteral("237"));
    EXPECT_EQ(data(), 567u);
    // It is read-only: the write fails with the abort code in the data words.
    ASSERT_TRUE(run(canopendiag::SdoWriteRequest(3, 0x6041, 0, 6, 1)));
    EXPECT_FALSE(canopendiag::StatusOf(value("SD361")).ok);
    EXPECT_EQ(data(), 0x06010002u);
    // NMT stop, then start.
    ASSERT_TRUE(run(canopendiag::NmtRequest(3, canopendiag::emNmtStop)));
    EXPECT_TRUE(WaitD(7803, "4"));
    ASSERT_TRUE(run(canopendiag::NmtRequest(3, canopendiag::emNmtStart)));
    EXPECT_TRUE(WaitD(7803, "5"));
    // A slow transfer keeps its request code until it is done. The node answers only once
    // the test has seen it pending ("sdo-delay 0" ends the wait), however busy the machine.
    ASSERT_TRUE(sim.CommandAndWait("canopen sdo-delay 3600000"));
    host.written = -1;
    ASSERT_TRUE(client.WriteRequest(canopendiag::SdoReadRequest(3, 0x6041, 0, 6)));
    ASSERT_TRUE(testutil::WaitFor([&] { return host.written == 1; }, kLinkWaitMs));
    host.values.clear();
    client.Tick();
    ASSERT_TRUE(testutil::WaitFor([&] { return !host.values.empty(); }, kLinkWaitMs));
    EXPECT_TRUE(canopendiag::StatusOf(value("SD361")).running) << value("SD361");
    ASSERT_TRUE(sim.CommandAndWait("canopen sdo-delay 0"));
    EXPECT_TRUE(testutil::WaitFor(
        [&] {
            client.Tick();
            return canopendiag::StatusOf(value("SD361")).valuePresent;
        },
        kLinkWaitMs));
    EXPECT_EQ(data(), 567u);
    EXPECT_FALSE(host.failed);
    client.Close();
}

void CanopenProject::SdoDebugOnTheRunningNetwork()
{
    WriteDriveEds();
    // Other tests open the network without it.
    const auto removeEds = qScopeGuard([] { QFile::remove(g_EdsUserFolder() + QStringLiteral("/testdrive.eds")); });
    CCanopenNodeView* nodes = MonitoredNetwork();
    ASSERT_TRUE(nodes);
    ASSERT_TRUE(sim.CommandAndWait("canopen set 3 6041 567"));
    bool checked = false;
    RunSdoDebug(nodes, [&](CCanopenSdoDebugDlg& dlg) {
        EXPECT_TRUE(frame->IsMonitorPaused());
        CCanopenSdoDebugModel& m = dlg.Model();
        EXPECT_EQ(m.Nodes(), (QStringList{"2", "3"}));
        Choose(dlg.NodeBox(), "3");
        EXPECT_EQ(m.Indexes(), (QStringList{"1018", "6040", "6041", "6060", "6064", "6072", "607A"}));
        dlg.StartButton()->click();
        const QString run = g_LoadString(63288);
        ASSERT_TRUE(testutil::WaitFor([&] { return dlg.StateEdit()->text() == run; }, 20000)) << dlg.StateEdit()->text().toStdString();
        EXPECT_TRUE(dlg.StopButton()->isVisible());
        EXPECT_TRUE(dlg.NmtButton(1)->isEnabled());

        // While the dialog polls, every watch read is its own: the main window registers no list.
        const long lists = WatchLists(), reads = WatchReads();
        EXPECT_TRUE(testutil::WaitFor([&] { return WatchReads() >= reads + 3; }, 20000));
        EXPECT_EQ(WatchLists(), lists);

        // 6041:00 of node 3 holds 567.
        const auto lastLine = [&] { return dlg.ResultList()->count() ? dlg.ResultList()->item(dlg.ResultList()->count() - 1)->text() : QString(); };
        const auto waitLine = [&](int count) { return testutil::WaitFor([&] { return dlg.ResultList()->count() == count; }, 20000); };
        Choose(dlg.IndexBox(), "6041");
        EXPECT_EQ(dlg.findChild<QLineEdit*>(QStringLiteral("DataType"))->text(), QStringLiteral("Unsigned 16"));
        EXPECT_TRUE(dlg.ReadButton()->isEnabled());
        EXPECT_FALSE(dlg.WriteButton()->isEnabled());
        dlg.ReadButton()->click();
        ASSERT_TRUE(waitLine(1));
        EXPECT_EQ(lastLine(), g_LoadString(64338) + u':' + g_LoadString(64340) + u'3' + u',' + g_LoadString(64276) + QStringLiteral("0x6041,") +
                                  g_LoadString(64277) + QStringLiteral("0x00,") + g_LoadString(64278) + QStringLiteral("16,") +
                                  g_LoadString(64284) + QStringLiteral(":0x00000237."));
        EXPECT_EQ(dlg.ValueEdit()->text(), QStringLiteral("00000237"));
        dlg.RadixBox()->setCurrentIndex(1);
        EXPECT_EQ(dlg.ValueEdit()->text(), QStringLiteral("567"));

        // A write the drive refuses: read-only, abort code 0x06010002.
        Choose(dlg.IndexBox(), "6064");
        dlg.ValueEdit()->setText(QStringLiteral("1"));
        emit dlg.ValueEdit()->textEdited(QStringLiteral("1"));
        (*prompt)->Clear();
        (*prompt)->Answer(IDOK);
        dlg.WriteButton()->click();
        ASSERT_EQ((*prompt)->Records().size(), 1u);
        EXPECT_EQ((*prompt)->Records()[0].flags & MB_OKCANCEL, UINT(MB_OKCANCEL));
        ASSERT_TRUE(waitLine(2));
        EXPECT_TRUE(lastLine().startsWith(g_LoadString(64337) + u':')) << lastLine().toStdString();
        EXPECT_TRUE(lastLine().contains(g_LoadString(64323) + QStringLiteral(":0x06010002"))) << lastLine().toStdString();
        EXPECT_TRUE(lastLine().contains(canopendiag::AbortCodeText(0x06010002))) << lastLine().toStdString();

        // NMT stop, asked first, then start.
        (*prompt)->Answer(IDOK);
        dlg.NmtButton(1)->click();
        ASSERT_TRUE(waitLine(3));
        EXPECT_EQ(lastLine(), g_LoadString(64330));
        const QString stopped = g_LoadString(63289);
        EXPECT_TRUE(testutil::WaitFor([&] { return dlg.StateEdit()->text() == stopped; }, 20000)) << dlg.StateEdit()->text().toStdString();
        EXPECT_EQ(D(7803), QStringLiteral("4"));
        dlg.NmtButton(0)->click();
        ASSERT_TRUE(waitLine(4));
        EXPECT_TRUE(testutil::WaitFor([&] { return dlg.StateEdit()->text() == run; }, 20000)) << dlg.StateEdit()->text().toStdString();
        EXPECT_EQ(D(7803), QStringLiteral("5"));

        // A slow transfer stays pending and then succeeds: the node answers only once the
        // dialog has been seen waiting ("sdo-delay 0" ends the wait), however busy the machine.
        ASSERT_TRUE(sim.CommandAndWait("canopen sdo-delay 3600000"));
        Choose(dlg.IndexBox(), "6041");
        dlg.ReadButton()->click();
        EXPECT_TRUE(testutil::WaitFor([&] { return m.Request() == CCanopenSdoDebugModel::emSdoRead; }, 10000));
        EXPECT_EQ(dlg.ResultList()->count(), 4);
        ASSERT_TRUE(sim.CommandAndWait("canopen sdo-delay 0"));
        ASSERT_TRUE(waitLine(5));
        EXPECT_TRUE(lastLine().startsWith(g_LoadString(64338) + u':')) << lastLine().toStdString();
        EXPECT_EQ(dlg.ValueEdit()->text(), QStringLiteral("567"));

        // One emergency of node 3 for the picture.
        ASSERT_TRUE(sim.CommandAndWait("canopen emcy 3 0x8130 0x11 0x34 0x12 0xAB"));
        ASSERT_TRUE(testutil::WaitFor([&] { return dlg.EmcyList()->topLevelItemCount() == 1; }, 10000));
        const QTreeWidgetItem* row = dlg.EmcyList()->topLevelItem(0);
        EXPECT_EQ(QStringList({row->text(1), row->text(2), row->text(3)}), (QStringList{"0x8130", "0x11", "34_12_AB_00"}));
        quillettest::SaveLanguagePicture(dlg, pictures, QStringLiteral("canopen-debug-%1").arg(lang));

        // Node 3 off the bus: reads, writes and NMT commands are refused and send nothing.
        ASSERT_TRUE(sim.CommandAndWait("canopen offline 3"));
        const QString offline = g_LoadString(64329);
        ASSERT_TRUE(testutil::WaitFor([&] { return dlg.StateEdit()->text() == offline; }, 20000)) << dlg.StateEdit()->text().toStdString();
        const long writes = Requests(25);
        (*prompt)->Clear();
        dlg.ReadButton()->click();
        dlg.NmtButton(0)->click();
        EXPECT_EQ((*prompt)->Ids().size(), 2u);
        for (const CScriptedPrompt::Record& r : (*prompt)->Records())
            EXPECT_EQ(r.text, offline);
        EXPECT_EQ(Requests(25), writes);
        EXPECT_EQ(dlg.ResultList()->count(), 5);
        ASSERT_TRUE(sim.CommandAndWait("canopen online 3"));
        dlg.StopButton()->click();
        EXPECT_TRUE(dlg.StartButton()->isVisible());
        EXPECT_FALSE(dlg.ReadButton()->isEnabled());
        checked = true;
    });
    EXPECT_TRUE(checked);
    // Closed: the main window monitors again, with its own list.
    EXPECT_FALSE(frame->IsMonitorPaused());
    const long lists = WatchLists();
    EXPECT_TRUE(testutil::WaitFor([&] { return WatchLists() > lists; }, 20000));
    EXPECT_TRUE(frame->IsMonitoring());
}

TEST_F(CanopenProject, TheDebuggingDialogReadsWritesAndCommandsANodeOfTheRunningNetwork)
{
    SdoDebugOnTheRunningNetwork();
}

// Values typed into the debugging dialog as the user types them, in decimal: a negative one into
// an Integer 8 whose EDS allows -2..10, one above 32767 into an Unsigned 16. Each reaches the
// drive in its object's size.
TEST_F(CanopenProject, ValuesTypedIntoTheDebuggingDialogReachTheNodeInTheObjectsType)
{
    WriteDriveEds();
    const auto removeEds = qScopeGuard([] { QFile::remove(g_EdsUserFolder() + QStringLiteral("/testdrive.eds")); });
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX60"));
    // The drive's start-up list sets its mode of operation and its torque limit.
    SetUpProject(false, [](CanopenData& net) {
        net.m_slaves[1].arrSdo.push_back(cantest::Sdo(0x6060, 0, 1, 8));
        net.m_slaves[1].arrSdo.push_back(cantest::Sdo(0x6072, 0, 1000, 16));
    });
    ASSERT_TRUE(Download());
    ASSERT_TRUE(WaitD(7803, "5"));
    ASSERT_EQ(SimReply("canopen get 3 6060:00"), QStringList{"canopen 3 6060:00 1"});
    CCanopenNodeView* nodes = NodeView();
    ASSERT_TRUE(nodes);
    bool checked = false;
    RunSdoDebug(nodes, [&](CCanopenSdoDebugDlg& dlg) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        ChooseByKeys(dlg.NodeBox(), "3");
        QTest::mouseClick(dlg.StartButton(), Qt::LeftButton);
        const QString run = g_LoadString(63288);
        ASSERT_TRUE(testutil::WaitFor([&] { return dlg.StateEdit()->text() == run; }, 20000)) << dlg.StateEdit()->text().toStdString();
        ChooseByKeys(dlg.RadixBox(), "10进制");
        const struct {
            const char* index;
            const char* typed;
            const char* onTheNode;
        } writes[] = {{"6060", "-2", "254"}, {"6072", "40000", "40000"}};
        for (const auto& w : writes) {
            SCOPED_TRACE(w.typed);
            ChooseByKeys(dlg.IndexBox(), w.index);
            QTest::mouseClick(dlg.ValueEdit(), Qt::LeftButton);
            QTest::keyClick(dlg.ValueEdit(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dlg.ValueEdit(), QLatin1String(w.typed));
            const int lines = dlg.ResultList()->count();
            (*prompt)->Clear();
            (*prompt)->Answer(IDOK);
            ASSERT_TRUE(dlg.WriteButton()->isEnabled());
            QTest::mouseClick(dlg.WriteButton(), Qt::LeftButton);
            // The question before the write, and nothing else.
            ASSERT_EQ((*prompt)->Records().size(), 1u);
            EXPECT_TRUE((*prompt)->Records()[0].text.contains(QLatin1String(w.typed))) << (*prompt)->Records()[0].text.toStdString();
            ASSERT_TRUE(testutil::WaitFor([&] { return dlg.ResultList()->count() > lines; }, 20000));
            const QString line = dlg.ResultList()->item(dlg.ResultList()->count() - 1)->text();
            EXPECT_TRUE(line.startsWith(g_LoadString(64339) + u':')) << line.toStdString();
            const QByteArray object = QByteArray("3 ") + w.index + ":00";
            EXPECT_EQ(SimReply("canopen get " + object), QStringList{QString::fromLatin1("canopen " + object + ' ' + w.onTheNode)});
        }
        checked = true;
    });
    EXPECT_TRUE(checked);
}

// An emergency shows the time it came, however often the dialogs are opened again: the
// controller holds it in its registers, and each dialog opened later sees it there.
TEST_F(CanopenProject, AnEmergencyKeepsItsTimeWhenTheDialogsAreOpenedAgain)
{
    WriteDriveEds();
    const auto removeEds = qScopeGuard([] { QFile::remove(g_EdsUserFolder() + QStringLiteral("/testdrive.eds")); });
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX60"));
    SetUpProject();
    ASSERT_TRUE(Download());
    ASSERT_TRUE(WaitD(7803, "5"));
    CCanopenNodeView* nodes = NodeView();
    ASSERT_TRUE(nodes);
    const auto firstRow = [](QTreeWidget* list) {
        EXPECT_TRUE(testutil::WaitFor([&] { return list->topLevelItemCount() > 0; }, 20000));
        return list->topLevelItemCount() ? list->topLevelItem(0)->text(0) : QString();
    };
    QString came;
    RunBusMonitor(nodes, [&](CCanBusMonitorDlg& dlg) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.StartButton(), Qt::LeftButton);
        ASSERT_TRUE(testutil::WaitFor([&] { return dlg.Model().ActualLoadText() != QLatin1String("--"); }, 20000));
        ASSERT_TRUE(sim.CommandAndWait("canopen emcy 3 0x8130 0x11 0x34 0x12 0xAB"));
        came = firstRow(dlg.EmcyList());
    });
    const QDateTime shown = QDateTime::fromString(came, QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    ASSERT_TRUE(shown.isValid()) << came.toStdString();
    // The clock moves past the second the emergency came in.
    ASSERT_TRUE(testutil::WaitFor([&] { return QDateTime::currentDateTime() >= shown.addSecs(2); }, 10000));

    RunBusMonitor(nodes, [&](CCanBusMonitorDlg& dlg) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.StartButton(), Qt::LeftButton);
        EXPECT_EQ(firstRow(dlg.EmcyList()), came);
    });
    RunSdoDebug(nodes, [&](CCanopenSdoDebugDlg& dlg) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        ChooseByKeys(dlg.NodeBox(), "3");
        QTest::mouseClick(dlg.StartButton(), Qt::LeftButton);
        EXPECT_EQ(firstRow(dlg.EmcyList()), came);
        // A new emergency is one of now.
        ASSERT_TRUE(sim.CommandAndWait("canopen emcy 3 0x1000 0x01"));
        ASSERT_TRUE(testutil::WaitFor([&] { return dlg.EmcyList()->topLevelItemCount() == 2; }, 20000));
        const QDateTime next = QDateTime::fromString(dlg.EmcyList()->topLevelItem(1)->text(0), QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        EXPECT_GE(next, shown.addSecs(2)) << dlg.EmcyList()->topLevelItem(1)->text(0).toStdString();
    });
}

TEST_P(CanopenProjectPictures, TheDebuggingDialogWithAnEmergency)
{
    SdoDebugOnTheRunningNetwork();
}
