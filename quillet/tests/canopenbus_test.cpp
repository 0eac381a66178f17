// The road from the CANopen network of an NX60 project to the controller's behaviour: a master
// with an I/O node and a drive, registers assigned automatically from D100 and D200, compiled
// and downloaded into nxsim started as a process, which runs the network: the states of the
// master and its nodes, the I/O node's transmit object following what was written to its receive
// register, a node taken off the bus. The cross reference lists the network's registers with
// their nodes.
#include "extlib/fieldbus/canopenstore.h"
#include "extlib/gorlen/crossrefconfig.h"
#include "extlib/gorlen/crossrefdata.h"
#include "quillet/tests/projectfixture.h"
#include "sim/tests/canopennet.h"
#include "sim/tests/linkvalues.h"

namespace {

struct CanopenProject : quillettest::SimProjectFixture {
    // A new NX60 project whose CAN port is the master of the two-slave network.
    void SetUpProject()
    {
        ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX60")));
        Write(Record(emFileIL, emPOUMain), {"LD SM0", "INC D0", "END"});
        tagSysBlockInfo* info = app->GetDataManageCenter()->GetSysBlockInfoPtr();
        ASSERT_TRUE(info);
        tagCanopenPart part;
        ASSERT_TRUE(part.Read(info->m_canopen));
        part.network = cantest::IoAndDrive();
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
};

}  // namespace

TEST_F(CanopenProject, TheDownloadedNetworkRunsInTheSimulator)
{
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX60", 3000));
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
