/*
 * Picks the interface language and runs a monitor program as a series of passes, one for each
 * language used. Language 0 is Chinese (2052) and 1 is English (1033). CMonitorApp::Run selects
 * the language and then calls the pass, and goes round again only if a restart was asked for
 * meanwhile. CLanguageModel saves a new choice to the language file and notes whether a restart is
 * due. CMonitorApp::End stops further passes and closes the open windows from the innermost
 * outwards.
 */
#include "tools/monitorcore/monitorlang.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "tools/monitorcore/elemwrite.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

// Names the compiled-in strings explicitly, as a linker may otherwise drop resources that sit in a
// static library.
void g_InitMonitorResources() { Q_INIT_RESOURCE(monitor_strings); }

QString g_MonitorUserFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Tessaly Quillet/");
}

int g_SystemUiLanguage()
{
    const QStringList ui = QLocale::system().uiLanguages();
    // Only the first preference counts: a list of en-US, then zh-CN gives 1033, and so does an
    // empty list.
    return !ui.isEmpty() && ui.front().startsWith(QLatin1String("zh")) ? 2052 : 1033;
}

int g_ChooseUiLanguage(QString& commandLine, const QString& languageFile, int systemLanguage)
{
    if (!commandLine.isEmpty()) {
        const long long n = g_LeadingInteger(commandLine);
        // Cleared whatever it held, so the argument rules the first pass only. After a restart the
        // file decides, and a choice made in the dialog takes effect.
        commandLine.clear();
        if (n == 0 || n == 1)
            return int(n);
    }
    QFile f(languageFile);
    if (!g_OpenRegularFile(languageFile, f))
        return systemLanguage == 2052 ? 0 : 1;
    // Once the file opens, the system language no longer matters: "1" means English and any other
    // content, even none, means Chinese.
    const QByteArray first = f.readLine(256).trimmed();
    return first == "1" ? 1 : 0;
}

bool g_WriteLanguageFile(const QString& path, int language)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return g_WriteFileAtomic(path, QByteArray::number(language));
}

void CLanguageModel::OnOK()
{
    m_changed = false;
    // The new choice becomes m_selected only once it is saved, so after a failed write another OK
    // tries again.
    if (m_sel != m_selected) {
        m_changed = true;
        if (g_WriteLanguageFile(m_file, m_sel)) {
            m_selected = m_sel;
        } else {
            m_changed = false;
            AfxMessageBox(m_failId, MB_ICONEXCLAMATION);
        }
    }
    // Going back to the running language needs no restart. With 0 running and 1 saved earlier,
    // choosing 0 is written to the file but leaves m_changed false.
    if (m_sel == m_running)
        m_changed = false;
}

std::unique_ptr<CMonitorApp> CMonitorApp::FromArguments(const QStringList& deliverables, const QStringList& arguments,
                                                      const QString& userFolder, int systemLanguage)
{
    QStringList language = arguments;
    const bool environmentLink = language.removeAll(QString::fromLatin1(kEnvironmentLinkArgument)) > 0;
    const QString processPrefix = QString::fromLatin1(kEnvironmentProcessArgument);
    const QString modelPrefix = QString::fromLatin1(kEnvironmentModelArgument);
    qint64 environment = 0;
    QString model;
    // Runs from the end because takeAt shifts the entries behind it. When an argument is repeated,
    // the first one given therefore wins. What remains is joined as the language argument, so
    // these must be taken out beforehand.
    for (qsizetype i = language.size() - 1; i >= 0; --i)
        if (language[i].startsWith(processPrefix)) {
            environment = language.takeAt(i).mid(processPrefix.size()).toLongLong();
        } else if (language[i].startsWith(modelPrefix)) {
            model = language.takeAt(i).mid(modelPrefix.size()).trimmed();
        }
    auto app = std::make_unique<CMonitorApp>(deliverables, language.join(u' '), userFolder, systemLanguage);
    if (environmentLink)
        app->HandLink(g_ReadStoredLinkSettings());
    app->m_environment = environment > 0 ? environment : 0;
    app->m_model = model;
    return app;
}

CMonitorApp::CMonitorApp(const QStringList& deliverables, const QString& commandLine, const QString& userFolder, int systemLanguage)
    : m_deliverables(deliverables), m_commandLine(commandLine), m_userFolder(userFolder), m_system(systemLanguage)
{
}

CMonitorApp::~CMonitorApp() = default;

void CMonitorApp::SelectUiLanguage()
{
    m_running = g_ChooseUiLanguage(m_commandLine, LanguageFile(), m_system);
    g_SetStringLanguage(m_deliverables, m_running == 1 ? 1033 : 2052);
    m_selected = m_running;
    m_toolkitTranslation.reset();  // a translator leaves the application as it goes
    if (!QCoreApplication::instance())
        return;
    // Must follow g_SetStringLanguage, as the title is loaded in the language just set.
    QCoreApplication::setApplicationName(g_LoadString(AFX_IDS_APP_TITLE));
    if (m_running == 1)
        return;
    // Qt's own texts are English already, so only Chinese needs a translator. If loading or
    // installing fails, it is freed here and Qt's texts stay English.
    auto translation = std::make_unique<QTranslator>();
    if (translation->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translation.get()))
        m_toolkitTranslation = std::move(translation);
}

void CMonitorApp::End()
{
    m_ending = true;
    m_restart = false;
    // The innermost window first: a dialog's caller goes on once it is closed, and the next
    // look closes the window below it, down to the main window (or the one the pass is about
    // to show).
    if (!m_endTimer) {
        m_endTimer = std::make_unique<QTimer>();
        // Each tick closes at most one window; a tick without a modal window does nothing and the
        // timer keeps running.
        QObject::connect(m_endTimer.get(), &QTimer::timeout, m_endTimer.get(), [] {
            QWidget* top = QApplication::activeModalWidget();
            if (auto* dialog = qobject_cast<QDialog*>(top))
                dialog->reject();
            else if (top)
                top->close();
        });
    }
    m_endTimer->start(20);
}

void CMonitorApp::Run(const std::function<void(CMonitorApp&)>& pass)
{
    while (m_restart && !m_ending) {
        // Cleared before the pass, so only a request made during it leads to another. m_ending
        // still ends the loop if a pass asks for a restart after End.
        m_restart = false;
        SelectUiLanguage();
        pass(*this);
    }
    // Stopped here so that it cannot close a dialog opened after the run.
    m_endTimer.reset();
}
