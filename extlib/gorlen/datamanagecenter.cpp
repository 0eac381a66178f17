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

BOOL CDataManageCenter::ReadSysBlock(const QString& path, tagSysBlockInfo& info)
{
    QByteArray file, payload;
    if (!gorlen::ReadWholeFile(path, file, tagSysBlockInfo::nMaxFileBytes) || !gorlen::UnwrapTable(5, file, payload))
        return FALSE;
    try {
        tagSysBlockInfo read;
        CArchive ar(payload);
        read.Serialize(ar);
        info = read;
    } catch (const std::exception&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CDataManageCenter::WriteSysBlock(const QString& path, const tagSysBlockInfo& info)
{
    QByteArray payload;
    {
        CArchive ar(&payload);
        const_cast<tagSysBlockInfo&>(info).Serialize(ar);
    }
    return gorlen::WriteWholeFile(path, gorlen::WrapTable(5, payload)) ? TRUE : FALSE;
}

BOOL CDataManageCenter::LoadAll(const QString& gvtPath, const QString& crossRefPath, const QString& sysBlockPath,
                                const QString& linkedPath)
{
    BOOL ok = TRUE;
    m_gvt.Clear();
    m_crossRef.FreeCrossRefInfo();
    ResetSysBlock();
    m_bSysBlockRefused = false;
    m_linked.clear();
    if (!gvtPath.isEmpty() && !m_gvt.OpenFile(gvtPath))
        ok = FALSE;
    if (!crossRefPath.isEmpty() && !m_crossRef.OpenFile(crossRefPath))
        ok = FALSE;
    if (!sysBlockPath.isEmpty() && !ReadSysBlock(sysBlockPath, *m_pSysBlock)) {
        ok = FALSE;
        if (QFileInfo::exists(sysBlockPath)) {
            // The next save writes a sound record; the refused bytes stay for the user.
            m_bSysBlockRefused = true;
            QFile::remove(sysBlockPath + QStringLiteral(".bad"));
            QFile::copy(sysBlockPath, sysBlockPath + QStringLiteral(".bad"));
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

BOOL CDataManageCenter::SaveAll(const QString& sysBlockPath)
{
    if (sysBlockPath.isEmpty() || !WriteSysBlock(sysBlockPath, *m_pSysBlock))
        return FALSE;
    m_bModified = FALSE;
    return TRUE;
}
