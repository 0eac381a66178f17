/*
 * Packs a project's five compiled download files into one byte array and unpacks such an array
 * into a folder again. Build() writes a 13-byte header, then each part after its 64-bit length,
 * and stops at the first file it cannot read. Extract() has ReadParts() take the parts into
 * memory, where IsIntact() unmasks and checks them, save an empty GVT, and it writes files only
 * once the whole package has passed. Both directions rely on the order of kParts, which is the
 * order of the records.
 */
#include "mainframe/package.h"
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/ucodecrypt.h"
#include "platform/core/archive.h"
#include "platform/core/fileio.h"
#include <QDir>
#include <QFile>

namespace {
const char* const kParts[package::nPartCount] = {"PLCAPP.UCD", "PLCAPP.POU", "PLCAPP.GVT", "PLCAPP.SSC", "PLCAPP.DB"};
// Parallel to kParts: an index must mean the same file in both tables, and nGvtPart must stay the
// index of the GVT.
const ucode::EnumFile kKinds[package::nPartCount] = {ucode::emUCD, ucode::emPOU, ucode::emGVT, ucode::emSSC, ucode::emDB};

// An intact download file of its kind: the masked ones unmask, every one passes its check value.
bool IsIntact(int index, const QByteArray& bytes)
{
    QByteArray plain;
    if (!CUCodeCrypt::Decrypt(bytes, plain))
        return false;
    std::uint32_t model = 0;
    QByteArray body;
    return ucode::Unwrap(kKinds[index], plain, model, body, nullptr);
}

// The parts of a package, each checked against the bytes that are left before it is taken.
UINT ReadParts(const QByteArray& bytes, std::uint32_t connectedModel, package::tagExtracted& out,
               QByteArray (&parts)[package::nPartCount])
{
    CArchive ar(bytes);
    std::uint16_t signature = 0, version = 0, zero1 = 0, zero2 = 0;
    std::uint32_t model = 0;
    std::uint8_t solidify = 0;
    ar >> signature >> version;
    if (signature != package::nSignature || version > package::nVersion)
        return 63398;
    ar >> zero1 >> zero2 >> model;
    if (model != connectedModel)
        return 63399;
    ar >> solidify;
    out.solidify = solidify == 1;
    for (int i = 0; i < package::nPartCount; ++i) {
        std::uint64_t length = 0;
        ar >> length;
        // Compared as unsigned 64-bit values before the cast below: a length of 2^63 or more would
        // turn negative as qint64.
        if (length > std::uint64_t(ar.BytesLeft()) || length > std::uint64_t(ucode::MaxFileBytes(kKinds[i])))
            return 63398;
        parts[i] = ar.ReadBytes(qint64(length));
        if (!(parts[i].isEmpty() && i == package::nGvtPart) && !IsIntact(i, parts[i]))
            return 63398;
    }
    // Bytes left over after the fifth record refuse the package as well.
    return ar.BytesLeft() == 0 ? 0 : 63398;
}
}  // namespace

namespace package {

QString PartName(int index) { return QString::fromLatin1(kParts[index]); }

bool Build(const QString& release, std::uint32_t modelCode, bool solidify, QByteArray& out, QString& failedPath)
{
    out.clear();
    CArchive ar(&out);
    ar << nSignature << nVersion << std::uint32_t(0) << modelCode << std::uint8_t(solidify ? 1 : 0);
    for (int i = 0; i < nPartCount; ++i) {
        const QString path = QDir(release).filePath(PartName(i));
        QByteArray bytes;
        // Only the GVT may be missing. It becomes a bare zero length, which ReadParts() accepts
        // unchecked for this part alone.
        if (i == nGvtPart && !QFile::exists(path)) {
            ar << std::uint64_t(0);
            continue;
        }
        if (!g_ReadWholeFile(path, bytes, ucode::MaxFileBytes(kKinds[i]))) {
            failedPath = path;
            return false;
        }
        ar << std::uint64_t(bytes.size());
        ar.Write(bytes.constData(), bytes.size());
    }
    ar.Flush();
    return true;
}

UINT Extract(const QByteArray& bytes, std::uint32_t connectedModel, const QString& release, tagExtracted& out,
             QString& failedPath)
{
    if (bytes.size() < 16)
        return 63398;
    QByteArray parts[nPartCount];
    UINT refusal = 63398;
    try {
        refusal = ReadParts(bytes, connectedModel, out, parts);
    } catch (const std::exception&) {
        refusal = 63398;  // shorter than its records say
    }
    if (refusal != 0)
        return refusal;
    out.hasGvt = !parts[nGvtPart].isEmpty();
    QDir().mkpath(release);
    for (int i = 0; i < nPartCount; ++i) {
        const QString path = QDir(release).filePath(PartName(i));
        if (i == nGvtPart && !out.hasGvt) {
            // A table left in the folder from earlier would otherwise pass for part of this
            // package.
            QFile::remove(path);
            continue;
        }
        if (!g_WriteFileAtomic(path, parts[i])) {
            failedPath = path;
            return 63322;
        }
    }
    return 0;
}

}  // namespace package
