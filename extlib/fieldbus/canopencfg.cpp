#include "extlib/fieldbus/canopencfg.h"
#include "extlib/fieldbus/canopenregs.h"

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
                for (int reg = p.wFirstReg; reg <= p.wLastReg; ++reg)
                    if (!used.insert(reg).second) {
                        out = {s.byNodeId, p.wCommIndex, reg};
                        return true;
                    }
            }
    return false;
}

void CanopenData::AssignSlaveRegisters(tagCanSlave& slave) const
{
    if (m_bAutoAssign)
        canopen::ConfigureSlave(slave, NextFreeRegister(true), NextFreeRegister(false));
    else
        canopen::UnconfigureSlave(slave);
}
