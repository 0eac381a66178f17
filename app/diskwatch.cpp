#include "app/diskwatch.h"
#include "app/mdidocbase.h"
#include "app/project/fileproblem.h"
#include "app/project/filerecord.h"
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/crypter.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

namespace {
// The documents whose files only their own windows write: programs and tables. The cross
// reference and the configuration are written by the project's save itself.
bool IsWatchedType(int type)
{
    switch (type) {
    case emFileIL:
    case emFileLD:
    case emFileSFC:
    case emFileGVT:
    case emFileDB:
    case emFileElemMon: return true;
    default: return false;
    }
}

// The refusals a reading command says in boxes of their own (the file, the cause), kept to be said
// in the one box of the command that asked; questions go on to the user.
class CCaughtRefusals {
public:
    CCaughtRefusals()
    {
        auto catcher = std::make_unique<Catcher>(g_PromptService(), m_texts);
        m_previous = g_SetPromptService(std::move(catcher));
    }
    ~CCaughtRefusals() { g_SetPromptService(std::move(m_previous)); }
    CCaughtRefusals(const CCaughtRefusals&) = delete;
    CCaughtRefusals& operator=(const CCaughtRefusals&) = delete;
    QString Text() const { return m_texts.join(u'\n'); }

private:
    class Catcher : public IPromptService {
    public:
        Catcher(IPromptService& next, QStringList& texts) : m_next(next), m_texts(texts) {}
        int MessageBox(const QString& text, const QString& caption, UINT flags, UINT stringId) override
        {
            if ((flags & MB_TYPEMASK) != MB_OK)
                return m_next.MessageBox(text, caption, flags, stringId);
            m_texts << text;
            return IDOK;
        }
        QString FileDialog(const CFileDialogRequest& request) override { return m_next.FileDialog(request); }
        QString FolderDialog(const QString& title, const QString& initialPath) override { return m_next.FolderDialog(title, initialPath); }
        void Notice(const QString& text, const QString& caption, UINT flags, UINT stringId) override
        {
            m_next.Notice(text, caption, flags, stringId);
        }
        void WithdrawNotice(UINT stringId) override { m_next.WithdrawNotice(stringId); }

    private:
        IPromptService& m_next;
        QStringList& m_texts;
    };
    QStringList m_texts;
    std::unique_ptr<IPromptService> m_previous;
};

QString NameOf(CDocument* doc)
{
    auto* d = qobject_cast<CMDIDocBase*>(doc);
    return d ? d->SaveQuestionName() : doc->GetTitle();
}
}  // namespace

CDiskWatch::CDiskWatch(CStrovikApp& app) : m_app(app)
{
    connect(&app, &CStrovikApp::documentOpened, this, [this](CDocument* doc, int fileId) {
        tagFileProp record;
        if (doc && m_app.GetProjectFile(fileId, record) && IsWatchedType(record.nType))
            Remember(doc);
    });
    // The user coming back from another program (a file manager, a second window of this one)
    // finds out at once what changed meanwhile.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            QTimer::singleShot(0, this, [this] { OnActivated(); });
    });
}

CDiskWatch::~CDiskWatch() = default;

void CDiskWatch::Remember(CDocument* doc)
{
    if (!doc)
        return;
    const QString path = doc->GetPathName();
    if (path.isEmpty()) {
        m_seen.erase(doc);
        return;
    }
    const bool known = m_seen.count(doc) != 0;
    tagSeen& seen = m_seen[doc];
    seen.path = path;
    seen.file = tagSeenFile::Of(path, CCrypter::nMaxFileBytes);
    seen.declined.reset();
    if (!known)
        connect(doc, &CDocument::closing, this, [this, doc] { m_seen.erase(doc); });
}

void CDiskWatch::OnActivated()
{
    // A box of the program's own is answered first; the next coming back looks again.
    if (QApplication::activeModalWidget() || !m_app.IsProjectOpen())
        return;
    Check(false);
}

