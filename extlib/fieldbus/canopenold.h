#pragma once
// The CANopen network of the older controllers (CanOnMain other than 2): at most 31 slaves, each
// with up to four receive and four transmit PDOs of up to eight mapped objects, and two register
// tables (send, receive) that give every mapped object its D register. The record follows the CAN
// port settings in the system block; a CANopen extension module carries one of its own.
//
// Registers and sizes belong to an object's slot in its PDO, not to the object: moving objects
// within a PDO leaves them where they are. 0xFFFF is "no register".
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace canopenold {
constexpr int kMaxSlaves = 31;
constexpr int kMaxNodeId = 31;
constexpr int kPdos = 4;                 // per direction and slave
constexpr int kMaxObjects = 8;           // per PDO
constexpr int kMaxPdoBits = 64;
constexpr int kTableSize = 512;          // register table entries per side
constexpr std::uint16_t kNoRegister = 0xFFFF;
constexpr std::uint8_t kFilledMarker = 127;
constexpr std::uint16_t kModuleKind = 3;

// A mapped object: index << 16 | sub-index << 8 | length in bits.
inline std::uint16_t ObjectIndex(std::uint32_t o) { return std::uint16_t(o >> 16); }
inline std::uint8_t ObjectSub(std::uint32_t o) { return std::uint8_t(o >> 8); }
inline int ObjectBits(std::uint32_t o) { return int(o & 0xFF); }
inline bool IsMappableBits(int bits) { return bits == 8 || bits == 16 || bits == 32; }
}  // namespace canopenold

struct tagSLAVEPDO {
    std::uint8_t byMarker = 0;
    std::uint8_t byDirection = 0;        // 1 receive, 0 transmit
    std::uint8_t byTransType = 0;
    std::uint8_t byObjectCount = 0;
    std::uint16_t wCommIndex = 0;        // 1400h + n or 1800h + n; the mapping object is + 200h
    std::uint16_t wInhibitTime = 0;      // 100 µs
    std::uint16_t wEventTimer = 0;       // ms
    std::uint16_t wReserved = 0;
    std::uint32_t dwCobId = 0;
    std::array<std::uint32_t, canopenold::kMaxObjects> dwObject{};
    std::array<std::uint8_t, canopenold::kMaxObjects> bySize{};
    std::array<std::uint16_t, canopenold::kMaxObjects> wRegister;

    tagSLAVEPDO() { wRegister.fill(canopenold::kNoRegister); }
    std::uint16_t MapIndex() const { return std::uint16_t(wCommIndex + 0x200); }
    int TotalBits() const;
    bool operator==(const tagSLAVEPDO&) const = default;
};

struct tagSLAVEINFO {
    std::uint32_t dwVendorId = 0;
    std::uint32_t dwProductCode = 0;
    std::uint32_t dwDeviceType = 0;
    std::uint32_t dwTxFlags = 0;
    std::array<std::uint32_t, canopenold::kPdos> dwTxCobIdEds{};
    std::uint32_t dwRxFlags = 0;
    std::array<std::uint32_t, canopenold::kPdos> dwRxCobIdEds{};
    std::uint8_t byNodeId = 0;
    std::uint8_t byEventTimerRw = 0;     // bits 0-3 1400h+n sub 5, 4-7 1800h+n sub 5 writable
    std::uint8_t byMappingRw = 0;        // bits 0-3 1600h+n sub 0, 4-7 1A00h+n sub 0 writable
    std::uint8_t byErrorControl = 0;     // bits 0-1 0 none, 1 heartbeat, 2 guarding; 2: 1017h rw; 3: 1016h sub 1 rw
    std::uint8_t byTxInUse = 0;
    std::uint8_t byRxInUse = 0;
    std::uint8_t byTxCount = 0;
    std::uint8_t byRxCount = 0;
    std::uint16_t wHeartbeatTime = 1000;
    std::uint8_t byNodeIdCopy = 0;
    std::uint8_t byHeartbeatIndex = 0;
    std::uint8_t byConsumerNode = 0;
    std::uint16_t wConsumerTime = 0;
    std::uint16_t wGuardTime = 1000;
    std::uint8_t byLifeTimeFactor = 3;
    std::array<tagSLAVEPDO, canopenold::kPdos> rxPdo;
    std::array<tagSLAVEPDO, canopenold::kPdos> txPdo;
    // The EDS file the slave was made from (bare name) and its folder (its position in the device
    // library's search order + 1: 1 the user's own folder, 2 the shipped one): two files of one
    // identity or of one name keep their slaves apart. Name empty in a record of the first form,
    // folder 0 in one of the first two.
    QString strEdsFile;
    std::uint8_t byEdsFolder = 0;

