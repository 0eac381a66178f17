// The Modbus frame reader's fuzz target (sim/fuzz/modbus_fuzz.cpp) over mutations of sound
// frames of every function: nothing a peer sends may crash the reader or the answers, read out
// of bounds or give an answer longer than a frame (the sanitizers of the test build watch).
#include "sim/devices/modbus/nxmodbusframe.h"
#include <gtest/gtest.h>
#include <random>

int g_NxModbusFuzzOne(const std::uint8_t* data, std::size_t size);

TEST(NxModbusFuzz, MutatedFramesNeverCrashTheReaderOrTheAnswers)
{
    using nxmodbus::Bytes;
    const std::vector<Bytes> pdus = {
        {1, 0, 0, 0, 16},       {2, 0x10, 0, 0, 8},          {3, 0, 0, 0, 125},
        {4, 0, 0, 0, 1},        {5, 0, 1, 0xFF, 0},          {6, 0x80, 0, 0, 7},
        {15, 0, 0, 0, 9, 2, 0xFF, 1},                        {16, 0, 0, 0, 2, 4, 0, 1, 0, 2},
        {22, 0, 3, 0xFF, 0, 0, 1},                           {23, 0, 0, 0, 2, 0, 4, 0, 1, 2, 0, 9},
        {8, 0, 0, 1, 2},        {43, 0x0E, 1, 0},            {65, 1},
    };
    std::vector<Bytes> seeds;
    for (const Bytes& p : pdus) {
        const Bytes frame = nxmodbus::RtuFrameOf(1, p);
        Bytes seed{std::uint8_t(frame.size() - 1)};  // the whole frame in one burst
        seed.insert(seed.end(), frame.begin(), frame.end());
        seeds.push_back(seed);
    }
    // Every sound frame is read and answered, the one of a function that does not tell its
    // length once the line falls silent.
    for (const Bytes& s : seeds)
        EXPECT_EQ(g_NxModbusFuzzOne(s.data(), s.size()), 1) << int(s[2]);
    std::mt19937 rng(20261214);
    for (int i = 0; i < 20000; ++i) {
        Bytes in = seeds[rng() % seeds.size()];
        if (rng() % 4 == 0) {
            const Bytes& more = seeds[rng() % seeds.size()];
            in.insert(in.end(), more.begin(), more.end());
        }
        for (int e = 1 + int(rng() % 4); e > 0; --e) {
            const std::size_t at = rng() % in.size();
            switch (rng() % 4) {
            case 0: in[at] = std::uint8_t(in[at] ^ (1u << (rng() % 8))); break;
            case 1: in[at] = std::uint8_t(rng()); break;
            case 2: in.erase(in.begin() + std::ptrdiff_t(at)); break;
            default: in.insert(in.begin() + std::ptrdiff_t(at), std::uint8_t(rng())); break;
            }
            if (in.empty())
                in.push_back(0);
        }
        g_NxModbusFuzzOne(in.data(), in.size());
    }
}
