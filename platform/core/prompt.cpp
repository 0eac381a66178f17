/*
 * Routes message boxes, notices and file dialogs to the one installed prompt service. The Afx
 * functions load the text and caption and pass them on; the file functions fill in a request, and
 * g_PromptFileDialog picks where it opens and stores the chosen folder in the registry for next
 * time. Besides a silent default, there is a service that answers from an environment variable and
 * one that answers from queues filled by code. The slot holding the service has no lock.
 */
#include "platform/core/prompt.h"
#include "platform/core/filefolders.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

int g_DefaultButton(UINT flags)
{
    // The mask leaves the default button's index in bits 8 and up: MB_YESNO | MB_DEFBUTTON2 is
    // 0x104, which gives 1 and so IDNO. An index beyond the box's buttons falls back to the first
    // one.
    const int def = int((flags & MB_DEFMASK) >> 8);
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL: return def == 1 ? IDCANCEL : IDOK;
    case MB_ABORTRETRYIGNORE: return def == 1 ? IDRETRY : def == 2 ? IDIGNORE : IDABORT;
    case MB_YESNOCANCEL: return def == 1 ? IDNO : def == 2 ? IDCANCEL : IDYES;
    case MB_YESNO: return def == 1 ? IDNO : IDYES;
    case MB_RETRYCANCEL: return def == 1 ? IDCANCEL : IDRETRY;
    default: return IDOK;
    }
}

namespace {
// Headless fallback: every box gets its default button, every file dialog is cancelled.
class CDefaultPrompt : public IPromptService {
public:
    int MessageBox(const QString&, const QString&, UINT flags, UINT) override { return g_DefaultButton(flags); }
    QString FileDialog(const CFileDialogRequest&) override { return {}; }
    QString FolderDialog(const QString&, const QString&) override { return {}; }
};

std::unique_ptr<IPromptService>& Slot()
{
    // Built on first use, so a prompt raised before any service is installed still finds one.
    static std::unique_ptr<IPromptService> s = std::make_unique<CDefaultPrompt>();
    return s;
}

int ParseButton(const QString& word)
{
    const QString w = word.trimmed().toLower();
    if (w == QLatin1String("ok")) return IDOK;
    if (w == QLatin1String("cancel")) return IDCANCEL;
    if (w == QLatin1String("yes")) return IDYES;
    if (w == QLatin1String("no")) return IDNO;
    if (w == QLatin1String("abort")) return IDABORT;
    if (w == QLatin1String("retry")) return IDRETRY;
    if (w == QLatin1String("ignore")) return IDIGNORE;
    return 0;
}

class CEnvPrompt : public IPromptService {
public:
    explicit CEnvPrompt(const QStringList& answers) : m_answers(answers) {}
    int MessageBox(const QString& text, const QString&, UINT flags, UINT stringId) override
    {
        Print(stringId, flags, text);
        // Words that name no button, file: entries included, are dropped until one does. With
        // "file:/a,yes" a message box answers IDYES and the path is gone, so answers must be
        // listed in the order of the prompts.
        while (!m_answers.isEmpty()) {
            const QString a = m_answers.takeFirst();
            if (int b = ParseButton(a))
                return b;
        }
        return g_DefaultButton(flags);
    }
    // Overridden because the inherited version calls MessageBox, which would use up an answer
    // meant for a later box.
    void Notice(const QString& text, const QString&, UINT flags, UINT stringId) override { Print(stringId, flags, text); }
    QString FileDialog(const CFileDialogRequest& r) override
    {
        Print(0, 0, QStringLiteral("file-dialog ") + r.title);
        return TakePath();
    }
    QString FolderDialog(const QString& title, const QString&) override
    {
        Print(0, 0, QStringLiteral("folder-dialog ") + title);
        return TakePath();
    }

private:
    QString TakePath()
    {
        // Unlike MessageBox, this leaves an answer of the wrong kind in the queue: with
        // "yes,file:/a" a file dialog is cancelled and "yes" waits for the next box.
        if (!m_answers.isEmpty() && m_answers.first().startsWith(QLatin1String("file:")))
            return m_answers.takeFirst().mid(5);
        return {};
    }
    static void Print(UINT id, UINT flags, const QString& text)
    {
        // The text is filled in last, so a "%1" inside it is not taken for a placeholder.
        const QByteArray line = QStringLiteral("prompt %1 %2 %3\n").arg(id).arg(flags).arg(CStringTable::Escape(text)).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }
    QStringList m_answers;
};
}

