#pragma once
// What the newer CANopen configuration takes from a slave's EDS: the slave record with its default
// PDOs and registers, the picture kind of a device, a PDO's COB-ID with the node id applied, the refresh
// of the EDS-derived texts, and the start-up SDO list the controller writes when the network starts.
// Every function takes the parsed EDS; an empty CEdsFile stands for a missing file (every text empty,
// every number 0), and the results are still built.
#include "extlib/fieldbus/canopencfg.h"
#include "extlib/fieldbus/edsfile.h"

#include <vector>

namespace canopen {
// "BmpType" texts of the device families, compared with case: picture kinds 0..3.
inline constexpr const char* kPictureTypes[] = {"NX60", "J6", "NXIO", "VFD"};
// Start-up value of a restore entry: the signature "load" as the objects 1011h expect it.
constexpr std::uint32_t kRestoreSignature = 0x6C6F6164;
// An EDS access type that forbids writing ("ro", "const", any case).
bool IsReadOnlyAccess(QStringView access);
// One that allows it: given and not read-only.
inline bool IsWritableAccess(QStringView access) { return !access.trimmed().isEmpty() && !IsReadOnlyAccess(access); }
}  // namespace canopen

// Picture kind of a device by "BmpType" of "DeviceInfo": 0..3, else 0xFFFF.
std::uint16_t g_GetEdsPictureKind(const CEdsFile& eds);
std::uint16_t g_GetEdsPictureKind(const QString& bmpType);

// COB-ID of a PDO: the DefaultValue of sub 1 of its communication object with "$NODEID" replaced by the
// node id; a value whose low 28 bits are 0 (missing, empty) gives that value + 0FFFh. The fill and
// the PDO page set bit 31 by whether the PDO is switched on.
std::uint32_t g_GetEdsPdoCobId(std::uint8_t nodeId, std::uint16_t commIndex, const CEdsFile& eds);

// A default mapping entry a new slave is built without, and why.
struct tagEdsLeftOut {
    QString strEntry;          // the mapping entry's section ("1A00sub2")
    QString strObject;         // the mapped object's section ("2204", "6401sub1")
    int nBits = 0;             // the length the entry maps
    int nDataType = 0;         // the object's type
    bool bOverLimit = false;   // the PDO would pass 64 bits; else the type has no size
};

// Fills a new slave whose node id and EDS file name are set: identity, texts, error control, SYNC,
// restore options and the default PDOs of "OptionalObjects" with their mappings; with the network's
// automatic assignment on, the PDOs with mappings get registers behind every assigned one, passing
// over the registers others hold. Mapped
// objects without a size (BOOLEAN, REAL32, ...) or beyond 64 bits are left out: returns how many,
// and lists them in leftOut when given.
// A PDO is on exactly when it maps something (a default of objects that are all left out gives a
// PDO that is off, without registers).
int g_FillSlaveFromEds(tagCanSlave& slave, const CEdsFile& eds, const CanopenData& network,
                       const canopen::CRegisterSet& others = {}, std::vector<tagEdsLeftOut>* leftOut = nullptr);

// The PDO communication objects (14xxh, 18xxh) the file describes that its
// "OptionalObjects" list leaves out, in index order: a slave built from the file has no such PDO
// (the list is where the slave's PDOs are read from).
std::vector<std::uint16_t> g_UnlistedEdsPdos(const CEdsFile& eds);

// Re-reads the EDS-derived texts and defaults of a slave (its identity, node id and device name stay).
void g_RefreshSlaveFromEds(tagCanSlave& slave, const CEdsFile& eds);

// Rebuilds the slave's start-up SDO list: the entries generated from its settings (kind 0) in their
// fixed order, then the user's entries (kind 2), then the EDS object-list entries (kind 1, kept only
// with the create-all-SDOs flag; read afresh from "MandatoryObjects" and "ManufacturerObjects" when
// bReloadEdsObjects).
void g_BuildStartupSdoList(tagCanSlave& slave, BOOL bReloadEdsObjects, const CEdsFile& eds);

// Appends a kind-1 entry for every writable object (and writable sub-entry) of one object list of the
// EDS; 1000h, 1001h and 1018h are left out. Each takes its default in its type; a "$NODEID" default
// stays a node-id form, written with the slave's node id.
void g_AddEdsObjectSdos(const CEdsFile& eds, const QString& section, std::vector<tagCanSdo>& out);
