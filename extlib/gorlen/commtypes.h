#pragma once
// Element records and link records that travel between the suite and the controller
// communication library: element addresses with their values (tagSoftAddr), maps of them
// (CSoftAddrMap), the watch buffer of the monitoring cycle (CMonitElemBuffer), the table of
// forced elements (CForceTable), the link records and the result record of the asynchronous
// force/write calls.
#include "platform/core/messages.h"
#include <QMutex>
#include <QString>
#include <QVector>
#include <cstdint>
#include <map>
#include <memory>

// Data type codes of elements (bit values, so that a mask can name several).
enum EnumGCMDataType : int {
    emGCMDataBool = 1,   // bit
    emGCMDataWord = 2,   // unsigned 16-bit
    emGCMDataInt = 4,    // signed 16-bit
    emGCMDataDWord = 8,  // unsigned 32-bit
    emGCMDataDInt = 16,  // signed 32-bit
    emGCMDataReal = 32,  // IEEE 754 single precision
    emGCMDataByte = 64,  // unsigned small integer
};

// How the PC reaches the controller.
enum EnumInterfaceType : int { emInterfaceSerial = 0, emInterfaceEthernet = 1, emInterfaceUSB = 2 };

// Protocol of the PC link.
enum EnumProtocalType : int { emProtocalProgramPort = 0, emProtocalModbus = 1 };

// One controller element: its address, value and the flags the editors and dialogs use.
struct tagSoftAddr {
    QString strAddr;                    // "D100", "X15" (X/Y decimal on the link), "D100.3"
    QString strValue;                   // "ON"/"OFF" for bits, a number text otherwise
    int nDataType = emGCMDataBool;      // EnumGCMDataType
    int nParam1 = 0;                    // two numeric fields the callers leave 0
    int nParam2 = 0;
    int bExclude = 0;                   // never offered by the write and force dialogs
    int bRequest = 0;                   // record asks for forcing/writing rather than reading
    int bValueRead = 0;                 // the last read produced a value
    int bConstant = 0;                  // a constant operand, never read
    int nForceState = 0;                // force state as the force table reported it
};

// A parsed element address. Areas: bit areas X, Y, M, S, T, C, SM; word areas D, SD, R, W.
// T and C read as words give the current value of the timer or counter. A bit of a word
// element is written "D100.3" (bit 0..15). A group of 4..32 consecutive bits of a bit area read
// as a number is written with its count of 4-bit digits, "K4Y0" (Y0..Y17), "K2M10" (M10..M17).
struct CElemAddr {
    enum Area : int { None = 0, X, Y, M, S, T, C, SM, D, SD, R, W, TV, CV, AreaCount };
    Area area = None;
    int index = 0;
    int bit = -1;
    int digits = 0;  // 1..8 for a bit group, 0 otherwise

    // Parses a decimal-numbered address ("X15", "D100", "SD30", "D100.3"); false for anything
    // else. dataType decides whether T/C mean the contact (BOOL) or the current value.
    // A bit group ("K4Y0") needs a data type other than BOOL and is at most as wide as it.
    static bool Parse(const QString& text, int dataType, CElemAddr& out);
    static const char* AreaName(Area a);
    static bool IsBitArea(Area a);
    bool IsBit() const { return (IsBitArea(area) && digits == 0) || bit >= 0; }
    // Bits a bit group spans (4 a digit); 0 when this is no group.
    int GroupBits() const { return 4 * digits; }
    // Registers a value of this data type occupies (1 or 2); 0 for bits.
    static int WordCount(int dataType);
    QString ToText() const;
    bool operator==(const CElemAddr& o) const
    {
        return area == o.area && index == o.index && bit == o.bit && digits == o.digits;
    }
    bool operator<(const CElemAddr& o) const
    {
        return area != o.area ? area < o.area : index != o.index ? index < o.index : bit != o.bit ? bit < o.bit : digits < o.digits;
    }
};