bool CDiskWatch::Check(bool beforeWrite)
{
    if (m_checking || !m_app.IsProjectOpen())
        return true;
    // The project moved away: what stands at its old place is another copy, not changes to ask
    // about (a command that would write there says so itself).
    if (const CProjCenter* pc = m_app.GetProjCenter();
        pc && !pc->MovedTo().isEmpty() && QFileInfo(QFileInfo(pc->GetProjectPath()).absolutePath()).isDir())
        return true;
    m_checking = true;
    struct Reset {
        bool& b;
        ~Reset() { b = false; }
    } reset{m_checking};
    m_decidedLater = false;
    m_notReloaded.clear();
    if (!CheckProjectFile(beforeWrite))
        return false;
    std::vector<QPointer<CDocument>> docs;
    for (CDocument* doc : m_app.GetOpenDocuments())
        docs.emplace_back(doc);
    QStringList gone;
    for (const QPointer<CDocument>& doc : docs) {
        auto it = doc ? m_seen.find(doc.data()) : m_seen.end();
        if (it == m_seen.end())
            continue;
        tagSeen& seen = it->second;
        // The program moved the file itself (a rename in the tree, a Save As).
        if (doc->GetPathName() != seen.path) {
            Remember(doc);
            continue;
        }
        tagSeenFile now;
        if (!seen.file.ChangedAt(seen.path, CCrypter::nMaxFileBytes, &now))
            continue;
        auto* d = qobject_cast<CMDIDocBase*>(doc.data());
        const bool told = seen.declined && *seen.declined == now.stamp;
        if (now.Gone()) {
            // What the window holds may be the only copy left: the next save writes it anew.
            doc->SetModifiedFlag(TRUE);
            if (d)
                d->UpdateFrameTitle();
            if (!beforeWrite && !told)
                gone << QStringLiteral("%1 (%2)").arg(NameOf(doc), QDir::toNativeSeparators(seen.path));
            seen.declined = now.stamp;
            continue;
        }
        if (!beforeWrite && told)
            continue;
        const int answer = Ask(doc, seen, beforeWrite);
        if (!doc)
            continue;
        if (answer == IDYES) {
            // A file that could not be read anew ends a command about to write: the user's
            // answer was not carried out.
            if (!Reload(doc) && beforeWrite) {
                m_notReloaded = doc ? NameOf(doc) : QString();
                return false;
            }
        } else if (answer == IDNO) {
            Keep(doc, seen, now);
        } else {
            seen.declined = now.stamp;
            if (beforeWrite)
                return false;
        }
    }
    if (!gone.isEmpty())
        AfxMessageBox(g_FormatString(IDS_DOCUMENTS_GONE_FROM_DISK, {gone.join(u'\n')}), MB_OK | MB_ICONEXCLAMATION,
                      IDS_DOCUMENTS_GONE_FROM_DISK);
    return true;
}

int CDiskWatch::Ask(CDocument* doc, const tagSeen& seen, bool writing)
{
    // A window without unsaved text, asked as it comes forward, offers the file's version first.
    // With unsaved text, or while a save or compile is about to write the window, either answer
    // loses something (the typed text, or the other program's file, written over at once): a
    // reflex Enter, or a held one, decides nothing.
    auto* d = qobject_cast<CMDIDocBase*>(doc);
    const bool unsaved = writing || doc->IsModified() || (d && d->HasTypedEdit());
    const int answer = AfxMessageBox(g_FormatString(IDS_DOCUMENT_CHANGED_ON_DISK, {NameOf(doc), QDir::toNativeSeparators(seen.path)}),
                                     MB_YESNOCANCEL | MB_ICONEXCLAMATION | (unsaved ? MB_DEFBUTTON3 : MB_DEFBUTTON1),
                                     IDS_DOCUMENT_CHANGED_ON_DISK);
    m_decidedLater = answer != IDYES && answer != IDNO;
    return answer;
}

void CDiskWatch::Keep(CDocument* doc, tagSeen& seen, const tagSeenFile& now)
{
    seen.file = now;
    seen.declined.reset();
    doc->SetModifiedFlag(TRUE);
    if (auto* d = qobject_cast<CMDIDocBase*>(doc))
        d->UpdateFrameTitle();
}

