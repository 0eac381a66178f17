#pragma once
// The force table of the simulated controller: forced elements hold their values over every
// scan and write until unforced. 128 bit slots and 16 register slots (a 32-bit element takes two).
#include "extlib/tavrin/records.h"
#include <vector>

class CNxMemory;

class CNxForces {
public:
    const std::vector<tavrin::WireElemValue>& List() const { return m_list; }
    // Element status (tavrin::ElemStatus) of forcing e to raw, or of unforcing it. Nothing but a
    // force sets an input, so an input forced while mem is given takes back the state it had
    // when it is unforced (the program and the devices set every other element themselves).
    std::uint8_t Force(const tavrin::WireElem& e, std::uint32_t raw, const CNxMemory* mem = nullptr);
    std::uint8_t Unforce(const tavrin::WireElem& e, CNxMemory* mem = nullptr);
    void Clear(CNxMemory* mem = nullptr);
    bool IsForced(const tavrin::WireElem& e) const { return Find(e) >= 0; }
    void Apply(CNxMemory& mem) const;

private:
    int Find(const tavrin::WireElem& e) const;
    void Restore(const tavrin::WireElem& e, CNxMemory* mem);
    std::vector<tavrin::WireElemValue> m_list;
    std::vector<tavrin::WireElemValue> m_inputsBefore;  // inputs' states before their force
};
