// The older controllers' CANopen network on the simulated bus: the same nodes and the same master
// as the newer network's, built from the older record. Its slaves bring no start-up list (a booted
// slave is started at once), nothing reports their states in D, and each mapped object is
// exchanged with the D register its slot holds, whatever the other objects of its PDO hold.
#include "extlib/fieldbus/canopenstore.h"
#include "sim/devices/canopen/nxcanopen.h"

namespace {
constexpr std::uint8_t kOlderMaster = 2;   // the port's protocol
constexpr int kHeartbeatMode = 1;
constexpr int kGuardingMode = 2;

// What a node of the older network holds: identity, error register, error control and the
// objects of the PDOs the record fills. The record keeps no access types: every mapped object
// can be read and written.
void BuildOlderNode(CNxCanNode& n, const tagSLAVEINFO& s)
{
    using A = CNxCanNode::Access;
    const int mode = s.ErrorControlMode();
    n.AddObject(0x1000, 0, 32, A::emReadOnly, s.dwDeviceType);
    n.AddObject(0x1001, 0, 8, A::emReadOnly);
    n.AddObject(0x1018, 0, 8, A::emReadOnly, 2);
    n.AddObject(0x1018, 1, 32, A::emReadOnly, s.dwVendorId);
    n.AddObject(0x1018, 2, 32, A::emReadOnly, s.dwProductCode);
    n.AddObject(0x100C, 0, 16, A::emReadWrite, mode == kGuardingMode ? s.wGuardTime : 0);
    n.AddObject(0x100D, 0, 8, A::emReadWrite, mode == kGuardingMode ? s.byLifeTimeFactor : 0);
    n.AddObject(0x1016, 0, 8, A::emReadOnly, 1);
    n.AddObject(0x1016, 1, 32, A::emReadWrite,
                s.byConsumerNode ? std::uint32_t(s.byConsumerNode) << 16 | s.wConsumerTime : 0);
    n.AddObject(0x1017, 0, 16, A::emReadWrite, mode == kHeartbeatMode ? s.wHeartbeatTime : 0);
    for (bool receive : {true, false})
        for (int k = 0; k < s.PdoCount(receive) && k < canopenold::kPdos; ++k) {
            const tagSLAVEPDO& p = s.Pdo(receive, k);
            n.AddObject(p.wCommIndex, 1, 32, A::emReadWrite, p.dwCobId);
            n.AddObject(p.wCommIndex, 2, 8, A::emReadWrite, p.byTransType);
            n.AddObject(p.wCommIndex, 3, 16, A::emReadWrite, p.wInhibitTime);
            n.AddObject(p.wCommIndex, 5, 16, A::emReadWrite, p.wEventTimer);
            n.AddObject(p.MapIndex(), 0, 8, A::emReadWrite, p.byObjectCount);
            for (int j = 0; j < p.byObjectCount && j < canopenold::kMaxObjects; ++j) {
                const std::uint32_t o = p.dwObject[size_t(j)];
                n.AddObject(p.MapIndex(), std::uint8_t(j + 1), 32, A::emReadWrite, o);
                if (canopenold::IsMappableBits(canopenold::ObjectBits(o)))
                    n.AddObject(canopenold::ObjectIndex(o), canopenold::ObjectSub(o), canopenold::ObjectBits(o),
                                A::emReadWrite);
            }
        }
    n.FollowDriveObjects();
}
}  // namespace

void CNxCanopen::ConfigureOlder(const tagCanopenPart& part)
{
    Clear();
    if (m_canOnMain != kOlderPort || part.byPortProtocol != kOlderMaster || !part.byPortConfigured)
        return;
    m_active = m_older = true;
    m_network.m_bNodeMonitoring = FALSE;
    m_links.reserve(part.older.slaveList.size());
    for (const tagSLAVEINFO& s : part.older.slaveList) {
        // A node id twice: the first slave of it counts, as everywhere in the configuration.
        if (Find(s.byNodeId))
            continue;
        Link link;
        link.managed = true;
        link.node = std::make_unique<CNxCanNode>(s.byNodeId);
        BuildOlderNode(*link.node, s);
        link.node->SetOnline(!m_offline.count(s.byNodeId));
        if (s.ErrorControlMode() == kHeartbeatMode && s.wHeartbeatTime > 0)
            link.monitorUs = std::uint32_t(s.wHeartbeatTime) * 1000u;
        else if (s.ErrorControlMode() == kGuardingMode && s.wGuardTime > 0 && s.byLifeTimeFactor > 0)
            link.monitorUs = std::uint32_t(s.wGuardTime) * s.byLifeTimeFactor * 1000u;
        BuildOlderExchange(link, s, true);
        BuildOlderExchange(link, s, false);
        m_links.push_back(std::move(link));
    }
}

void CNxCanopen::BuildOlderExchange(Link& link, const tagSLAVEINFO& slave, bool receive)
{
    std::vector<Exchange>& out = receive ? link.receive : link.transmit;
    for (int k = 0; k < slave.PdoCount(receive) && k < canopenold::kPdos; ++k) {
        const tagSLAVEPDO& p = slave.Pdo(receive, k);
        // A PDO switched off by its COB-ID, or longer than a CAN frame, is not sent at all.
        if ((p.dwCobId & 0x80000000u) || p.TotalBits() > canopenold::kMaxPdoBits)
            continue;
        for (int j = 0; j < p.byObjectCount && j < canopenold::kMaxObjects; ++j) {
            const std::uint32_t o = p.dwObject[size_t(j)];
            const int bits = canopenold::ObjectBits(o);
            const std::uint16_t reg = p.wRegister[size_t(j)];
            if (!canopenold::IsMappableBits(bits) || reg == canopenold::kNoRegister)
                continue;
            // An 8-bit object has its register to itself: the whole word, not a byte of it.
            Exchange e;
            e.reg = reg;
            e.part = bits == 32 ? Exchange::emDouble : Exchange::emWord;
            e.object = link.node->Find(canopenold::ObjectIndex(o), canopenold::ObjectSub(o));
            out.push_back(e);
        }
    }
}