std::unique_ptr<IPromptService> g_SetPromptService(std::unique_ptr<IPromptService> service)
{
    std::unique_ptr<IPromptService> old = std::move(Slot());
    // Null installs the silent default, so the slot is not left empty and g_PromptService can
    // dereference it. A reference obtained earlier stays valid only while the returned old service
    // is kept.
    Slot() = service ? std::move(service) : std::make_unique<CDefaultPrompt>();
    return old;
}

IPromptService& g_PromptService() { return *Slot(); }

static QString Caption()
{
    const QString title = g_LoadString(AFX_IDS_APP_TITLE);
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

int AfxMessageBox(UINT stringId, UINT flags)
{
    return g_PromptService().MessageBox(g_LoadString(stringId), Caption(), flags, stringId);
}

int AfxMessageBox(const QString& text, UINT flags, UINT stringId)
{
    return g_PromptService().MessageBox(text, Caption(), flags, stringId);
}

namespace {
const char* const kFileFolderValue = "FileDialogFolder";

// The folder itself when it exists, else its nearest existing parent; empty when none exists.
QString ExistingFolder(const QString& folder)
{
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return {};
    QString path = QDir::cleanPath(folder);
    while (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).absolutePath();
        // The root is its own parent; without this test the loop would not end when no folder on
        // the path exists.
        if (parent == path)
            return {};
        path = parent;
    }
    return path;
}
}  // namespace

void g_RememberFileFolder(const QString& folder)
{
    const QString existing = ExistingFolder(folder);
    if (!existing.isEmpty())
        CRegistry::SetString(CRegistry::SettingsKey(), QString::fromLatin1(kFileFolderValue), existing);
}

QString g_RememberedFileFolder()
{
    // Checked again on reading, since the folder may have been removed after it was stored.
    return ExistingFolder(CRegistry::GetString(CRegistry::SettingsKey(), QString::fromLatin1(kFileFolderValue)));
}

// An absolute path keeps its own folder, or the nearest existing one: /x/gone/a.tprj becomes
// /x/a.tprj when only /x exists. A relative name or an empty path starts in the remembered folder,
// then the documents folder, then home.
QString g_FileDialogStart(const QString& initialPath)
{
    const QFileInfo given(initialPath);
    if (!initialPath.isEmpty() && given.isAbsolute()) {
        if (given.isDir())
            return given.absoluteFilePath();
        const QString folder = ExistingFolder(given.absolutePath());
        return folder.isEmpty() ? initialPath : QDir(folder).filePath(given.fileName());
    }
    QString folder = g_RememberedFileFolder();
    if (folder.isEmpty())
        folder = ExistingFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (folder.isEmpty())
        folder = QDir::homePath();
    return initialPath.isEmpty() ? folder : QDir(folder).filePath(initialPath);
}

QString g_PromptFileDialog(CFileDialogRequest request)
{
    request.initialPath = g_FileDialogStart(request.initialPath);
    const QString chosen = g_PromptService().FileDialog(request);
    // Cancelling leaves the remembered folder alone. A multiple answer holds one path a line, and
    // the first decides.
    if (!chosen.isEmpty())
        g_RememberFileFolder(QFileInfo(chosen.section(u'\n', 0, 0)).absolutePath());
    return chosen;
}

void AfxNotice(UINT stringId, UINT flags) { g_PromptService().Notice(g_LoadString(stringId), Caption(), flags, stringId); }
// The id comes before the flags here, the reverse of AfxMessageBox; both are UINT, so swapped
// arguments still compile.
void AfxNotice(const QString& text, UINT stringId, UINT flags) { g_PromptService().Notice(text, Caption(), flags, stringId); }

