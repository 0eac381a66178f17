#pragma once
// The simulated CANopen bus of one model on its own, for the tests: scans of 10 ms in RUN or
// STOP, the D registers, and the standard-input commands with what they answered. BusFixture is
// an NX60's bus on its main port; the older controllers' tests give their model and port.
#include "sim/devices/canopen/nxcanopen.h"
#include "sim/memory/nxmemory.h"
#include "sim/memory/nxmodel.h"
#include <gtest/gtest.h>

namespace cantest {
constexpr std::uint32_t kTickUs = 10000;

struct BusFixture : ::testing::Test {
    BusFixture() = default;
    BusFixture(const char* modelName, int canOnMain) : model(modelName), bus(canOnMain) {}
    void SetUp() override { mem.Init(*g_FindNxModel(QString::fromLatin1(model))); }
    void Tick(bool running = true)
    {
        bus.Before(mem, running, kTickUs);
        bus.After(mem, running);
    }
    void Ticks(int n, bool running = true)
    {
        for (int k = 0; k < n; ++k)
            Tick(running);
    }
    int D(int n) const { return mem.GetWord(CElemAddr::D, n); }
    void SetD(int n, int v) { mem.SetWord(CElemAddr::D, n, std::uint16_t(v)); }
    bool Command(const QString& line)
    {
        said.clear();
        return bus.HandleCommand(line.split(u' '), [this](const QString& s) { said << s; });
    }
    const char* model = "NX60";
    CNxMemory mem;
    CNxCanopen bus;
    QStringList said;
};
}  // namespace cantest
