// A pulse envelope as a program fills it: downloaded with F8 from the shown main window into
// nxsim as a process, the controller runs with the envelope's rung off and its table still
// empty, reads the table when the rung comes on, and stops only on a table that is wrong then.
#include "mainframe/downloaddlg.h"
#include "platform/widgets/modalrunner.h"
#include "quillet/tests/windowfixture.h"
#include "sim/tests/linkvalues.h"
#include <QTest>

namespace {

struct PulseEnvelope : quillettest::WindowFixture {
    // F8 pressed on the main window, its download dialog's 下载 taken; true once the road ended
    // with the transfer shown.
    bool PressF8()
    {
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        CScopedModalRunner runner([](QDialog& d) {
            if (auto* dl = qobject_cast<CDownLoadDlg*>(&d)) {
                dl->OnDownload();
                return dl->result();
            }
            return d.exec();
        });
        QTest::keyClick(frame->windowHandle(), Qt::Key_F8);
        return testutil::WaitFor([this] { return frame->m_nPendingTask == 0; }, 120000) &&
               runner.Dialogs().contains(QStringLiteral("CProgressDlg"));
    }
    static tagGCMInfo Info()
    {
        tagGCMInfo info;
        EXPECT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), 1);
        return info;
    }
    // The scans the program counted in D0.
    static int Scans() { return simlink::WatchValue("D0", emGCMDataInt).toInt(); }
};

}  // namespace

// PLS 3000 2 Y0 behind X0, its table at D3000 written only once X1 comes on: downloaded and run,
// the controller scans on with no run error while X0 is off. X1 then X0: the two steps run and
// the done relay comes on. A rung that comes on with a wrong table (step count 0 at D3100) is
// run error 111, as before.
TEST_F(PulseEnvelope, AnEnvelopeIsReadWhenItsRungComesOn)
{
    LinkToSim("NX46");
    ASSERT_TRUE(NewProjectIn(1, QStringLiteral("NX46")));
    Write(Record(emFileIL, emPOUMain), {"LD SM0", "INC D0", "LD X1", "DMOV K1000 D3000", "DMOV K50 D3002", "DMOV K500 D3004",
                                        "DMOV K20 D3006", "LD X0", "PLS 3000 2 Y0", "LD X2", "PLS 3100 0 Y1", "END"});
    ASSERT_TRUE(PressF8()) << PageTexts();
    ASSERT_TRUE(testutil::WaitFor([] { return Scans() > 20; }, 30000)) << "error " << Info().wSysErrCode;
    EXPECT_EQ(Info().wSysErrCode, 0);
    EXPECT_EQ(Info().wRunState, 1) << "running";

    ASSERT_TRUE(simlink::WriteBit("X1", true));
    ASSERT_TRUE(simlink::WriteBit("X0", true));
    ASSERT_TRUE(testutil::WaitFor([] { return simlink::WatchValue("SM300", emGCMDataBool) == QLatin1String("ON"); }, 30000))
        << "error " << Info().wSysErrCode;
    EXPECT_EQ(simlink::WatchValue("SD440", emGCMDataDInt), QStringLiteral("70"));
    EXPECT_EQ(Info().wSysErrCode, 0);

    ASSERT_TRUE(simlink::WriteBit("X2", true));
    ASSERT_TRUE(testutil::WaitFor([] { return Info().wSysErrCode == 111; }, 30000));
    EXPECT_EQ(Info().wRunState, 2) << "stopped on the error";
}
