#pragma once
// The window manager (Window → 窗口管理): the open document windows in a list in which several
// may be chosen. Activate brings the one chosen to the front and closes the list (a double-click
// on a window does the same), Save saves the chosen windows' documents, Close Windows closes them
// (each asks about its own changes and stays when the user keeps it), OK closes the list.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <functional>

class QListWidget;
class QMdiSubWindow;
class QPushButton;

class CWindowsDlg : public QDialog {
    Q_OBJECT
public:
    struct Host {
        std::function<QList<QMdiSubWindow*>()> windows;   // the open windows, in tab order
        std::function<void(QMdiSubWindow*)> activate;
        std::function<bool(QMdiSubWindow*)> save;          // false: the document was not saved
    };
    CWindowsDlg(Host host, QMdiSubWindow* front, QWidget* parent = nullptr);

    QListWidget* List() const { return m_pList; }
    QPushButton* ActivateButton() const { return m_pActivate; }
    QPushButton* SaveButton() const { return m_pSave; }
    QPushButton* CloseButton() const { return m_pClose; }

private:
    void Fill(const QList<QMdiSubWindow*>& chosen);
    QList<QMdiSubWindow*> Chosen() const;
    void UpdateButtons();
    void OnActivate();
    void OnSave();
    void OnCloseWindows();

    Host m_host;
    QListWidget* m_pList = nullptr;
    QPushButton* m_pActivate = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pClose = nullptr;
    QList<QPointer<QMdiSubWindow>> m_shown;   // the window of each row
};
