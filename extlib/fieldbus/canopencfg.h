#pragma once
// The CANopen network of the newer controllers (CanOnMain 2): the controller is the master; the record
// holds its settings and the slaves, each with its identity from its EDS file, error control, SYNC,
// receive and transmit PDOs with their object mappings and D-register ranges, consumer heartbeats and
// the start-up SDO list the controller writes when the network starts. Plain values: copying a record
// copies every list element (each PDO with its own mapping array).
//
// Also the rules the configuration shares over the record: free node ids, free registers, the
// register ranges of PDOs and the check that no two of them overlap.
#include "platform/core/wintypes.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

namespace canopen {
constexpr int kMaxDevices = 63;                  // the master and 62 slaves
constexpr int kMaxSlaves = kMaxDevices - 1;
constexpr int kMaxNodeId = 63;
constexpr int kMaxPdoBits = 64;
constexpr int kMaxMappings = 64;
constexpr int kMaxPdos = 512;                    // per direction
constexpr int kMaxSdos = 65535;
constexpr int kMaxHeartbeats = 127;
constexpr int kMaxRestoreOptions = 10;
constexpr int kMaxText = 8192;              // an EDS line holds no longer text
constexpr std::uint32_t kNoPicture = 0xFFFF;

// Bits of an EDS data type as the PDO registers and the start-up list take it: INTEGER8/UNSIGNED8 8,
// INTEGER16/UNSIGNED16 16, INTEGER32/UNSIGNED32 32, every other type 0 (such an object cannot be
// mapped; canopentypes.h has every type's own length for display).
int DataTypeBits(int dataType);
// Registers a PDO of that many mapped bits occupies: (bits + 15) / 16.
inline int RegisterCount(int bits) { return (bits + 15) / 16; }

// D registers held by others, as ranges: what automatic assignment passes over.
class CRegisterSet {
public:
    // Adds first .. last (nothing when last < first).
    void Add(int first, int last);
    bool IsEmpty() const { return m_ranges.empty(); }
    // Whether any register of first .. last is held.
    bool Meets(int first, int last) const;
    // The first start from `from` on with count free registers in a row (from itself for a count
    // of 0 or less).
    int FirstFree(int from, int count) const;
    bool operator==(const CRegisterSet&) const = default;

private:
    std::vector<std::pair<int, int>> m_ranges;   // sorted, apart and not touching
};
}  // namespace canopen

// The free function under the name the configuration uses.
inline int g_GetDataTypeBits(int dataType) { return canopen::DataTypeBits(dataType); }

struct tagCanHeartBeat {
    std::int32_t bEnable = 0;
    std::int32_t nNodeId = 0;
    std::int32_t nTime = 0;          // ms
    bool operator==(const tagCanHeartBeat&) const = default;
};

struct tagCanSdo {
    enum Kind : std::uint8_t { emGenerated = 0, emEdsObject = 1, emUser = 2 };
    std::uint16_t wIndex = 0;
    std::uint8_t bySubIndex = 0;
    QString strName;
    std::uint16_t wDataType = 0;     // EDS DataType code
    // The value in the object's type (canopen::ReadTypedValue): its bits right-aligned, or with
    // bNodeId what is added to the slave's node id when it is written.
    std::uint64_t qwValue = 0;
    std::uint16_t wSize = 0;         // bits a write carries: 8 to 64 by bytes; 0 for a type without size
    BOOL bEnable = FALSE;
    std::uint8_t byKind = emGenerated;
    bool bNodeId = false;
    // What the controller writes to the node of that id.
    std::uint64_t ValueAt(int nodeId) const { return bNodeId ? qwValue + std::uint64_t(nodeId) : qwValue; }
    bool operator==(const tagCanSdo&) const = default;
};

struct tagCanMapping {
    std::uint16_t wIndex = 0;
    std::uint8_t bySubIndex = 0;
    QString strName;
    QString strDataType;             // the EDS code in hexadecimal ("7")
    std::int32_t nBitLen = 0;
    QString strAccessType;
    std::int32_t nReserved1 = 0;     // carried with the entry
    std::int32_t nReserved2 = 0;
    std::int32_t nDefault = 0;
    bool operator==(const tagCanMapping&) const = default;
};

struct tagCanPdo {
    BOOL bEnable = FALSE;
    std::uint16_t wCommIndex = 0;    // 1400h + n receive, 1800h + n transmit
    std::uint32_t dwCobId = 0;
    std::uint8_t byTransType = 0;
    std::uint16_t wInhibitTime = 0;  // 100 µs
    std::uint16_t wEventTimer = 0;   // ms
    QString strLabel;
    std::uint8_t byTotalBits = 0;
    QString strCommName;
    std::uint16_t wMapIndex = 0;     // wCommIndex + 200h
    QString strMapName;
    std::vector<tagCanMapping> arrMapping;
    std::uint16_t wFirstReg = 0;     // D numbers
    std::uint16_t wLastReg = 0;
    bool IsReceive() const { return (wCommIndex >> 8) == 0x14; }
    int RegisterCount() const { return canopen::RegisterCount(byTotalBits); }
    // Switches the PDO on or off; bit 31 of its COB-ID (the PDO is not valid) says the same,
    // whatever the EDS wrote there.
    void SetEnabled(bool on)
    {
        bEnable = on ? TRUE : FALSE;
        dwCobId = on ? dwCobId & ~0x80000000u : dwCobId | 0x80000000u;
    }
    bool operator==(const tagCanPdo&) const = default;
};

