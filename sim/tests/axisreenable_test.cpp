// A bus servo axis whose drive left the EtherCAT bus during a move, as a user meets it in nxsim
// run as a process: after the drive is back, MC_Reset and MC_Power, the drive stays where it
// stopped (no position commanded before the fault is driven to) until a move is commanded.
#include "cmpfixture.h"
#include "execfixture.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/fieldbus/tests/startparam.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/testing/testutil.h"
#include "sim/devices/ethercat/nxethercat.h"
#include "sim/tests/linkvalues.h"
#include "sim/tests/nxsimprocess.h"
#include "simfixture.h"
#include <QTemporaryDir>
#include <functional>

// Named, not anonymous: the test program is built in batches of several sources.
namespace axisreenable {

// An NX60 system block: one servo drive on the bus (controlword and target position out,
// statusword and actual position in, none of them mapped to elements), axis 0 bound to it at
// 1000 pulses a Unit.
QByteArray DriveAxisSysBlock()
{
    tagEtherCATSlave drive;
    drive.m_strName = QStringLiteral("Servo");
    drive.m_arrOutputPdo = {EcatPdo(0x1600, {EcatEntry(0x6040, 0, 16), EcatEntry(0x607A, 0, 32)})};
    drive.m_arrInputPdo = {EcatPdo(0x1A00, {EcatEntry(0x6041, 0, 16), EcatEntry(0x6064, 0, 32)})};
    tagSysBlockInfo info;
    info.m_ethercat.m_bEnable = 1;
    info.m_ethercat.m_arrSlave = {drive};
    info.m_ethercat.AddAxis();
    tagEtherCATAxis& axis = info.m_ethercat.m_arrAxis[0];
    axis.m_wDevice = 0;
    axis.m_nPulsePerRev = 1000;
    axis.m_fTravelPerRev = 1;
    CRawImage raw(ucode::emSSC);
    raw.m_nModel = 100;
    raw.m_body = info.GetDownloadImage();
    return raw.Encode();
}

// M0 powers axis 0; M5 moves it to 1000 Units at 100 Units/s, M6 to 20; M20 resets it; D30
// counts the scans.
const char kMotionProgram[] =
    "LD SM0\nMC_POWER K0 M0 M1 M2 D0\n"
    "LD M5\nMC_MOVEABSOLUTE K0 1000.000000 100.000000 1000.000000 1000.000000 M10 M11 M12 D10\n"
    "LD M6\nMC_MOVEABSOLUTE K0 20.000000 100.000000 1000.000000 1000.000000 M13 M14 M15 D12\n"
    "LD M20\nMC_RESET K0 M21 M22 M23 D20\n"
    "LD SM0\nINC D30\nEND";

struct DriveOnSim {
    CNxSimProcess sim;
    // nxsim's answer to one standard-input line.
    QStringList Says(const QByteArray& line)
    {
        const qsizetype before = sim.Output().size();
        if (!sim.CommandAndWait(line))
            return {};
        QStringList said = sim.Output().mid(before);
        said.removeIf([](const QString& l) { return l.startsWith(QLatin1String("sync ")); });
        return said;
    }
    // The drive's actual position (object 6064h) in pulses; "?" when nxsim does not say it.
    QString DrivePosition() { return Says("ethercat object 0 0x6064 0").value(0).section(u' ', 3); }
    static bool Becomes(const char* addr, int type, const QString& value)
    {
        return testutil::WaitFor([&] { return simlink::WatchValue(addr, type) == value; });
    }
    static bool On(const char* bit) { return Becomes(bit, emGCMDataBool, QStringLiteral("ON")); }
    // Waits until the program has scanned n more times.
    static bool ScansPass(int n)
    {
        const int from = simlink::WatchValue("D30", emGCMDataInt).toInt();
        return testutil::WaitFor([&] { return simlink::WatchValue("D30", emGCMDataInt).toInt() - from >= n; });
    }
};

TEST(AxisReenable, ADriveBackOnTheBusHoldsWhereItStoppedUntilAMoveIsCommanded)
{
    DriveOnSim d;
    ASSERT_TRUE(g_StartSimOnTcp(d.sim, "NX60"));
    QString why;
    const auto files = simcmp::Compile(QString::fromLatin1(kMotionProgram), QStringLiteral("NX60"), &why);
    ASSERT_FALSE(files.empty()) << why.toStdString();
    QTemporaryDir dir;
    ASSERT_EQ(CCommunicater::Download(WriteFile(dir, QStringLiteral("PLCAPP.SSC"), DriveAxisSysBlock()), emCmdDownloadSysBlock, 0,
                                      emExecuteBlock, emCommandLevelNormal),
              1);
    ASSERT_EQ(CCommunicater::Download(WriteFile(dir, QStringLiteral("PLCAPP.UCD"), files.at(QStringLiteral("PLCAPP.UCD"))),
                                      emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelNormal),
              1);
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);

