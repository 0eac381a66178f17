#pragma once
// One simulated CANopen node on the controller's bus: its object dictionary, its NMT state and
// the emergencies it sent. The bus device (nxcanopen.h) builds the dictionary from the slave's
// record in the downloaded configuration and reaches the node as a master would: NMT commands,
// SDO reads and writes (answered with the public CANopen abort codes), and process data through
// the positions of mapped objects.
//
// A node answers its own objects: an object written by the master may drive another one it
// reports back (the statusword 6041h follows the controlword 6040h, the actual position 6064h
// the target position 607Ah), and an object mapped both ways carries back what was sent.
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nxcan {
// NMT states as the master reports them (0 also while the node boots).
enum NmtState : std::uint8_t {
    kInitialising = 0,
    kStopped = 4,
    kOperational = 5,
    kPreOperational = 127,
    kOffline = 255,
};

// NMT command specifiers of the public protocol.
enum NmtCommand : std::uint8_t {
    kNmtStart = 0x01,
    kNmtStop = 0x02,
    kNmtEnterPreOperational = 0x80,
    kNmtResetNode = 0x81,
    kNmtResetCommunication = 0x82,
};

// SDO abort codes of the public protocol; 0 is success.
constexpr std::uint32_t kAbortTimeout = 0x05040000;
constexpr std::uint32_t kAbortWriteOnly = 0x06010001;
constexpr std::uint32_t kAbortReadOnly = 0x06010002;
constexpr std::uint32_t kAbortNoObject = 0x06020000;
constexpr std::uint32_t kAbortLength = 0x06070010;
constexpr std::uint32_t kAbortNoSubIndex = 0x06090011;
constexpr std::uint32_t kAbortNotStored = 0x08000020;
// What the master reports when a node's identity differs from the one it expects: the general error.
constexpr std::uint32_t kAbortIdentity = 0x08000000;

// Signatures the store (1010h) and restore (1011h) objects take: "save" and "load".
constexpr std::uint32_t kSaveSignature = 0x65766173;
constexpr std::uint32_t kRestoreSignature = 0x6C6F6164;

// Emergencies a node keeps, the newest last.
constexpr int kMaxEmergencies = 32;

constexpr std::uint32_t Key(std::uint16_t index, std::uint8_t sub) { return std::uint32_t(index) << 8 | sub; }
}  // namespace nxcan

struct NxCanEmergency {
    std::uint16_t code = 0;
    std::uint8_t reg = 0;               // the error register
    std::array<std::uint8_t, 5> data{};  // manufacturer-specific bytes
};

class CNxCanNode {
public:
    enum Access : std::uint8_t { emReadWrite, emReadOnly, emWriteOnly };

    explicit CNxCanNode(std::uint8_t nodeId) : m_id(nodeId) {}
    std::uint8_t Id() const { return m_id; }

    // Adds an object of 8 to 64 bits by bytes (any other size is taken as 32) with its value at
    // power-on; an object already there keeps its size, access and value. Its position.
    int AddObject(std::uint16_t index, std::uint8_t sub, int bits, Access access, std::uint64_t initial = 0);
    // Position of an object, -1 without it.
    int Find(std::uint16_t index, std::uint8_t sub) const;
    // Whenever the object at `from` takes a new value, the one at `to` takes it too.
    void AddFollower(int from, int to);
    // A drive reports the controlword and the target position back as its state and position:
    // followers for the pairs of those objects the node has.
    void FollowDriveObjects();
    int ObjectCount() const { return int(m_objects.size()); }
    int Bits(int pos) const { return m_objects[size_t(pos)].bits; }

    // Process data and the node's own doing: no access check, no state check.
    std::uint64_t Value(int pos) const { return m_objects[size_t(pos)].value; }
    void Put(int pos, std::uint64_t value);

    // What the master's SDO requests get: 0 or an abort code. An offline node answers none
    // (time-out). A write of `bytes` 1 to 8 must fit the object's size; 0 takes its size.
    std::uint32_t SdoRead(std::uint16_t index, std::uint8_t sub, std::uint64_t& value) const;
    std::uint32_t SdoWrite(std::uint16_t index, std::uint8_t sub, std::uint64_t value, int bytes = 0);

    // NMT: the state the node is in, as it last told the bus (boot-up puts it in
    // pre-operational). Reset node puts every object back to its power-on value; both resets
    // end in a boot-up message.
    nxcan::NmtState State() const { return m_state; }
    void Nmt(nxcan::NmtCommand command);
    // Power on (or back on the bus): the boot-up message. Off the bus a node hears and sends
    // nothing.
    void SetOnline(bool online);
    bool Online() const { return m_online; }
    // Whether the node sent a boot-up message since the master last asked.
    bool TakeBootUp() { return std::exchange(m_bootedUp, false); }

    // Emergencies the node sent, the newest last (at most kMaxEmergencies).
    void SendEmergency(const NxCanEmergency& e);
    const std::deque<NxCanEmergency>& Emergencies() const { return m_emergencies; }

private:
    struct Object {
        std::uint16_t index = 0;
        std::uint8_t sub = 0;
        std::uint8_t bits = 32;
        Access access = emReadWrite;
        std::uint64_t value = 0;
        std::uint64_t initial = 0;
        std::vector<int> followers;
    };
    void Boot(bool resetValues);

    std::uint8_t m_id = 0;
    nxcan::NmtState m_state = nxcan::kPreOperational;
    bool m_online = true;
    bool m_bootedUp = true;
    std::vector<Object> m_objects;
    std::unordered_map<std::uint32_t, int> m_byKey;
    std::deque<NxCanEmergency> m_emergencies;
};
