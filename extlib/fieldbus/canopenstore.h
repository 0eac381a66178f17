#pragma once
// The CANopen part of the system block: the records of both CANopen generations, each a tagged
// sub-record with its own version, so that a change to one never moves the other's number.
//
//   u32 magic "QCAN", u16 version (1), u16 record count (<= 16)
//   per record: u32 tag, u16 version, u32 length (within the part cap, partcap.h), bytes
//     "PORT" 2: u8 protocol, u8 configured flag, u8 station, u8 baud code, u32 heartbeat time of the
//               older CAN port (CanOnMain other than 2); version 1 held the first two
//     "OCAN" 3: the older CANopen network (CCommCanOpen, canopenold.h; 2 named each slave's EDS
//               file, 3 its folder too)
//     "NETW" 1: the CANopen network (CanopenData, docs/sysblock.md)
//     any other tag: carried unchanged
//
// The form before it is a head of at most four bytes (older port protocol and flag, network
// protocol and flag); it is read and upgraded. Anything else is refused: a network of more than 63
// devices, a count or length over its cap, a record of a newer version, bytes left behind a record.
#include "extlib/fieldbus/canopencfg.h"
#include "extlib/fieldbus/canopenold.h"

#include <QByteArray>
#include <map>

namespace canopen {
constexpr std::uint32_t kTagPort = 0x54524F50;   // "PORT"
constexpr std::uint32_t kTagNetwork = 0x5754454E;   // "NETW"
constexpr std::uint32_t kTagOlder = 0x4E41434F;     // "OCAN"

// The network record's own form (the "NETW" bytes).
QByteArray WriteNetwork(const CanopenData& data);
bool ReadNetwork(const QByteArray& bytes, std::uint16_t version, CanopenData& out);
}  // namespace canopen

struct tagCanopenPart {
    std::uint8_t byPortProtocol = 0;     // the older CAN port
    std::uint8_t byPortConfigured = 0;
    std::uint8_t byPortStation = 1;
    std::uint8_t byPortBaud = 6;         // 1 10 ... 6 500 ... 8 1000 kbit/s
    std::uint32_t dwPortHeartbeat = 0;   // ms
    CCommCanOpen older;                  // the older network behind the port settings
    CanopenData network;
    struct Carried {
        std::uint16_t wVersion = 0;
        QByteArray bytes;
        bool operator==(const Carried&) const = default;
    };
    std::map<std::uint32_t, Carried> carried;   // records of tags this version does not know

    // An empty form is a fresh part. A refused form leaves the part as it was.
    bool Read(const QByteArray& stored);
    QByteArray Write() const;
    // Set by a read of the earlier head form; the next write stores the current form.
    bool WasUpgraded() const { return m_bUpgraded; }

    // The protocol and configured flag of the generation CanOnMain selects (2 the network).
    int GetProtocol(int canOnMain) const;
    void SetProtocol(int canOnMain, int protocol);
    bool IsConfigured(int canOnMain) const;
    void SetConfigured(int canOnMain, bool on);

    bool operator==(const tagCanopenPart& o) const
    {
        return byPortProtocol == o.byPortProtocol && byPortConfigured == o.byPortConfigured &&
               byPortStation == o.byPortStation && byPortBaud == o.byPortBaud && dwPortHeartbeat == o.dwPortHeartbeat &&
               older == o.older && network == o.network && carried == o.carried;
    }

private:
    bool m_bUpgraded = false;
};
