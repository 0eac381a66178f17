#pragma once
// The prompt service that shows real dialogs: message boxes with the buttons, icon and default
// button the MB_ flags ask for, file dialogs and the folder dialog.
#include "platform/core/prompt.h"
#include <QList>
#include <vector>

class QWidget;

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

// What a message box shows of a long text: the whole text when it takes at most maxLines lines
// (a paragraph taking one line for every wrapColumn columns, a wide character two), else its
// first lines and a last line "…"; the box then holds the whole text in its details, which
// scroll, so that it is never taller than the screen.
QString g_MessageBoxHead(const QString& text, int maxLines = 24, int wrapColumn = 80);

// Converts a filter in the "name|*.a;*.b|name|*.c||" form to Qt's "name (*.a *.b);;name (*.c)";
// a filter without "|" is returned unchanged. "*.*" becomes "*".
QString g_ConvertFileFilter(const QString& filter);

class CQtPromptService : public IPromptService {
public:
    // One box at a time: a box that only informs (OK alone), asked for while another box waits
    // for its answer (by a timer or a result that came meanwhile), is answered OK at once and
    // shown when the box in front has been answered; the same text waits only once. A question
    // asked meanwhile stands offset from the box below it, so that both can be read.
    int MessageBox(const QString& text, const QString& caption, UINT flags, UINT stringId) override;
    QString FileDialog(const CFileDialogRequest& request) override;
    QString FolderDialog(const QString& title, const QString& initialPath) override;
    // A panel in the lower right corner of the active window, without the focus.
    void Notice(const QString& text, const QString& caption, UINT flags, UINT stringId) override;
    void WithdrawNotice(UINT stringId) override;

private:
    struct Waiting {
        QString text, caption;
        UINT flags, stringId;
    };
    int ShowBox(const QString& text, const QString& caption, UINT flags);
    QList<QWidget*> m_open;  // the boxes waiting for an answer, the front one last
    std::vector<Waiting> m_waiting;
};

// Installs the scripted service of QUILLET_PROMPTS when the variable is set, else the Qt service.
void g_InstallQtPromptService();

// The dynamic property set on a window in front before it is closed because the program is to
// end (asked from outside, not by the user). A question whose default answer is No then ends
// with No; one without a neutral answer keeps waiting.
inline constexpr char kEndAskedFromOutside[] = "quilletEndAskedFromOutside";

// The names in the folder that the file dialogs cannot show or open (names that are not UTF-8,
// as another system may have written them), with their undecodable bytes written as \xHH.
QStringList g_UndecodableNames(const QString& folder);
