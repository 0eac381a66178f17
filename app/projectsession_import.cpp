// The import of a project of the earlier format: its files copied into a new project's folders
// with their program headers brought to the current form, and every file the project lists that
// did not arrive named.
#include "app/dialogs/projproperty.h"
#include "app/project/fileproblem.h"
#include "app/project/projcenter.h"
#include "app/project/projectplace.h"
#include "app/projectsession.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/crypter.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <cerrno>

namespace {
const QString kOldMarker = QStringLiteral("Strovik");
constexpr int kOldHeader = 125;
}  // namespace

QByteArray CProjectSession::ConvertOldProgramHeaders(const QByteArray& data)
{
    const QByteArray marker = kOldMarker.toLatin1();
    QByteArray out;
    out.reserve(data.size());
    qsizetype pos = 0;
    for (;;) {
        const qsizetype at = data.indexOf(marker, pos);
        // A marker without a whole region behind it is copied as it stands.
        if (at < 0 || at + kOldHeader > data.size()) {
            out.append(data.mid(pos));
            return out;
        }
        out.append(data.mid(pos, at - pos));
        QByteArray header;
        header.append(char(6)).append(char(0)).append("PGPROJ").append(char(100)).append(char(0));
        header.append(data[at + kOldHeader - 1]);
        header.append(QByteArray(16, char(0xFF)));
        out.append(header);
        pos = at + kOldHeader;
    }
}

BOOL CProjectSession::CopyFolderFiles(const QString& sourceFolder, const QString& targetFolder)
{
    if (!QFileInfo(sourceFolder).isDir() || !QFileInfo(targetFolder).isDir())
        return FALSE;
    BOOL ok = TRUE;
    for (const QFileInfo& fi : QDir(sourceFolder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        QByteArray data;
        if (!g_ReadWholeFile(fi.absoluteFilePath(), data, CCrypter::nMaxFileBytes)) {
            ok = FALSE;
            continue;
        }
        if (!g_WriteFileAtomic(targetFolder + u'/' + fi.fileName(), ConvertOldProgramHeaders(data)))
            ok = FALSE;
    }
    return ok;
}

BOOL CProjectSession::ImportProject()
{
    // As for a new project: the value being typed is entered before the file is chosen.
    if (!CommitTypedValues())
        return FALSE;
    const QString source = g_PromptOpenFile(QString(), g_LoadString(IDS_IMPORT_PROJECT_FILTER));
    if (source.isEmpty())
        return FALSE;
    CProjCenter temp;
    int version = CProjCenter::nFileVersion;
    if (!temp.ImportOldProject(source, version))
        return FALSE;
    CProjPropertyModel dlg(CProjPropertyModel::emImport, temp.GetDefaultEditor(), temp.GetModelName(), QString(), QString());
    if (!m_app.RunProjProperty(dlg))
        return FALSE;
    if (m_app.IsProjectOpen() && !QuerySaveProject())
        return FALSE;
    // A project the import replaces stays whole, kept from other windows, until the imported one
    // is written beside it; then it gives way.
    CProjectFolderHold hold;
    const QString own = m_app.IsProjectOpen() ? m_pProjCenter->GetProjectPath() : QString();
    const QString ownNow = m_app.IsProjectOpen() ? m_pProjCenter->LockedFilePath() : QString();
    if (!HoldNewProjectPlace(dlg, {own, ownNow}, hold))
        return FALSE;
    CloseProject(FALSE, TRUE);
    QString folder = dlg.m_strFolder;
    if (dlg.m_bOverwrite) {
        if (!own.isEmpty() && QFileInfo(QFileInfo(own).path()) == QFileInfo(dlg.m_strFolder))
            hold.TakeFile(own);
        int error = 0;
        folder = g_MakeStagingFolder(dlg.m_strFolder, &error);
        if (folder.isEmpty()) {
            TellStagingFailed(dlg.m_strFolder, error);
            return FALSE;
        }
    }
    CreateProjectFolders(folder);
    const QString srcFolder = QFileInfo(source).absolutePath();
    CopyFolderFiles(srcFolder + QStringLiteral("/DATA"), folder + QStringLiteral("/DATA"));
    CopyFolderFiles(srcFolder + QStringLiteral("/POUS"), folder + QStringLiteral("/POUS"));
    const QString path = dlg.m_strFolder + u'/' + dlg.m_strName + QStringLiteral(".tprj");
    temp.SetProjectInfo(dlg.m_strModel, dlg.m_strDesc, dlg.m_strLibPath, dlg.m_nEditor);
    const QStringList notCopied = ImportedFilesMissing(temp, folder + u'/' + dlg.m_strName + QStringLiteral(".tprj"));
    BOOL saved = temp.SaveProject();
    temp.Close();
    if (folder != dlg.m_strFolder) {
        tagFileFailure failure;
        if (saved && !g_ReplaceProjectParts(folder, dlg.m_strFolder, &failure)) {
            AfxMessageBox(g_FormatString(IDS_PROJECT_NOT_REPLACED, {QDir::toNativeSeparators(path), g_FileErrorText(failure.error)}),
                          MB_OK | MB_ICONEXCLAMATION, IDS_PROJECT_NOT_REPLACED);
            saved = FALSE;
        }
        if (!saved)
            QDir(folder).removeRecursively();
    }
    hold.Release();
    if (!saved)
        return FALSE;
    const int answer = notCopied.isEmpty()
                           ? AfxMessageBox(IDS_IMPORT_PROJECT_OPEN_QUESTION, MB_YESNO | MB_ICONQUESTION)
                           : AfxMessageBox(g_FormatString(IDS_IMPORT_NOT_COPIED, {QDir::toNativeSeparators(path), notCopied.join(u'\n')}),
                                           MB_YESNO | MB_ICONEXCLAMATION, IDS_IMPORT_NOT_COPIED);
    if (answer != IDYES)
        return TRUE;
    return OpenProject(path) != nullptr;
}

void CProjectSession::TellStagingFailed(const QString& folder, int error)
{
    // The folder of the project to replace went while its question waited: said as that, not as
    // a folder that could not be made.
    if (error == ENOENT && !QFileInfo::exists(folder)) {
        AfxMessageBox(g_FormatString(IDS_REPLACED_FOLDER_GONE, {QDir::toNativeSeparators(folder)}), MB_OK | MB_ICONEXCLAMATION,
                      IDS_REPLACED_FOLDER_GONE);
        return;
    }
    AfxMessageBox(g_FormatString(IDS_CREATE_PROJECT_FOLDER_FAILED, {QDir::toNativeSeparators(folder), g_FileErrorText(error)}),
                  MB_OK | MB_ICONEXCLAMATION, IDS_CREATE_PROJECT_FOLDER_FAILED);
}

QStringList CProjectSession::ImportedFilesMissing(CProjCenter& imported, const QString& path)
{
    // Where each listed file was (the import's own cross reference table is made, not copied).
    QList<QPair<int, QString>> sources;
    for (const tagFileProp& f : imported.GetFileList())
        if (!f.strPath.isEmpty() && f.nType != emFileElemUsage)
            sources.append({f.nID, f.strPath});
    imported.SetProjectPath(path);
    QStringList missing;
    for (const auto& [id, source] : sources) {
        if (QFileInfo::exists(imported.GetFilePathById(id)))
            continue;
        // A file missing at the source (or gone since it was chosen) is a failure, not a skip.
        const int error = g_FileReadError(source, CCrypter::nMaxFileBytes);
        missing << QDir::toNativeSeparators(source) + QStringLiteral(": ") + g_FileErrorText(error ? error : int(kFileErrNotWritten), source);
    }
    return missing;
}
