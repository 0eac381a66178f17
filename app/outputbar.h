#pragma once
// The output pane: four pages of messages from the message store (compile, communication,
// convert, find) and, while the controller is monitored, a quick monitor page. The store tells
// the pane about every message with WM_OUTPUT_MESSAGE; the main frame registers the pane's
// handle with CErrorCenter::SetOutputWnd.
#include "platform/core/messages.h"
#include <QDockWidget>
#include <QPointer>
#include <QRect>
#include <functional>

class COutputList;
class CMonitElemBuffer;
class CMDIDocBase;
class CView;
class QTabWidget;
class CErrorCenter;
struct tagErrorMessage;

enum : UINT { IDC_QUICK_MONITOR_VIEW = 1255 };

class COutputBar : public QDockWidget, public CMsgWnd {
    Q_OBJECT
public:
    // What the pane asks of the frame and the application. Unset members fall back to the pane
    // itself (show/hide) or to the application; a missing service does nothing.
    struct Services {
        std::function<void(bool)> showPane;                 // CMainFrame::ShowOutputBar
        std::function<void()> focusActiveChild;             // CMainFrame::FocusActiveChild
        std::function<void(int page)> openSystemBlock;      // the system block dialog at a page
        std::function<int(const QString& path, int a, int b, int c, int d)> openProgramAt;
        std::function<void(const QString& keyword)> showHelp;
        std::function<bool()> isEnglishSelected;            // UI language chosen is English
        std::function<QString()> projectFolder;             // folder of the open project
        std::function<bool()> dockBack;                     // re-docks a floating pane
    };
    static void SetServices(const Services& services);
    static Services& GetServices();

    explicit COutputBar(QWidget* parent = nullptr);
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
    // The quick monitor page's file: the project folder, "\DATA", "\FastMonitor.MON".
    QString QuickMonitorFilePath() const;

private:
    void ShowRecord(const tagErrorMessage& record);

    QPointer<QWidget> m_pFrame;
    COutputList* m_lists[4] = {};      // by page - 1
    QTabWidget* m_pTabs = nullptr;
    QPointer<CView> m_pQuickView;
    CMDIDocBase* m_pQuickDoc = nullptr;
    QRect m_rectClient;
    CErrorCenter* m_pCenter = nullptr;
};
