#pragma once
// The force table of the simulated controller: forced elements hold their values over every
// scan and write until unforced. 128 bit slots and 16 register slots (a 32-bit element takes two).
#include "extlib/tavrin/records.h"
#include <vector>

class CNxMemory;

class CNxForces {
public:
    const std::vector<tavrin::WireElemValue>& List() const { return m_list; }
    void Clear() { m_list.clear(); }
    bool IsForced(const tavrin::WireElem& e) const { return Find(e) >= 0; }
    // Element status (tavrin::ElemStatus) of forcing e to raw, or of unforcing it.
    std::uint8_t Force(const tavrin::WireElem& e, std::uint32_t raw);
    std::uint8_t Unforce(const tavrin::WireElem& e);
    void Apply(CNxMemory& mem) const;

private:
    int Find(const tavrin::WireElem& e) const;
    std::vector<tavrin::WireElemValue> m_list;
};
