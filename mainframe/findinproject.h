#pragma once
// The find-in-project dialog (Ctrl+Shift+F): lists every match of the chosen programs (all of
// the project's, the open ones or the active one; instruction lists, ladders, charts) in the
// output pane's find page. It asks to save modified documents first, so that what it lists is
// what the files hold.
//
// CFindInProgModel holds the fields and the search without a window; CFindInProgDlg shows it.
#include "mainframe/projectsearch.h"
#include "platform/core/wintypes.h"
#include <QDialog>

class QLineEdit;
class QCheckBox;
class QRadioButton;

class CFindInProgModel {
public:
    enum EnumScope { emAllPrograms = 0, emOpenPrograms = 1, emActiveProgram = 2 };
    static constexpr int nMaxText = 32;

    QString m_strFindWhat;
    bool m_bMatchCase = false;
    bool m_bWholeWord = false;
    bool m_bFindInIL = true;
    bool m_bFindInLD = true;
    bool m_bFindInSFC = true;
    int m_nScope = -1;
    int m_nMatches = 0;
    int m_nFiles = 0;

    // A text offered by the caller (the word at the ladder's cursor); kept only while the
    // settings hold no find text yet.
    void OfferFindText(const QString& text) { m_strFindWhat = text.left(nMaxText); }
    // Loads "FindOption", "FindWhat", "bFindInIL", "bFindInLD", "bFindInSFC", "bMatchCase" and
    // "bWholeWord" where the settings store has them; a scope outside 0 to 2 becomes 0.
    void Init();
    // The type check boxes take part unless the active program alone is searched.
    bool TypesEnabled() const { return m_nScope != emActiveProgram; }

    // The find button: checks the fields (refusals as message boxes), keeps the settings, asks to
    // save modified documents and lists the matches. The control id the focus goes to after a
    // refusal, 0 when the user cancelled a save prompt (the dialog stays open), -1 when the
    // search ran (the dialog closes).
    int OnFind(IProjectSearchHost& host);

    // The search of one list of program files (the last step of OnFind).
    void SearchFiles(IProjectSearchHost& host, const QStringList& paths);
};

// Dialog 406 "工程内查找".
class CFindInProgDlg : public QDialog {
    Q_OBJECT
public:
    enum : UINT {
        IDD = 406,
        IDC_FIND_TEXT = 1121,
        IDC_MATCH_CASE = 1128,
        IDC_WHOLE_WORD = 1129,
        IDC_FIND_IL = 1077,
        IDC_FIND_SFC = 1078,
        IDC_FIND_LD = 1079,
        IDC_SCOPE_ALL = 1145,
        IDC_SCOPE_OPEN = 1389,
        IDC_SCOPE_ACTIVE = 1255,
    };

    CFindInProgDlg(CFindInProgModel& model, IProjectSearchHost& host, QWidget* parent);
    CFindInProgModel& Model() { return m_model; }
    QWidget* Control(UINT id) const;
    // The find button (also what Enter does).
    void OnFind();

private:
    void ShowFields();
    void ReadFields();
    void OnScopeChanged();

    CFindInProgModel& m_model;
    IProjectSearchHost& m_host;
    QLineEdit* m_pFind = nullptr;
    QCheckBox* m_pMatchCase = nullptr;
    QCheckBox* m_pWholeWord = nullptr;
    QCheckBox* m_pIL = nullptr;
    QCheckBox* m_pLD = nullptr;
    QCheckBox* m_pSFC = nullptr;
    QRadioButton* m_pScope[3] = {};
};