void AfxWithdrawNotice(UINT stringId) { g_PromptService().WithdrawNotice(stringId); }

QString g_PromptOpenFile(const QString& title, const QString& filter, const QString& initialPath)
{
    // The values follow the field order of CFileDialogRequest; the two flags after initialPath
    // keep their default of false.
    return g_PromptFileDialog({false, title, filter, {}, initialPath});
}

QStringList g_PromptOpenFiles(const QString& title, const QString& filter, const QString& initialPath)
{
    CFileDialogRequest request{false, title, filter, {}, initialPath};
    request.multiple = true;
    return g_PromptFileDialog(request).split(u'\n', Qt::SkipEmptyParts);
}

QString g_PromptSaveFile(const QString& title, const QString& filter, const QString& defaultExt, const QString& initialPath)
{
    return g_PromptFileDialog({true, title, filter, defaultExt, initialPath});
}

QString g_PromptSaveFileCallerAsks(const QString& title, const QString& filter, const QString& defaultExt, const QString& initialPath)
{
    CFileDialogRequest request{true, title, filter, defaultExt, initialPath};
    request.callerConfirmsOverwrite = true;
    return g_PromptFileDialog(request);
}

QString g_PromptFolder(const QString& title, const QString& initialPath)
{
    // Bypasses g_PromptFileDialog, so the start path is passed unchanged and the chosen folder is
    // not remembered.
    return g_PromptService().FolderDialog(title, initialPath);
}

std::vector<UINT> CScriptedPrompt::Ids() const
{
    std::vector<UINT> ids;
    for (auto& r : m_records)
        if (!r.isFile)
            ids.push_back(r.id);
    return ids;
}

int CScriptedPrompt::MessageBox(const QString& text, const QString&, UINT flags, UINT stringId)
{
    m_records.push_back({stringId, text, flags, false});
    if (m_buttons.empty())
        return g_DefaultButton(flags);
    int b = m_buttons.front();
    m_buttons.pop_front();
    return b;
}

QString CScriptedPrompt::FileDialog(const CFileDialogRequest& request)
{
    // For file and folder records the flags field tells the kind: 0 open, 1 save, 2 folder. Both
    // kinds draw on the same queue of paths.
    m_records.push_back({0, request.title, request.save ? 1u : 0u, true, request.initialPath});
    if (m_files.empty())
        return {};
    QString f = m_files.front();
    m_files.pop_front();
    return f;
}

QString CScriptedPrompt::FolderDialog(const QString& title, const QString&)
{
    m_records.push_back({0, title, 2u, true});
    if (m_files.empty())
        return {};
    QString f = m_files.front();
    m_files.pop_front();
    return f;
}

CScopedScriptedPrompt::CScopedScriptedPrompt()
{
    auto p = std::make_unique<CScriptedPrompt>();
    m_prompt = p.get();
    m_previous = g_SetPromptService(std::move(p));
}

// The scripted service comes back as the return value and is destroyed here, so references to it
// end with this object. Nested scopes must end in reverse order.
CScopedScriptedPrompt::~CScopedScriptedPrompt() { g_SetPromptService(std::move(m_previous)); }

std::unique_ptr<IPromptService> g_CreateEnvPromptService()
{
    if (!qEnvironmentVariableIsSet("QUILLET_PROMPTS"))
        return nullptr;
    return std::make_unique<CEnvPrompt>(qEnvironmentVariable("QUILLET_PROMPTS").split(u',', Qt::SkipEmptyParts));
}

void g_ReportNotAvailable(const QString& what)
{
    const QString text = g_DialogText(QStringLiteral("该功能暂不可用"));
    const QString plain = g_PlainMenuText(what);
    AfxMessageBox(plain.isEmpty() ? text : text + QStringLiteral(": ") + plain, MB_OK | MB_ICONINFORMATION);
}
