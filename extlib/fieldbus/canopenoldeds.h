#pragma once
// What the older CANopen configuration takes from its slaves' EDS files: the catalogue of the EDS
// files, the EDS of a slave (the file it was made from), a PDO's COB-ID, a new slave filled with
// its default PDOs and writability flags, and the flags that say where a slave differs from its
// EDS. A configured slave's PDO records are never read again from its file: what the user set
// stays until the user changes it.
#include "extlib/fieldbus/canopenold.h"
#include "extlib/fieldbus/edsfile.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// The EDS files of the folders (search order, each folder in case-insensitive name order), each
// parsed once. Every file is listed, also one whose name or device another folder has: a slave
// keeps the very file it was made from, so a user's file never stands in for a shipped one.
class COldEdsCatalogue {
public:
    struct Entry {
        QString strName;   // bare file name
        QString strPath;   // absolute
        int nFolder = 0;   // position of its folder in the search order
        std::shared_ptr<const CEdsFile> eds;
        // What the sheet calls the device: its "ProductName", the file name when it has none.
        QString DisplayName() const;
    };

    COldEdsCatalogue() = default;
    explicit COldEdsCatalogue(const QStringList& folders) { Load(folders); }
    void Load(const QStringList& folders);

    const QStringList& Folders() const { return m_folders; }
    const std::vector<Entry>& Entries() const { return m_entries; }
    // The first entry of that file name (any case), in search order.
    const Entry* Find(const QString& name) const;
    // The entry of a file: its path, or a bare name for the first entry of that name.
    const Entry* FindFile(const QString& file) const;
    // Whether another entry has the entry's file name (any case).
    bool NameRepeats(const Entry& entry) const;
    // Reads the file at path: the entry of that path is read again, else one is appended (its
    // folder joins the search order when it is none of them). False (and nothing changes) when
    // the file cannot be read.
    bool Put(const QString& path);
    // Takes out the entry of a file (path or name, as FindFile).
    void Remove(const QString& file);

private:
    int FolderOf(const QString& path);

    QStringList m_folders;
    std::vector<Entry> m_entries;
};

namespace canopenold {
// Failure codes of the rules (the configuration's message ids).
constexpr int kErrUnsupported = 63332;   // an object of a length other than 8, 16, 32 bits
constexpr int kErrPdoFull = 63338;       // more than 8 objects or 64 bits in a PDO, or 512 objects on a side

// A device as the older configuration knows it: the defaults of 1018h sub 1, 1018h sub 2 and 1000h
// (a default the file does not give counts as 0, as it does when a slave is filled from it).
struct tagOldIdentity {
    std::uint32_t dwVendorId = 0, dwProductCode = 0, dwDeviceType = 0;
    bool IsKnown() const { return dwVendorId || dwProductCode || dwDeviceType; }
    bool operator==(const tagOldIdentity&) const = default;
};
tagOldIdentity EdsIdentity(const CEdsFile& eds);
inline tagOldIdentity SlaveIdentity(const tagSLAVEINFO& s) { return {s.dwVendorId, s.dwProductCode, s.dwDeviceType}; }

// The EDS of a slave: the file it was made from (its name, and its folder where the record keeps
// it), while the catalogue has it and it still describes the slave's identity; a record of the
// first form names no file and takes the first file of its identity. Null otherwise: no other file
// ever stands in for the slave's own.
const COldEdsCatalogue::Entry* FindSlaveEds(const tagSLAVEINFO& slave, const COldEdsCatalogue& catalogue);
// The first entry whose "ProductName" is name.
const COldEdsCatalogue::Entry* FindEdsByProductName(const QString& name, const COldEdsCatalogue& catalogue);

// The COB-ID of the PDO with communication (or mapping) index index at a node: a "$NODEID" form's
// value (bit 31 cleared) + node id, else the predefined COB-ID of the PDO. None for an index
// outside 1400h-1403h and 1800h-1803h.
std::optional<std::uint32_t> EdsCobId(std::uint8_t nodeId, std::uint16_t index, const CEdsFile& eds);
// Whether the AccessType of a section is "rw" (any case); "rww", "ro" are not.
bool IsRw(const CEdsFile& eds, const QString& section);

struct tagFillResult {
    int nError = 0;   // kErrPdoFull: the slave is refused and nothing is stored
    // The objects left out for their length: section name and bits.
    std::vector<std::pair<QString, int>> unsupported;
};
// Fills a new slave whose node id is set: identity, the PDOs of 1600h-1603h and 1A00h-1A03h (packed)
// with their communication parameters and default mappings, and the writability flags. On a refusal
// the slave is left as it was.
tagFillResult FillSlaveFromEds(tagSLAVEINFO& slave, const CEdsFile& eds);

// The default mapping of the PDO of mapping index mapIndex: sub-index and value of each non-zero entry.
std::vector<std::pair<int, std::uint32_t>> DefaultMapping(const CEdsFile& eds, std::uint16_t mapIndex);
// Whether a PDO's mapping counts as its EDS default.
bool IsDefaultMapping(const tagSLAVEPDO& pdo, const CEdsFile& eds);

// The flags where a slave's PDOs differ from its EDS, then the PDOs in use.
void UpdateChangeFlags(tagSLAVEINFO& slave, const CEdsFile& eds);
void CountPdosInUse(tagSLAVEINFO& slave);
// A new node id: the COB-IDs follow it.
void ChangeNodeId(tagSLAVEINFO& slave, std::uint8_t nodeId);
}  // namespace canopenold
