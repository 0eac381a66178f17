/*
 * Keeps a list of forced elements with their raw values, and beside it the earlier states of
 * forced inputs. Forcing only records the value; memory changes when Apply writes the list, so the
 * owner has to call it wherever forces must win. Unforcing removes the entry and writes an input's
 * saved state back if memory is given.
 */
#include "sim/memory/nxforces.h"
#include "sim/memory/nxmemory.h"

using namespace tavrin;

namespace {
bool IsForceable(const WireElem& e)
{
    return e.area != CElemAddr::SM && e.area != CElemAddr::SD;
}

// Types of equal width count as the same element, so forcing D10 as REAL finds its DINT entry,
// while D10 as INT is an entry of its own.
bool SameElem(const WireElem& a, const WireElem& b)
{
    return a.area == b.area && a.index == b.index && a.bit == b.bit &&
           CElemAddr::WordCount(a.dataType) == CElemAddr::WordCount(b.dataType);
}

bool IsBitElem(const WireElem& e)
{
    return e.dataType == emGCMDataBool;
}
}

int CNxForces::Find(const WireElem& e) const
{
    for (std::size_t i = 0; i < m_list.size(); ++i)
        if (SameElem(m_list[i].elem, e))
            return static_cast<int>(i);
    return -1;
}

std::uint8_t CNxForces::Force(const WireElem& e, std::uint32_t raw, const CNxMemory* mem)
{
    if (!IsForceable(e))
        return kElemRefused;
    const int i = Find(e);
    // Forcing again replaces just the value: it takes no slot, and the input state saved at the
    // first force stays.
    if (i >= 0) {
        m_list[static_cast<std::size_t>(i)].raw = raw;
        return kElemOk;
    }
    // Slots are counted afresh from the list. With 15 of 16 register slots taken, an INT still
    // fits but a DINT would make 17 and is refused.
    int bits = 0, words = 0;
    for (const WireElemValue& f : m_list)
        IsBitElem(f.elem) ? ++bits : words += CElemAddr::WordCount(f.elem.dataType);
    if (IsBitElem(e) ? bits + 1 > CForceTable::kMaxForcedBits
                     : words + CElemAddr::WordCount(e.dataType) > CForceTable::kMaxForcedWords)
        return kElemNoSlot;
    m_list.push_back({e, raw});
    std::uint32_t before = 0;
    if (mem && e.area == CElemAddr::X && mem->Read(e, before))
        m_inputsBefore.push_back({e, before});
    return kElemOk;
}

void CNxForces::Restore(const WireElem& e, CNxMemory* mem)
{
    // Without memory the saved state is dropped unwritten, so it cannot come back at a later
    // unforce.
    for (auto it = m_inputsBefore.begin(); it != m_inputsBefore.end(); ++it)
        if (SameElem(it->elem, e)) {
            if (mem)
                mem->Write(it->elem, it->raw);
            m_inputsBefore.erase(it);
            return;
        }
}

std::uint8_t CNxForces::Unforce(const WireElem& e, CNxMemory* mem)
{
    const int i = Find(e);
    if (i < 0)
        return kElemRefused;
    // Must precede the erase, as it uses the list's own element. Clear also passes a reference
    // into the list, so e must not be read after the erase either.
    Restore(m_list[static_cast<std::size_t>(i)].elem, mem);
    m_list.erase(m_list.begin() + i);
    return kElemOk;
}

void CNxForces::Clear(CNxMemory* mem)
{
    while (!m_list.empty())
        Unforce(m_list.back().elem, mem);
    m_inputsBefore.clear();
}

void CNxForces::Apply(CNxMemory& mem) const
{
    for (const WireElemValue& f : m_list)
        mem.Write(f.elem, f.raw);
}
