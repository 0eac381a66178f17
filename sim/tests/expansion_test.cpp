// The expansion modules of a downloaded system block: each configured module's identification
// code, version and error state, and its input channels' values, reach the D registers its
// configuration names every scan; output channels take theirs from D; the standard-input
// commands set channels and error states and refuse what names no module or channel.
#include "extlib/gorlen/moduleentry.h"
#include "extlib/queryer/queryer.h"
#include "sim/devices/expansion/nxexpansion.h"
#include "sim/memory/nxmemory.h"
#include "sim/memory/nxmodel.h"
#include <gtest/gtest.h>

namespace {
// Two inputs (module registers 40, 41), one output (44); identification at 31, version 30,
// error state 28.
SpecModal MixedModule()
{
    tagSpecModalLayout l;
    l.nType = 2;
    l.nIdentifier = 12834;
    l.nErrorReg = 28;
    l.nVersionReg = 30;
    l.nIdentifyReg = 31;
    l.channels = {{true, 2, 10, 40}, {true, 3, 11, 41}, {false, 6, 14, 44}};
    SpecModal e;
    modentry::InitEntry(l, QStringLiteral("NX-2AM"), e);
    return e;
}

struct Expansion : ::testing::Test {
    void SetUp() override
    {
        mem.Init(*g_FindNxModel(QStringLiteral("NX40")));
        SpecModal e = MixedModule();
        modentry::SetItemValue(e.m_entry, modentry::nIdentify, std::int16_t(300));
        modentry::SetItemValue(e.m_entry, modentry::nVersion, std::int16_t(301));
        modentry::SetItemValue(e.m_entry, modentry::nErrorState, std::int16_t(302));
        modentry::SetItemValue(e.m_channels[0], modentry::nCurrent, std::int16_t(310));
        modentry::SetItemValue(e.m_channels[0], modentry::nAverage, std::int16_t(311));
        modentry::SetItemValue(e.m_channels[2], modentry::nCurrent, std::int16_t(320));
        info.m_specModals[2] = e;
        // A module without any register configured: its buffer exists, nothing reaches D.
        info.m_specModals[5] = MixedModule();
        modules.Configure(info);
    }
    std::int16_t D(int n) const { return std::int16_t(mem.GetWord(CElemAddr::D, n)); }
    bool Command(const QString& line)
    {
        said.clear();
        const bool handled = modules.HandleCommand(line.split(u' '), [this](const QString& s) { said << s; });
        return handled && said.isEmpty();
    }
    CNxMemory mem;
    tagSysBlockInfo info;
    CNxExpansionModules modules;
    QStringList said;
};
}  // namespace

TEST_F(Expansion, ConfiguredRegistersReceiveTheModuleWordsEveryScan)
{
    ASSERT_EQ(modules.Count(), 2);
    EXPECT_EQ(modules.Buffer(2, 31), std::optional<std::int16_t>(12834));
    EXPECT_EQ(modules.Buffer(5, 30), std::optional<std::int16_t>(CNxExpansionModules::kVersion));
    ASSERT_TRUE(Command("module 2 channel 0 -1234"));
    ASSERT_TRUE(Command("module 2 error 4"));
    mem.SetWord(CElemAddr::D, 320, 777);
    modules.Refresh(mem);
    EXPECT_EQ(D(300), 12834);
    EXPECT_EQ(D(301), CNxExpansionModules::kVersion);
    EXPECT_EQ(D(302), 4);
    EXPECT_EQ(D(310), -1234);
    EXPECT_EQ(D(311), -1234);
    EXPECT_EQ(modules.Buffer(2, 40), std::optional<std::int16_t>(-1234));
    // The output channel took the controller's value into its module register.
    EXPECT_EQ(modules.Channel(2, 2), std::optional<std::int16_t>(777));
    EXPECT_EQ(modules.Buffer(2, 44), std::optional<std::int16_t>(777));
    // A new value arrives with the next scan.
    ASSERT_TRUE(Command("module 2 channel 0 55"));
    EXPECT_EQ(D(310), -1234);
    modules.Refresh(mem);
    EXPECT_EQ(D(310), 55);
    // A new system block without modules removes them.
    modules.Configure(tagSysBlockInfo{});
    EXPECT_TRUE(modules.Empty());
}

TEST_F(Expansion, CommandsNamingNoModuleOrChannelAreRefused)
{
    for (const char* bad : {"module 3 channel 0 1", "module 2 channel 2 1", "module 2 channel 9 1", "module 2 channel 0 40000",
                            "module 2 channel 0", "module x channel 0 1", "module 2 error -1", "module 2 speed 1"}) {
        EXPECT_FALSE(Command(QString::fromLatin1(bad))) << bad;
        EXPECT_TRUE(said.value(0).startsWith("bad module command")) << bad;
    }
    EXPECT_FALSE(modules.HandleCommand({"switch", "on"}, [](const QString&) {}));
    said.clear();
    modules.HandleCommand({"module", "list"}, [this](const QString& s) { said << s; });
    EXPECT_EQ(said, QStringList({"module 2 NX-2AM id 12834 channels 3", "module 5 NX-2AM id 12834 channels 3", "modules 2"}));
}
