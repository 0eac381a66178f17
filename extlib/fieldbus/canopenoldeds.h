#pragma once
// What the older CANopen configuration takes from its slaves' EDS files: the catalogue of the EDS
// files, the EDS of a slave (by identity), a PDO's COB-ID, a new slave filled with its default PDOs
// and writability flags, the refresh of the communication parameters, and the flags that say where a
// slave differs from its EDS.
#include "extlib/fieldbus/canopenold.h"
#include "extlib/fieldbus/edsfile.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// The EDS files of the folders (search order, each folder in case-insensitive name order), each
// parsed once. A file name stands once: the first folder's file counts.
class COldEdsCatalogue {
public:
    struct Entry {
        QString strName;   // bare file name
        QString strPath;
        std::shared_ptr<const CEdsFile> eds;
        // What the sheet calls the device: its "ProductName", the file name when it has none.
        QString DisplayName() const;
    };

    COldEdsCatalogue() = default;
    explicit COldEdsCatalogue(const QStringList& folders) { Load(folders); }
    void Load(const QStringList& folders);

    const std::vector<Entry>& Entries() const { return m_entries; }
    const Entry* Find(const QString& name) const;
    // Reads the file at path under its file name: the entry of that name is read again, else one is
    // appended. False (and nothing changes) when the file cannot be read.
    bool Put(const QString& path);
    void Remove(const QString& name);

private:
    std::vector<Entry> m_entries;
};

namespace canopenold {
// Failure codes of the rules (the configuration's message ids).
constexpr int kErrUnsupported = 63332;   // an object of a length other than 8, 16, 32 bits
constexpr int kErrPdoFull = 63338;       // more than 8 objects or 64 bits in a PDO, or 512 objects on a side

// The EDS of a slave: the file it was made from while the catalogue has it; otherwise (a record of
// the first form, a file gone) the first entry whose 1018h sub 1, 1018h sub 2 and 1000h defaults
// are the slave's vendor id, product code and device type (a default the file does not give counts
// as 0, as it did when the slave was filled from it).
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

// Re-reads every slave's PDO communication parameters from its EDS (slaves without one are skipped).
void RefreshSlavesFromEds(CCommCanOpen& record, const COldEdsCatalogue& catalogue);
// The flags where a slave's PDOs differ from its EDS, then the PDOs in use.
void UpdateChangeFlags(tagSLAVEINFO& slave, const CEdsFile& eds);
void CountPdosInUse(tagSLAVEINFO& slave);
// A new node id: the COB-IDs follow it.
void ChangeNodeId(tagSLAVEINFO& slave, std::uint8_t nodeId);
}  // namespace canopenold
