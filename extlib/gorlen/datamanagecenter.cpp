#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/datafile.h"
#include "platform/core/archive.h"
#include "platform/core/fileio.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <vector>
#include <unistd.h>

CDataManageCenter::CDataManageCenter() : m_pSysBlock(std::make_unique<tagSysBlockInfo>()) {}
CDataManageCenter::~CDataManageCenter() = default;

void CDataManageCenter::SetProjectPath(const QString& projectFilePath)
{
    m_strProjectFile = projectFilePath;
    const qsizetype i = std::max(projectFilePath.lastIndexOf(u'\\'), projectFilePath.lastIndexOf(u'/'));
    m_strProjectFolder = i >= 0 ? projectFilePath.left(i) : QString();
}

void CDataManageCenter::SetHardwareFile(const QString& libraryPath, IHardwareQueryer* queryer)
{
    m_strHardwareFile = libraryPath;
    m_pHardware = queryer;
}

BOOL CDataManageCenter::ReadSysBlock(const QString& path, tagSysBlockInfo& info, tagSysBlockProblem* problem)
{
    tagSysBlockProblem why;
    QByteArray file, payload;
    const QFileInfo fi(path);
    if (fi.isFile() && fi.size() > tagSysBlockInfo::nMaxFileBytes)
        why = {tagSysBlockProblem::emTooLarge, emSysPartRecord, 0, fi.size(), tagSysBlockInfo::nMaxFileBytes};
    else if (!gorlen::ReadWholeFile(path, file, tagSysBlockInfo::nMaxFileBytes))
        why.kind = tagSysBlockProblem::emNoFile;
    else if (gorlen::IsNewerTable(5, file))
        why.kind = tagSysBlockProblem::emNewer;
    else if (!gorlen::UnwrapTable(5, file, payload))
        why.kind = file.startsWith(gorlen::TableMagic(5)) ? tagSysBlockProblem::emDamaged : tagSysBlockProblem::emNotRecord;
    else if (tagSysBlockInfo::ReadStoredForm(payload, info, &why))
        return TRUE;
    if (problem)
        *problem = why;
    return FALSE;
}

BOOL CDataManageCenter::WriteSysBlock(const QString& path, const tagSysBlockInfo& info, tagSysBlockProblem* problem)
{
    QByteArray payload;
    if (!info.GetStorableForm(payload, problem))
        return FALSE;
    if (problem)
        *problem = tagSysBlockProblem{};
    return gorlen::WriteWholeFile(path, gorlen::WrapTable(5, payload)) ? TRUE : FALSE;
}

