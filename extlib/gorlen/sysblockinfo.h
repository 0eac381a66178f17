#pragma once
// The controller's system block as the project keeps it.
//
// The plain-data region is a byte image whose offsets the configuration pages address directly
// (accessors named by field below). Where the controller's record holds an object (Modbus link
// tables, interrupt priorities, expansion and communication modules, inverter links, CANopen,
// cams, EtherCAT), the image keeps the object's place and the object itself is a typed member.
// One serialiser writes the record: into the project's system block file and into the download
// image the compiler puts into the release folder (docs/sysblock.md describes both forms).
#include "extlib/fieldbus/ethercatcfg.h"
#include "extlib/fieldbus/motionslavecfg.h"
#include "extlib/fieldbus/partcap.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class CArchive;

// One request of a Modbus link table.
struct CMODLINKItem {
    std::uint16_t wEntry = 0;          // row index, low 8 bits, written when the table is confirmed
    std::uint8_t nStation = 1;         // slave station 1..255
    std::array<std::uint8_t, 7> reserved{};
    std::uint8_t nMode = 0;            // 0 cyclic, 1 triggered
    std::uint8_t nFunction = 3;        // Modbus function code
    std::uint16_t wTrigger = 0;        // trigger relay Mn
    std::uint16_t wSlaveAddr = 0;      // register or coil address in the slave
    std::uint16_t wLength = 1;         // registers or coils
    std::uint16_t wBuffer = 0;         // bits 0-14 element number, bit 15: R (else D)
    QString strComment;
    bool operator==(const CMODLINKItem&) const = default;
};

// A Modbus link table: ordered slots, an empty slot stands for a blank row.
class CModLinkArray {
public:
    static constexpr int nMaxEntries = 128;
    int GetSize() const { return int(m_slots.size()); }
    int GetCount() const { return GetSize(); }
    // Slot i; null for an empty slot or an index outside the table.
    const CMODLINKItem* GetAt(int i) const;
    CMODLINKItem* GetAt(int i);
    void SetSize(int n);
    void SetAt(int i, std::optional<CMODLINKItem> item);
    void Add(std::optional<CMODLINKItem> item) { m_slots.push_back(std::move(item)); }
    void InsertAt(int i, std::optional<CMODLINKItem> item);
    void RemoveAt(int i);
    void DeleteAll() { m_slots.clear(); }
    bool operator==(const CModLinkArray&) const = default;

private:
    std::vector<std::optional<CMODLINKItem>> m_slots;
};

// One expansion module of the module map: the 80-byte entry with its name and channel records.
struct SpecModal {
    static constexpr int nEntryBytes = 80;
    static constexpr int nChannelBytes = 68;
    SpecModal();
    QByteArray m_entry;                 // nEntryBytes; the name (12) and channel array (60) places unused
    QString m_strName;
    std::vector<QByteArray> m_channels; // nChannelBytes each
    std::uint16_t GetIdentifier() const;
    void SetIdentifier(std::uint16_t id);
    std::int32_t GetType() const;       // 0..4 analogue kinds, 255 digital
    void SetType(std::int32_t type);
    bool operator==(const SpecModal&) const = default;
};
using CSpecModalsMap = std::map<std::uint16_t, SpecModal>;   // slot 0..14 → module

// One left-side communication module. body: the module's bytes behind its id and kind: a fixed block
// for a Profibus (4 bytes) or RS485 module (60); a CANopen module's own older CANopen record in its
// stored form (canopenold::WriteModule, extlib/fieldbus), empty for a new module.
struct CCommModal {
    enum Kind : std::uint16_t { emProfibus = 1, emSerial = 2, emCanOpen = 3 };
    // 4, 60, and for CANopen the fixed block of the forms before version 4 (3128); 0 for an unknown
    // kind.
    static int BodySize(std::uint16_t kind);
    static constexpr qint64 nMaxCanOpenBody = sysblockcap::kMaxPartBytes;
    std::uint16_t wId = 0;
    std::uint16_t wKind = emProfibus;
    QByteArray body;
    bool operator==(const CCommModal&) const = default;
};

// The parts of the stored form, as a refusal names them.
enum EnumSysBlockPart : int {
    emSysPartTables,        // the plain-data image and the tables behind it (links, modules, inverters)
    emSysPartCommModule,    // a communication module's record (tagSysBlockProblem::index: its place)
    emSysPartCanopen,
    emSysPartCams,
    emSysPartEtherCAT,
    emSysPartCanopenMore,
    emSysPartMotionSlaves,
    emSysPartRecord,        // the whole record
    emSysPartCount
};

