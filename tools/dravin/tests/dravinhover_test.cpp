// The path monitor against nxsim as the controller, started from the environment on its link, as a
// user takes it: a path sampled while elements are written, the plot zoomed twice far into the
// middle of a long jump, and the mouse moved over the plot.
#include "config/link/linksetup.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartctrl.h"
#include "platform/chart/chartserie.h"
#include "platform/chart/pathaxis.h"
#include "platform/core/prompt.h"
#include "platform/core/registry.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"
#include "resources/quillet_strings.h"
#include "sim/tests/nxsimprocess.h"
#include "tools/dravin/dravindlg.h"
#include "tools/monitorcore/monitorlink.h"
#include "tools/monitorcore/monitorwidgets.h"
#include "tools/monitorcore/tests/monitorwindowfixture.h"
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QResource>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {
struct DravinOnSim : MonitorWindowFixture<CTavrinOscilloLink> {
    CNxSimProcess sim;

    DravinOnSim() : MonitorWindowFixture("dravin") {}
    void SetUp() override
    {
        const QStringList lines = sim.Start({"--model", "NX46", "--tcp", "127.0.0.1:0"}, 1);
        ASSERT_FALSE(lines.isEmpty());
        // The environment hands its link over: the controller on the loopback port.
        tagLinkSetup environment;
        environment.interfaceType = emInterfaceEthernet;
        environment.serial = g_InitialSerialInfo();
        environment.serial.nIPAddr = 0x0100007F;
        environment.serial.nTcpPort = g_ListeningPort(lines[0]);
        CResourceCenter store;
        g_WriteLinkSettings(store, environment);
        store.SaveToReg();
        app = CMonitorApp::FromArguments({"dravin", "monitor", "quillet"}, {"1", kEnvironmentLinkArgument}, dir.path() + "/", 1033);
        app->SelectUiLanguage();
        CCommunicater::SetResponseTimeout(kTestAnswerTimeoutMs);
    }
    void TearDown() override
    {
        CCommunicater::CloseCPPSerialPort();
        CCommunicater::Destroy();
        sim.Kill();
        CRegistry::DeleteKeyTree(CRegistry::ResourceKey());
    }
};

void Click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void TypeInto(QLineEdit* edit, const QString& text)
{
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

bool HasPoint(const chart::CChartLineSerie* s, double x, double y)
{
    for (const chart::SChartXYPoint& p : s->GetPoints())
        if (p.x == x && p.y == y)
            return true;
    return false;
}

// The pixel of a value on an axis, kept inside the plot.
QPoint PlotPixel(CDravinDlg& dlg, double x, double y)
{
    const chart::tagChartRect& plot = dlg.ChartCtrl()->PlotRect();
    const int px = dlg.Model().HorizontalAxis()->ValueToPixel(x), py = dlg.Model().VerticalAxis()->ValueToPixel(y);
    return {std::clamp(px, plot.left + 1, plot.right - 1), std::clamp(py, plot.top + 1, plot.bottom - 1)};
}

void DragZoom(QWidget* chart, const QPoint& from, const QPoint& to)
{
    QTest::mousePress(chart, Qt::LeftButton, {}, from);
    QTest::mouseMove(chart, (from + to) / 2);
    QTest::mouseMove(chart, to);
    QTest::mouseRelease(chart, Qt::LeftButton, {}, to);
}
}  // namespace

// Zoomed to a unit square in the middle of a jump from 0 to 5000, the points at either end lie
// millions of pixels away; the hover names the one point the square shows, and only near it.
TEST_F(DravinOnSim, AHoverOverAPlotZoomedFarIntoAJumpNamesThePointItShows)
{
    CDravinDlg dlg(*app, link);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    ASSERT_TRUE(testutil::WaitFor([&] { return dlg.Model().m_interface == emInterfaceEthernet; }));
    ASSERT_EQ(dlg.Model().m_channels[0].strName, "D0");
    ASSERT_EQ(dlg.Model().m_channels[1].strName, "D1");
    auto* write = dlg.findChild<CElemWriteBox*>();
    ASSERT_TRUE(write);

    Click(dlg.Button(1007));
    ASSERT_TRUE(dlg.Model().IsRunning()) << prompt->Ids().size();
    const chart::CChartLineSerie* xy = dlg.Model().Serie(0);
    const auto writeAndWait = [&](const char* address, int value, double x, double y) {
        TypeInto(write->AddressEdit(), QString::fromLatin1(address));
        TypeInto(write->ValueEdit(), QString::number(value));
        Click(write->WriteButton());
        return testutil::WaitFor([&] { return HasPoint(xy, x, y); }, 60000);
    };
    ASSERT_TRUE(writeAndWait("D1", 1, 0, 1));
    ASSERT_TRUE(writeAndWait("D0", 2472, 2472, 1));
    ASSERT_TRUE(writeAndWait("D0", 5000, 5000, 1));
    Click(dlg.Button(1007));
    ASSERT_FALSE(dlg.Model().IsRunning());
    QApplication::processEvents();

    // Two zoom rectangles, the second well under a unit wide and high: each axis then spans one unit.
    QWidget* chart = dlg.ChartCtrl();
    DragZoom(chart, PlotPixel(dlg, 2300, 1.04), PlotPixel(dlg, 2650, 0.4));
    DragZoom(chart, PlotPixel(dlg, 2471.6, 1.04), PlotPixel(dlg, 2472.2, 0.5));
    const chart::CChartAxis* h = dlg.Model().HorizontalAxis();
    const chart::CChartAxis* v = dlg.Model().VerticalAxis();
    ASSERT_EQ(h->GetMax() - h->GetMin(), 1.0);
    ASSERT_EQ(v->GetMax() - v->GetMin(), 1.0);
    ASSERT_TRUE(h->GetMin() < 2472 && 2472 < h->GetMax()) << h->GetMin();
    ASSERT_TRUE(v->GetMin() < 1 && 1 < v->GetMax()) << v->GetMin();

    // Across the whole plot: nowhere a far point, near the shown point its values.
    const QString named = QStringLiteral("X=2472\nY=1");
    const QPoint shown(h->ValueToPixel(2472), v->ValueToPixel(1));
    const chart::tagChartRect plot = dlg.ChartCtrl()->PlotRect();
    for (int y = plot.top + 2; y < plot.bottom; y += 9)
        for (int x = plot.left + 2; x < plot.right; x += 9) {
            QTest::mouseMove(chart, QPoint(x, y));
            const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
            ASSERT_TRUE(tip.isEmpty() || tip == named) << x << "," << y << ": " << tip.toStdString();
        }
    QTest::mouseMove(chart, shown + QPoint(2, -1));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), named);
    EXPECT_TRUE(prompt->Ids().empty());
}
