#pragma once
// The process data of an EtherCAT slave: its PDOs and their entries, the start-up parameters, the
// object dictionary of a description and the module types of a modular device. The same records
// serve a configured slave (stored in the system block), a slot module and a device description.
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

class CArchive;

// One object entry: a PDO entry (with its I/O mapping target) or a start-up parameter (with the
// value written to the object).
struct tagStartParam {
    std::uint16_t m_wIndex = 0;
    std::uint8_t m_bySubIndex = 0;
    std::uint8_t m_byBitLen = 0;
    std::uint8_t m_byFlag = 0;       // comes with the description; carried unchanged
    std::uint32_t m_dwValue = 0;     // start-up parameter: the value; PDO entry: 0
    std::uint16_t m_wMapType = 0;    // PDO entry: EnumMapElemType, or 0x8000 + axis number
    std::uint16_t m_wMapNo = 0;      // element number or axis-object number
    QString m_strName;
    QString m_strDataType;

    // (index << 16) | (sub-index << 8) | bit length: how an axis refers to the entry.
    std::int32_t Key() const;
    bool operator==(const tagStartParam&) const = default;
};

// One PDO of a slave, a module or a description.
struct tagGroupPDO {
    std::uint16_t m_wIndex = 0;
    std::uint8_t m_bySubIndex = 0;
    std::uint8_t m_bAssigned = 0;
    std::uint16_t m_wSm = 0;
    std::vector<tagStartParam> m_listEntry;
    QString m_strName;
    std::uint32_t m_bFixed = 0;
    std::vector<std::uint16_t> m_arrExclude;
    QString m_strModuleName;   // empty for the slave's own PDOs

    // Sum of the entries' bit lengths (the PDO's size is not stored).
    int BitLength() const;
    // The first entry with that key, or null.
    const tagStartParam* FindEntry(std::int32_t key) const;
    bool operator==(const tagGroupPDO&) const = default;
};
using PdoList = std::vector<tagGroupPDO>;

// Brings a PDO copy's descriptive fields (name, fixed flag, exclusions, module name) up to date
// from the description's PDO; the user's assignment, entries and their mapping stay.
void g_RefreshPdo(tagGroupPDO& pdo, const tagGroupPDO& from);

// The first PDO of a list with that index (the index is the key within a list), or null.
const tagGroupPDO* g_FindPdo(const PdoList& list, std::uint16_t index);
tagGroupPDO* g_FindPdo(PdoList& list, std::uint16_t index);

// One object or sub-object of a dictionary.
struct tagEtherCATItem {
    std::uint32_t m_nIndex = 0;
    std::uint32_t m_nSubIndex = 0;
    std::uint32_t m_nBitLen = 0;
    QString m_strName;
    QString m_strDataType;
    QString m_strAccess;        // "RO" read-only, anything else writable
    std::uint32_t m_nDefault = 0;
    std::uint32_t m_nMinimum = 0, m_nMaximum = 0;   // from the description, where it gives them
    QString m_strPdoMapping;    // "R" into output PDOs, "T" into input PDOs, "RT" both
    std::uint32_t m_nObjectCode = 0;   // 7 variable, 8 array, 9 record (0 unknown)
    std::uint32_t m_nFlags = 0;

    bool IsReadOnly() const;
    // Whether the item may be mapped into a PDO of that direction (input: T, output: R).
    bool IsMappable(bool bInput) const;
    bool operator==(const tagEtherCATItem&) const = default;
};

// One object: the item describing it, then its sub-objects (none for a simple variable).
struct tagEtherCATObject {
    tagEtherCATItem m_item;
    std::vector<tagEtherCATItem> m_listSub;

    // The item at that sub-index: the object itself for a variable at sub-index 0.
    const tagEtherCATItem* Find(std::uint32_t subIndex) const;
    bool operator==(const tagEtherCATObject&) const = default;
};
using EtherCATObjectMap = std::map<std::uint32_t, tagEtherCATObject>;

// A module type of a modular device, or the module placed in a slot.
struct tagEtherCATModule {
    std::uint32_t m_dwReserved = 0;
    std::uint32_t m_dwIdent = 0;
    QString m_strName;
    QString m_strDesc;
    PdoList m_arrInputPdo;
    PdoList m_arrOutputPdo;
    std::uint32_t m_dwPdoIncrement = 0;   // added to a module's PDO indices per slot
    EtherCATObjectMap m_mapObject;

