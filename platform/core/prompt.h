#pragma once
// Every message box and file or folder dialog goes through one prompt service. The default
// service (installed by the widgets layer) shows Qt dialogs; tests install a scripted service;
// end-to-end runs set QUILLET_PROMPTS to a comma-separated answer list ("yes,ok,cancel",
// "file:/path") and every prompt is written to standard error as one line
// "prompt <string id or 0> <flags> <text>".
#include "platform/core/wintypes.h"
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

struct CFileDialogRequest {
    bool save = false;
    QString title;
    QString filter;        // Qt filter text, e.g. "工程文件 (*.tprj)"
    QString defaultExt;
    QString initialPath;
    // An open dialog that takes several existing files: the answer holds their paths, one a line.
    bool multiple = false;
    // A save dialog whose caller asks before it replaces a file, naming it: the dialog does not
    // ask as well.
    bool callerConfirmsOverwrite = false;
};

class IPromptService {
public:
    virtual ~IPromptService() = default;
    // Returns IDOK, IDCANCEL, IDYES, IDNO, ...; stringId is 0 for a text not from the table.
    virtual int MessageBox(const QString& text, const QString& caption, UINT flags, UINT stringId) = 0;
    // Empty when cancelled.
    virtual QString FileDialog(const CFileDialogRequest& request) = 0;
    virtual QString FolderDialog(const QString& title, const QString& initialPath) = 0;
    // A notice read while working on: it neither waits for an answer nor takes the clicks and
    // keys that follow. Services without a window of their own show it as a message box.
    virtual void Notice(const QString& text, const QString& caption, UINT flags, UINT stringId)
    {
        MessageBox(text, caption, flags, stringId);
    }
    // Takes a notice of that string away once what it says no longer holds.
    virtual void WithdrawNotice(UINT /*stringId*/) {}
};

// The default button of a message box with these flags.
int g_DefaultButton(UINT flags);

// Replaces the service; returns the previous one (ownership passes to the caller).
std::unique_ptr<IPromptService> g_SetPromptService(std::unique_ptr<IPromptService> service);
IPromptService& g_PromptService();

int AfxMessageBox(UINT stringId, UINT flags = MB_OK);
int AfxMessageBox(const QString& text, UINT flags = MB_OK, UINT stringId = 0);
void AfxNotice(UINT stringId, UINT flags = MB_OK | MB_ICONINFORMATION);
// A notice of a text made from that string (its arguments filled in); the id names the notice.
void AfxNotice(const QString& text, UINT stringId, UINT flags = MB_OK | MB_ICONINFORMATION);
void AfxWithdrawNotice(UINT stringId);
QString g_PromptOpenFile(const QString& title, const QString& filter, const QString& initialPath = {});
// The same for several files at once (an import); empty when cancelled.
QStringList g_PromptOpenFiles(const QString& title, const QString& filter, const QString& initialPath = {});
QString g_PromptSaveFile(const QString& title, const QString& filter, const QString& defaultExt, const QString& initialPath = {});
// The same for a caller that asks itself, naming the file, before it replaces one: the dialog
// does not ask as well.
QString g_PromptSaveFileCallerAsks(const QString& title, const QString& filter, const QString& defaultExt,
                                   const QString& initialPath = {});
QString g_PromptFolder(const QString& title, const QString& initialPath = {});

// Tells the user that a function of this build is not available (yet); what names it.
void g_ReportNotAvailable(const QString& what = {});

// Answers from a queue and records every prompt. Without queued answers a message box gets its
// default button and a file dialog is cancelled.
class CScriptedPrompt : public IPromptService {
public:
    struct Record {
        UINT id;
        QString text;
        UINT flags;
        bool isFile;
        QString initialPath = {};  // where a file dialog opened
    };
    void Answer(int button) { m_buttons.push_back(button); }
    void AnswerFile(const QString& path) { m_files.push_back(path); }
    const std::vector<Record>& Records() const { return m_records; }
    std::vector<UINT> Ids() const;
    void Clear() { m_records.clear(); m_buttons.clear(); m_files.clear(); }

    int MessageBox(const QString& text, const QString& caption, UINT flags, UINT stringId) override;
    QString FileDialog(const CFileDialogRequest& request) override;
    QString FolderDialog(const QString& title, const QString& initialPath) override;
    // Recorded like a message box; it takes no queued answer.
    void Notice(const QString& text, const QString&, UINT flags, UINT stringId) override
    {
        m_records.push_back({stringId, text, flags, false});
    }

private:
    std::deque<int> m_buttons;
    std::deque<QString> m_files;
    std::vector<Record> m_records;
};

// Installs a scripted test service for the lifetime of the object and restores the previous.
class CScopedScriptedPrompt {
public:
    CScopedScriptedPrompt();
    ~CScopedScriptedPrompt();
    CScriptedPrompt* operator->() { return m_prompt; }
    CScriptedPrompt& operator*() { return *m_prompt; }

private:
    CScriptedPrompt* m_prompt;
    std::unique_ptr<IPromptService> m_previous;
};

// The end-to-end service chosen by QUILLET_PROMPTS; null when the variable is not set.
std::unique_ptr<IPromptService> g_CreateEnvPromptService();
