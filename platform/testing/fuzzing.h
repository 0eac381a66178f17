#pragma once
// What every fuzz target shares (docs/architecture.md, "Fuzz targets"). A target is one source,
// <module>/fuzz/<name>_fuzz.cpp, declared with quillet_fuzz_target(): it defines
//   LLVMFuzzerTestOneInput   outside bytes into one reader (and what the reader's result feeds)
//   g_FuzzSeeds              sound inputs to start from, made the way the module's tests make
//                            their fixtures (the reader's own writer, the tests' helpers)
// The same source makes the libFuzzer program of the fuzz build (scripts/fuzz) and, in the test
// build, a program that ctest runs over the seeds and a bounded number of their mutations.
#include <QByteArray>
#include <cstdint>
#include <random>
#include <vector>

std::vector<QByteArray> g_FuzzSeeds();

// Deterministic mutations of a seed: mostly edits in place (which keep the lengths a reader
// checks first and so reach the checks behind them), aligned words of telling values (counts,
// offsets, lengths), now and then a cut, a repeat or a truncation. The first `keep` bytes stay
// (a target's selector byte).
class CFuzzMutator {
public:
    explicit CFuzzMutator(std::uint32_t seed, int keep = 0) : m_rng(seed), m_keep(keep) {}
    QByteArray Mutate(QByteArray b)
    {
        const int edits = 1 + Pick(3);
        for (int e = 0; e < edits && b.size() > m_keep; ++e) {
            const qsizetype at = m_keep + Pick(int(b.size() - m_keep));
            switch (const int how = Pick(20); how < 6 ? 0 : how < 9 ? 1 : how < 17 ? 2 : how - 14) {
            case 0: b[at] = static_cast<char>(b[at] ^ (1 << Pick(8))); break;
            case 1: b[at] = static_cast<char>(kBytes[Pick(int(std::size(kBytes)))]); break;
            case 2: {
                const qsizetype w = m_keep + ((at - m_keep) & ~qsizetype(3));
                const std::uint32_t v = kWords[Pick(int(std::size(kWords)))];
                for (int k = 0; k < 4 && w + k < b.size(); ++k)
                    b[w + k] = static_cast<char>(v >> (8 * k));
                break;
            }
            case 3: b.remove(at, 1 + Pick(8)); break;
            case 4: b.insert(at, b.mid(m_keep + Pick(int(b.size() - m_keep)), 1 + Pick(16))); break;
            default: b.truncate(at); break;
            }
        }
        return b;
    }
    int Pick(int n) { return n <= 0 ? 0 : int(m_rng() % std::uint32_t(n)); }

private:
    static constexpr std::uint8_t kBytes[] = {0, 1, 2, 8, 9, 15, 16, 24, 25, 26, 27, '"', '<', '>', ',', '\n', 0x7F, 0x80, 0xFE, 0xFF};
    static constexpr std::uint32_t kWords[] = {0,          1,          2,          3,          7,          8,
                                               64,         65,         200,        1023,       1024,       0x7FFF,
                                               0x8000,     0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000, 0xFFFFFFFE,
                                               0xFFFFFFFF, 0x00190001, 0x00000118, 0x00010008};
    std::mt19937 m_rng;
    int m_keep;
};