    // Brings a copy of one of the module's PDOs up to date from it (bInput: the input list).
    int UpdatePdoParam(tagGroupPDO& pdo, int bInput) const;
    bool operator==(const tagEtherCATModule&) const = default;
};

// The module types a modular device accepts, in description order.
struct tagEtherCATModules {
    std::uint16_t m_wSlotIndexIncrement = 0;
    std::uint16_t m_wSlotPdoIncrement = 0;
    std::vector<tagEtherCATModule> m_arrModule;

    // The module type of that identity as placed in slot nSlot (0-based): its PDO and object
    // indices moved by the slot's increments, its PDOs named as the slot (GetModuleName). 0 for
    // an unknown identity.
    int GetModuleData(std::uint32_t dwIdent, int nSlot, tagEtherCATModule& module) const;
    // The name of the module of that identity in slot nSlot, "<type name> (<slot number>)": two
    // slots of one type are told apart by what looks a PDO up by its module. Empty for an unknown
    // identity.
    QString GetModuleName(std::uint32_t dwIdent, int nSlot) const;
    bool operator==(const tagEtherCATModules&) const = default;
};

// Targets of a PDO entry (m_wMapType); 0x8000 + axis number is an object of a motion axis.
enum EnumMapElemType : std::uint16_t {
    emMapNone = 0,
    emMapD = 1,
    emMapR = 2,
    emMapW = 3,
    emMapX = 4,
    emMapY = 5,
    emMapM = 6,
    emMapS = 7,
    emMapAxis = 0x8000,
};

// "D100", "X10" (octal), "Axis[3]-2", or "None".
QString g_GetMapElemText(std::uint16_t wType, std::uint16_t wNo);
// The element letters of a mapping type 1-7; empty for any other.
QString g_MapElemLetters(std::uint16_t wType);
// How many consecutive elements an entry of that bit length mapped to that type occupies:
// registers (D, R, W) one per started 16 bits, bit elements (X, Y, M, S) one per bit, 0 for an
// unmapped entry or an axis object.
int g_MapElemSpan(std::uint16_t wType, int bitLen);
// (index << 16) | (sub-index << 8) | bit length.
std::int32_t g_PdoEntryKey(std::uint16_t index, std::uint8_t subIndex, std::uint8_t bitLen);

// Stored forms of these records inside the EtherCAT configuration; the readers throw
// CArchiveException on damage or on a count over its cap.
void g_WriteStartParam(CArchive& ar, const tagStartParam& p);
void g_ReadStartParam(CArchive& ar, tagStartParam& p);
void g_WritePdoList(CArchive& ar, const PdoList& list);
void g_ReadPdoList(CArchive& ar, PdoList& list);
void g_WriteStartParams(CArchive& ar, const std::vector<tagStartParam>& list);
void g_ReadStartParams(CArchive& ar, std::vector<tagStartParam>& list);
void g_WriteObjectMap(CArchive& ar, const EtherCATObjectMap& map);
void g_ReadObjectMap(CArchive& ar, EtherCATObjectMap& map);
void g_WriteModules(CArchive& ar, const tagEtherCATModules& modules);
void g_ReadModules(CArchive& ar, tagEtherCATModules& modules);

// A count (u32) no greater than cap and than the bytes left, and a text within ecat::kMaxText.
quint32 g_ReadCappedCount(CArchive& ar, int cap);
QString g_ReadCappedText(CArchive& ar);

// Caps of the stored and described forms.
namespace ecat {
constexpr int kMaxPdos = 512;            // per direction
constexpr int kMaxEntries = 255;         // per PDO (the sub-index byte)
constexpr int kMaxExcludes = 512;
constexpr int kMaxStartParams = 4096;
constexpr int kMaxObjects = 8192;
constexpr int kMaxSubItems = 256;
constexpr int kMaxModules = 1024;
constexpr int kMaxSlots = 256;
constexpr int kMaxOpModes = 64;
constexpr int kMaxText = 1024;           // characters of one stored text
}  // namespace ecat
