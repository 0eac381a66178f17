/*
 * Builds, checks and stores the project's table files, program files and program library files.
 * Tables get a ten-byte head from WrapTable that UnwrapTable checks and removes, while programs
 * start with the 27-byte header. CBaseData holds one program as bytes and moves it between a bare
 * program file and the library form, depending on its mode. Disk access goes through ReadWholeFile
 * and WriteWholeFile, so the size cap and the rule for unchanged files apply throughout.
 * Exceptions raised while an archive is read become a false result in LoadArchived, OpenFile and
 * IsReadableAsLibType.
 */
#include "extlib/gorlen/datafile.h"
#include "platform/core/fileio.h"
#include "extlib/gorlen/crypter.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/ldcheckresult.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/archive.h"
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {
// The version WrapTable writes and the highest UnwrapTable accepts.
constexpr quint16 kTableVersion = 1;
constexpr quint16 kBodyVersion = 1;
constexpr quint16 kLibVersion = 1;
constexpr quint16 kHeaderVersion = 100;
const QByteArray kLibMagic = QByteArrayLiteral("PGLB");

// Joins up to four bytes, lowest first: 34 12 (hex) gives 0x1234. The caller must have checked
// that pos + bytes lies within b.
quint32 LE(const QByteArray& b, qsizetype pos, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= quint32(quint8(b.at(pos + i))) << (8 * i);
    return v;
}
}

