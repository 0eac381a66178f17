/*
 * Moves IL programs, ladders, SFC charts, data blocks and local variable tables between their
 * stored bytes and the objects the compiler works on. A read runs through PlainProgram, which
 * takes off the protection and checks the header, into the Serialize of the matching data class; a
 * write goes back through Store and WriteProgram. The tagSourceFile that a read fills carries
 * kind, verifier and variable table, and the program writers take all three from it, so the same
 * record should be handed back. ReadProblem examines a file afresh to put a failed read into
 * words.
 */
#include "extlib/compiler/cmpsource.h"
#include "extlib/gorlen/crypter.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/dbdata.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/lvtlist.h"
#include "extlib/gorlen/sfcdata.h"
#include "platform/core/archive.h"
#include "platform/core/fileio.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The plain bytes of a program file and what its header says.
bool PlainProgram(const QByteArray& stored, QByteArray& plain, tagSourceFile& info)
{
    // Emptied first, because a verifier left from an earlier read in the same record would make
    // WriteProgram protect a plain program.
    info.verifier.clear();
    if (!CCrypter::IsProtectedBytes(stored))
        plain = stored;
    else if (!CCrypter::UnprotectBytes(stored, plain, &info.verifier))
        return false;
    if (!gorlen::IsProgramFile(plain))
        return false;
    // The kind is set only once the header has passed; after a refusal it keeps its former value.
    info.kind = quint8(plain[10]);
    return true;
}

// An empty verifier is the mark of an unprotected program. With a verifier the bytes are protected
// first, and if that fails nothing is written, so the file is never replaced by its plain form.
bool WriteProgram(const QString& path, const QByteArray& plain, const tagSourceFile& info)
{
    if (info.verifier.isEmpty())
        return g_WriteFileAtomic(path, plain);
    QByteArray out;
    return CCrypter::ProtectBytes(plain, info.verifier, out) && g_WriteFileAtomic(path, out);
}

