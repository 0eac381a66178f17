#pragma once
// The main window of the environment: menu bar, MDI area with one tabbed window per document,
// and the closing sequence. It serves the application and the documents through
// CMainFrameServices and shows template-created windows as the frame host.
#include "app/framesvc.h"
#include "platform/widgets/docview.h"
#include <QMainWindow>

class QMdiArea;
class QMdiSubWindow;
class CCommandActions;

class CMainFrame : public QMainWindow, public CMainFrameServices, public CFrameHost {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // CMainFrameServices
    QWidget* GetWindow() override { return this; }
    bool IsMonitoring() const override { return m_bMonitoring; }
    bool IsOnlineModify() const override { return m_bOnlineModify; }
    bool IsCommBusy() const override { return m_nPendingTask != 0; }
    void LoadNoProjectMenu() override;
    void CloseDocWindow(int fileId) override;
    void RedrawAll() override;

    // CFrameHost
    QWidget* AddDocumentWindow(CDocTemplate* tmpl, CDocument* doc, CView* view) override;
    void CloseDocumentWindows(CDocument* doc) override;
    void SetDocumentWindowTitle(CDocument* doc, const QString& title) override;

    QMdiArea* GetMdiArea() const { return m_pMdiArea; }
    // Puts menu resource menuId of the current language into the menu bar.
    void InstallMenu(UINT menuId);
    UINT GetMenuId() const { return m_nMenuId; }
    CCommandRouter& Router() { return m_router; }
    // Active document and its view.
    CDocument* GetActiveDocument() const;
    CView* GetActiveView() const;

    // Run-time state (filled in by the online operations).
    bool m_bMonitoring = false;
    bool m_bOnlineModify = false;
    int m_nPendingTask = 0;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void SaveWorkspaceState();
    void RestoreWorkspaceState();
    QMdiSubWindow* FindWindow(CDocument* doc) const;

    QMdiArea* m_pMdiArea = nullptr;
    CCommandActions* m_pActions = nullptr;
    CCommandRouter m_router;
    UINT m_nMenuId = 0;
};
