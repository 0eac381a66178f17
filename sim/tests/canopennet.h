#pragma once
// CANopen networks for the tests and benchmarks of the simulated bus: a master with an I/O node
// and a drive, or a full network of slaves with eight PDOs each, their registers assigned
// automatically from D100 (receive) and D200 (transmit).
#include "extlib/fieldbus/canopencfg.h"
#include <initializer_list>

namespace cantest {
struct Object {
    std::uint16_t index;
    std::uint8_t sub;
    int bits;
    const char* access = "rw";
};

inline tagCanPdo Pdo(std::uint16_t commIndex, std::uint8_t nodeId, std::initializer_list<Object> objects)
{
    tagCanPdo p;
    p.bEnable = TRUE;
    p.wCommIndex = commIndex;
    p.wMapIndex = std::uint16_t(commIndex + 0x200);
    const bool receive = (commIndex >> 8) == 0x14;
    p.dwCobId = std::uint32_t((receive ? 0x200 : 0x180) + 0x100 * (commIndex & 3) + nodeId);
    p.byTransType = 255;
    int bits = 0;
    for (const Object& o : objects) {
        tagCanMapping m;
        m.wIndex = o.index;
        m.bySubIndex = o.sub;
        m.nBitLen = o.bits;
        m.strAccessType = QString::fromLatin1(o.access);
        p.arrMapping.push_back(m);
        bits += o.bits;
    }
    p.byTotalBits = std::uint8_t(bits);
    return p;
}

// An enabled start-up entry.
inline tagCanSdo Sdo(std::uint16_t index, std::uint8_t sub, std::uint32_t value, std::uint16_t bits)
{
    tagCanSdo d;
    d.wIndex = index;
    d.bySubIndex = sub;
    d.qwValue = value;
    d.wSize = bits;
    d.bEnable = TRUE;
    return d;
}

inline tagCanSlave Slave(std::uint8_t nodeId, const char* name)
{
    tagCanSlave s;
    s.byNodeId = nodeId;
    s.strDeviceName = QString::fromLatin1(name);
    s.dwVendorId = 0x0000ABCD;
    s.dwProductCode = 0x100 + nodeId;
    s.dwRevision = 0x00010000;
    return s;
}

// The master (node 1) on a configured network.
inline CanopenData Master()
{
    CanopenData d;
    d.m_byProtocol = 2;
    d.m_byConfigured = 1;
    d.m_byNodeId = 1;
    d.m_strMasterName = QStringLiteral("NX60");
    return d;
}

// Adds a slave with its registers behind every assigned one.
inline void Add(CanopenData& d, tagCanSlave s)
{
    d.AssignSlaveRegisters(s);
    d.m_slaves.push_back(std::move(s));
}

// Node 2, an I/O node: it receives an analogue output word and two digital output bytes
// (D100, D101_L, D101_H) and sends the analogue output back with two digital input bytes
// (D200, D201_L, D201_H). Node 3, a drive: it receives controlword and target position (D102,
// D103-D104) and sends statusword and actual position (D202, D203-D204).
inline CanopenData IoAndDrive()
{
    CanopenData d = Master();
    tagCanSlave io = Slave(2, "IO node");
    io.listRxPdo.push_back(Pdo(0x1400, 2, {{0x6411, 1, 16}, {0x6200, 1, 8}, {0x6200, 2, 8}}));
    io.listTxPdo.push_back(Pdo(0x1800, 2, {{0x6411, 1, 16}, {0x6000, 1, 8, "ro"}, {0x6000, 2, 8, "ro"}}));
    Add(d, io);
    tagCanSlave drive = Slave(3, "Drive");
    drive.listRxPdo.push_back(Pdo(0x1400, 3, {{0x6040, 0, 16}, {0x607A, 0, 32}}));
    drive.listTxPdo.push_back(Pdo(0x1800, 3, {{0x6041, 0, 16, "ro"}, {0x6064, 0, 32, "ro"}}));
    Add(d, drive);
    return d;
}

// A full network: 62 slaves (nodes 2-63), each with that many receive and as many transmit PDOs
// (at most 8) of 16 + 16 + 8 + 8 bits; transmit objects are the received ones, so every value
// travels back. Receive registers from D0, transmit ones from D3000.
inline CanopenData FullNetwork(int pdosPerDirection)
{
    CanopenData d = Master();
    d.m_wRpdoStart = 0;
    d.m_wTpdoStart = 3000;
    for (int node = 2; node <= canopen::kMaxNodeId; ++node) {
        tagCanSlave s = Slave(std::uint8_t(node), "IO node");
        for (std::uint16_t k = 0; k < pdosPerDirection; ++k) {
            const std::uint16_t obj = std::uint16_t(0x2000 + k);
            const std::initializer_list<Object> objects = {{obj, 1, 16}, {obj, 2, 16}, {obj, 3, 8}, {obj, 4, 8}};
            s.listRxPdo.push_back(Pdo(std::uint16_t(0x1400 + k), std::uint8_t(node), objects));
            s.listTxPdo.push_back(Pdo(std::uint16_t(0x1800 + k), std::uint8_t(node), objects));
        }
        Add(d, s);
    }
    return d;
}
}  // namespace cantest
