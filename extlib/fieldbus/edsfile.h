#pragma once
// The reader of CANopen electronic data sheets (EDS): INI-style text with sections and keys, read
// the way both CANopen configurations expect. Section and key names compare without case ("1016SUB1"
// is "1016sub1"); the first section of a name and the first key of a name in it count; a value loses
// the blanks around it and one pair of enclosing quotes. Every numeric key is read by one reader
// (eds::ReadNumber) in the forms the EDS files are written with: decimal (a leading 0 is padding,
// "010" is ten), hexadecimal with "0x", each with an optional sign, and the node-id forms
// "$NODEID+0x180" and "0x180+$NODEID".
//
// A codec: bytes in, a file or an error code out. The size, the lines and the counts are capped.
#include "platform/core/fileio.h"
#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace eds {
constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;
constexpr int kMaxLineBytes = 8192;
constexpr int kMaxSections = 65536;
constexpr int kMaxKeys = 524288;
// The object lists and sub-entries a walk over the file follows at most.
constexpr int kMaxListObjects = 4096;
constexpr int kMaxSubIndex = 254;

// notText: bytes no text holds (a picture renamed, for one); noDeviceInfo and noObjectList: text,
// but no electronic data sheet (g_CheckEdsDevice).
enum Error {
    ok = 0,
    unreadable = 1,
    tooLarge = 2,
    lineTooLong = 3,
    tooManySections = 4,
    tooManyKeys = 5,
    notText = 6,
    noDeviceInfo = 7,
    noObjectList = 8,
};

// A number as an EDS writes it. Blanks around its parts are allowed; reading stops at the first
// character that belongs to no number ("12abc" is 12). Values wrap at 64 bits; a negative one is
// its two's complement.
struct tagNumber {
    std::uint64_t value = 0;
    bool bNumber = false;   // digits were found
    bool bNodeId = false;   // a "$NODEID" form: value is what is added to the node id
};
tagNumber ReadNumber(QStringView text);
// The 32-bit value; a node-id form counts as 0 where the node id is not known (nodeId -1), else the
// node id is added.
std::uint32_t ParseInt(QStringView text, int nodeId = -1);

// Section names of an object and of one of its sub-entries: "1018", "1018sub1" ("%X", "%Xsub%X").
QString ObjectSection(std::uint32_t index);
QString SubSection(std::uint32_t index, std::uint32_t sub);
}  // namespace eds

class CEdsFile {
public:
    // Keeps only the sections for which keep(lower-case name) is true; null keeps all.
    using SectionFilter = bool (*)(QByteArrayView lowerName);

    // Replaces what the file holds; on an error it holds nothing.
    int Parse(const QByteArray& bytes, SectionFilter keep = nullptr);
    // Reads a regular file of at most eds::kMaxFileBytes and parses it.
    // seen, when given, receives the stamp of the file read (g_ReadWholeFile).
    int Read(const QString& path, SectionFilter keep = nullptr, tagFileStamp* seen = nullptr);

    bool IsEmpty() const { return m_values.isEmpty() && m_sections.isEmpty(); }
    int SectionCount() const { return int(m_sections.size()); }
    bool HasSection(QStringView section) const;
    // The object sections the file holds ("1A00", "6000sub1"), by index and sub-index.
    struct ObjectKey {
        std::uint32_t index = 0;
        std::int32_t sub = -1;   // -1: the object's own section
        auto operator<=>(const ObjectKey&) const = default;
    };
    std::vector<ObjectKey> ObjectSections() const;
    // The text of a key; empty when the section or the key is missing.
    QString Text(QStringView section, QStringView key) const;
    // The key's number by the rule above (a node-id form with nodeId added, 0 without one); 0 when
    // missing.
    std::uint32_t Int(QStringView section, QStringView key, int nodeId = -1) const;
    // Whether the key holds a number of any form.
    bool HasNumber(QStringView section, QStringView key) const;

private:
    QHash<QByteArray, QString> m_values;    // lower-case "section\x01key"
    QHash<QByteArray, bool> m_sections;     // lower-case section names
};

// The device identity an EDS gives: the defaults of 1018 sub 1..3.
struct tagEdsIdentity {
    std::uint32_t dwVendorId = 0;
    std::uint32_t dwProductCode = 0;
    std::uint32_t dwRevision = 0;
    // An EDS without the identity entries gives 0/0/0, which matches no other file.
    bool IsKnown() const { return dwVendorId || dwProductCode || dwRevision; }
    bool operator==(const tagEdsIdentity&) const = default;
};
tagEdsIdentity g_GetEdsIdentity(const CEdsFile& eds);
// The vendor and product numbers [DeviceInfo] states (VendorNumber, ProductNumber,
// RevisionNumber); a key the file leaves out takes the identity object's value, so only what the
// file writes differently differs.
tagEdsIdentity g_GetEdsStatedIdentity(const CEdsFile& eds);
// Whether the file names two devices: [DeviceInfo] states a vendor or product number that its
// identity object 1018h contradicts. Such a file is the device of neither with certainty.
bool g_EdsContradicts(const tagEdsIdentity& id, const tagEdsIdentity& stated);
// Whether a file read whole describes a device at all: its "DeviceInfo" section and at least one
// of its object lists. eds::ok, eds::noDeviceInfo or eds::noObjectList.
int g_CheckEdsDevice(const CEdsFile& eds);

// The parsed file at path, shared: kept process-wide for the few files read last while their size and
// modification time stay the same. Null when the file is missing or cannot be read.
std::shared_ptr<const CEdsFile> g_LoadEdsFile(const QString& path);
// The text of a key of the EDS at path; empty when the file, the section or the key is missing.
QString g_GetEdsText(const QString& section, const QString& key, const QString& path);
