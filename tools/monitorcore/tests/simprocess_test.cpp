// Both monitors' models against nxsim started as a program: sampled curves at the granted
// period, a write while sampling, a dropped link, and a driven circle drawn as a path.
#include "platform/chart/chart.h"
#include "platform/chart/chartserie.h"
#include "platform/chart/pathaxis.h"
#include "platform/core/prompt.h"
#include "platform/testing/testutil.h"
#include "sim/tests/nxsimprocess.h"
#include "tools/monitorcore/monitorlink.h"
#include "tools/monitorcore/sequencemodel.h"
#include "tools/monitorcore/trackmodel.h"
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {
struct MonitorSimTest : ::testing::Test {
    CNxSimProcess sim;
    QTemporaryDir dir;
    CTavrinOscilloLink link;
    CScopedScriptedPrompt prompt;
    void SetUp() override { ASSERT_TRUE(g_StartSimOnTcp(sim, "NX20")); }
    void TearDown() override
    {
        CCommunicater::CloseCPPSerialPort();
        CCommunicater::Destroy();
        sim.Kill();
    }
    // Lets the window's messages run for ms milliseconds.
    static void Spin(int ms)
    {
        QElapsedTimer t;
        t.start();
        testutil::WaitFor([&] { return t.elapsed() >= ms; }, ms + 1000);
    }
};
}

TEST_F(MonitorSimTest, SamplingDrawsCurvesAtTheGrantedPeriodAndSurvivesADroppedLink)
{
    chart::CChart chart;
    CSequenceModel model(link, chart, dir.path() + "/");
    model.m_interface = emInterfaceEthernet;
    model.AddChannel(tagOscilloElem{"D0", 0, emGCMDataInt, 0});
    model.AddChannel(tagOscilloElem{"M0", 0, emGCMDataBool, 0});

    // 3 ms is asked as 24 eighths; the simulator grants it.
    model.m_period = 3;
    model.OnRun();
    ASSERT_TRUE(model.IsRunning()) << prompt->Ids().size();
    EXPECT_EQ(model.Engine().Requested(), 24);
    EXPECT_EQ(model.m_period, unsigned(model.Engine().Granted() / 8));
    model.OnRun();
    model.ClearTracks();

    model.m_period = 10;
    model.OnRun();
    ASSERT_TRUE(model.IsRunning());
    ASSERT_TRUE(testutil::WaitFor([&] { return model.Serie(0)->GetPointsCount() >= 100; }, 60000));
    // A write while sampling goes to the worker, which sends it before its next read.
    model.m_writeAddress = "D0";
    model.m_writeValue = "42";
    model.m_writeTypeIndex = 1;
    model.OnWrite();
    ASSERT_TRUE(testutil::WaitFor(
        [&] {
            const chart::CChartLineSerie* d0 = model.Serie(0);
            return d0->GetPointsCount() >= 200 && d0->GetY(d0->GetPointsCount() - 1) == 42;
        },
        60000));
    model.OnRun();
    Spin(100);
    const chart::CChartLineSerie* d0 = model.Serie(0);
    const size_t n = d0->GetPointsCount();
    // The points lie on the granted period of 10 ms, one after another.
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(std::fmod(d0->GetX(i), 10.0), 0.0) << i;
    for (size_t i = 1; i < n; ++i)
        ASSERT_GT(d0->GetX(i), d0->GetX(i - 1)) << i;
    EXPECT_EQ(d0->GetY(n - 1), 42);
    EXPECT_EQ(d0->GetY(0), 0);
    EXPECT_EQ(model.Serie(1)->GetPointsCount(), n);
    EXPECT_TRUE(prompt->Ids().empty());

    // A rerun continues at least a second after the last point.
    const double last = d0->GetX(n - 1);
    model.OnRun();
    ASSERT_TRUE(testutil::WaitFor([&] { return d0->GetPointsCount() > n; }, 60000));
    sim.Command("link down");
    ASSERT_TRUE(testutil::WaitFor([&] { return !model.IsRunning(); }, 30000));
    EXPECT_EQ(prompt->Ids(), std::vector<UINT>{157});
    ASSERT_GT(d0->GetPointsCount(), n);
    EXPECT_GE(d0->GetX(n), last + 1000);
    EXPECT_GE(d0->GetPointsCount(), n);  // the data received so far stay
}

