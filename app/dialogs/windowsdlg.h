#pragma once
// The window manager (Window → 窗口管理): the open document windows in a list in which several
// may be chosen. Activate brings the one chosen to the front and closes the list (a double-click
// on a window does the same), Save saves the chosen windows' documents, Close Windows closes them
// once every changed one was asked about (Cancel at any question keeps them all, unsaved), OK
// closes the list.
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
        // Closes the windows given, all or none: every save question is asked before any window
        // is saved or closed. False when the user kept them (or a save failed).
        std::function<bool(const QList<QMdiSubWindow*>&)> close;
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
