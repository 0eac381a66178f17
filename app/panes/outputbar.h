#pragma once
// The output pane: four pages of messages from the message store (compile, communication,
// convert, find) and, while the controller is monitored, a quick monitor page. The store tells
// the pane about every message with WM_OUTPUT_MESSAGE; the main frame registers the pane's
// handle with CErrorCenter::SetOutputWnd. A compile sends tens of thousands of records in a few
// moments: the pane gathers them and shows each gathered run at once, when the window is next
// idle (or when someone reads the pane), so that the window answers while they arrive.
#include "platform/core/messages.h"
#include <QDockWidget>
#include <QPointer>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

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

    // The pane as the records told so far make it (those still gathered are shown first).
    COutputList* GetList(int page);
    QTabWidget* GetTabWnd();
    int GetActiveTab();
    // Pane visibility as the frame asked for it (the widget may not be mapped offscreen).
    void ShowPane(bool show);
    void FocusActiveChild();
    // After a project find: the find page in front with its first hit current and the keyboard
    // in it, so that the arrows walk the hits and Enter goes to one; false (nothing changes)
    // when no line of the page names a place.
    bool FocusFirstHit();
    IOutputPaneHost& Host() const { return *m_pHost; }
    // The quick monitor page's file: the project folder, "\DATA", "\FastMonitor.MON".
    QString QuickMonitorFilePath() const;

private:
    // A record as the pane shows it, gathered until the next showing.
    struct tagPendingLine {
        int page = 0;
        int index = -1;
        QString text;
        bool add = false;        // a line is added
        bool showPage = false;   // its page comes to the front
    };
    void Gather(const tagErrorMessage& record);
    // Shows every gathered record: one insertion for each run of lines of a page and one
    // selection for each page, so that the lists are laid out once, not once a record.
    void ShowGathered();

    std::vector<tagPendingLine> m_pending;
    bool m_bShowQueued = false;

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