// Value texts of elements: "ON"/"OFF" for bits, decimal numbers for integers, "%g"-like for REAL.
struct CElemValue {
    static bool FromText(int dataType, const QString& text, std::uint32_t& raw);
    static QString ToText(int dataType, std::uint32_t raw);
};

// Converts one address between octal and decimal numbering of X and Y ("X17" <-> "X15",
// "K4Y20" <-> "K4Y16");
// other areas and texts that are not X/Y addresses come back unchanged.
QString g_ConvertXYAddrBase(const QString& addr, int fromBase, int toBase);

// A map from a key text to element records; owns its records. Keys built by MakeKey are one
// character holding the data type code followed by the address text.
class CSoftAddrMap {
public:
    using Items = std::map<QString, std::unique_ptr<tagSoftAddr>>;

    CSoftAddrMap() = default;
    CSoftAddrMap(const CSoftAddrMap&) = delete;
    CSoftAddrMap& operator=(const CSoftAddrMap&) = delete;

    static QString MakeKey(int dataType, const QString& addr);

    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // Takes the record; a record stored under the same key before is freed.
    void SetAt(const QString& key, tagSoftAddr* rec);
    void SetAt(const QString& key, const tagSoftAddr& rec);
    // Stores a copy under MakeKey(type, address).
    void AddElem(const tagSoftAddr& rec);
    bool Lookup(const QString& key, tagSoftAddr*& rec) const;
    tagSoftAddr* Find(const QString& key) const;
    bool RemoveKey(const QString& key);
    void RemoveAll() { m_items.clear(); }
    CSoftAddrMap* Clone() const;
    // Rewrites X and Y addresses of all entries from octal to decimal numbering; entries keyed
    // by MakeKey get the key of their new address.
    void OctToDec();
    const Items& GetItems() const { return m_items; }

private:
    Items m_items;
};

// The watch buffer of one monitoring cycle: the elements to read and the values of the last
// read. Thread-safe: the communication library fills it on its worker while the UI reads it.
class CMonitElemBuffer {
public:
    int m_nReserved = 0;
    // Watch mode flag: 0 for the ordinary watch of the editors, 1 for the trajectory chart.
    int m_nMonitMode = 0;

    BOOL ClearBuffer();
    // Adds the map's elements (a key already in the buffer is kept once); nonzero on success.
    BOOL WriteMonitBuf(const CSoftAddrMap* map, int nFlag);
    // Copies every element with its last value into the map (replacing entries of equal key).
    BOOL ReadMonitBuf(CSoftAddrMap* map) const;
    int GetCount() const;

    // For the communication library: the elements in buffer order and the version of the
    // list; values are taken only for the version they were read for.
    QVector<tagSoftAddr> GetElemList(std::uint32_t* version) const;
    std::uint32_t GetVersion() const;
    bool SetElemValues(std::uint32_t version, const QVector<QString>& values, const QVector<int>& valid);
    // Gives the elements of the map's keys the map's values (the list and its version stay).
    void KeepValuesOf(const CSoftAddrMap& values);
    // Values of forced elements that came with the last read ("forced elements are always read").
    void SetForcedValues(const CSoftAddrMap& forced);
    BOOL ReadForcedBuf(CSoftAddrMap* map) const;

private:
    struct Entry {
        QString key;
        tagSoftAddr rec;
    };
    mutable QMutex m_mutex;
    QVector<Entry> m_entries;
    CSoftAddrMap m_forced;
    static std::uint32_t NextVersion();
    std::uint32_t m_version = NextVersion();
};

// The elements currently forced in the controller. The controller has 128 bit slots and 16
// register slots; a 32-bit element takes two register slots.
class CForceTable {
public:
    static constexpr int kMaxForcedBits = 128;
    static constexpr int kMaxForcedWords = 16;

