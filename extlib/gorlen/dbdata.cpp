/*
 * Stores a project's data block as a wrapped text table and loads it back; a load that fails
 * throws and leaves the block empty.
 */
#include "extlib/gorlen/dbdata.h"
#include "extlib/gorlen/datafile.h"
#include "platform/core/archive.h"

namespace {
constexpr int kDataBlockType = 4;
// Marker types are the editor's own; any 32-bit value is kept.
bool AnyMarker(quint32) { return true; }
}  // namespace

void CDBData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        QByteArray payload;
        {
            // The inner scope ends this archive before its payload is wrapped.
            CArchive p(&payload);
            WriteTextBody(p);
        }
        const QByteArray file = gorlen::WrapTable(kDataBlockType, payload);
        ar.Write(file.constData(), file.size());
        return;
    }
    Clear();
    // Everything left in the archive is taken as the table, so nothing can follow a data block in
    // the same archive.
    const QByteArray file = ar.ReadBytes(ar.BytesLeft());
    QByteArray payload;
    if (!gorlen::UnwrapTable(kDataBlockType, file, payload)) {
        // A newer table version is told apart from damage.
        if (gorlen::IsNewerTable(kDataBlockType, file))
            throw CFileException(2, "data block of a newer version");
        throw CArchiveException(CArchiveException::badClass, "not a data block");
    }
    if (payload.isEmpty())
        return;
    try {
        CArchive p(payload);
        ReadTextBody(p, AnyMarker);
        if (p.BytesLeft() != 0)
            throw CArchiveException(CArchiveException::badLength, "bytes after the data block");
    } catch (...) {
        // Lines read before the failure are dropped, so the caller is not left with half a block.
        Clear();
        throw;
    }
}

QString g_fFormatRAMDBLine(const QString& line) { return line; }
