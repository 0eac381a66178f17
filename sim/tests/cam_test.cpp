// The electronic cams: CAM runs its channel from the master the channel settings name, drives
// the channel's output position along the table and sets the switch elements; a table that
// breaks the rules stops the program with fault 114.
#include "execfixture.h"
#include "extlib/gorlen/camsetting.h"
#include "sim/nxmodel.h"
#include <cmath>

namespace {
QByteArray CamSysBlock(const tagCamSettings& cams)
{
    tagSysBlockInfo info;
    info.m_cams = cams.Write();
    QByteArray body;
    CArchive ar(&body);
    info.Serialize(ar);
    ar.Flush();
    return ucode::Wrap(ucode::emSSC, g_FindNxModel(QStringLiteral("NX46"))->code, body);
}

// Channel Y0: master C236, a 3-point table over 100 pulses, M10 on at 50.
tagCamSettings ThreePointCam()
{
    tagCamSettings cams;
    CCamSetting& c = cams.m_CamSettings[0];
    c.m_nMasterSource = 236;
    c.m_CamTable.dMasterLength = 100;
    c.m_CamTable.dSlaveMin = 0;
    c.m_CamTable.dSlaveMax = 1000;
    c.m_CamTable.lstPoints = {{0, 0, 10, 0, emCamLine}, {50, 500, 10, 0, emCamLine}, {100, 0, 0, 0, emCamCurve}};
    c.m_CamSwitch.lstSwitches = {{50, emSwitchElemM, 10, emSwitchOn, 0, emSwitchNA},
                                 {90, emSwitchElemY, 3, emSwitchInv, 0, emSwitchNA}};
    return cams;
}
}  // namespace

TEST(CamRun, FollowsTheMasterThroughTheTable)
{
    const tagCamSettings cams = ThreePointCam();
    Sim sim(QStringLiteral("LD X0\nCAM K0 M0\nEND"), {{QStringLiteral("PLCAPP.SSC"), CamSysBlock(cams)}}, Build::Compiled,
            "NX46");
    ASSERT_TRUE(sim.ctl->HasProgram());
    ASSERT_EQ(sim.ctl->StartRun(), 1);
    sim.Set(QStringLiteral("X0=1"));
    const CamLines& pts = cams.m_CamSettings[0].m_CamTable.lstPoints;
    const struct {
        int master;
        const char* m10;
        const char* y3;
    } steps[] = {{25, "1", "0"}, {50, "1", "0"}, {75, "1", "0"}, {95, "1", "1"}, {120, "1", "1"}};
    bool first = true;
    for (const auto& s : steps) {
        sim.Set(QStringLiteral("C236=%1").arg(s.master));
        sim.Scans(1);
        ASSERT_EQ(sim.ctl->RunError(), 0);
        const int want = int(std::lround(g_CamValueAt(pts, std::fmod(double(s.master), 100.0)).dSlavePos));
        EXPECT_EQ(sim.Get(QStringLiteral("SD460")).toInt(), want) << s.master;
        EXPECT_EQ(sim.Get(QStringLiteral("M0")), "1");
        // M10 switches on when the master passes 50, not before.
        EXPECT_EQ(sim.Get(QStringLiteral("M10")), first ? "0" : s.m10) << s.master;
        EXPECT_EQ(sim.Get(QStringLiteral("Y3")), s.y3) << s.master;
        first = false;
    }
    sim.Set(QStringLiteral("X0=0"));
    sim.Scans(1);
    EXPECT_EQ(sim.Get(QStringLiteral("M0")), "0");
}

TEST(CamRun, BrokenTableRaisesFault114)
{
    tagCamSettings cams = ThreePointCam();
    cams.m_CamSettings[0].m_CamTable.lstPoints[1].dMasterPos = 100;  // masters no longer increase
    Sim sim(QStringLiteral("LD X0\nCAM K0 M0\nEND"), {{QStringLiteral("PLCAPP.SSC"), CamSysBlock(cams)}}, Build::Compiled,
            "NX46");
    ASSERT_EQ(sim.ctl->StartRun(), 1);
    sim.Scans(1);
    EXPECT_EQ(sim.ctl->RunError(), 0);  // not running: nothing to check
    sim.Set(QStringLiteral("X0=1"));
    sim.Scans(1);
    EXPECT_EQ(sim.ctl->RunError(), 114);
}