    // Force states of GetForcedResult.
    enum : int {
        emNotForced = 0,
        emForced = 1,         // the element itself is forced; value = forced value
        emBitsForced = 2,     // asked as a word: some of its bits are forced
        emInForcedWord = 3,   // asked as a bit: the word holding it is forced; value "ON"/"OFF"
        emInForcedDWord = 4,  // asked as a register: part of a forced 32-bit element; value = that word
    };

    void InitForceTable(const CSoftAddrMap& map);
    void InitForceTable(const CSoftAddrMap* map) { if (map) InitForceTable(*map); else ClearAll(); }
    void AddForceAddr(const tagSoftAddr& rec);
    void RemoveForceAddr(const tagSoftAddr& rec);
    void ClearAll();

    int GetForcedBitCount() const { return m_bits; }
    int GetForcedDataCount() const { return m_words; }
    // Slots the element would add: 0 when already forced or not forceable.
    int GetIncreaseCount(const tagSoftAddr& rec) const { return GetIncreaseCount(rec.strAddr, rec.nDataType); }
    int GetIncreaseCount(const QString& addr, int dataType) const;
    BOOL CanForce(const tagSoftAddr& rec) const { return CanForce(rec.strAddr, rec.nDataType); }
    BOOL CanForce(const QString& addr, int dataType) const;
    BOOL CanUnforce(const tagSoftAddr& rec) const { return CanUnforce(rec.strAddr, rec.nDataType); }
    BOOL CanUnforce(const QString& addr, int dataType) const;
    int GetForcedResult(const tagSoftAddr& rec, QString& value) const
    {
        return GetForcedResult(rec.strAddr, rec.nDataType, value);
    }
    int GetForcedResult(const QString& addr, int dataType, QString& value) const;
    const CSoftAddrMap& GetElemMap() const { return m_map; }

private:
    void Recount();
    CSoftAddrMap m_map;
    int m_bits = 0;
    int m_words = 0;
};

// PC link record: nine signed 32-bit fields, 36 bytes.
struct tagSerialInfo {
    std::int32_t nPort = 1;           // COMn
    std::int32_t nBaudRate = 115200;
    std::int32_t nDataBits = 8;
    std::int32_t nStopBits = 1;
    std::int32_t nParity = 0;         // 0 none, 1 odd, 2 even
    std::int32_t nIPAddr = 0x0A01A8C0;  // 192.168.1.10, first octet in the lowest byte
    std::int32_t nTcpPort = 9016;
    std::int32_t nUSBIndex = 0;
    std::int32_t nTimeout = 0;        // high-latency time-out in seconds, 0 = off, 1..10
};
static_assert(sizeof(tagSerialInfo) == 36, "link record is 36 bytes");

// PC-side Modbus link record: eleven signed 32-bit fields, 44 bytes.
struct tagModbusSerialInfo {
    std::int32_t nPort = 1;
    std::int32_t nBaudRate = 19200;
    std::int32_t nDataBits = 8;
    std::int32_t nStopBits = 1;
    std::int32_t nParity = 2;
    std::int32_t nStation = 1;
    std::int32_t nIPAddr = 0x0A01A8C0;
    std::int32_t nTcpPort = 502;
    std::int32_t nUSBIndex = 0;
    std::int32_t nTimeout = 0;
    std::int32_t nReserved = 0;
};
static_assert(sizeof(tagModbusSerialInfo) == 44, "Modbus link record is 44 bytes");

// Result of an asynchronous force, unforce or write, posted with WM_FORCE_RESULT as the
// message's payload (lParam). wParam points at pFailed (or is 0). Both maps belong to the
// record and are freed with it after the handler returned; a handler that keeps a map
// takes it out of its unique_ptr.
struct tagCommunicateResult : CMsgPayload {
    std::int32_t nResult = 0;                 // 1 = success
    std::int32_t nCmd = 0;                    // 121 force, 122 unforce, 124 write
    std::unique_ptr<CSoftAddrMap> pMap;       // elements of the request (the ones that took effect on success)
    std::unique_ptr<CSoftAddrMap> pFailed;    // elements refused or not sent, may be null
};
