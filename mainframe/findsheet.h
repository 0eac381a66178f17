#pragma once
// The modeless find / replace / go-to sheet of the main window. The sheet keeps the search
// request (text, replacement, options, scope); for the current program it searches nothing
// itself but sends WM_FIND_REPLACE to the main window, which passes it to the active view, and
// every searching view carries the request out in its own content.
//
// CFindReplaceModel holds the sheet's state and rules (button checks, which settings are kept,
// what a button sends) without a window; CFindReplaceDlg shows it as three pages.
#include "app/framesvc.h"
#include "platform/core/wintypes.h"
#include <QDialog>
#include <functional>

class QTabWidget;
class QLineEdit;
class QCheckBox;
class QRadioButton;
class QComboBox;
class QPushButton;

class CFindReplaceModel {
public:
    enum EnumPage { emFindPage = 0, emReplacePage = 1, emGotoPage = 2 };
    // Commands of RunCommand (WM_FIND_REPLACE's wParam for 0 to 3).
    enum EnumCommand { emFindNext = 0, emReplace = 1, emGoTo = 2, emReplaceAll = 3, emFindAll = 4 };
    static constexpr int nMaxText = 32;
    static constexpr int nMaxLineDigits = 6;

    // What one page shows; the pages keep their values while the program runs.
    struct tagPageFields {
        QString findText;
        QString replaceText;
        bool matchCase = false;
        bool wholeWord = false;
        int direction = 1;  // 0 up, 1 down
        int scope = 0;      // 0 current program, 1 all programs
    };

    // Sends a command: WM_FIND_REPLACE to the main window for the current program, the
    // project-wide search for all programs.
    using Sender = std::function<void(int command, int scope)>;
    explicit CFindReplaceModel(Sender sender = {}) : m_send(std::move(sender)) {}
    void SetSender(Sender sender) { m_send = std::move(sender); }

    // Reads "FindWhat", "ReplaceWith", "bMatchCase" and "bWholeWord" where the settings store has
    // them (the options into the sheet only; the pages' check boxes start cleared).
    void InitPages();

    QString GetFindWhat() const { return m_strFindWhat; }
    QString GetReplaceWith() const { return m_strReplaceWith; }
    bool IsMatchCase() const { return m_bMatchCase; }
    bool IsWholeWord() const { return m_bWholeWord; }
    bool IsSearchDown() const { return m_nDirection != 0; }
    bool IsFromCursor() const { return m_bFromCursor; }
    void SetFromCursor(bool on) { m_bFromCursor = on; }
    int GetScope() const { return m_nScope; }
    tagFindRequest GetRequest() const;

    // The sheet's find text; the shown find or replace page takes it into its find edit.
    void SetFindWhat(const QString& text, int shownPage);
    void EnableReplace(bool on) { m_bReplaceEnabled = on; }
    bool IsReplaceEnabled() const { return m_bReplaceEnabled; }
    // Disabling sets both pages' scope to the current program; enabling again brings back what
    // they had.
    void EnableProjectScope(bool on);
    bool IsProjectScopeEnabled() const { return m_bProjectScope; }

    tagPageFields& Page(int page) { return m_pages[std::clamp(page, 0, 2)]; }
    const tagPageFields& Page(int page) const { return m_pages[std::clamp(page, 0, 2)]; }
    // A find or replace page becomes the shown one: it takes the sheet's texts.
    void ActivatePage(int page);
    // A find or replace page is left: its find text becomes the sheet's.
    void DeactivatePage(int page);

    // The buttons of the pages. The checks report refusals as message boxes (string ids) and
    // return where the focus goes: -1 none (the command ran), else the control id of the edit.
    int OnFindNextButton(int page);
    int OnFindAllButton();
    int OnReplaceButton();
    int OnReplaceAllButton();
    int OnGotoButton();

    // Takes the page's values into the sheet, keeps the settings the button keeps and sends.
    void RunCommand(int command, int page);

private:
    int RunFindButton(int command, int page);
    int CheckReplaceFields();

    Sender m_send;
    QString m_strFindWhat;
    QString m_strReplaceWith;
    bool m_bMatchCase = false;
    bool m_bWholeWord = false;
    int m_nDirection = 1;
    int m_nScope = 0;
    bool m_bReplaceEnabled = true;
    bool m_bProjectScope = true;
    bool m_bFromCursor = false;
    tagPageFields m_pages[3];
    int m_chosenScope[2] = {0, 0};  // the find and replace pages' scope while it is disabled
};

// The sheet's window: caption 62757, the pages "查找", "替换" and "定位".
class CFindReplaceDlg : public QDialog {
    Q_OBJECT
public:
    enum : UINT {
        IDC_FIND_TEXT = 1121, IDC_MATCH_CASE = 1128, IDC_UP = 1126, IDC_DOWN = 1127, IDC_WHOLE_WORD = 1129,
        IDC_SCOPE = 1806, IDC_FIND_NEXT = 1130, IDC_FIND_ALL = 1131, IDC_CANCEL = 1304, IDC_REPLACE_TEXT = 1057,
        IDC_REPLACE = 1059, IDC_REPLACE_ALL = 1058,
    };

    CFindReplaceDlg(CFindReplaceModel& model, QWidget* owner);

    CFindReplaceModel& Model() { return m_model; }
    int GetActivePage() const;
    void SetActivePage(int page);
    // The sheet's find text; the shown find or replace page puts it into its find edit.
    void SetFindWhat(const QString& text);
    // The active page's text field takes the keyboard, its text selected, so that typing replaces it.
    void FocusFindText();
    // Enables the replace page's Replace and Replace-all buttons.
    void EnableReplace(bool on);
    // Enables the scope boxes of the find and replace pages; disabling sets them to the
    // current program, enabling brings back the user's choice. What the user typed into the
    // shown page stays.
    void EnableProjectScope(bool on);
    // The control of a page by its dialog id (for the tests and the focus after a refusal).
    QWidget* Control(int page, UINT id) const;

signals:
    void closed(const QPoint& topLeft);

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

private:
    struct Page {
        QWidget* widget = nullptr;
        QLineEdit* find = nullptr;
        QLineEdit* replace = nullptr;
        QCheckBox* matchCase = nullptr;
        QCheckBox* wholeWord = nullptr;
        QRadioButton* up = nullptr;
        QRadioButton* down = nullptr;
        QComboBox* scope = nullptr;
        QPushButton* findNext = nullptr;
        QPushButton* findAll = nullptr;
        QPushButton* replaceOne = nullptr;
        QPushButton* replaceAll = nullptr;
    };
    void BuildPage(int index);
    void ReadFields(int page);
    void ShowFields(int page);
    void ShowFlags(int page);
    void OnButton(int page, UINT id);
    void OnPageChanged(int index);

    CFindReplaceModel& m_model;
    QTabWidget* m_tabs = nullptr;
    Page m_pages[3];
    int m_nShown = 0;
};

// Where the find sheet goes when its window covers the point (the start of a selected match):
// up so that its bottom is 20 pixels above the point when there is room, else down so that its
// top is 40 pixels below it when it then stays on the screen. False: it stays where it is.
bool g_FindSheetTopAvoiding(const QRect& sheet, const QPoint& point, int screenHeight, int& top);