// Why a system block is not stored, or why a stored one was not read.
struct tagSysBlockProblem {
    enum Kind {
        emNone,
        emTooLarge,     // a part (or the record, or the file) over its cap: size and cap
        emUnreadable,   // a part that its reader would refuse
        emNoFile,       // the file cannot be opened or is no regular file
        emNotRecord,    // not a system block file
        emNewer,        // written by a newer version
        emDamaged,      // damaged or cut short (part: where, when known)
    };
    Kind kind = emNone;
    int part = -1;      // EnumSysBlockPart, -1 unknown
    int index = 0;      // the communication module's place
    qint64 size = 0;
    qint64 cap = 0;
};

struct tagMDIConfigItem {
    std::int16_t nStation = 1;   // 1..247
    std::int16_t nType = 0;      // inverter type code
    bool operator==(const tagMDIConfigItem&) const = default;
};

struct tagSysBlockInfo {
    // Region offsets of the plain-data image.
    enum Region : int {
        nRetention = 4,          // 50 bytes
        nOutputTable = 54,       // 20 bytes
        nTimes = 74,             // 12 bytes: power-loss slot 82, watchdog slot 74, constant scan slot 78
        nFilterConst = 86,       // 6 bytes
        nFilterTimes = 92,       // 18 bytes
        nRunInput = 110,         // 4 bytes
        nAdvanced = 114,         // 6 bytes
        nCommPort = 120,         // 200 bytes; COM0 link table at 272, COM1 at 296
        nIntPriority = 320,      // 24 bytes; the priority array's place at 324
        nSpecModals = 344,       // 40 bytes
        nCommModals = 384,       // 32 bytes
        nMDIConfig = 416,        // 32 bytes; counts of COM1/COM2 inverters at 446/447
        nCommPort2 = 448,        // 100 bytes; COM2's link table at its start
        nEthernet = 548,         // 24 bytes
        nModbusTcp = 572,        // 516 bytes; link tables of the 16 slaves from 704
        nImageSize = 1088,       // where the embedded objects begin
    };
    // Fields of the pages' regions.
    enum Field : int {
        nOutputState = 56, nOutputBits = 58,
        nWatchdog = 76, nConstScan = 80, nPowerLoss = 84,
        nFilterGroup1 = 89, nFilterGroup2 = 91,
        nFilterTime0 = 94,       // X0..X7, 16-bit each
        nRunInputWord = 112,
        nAdvancedFlags = 116, nAdvancedFlags2 = 117,
    };
    // Retention areas in the record's order.
    enum Area : int { emAreaM, emAreaS, emAreaC, emAreaT, emAreaD, emAreaR, emAreaCount };
    // The Modbus link tables: COM0, COM1, COM2, then the 16 Modbus TCP slaves.
    enum LinkTable : int { emLinkCom0, emLinkCom1, emLinkCom2, emLinkTcp0, emLinkTableCount = emLinkTcp0 + 16 };
    static constexpr int nLinkTableBytes = 24;
    static int LinkTableOffset(int table);

    // Forms of the one serialiser.
    static constexpr std::uint16_t nFileVersion = 4;
    static constexpr int nMaxIntPriorities = 256;
    static constexpr int nMaxSpecModals = 15;
    static constexpr int nMaxCommModals = 8;
    static constexpr int nMaxMDIItems = 64;
    static constexpr int nMaxChannels = 64;
    static constexpr int nMaxComment = 256;
    static constexpr qint64 nMaxObjectBytes = sysblockcap::kMaxPartBytes;
    // The project's file: the record behind the data file's 10-byte head.
    static constexpr qint64 nMaxFileBytes = sysblockcap::kMaxRecordBytes + 10;

    tagSysBlockInfo();

    QByteArray m_image;        // nImageSize bytes

    // Configured flags of the configurations the project tree adds and deletes (1 = configured).
    std::uint8_t m_nCom1ModbusLink = 0;
    std::uint8_t m_nCom2ModbusLink = 0;
    std::uint8_t m_nEthernetCfg = 0;

