/*
 * Holds the state and rules behind the project property dialog, and checks a file name chosen for
 * saving a project under another name. Init fills the starting values for the mode, and the On...
 * handlers keep name, base folder and resulting project folder in step as the user edits. OnOK
 * then validates everything and creates the folder for a new project; its results count only when
 * it returns true. Init must run first, because OnOK looks the model up in the library list stored
 * there.
 */
#include "app/projproperty.h"
#include "app/projcenter.h"
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString WithSep(QString f)
{
    if (!f.endsWith(u'/'))
        f += u'/';
    return f;
}
QString NoSep(QString f)
{
    // Stops at one character, so the root "/" survives while "/a/b//" becomes "/a/b".
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    return f;
}
bool HasProjectFile(const QString& folder)
{
    // Any project file counts, whatever its base name. A folder that does not exist lists nothing
    // and gives false.
    return !QDir(folder).entryList({QStringLiteral("*.tprj")}, QDir::Files).isEmpty();
}
}

// For emProperties, base is the path of the project file, which Init splits into name and folder.
// In the other modes Init replaces it.
CProjPropertyModel::CProjPropertyModel(int mode, int defaultEditor, const QString& model, const QString& desc,
                                       const QString& base)
    : probeModel(&CStrovikApp::ProbeModelCryptSupport), m_strDesc(desc), m_nEditor(defaultEditor), m_strBase(base),
      m_nMode(mode), m_strArgModel(model)
{
}

QString CProjPropertyModel::DocumentsFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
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
    // An empty list only warns here. The dialog still gets its values, but OnOK cannot succeed
    // because no library matches.
    if (m_libs.isEmpty())
        AfxMessageBox(g_FormatString(64177, {QStringLiteral("Config")}), MB_OK | MB_ICONEXCLAMATION, 64177);
    CResourceCenter* rc = CResourceCenter::Instance();
    const int lang = rc->GetInt(QStringLiteral("DefaultLanguage"), 0);
    const QString defModel = rc->GetString(QStringLiteral("DefaultPLCModel"));
    QString recent = NoSep(rc->GetString(QStringLiteral("RecentProjPath")));
    // Returns the first library, in list order, whose name begins with the prefix in any case. An
    // empty prefix matches nothing instead of everything.
    auto firstStarting = [&](const QString& prefix) -> QString {
        for (const tagGcmLib& l : m_libs)
            if (!prefix.isEmpty() && l.strName.startsWith(prefix, Qt::CaseInsensitive))
                return l.strName;
        return {};
    };
    // The remembered folder may have been deleted or renamed since, so it is used only while it is
    // still a directory.
    const QString baseNew = !recent.isEmpty() && QFileInfo(recent).isDir() ? recent : DocumentsFolder();
    switch (m_nMode) {
    case emNew:
        m_strModel = firstStarting(defModel);
        if (m_strModel.isEmpty() && !m_libs.isEmpty())
            m_strModel = m_libs[0].strName;
        m_strBase = baseNew;
        m_nEditor = lang;
        break;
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
    // A stored or passed editor outside 0 to 2 falls back to 0, so a stored 7 opens the dialog
    // with 0.
    if (m_nEditor < 0 || m_nEditor > 2)
        m_nEditor = 0;
    m_strFolder = WithSep(m_strBase);
    if (m_nMode == emProperties)
        m_strFolder = WithSep(m_strBase);
}

QString CProjPropertyModel::Caption() const
{
    static const UINT ids[] = {63162, 63163, 63164, 63378};
    // The clamp keeps the index inside the four ids: a mode of 9 takes the last caption, a
    // negative one the first.
    return g_LoadString(ids[std::clamp(m_nMode, 0, 3)]);
}

QStringList CProjPropertyModel::ModelNames() const
{
    QStringList out;
    for (const tagGcmLib& l : m_libs)
        out << l.strName;
    return out;
}

QStringList CProjPropertyModel::EditorNames() { return {g_LoadString(63113), g_LoadString(63114), g_LoadString(63115)}; }

void CProjPropertyModel::OnNameChanged(const QString& name)
{
    // With base "/home/a", the name " P1 " gives "/home/a/P1/"; a blank name gives "/home/a/".
    m_strName = name.trimmed();
    m_strFolder = m_strName.isEmpty() ? WithSep(m_strBase) : WithSep(m_strBase) + m_strName + u'/';
}

void CProjPropertyModel::OnBrowse(const QString& chosenFolder)
{
    if (chosenFolder.isEmpty())
        return;
    m_strBase = NoSep(chosenFolder);
    // Rebuilds the project folder from the new base and the name already typed.
    OnNameChanged(m_strName);
}

void CProjPropertyModel::OnTemporary(bool on)
{
    // The base folder is left alone, so switching the option off can return to it; the typed name
    // is not restored.
    m_bTemporary = on;
    if (on) {
        m_strName = QStringLiteral("Template");
        m_strFolder = DocumentsFolder() + QStringLiteral("/Tessaly Quillet/Template/");
    } else {
        m_strName.clear();
        m_strFolder = WithSep(m_strBase);
    }
}

