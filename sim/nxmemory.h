#pragma once
// Element memory of the simulated controller: bit areas hold one byte per element, word areas
// one 16-bit word. 32-bit values take two consecutive words, low word first.
#include "extlib/tavrin/protocol.h"
#include "sim/nxmodel.h"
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

    // True when the element lies inside its area (and its data type fits it).
    bool IsValid(const tavrin::WireElem& e) const;
    bool Read(const tavrin::WireElem& e, std::uint32_t& raw) const;
    bool Write(const tavrin::WireElem& e, std::uint32_t raw);
    // Clears every area except the special ones; retained areas (D, R) too when asked.
    void ClearValues(bool includeRetained);

    std::vector<std::uint8_t> bits[CElemAddr::AreaCount];
    std::vector<std::uint16_t> words[CElemAddr::AreaCount];
};
