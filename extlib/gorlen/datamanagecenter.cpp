#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/datafile.h"
#include "platform/core/archive.h"
#include <QFile>
#include <QFileInfo>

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

QString CDataManageCenter::KeepRefusedFile(const QString& path)
{
    // Every refused file is kept: "<file>.bad", then "<file>.bad.2", ".bad.3", ... An earlier
    // copy is never replaced.
    for (int n = 1; n <= kMaxRefusedCopies; ++n) {
        const QString keep = path + QStringLiteral(".bad") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        if (QFileInfo::exists(keep) || QFileInfo(keep).isSymLink())
            continue;
        return QFile::copy(path, keep) ? keep : QString();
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
