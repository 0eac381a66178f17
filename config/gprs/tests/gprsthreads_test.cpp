// The GPRS tool's worker threads against a terminal served in this process, so that the thread
// checker sees both ends of the line: transfers, a cancel, a transfer object destroyed mid-run and
// the tool closed while its progress dialog runs. (A terminal started as a process cannot be used
// there: the checker refuses threads in a forked child.)
#include "config/gprs/gprsdlgs.h"
#include "config/gprs/gprstransfer.h"
#include "extlib/tavrin/modbusgprs.h"
#include "platform/core/prompt.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "platform/testing/testutil.h"
#include "platform/widgets/modalrunner.h"
#include "resources/quillet_strings.h"
#include "sim/devices/gprs/nxgprsterminal.h"
#include "sim/tests/nxsimprocess.h"

#include <QDialog>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace {
class GprsInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_terminal.Open(&m_port, &error)) << error.toStdString();
        CModbusGPRS::SetDefaultAnswerTimeout(kTestAnswerTimeoutMs);
    }
    void Tell(const QString& line)
    {
        ASSERT_TRUE(m_terminal.HandleCommand(line.split(QLatin1Char(' ')), [](const QString&) {}));
    }
    // Runs a transfer to its end; the last step it reported.
    static int Run(CGprsTransfer& t, GprsTransferMode mode, const QString& port, const QByteArray& image = {})
    {
        int last = -2;
        bool done = false;
        auto c1 = QObject::connect(&t, &CGprsTransfer::Progress, [&](int step, int) { last = step; });
        auto c2 = QObject::connect(&t, &CGprsTransfer::Finished, [&](bool) { done = true; });
        t.Start(mode, port, image);
        EXPECT_TRUE(testutil::WaitFor([&] { return done; }, 60000));
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        return last;
    }
    static QByteArray SampleImage()
    {
        tagGprsConfig c;
        c.id = QStringLiteral("ABCDEF01");
        c.domain = QStringLiteral("plc.example.org");
        c.sms[2].name = QStringLiteral("水位");
        return g_BuildGprsImage(c);
    }

    CNxGprsTerminal m_terminal;
    QString m_port;
};
}  // namespace

TEST_F(GprsInProcess, TransfersCancelAndDestroyMidRun)
{
    ASSERT_TRUE(g_GprsCheckPassword(m_port, QStringLiteral("59306142")));
    const QByteArray image = SampleImage();
    CGprsTransfer t;
    EXPECT_EQ(Run(t, GprsTransferMode::Download, m_port, image), kGprsPacketCount);
    EXPECT_EQ(m_terminal.Image(), image);
    EXPECT_EQ(Run(t, GprsTransferMode::Upload, m_port), kGprsPacketCount);
    EXPECT_EQ(t.Image(), image);

    // A cancel from the report of the second packet: the worker ends after the one in flight,
    // whose answer the terminal keeps until the cancel is in.
    Tell(QStringLiteral("gprs hold-packet 3"));
    bool cancelled = false;
    bool done = false;
    auto c1 = QObject::connect(&t, &CGprsTransfer::Progress, [&](int step, int) {
        if (step == 2) {
            t.Cancel();
            cancelled = true;
        }
    });
    auto c2 = QObject::connect(&t, &CGprsTransfer::Finished, [&](bool) { done = true; });
    t.Start(GprsTransferMode::Upload, m_port);
    ASSERT_TRUE(testutil::WaitFor([&] { return cancelled; }, 30000));
    Tell(QStringLiteral("gprs release"));
    ASSERT_TRUE(testutil::WaitFor([&] { return done; }, 30000));
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    EXPECT_FALSE(t.Succeeded());
    EXPECT_TRUE(t.Image().isEmpty());

    // Objects destroyed while their worker talks to the terminal, and one restarted mid-run.
    Tell(QStringLiteral("gprs delay 5"));
    for (int i = 0; i < 3; ++i) {
        auto run = std::make_unique<CGprsTransfer>();
        run->Start(GprsTransferMode::Upload, m_port);
        if (i == 1)
            run->Start(GprsTransferMode::Download, m_port, image);
        run.reset();
    }
    Tell(QStringLiteral("gprs delay 0"));
    EXPECT_TRUE(g_GprsCheckPassword(m_port, QStringLiteral("59306142")));
}

TEST_F(GprsInProcess, ClosingTheToolWhileItsProgressRuns)
{
    quillet_InitStringResources();
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    CScopedScriptedPrompt prompt;
    CRegistry::SetString(CModbusGPRS::CommPortKey(), QStringLiteral("COMMPORTNAME"), m_port);
    Tell(QStringLiteral("gprs delay 5"));
    const QString port = m_port;
    auto dlg = std::make_unique<CGPConfig>([port] { return QStringList{port}; });
    {
        CScopedModalRunner runner([](QDialog& d) {
            auto& p = dynamic_cast<CProcessDlg&>(d);
            // Not painted: the painter's own pooled threads (Qt is not built for the checker) are
            // not what is checked here.
            p.setAttribute(Qt::WA_DontShowOnScreen);
            for (QWidget* w : p.findChildren<QWidget*>())
                w->setAttribute(Qt::WA_DontShowOnScreen);
            p.findChild<QProgressBar*>()->setVisible(false);
            p.show();
            EXPECT_TRUE(testutil::WaitFor([&] { return p.Step() >= 1; }, 60000));
            p.reject();
            return p.result();
        });
        dlg->OnUpload();
    }
    dlg.reset();
    Tell(QStringLiteral("gprs delay 0"));
    EXPECT_TRUE(g_GprsCheckPassword(m_port, QStringLiteral("59306142")));
    CRegistry::DeleteKeyTree(CModbusGPRS::CommPortKey());
}
