// The Modbus frame reader's fuzz target (sim/fuzz/modbusfuzz.h) over mutations of sound
// frames of every function: nothing a peer sends may crash the reader or the answers, read out
// of bounds or give an answer longer than a frame (the sanitizers of the test build watch).
#include "sim/fuzz/modbusfuzz.h"
#include <gtest/gtest.h>
#include <random>

TEST(NxModbusFuzz, MutatedFramesNeverCrashTheReaderOrTheAnswers)
{
    using nxmodbus::Bytes;
    const std::vector<Bytes> seeds = g_NxModbusFuzzSeeds();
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
