#pragma once
// File forms of the project's program and table files.
//
// Table files (global variable table, data block, system block, monitor tables, cross
// reference, linked data): a 4-byte magic naming the table, u16 version, u32 payload length,
// the payload. Readers refuse a wrong magic, a newer version and a length that does not match
// the file.
//
// Program files: the 27-byte program header
//   06 00 "PGPROJ" 64 00 <kind> <16-byte protection field, FF while plain>
// then the program body of the program's own form (ladder: see lddata.h; instruction list and
// chart: magic "ILB1"/"SFB1", u16 version, u32 length, body bytes).
#include "platform/core/wintypes.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

class CArchive;

namespace gorlen {
constexpr qint64 nMaxDataFileBytes = 64ll * 1024 * 1024;

// Magic of a table file by project file type (3 to 8, 10); empty for other types.
QByteArray TableMagic(int fileType);
// Wraps / unwraps a table payload. Unwrap: false for a wrong magic, a newer version or bad length.
QByteArray WrapTable(int fileType, const QByteArray& payload);
bool UnwrapTable(int fileType, const QByteArray& file, QByteArray& payload);
// The file carries the table's magic with a version newer than this build reads.
bool IsNewerTable(int fileType, const QByteArray& file);

// The 27-byte header of a plain program of this kind (EnumPOUKind).
QByteArray ProgramHeader(int kind);
// The program header in an archive. Reading throws CArchiveException for bytes that are no
// program and CFileException (cause 2) for a header of a newer version.
void WriteProgramHeader(CArchive& ar, std::uint8_t kind, const QByteArray& protectionField);
void ReadProgramHeader(CArchive& ar, std::uint8_t& kind, QByteArray& protectionField);
// Sixteen FF bytes: the program is stored plain.
bool IsPlainProtectionField(const QByteArray& field);

// A whole file read (up to cap bytes) or written through an object's serialisation; false when
// the file cannot be read or written or the serialisation refuses it. Writing is atomic.
bool LoadArchived(const QString& path, const std::function<void(CArchive&)>& serialize, qint64 cap = nMaxDataFileBytes);
bool SaveArchived(const QString& path, const std::function<void(CArchive&)>& serialize);
bool IsProgramFile(const QByteArray& bytes);
// The instruction a program of the kind ends with: END for a main program, SRET for a
// subroutine, IRET for an interrupt routine; empty for other kinds.
QString ClosingInstruction(int kind);
// The column a new ladder's closing instruction stands in; the display optimisation of the
// editor moves it to the window's right edge.
constexpr std::uint32_t nNewLadderOutputColumn = 7;
// A new program of the type (0 IL, 1 LD, 2 SFC) with its header: an IL or ladder program holds
// only the instruction its kind ends with, so that it compiles as it stands; an SFC chart is empty.
QByteArray EmptyProgram(int fileType, int kind);

// Reads a whole file up to the size cap; false when it cannot be read.
bool ReadWholeFile(const QString& path, QByteArray& out, qint64 cap = nMaxDataFileBytes);
// Writes atomically (the old file stays intact when writing fails); a file that already holds
// these bytes is left untouched, time included.
bool WriteWholeFile(const QString& path, const QByteArray& data);

// Writes the empty file of a new project-file record of this type and kind.
bool WriteEmptyDataFile(int fileType, int kind, const QString& path);

// Longest marker and description a program library file may carry (longer ones are refused).
constexpr int nMaxLibMarker = 16;
constexpr int nMaxLibDescription = 1024;
}

// A name that may name a program (and so its file in the project's program folder): not empty,
// letters (any script), digits and '_' only, starting with a letter or '_', at most 64 characters.
// Separators, dots, blanks and every other character are refused.
BOOL g_fIsValidSBRName(const QString& name);
// A regular file exists at the path.
BOOL g_fFileExists(const QString& path);
// Deletes the file when it is there; the result is not examined by the callers.
BOOL g_fSafeDelFile(const QString& path);

// A program file as the program library (export/import) handles it: the whole program kept as
// its bytes. In library mode the file is the library form:
//   magic "PGLB", u16 version, marker (CString "PGPROJ"), u16 kind, u16 type,
//   description (CString), u32 program length, the program file bytes.
class CBaseData {
public:
    virtual ~CBaseData() = default;
    virtual BOOL OpenFile(const QString& path);
    virtual BOOL SaveFile(const QString& path);

    void SetLibOprMod(BOOL on = TRUE) { m_bLibMode = on; }
    void SetLibPrgProp(unsigned short kind, unsigned short type, const QString& description);
    void GetLibPrgInfo(QString& marker, QString& description, unsigned short& kind, unsigned short& type) const;
    BOOL IsProtected() const;
    // The program is one of the library type's form: a ladder's body reads as a ladder (other
    // types are kept as their bytes and not looked into).
    BOOL IsReadableAsLibType() const;
    // Why the last OpenFile of a library file failed (0 when it read).
    enum EnumLibFault { emLibReadFailed = 1, emLibNotLibrary, emLibNewer, emLibDamaged };
    int GetLibFault() const { return m_nLibFault; }
    const QByteArray& GetProgramBytes() const { return m_program; }
    void SetProgramBytes(const QByteArray& b) { m_program = b; }

protected:
    QByteArray m_program;
    BOOL m_bLibMode = FALSE;
    QString m_strMarker;
    QString m_strLibDesc;
    unsigned short m_nLibKind = 0;
    unsigned short m_nLibType = 0;
    int m_nLibFault = 0;
};