    std::array<CModLinkArray, emLinkTableCount> m_linkTables;
    std::vector<std::uint8_t> m_intPriority;   // one per interrupt number: nonzero = high priority
    CSpecModalsMap m_specModals;
    std::vector<CCommModal> m_commModals;
    std::vector<tagMDIConfigItem> m_mdiConfig; // COM1 inverters first, then COM2's
    // Embedded objects in the stored forms of their configurations.
    QByteArray m_canopen;      // CANopen network
    QByteArray m_cams;         // electronic cam channels
    tagEtherCATMaster m_ethercat;   // EtherCAT master, slaves, axes and axis groups
    QByteArray m_canopenMore;  // further CANopen data
    MotionSlaveArray m_motionSlaves;   // the 32 motion slaves (stored from version 3)

    // Little-endian access to the image; out-of-range reads give 0, writes are ignored.
    std::uint8_t GetU8(int offset) const;
    std::uint16_t GetU16(int offset) const;
    std::uint32_t GetU32(int offset) const;
    void SetU8(int offset, std::uint8_t v);
    void SetU16(int offset, std::uint16_t v);
    void SetU32(int offset, std::uint32_t v);
    QByteArray GetRegion(int offset, int length) const { return m_image.mid(offset, length); }

    // Retention ranges by area and group (0, 1).
    static int RetentionOffset(int area, int group) { return 6 + area * 8 + group * 4; }
    std::uint16_t GetRetentionStart(int area, int group) const { return GetU16(RetentionOffset(area, group)); }
    std::uint16_t GetRetentionCount(int area, int group) const { return GetU16(RetentionOffset(area, group) + 2); }
    void SetRetention(int area, int group, std::uint16_t start, std::uint16_t count);

    // Output table: output Y(octal row*10+col) of row 0..15 is bit 7-col of byte 58 + (row XOR 1).
    static int OutputRowOffset(int row) { return nOutputBits + (row ^ 1); }
    bool GetOutputMark(int row, int col) const { return (GetU8(OutputRowOffset(row)) >> (7 - col)) & 1; }

    std::uint16_t GetFilterTime(int input) const { return GetU16(nFilterTime0 + 2 * input); }
    void SetFilterTime(int input, std::uint16_t v) { SetU16(nFilterTime0 + 2 * input, v); }

    // Number of inverters on COM1 and COM2 (bytes 446 and 447).
    int GetMDICount(int port) const { return GetU8(port == 1 ? 446 : 447); }
    void SetMDICount(int port, int n) { SetU8(port == 1 ? 446 : 447, std::uint8_t(n)); }

    // A fresh record: every byte 0 except the values the controller needs to run (watchdog 200 ms,
    // power-loss detection 10 ms, the inverter list's marker); the model's defaults come with
    // ApplyModelDefaults.
    void Reset();
    // Retention and input filter defaults of the model's layouts.
    void ApplyModelDefaults(int saveAreaMode, int filterMode);

    // The record's body, shared by both forms. Loading throws CArchiveException for a malformed
    // or oversized body and CFileException for a body of a newer version; an older body is
    // upgraded on reading (WasUpgraded) and written in the current form by the next save.
    void Serialize(CArchive& ar);
    bool WasUpgraded() const { return m_bUpgraded; }

    // The system block as the controller receives it: the body above, which the compiler puts
    // into the container of "PLCAPP.SSC" (docs/ucode.md). The same bytes as the project file's
    // payload, so an uploaded system block reads back into the record.
    QByteArray GetDownloadImage() const;
    // False (and the record unchanged) for a damaged or truncated body.
    bool SetFromDownloadImage(const QByteArray& body);

    // The stored form when it would read back: every part within the part cap and accepted by
    // its record's reader, the whole within the record cap. Otherwise false with the problem,
    // the part named. Checked before anything is written.
    bool GetStorableForm(QByteArray& payload, tagSysBlockProblem* problem = nullptr) const;
    // Reads a stored form into a record; false with the problem (the part where the form is
    // damaged, when known), out unchanged.
    static bool ReadStoredForm(const QByteArray& payload, tagSysBlockInfo& out, tagSysBlockProblem* problem = nullptr);

    bool operator==(const tagSysBlockInfo& o) const;

private:
    void ReadBody(CArchive& ar, std::uint16_t version);
    void ReadTables(CArchive& ar);
    void WriteBody(CArchive& ar) const;
    void WriteBody(CArchive& ar, const QByteArray& ethercat, const QByteArray& motion) const;
    bool m_bUpgraded = false;
};