    // Powered and moving towards 1000 Units; the drive leaves the bus on the way.
    ASSERT_TRUE(simlink::WriteBit("M0", true));
    ASSERT_TRUE(d.On("M1"));
    ASSERT_TRUE(simlink::WriteBit("M5", true));
    ASSERT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("SD600", emGCMDataDInt).toInt() >= 2; }));
    ASSERT_TRUE(d.sim.CommandAndWait("ethercat unplug 0"));
    ASSERT_TRUE(d.On("M2")) << "the axis in error";
    ASSERT_TRUE(d.On("M12")) << "the move broken off";
    const QString stopped = d.DrivePosition();
    ASSERT_GT(stopped.toInt(), 0);
    ASSERT_LT(stopped.toInt(), 1000000);

    // Back on the bus, reset, powered again: the drive is enabled and stays where it stopped.
    ASSERT_TRUE(simlink::WriteBit("M0", false));
    ASSERT_TRUE(simlink::WriteBit("M5", false));
    ASSERT_TRUE(d.sim.CommandAndWait("ethercat plug 0"));
    ASSERT_TRUE(simlink::WriteBit("M20", true));
    ASSERT_TRUE(d.On("M21")) << "reset";
    ASSERT_TRUE(simlink::WriteBit("M0", true));
    ASSERT_TRUE(d.On("M1")) << "powered";
    ASSERT_TRUE(testutil::WaitFor([&] { return d.Says("ethercat list").value(1).endsWith(QLatin1String("drive operation-enabled")); }));
    ASSERT_TRUE(d.ScansPass(10));
    EXPECT_EQ(d.DrivePosition(), stopped);
    EXPECT_EQ(simlink::WatchValue("SD600", emGCMDataDInt), QString::number(qRound(stopped.toInt() / 1000.0)));
    EXPECT_EQ(simlink::WatchValue("M11", emGCMDataBool), QStringLiteral("OFF")) << "no move busy";

    // A move commanded now starts from there and ends where it was told.
    ASSERT_TRUE(simlink::WriteBit("M6", true));
    ASSERT_TRUE(d.On("M13")) << "done";
    EXPECT_EQ(d.DrivePosition(), QStringLiteral("20000"));
    EXPECT_EQ(simlink::WatchValue("SD600", emGCMDataDInt), QStringLiteral("20"));
    CCommunicater::Destroy();
}

// The same program and bus in a controller of the test's thread, scan by scan (10 ms each: a move
// at 100 Units/s goes 1000 pulses a scan): however the drive stopped, when its axis is powered
// again the drive stays where it stands, the axis shows that position, and a move commanded then
// starts from there.
TEST(AxisReenable, APoweredAgainDriveStaysWhereItStandsHoweverItStopped)
{
    struct Case {
        const char* what;
        std::function<void(Sim&, CNxEtherCAT&)> stop;  // from a moving axis to one not powered
    };
    const Case cases[] = {
        {"the drive left the bus and came back; MC_Reset",
         [](Sim& sim, CNxEtherCAT& bus) {
             ASSERT_TRUE(bus.Unplug(0));
             sim.Scans(2);
             ASSERT_EQ(sim.Get(QStringLiteral("M2")), "1");
             sim.Set(QStringLiteral("M0=0,M5=0"));
             sim.Scans(1);
             ASSERT_TRUE(bus.Plug(0));
             sim.Set(QStringLiteral("M20=1"));
             sim.Scans(2);
             ASSERT_EQ(sim.Get(QStringLiteral("M21")), "1");
         }},
        {"powered off, STOP and RUN",
         [](Sim& sim, CNxEtherCAT&) {
             sim.Set(QStringLiteral("M0=0,M5=0"));
             sim.Scans(2);
             sim.ctl->StopRun();
             ASSERT_EQ(sim.ctl->StartRun(), 1);
             sim.Scans(1);
         }},
        {"powered off",
         [](Sim& sim, CNxEtherCAT&) {
             sim.Set(QStringLiteral("M0=0,M5=0"));
             sim.Scans(2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sim sim(QString::fromLatin1(kMotionProgram), {{QStringLiteral("PLCAPP.SSC"), DriveAxisSysBlock()}}, Build::Compiled, "NX60");
        CNxEtherCAT* bus = sim.ctl->Device<CNxEtherCAT>();
        ASSERT_TRUE(bus && sim.ctl->HasProgram());
        auto drivePosition = [bus] { return std::int32_t(bus->Slave(0)->ReadObject(0x6064, 0).value_or(0)); };
        ASSERT_EQ(sim.ctl->StartRun(), 1);
        sim.Set(QStringLiteral("M0=1"));
        sim.Scans(5);
        sim.Set(QStringLiteral("M5=1"));
        sim.Scans(25);
        ASSERT_EQ(sim.Get(QStringLiteral("M11")), "1") << "moving";
        ASSERT_NO_FATAL_FAILURE(c.stop(sim, *bus));
        const std::int32_t stopped = drivePosition();
        ASSERT_GT(stopped, 21000) << "past the next move's target";

        sim.Set(QStringLiteral("M0=1"));
        sim.Scans(10);
        EXPECT_EQ(sim.Get(QStringLiteral("M1")), "1") << "powered";
        EXPECT_EQ(bus->Slave(0)->Drive()->GetState(), CNxEcatDrive::State::OperationEnabled);
        EXPECT_EQ(drivePosition(), stopped);
        EXPECT_EQ(sim.Get(QStringLiteral("SD600:DINT")), QString::number(qRound(stopped / 1000.0)));

        sim.Set(QStringLiteral("M6=1"));
        for (int k = 0; k < 1000 && sim.Get(QStringLiteral("M13")) != QLatin1String("1"); ++k)
            sim.Scans(1);
        EXPECT_EQ(drivePosition(), 20000);
        EXPECT_EQ(sim.Get(QStringLiteral("SD600:DINT")), "20");
    }
}

}  // namespace axisreenable