    int ErrorControlMode() const { return byErrorControl & 3; }
    // The filled entries of one side (receive: true).
    int PdoCount(bool receive) const { return receive ? byRxCount : byTxCount; }
    tagSLAVEPDO& Pdo(bool receive, int n) { return receive ? rxPdo[n] : txPdo[n]; }
    const tagSLAVEPDO& Pdo(bool receive, int n) const { return receive ? rxPdo[n] : txPdo[n]; }
    bool operator==(const tagSLAVEINFO&) const = default;
};

// One side of the register tables: an entry per mapped object over all slaves in list order.
struct tagCanOldTable {
    std::uint16_t wObjectCount = 0;
    std::uint16_t wStartRegister = 0;
    std::array<std::uint8_t, canopenold::kTableSize> bySize{};
    std::array<std::uint16_t, canopenold::kTableSize> wRegister;

    tagCanOldTable() { wRegister.fill(canopenold::kNoRegister); }
    bool operator==(const tagCanOldTable&) const = default;
};

class CCommCanOpen {
public:
    std::uint8_t byHead[2] = {0, 0};
    std::uint8_t byProtocol = 0;
    std::uint8_t byStation = 0;          // bit 7 set by software, bits 0-6 the station
    std::uint8_t byBaud = 0;             // bit 7 set by software, bits 0-6 the baud code
    std::uint16_t wModuleKind = canopenold::kModuleKind;
    std::uint32_t dwHeartbeatTime = 0;
    std::uint32_t dwBaudCode = 6;        // 1 10 ... 6 500 ... 8 1000 kbit/s
    std::uint16_t wSyncPeriod = 0;
    std::uint16_t wSyncCobId = 0x80;
    std::vector<tagSLAVEINFO> slaveList; // ascending node ids
    tagCanOldTable rx;                   // receive side ("接收映射起始地址(D)")
    tagCanOldTable tx;                   // send side

    tagCanOldTable& Table(bool receive) { return receive ? rx : tx; }
    const tagCanOldTable& Table(bool receive) const { return receive ? rx : tx; }
    // The first slave of that node id (low byte of the value), or null.
    tagSLAVEINFO* FindSlave(unsigned nodeId);
    const tagSLAVEINFO* FindSlave(unsigned nodeId) const;
    // The whole record as one copy, the way the sheet writes its copy back.
    void Copy(const CCommCanOpen& from) { *this = from; }
    bool operator==(const CCommCanOpen&) const = default;
};

// The older CAN port settings (edited by the CAN port dialog).
struct tagCanPortOld {
    std::uint8_t byProtocol = 0;         // 0 none, 1 slave, 2 master, 3 free port
    std::uint8_t byConfigured = 0;       // the tree's configuration node
    std::uint8_t byStation = 1;
    std::uint8_t byBaud = 6;             // 1 10, 2 20, 3 50, 4 125, 5 250, 6 500, 7 800, 8 1000 kbit/s
    std::uint32_t dwHeartbeatTime = 0;   // ms
    bool operator==(const tagCanPortOld&) const = default;
};

namespace canopenold {
// The record's stored form (its own version, 1). A refused form leaves out as it was: a slave count,
// node id, PDO count, object count or table count over its cap, bytes left over, a newer version.
QByteArray WriteRecord(const CCommCanOpen& record);
bool ReadRecord(const QByteArray& bytes, std::uint16_t version, CCommCanOpen& out);
// 2: each slave names the EDS file it was made from; 3: and that file's folder.
constexpr std::uint16_t kRecordVersion = 3;
// The folders a slave's file can lie in (the device library's search order).
constexpr std::uint8_t kMaxEdsFolders = 8;
// A CANopen extension module's record as the system block's module list keeps it: u16 version, then
// the record's form. Empty bytes are a new module with the record's defaults.
QByteArray WriteModule(const CCommCanOpen& record);
bool ReadModule(const QByteArray& bytes, CCommCanOpen& out);
}  // namespace canopenold
