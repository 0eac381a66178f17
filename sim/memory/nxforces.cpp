#include "sim/memory/nxforces.h"
#include "sim/memory/nxmemory.h"

using namespace tavrin;

namespace {
bool IsForceable(const WireElem& e)
{
    return e.area != CElemAddr::SM && e.area != CElemAddr::SD;
}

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

std::uint8_t CNxForces::Force(const WireElem& e, std::uint32_t raw)
{
    if (!IsForceable(e))
        return kElemRefused;
    const int i = Find(e);
    if (i >= 0) {
        m_list[static_cast<std::size_t>(i)].raw = raw;
        return kElemOk;
    }
    int bits = 0, words = 0;
    for (const WireElemValue& f : m_list)
        IsBitElem(f.elem) ? ++bits : words += CElemAddr::WordCount(f.elem.dataType);
    if (IsBitElem(e) ? bits + 1 > CForceTable::kMaxForcedBits
                     : words + CElemAddr::WordCount(e.dataType) > CForceTable::kMaxForcedWords)
        return kElemNoSlot;
    m_list.push_back({e, raw});
    return kElemOk;
}

std::uint8_t CNxForces::Unforce(const WireElem& e)
{
    const int i = Find(e);
    if (i < 0)
        return kElemRefused;
    m_list.erase(m_list.begin() + i);
    return kElemOk;
}

void CNxForces::Apply(CNxMemory& mem) const
{
    for (const WireElemValue& f : m_list)
        mem.Write(f.elem, f.raw);
}