TEST_F(MonitorSimTest, TheTriggerHidesEverythingBeforeItsCondition)
{
    chart::CChart chart;
    CSequenceModel model(link, chart, dir.path() + "/");
    model.m_interface = emInterfaceEthernet;
    model.AddChannel(tagOscilloElem{"D3", 0, emGCMDataInt, 0});
    model.AddChannel(tagOscilloElem{"D4", 0, emGCMDataInt, 0});
    model.SetTrigger(1, 1, 3, "300");  // D4 >= 300
    model.m_period = 5;
    model.OnRun();
    ASSERT_TRUE(model.IsRunning());
    Spin(400);
    EXPECT_EQ(model.Serie(0)->GetPointsCount(), 0u);
    model.m_writeAddress = "D4";
    model.m_writeValue = "300";
    model.OnWrite();
    ASSERT_TRUE(testutil::WaitFor([&] { return model.Serie(1)->GetPointsCount() > 10; }));
    model.OnRun();
    EXPECT_EQ(model.Serie(1)->GetY(0), 300);
    EXPECT_GT(model.Serie(1)->GetX(0), 300);  // the records before the write were dropped
    EXPECT_EQ(model.Serie(0)->GetPointsCount(), model.Serie(1)->GetPointsCount());
}

TEST_F(MonitorSimTest, ASignedWordIsSampledAndShownWithItsSign)
{
    chart::CChart chart;
    CSequenceModel model(link, chart, dir.path() + "/");
    model.m_interface = emInterfaceEthernet;
    model.AddChannel(tagOscilloElem{"D100", 0, emGCMDataInt, 0});
    model.AddChannel(tagOscilloElem{"D101", 0, emGCMDataWord, 0});
    model.m_period = 5;
    model.OnRun();
    ASSERT_TRUE(model.IsRunning());
    const auto last = [&](int channel) {
        double y = 0;
        return model.Serie(channel)->GetLastPoint(nullptr, &y) ? y : 0.0;
    };
    // -100 written into both; the same bits in an unsigned channel stay unsigned.
    for (const char* element : {"D100", "D101"}) {
        model.m_writeAddress = element;
        model.m_writeValue = "-100";
        model.m_writeTypeIndex = 1;
        model.OnWrite();
        const int channel = element[3] == '0' ? 0 : 1;
        ASSERT_TRUE(testutil::WaitFor([&] { return last(channel) == (channel ? 65436 : -100); })) << element << " " << last(channel);
    }
    model.OnRun();
    EXPECT_EQ(model.ValueTexts(0)[0], QStringLiteral("-100"));
    EXPECT_EQ(model.ValueTexts(0)[1], QStringLiteral("-100"));
    EXPECT_TRUE(prompt->Ids().empty());
}

TEST_F(MonitorSimTest, ADrivenCircleShowsAsAPathInThePlaneXY)
{
    chart::CChart chart;
    chart.SetClientSize(QSize(600, 400));
    CTrackModel model(link, chart, dir.path() + "/");
    model.m_interface = emInterfaceEthernet;
    model.m_channels[0] = tagOscilloElem{"AXIS0", 17, emGCMDataDInt, 0};
    model.m_channels[1] = tagOscilloElem{"AXIS1", 17, emGCMDataDInt, 0};
    ASSERT_TRUE(sim.CommandAndWait("axis circle 0 1 0 0 1000 400"));
    model.m_period = 5;
    model.OnRun();
    ASSERT_TRUE(model.IsRunning());
    const chart::CChartLineSerie* xy = model.Serie(0);
    // More than a whole turn (400 ms at 5 ms).
    ASSERT_TRUE(testutil::WaitFor([&] { return xy->GetPointsCount() > 100; }, 60000));
    model.OnRun();
    Spin(100);
    EXPECT_TRUE(xy->IsVisible());
    for (const chart::SChartXYPoint& p : xy->GetPoints())
        ASSERT_NEAR(std::hypot(p.x, p.y), 1000.0, 2.0);
    // The automatic range holds the whole circle with a margin of a 18th of its span.
    EXPECT_NEAR(model.HorizontalAxis()->GetMin(), -1000 - 2000.0 / 18, 5);
    EXPECT_NEAR(model.VerticalAxis()->GetMax(), 1000 + 2000.0 / 18, 5);
}
