#pragma once
// The older CANopen network of the simulator's tests: two slaves filled from EDS texts written
// here, their registers assigned from D300 (receive side) and D320 (send side).
//   node 1, an I/O node: receives 6411h:01 (16 bits) at D300 and 6200h:01 (8 bits) at D301,
//           sends 6411h:01 back at D320 and 6000h:01 (8 bits) at D321;
//   node 2, a drive: receives the controlword 6040h at D302 and the target position 607Ah at
//           D303-D304, sends the statusword 6041h at D322 and the actual position 6064h at
//           D323-D324.
#include "extlib/fieldbus/canopenoldeds.h"
#include "extlib/fieldbus/canopenoldnet.h"
#include "extlib/fieldbus/canopenstore.h"
#include <QByteArray>
#include <initializer_list>

namespace canoldtest {
constexpr int kReceiveStart = 300;
constexpr int kSendStart = 320;

// Mapping sections of one PDO: "[1600]", "[1600sub0]" with the count, a sub-index per entry.
inline QByteArray Mapping(const char* index, std::initializer_list<const char*> entries)
{
    const QByteArray i(index);
    QByteArray out = "[" + i + "]\nParameterName=mapping\n[" + i + "sub0]\nDefaultValue=" +
                     QByteArray::number(int(entries.size())) + "\nAccessType=rw\n";
    int sub = 1;
    for (const char* e : entries)
        out += "[" + i + "sub" + QByteArray::number(sub++) + "]\nDefaultValue=" + e + "\nAccessType=rw\n";
    return out;
}

// An EDS of a device with one receive and one transmit PDO.
inline QByteArray Eds(const char* product, const char* code, std::initializer_list<const char*> receive,
                      std::initializer_list<const char*> transmit)
{
    return QByteArray("[DeviceInfo]\nVendorName=Tessaly\nProductName=") + product +
           "\n[1000]\nDefaultValue=0x191\n[1018sub1]\nDefaultValue=0x5A5A\n[1018sub2]\nDefaultValue=" + code +
           "\n[1017]\nDefaultValue=0\nAccessType=rw\n"
           "[1400sub1]\nDefaultValue=$NODEID+0x200\nAccessType=rw\n[1400sub2]\nDefaultValue=255\nAccessType=rw\n" +
           Mapping("1600", receive) +
           "[1800sub1]\nDefaultValue=$NODEID+0x180\nAccessType=rw\n[1800sub2]\nDefaultValue=255\nAccessType=rw\n" +
           Mapping("1A00", transmit);
}

inline QByteArray IoEds()
{
    return Eds("IO-2", "0x11", {"0x64110110", "0x62000108"}, {"0x64110110", "0x60000108"});
}

inline QByteArray DriveEds()
{
    return Eds("Drive-1", "0x12", {"0x60400010", "0x607A0020"}, {"0x60410010", "0x60640020"});
}

// A slave filled from an EDS text under the next free node id; false when it was refused.
inline bool AddSlave(CCommCanOpen& record, const QByteArray& edsText)
{
    CEdsFile eds;
    if (eds.Parse(edsText) != eds::ok)
        return false;
    tagSLAVEINFO s;
    s.byNodeId = std::uint8_t(record.slaveList.size() + 1);
    if (canopenold::FillSlaveFromEds(s, eds).nError != 0)
        return false;
    canopenold::CountPdosInUse(s);
    return canopenold::InsertSlave(record, s) != 0;
}

// The two slaves with their registers (an empty record when anything was refused).
inline CCommCanOpen IoAndDrive()
{
    CCommCanOpen record;
    record.rx.wStartRegister = kReceiveStart;
    record.tx.wStartRegister = kSendStart;
    if (!AddSlave(record, IoEds()) || !AddSlave(record, DriveEds()))
        return {};
    const auto r = canopenold::AssignRegisterAddresses(record, false, [](int n) { return n >= 0 && n < 8000; });
    if (r.bOutOfRange || r.bTableFull || canopenold::CheckRegisterAddresses(record) != 0)
        return {};
    canopenold::NumberHeartbeatSlaves(record);
    return record;
}

// The CANopen part of a system block whose CAN port is the master of the record.
inline tagCanopenPart Part(const CCommCanOpen& record)
{
    tagCanopenPart part;
    part.byPortProtocol = 2;
    part.byPortConfigured = 1;
    part.older = record;
    return part;
}
}  // namespace canoldtest
