#pragma once
// The prompt service that shows real dialogs: message boxes with the buttons, icon and default
// button the MB_ flags ask for, file dialogs and the folder dialog.
#include "platform/core/prompt.h"
#include <vector>

// What a message box with these flags shows.
struct CMessageBoxLayout {
    enum EIcon { NoIcon, Error, Question, Warning, Information };
    std::vector<int> buttons;   // IDOK, IDCANCEL, IDYES, ... in display order
    int defaultButton = IDOK;
    int escapeButton = 0;       // 0: Escape does not close the box
    EIcon icon = NoIcon;
};
CMessageBoxLayout g_MessageBoxLayout(UINT flags);
// The caption of a button in the applied language.
QString g_MessageBoxButtonText(int id);

// Converts a filter in the "name|*.a;*.b|name|*.c||" form to Qt's "name (*.a *.b);;name (*.c)";
// a filter without "|" is returned unchanged. "*.*" becomes "*".
QString g_ConvertFileFilter(const QString& filter);

class CQtPromptService : public IPromptService {
public:
    int MessageBox(const QString& text, const QString& caption, UINT flags, UINT stringId) override;
    QString FileDialog(const CFileDialogRequest& request) override;
    QString FolderDialog(const QString& title, const QString& initialPath) override;
    // A panel in the lower right corner of the active window, without the focus.
    void Notice(const QString& text, const QString& caption, UINT flags, UINT stringId) override;
    void WithdrawNotice(UINT stringId) override;
};

// Installs the scripted service of QUILLET_PROMPTS when the variable is set, else the Qt service.
void g_InstallQtPromptService();
