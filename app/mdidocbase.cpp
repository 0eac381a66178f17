#include "app/mdidocbase.h"
#include "app/framesvc.h"
#include "app/lvtpane.h"
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/crypter.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/ldcheckresult.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/archive.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include "platform/widgets/editcommit.h"
#include <QBuffer>
#include <algorithm>
#include <QFile>
#include <QFileInfo>

namespace {
CMainFrameServices* Frame()
{
    CStrovikApp* app = AfxGetApp();
    return app ? app->GetMainFrame() : nullptr;
}
}

CMDIDocBase::CMDIDocBase() = default;

CMDIDocBase::~CMDIDocBase() = default;

int CMDIDocBase::GetPOUKind()
{
    CStrovikApp* app = AfxGetApp();
    return app ? app->GetFileKind(m_nFileID) : 3;
}

void CMDIDocBase::SetFileID(int id)
{
    m_nFileID = id;
    // A program's local-variable pane learns whether the program may have parameters.
    CStrovikApp* app = AfxGetApp();
    tagFileProp record;
    if (ILVTPane* pane = GetLVTView(); pane && app && app->GetProjectFile(id, record) && record.nType >= 0 && record.nType <= 2)
        pane->SetPOUKind(record.nKind);
}

ILVTPane* CMDIDocBase::GetLVTView() const
{
    for (CView* v : GetViews())
        if (auto* pane = dynamic_cast<ILVTPane*>(v))
            return pane;
    return nullptr;
}

void CMDIDocBase::RefreshLVTView()
{
    if (ILVTPane* pane = GetLVTView())
        pane->FillGrid();
}

void CMDIDocBase::SetZoom(int) { UpdateAllViews(nullptr); }

BOOL CMDIDocBase::SetOnlineModifyMode(BOOL on)
{
    if (ILVTPane* pane = GetLVTView())
        pane->SetOnlineModify(on);
    return TRUE;
}

BOOL CMDIDocBase::IsReadOnly()
{
    CMainFrameServices* f = Frame();
    return f && f->IsMonitoring() && !f->IsOnlineModify();
}

BOOL CMDIDocBase::CanSave()
{
    // A value typed into one of the document's fields and not yet committed counts as a change.
    CMainFrameServices* f = Frame();
    return (!f || !f->IsCommBusy()) && (IsModified() || HasTypedEdit());
}

bool CMDIDocBase::HasTypedEdit() const
{
    const QList<CView*> views = GetViews();
    return std::any_of(views.begin(), views.end(), [](CView* v) { return g_HasTypedEdit(v); });
}

void CMDIDocBase::SetTitle(const QString& title)
{
    QString t = title;
    if (CStrovikApp* app = AfxGetApp()) {
        const QString own = app->GetProjectFileTitle(m_nFileID);
        if (!own.isEmpty())
            t = own;
    }
    CDocument::SetTitle(t);
    m_strTitleText = m_strTitle;
}

void CMDIDocBase::UpdateFrameTitle()
{
    if (m_strTitleText.isEmpty() && !m_strTitle.isEmpty())
        m_strTitleText = m_strTitle;
    if (m_strTitleText.isEmpty())
        return;
    QString t = m_strTitleText;
    if (IsModified())
        t += QStringLiteral(" *");
    t.truncate(515);
    if (t != m_strTitle) {
        m_strTitle = t;
        UpdateFrameCounts();
    }
}

void CMDIDocBase::SetPathName(const QString& path, BOOL)
{
    if (path.isEmpty())
        return;
    CDocument::SetPathName(path, FALSE);
}

BOOL CMDIDocBase::OnOpenDocument(const QString& path)
{
    QByteArray bytes;
    QString password;
    // A protected program is read as it is stored: its data object keeps it locked (the view
    // shows the notice) and writes it back unchanged, so only decrypting with the password
    // makes it readable; other files are read as they are.
    if (!CCrypter::ReadProg(path, bytes, password)) {
        // Unreadable, not a regular file, too large, or a protected program cut short.
        AfxMessageBox(g_FormatString(IDS_SYSTEM_BLOCK_REFUSED, {path}), MB_OK | MB_ICONEXCLAMATION, IDS_SYSTEM_BLOCK_REFUSED);
        return FALSE;
    }
    DeleteContents();
    SetModifiedFlag(TRUE);
    try {
        if (!bytes.isEmpty()) {
            QBuffer buf(&bytes);
            buf.open(QIODevice::ReadOnly);
            CArchive ar(&buf, CArchive::load, path);
            Serialize(ar);
        }
    } catch (const CFileException& e) {
        DeleteContents();
        if (e.m_cause == 2)
            AfxMessageBox(IDS_PROJECT_FROM_NEWER_VERSION, MB_OK | MB_ICONEXCLAMATION);
        else
            AfxMessageBox(g_LoadString(AFX_IDP_FAILED_TO_OPEN_DOC), MB_OK | MB_ICONEXCLAMATION, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    } catch (const std::exception&) {
        DeleteContents();
        AfxMessageBox(g_LoadString(AFX_IDP_FAILED_TO_OPEN_DOC), MB_OK | MB_ICONEXCLAMATION, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    SetPassword(password);
    return TRUE;
}

BOOL CMDIDocBase::DoFileSave()
{
    const QString path = GetPathName();
    QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists() || !fi.isWritable()) {
        AfxMessageBox(g_FormatString(IDS_FILE_NOT_WRITABLE, {path}), MB_OK | MB_ICONEXCLAMATION, IDS_FILE_NOT_WRITABLE);
        return FALSE;
    }
    if (!OnSaveDocument(path))
        return FALSE;
    if (CStrovikApp* app = AfxGetApp())
        app->OnDocumentSaved(m_nFileID);
    return TRUE;
}

void CMDIDocBase::CommitViewEdits()
{
    for (CView* v : GetViews())
        g_CommitFocusedEdit(v);
}

BOOL CMDIDocBase::SaveModified()
{
    CommitViewEdits();
    if (!IsModified())
        return TRUE;
    QString name;
    if (CStrovikApp* app = AfxGetApp())
        name = app->GetProjectFileTitle(m_nFileID);
    // Documents without a record of their own (the module list, a fieldbus configuration) are
    // named by the title their window shows.
    if (name.isEmpty())
        name = m_strTitleText;
    if (name.isEmpty())
        name = g_LoadString(AFX_IDS_UNTITLED);
    switch (AfxMessageBox(g_FormatString(AFX_IDP_ASK_TO_SAVE, {name}), MB_YESNOCANCEL | MB_ICONEXCLAMATION, AFX_IDP_ASK_TO_SAVE)) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE;
    }
}

BOOL CMDIDocBase::GetCheckResultText(const tagCheckResult& result, BOOL showBox, int hostKind, QString& outText)
{
    const CResourceCenter* settings = CResourceCenter::Instance();
    const int showSymbol = settings ? settings->GetInt(QStringLiteral("bShowSymbol"), 0) : 0;
    if (result.CheckPlacement(hostKind, GetPOUKind(), showSymbol, outText))
        return TRUE;
    if (showBox)
        AfxMessageBox(outText, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}