CDiskWatch::EWrite CDiskWatch::BeforeWrite(CDocument* doc)
{
    auto it = doc && !m_checking ? m_seen.find(doc) : m_seen.end();
    if (it == m_seen.end())
        return emWrite;
    tagSeen& seen = it->second;
    tagSeenFile now;
    // A file the program moves itself (a Save As) or one gone (written anew) asks nothing.
    if (doc->GetPathName() != seen.path || !seen.file.ChangedAt(seen.path, CCrypter::nMaxFileBytes, &now) || now.Gone())
        return emWrite;
    QPointer<CDocument> guard(doc);
    int answer = IDCANCEL;
    for (;;) {
        m_checking = true;
        answer = Ask(doc, it->second, true);
        m_checking = false;
        if (!guard)
            return emLater;
        it = m_seen.find(doc);
        if (it == m_seen.end())
            return emLater;
        // No was said about the file as it stood when asked: one changed again meanwhile is asked
        // about again, not written over unseen (one gone meanwhile is written anew).
        tagSeenFile again;
        if (answer != IDNO || !now.ChangedAt(it->second.path, CCrypter::nMaxFileBytes, &again))
            break;
        if (again.Gone())
            return emWrite;
        now = again;
    }
    if (answer == IDNO) {
        Keep(doc, it->second, now);
        return emWrite;
    }
    if (answer != IDYES) {
        it->second.declined = now.stamp;
        return emLater;
    }
    // The file's version stands: what the window shows is dropped, and it reads the file once
    // the command that writes has ended (a window that closes meanwhile reads nothing).
    it->second.file = now;
    it->second.declined.reset();
    doc->SetModifiedFlag(FALSE);
    QTimer::singleShot(0, this, [this, guard] {
        if (guard && m_seen.count(guard.data()))
            Reload(guard.data());
    });
    return emDiskStands;
}

bool CDiskWatch::BeforeProjectFileWrite()
{
    if (m_checking || !m_app.IsProjectOpen())
        return true;
    m_checking = true;
    const bool ok = CheckProjectFile(true);
    m_checking = false;
    return ok;
}

bool CDiskWatch::WriteGoneProjectFile(QStringList& written)
{
    CProjCenter* pc = m_app.IsProjectOpen() ? m_app.GetProjCenter() : nullptr;
    if (!pc || !pc->IsFileGoneFromFolder())
        return true;
    pc->SetModified(TRUE);
    if (!m_app.SaveProjectFile())
        return false;
    written << QDir::toNativeSeparators(pc->GetProjectPath());
    return true;
}

QStringList CDiskWatch::ChangedOnDisk()
{
    QStringList changed;
    if (!m_app.IsProjectOpen())
        return changed;
    tagSeenFile now;
    if (CProjCenter* pc = m_app.GetProjCenter(); pc && pc->IsFileChangedOnDisk(&now))
        changed << QDir::toNativeSeparators(pc->GetProjectPath());
    for (auto& [doc, seen] : m_seen)
        if (doc->GetPathName() == seen.path && seen.file.ChangedAt(seen.path, CCrypter::nMaxFileBytes, &now))
            changed << QStringLiteral("%1 (%2)").arg(NameOf(doc), QDir::toNativeSeparators(seen.path));
    return changed;
}

bool CDiskWatch::CheckProjectFile(bool beforeWrite)
{
    CProjCenter* pc = m_app.GetProjCenter();
    tagSeenFile now;
    if (!pc || !pc->IsFileChangedOnDisk(&now))
        return true;
    if (now.Gone())
        return ProjectFileGone(*pc, now, beforeWrite);
    if (!beforeWrite && m_projectDeclined && *m_projectDeclined == now.stamp)
        return true;
    const QString path = pc->GetProjectPath();
    // No writes this window's project over the other file at the next save (at once, when a save
    // asks): the default decides nothing.
    const int answer = AfxMessageBox(g_FormatString(IDS_PROJECT_CHANGED_ON_DISK, {QDir::toNativeSeparators(path)}),
                                     MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON3, IDS_PROJECT_CHANGED_ON_DISK);
    m_decidedLater = answer != IDYES && answer != IDNO;
    if (answer == IDNO) {
        // This window's project stands: the next save writes it over the file.
        pc->AcceptFileOnDisk(now);
        pc->SetModified(TRUE);
        m_projectDeclined.reset();
        return true;
    }
    m_projectDeclined = now.stamp;
    if (answer == IDYES) {
        OpenAsOnDisk(*pc);
        return false;
    }
    return !beforeWrite;
}