bool CProjPropertyModel::OnOK(Focus& focus)
{
    // The caller moves the cursor to the field set here; emFocusNone together with false means
    // that no single field is to blame.
    focus = emFocusNone;
    if (m_nMode != emProperties) {
        m_strName = m_strName.trimmed();
        if (m_strName.isEmpty()) {
            AfxMessageBox(62776, MB_OK | MB_ICONEXCLAMATION);
            focus = emFocusName;
            return false;
        }
        static const QString bad = QStringLiteral("*|\\:<>?/\"");
        // The name becomes a folder, so path separators and wildcards are refused; the leading dot
        // test also stops "." and "..".
        bool invalid = m_strName.startsWith(u'.');
        for (QChar c : m_strName)
            invalid |= bad.contains(c);
        if (invalid) {
            AfxMessageBox(62778, MB_OK | MB_ICONEXCLAMATION);
            focus = emFocusName;
            return false;
        }
        m_strFolder = m_strFolder.trimmed();
        if (m_strFolder.isEmpty()) {
            AfxMessageBox(62777, MB_OK | MB_ICONEXCLAMATION);
            focus = emFocusBrowse;
            return false;
        }
    }
    if (m_strModel.isEmpty()) {
        AfxMessageBox(62175, MB_OK | MB_ICONEXCLAMATION);
        focus = emFocusModel;
        return false;
    }
    QString lib;
    // The whole name must match here, ignoring case, whereas Init accepts a prefix.
    for (const tagGcmLib& l : m_libs)
        if (l.strName.compare(m_strModel, Qt::CaseInsensitive) == 0) {
            lib = l.strPath;
            break;
        }
    if (lib.isEmpty()) {
        focus = emFocusModel;
        return false;
    }
    // Only a changed model needs these checks. The comparison is with the constructor's argument,
    // so a longer name that Init found by prefix also counts as a change.
    if (m_nMode == emProperties && m_strModel != m_strArgModel) {
        // Without a callback the project counts as having no encrypted program.
        const bool encrypted = hasEncryptedProgram && hasEncryptedProgram();
        int crypt = 0;
        if (!probeModel || !probeModel(lib, crypt)) {
            AfxMessageBox(g_FormatString(62730, {m_strModel, g_LoadString(63165)}), MB_OK | MB_ICONEXCLAMATION, 62730);
            return false;
        }
        // Encrypted programs need a model whose library reports crypt support, so the change is
        // refused when the probe gives 0.
        if (encrypted && crypt == 0) {
            AfxMessageBox(62867, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        if (AfxMessageBox(63245, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    if (m_nEditor < 0 || m_nEditor > 2) {
        AfxMessageBox(62176, MB_OK | MB_ICONEXCLAMATION);
        focus = emFocusEditor;
        return false;
    }
    // The disk is touched only after every other check has passed, so an earlier refusal leaves no
    // folder behind. mkpath also succeeds when the folder already exists.
    if (m_nMode != emProperties) {
        const QString folder = NoSep(m_strFolder);
        if (!QDir().mkpath(folder)) {
            AfxMessageBox(63166, MB_OK | MB_ICONEXCLAMATION);
            focus = emFocusBrowse;
            return false;
        }
        if (HasProjectFile(folder)) {
            if (AfxMessageBox(g_FormatString(62199, {m_strName + QStringLiteral(".tprj")}), MB_YESNO | MB_ICONQUESTION,
                              62199) != IDYES) {
                focus = emFocusBrowse;
                return false;
            }
            // Set only after the user agreed, to tell the caller that the folder already holds a
            // project.
            m_bOverwrite = true;
        }
        // From here on the folder has no trailing separator, unlike while the dialog is being
        // edited.
        m_strFolder = folder;
        // Stores the parent folder, not the project's own, so the next new project is offered
        // beside this one.
        CResourceCenter::Instance()->SetString(QStringLiteral("RecentProjPath"), m_strBase);
    }
    m_strLibPath = lib;
    return true;
}

// Returns the path to save to, or an empty string when nothing was chosen, the target was refused
// or the user declined.
QString g_CheckProjectSaveAsTarget(const QString& chosen)
{
    if (chosen.isEmpty())
        return {};
    QString path = chosen;
    // Only a missing extension is added: "plant.v2" becomes "plant.v2.tprj", while "plant.TPRJ"
    // stays as it is.
    if (!path.right(5).endsWith(QStringLiteral(".tprj"), Qt::CaseInsensitive))
        path += QStringLiteral(".tprj");
    QFileInfo fi(path);
    if (fi.exists()) {
        QFile f(path);
        // Opening for reading and writing proves the file can be written without truncating it, so
        // its content survives if the user then answers No.
        if (!fi.isFile() || !f.open(QIODevice::ReadWrite) || CProjCenter::IsFileLockedElsewhere(path)) {
            AfxMessageBox(62914, MB_OK | MB_ICONEXCLAMATION);
            return {};
        }
        f.close();
        if (AfxMessageBox(g_FormatString(62199, {path}), MB_YESNO | MB_ICONQUESTION, 62199) != IDYES)
            return {};
        return path;
    }
    // A new file name is refused in a folder that already holds a project file, which keeps two
    // projects from sharing one folder.
    if (HasProjectFile(fi.absolutePath())) {
        AfxMessageBox(62780, MB_OK | MB_ICONEXCLAMATION);
        return {};
    }
    return path;
}
