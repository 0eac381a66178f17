#pragma once
// Element memory of the simulated controller: bit areas hold one byte per element, word areas
// one 16-bit word. 32-bit values take two consecutive words, low word first; the 32-bit
// counters (C200 and above) keep their current values in cv32, read as DINT (or their low word).
#include "extlib/tavrin/protocol.h"
#include "sim/memory/nxmodel.h"
#include <cstdint>
#include <vector>

class CNxMemory {
public:
    void Init(const NxModel& model);
    int Size(int area) const;
    bool IsBitArea(int area) const { return CElemAddr::IsBitArea(static_cast<CElemAddr::Area>(area)); }

    bool GetBit(int area, int index) const;
    void SetBit(int area, int index, bool on);
    std::uint16_t GetWord(int area, int index) const;
    void SetWord(int area, int index, std::uint16_t v);

    // Bits a bit-area element spans: 1 for BOOL, 16 or 32 for a word read, 4 a digit of a group.
    static int GroupSpan(const tavrin::WireElem& e);
    // True when the element lies inside its area (and its data type fits it).
    bool IsValid(const tavrin::WireElem& e) const;
    bool Read(const tavrin::WireElem& e, std::uint32_t& raw) const;
    bool Write(const tavrin::WireElem& e, std::uint32_t raw);
    // Clears every area except the special ones; retained areas (D, R) too when asked.
    void ClearValues(bool includeRetained);
    // Clears what a RUN starts afresh: everything but inputs, special elements and the elements
    // keep(area, n) names (NxRetention areas 0 M, 1 S, 2 C, 3 T, 4 D, 5 R).
    template <typename Keep>
    void ClearForRun(Keep keep);

    static constexpr int kFirst32BitCounter = 200;

    std::vector<std::uint8_t> bits[CElemAddr::AreaCount];
    std::vector<std::uint16_t> words[CElemAddr::AreaCount];
    std::vector<std::uint32_t> cv32;  // current values of the counters, indexed by number
};

template <typename Keep>
void CNxMemory::ClearForRun(Keep keep)
{
    auto clearBits = [&](int area, int kind) {
        for (std::size_t i = 0; i < bits[area].size(); ++i)
            if (!keep(kind, static_cast<std::uint32_t>(i)))
                bits[area][i] = 0;
    };
    auto clearWords = [&](int area, int kind) {
        for (std::size_t i = 0; i < words[area].size(); ++i)
            if (kind < 0 || !keep(kind, static_cast<std::uint32_t>(i)))
                words[area][i] = 0;
    };
    std::fill(bits[CElemAddr::Y].begin(), bits[CElemAddr::Y].end(), 0);
    clearBits(CElemAddr::M, 0);
    clearBits(CElemAddr::S, 1);
    clearBits(CElemAddr::C, 2);
    clearBits(CElemAddr::T, 3);
    clearWords(CElemAddr::CV, 2);
    clearWords(CElemAddr::TV, 3);
    clearWords(CElemAddr::D, 4);
    clearWords(CElemAddr::R, 5);
    clearWords(CElemAddr::W, -1);
    for (std::size_t i = 0; i < cv32.size(); ++i)
        if (!keep(2, static_cast<std::uint32_t>(i)))
            cv32[i] = 0;
}
