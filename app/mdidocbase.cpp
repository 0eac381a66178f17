#include "app/mdidocbase.h"
#include "app/dialogs/projproperty.h"
#include "app/diskwatch.h"
#include "app/framesvc.h"
#include "app/lvtpane.h"
#include "app/project/fileproblem.h"
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/crypter.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/ldcheckresult.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/archive.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include "platform/widgets/editcommit.h"
#include <QBuffer>
#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <cerrno>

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
    // A file deleted outside the program is written anew by the save.
    return (!f || !f->IsCommBusy()) && (IsModified() || HasTypedEdit() || IsFileGone());
}

bool CMDIDocBase::HasTypedEdit() const
{
    const QList<CView*> views = GetViews();
    return std::any_of(views.begin(), views.end(), [](CView* v) { return g_HasTypedEdit(v) || g_HasPendingEdits(v); });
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
    if (IsModified() || HasTypedEdit())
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

namespace {
// The one message of a file that did not open: which file and why.
BOOL RefuseOpen(const QString& path, int cause)
{
    AfxMessageBox(g_FormatString(IDS_OPEN_DOCUMENT_FAILED, {path, g_FileErrorText(cause)}), MB_OK | MB_ICONEXCLAMATION,
                  IDS_OPEN_DOCUMENT_FAILED);
    return FALSE;
}
}  // namespace

BOOL CMDIDocBase::OnOpenDocument(const QString& path)
{
    QByteArray bytes;
    QString password;
    // A protected program is read as it is stored: its data object keeps it locked (the view
    // shows the notice) and writes it back unchanged, so only decrypting with the password
    // makes it readable; other files are read as they are.
    if (!CCrypter::ReadProg(path, bytes, password)) {
        // Unreadable, not a regular file, too large, or a protected program cut short.
        const int cause = g_FileReadError(path, CCrypter::nMaxFileBytes);
        return RefuseOpen(path, cause ? cause : kFileErrProtectedBad);
    }
    DeleteContents();
    SetModifiedFlag(TRUE);
    // Zero bytes are read as any others: a document whose file has a form of its own refuses
    // them, rather than opening empty and writing the empty form back at the next save.
    try {
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        CArchive ar(&buf, CArchive::load, path);
        Serialize(ar);
    } catch (const CFileException& e) {
        DeleteContents();
        return RefuseOpen(path, e.m_cause == 2 ? kFileErrNewer : bytes.isEmpty() ? kFileErrEmpty : kFileErrNotProgram);
    } catch (const std::exception&) {
        DeleteContents();
        return RefuseOpen(path, bytes.isEmpty() ? kFileErrEmpty : kFileErrNotProgram);
    }
    SetModifiedFlag(FALSE);
    SetPassword(password);
    return TRUE;
}

BOOL CMDIDocBase::DoFileSave()
{
    // The document's file and the files that follow it (the cross reference) are written
    // together or not at all; within a project save, with every file of the project.
    CFileBatch batch;
    const QString path = GetPathName();
    QFileInfo fi(path);
    // A file the save writes anew (a Save As's copy) stands at its place only once the save ends.
    const bool staged = CFileBatch::Stages(path);
    // A file that has gone from its place (deleted outside the program) is written anew from what
    // the window holds: it may be the user's only copy.
    const bool gone = IsFileGone();
    CServiceRegistry* services = g_AppServices();
    // Nor into another copy of the project standing where its folder was before it moved.
    if (!staged) {
        IProjectService* project = services ? services->Get<IProjectService>() : nullptr;
        if (g_TellProjectMovedAway(project ? project->ProjCenter() : nullptr)) {
            batch.Fail(path, ENOENT, true);
            return g_FinishSave(batch, false, path);
        }
    }
    // Unless the whole project's folder went (moved, renamed, its medium removed): then nothing
    // is written into folders made anew where it was, and the box names the folder, as a save of
    // the project does, not the first file of the save that found no folder.
    if (gone && !staged) {
        IProjectService* project = services ? services->Get<IProjectService>() : nullptr;
        CProjCenter* pc = project ? project->ProjCenter() : nullptr;
        const QString projectFile = pc ? pc->GetProjectPath() : QString();
        if (const QString folder = QFileInfo(projectFile).absolutePath(); !projectFile.isEmpty() && !QFileInfo(folder).isDir()) {
            AfxMessageBox(g_FormatString(IDS_PROJECT_FOLDER_GONE, {QDir::toNativeSeparators(folder)}), MB_OK | MB_ICONEXCLAMATION,
                          IDS_PROJECT_FOLDER_GONE);
            batch.Fail(path, ENOENT, true);
            return g_FinishSave(batch, false, path);
        }
    }
    if (path.isEmpty() || (!staged && !gone && (!fi.exists() || !fi.isWritable()))) {
        AfxMessageBox(g_FormatString(IDS_FILE_NOT_WRITABLE, {path}), MB_OK | MB_ICONEXCLAMATION, IDS_FILE_NOT_WRITABLE);
        batch.Fail(path, EACCES, true);
        return g_FinishSave(batch, false, path);
    }
    // A file changed outside the program since the window read it is written over only once the
    // user chose the window's text, whichever command writes it (the close box's save, Save All).
    CDiskWatch* watch = services ? services->Get<CDiskWatch>() : nullptr;
    // Saved alone, the document writes the project's cross reference with it: a project file
    // changed outside the program, also one the user chose to decide about later, is chosen about
    // first (a project save has asked already).
    if (watch && batch.IsOutermost() && !watch->BeforeProjectFileWrite()) {
        batch.Fail(path, kFileErrNotWritten, true);
        return g_FinishSave(batch, false, path);
    }
    switch (watch ? watch->BeforeWrite(this) : CDiskWatch::emWrite) {
    case CDiskWatch::emLater:
        batch.Fail(path, kFileErrNotWritten, true);
        return g_FinishSave(batch, false, path);
    case CDiskWatch::emDiskStands:
        UpdateFrameTitle();
        return g_FinishSave(batch, true, path);
    case CDiskWatch::emWrite: break;
    }
    // Files that never reach their places leave the document modified, whatever it marked.
    CFileBatch::IfDropped([doc = QPointer<CMDIDocBase>(this)] {
        if (doc) {
            doc->SetModifiedFlag(TRUE);
            doc->UpdateFrameTitle();
        }
    });
    // What reached the disk is the window's own: a later look at the file finds it unchanged.
    CFileBatch::AfterCommit([doc = QPointer<CMDIDocBase>(this)] {
        CServiceRegistry* services = g_AppServices();
        if (CDiskWatch* watch = services ? services->Get<CDiskWatch>() : nullptr; watch && doc)
            watch->Remember(doc);
    });
    if (!g_FinishSave(batch, OnSaveDocument(path), path))
        return FALSE;
    if (CStrovikApp* app = AfxGetApp())
        app->OnDocumentSaved(m_nFileID);
    return TRUE;
}

bool CMDIDocBase::IsFileGone() const
{
    const QString path = GetPathName();
    const QFileInfo fi(path);
    return !path.isEmpty() && !fi.exists() && !fi.isSymLink();
}

bool CMDIDocBase::SaveGoneFiles(const QList<CMDIDocBase*>& docs, const QStringList& alsoWritten)
{
    QStringList written = alsoWritten;
    for (CMDIDocBase* d : docs) {
        if (!d || !d->IsFileGone())
            continue;
        const QString path = d->GetPathName();
        if (!d->DoFileSave())
            return false;
        written << QDir::toNativeSeparators(path);
    }
    // Written into the files' places once the save that holds them ends; told when they are.
    if (!written.isEmpty())
        CFileBatch::AfterCommit([written] {
            AfxMessageBox(g_FormatString(IDS_FILES_WRITTEN_AGAIN, {written.join(u'\n')}), MB_OK | MB_ICONINFORMATION,
                          IDS_FILES_WRITTEN_AGAIN);
        });
    return true;
}

bool CMDIDocBase::CommitViewEdits()
{
    QStringList refused;
    for (CView* v : GetViews()) {
        // A field that refused its text has said why in its own box, and keeps it.
        if (!g_CommitFocusedEdit(v))
            return false;
        refused += g_CommitPendingEdits(v);
    }
    if (refused.isEmpty())
        return true;
    // A text typed and refused would be lost with the window: it stays, and the box says why,
    // with the window that holds it in front (a chart's step ladder may have been behind it).
    for (QWidget* w = GetViews().empty() ? nullptr : GetViews().front(); w; w = w->parentWidget())
        if (auto* window = qobject_cast<QMdiSubWindow*>(w)) {
            if (window->mdiArea())
                window->mdiArea()->setActiveSubWindow(window);
            break;
        }
    AfxMessageBox(refused.join(QStringLiteral("\n\n")), MB_OK | MB_ICONWARNING);
    return false;
}

BOOL CMDIDocBase::SaveModified()
{
    switch (AskToSave()) {
    case IDCANCEL: return FALSE;
    case IDYES: return DoFileSave();
    default: return TRUE;
    }
}

int CMDIDocBase::AskToSave()
{
    // A typed text the window refuses ends the question there: the box has said why.
    if (!CommitViewEdits())
        return IDCANCEL;
    // A window whose file was deleted outside the program may hold the only copy: it is asked
    // about as a changed one, and Yes writes it anew.
    const bool gone = IsFileGone();
    if (!IsModified() && !gone)
        return 0;
    // The question says why a window the user did not change asks to be saved.
    const QString name = SaveQuestionName();
    const UINT id = gone ? UINT(IDS_ASK_TO_SAVE_GONE_FILE) : UINT(AFX_IDP_ASK_TO_SAVE);
    const QString asked = gone ? g_FormatString(id, {name, QDir::toNativeSeparators(GetPathName()), name})
                               : g_FormatString(id, {name});
    const int answer = AfxMessageBox(asked, MB_YESNOCANCEL | MB_ICONEXCLAMATION, id);
    return answer == IDYES || answer == IDNO ? answer : IDCANCEL;
}

QString CMDIDocBase::SaveQuestionName()
{
    QString name;
    if (CStrovikApp* app = AfxGetApp())
        name = app->GetProjectFileTitle(m_nFileID);
    // Documents without a record of their own (the module list, a fieldbus configuration) are
    // named by the title their window shows.
    if (name.isEmpty())
        name = m_strTitleText;
    if (name.isEmpty())
        name = g_LoadString(AFX_IDS_UNTITLED);
    return name;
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