namespace {
constexpr qint64 kCopyChunk = 1 << 20;

// Reads up to len bytes, fewer only at the end of the file; -1 on failure.
qint64 ReadFull(QFile& f, char* to, qint64 len)
{
    qint64 got = 0;
    while (got < len) {
        const qint64 n = f.read(to + got, len - got);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// Whether two open regular files hold the same bytes; both are read from where they stand.
bool SameBytes(QFile& a, QFile& b)
{
    if (a.size() != b.size())
        return false;
    QByteArray x(qsizetype(kCopyChunk), Qt::Uninitialized), y(qsizetype(kCopyChunk), Qt::Uninitialized);
    for (;;) {
        const qint64 n = ReadFull(a, x.data(), kCopyChunk);
        const qint64 m = ReadFull(b, y.data(), kCopyChunk);
        if (n < 0 || n != m || std::memcmp(x.constData(), y.constData(), size_t(n)) != 0)
            return false;
        if (n < kCopyChunk)
            return true;
    }
}
}  // namespace

QString CDataManageCenter::KeepRefusedFile(const QString& path)
{
    // Only a regular file is copied: a FIFO, a device or a socket has no bytes to keep, and
    // opening one to read could wait for ever.
    QFile source;
    if (!g_OpenRegularFile(path, source))
        return QString();
    // The copies are "<file>.bad", "<file>.bad.2", ".bad.3", ...: an earlier one is never
    // replaced, and a file refused again with the same bytes (every open of a project nobody
    // saved since) keeps the copy it already has instead of taking the disk once more.
    const QFileInfo at(path);
    const QString stem = at.fileName() + QStringLiteral(".bad");
    const QDir folder = at.absoluteDir();
    std::vector<bool> taken(kMaxRefusedCopies + 1, false);
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        int n = 0;
        if (name == stem) {
            n = 1;
        } else if (name.startsWith(stem + u'.')) {
            bool ok = false;
            n = name.mid(stem.size() + 1).toInt(&ok);
            if (!ok || n < 2 || n > kMaxRefusedCopies || name != stem + u'.' + QString::number(n))
                continue;
        } else {
            continue;
        }
        taken[size_t(n)] = true;
        const QString copy = folder.filePath(name);
        const QFileInfo kept(copy);
        QFile earlier;
        if (kept.isSymLink() || !kept.isFile() || kept.size() != source.size() || !g_OpenRegularFile(copy, earlier))
            continue;
        source.seek(0);
        if (SameBytes(source, earlier))
            return copy;
    }

    // Written beside the copies under a passing name, then linked to the first free name: a name
    // taken meanwhile is never replaced, and no half-written copy is ever under a copy's name.
    QTemporaryFile temp(folder.filePath(QStringLiteral(".%1.XXXXXX").arg(stem)));
    if (!temp.open() || !source.seek(0))
        return QString();
    QByteArray chunk(qsizetype(kCopyChunk), Qt::Uninitialized);
    for (;;) {
        const qint64 n = ReadFull(source, chunk.data(), kCopyChunk);
        if (n < 0 || (n > 0 && temp.write(chunk.constData(), n) != n))
            return QString();
        if (n < kCopyChunk)
            break;
    }
    if (!temp.flush())
        return QString();
    temp.setPermissions(source.permissions());
    const QByteArray from = QFile::encodeName(temp.fileName());
    for (int n = 1; n <= kMaxRefusedCopies; ++n) {
        if (taken[size_t(n)])
            continue;
        const QString keep = path + QStringLiteral(".bad") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        if (::link(from.constData(), QFile::encodeName(keep).constData()) == 0)
            return keep;
        if (errno == EEXIST)
            continue;
        // A file system without hard links: the name is looked at once more, then taken over.
        const QFileInfo free(keep);
        if (free.exists() || free.isSymLink() || !temp.rename(keep))
            return QString();
        temp.setAutoRemove(false);
        return keep;
    }
    return QString();
}

BOOL CDataManageCenter::LoadAll(const QString& gvtPath, const QString& crossRefPath, const QString& sysBlockPath,
                                const QString& linkedPath)
{
    BOOL ok = TRUE;
    m_gvt.Clear();
    m_crossRef.FreeCrossRefInfo();
    ResetSysBlock();
    m_bSysBlockRefused = false;
    m_sysBlockProblem = tagSysBlockProblem{};
    m_strSysBlockKept.clear();
    m_linked.clear();
    if (!gvtPath.isEmpty() && !m_gvt.OpenFile(gvtPath))
        ok = FALSE;
    if (!crossRefPath.isEmpty() && !m_crossRef.OpenFile(crossRefPath))
        ok = FALSE;
    if (!sysBlockPath.isEmpty() && !ReadSysBlock(sysBlockPath, *m_pSysBlock, &m_sysBlockProblem)) {
        ok = FALSE;
        if (QFileInfo::exists(sysBlockPath)) {
            // The next save writes a sound record; the refused bytes stay for the user, beside
            // those of every earlier refusal.
            m_bSysBlockRefused = true;
            m_strSysBlockKept = KeepRefusedFile(sysBlockPath);
        }
    }
    if (!linkedPath.isEmpty()) {
        QByteArray file;
        if (!gorlen::ReadWholeFile(linkedPath, file) || !gorlen::UnwrapTable(8, file, m_linked))
            ok = FALSE;
    }
    return ok;
}

void CDataManageCenter::ResetSysBlock()
{
    m_pSysBlock->Reset();
    m_pSysBlock->ApplyModelDefaults(GetCapability(QStringLiteral("SaveAreaMode")), GetCapability(QStringLiteral("FilterMode")));
}

BOOL CDataManageCenter::SaveAll(const QString& sysBlockPath, tagSysBlockProblem* problem)
{
    if (sysBlockPath.isEmpty() || !WriteSysBlock(sysBlockPath, *m_pSysBlock, problem))
        return FALSE;
    m_bModified = FALSE;
    return TRUE;
}
