// The simulated temperature modules in process: a held measured value shows in every kind of
// module at the station, a freed one goes back to the control, and an N:N module keeps
// answering the monitor request that stays in the request area with its current values.
#include "extlib/gorlen/commtypes.h"
#include "sim/controller/nxcontroller.h"
#include "sim/memory/nxmodel.h"
#include "sim/devices/qel/nxqelmodules.h"
#include <gtest/gtest.h>

namespace {

struct QelModules : ::testing::Test {
    CNxController ctl{*g_FindNxModel(QStringLiteral("NX46"))};
    CNxQelModules modules{ctl};
    void SetUp() override
    {
        ASSERT_TRUE(modules.Configure(CNxQelModules::Modbus, QStringLiteral("1:4,2:8"), nullptr));
        ASSERT_TRUE(modules.Configure(CNxQelModules::Quon, QStringLiteral("1:8"), nullptr));
        ASSERT_TRUE(modules.Configure(CNxQelModules::NN, QStringLiteral("1:4"), nullptr));
    }
    bool Command(const char* line) { return modules.HandleCommand(QString::fromLatin1(line).split(QLatin1Char(' '))); }
    // Station 1's monitor request (station, code 1) in the N:N request area.
    void RequestMonitor()
    {
        for (int i = 0; i < 32; ++i)
            ctl.Memory().SetWord(CElemAddr::D, 7500 + i, i < 2 ? 1 : 0);
    }
};

}  // namespace

TEST_F(QelModules, AHeldValueShowsInEveryModuleOfTheStationUntilFreed)
{
    ASSERT_TRUE(Command("pv 1 2 456"));
    modules.Tick(10);
    EXPECT_EQ(modules.Word(CNxQelModules::Modbus, 1, 103), 456);
    EXPECT_EQ(modules.Word(CNxQelModules::Quon, 1, 101), 456);
    EXPECT_EQ(modules.Word(CNxQelModules::NN, 1, 103), 456);
    EXPECT_EQ(modules.Word(CNxQelModules::Modbus, 2, 103), 200) << "another station";
    modules.Tick(10);
    EXPECT_EQ(modules.Word(CNxQelModules::Modbus, 1, 103), 456) << "held against the cooling";

    ASSERT_TRUE(Command("pv 1 2 free"));
    modules.Tick(10);
    EXPECT_EQ(modules.Word(CNxQelModules::Modbus, 1, 103), 455) << "the control has it again";

    const struct {
        const char* line;
        bool taken;
    } cases[] = {
        {"pv 1 8 300", true},                          // the 8-channel extension module of station 1
        {"pv 2 8 300", true},  {"pv 1 9 300", false},  // no channel 9
        {"pv 1 0 300", false}, {"pv 5 1 300", false},  // no module at station 5
        {"pv 1 1 x", false},   {"pv 1 1 40000", false}, {"pv 1 1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Command(c.line), c.taken) << c.line;
}

TEST_F(QelModules, TheNNMonitorAnswerFollowsTheValuesWhileTheRequestStays)
{
    RequestMonitor();
    ASSERT_TRUE(Command("pv 1 3 321"));
    modules.Tick(10);
    CNxMemory& mem = ctl.Memory();
    EXPECT_EQ(mem.GetWord(CElemAddr::D, 7532 + 31), 1) << "acknowledged";
    EXPECT_EQ(mem.GetWord(CElemAddr::D, 7532 + 1 + 3 * 2), 321);
    ASSERT_TRUE(Command("pv 1 3 654"));
    modules.Tick(10);
    modules.Tick(10);
    EXPECT_EQ(mem.GetWord(CElemAddr::D, 7532 + 1 + 3 * 2), 654);
}