bool CDiskWatch::ProjectFileGone(CProjCenter& pc, const tagSeenFile& now, bool beforeWrite)
{
    // Gone with its folder (moved or renamed): the save finds that and says it.
    if (!pc.IsFileGoneFromFolder())
        return true;
    // What the window holds is the project's only copy now: the next save writes it anew and
    // closing asks about it.
    pc.SetModified(TRUE);
    if (beforeWrite || (m_projectDeclined && *m_projectDeclined == now.stamp))
        return true;
    m_projectDeclined = now.stamp;
    AfxMessageBox(g_FormatString(IDS_PROJECT_FILE_GONE, {QDir::toNativeSeparators(pc.GetProjectPath())}), MB_OK | MB_ICONEXCLAMATION,
                  IDS_PROJECT_FILE_GONE);
    return true;
}

void CDiskWatch::OpenAsOnDisk(CProjCenter& pc)
{
    // The answer may come long after the question: the file is looked at again now. One gone or
    // unusable meanwhile would leave no project at all, so this window keeps its own.
    const QString path = pc.GetProjectPath();
    if (const QString cause = CProjCenter::UnusableCause(path); !cause.isEmpty()) {
        pc.SetModified(TRUE);
        AfxMessageBox(g_FormatString(IDS_PROJECT_KEPT_FILE_UNUSABLE, {QDir::toNativeSeparators(path), cause}), MB_OK | MB_ICONEXCLAMATION,
                      IDS_PROJECT_KEPT_FILE_UNUSABLE);
        return;
    }
    // The project is opened as the file now holds it once the command that asked has ended.
    QTimer::singleShot(0, &m_app, [app = &m_app, path] {
        app->CloseProject(FALSE, TRUE);
        app->OpenProject(path);
    });
}

bool CDiskWatch::Reload(CDocument* doc)
{
    auto* d = qobject_cast<CMDIDocBase*>(doc);
    if (!d || d->GetFileID() < 0)
        return false;
    const int id = d->GetFileID();
    // The parts open in windows of their own (a chart's inner ladders) open again with it.
    std::vector<int> parts;
    for (const auto& [key, part] : d->OpenParts())
        parts.push_back(key);
    // The file is read into a window of its own before this one goes: a file that cannot be
    // read (deleted meanwhile, damaged, not readable) leaves this window and what it shows as
    // they are, and one box says which file and why.
    CMDIDocBase* again = nullptr;
    QString refusal;
    {
        CCaughtRefusals caught;
        d->SetFileID(-1);
        again = qobject_cast<CMDIDocBase*>(m_app.OpenProjectFile(id));
        d->SetFileID(id);
        refusal = caught.Text();
    }
    if (!again) {
        // What the window shows is now the only readable version: the next save writes it.
        if (auto it = m_seen.find(doc); it != m_seen.end()) {
            it->second.file = tagSeenFile::Of(it->second.path, CCrypter::nMaxFileBytes);
            it->second.declined.reset();
        }
        doc->SetModifiedFlag(TRUE);
        d->UpdateFrameTitle();
        if (refusal.isEmpty())
            refusal = g_FormatString(IDS_OPEN_DOCUMENT_FAILED, {QDir::toNativeSeparators(doc->GetPathName()), g_FileErrorText(g_FileReadError(doc->GetPathName(), CCrypter::nMaxFileBytes))});
        AfxMessageBox(g_FormatString(IDS_RELOAD_REFUSED, {NameOf(doc), refusal}), MB_OK | MB_ICONEXCLAMATION, IDS_RELOAD_REFUSED);
        return false;
    }
    doc->SetModifiedFlag(FALSE);
    doc->OnCloseDocument();
    for (int key : parts)
        again->OpenPart(key);
    emit m_app.activateDocument(again);
    return true;
}
