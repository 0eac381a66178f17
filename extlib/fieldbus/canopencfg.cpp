/*
 * Works out which node ids and D registers of the CANopen network are taken and which are free.
 * CRegisterSet keeps held registers as sorted ranges with gaps between them; its searches rely on
 * that order, and Add keeps it. The CanopenData queries work from the record as it stands and
 * store nothing in it, while register assignment writes to the slave passed in.
 */
#include "extlib/fieldbus/canopencfg.h"
#include "extlib/fieldbus/canopenregs.h"

#include <algorithm>
#include <set>

int canopen::DataTypeBits(int dataType)
{
    switch (dataType) {
    case 2:
    case 5: return 8;
    case 3:
    case 6: return 16;
    case 4:
    case 7: return 32;
    default: return 0;
    }
}

void canopen::CRegisterSet::Add(int first, int last)
{
    if (last < first)
        return;
    // Every range that meets or touches the new one is merged into it.
    auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), first,
                               [](const std::pair<int, int>& r, int f) { return r.second + 1 < f; });
    // With 10..12 held, adding 13..15 finds that range because 12 + 1 is not below 13; it is
    // erased and 10..15 goes in, so the ranges never touch.
    while (it != m_ranges.end() && it->first <= last + 1) {
        first = std::min(first, it->first);
        last = std::max(last, it->second);
        it = m_ranges.erase(it);
    }
    m_ranges.insert(it, {first, last});
}

bool canopen::CRegisterSet::Meets(int first, int last) const
{
    if (last < first)
        return false;
    // Without the + 1 of Add: a range that ends just before first holds none of the registers
    // asked for.
    const auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), first,
                                     [](const std::pair<int, int>& r, int f) { return r.second < f; });
    return it != m_ranges.end() && it->first <= last;
}

int canopen::CRegisterSet::FirstFree(int from, int count) const
{
    if (count <= 0)
        return from;
    int start = from;
    // With 100..103 and 106..109 held, four registers from 100 move to 104, where 106 cuts them
    // short, and then to 110.
    for (const auto& [first, last] : m_ranges) {
        if (last < start)
            continue;
        if (first > start + count - 1)
            break;
        start = last + 1;
    }
    return start;
}

CanopenData::~CanopenData() = default;

std::uint8_t CanopenData::FirstFreeNodeId() const
{
    for (int id = 1; id <= canopen::kMaxNodeId; ++id) {
        bool used = m_byNodeId == id;
        for (const tagCanSlave& s : m_slaves)
            used = used || s.byNodeId == id;
        if (!used)
            return std::uint8_t(id);
    }
    return 0;
}

std::uint16_t CanopenData::NextFreeRegister(bool receive) const
{
    return canopen::NextFreeRegister(*this, receive, receive ? m_wRpdoStart : m_wTpdoStart);
}

bool CanopenData::FindRegisterOverlap(tagCanOverlap& out) const
{
    std::set<int> used;
    if (m_bNodeMonitoring) {
        // The controller writes the master's state at the start and each slave of its node list
        // at the start + its node id.
        used.insert(m_wMonitorStart);
        for (const tagCanSlave& s : m_slaves)
            if (s.bConfigured)
                used.insert(m_wMonitorStart + s.byNodeId);
    }
    for (const tagCanSlave& s : m_slaves)
        for (const auto* list : {&s.listRxPdo, &s.listTxPdo})
            for (const tagCanPdo& p : *list) {
                if (p.arrMapping.empty())
                    continue;
                // A failed insert means that an earlier PDO or a monitoring register holds reg. As
                // an int, reg can pass 65535, so a range that ends there still ends the loop.
                for (int reg = p.wFirstReg; reg <= p.wLastReg; ++reg)
                    if (!used.insert(reg).second) {
                        out = {s.byNodeId, p.wCommIndex, reg};
                        return true;
                    }
            }
    return false;
}

void CanopenData::AssignSlaveRegisters(tagCanSlave& slave, const canopen::CRegisterSet& others) const
{
    if (m_bAutoAssign)
        canopen::ConfigureSlave(slave, NextFreeRegister(true), NextFreeRegister(false), others);
    else
        canopen::UnconfigureSlave(slave);
}