template <class Data>
bool Load(const QByteArray& bytes, Data& data)
{
    // Serialize reports bad input by throwing. The object may then be half filled, so callers must
    // clear it or drop it.
    try {
        CArchive ar(bytes);
        data.Serialize(ar);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// A ladder or a chart from a program file's bytes, with its local variables; left empty when
// the bytes do not read.
template <class Data>
bool LoadDrawing(const QByteArray& stored, Data& data, tagSourceFile& info)
{
    QByteArray plain;
    if (!PlainProgram(stored, plain, info) || !Load(plain, data)) {
        data.Clear();
        return false;
    }
    info.lvt = data.m_lvtList;
    return true;
}

template <class Data>
QByteArray Store(Data& data)
{
    QByteArray out;
    {
        // The archive lives in its own scope so that it is finished with the array before the
        // bytes are returned.
        CArchive ar(&out);
        data.Serialize(ar);
    }
    return out;
}

}  // namespace

namespace cmpsource {

bool ReadStored(const QString& path, QByteArray& stored)
{
    return g_ReadWholeFile(path, stored, CCrypter::nMaxFileBytes);
}

bool ReadILBytes(const QByteArray& stored, QStringList& lines, tagSourceFile& info)
{
    QByteArray plain;
    CILData il;
    // The flag inside the program data is tested as well as the mask of the file: a program
    // carrying it is refused, and lines and info.lvt stay as they were.
    if (!PlainProgram(stored, plain, info) || !Load(plain, il) || il.m_bProtected)
        return false;
    lines = il.GetLines();
    info.lvt = il.m_lvtList;
    return true;
}

bool ReadLadderBytes(const QByteArray& stored, CLDData& ladder, tagSourceFile& info)
{
    // A ladder marked protected gives false with its content already loaded; only bytes that do
    // not read leave it empty. Callers have to go by the result.
    return LoadDrawing(stored, ladder, info) && !ladder.m_bProtected;
}

bool ReadChartBytes(const QByteArray& stored, CSFCData& chart, tagSourceFile& info)
{
    return LoadDrawing(stored, chart, info) && !chart.IsProtected();
}

bool ReadIL(const QString& path, QStringList& lines, tagSourceFile& info)
{
    QByteArray stored;
    return ReadStored(path, stored) && ReadILBytes(stored, lines, info);
}

bool WriteIL(const QString& path, const QStringList& lines, const tagSourceFile& info)
{
    CILData il;
    il.m_nKind = std::uint8_t(info.kind);
    il.m_lvtList = info.lvt;
    il.SetText(lines.join(u'\n'));
    return WriteProgram(path, Store(il), info);
}

bool ReadLadder(const QString& path, CLDData& ladder, tagSourceFile& info)
{
    QByteArray stored;
    if (!ReadStored(path, stored)) {
        ladder.Clear();
        return false;
    }
    return ReadLadderBytes(stored, ladder, info);
}

bool WriteLadder(const QString& path, CLDData& ladder, const tagSourceFile& info)
{
    // The caller's ladder is changed here: kind and variable table come from info. A default
    // tagSourceFile would therefore store kind 0 and no variables.
    ladder.m_nKind = std::uint8_t(info.kind);
    ladder.m_lvtList = info.lvt;
    return WriteProgram(path, Store(ladder), info);
}

bool ReadChart(const QString& path, CSFCData& chart, tagSourceFile& info)
{
    QByteArray stored;
    // LoadDrawing, which clears a chart that does not read, is not reached on this path, so the
    // clearing is done here.
    if (!ReadStored(path, stored)) {
        chart.Clear();
        return false;
    }
    return ReadChartBytes(stored, chart, info);
}

bool WriteChart(const QString& path, CSFCData& chart, const tagSourceFile& info)
{
    chart.m_nKind = std::uint8_t(info.kind);
    chart.m_lvtList = info.lvt;
    return WriteProgram(path, Store(chart), info);
}

// Works in two stages: the file system is asked first, then the content is decoded into a
// throwaway object. A system error ends up in error, anything else in cause, and the second stage
// runs only when the first found neither.
QString ReadProblem(const QString& path, int type)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    UINT cause = 0;
    int error = 0;
    // The kind of file is settled before open is tried, since opening a pipe for reading could
    // block. The open itself only finds out whether reading is permitted.
    if (::stat(native.constData(), &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        cause = IDS_FILE_ERR_NOT_REGULAR;
    else if (st.st_size > CCrypter::nMaxFileBytes)
        cause = IDS_FILE_ERR_TOO_LARGE;
    else if (const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC); fd < 0)
        error = errno;
    else
        ::close(fd);
    if (!error && !cause) {
        QByteArray plain, stored;
        QString verifier;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            stored = f.readAll();
        if (stored.isEmpty()) {
            cause = IDS_FILE_ERR_EMPTY;
        } else if (!CCrypter::DecryptProg(path, plain, verifier)) {
            // Decryption has failed, so the stored bytes decide: in protected form they are a
            // damaged program, otherwise no program at all.
            cause = CCrypter::IsProtectedBytes(stored) ? IDS_FILE_ERR_PROTECTED_DAMAGED : IDS_FILE_ERR_NOT_PROGRAM;
        } else {
            try {
                CArchive ar(plain);
                if (type == 0) {
                    CILData il;
                    il.Serialize(ar);
                } else if (type == 1) {
                    CLDData ld;
                    ld.Serialize(ar);
                } else {
                    CSFCData chart;
                    chart.Serialize(ar);
                }
            } catch (const CFileException& e) {
                // This handler has to stand before the general one, which would lose the cause
                // that tells a newer file apart.
                cause = e.m_cause == 2 ? IDS_FILE_ERR_NEWER : IDS_FILE_ERR_NOT_PROGRAM;
            } catch (const std::exception&) {
                cause = IDS_FILE_ERR_NOT_PROGRAM;
            }
        }
    }
    switch (error) {
    case 0: break;
    case ENOENT: return g_LoadString(IDS_FILE_ERR_MISSING);
    case EISDIR: return g_LoadString(IDS_FILE_ERR_IS_FOLDER);
    case ELOOP: return g_LoadString(IDS_FILE_ERR_LINK_LOOP);
    case EACCES:
    case EPERM: return g_LoadString(IDS_FILE_ERR_NO_PERMISSION);
    // An error without a message of its own, such as EIO, is shown by its number and the system's
    // text.
    default: return g_FormatString(IDS_FILE_ERR_SYSTEM, {QString::number(error), QString::fromLocal8Bit(std::strerror(error))});
    }
    return cause ? g_LoadString(cause) : QString();
}

bool ReadDataBlock(const QString& path, QStringList& lines)
{
    CDBData db;
    // CDBData does its own file access, so no kind, verifier or variable table goes with a data
    // block.
    if (!db.OpenFile(path))
        return false;
    lines = db.GetLines();
    return true;
}

bool WriteDataBlock(const QString& path, const QStringList& lines)
{
    CDBData db;
    db.SetText(lines.join(u'\n'));
    return db.SaveFile(path);
}

QVector<tagCmpLocal> ParseLocals(const QByteArray& lvt)
{
    QVector<tagCmpLocal> locals;
    CLVTList list;
    if (lvt.isEmpty() || !list.SetPayload(lvt))
        return locals;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CLVTItem* item = list.GetAt(i);
        // Rows without a name are dropped, so positions can shift: rows "a", "", "b" give b index
        // 1.
        if (item->GetValueName().trimmed().isEmpty())
            continue;
        const QString io = item->GetIOTypeStr(), type = item->GetDataTypeStr();
        tagCmpLocal l;
        l.name = item->GetValueName().trimmed();
        // Unknown texts fall to the last choice: the kind becomes 3 (TEMP) and, below, the type
        // INT.
        l.io = io == u"IN" ? 0 : io == u"OUT" ? 1 : io == u"IN_OUT" ? 2 : 3;
        l.type = type == u"BOOL" ? ucode::emVarBool : type == u"DINT" ? ucode::emVarDint
                 : type == u"REAL"   ? ucode::emVarReal : ucode::emVarInt;
        l.comment = item->GetComment();
        l.check = item->GetCheckResult();
        locals << l;
    }
    return locals;
}

QByteArray StoreLocals(const QVector<tagCmpLocal>& locals)
{
    // Both tables are indexed by the codes ParseLocals gives and must keep that order. Codes
    // outside them are clamped: kind 7 is stored as TEMP, type 0 as BOOL.
    static const char* const kinds[] = {"IN", "OUT", "IN_OUT", "TEMP"};
    static const char* const types[] = {"", "BOOL", "INT", "DINT", "REAL"};
    if (locals.isEmpty())
        return {};
    CLVTList list;
    // All rows are made at once and then filled by index, row i from variable i.
    list.AddElemToEnd(int(locals.size()));
    for (int i = 0; i < locals.size(); ++i) {
        CLVTItem* item = list.GetAt(i);
        item->SetValueName(locals[i].name);
        item->SetIOTypeStr(QString::fromLatin1(kinds[std::clamp(locals[i].io, 0, 3)]));
        item->SetDataTypeStr(QString::fromLatin1(types[std::clamp(locals[i].type, 1, 4)]));
        item->SetComment(locals[i].comment);
    }
    // The addresses the table shows are those the compiled frame gave the variables.
    list.ReAssignAddress(0, nullptr, -1);
    return list.Payload();
}

}  // namespace cmpsource
