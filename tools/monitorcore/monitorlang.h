#pragma once
// The start of a monitor program: its user folder, the choice of the user-interface language
// (argument, "Language.cfg", the system's language), the language dialog's rule and the loop
// that runs the main window again after a language switch in the same process.
#include "config/link/linksetup.h"
#include "platform/core/wintypes.h"
#include <QString>
#include <QTimer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTranslator;

// Registers the string tables of the two programs (compiled into this library); call once
// before the first language choice.
void g_InitMonitorResources();

// The suite's user folder: <Documents>/Tessaly Quillet/ (ending with a separator).
QString g_MonitorUserFolder();
// 2052 when the user's interface language is Chinese, else 1033.
int g_SystemUiLanguage();

// The language of a pass (0 Chinese, 1 English): the command-line text read as a decimal number
// when it is 0 or 1 (the text is emptied once looked at, so a restart takes the file), else the
// first line of the language file ("1" English, anything else Chinese), else English unless
// the system's language is 2052.
int g_ChooseUiLanguage(QString& commandLine, const QString& languageFile, int systemLanguage);
// Writes the bare digit; false when the file cannot be written.
bool g_WriteLanguageFile(const QString& path, int language);

// The language dialog's OK: writes the file when the choice differs from the language saved
// last (message failId when it cannot), and reports a change only when the choice also differs
// from the running language.
class CLanguageModel {
public:
    CLanguageModel(int running, int& selected, const QString& languageFile, UINT failId)
        : m_running(running), m_selected(selected), m_file(languageFile), m_failId(failId)
    {
        m_sel = selected;
    }
    int m_sel = 0;  // the list's index
    void OnOK();
    bool Changed() const { return m_changed; }

private:
    int m_running;
    int& m_selected;
    QString m_file;
    UINT m_failId;
    bool m_changed = false;
};

// The application object of a monitor program.
class CMonitorApp {
public:
    // deliverables: the program's string tables, in the order they are searched.
    CMonitorApp(const QStringList& deliverables, const QString& commandLine, const QString& userFolder, int systemLanguage);
    ~CMonitorApp();
    // The application of a program started with these arguments: the language text (read as
    // g_ChooseUiLanguage reads it) and, when the environment started it, the argument that hands
    // it the environment's link as the settings store holds it now, the one that names the
    // environment's process and the one that names the open project's controller model.
    static std::unique_ptr<CMonitorApp> FromArguments(const QStringList& deliverables, const QStringList& arguments,
                                                      const QString& userFolder, int systemLanguage);
    QString LanguageFile() const { return m_userFolder + QStringLiteral("Language.cfg"); }
    QString UserFolder() const { return m_userFolder; }
    int RunningLanguage() const { return m_running; }
    int& SelectedLanguage() { return m_selected; }
    // Chooses the language of the next pass and applies its string tables, and the toolkit's
    // own texts (file and colour dialogs, standard buttons) in it from the system's Qt
    // translations (none for English, or when they are not installed).
    void SelectUiLanguage();
    // Set by a confirmed language switch: the window closes and runs again.
    void RequestRestart() { m_restart = true; }
    // Runs passes (choose language, run the window, which saves its settings) while a restart
    // is requested; the link is closed by the caller afterwards.
    void Run(const std::function<void(CMonitorApp&)>& pass);
    // The link the first window starts on (the environment's); a window of a later pass takes
    // the one its settings file holds, which is the link the user left.
    void HandLink(const tagLinkSetup& link) { m_handedLink = link; }
    std::optional<tagLinkSetup> TakeHandedLink() { return std::exchange(m_handedLink, std::nullopt); }
    // The environment that started the program (0: started by hand); the program ends with it.
    qint64 EnvironmentProcess() const { return m_environment; }
    // The controller model the environment named ("NX46"); empty when started by hand or
    // without an open project.
    const QString& ControllerModel() const { return m_model; }
    // Ends the program as the user's close would: every open window of the pass is closed
    // (dialogs first, then the main window, which saves its settings) and no pass follows.
    void End();
    bool Ending() const { return m_ending; }

private:
    QStringList m_deliverables;
    QString m_commandLine;
    QString m_userFolder;
    int m_system;
    int m_running = 0;
    int m_selected = 0;
    bool m_restart = true;
    bool m_ending = false;
    qint64 m_environment = 0;
    QString m_model;
    std::unique_ptr<QTimer> m_endTimer;  // closes the open windows while the program ends
    std::optional<tagLinkSetup> m_handedLink;
    std::unique_ptr<QTranslator> m_toolkitTranslation;
};
