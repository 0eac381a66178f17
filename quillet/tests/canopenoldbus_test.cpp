// The road from the older CANopen network of an NX40 project to the controller's behaviour: an
// I/O node and a drive filled from EDS texts, their registers assigned from D300 (receive side)
// and D320 (send side), compiled and downloaded into nxsim started as a process, which brings
// both slaves up and exchanges their mapped objects with those registers.
#include "extlib/fieldbus/canopenstore.h"
#include "quillet/tests/projectfixture.h"
#include "sim/tests/canopenoldnet.h"
#include "sim/tests/linkvalues.h"

namespace {

struct CanopenOldProject : quillettest::SimProjectFixture {
    // A new NX40 project whose CAN port is the master of the two-slave network.
    void SetUpProject()
    {
        ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX40")));
        Write(Record(emFileIL, emPOUMain), {"LD SM0", "INC D0", "END"});
        tagSysBlockInfo* info = app->GetDataManageCenter()->GetSysBlockInfoPtr();
        ASSERT_TRUE(info);
        tagCanopenPart part;
        ASSERT_TRUE(part.Read(info->m_canopen));
        const CCommCanOpen record = canoldtest::IoAndDrive();
        ASSERT_EQ(record.slaveList.size(), 2u);
        part.byPortProtocol = 2;
        part.byPortConfigured = 1;
        part.older = record;
        info->m_canopen = part.Write();
        app->GetDataManageCenter()->SetModified(TRUE);
    }
    // Waits until the watched word element shows the value.
    static bool WaitWatch(const char* element, const char* value)
    {
        return testutil::WaitFor([&] { return simlink::WatchValue(element, emGCMDataInt) == QLatin1String(value); }, 10000);
    }
};

}  // namespace

TEST_F(CanopenOldProject, TheDownloadedOlderNetworkRunsInTheSimulator)
{
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX40"));
    SetUpProject();
    ASSERT_TRUE(Download()) << PageTexts();
    // Both slaves operational, the master too.
    const QStringList up{"canopen master 5", "canopen node 1 5 5", "canopen node 2 5 5"};
    EXPECT_TRUE(testutil::WaitFor([&] { return SimReply("canopen state") == up; }, 10000))
        << SimReply("canopen state").join(u'\n').toStdString();

    // A write to D300 reaches the I/O node, which sends it back at D320.
    ASSERT_TRUE(simlink::WriteValue("D300", emGCMDataInt, QStringLiteral("1234")));
    EXPECT_TRUE(testutil::WaitFor([&] { return SimReply("canopen get 1 6411:01") == QStringList{"canopen 1 6411:01 1234"}; }, 10000))
        << SimReply("canopen get 1 6411:01").join(u'\n').toStdString();
    EXPECT_TRUE(WaitWatch("D320", "1234")) << simlink::WatchValue("D320", emGCMDataInt).toStdString();
    // An input of the I/O node reaches its own register.
    ASSERT_TRUE(sim.CommandAndWait("canopen set 1 6000:01 7"));
    EXPECT_TRUE(WaitWatch("D321", "7")) << simlink::WatchValue("D321", emGCMDataInt).toStdString();
    // The drive reports its controlword (D302) as its statusword (D322).
    ASSERT_TRUE(simlink::WriteValue("D302", emGCMDataInt, QStringLiteral("15")));
    EXPECT_TRUE(WaitWatch("D322", "15")) << simlink::WatchValue("D322", emGCMDataInt).toStdString();
    EXPECT_TRUE(sim.Output().filter(QStringLiteral("bad canopen")).isEmpty());
}
