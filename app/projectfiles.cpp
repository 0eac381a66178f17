// Project file services of the application: the accessors of the open project and its file
// records, and the opening of project files in their documents.
#include "app/framesvc.h"
#include "app/mdidocbase.h"
#include "app/projcenter.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/datafile.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/widgets/docview.h"
#include <QFileInfo>

BOOL CStrovikApp::GetProjectFile(int fileId, tagFileProp& out) const
{
    return m_pProjCenter ? m_pProjCenter->GetFile(fileId, out) : FALSE;
}

QString CStrovikApp::GetProjectFileName() const
{
    if (!m_pProjCenter)
        return {};
    const QString p = m_pProjCenter->GetProjectPath();
    const qsizetype i = p.lastIndexOf(u'/');
    return i >= 0 ? p.mid(i + 1) : QString();
}

BOOL CStrovikApp::GetPLCModel(QString& out) const
{
    if (!m_pProjCenter)
        return FALSE;
    out = m_pProjCenter->GetModelName();
    return TRUE;
}

QString CStrovikApp::GetFilePathByType(int type) const
{
    if (!m_pProjCenter)
        return {};
    for (const tagFileProp& f : m_pProjCenter->GetFileList())
        if (f.nType == type)
            return f.strPath;
    return {};
}

BOOL CStrovikApp::GetProjectFilePath(int fileId, QString& out) const
{
    tagFileProp f;
    if (!GetProjectFile(fileId, f))
        return FALSE;
    out = f.strPath;
    return TRUE;
}

BOOL CStrovikApp::FindFileIdByPath(const QString& path, int& id) const
{
    if (!m_pProjCenter)
        return FALSE;
    for (const tagFileProp& f : m_pProjCenter->GetFileList())
        if (f.strPath == path) {
            id = f.nID;
            return TRUE;
        }
    return FALSE;
}

void CStrovikApp::GetProgramCounts(int& subs, int& ints, int& maxSubs, int& maxInts) const
{
    subs = ints = 0;
    maxSubs = m_bModelBound ? m_boundModel.maxSubroutines : 64;
    maxInts = m_bModelBound ? m_boundModel.maxIntRoutines : 0;
    if (!m_pProjCenter)
        return;
    for (const tagFileProp& f : m_pProjCenter->GetFileList()) {
        subs += f.nKind == emPOUSubroutine;
        ints += f.nKind == emPOUInterrupt;
    }
}

int CStrovikApp::GetMonitorTableCount() const
{
    int n = 0;
    if (m_pProjCenter)
        for (const tagFileProp& f : m_pProjCenter->GetFileList())
            n += f.nType == emFileElemMon;
    return n;
}

BOOL CStrovikApp::HasEncryptedProgram() const
{
    if (m_pProjCenter)
        for (const tagFileProp& f : m_pProjCenter->GetFileList())
            if (f.nKind != emPOUNone && f.bProtected)
                return TRUE;
    return FALSE;
}

void CStrovikApp::SetProjectModified(BOOL flag)
{
    if (m_pProjCenter)
        m_pProjCenter->SetModified(flag);
}

int CStrovikApp::AddProjectFile(int kind, int fileType, BOOL open)
{
    if (!m_pProjCenter)
        return -1;
    if (kind == emPOUSubroutine || kind == emPOUInterrupt)
        fileType = m_pProjCenter->GetDefaultEditor() == 1 ? emFileIL : emFileLD;
    const int id = m_pProjCenter->CreateFileRecord(fileType, kind);
    tagFileProp f;
    m_pProjCenter->GetFile(id, f);
    gorlen::WriteEmptyDataFile(f.nType, f.nKind, f.strPath);
    if (open)
        OpenProjectFile(id);
    return id;
}

void CStrovikApp::RemoveProjectFile(int fileId)
{
    if (!m_pProjCenter)
        return;
    m_pProjCenter->RemoveFile(fileId);
    if (CDocument* doc = FindDocumentById(fileId)) {
        doc->SetModifiedFlag(FALSE);
        doc->OnCloseDocument();
    }
    if (m_pMainFrame)
        m_pMainFrame->CloseDocWindow(fileId);
}

QList<CDocument*> CStrovikApp::GetOpenDocuments() const
{
    QList<CDocument*> docs;
    for (const auto& t : m_ownedTemplates)
        docs += t->GetDocuments();
    return docs;
}

bool CStrovikApp::AnyDocumentModified() const
{
    for (CDocument* d : GetOpenDocuments())
        if (d->IsModified())
            return true;
    return false;
}

CDocument* CStrovikApp::FindDocumentById(int fileId) const
{
    for (CDocument* d : GetOpenDocuments())
        if (auto* doc = qobject_cast<CMDIDocBase*>(d); doc && doc->GetFileID() == fileId)
            return d;
    return nullptr;
}

CDocument* CStrovikApp::OpenProjectFile(int fileId, int type)
{
    if (CDocument* open = FindDocumentById(fileId))
        return open;
    CDocTemplate* tmpl = nullptr;
    QString path;
    if (type == 0xFFFF) {
        tagFileProp f;
        if (!GetProjectFile(fileId, f) || !(tmpl = GetDocTemplate(f.nType)) || f.strPath.isEmpty()) {
            AfxMessageBox(62201, MB_OK | MB_ICONEXCLAMATION);
            return nullptr;
        }
        if (!QFileInfo::exists(f.strPath)) {
            AfxMessageBox(g_FormatString(62800, {f.strPath}), MB_OK | MB_ICONEXCLAMATION, 62800);
            return nullptr;
        }
        path = f.strPath;
    } else {
        tmpl = GetDocTemplate(type);
        if (!tmpl)
            return nullptr;
    }
    CDocument* doc = tmpl->OpenDocumentFile(path, TRUE);
    if (auto* d = qobject_cast<CMDIDocBase*>(doc)) {
        d->SetFileID(fileId);
        if (type == 0xFFFF)
            d->SetTitle(QString());
        d->UpdateFrameTitle();
    }
    return doc;
}