namespace gorlen {

// The empty result doubles as the sign that a type is no table. Types 7 and 10 share one magic, so
// the magic alone cannot tell them apart.
QByteArray TableMagic(int fileType)
{
    switch (fileType) {
    case 3: return QByteArrayLiteral("QGVT");
    case 4: return QByteArrayLiteral("QDBK");
    case 5: return QByteArrayLiteral("QSSC");
    case 6: return QByteArrayLiteral("QCMT");
    case 7:
    case 10: return QByteArrayLiteral("QCRS");
    case 8: return QByteArrayLiteral("QADT");
    default: return {};
    }
}

// The type must have a magic, as four bytes of it are written; WriteEmptyDataFile tests this
// before calling.
QByteArray WrapTable(int fileType, const QByteArray& payload)
{
    QByteArray out;
    {
        // The inner block ends the archive before out is returned; the same pattern is used
        // wherever an archive writes into a byte array here.
        CArchive ar(&out);
        const QByteArray magic = TableMagic(fileType);
        ar.Write(magic.constData(), 4);
        ar << kTableVersion << quint32(payload.size());
        ar.Write(payload.constData(), payload.size());
    }
    return out;
}

bool UnwrapTable(int fileType, const QByteArray& file, QByteArray& payload)
{
    const QByteArray magic = TableMagic(fileType);
    if (magic.isEmpty() || file.size() < 10 || file.left(4) != magic)
        return false;
    const quint32 version = LE(file, 4, 2);
    const quint32 len = LE(file, 6, 4);
    // The head takes 4 + 2 + 4 = 10 bytes, so a 30-byte file must state a length of 20. A bare
    // head with length 0 is valid and gives an empty payload.
    if (version > kTableVersion || qint64(len) != file.size() - 10)
        return false;
    payload = file.mid(10);
    return true;
}

// Lets a caller tell a newer file from a damaged one after UnwrapTable has refused it. Only the
// first six bytes are needed; the length is not looked at.
bool IsNewerTable(int fileType, const QByteArray& file)
{
    const QByteArray magic = TableMagic(fileType);
    return !magic.isEmpty() && file.size() >= 6 && file.left(4) == magic && LE(file, 4, 2) > kTableVersion;
}

// Must give the same bytes as WriteProgramHeader does for a plain field: 2 + 6 + 2 + 1 + 16 = 27.
QByteArray ProgramHeader(int kind)
{
    QByteArray h;
    h.append(char(6)).append(char(0)).append("PGPROJ").append(char(100)).append(char(0)).append(char(kind));
    h.append(QByteArray(16, char(0xFF)));
    return h;
}

void WriteProgramHeader(CArchive& ar, std::uint8_t kind, const QByteArray& protectionField)
{
    ar << std::uint16_t(6);
    ar.Write("PGPROJ", 6);
    ar << std::uint16_t(kHeaderVersion) << kind;
    // A field of another size, an empty one included, is replaced by the plain marker, so the
    // header keeps its 27 bytes.
    const QByteArray field = protectionField.size() == 16 ? protectionField : QByteArray(16, char(0xFF));
    ar.Write(field.constData(), 16);
}

// Leaves the archive at the first byte of the body, where the caller goes on reading. Older
// versions pass, and the kind is handed out unchecked.
void ReadProgramHeader(CArchive& ar, std::uint8_t& kind, QByteArray& protectionField)
{
    std::uint16_t len, version;
    ar >> len;
    if (len != 6 || ar.ReadBytes(6) != QByteArrayLiteral("PGPROJ"))
        throw CArchiveException(CArchiveException::badClass, "not a program file");
    ar >> version;
    if (version > kHeaderVersion)
        throw CFileException(2, "program file of a newer version");
    ar >> kind;
    protectionField = ar.ReadBytes(16);
}

bool IsPlainProtectionField(const QByteArray& field) { return field == QByteArray(16, char(0xFF)); }

// When serialize throws midway, the object it was filling keeps what it has read so far, so the
// caller should discard it on false.
bool LoadArchived(const QString& path, const std::function<void(CArchive&)>& serialize, qint64 cap)
{
    QByteArray bytes;
    if (!ReadWholeFile(path, bytes, cap))
        return false;
    try {
        CArchive ar(bytes);
        serialize(ar);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool SaveArchived(const QString& path, const std::function<void(CArchive&)>& serialize)
{
    QByteArray bytes;
    {
        CArchive ar(&bytes);
        serialize(ar);
    }
    // Writing starts only after serialize has finished, so an exception thrown there leaves the
    // old file as it was.
    return WriteWholeFile(path, bytes);
}

// True for plain and protected programs alike, as the protection field is not examined. The size
// test must come first, since the bytes are indexed after it.
bool IsProgramFile(const QByteArray& b)
{
    return b.size() >= CCrypter::nHeaderLen && quint8(b[0]) == 6 && b[1] == 0 && b.mid(2, 6) == "PGPROJ";
}

QString ClosingInstruction(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("END");
    case 1: return QStringLiteral("SRET");
    case 2: return QStringLiteral("IRET");
    default: return {};
    }
}

// An unknown file type gives an empty array. A kind without a closing instruction still gives a
// valid type 0 or 1 program, only with no instruction in it.
QByteArray EmptyProgram(int fileType, int kind)
{
    const QString closing = ClosingInstruction(kind);
    QByteArray out;
    if (fileType == 1) {
        CLDData ld;
        ld.m_nKind = std::uint8_t(kind);
        if (!closing.isEmpty()) {
            // The closing rung: a wire from the rail to the instruction's box.
            for (std::uint32_t c = 0; c <= nNewLadderOutputColumn; ++c) {
                // Columns 0 to 6 become wires and column 7 the instruction box, eight elements in
                // row 0.
                LDElemPtr e = CLDData::CreateCorrespondElem(c < nNewLadderOutputColumn ? CLDElement::emHLine
                                                                                       : CLDElement::emAppInstruction);
                e->m_nRow = 0;
                e->m_nCol = c;
                // The owner is a local object, so the elements must not outlive this function; ld
                // is serialised before it goes.
                e->m_pOwner = &ld;
                if (c == nNewLadderOutputColumn) {
                    tagCheckResult r;
                    r.m_strInstruction = closing;
                    r.m_nElemType = CLDElement::emAppInstruction;
                    e->SetCheckResult(r, 0);
                    e->m_nWidth = 1;
                }
                ld.m_mapElems.Put(e);
            }
        }
        CArchive ar(&out);
        ld.Serialize(ar);
    } else if (fileType == 0) {
        CILData il;
        il.m_nKind = std::uint8_t(kind);
        if (!closing.isEmpty())
            il.SetText(closing);
        CArchive ar(&out);
        il.Serialize(ar);
    } else if (fileType == 2) {
        out = ProgramHeader(kind);
        // The chart comes to 27 + 4 + 2 + 4 = 37 bytes: header, magic, version with the low byte
        // first, and a zero length.
        out.append("SFB1", 4);
        out.append(char(kBodyVersion & 0xFF)).append(char(kBodyVersion >> 8));
        out.append(QByteArray(4, 0));  // empty body
    }
    return out;
}

bool ReadWholeFile(const QString& path, QByteArray& out, qint64 cap) { return g_ReadWholeFile(path, out, cap); }

bool WriteWholeFile(const QString& path, const QByteArray& data)
{
    // A file whose bytes stay the same keeps its time: the compile compares times to know what
    // changed since it ran.
    return g_WriteFileIfChanged(path, data);
}

// The kind matters for types 0 to 2 only. A type that is neither a program nor a table is refused
// without touching the disk.
bool WriteEmptyDataFile(int fileType, int kind, const QString& path)
{
    if (path.isEmpty())
        return false;
    if (fileType >= 0 && fileType <= 2)
        return WriteWholeFile(path, EmptyProgram(fileType, kind));
    // Type 5 has a magic too, so it must be caught before the general branch, which would store an
    // empty payload instead of a default system block.
    if (fileType == 5) {
        tagSysBlockInfo info;
        QByteArray payload;
        {
            CArchive ar(&payload);
            info.Serialize(ar);
        }
        return WriteWholeFile(path, WrapTable(5, payload));
    }
    if (TableMagic(fileType).isEmpty())
        return false;
    return WriteWholeFile(path, WrapTable(fileType, {}));
}
}

void CBaseData::SetLibPrgProp(unsigned short kind, unsigned short type, const QString& description)
{
    m_nLibKind = kind;
    m_nLibType = type;
    m_strLibDesc = description;
    m_strMarker = QStringLiteral("PGPROJ");
}

void CBaseData::GetLibPrgInfo(QString& marker, QString& description, unsigned short& kind, unsigned short& type) const
{
    marker = m_strMarker;
    description = m_strLibDesc;
    kind = m_nLibKind;
    type = m_nLibType;
}

// Each type must have the program header; type 1 is also read through as a ladder. The ladder
// built for this is discarded, as only whether Serialize throws counts.
BOOL CBaseData::IsReadableAsLibType() const
{
    if (!gorlen::IsProgramFile(m_program))
        return FALSE;
    if (m_nLibType != 1)
        return TRUE;
    // A ladder: its body must be one the ladder reader takes; a protected one is looked at unmasked.
    QByteArray plain = m_program;
    if (CCrypter::IsProtectedBytes(m_program) && !CCrypter::UnprotectBytes(m_program, plain))
        return FALSE;
    try {
        CLDData ld;
        CArchive ar(plain);
        ld.Serialize(ar);
    } catch (const std::exception&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CBaseData::IsProtected() const { return CCrypter::IsProtectedBytes(m_program) ? TRUE : FALSE; }

BOOL CBaseData::OpenFile(const QString& path)
{
    QByteArray bytes;
    // The fault is set ahead of each stage to what a failure there would mean, so the plain
    // returns below need not set it. It becomes 0 only on success.
    m_nLibFault = emLibReadFailed;
    if (!gorlen::ReadWholeFile(path, bytes))
        return FALSE;
    m_nLibFault = emLibDamaged;
    if (!m_bLibMode) {
        if (!gorlen::IsProgramFile(bytes))
            return FALSE;
        m_program = bytes;
        m_nLibFault = 0;
        return TRUE;
    }
    try {
        CArchive ar(bytes);
        if (ar.ReadBytes(4) != kLibMagic) {
            m_nLibFault = emLibNotLibrary;
            return FALSE;
        }
        quint16 version, kind, type;
        ar >> version;
        if (version > kLibVersion) {
            m_nLibFault = emLibNewer;
            return FALSE;
        }
        QString marker, desc;
        ar >> marker;
        if (marker.size() > gorlen::nMaxLibMarker)
            return FALSE;
        ar >> kind >> type >> desc;
        if (desc.size() > gorlen::nMaxLibDescription)
            return FALSE;
        quint32 len;
        ar >> len;
        // Compared before the read, so a wrong length is refused before that many bytes are asked
        // for.
        if (qint64(len) != ar.BytesLeft())
            return FALSE;
        QByteArray program = ar.ReadBytes(len);
        if (!gorlen::IsProgramFile(program))
            return FALSE;
        // The members change only after all checks have passed; a failed open keeps the program
        // and properties held before.
        m_strMarker = marker;
        m_strLibDesc = desc;
        m_nLibKind = kind;
        m_nLibType = type;
        m_program = program;
    } catch (const std::exception&) {
        return FALSE;
    }
    m_nLibFault = 0;
    return TRUE;
}

// Refuses to write bytes without a program header, so an object that has loaded nothing creates no
// file.
BOOL CBaseData::SaveFile(const QString& path)
{
    if (!gorlen::IsProgramFile(m_program))
        return FALSE;
    if (!m_bLibMode)
        return gorlen::WriteWholeFile(path, m_program) ? TRUE : FALSE;
    QByteArray out;
    {
        CArchive ar(&out);
        ar.Write(kLibMagic.constData(), 4);
        // The order and the 16-bit widths must match what OpenFile reads back.
        ar << kLibVersion << QStringLiteral("PGPROJ") << quint16(m_nLibKind) << quint16(m_nLibType) << m_strLibDesc;
        ar << quint32(m_program.size());
        ar.Write(m_program.constData(), m_program.size());
    }
    return gorlen::WriteWholeFile(path, out) ? TRUE : FALSE;
}

// "pump_1" passes and "1pump" fails on its first character. The limit counts UTF-16 units: 64
// pass, 65 do not.
BOOL g_fIsValidSBRName(const QString& name)
{
    if (name.isEmpty() || name.size() > 64 || !(name.front().isLetter() || name.front() == u'_'))
        return FALSE;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_'))
            return FALSE;
    return TRUE;
}

// A directory at the path gives FALSE.
BOOL g_fFileExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile() ? TRUE : FALSE; }

// A missing file counts as success, so TRUE means that no regular file is left at the path. A
// directory there is left alone and also gives TRUE.
BOOL g_fSafeDelFile(const QString& path)
{
    if (!g_fFileExists(path))
        return TRUE;
    return QFile::remove(path) ? TRUE : FALSE;
}
