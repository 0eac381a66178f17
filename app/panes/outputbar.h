#pragma once
// The output pane: four pages of messages from the message store (compile, communication,
// convert, find) and, while the controller is monitored, a quick monitor page. The store tells
// the pane about every message with WM_OUTPUT_MESSAGE; the main frame registers the pane's
// handle with CErrorCenter::SetOutputWnd.
#include "platform/core/messages.h"
#include <QDockWidget>
#include <QPointer>
#include <QRect>
#include <memory>

class COutputList;
class CMonitElemBuffer;
class CMDIDocBase;
class CView;
class QTabWidget;
class CErrorCenter;
struct tagErrorMessage;

enum : UINT { IDC_QUICK_MONITOR_VIEW = 1255 };

class COutputBar;

// What the pane asks of the main window and the application: the pane makes the host of the
// running environment unless it is handed one (tests).
class IOutputPaneHost {
public:
    virtual ~IOutputPaneHost() = default;
    virtual void ShowPane(COutputBar& pane, bool show) = 0;
    virtual void FocusActiveChild() = 0;
    // The system block dialog at a page.
    virtual void OpenSystemBlock(int page) = 0;
    virtual void OpenProgramAt(const QString& path, int a, int b, int c, int d) = 0;
    virtual void ShowHelp(const QString& keyword) = 0;
    // The user-interface language chosen is English.
    virtual bool IsEnglishSelected() = 0;
    // The folder of the open project (empty without one).
    virtual QString ProjectFolder() = 0;
    // Docks a floating pane again; false when it stays floating.
    virtual bool DockBack(COutputBar& pane) = 0;
};

class COutputBar : public QDockWidget, public CMsgWnd {
    Q_OBJECT
public:
    explicit COutputBar(QWidget* parent = nullptr, IOutputPaneHost* host = nullptr);
    ~COutputBar() override;

    void SetMainFrame(QWidget* frame);
    // Store the pane reads its records from (the application's store when not set).
    void SetErrorCenter(CErrorCenter* center) { m_pCenter = center; }
    CErrorCenter* GetErrorCenter() const;

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void ClearPage(int page);
    void AddQuickMonitorPage();
    void RemoveQuickMonitorPage();
    bool HasQuickMonitorPage() const;
    int FillQuickMonitorBuffer(CMonitElemBuffer* buffer);
    int ReadQuickMonitorBuffer(CMonitElemBuffer* buffer);

    COutputList* GetList(int page) const;
    QTabWidget* GetTabWnd() const { return m_pTabs; }
    int GetActiveTab() const;
    // Pane visibility as the frame asked for it (the widget may not be mapped offscreen).
    void ShowPane(bool show);
    void FocusActiveChild();
    IOutputPaneHost& Host() const { return *m_pHost; }
    // The quick monitor page's file: the project folder, "\DATA", "\FastMonitor.MON".
    QString QuickMonitorFilePath() const;

private:
    void ShowRecord(const tagErrorMessage& record);

    std::unique_ptr<IOutputPaneHost> m_pOwnHost;
    IOutputPaneHost* m_pHost;
    QPointer<QWidget> m_pFrame;
    COutputList* m_lists[4] = {};      // by page - 1
    QTabWidget* m_pTabs = nullptr;
    QPointer<CView> m_pQuickView;
    CMDIDocBase* m_pQuickDoc = nullptr;
    QRect m_rectClient;
    CErrorCenter* m_pCenter = nullptr;
};