struct tagCanSlave {
    std::uint8_t byNodeId = 0;
    std::uint32_t nPicture = canopen::kNoPicture;
    QString strEdsFile;              // bare name in the EDS folders; empty when the EDS is missing
    QString strDeviceName;
    std::uint32_t dwProductCode = 0;
    QString strVendorName;
    std::uint32_t dwVendorId = 0;
    QString strDeviceType;
    QString strOrderCode;
    std::uint32_t dwRevision = 0;
    QString strDescription;
    BOOL bNodeGuarding = FALSE;
    std::uint16_t wGuardTime = 200;
    std::uint8_t byLifeTimeFactor = 3;
    BOOL bHeartbeatProducer = TRUE;
    std::uint16_t wHeartbeatTime = 300;
    std::vector<tagCanHeartBeat> arrConsumer;
    BOOL bSyncSupported = FALSE;
    BOOL bSyncProducer = FALSE;
    std::uint32_t dwSyncCobId = 0x80;
    std::uint32_t dwSyncPeriod = 200;
    std::uint32_t dwSyncWindow = 0;
    BOOL bEmcyEnable = FALSE;
    std::uint32_t dwEmcyCobId = 0;
    BOOL bRestore = FALSE;
    std::uint8_t byRestoreOption = 0;
    QStringList arrRestoreOptions;
    BOOL bContinueOnSdoError = FALSE;
    BOOL bCreateAllSdo = FALSE;
    BOOL bNoInit = FALSE;
    BOOL bCheckVendor = FALSE;
    BOOL bCheckProduct = FALSE;
    BOOL bCheckRevision = FALSE;
    std::vector<tagCanPdo> listRxPdo;
    std::vector<tagCanPdo> listTxPdo;
    BOOL bConfigured = TRUE;
    std::vector<tagCanSdo> arrSdo;
    bool operator==(const tagCanSlave&) const = default;
};

// Where two PDO register ranges (or a range and the node monitoring registers) meet.
struct tagCanOverlap {
    std::uint8_t byNodeId = 0;
    std::uint16_t wCommIndex = 0;
    int nRegister = 0;
};

class CanopenData {
public:
    CanopenData() = default;
    CanopenData(const CanopenData&) = default;
    CanopenData& operator=(const CanopenData&) = default;
    CanopenData(CanopenData&&) = default;
    CanopenData& operator=(CanopenData&&) = default;
    virtual ~CanopenData();

    // The master and every slave: an empty network counts 1.
    int GetDeviceNum() const { return 1 + int(m_slaves.size()); }
    // The smallest node id of 1..63 that neither the master nor a slave uses; 0 when all are taken.
    std::uint8_t FirstFreeNodeId() const;
    // The register behind every PDO of that direction of the configured slaves, from the direction's
    // start (16-bit arithmetic, as the registers are).
    std::uint16_t NextFreeRegister(bool receive) const;
    // The first register that two PDOs with mappings, or a PDO and the node monitoring registers
    // (the master's state at the start, a configured slave's at the start + its node id), both use;
    // false when there is none. Receive and transmit ranges share one set of registers.
    bool FindRegisterOverlap(tagCanOverlap& out) const;
    // Gives the slave's PDOs consecutive registers behind every assigned register of the network,
    // passing over those others hold (automatic assignment on: the slave becomes configured), or
    // registers 0 (off: not configured).
    void AssignSlaveRegisters(tagCanSlave& slave, const canopen::CRegisterSet& others = {}) const;

    bool operator==(const CanopenData&) const = default;

    std::uint8_t m_byProtocol = 0;          // CAN port: 0 none, 1 slave, 2 master, 3 free port
    std::uint8_t m_byConfigured = 0;        // the network is configured (the project tree's node)
    std::uint8_t m_byNodeId = 1;
    std::uint8_t m_byBaud = 2;              // 0 1000, 1 800, 2 500, 3 250, 4 125, 5 100, 6 50, 7 20, 8 10 kbit/s
    QString m_strMasterName;
    std::uint32_t m_nMasterPicture = 0;
    BOOL m_bSyncProducer = FALSE;
    BOOL m_bHeartbeatProducer = TRUE;
    BOOL m_bNoAccessWhileRunning = FALSE;
    BOOL m_bContinueOnSdoError = FALSE;
    BOOL m_bNodeMonitoring = TRUE;
    std::uint32_t m_dwSyncCobId = 0x80;
    std::uint32_t m_dwSyncPeriod = 10;      // ms
    std::uint16_t m_wHeartbeatTime = 200;   // ms
    std::uint16_t m_wSdoTimeout = 500;      // ms
    std::uint16_t m_wMonitorStart = 7800;   // D number
    BOOL m_bAutoAssign = TRUE;
    std::uint16_t m_wRpdoStart = 100;       // D number
    std::uint16_t m_wTpdoStart = 200;       // D number
    std::vector<tagCanSlave> m_slaves;
};
