/*
 * Decides what a project's name, folder, controller and editor may be, and checks the places a
 * project is about to be written to. Init turns settings, arguments and mode into starting values;
 * the On... methods then keep name, base and shown folder in step while the user edits; OnOK
 * checks everything, makes the folder and leaves the library path for the caller. m_strBase is the
 * folder a name is added to, and m_strFolder is the result. The free functions tell the user about
 * moved, locked or incomplete projects, and report through their return value whether the caller
 * has to stop.
 */
#include "app/dialogs/projproperty.h"
#include "app/project/projectplace.h"
#include "app/project/fileproblem.h"
#include "app/project/naming.h"
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include "platform/core/textfit.h"
#include "resources/quillet_ids.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <sys/stat.h>

namespace {
QString WithSep(QString f)
{
    if (!f.endsWith(u'/'))
        f += u'/';
    return f;
}
// A lone "/" is kept, so the root does not turn into an empty path: "/w//" gives "/w".
QString NoSep(QString f)
{
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    return f;
}
QStringList ProjectFilesIn(const QString& folder)
{
    // Without QDir::CaseSensitive the filter ignores case, so "A.TPRJ" counts too. A missing
    // folder gives an empty list.
    return QDir(folder).entryList({QStringLiteral("*.tprj")}, QDir::Files);
}

// Makes the folder and those above it that are missing: 0, or the system's reason the first
// one that could not be made gives. The folders it made are added to made, outermost first.
int MakeFolders(const QString& folder, QStringList& made)
{
    if (QFileInfo(folder).isDir())
        return 0;
    const QByteArray native = QFile::encodeName(folder);
    // Tries each part that ends at a separator or at the end of the path; starting at 1 skips the
    // leading one. "/a/b" gives "/a" at i = 2 and "/a/b" at i = 4.
    for (qsizetype i = 1; i <= native.size(); ++i) {
        if (i < native.size() && native[i] != '/')
            continue;
        const QByteArray part = native.left(i);
        if (::mkdir(part.constData(), 0777) == 0) {
            made << QFile::decodeName(part);
            continue;
        }
        // Saved before stat can change errno. A folder already there is passed over and not added
        // to made, so RemoveMadeFolders leaves it alone; something else of that name is reported
        // as ENOTDIR.
        const int error = errno;
        struct stat st {};
        if (error == EEXIST && ::stat(part.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        return error == EEXIST ? ENOTDIR : error;
    }
    return 0;
}

bool HasProjectFile(const QString& folder)
{
    return !ProjectFilesIn(folder).isEmpty();
}
}

CProjPropertyModel::CProjPropertyModel(int mode, int defaultEditor, const QString& model, const QString& desc,
                                       const QString& base)
    : probeModel(&CStrovikApp::ProbeModelCryptSupport), hasEncryptedProgram([] {
          // The service is looked up at the time of the call, not at construction, so the answer
          // follows the project open then; with none open it is false.
          const IProjectService* project = g_GetService<IProjectService>();
          return project && project->ProjCenter() && project->ProjCenter()->HasProtectedProgram();
      }),
      openProjectPath([] {
          const IProjectService* project = g_GetService<IProjectService>();
          return project && project->ProjCenter() ? project->ProjCenter()->GetProjectPath() : QString();
      }),
      m_strDesc(desc), m_nEditor(defaultEditor), m_strBase(base),
      m_nMode(mode), m_strArgModel(model)
{
}

QString CProjPropertyModel::DocumentsFolder() const
{
    // Many desktops have no documents folder: the home folder stands in for a missing one.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void CProjPropertyModel::Init()
{
    QList<tagGcmLib> libs;
    IQueryerCreater().SupportedQuery(g_fGetConfigPath(), libs, 0xFFFF);
    Init(libs);
}

void CProjPropertyModel::Init(const QVector<tagGcmLib>& libs)
{
    m_libs = libs;
    // An empty list is reported but does not stop the dialog from opening; OnOK refuses later,
    // because no library matches.
    if (m_libs.isEmpty())
        AfxMessageBox(g_FormatString(IDS_NO_MODEL_LIBRARY, {QStringLiteral("Config")}), MB_OK | MB_ICONEXCLAMATION, IDS_NO_MODEL_LIBRARY);
    CResourceCenter* rc = CResourceCenter::Instance();
    const int lang = rc->GetInt(QStringLiteral("DefaultLanguage"), 0);
    const QString defModel = rc->GetString(QStringLiteral("DefaultPLCModel"));
    QString recent = NoSep(rc->GetString(QStringLiteral("RecentProjPath")));
    // Takes the first library in list order whose name begins with prefix, ignoring case. An empty
    // prefix is ruled out because it would match whatever stands first.
    auto firstStarting = [&](const QString& prefix) -> QString {
        for (const tagGcmLib& l : m_libs)
            if (!prefix.isEmpty() && l.strName.startsWith(prefix, Qt::CaseInsensitive))
                return l.strName;
        return {};
    };
    // A window with a project open proposes the folder its project lies in: the stored folder may
    // be the last one of another window of the program, which keeps the same settings.
    if (const QString open = openProjectPath ? openProjectPath() : QString(); !open.isEmpty() && m_nMode != emProperties) {
        // Two steps up from the file: for "/w/Demo/Demo.tprj" the proposal is "/w", so the new
        // project lands beside the open one.
        const QString beside = QFileInfo(QFileInfo(open).absolutePath()).absolutePath();
        if (QFileInfo(beside).isDir())
            recent = beside;
    }
    const QString baseNew = !recent.isEmpty() && QFileInfo(recent).isDir() ? recent : DocumentsFolder();
    switch (m_nMode) {
    case emNew:
        m_strModel = firstStarting(defModel);
        if (m_strModel.isEmpty() && !m_libs.isEmpty())
            m_strModel = m_libs[0].strName;
        m_strBase = baseNew;
        m_nEditor = lang;
        break;
    // In this mode m_strBase comes in as the project file's path, so the name must be taken before
    // the folder replaces it: "/w/v1.2.tprj" gives "v1.2" and "/w".
    case emProperties:
        m_strModel = firstStarting(m_strArgModel);
        m_strName = QFileInfo(m_strBase).completeBaseName();
        m_strBase = QFileInfo(m_strBase).absolutePath();
        break;
    default:
        m_strModel = m_strArgModel;
        m_strBase = baseNew;
        break;
    }
    // The index comes from the settings or the caller, so one outside the three editors falls back
    // to 0.
    if (m_nEditor < 0 || m_nEditor > 2)
        m_nEditor = 0;
    m_strFolder = WithSep(m_strBase);
    if (m_nMode == emProperties)
        m_strFolder = WithSep(m_strBase);
}

QString CProjPropertyModel::Caption() const
{
    // The entries stand in the order of Mode, which indexes them. clamp keeps other numbers inside
    // the table: 7 would take the last caption.
    static const UINT ids[] = {IDS_CAPTION_NEW_PROJECT, IDS_CAPTION_PROJECT_PROPERTIES, IDS_CAPTION_UPLOAD_PROJECT, IDS_CAPTION_IMPORT_PROJECT};
    return g_LoadString(ids[std::clamp(m_nMode, 0, 3)]);
}

QStringList CProjPropertyModel::ModelNames() const
{
    QStringList out;
    for (const tagGcmLib& l : m_libs)
        out << l.strName;
    return out;
}

// The order gives m_nEditor its meaning, as the window stores the chosen row as that number.
QStringList CProjPropertyModel::EditorNames() { return {g_LoadString(IDS_EDITOR_LD), g_LoadString(IDS_EDITOR_IL), g_LoadString(IDS_EDITOR_SFC)}; }

// With the base "/w", " Demo " gives "/w/Demo/" and an empty name gives "/w/". The folder is
// rebuilt from the base each time, so one typed by hand lasts only until the next change of name.
void CProjPropertyModel::OnNameChanged(const QString& name)
{
    m_strName = name.trimmed();
    m_strFolder = m_strName.isEmpty() ? WithSep(m_strBase) : WithSep(m_strBase) + m_strName + u'/';
}

void CProjPropertyModel::OnBrowse(const QString& chosenFolder)
{
    if (chosenFolder.isEmpty())
        return;
    m_strBase = NoSep(chosenFolder);
    OnNameChanged(m_strName);
}

// With the name "Demo", "/w/Demo/" makes "/w" the base, so a rename to "Test" leads to "/w/Test/";
// "/x/y" becomes the base itself. An empty text keeps the last base.
void CProjPropertyModel::OnFolderTyped(const QString& folder)
{
    m_strFolder = folder;
    QString base = NoSep(folder.trimmed());
    if (!m_strName.isEmpty() && QFileInfo(base).fileName() == m_strName)
        base = QFileInfo(base).path();
    if (!base.isEmpty())
        m_strBase = base;
}

// m_strBase is left alone, so switching off leads back to the folder chosen before. The name typed
// earlier is not kept.
void CProjPropertyModel::OnTemporary(bool on)
{
    m_bTemporary = on;
    if (on) {
        m_strName = QStringLiteral("Template");
        m_strFolder = DocumentsFolder() + QStringLiteral("/Tessaly Quillet/Template/");
    } else {
        m_strName.clear();
        m_strFolder = WithSep(m_strBase);
    }
}

// The first failed check returns. Those that need only the entries come before those that touch
// the disk, so a bad name or a missing controller makes no folder. The properties mode skips name
// and folder, which cannot be edited there.
bool CProjPropertyModel::OnOK(Focus& focus)
{
    focus = emFocusNone;
    if (m_nMode != emProperties) {
        m_strName = m_strName.trimmed();
        if (m_strName.isEmpty()) {
            AfxMessageBox(IDS_ENTER_PROJECT_NAME, MB_OK | MB_ICONEXCLAMATION);
            focus = emFocusName;
            return false;
        }
        // A name is refused as typed, saying why: it names the project's folder and file.
        static const QString bad = QStringLiteral("*|\\:<>?/\"");
        QString why;
        // Counted in the characters the user sees, as the program name is.
        if (const int length = g_UserLength(m_strName); length > nMaxName) {
            AfxMessageBox(g_FormatString(IDS_NAME_TOO_LONG, {g_LoadString(IDS_FIELD_PROJECT_NAME), QString::number(nMaxName),
                                                             QString::number(length)}),
                          MB_OK | MB_ICONEXCLAMATION, IDS_NAME_TOO_LONG);
            focus = emFocusName;
            return false;
        }
        // Only the first reason found is kept: ".a:b" is refused for its dot, "a:b*" for its
        // colon.
        if (m_strName.startsWith(u'.'))
            why = g_LoadString(IDS_NAME_LEADING_DOT);
        for (QChar c : m_strName)
            if (why.isEmpty() && bad.contains(c))
                why = g_FormatString(IDS_NAME_BAD_CHARACTER, {QString(c)});
        if (!why.isEmpty()) {
            AfxMessageBox(g_FormatString(IDS_PROJECT_NAME_REFUSED, {m_strName, why}), MB_OK | MB_ICONEXCLAMATION, IDS_PROJECT_NAME_REFUSED);
            focus = emFocusName;
            return false;
        }
        m_strFolder = m_strFolder.trimmed();
        if (m_strFolder.isEmpty()) {
            AfxMessageBox(IDS_SELECT_PROJECT_FOLDER, MB_OK | MB_ICONEXCLAMATION);
            focus = emFocusBrowse;
            return false;
        }
    }
    if (m_strModel.isEmpty()) {
        AfxMessageBox(IDS_SELECT_PLC_TYPE, MB_OK | MB_ICONEXCLAMATION);
        focus = emFocusModel;
        return false;
    }
    // Stays empty when no library has the name, ignoring case, or when the one found has no path;
    // both are refused.
    QString lib;
    for (const tagGcmLib& l : m_libs)
        if (l.strName.compare(m_strModel, Qt::CaseInsensitive) == 0) {
            lib = l.strPath;
            break;
        }
    if (lib.isEmpty()) {
        focus = emFocusModel;
        return false;
    }
    if (m_nMode == emProperties && m_strModel != m_strArgModel) {
        // An unset function counts as no protected program, while an unset probeModel counts as a
        // failed load. The probe comes before the test of crypt, which has a meaning only after
        // success, and the user is asked last, once nothing else forbids the change.
        const bool encrypted = hasEncryptedProgram && hasEncryptedProgram();
        int crypt = 0;
        if (!probeModel || !probeModel(lib, crypt)) {
            AfxMessageBox(g_FormatString(IDS_LOAD_MODEL_FAILED, {m_strModel, g_LoadString(IDS_OPERATION_CANCELLED)}), MB_OK | MB_ICONEXCLAMATION, IDS_LOAD_MODEL_FAILED);
            return false;
        }
        if (encrypted && crypt == 0) {
            AfxMessageBox(IDS_MODEL_NO_ENCRYPTION, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        if (AfxMessageBox(IDS_MODEL_CHANGE_RESETS_SYSTEM_BLOCK, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    if (m_nEditor < 0 || m_nEditor > 2) {
        AfxMessageBox(IDS_SELECT_DEFAULT_EDITOR, MB_OK | MB_ICONEXCLAMATION);
        focus = emFocusEditor;
        return false;
    }
    if (m_nMode != emProperties) {
        // A typed folder may start at the home folder ("~") or be relative to the working one.
        QString folder = NoSep(m_strFolder);
        // "~/p" becomes the home folder plus "/p"; "~p" stays an ordinary relative name.
        if (folder == u"~" || folder.startsWith(QStringLiteral("~/")))
            folder = QDir::homePath() + folder.mid(1);
        folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        // Folders made here stay listed when a later step refuses, so RemoveMadeFolders can still
        // take them away.
        if (const int error = MakeFolders(folder, m_madeFolders)) {
            // Named by its start and end: a folder of thousands of characters would fill the box.
            const QString named = g_ShortenMiddle(QDir::toNativeSeparators(folder), 160);
            AfxMessageBox(g_FormatString(IDS_CREATE_PROJECT_FOLDER_FAILED, {named, g_FileErrorText(error)}), MB_OK | MB_ICONEXCLAMATION,
                          IDS_CREATE_PROJECT_FOLDER_FAILED);
            focus = emFocusBrowse;
            return false;
        }
        // The new project replaces the one the folder holds: the question names that one. A
        // project open in another window is refused before anything is asked.
        if (const QStringList held = ProjectFilesIn(folder); !held.isEmpty()) {
            const QString open = openProjectPath ? openProjectPath() : QString();
            for (const QString& name : held) {
                const QString path = folder + u'/' + name;
                // This window's own project is its own also where its folder was moved to: the
                // new project would replace it under the window that shows it.
                const IProjectService* project = g_GetService<IProjectService>();
                // The lock answers what comparing paths cannot: after a move, path and open differ
                // although the project is the same.
                const bool own = project && project->ProjCenter() && project->ProjCenter()->HoldsLockOn(path);
                if (own && g_TellOwnMovedProject(project->ProjCenter(), path)) {
                    focus = emFocusBrowse;
                    return false;
                }
                // This window's own project, known by its path or its lock, is left out, since its
                // own lock is no reason to refuse.
                if ((open.isEmpty() || QFileInfo(path) != QFileInfo(open)) && !own && CProjCenter::IsFileLockedElsewhere(path)) {
                    AfxMessageBox(g_FormatString(IDS_PROJECT_REPLACE_IN_USE, {QDir::toNativeSeparators(path)}), MB_OK | MB_ICONEXCLAMATION,
                                  IDS_PROJECT_REPLACE_IN_USE);
                    focus = emFocusBrowse;
                    return false;
                }
            }
            if (AfxMessageBox(g_FormatString(IDS_REPLACE_EXISTING, {held.join(QStringLiteral(", "))}), MB_YESNO | MB_ICONQUESTION,
                              IDS_REPLACE_EXISTING) != IDYES) {
                focus = emFocusBrowse;
                return false;
            }
            m_bOverwrite = true;
        } else if (g_TellProjectPartsWithoutProject(folder)) {
            focus = emFocusBrowse;
            return false;
        }
        // From here on the folder is absolute and without a trailing separator. The settings get
        // the base instead, so the next project is proposed beside this one; a temporary project
        // leaves the base chosen before.
        m_strFolder = folder;
        CResourceCenter::Instance()->SetString(QStringLiteral("RecentProjPath"), m_strBase);
    }
    m_strLibPath = lib;
    return true;
}

bool g_TellProjectPartsWithoutProject(const QString& folder)
{
    if (HasProjectFile(folder))
        return false;
    QStringList parts;
    for (const char* sub : {"POUS", "DATA"}) {
        const QDir dir(folder + u'/' + QLatin1String(sub));
        // System and Hidden add broken links and dot files, which Files alone would leave out.
        for (const QString& name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name))
            parts << QDir::toNativeSeparators(dir.filePath(name));
    }
    if (parts.isEmpty())
        return false;
    // A folder of many files is named by its first ones: the box stays readable.
    constexpr qsizetype shown = 8;
    // Ten files give eight names and the ellipsis; exactly eight are named without it.
    QString named = parts.mid(0, shown).join(QStringLiteral(", "));
    if (parts.size() > shown)
        named += QStringLiteral(", …");
    AfxMessageBox(g_FormatString(IDS_NEW_PROJECT_OVER_PARTS, {QDir::toNativeSeparators(folder), named}), MB_OK | MB_ICONEXCLAMATION,
                  IDS_NEW_PROJECT_OVER_PARTS);
    return true;
}

bool g_TellOwnMovedProject(const CProjCenter* open, const QString& path)
{
    // Holding the lock at a path other than the one the project was opened from is the sign of a
    // move. At the opening place the answer is false and the caller goes on.
    if (!open || !open->HoldsLockOn(path) || QFileInfo(path) == QFileInfo(open->GetProjectPath()))
        return false;
    AfxMessageBox(g_FormatString(IDS_PROJECT_OPEN_HERE_MOVED, {QDir::toNativeSeparators(path), QDir::toNativeSeparators(open->GetProjectPath())}),
                  MB_OK | MB_ICONEXCLAMATION, IDS_PROJECT_OPEN_HERE_MOVED);
    return true;
}

bool g_TellProjectMovedAway(const CProjCenter* open)
{
    // A folder gone with nothing at its place is said by the save itself (the folder is named).
    const QString now = open ? open->MovedTo() : QString();
    // A null open makes now empty, so testing that first keeps open from being used.
    if (now.isEmpty() || !QFileInfo(QFileInfo(open->GetProjectPath()).absolutePath()).isDir())
        return false;
    // Both paths go in with one arg call: with two calls, a "%2" inside the first path would be
    // replaced as well.
    AfxMessageBox(g_DialogText(QStringLiteral("这个窗口的工程已被移到\n%1\n原来的位置 %2 处的不是它。没有写入任何内容，修改仍在窗口中。"
                                              "请关闭工程后从新的位置打开它，或用“文件 → 工程另存为”保存。"))
                      .arg(QDir::toNativeSeparators(now), QDir::toNativeSeparators(open->GetProjectPath())),
                  MB_OK | MB_ICONEXCLAMATION);
    return true;
}

// Adds the extension, then for an existing file takes the lock, tests writing and asks. A refusal
// after the lock was taken releases it; a yes returns with it still held. A path that does not
// exist yet takes no hold.
QString g_CheckProjectSaveAsTarget(const QString& chosen, const QString& openProject, CProjectFolderHold* hold)
{
    if (chosen.isEmpty())
        return {};
    QString path = chosen;
    // "a.TPRJ" is kept as it is, while "a.tpr" becomes "a.tpr.tprj".
    if (!path.right(5).endsWith(QStringLiteral(".tprj"), Qt::CaseInsensitive))
        path += QStringLiteral(".tprj");
    QFileInfo fi(path);
    if (fi.exists()) {
        // Another instance of the program holds it: the box says so, naming it (this window's
        // own project holds its lock too, and is not another window's). Held here from now on,
        // no other window opens it while the question waits.
        const bool own = !openProject.isEmpty() && fi == QFileInfo(openProject);
        // Serves the same checks when the caller passes no hold, but lasts only until the function
        // returns.
        CProjectFolderHold probe;
        CProjectFolderHold& held = hold ? *hold : probe;
        if (fi.isFile() && !own && !held.TakeFile(path)) {
            AfxMessageBox(g_FormatString(IDS_SAVE_AS_PROJECT_IN_USE, {QDir::toNativeSeparators(path)}), MB_OK | MB_ICONEXCLAMATION,
                          IDS_SAVE_AS_PROJECT_IN_USE);
            return {};
        }
        // This window's own project file is in use by it.
        QFile f(path);
        // Opening for reading and writing tests the rights without emptying the file. The
        // conditions before it keep folders and this window's own project from being opened at
        // all.
        if (!fi.isFile() || own || !f.open(QIODevice::ReadWrite)) {
            held.Release();
            AfxMessageBox(IDS_FILE_READ_ONLY_OR_IN_USE, MB_OK | MB_ICONEXCLAMATION);
            return {};
        }
        f.close();
        if (AfxMessageBox(g_FormatString(IDS_REPLACE_EXISTING, {path}), MB_YESNO | MB_ICONQUESTION, IDS_REPLACE_EXISTING) != IDYES) {
            held.Release();
            return {};
        }
        return path;
    }
    // A new file name is refused where another project file already lies, so saving does not put
    // two projects into one folder.
    if (HasProjectFile(fi.absolutePath())) {
        AfxMessageBox(IDS_FOLDER_HOLDS_PROJECT, MB_OK | MB_ICONEXCLAMATION);
        return {};
    }
    return path;
}

// rmdir takes only empty folders, so the order matters: "/a/b" must go before "/a". One with
// content stays, and so do those above it. The list is cleared, so a second call does nothing.
void CProjPropertyModel::RemoveMadeFolders()
{
    for (qsizetype i = m_madeFolders.size() - 1; i >= 0; --i)
        QDir().rmdir(m_madeFolders.at(i));
    m_madeFolders.clear();
}
