#pragma once
// The modeless find / replace / go-to sheet of the main window, in its least form: three pages
// whose buttons send WM_FIND_REPLACE to the frame, which passes it to the active view.
#include <QDialog>

class QTabWidget;
class QLineEdit;

class CFindSheet : public QDialog {
    Q_OBJECT
public:
    explicit CFindSheet(QWidget* owner, quint64 frameHwnd);
    void SetPage(int page);
    int GetPage() const;
    void SetFindText(const QString& text);
    QString GetFindText() const;
    void AllowReplace(bool allow);
    bool IsReplaceAllowed() const { return m_bReplace; }
    void SetLadderMode(bool on) { m_bLadder = on; }
    bool IsLadderMode() const { return m_bLadder; }

private:
    QTabWidget* m_tabs;
    QLineEdit* m_find[3];
    quint64 m_frame;
    bool m_bReplace = true;
    bool m_bLadder = false;
};
