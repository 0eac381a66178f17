#pragma once
// Document and view classes of this module, registered by name for the document templates
// (the cross-reference table and the element usage window: crossrefviews.h).
#include "app/docclasses.h"
#include "app/lvtpane.h"
#include "extlib/gorlen/projtables.h"
#include "platform/core/messages.h"
#include <memory>

class CFlexGrid;
class CGridTable;
class CGVTGrid;
class CElemMonGrid;
class CLVTGrid;
class QMenu;
class CTableEnv;
class QTabBar;

// Base of the grid views: one flex grid over the whole view (and a tab bar for the tables that
// have tabs). The rules live in the view's CGridTable; the view routes the commands to it, shows
// the table's context menu, carries out the find sheet's requests (WM_FIND_REPLACE) and keeps
// the column widths in the settings under the table's name.
class CTableView : public CView, public CMsgWnd {
    Q_OBJECT
public:
    explicit CTableView(QWidget* parent = nullptr);
    ~CTableView() override;
    CFlexGrid* GetGrid() const { return m_pGrid; }
    virtual CGridTable* Table() const = 0;
    using CView::OnUpdate;
    using CCmdTarget::OnUpdate;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The context menu for a point of the grid's viewport (the clicked cell selected first, unless
    // it lies in the selection); the caller owns it. Null while the table has none.
    QMenu* BuildContextMenu(const QPoint& viewportPos);
    // The menu asked for by the keyboard (the Menu key, Shift+F10): at the current cell, for the
    // cells marked as they are, its first command active.
    void ShowKeyboardMenu();

protected:
    // The menu resource of the table's context menu (0: none).
    virtual UINT ContextMenuId() const { return 0; }
    CTableEnv& Env() const { return *m_pEnv; }
    void AddTabBar(QTabBar* tabs);
    void RegisterGridCommands();
    // Print, print preview and page set-up of the table itself.
    void RegisterPrintCommands();
    void RestoreColumnWidths(const QString& name);
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The table's menu for the cells marked now; the caller owns it.
    QMenu* BuildMenuForSelection();

    CFlexGrid* m_pGrid;
    QTabBar* m_pTabs = nullptr;
    CTableEnv* m_pEnv;
    QString m_strWidthsName;
};

class CGVTDoc : public CMDIDocBase {
    Q_OBJECT
public:
    BOOL OnOpenDocument(const QString& path) override;
    BOOL OnSaveDocument(const QString& path) override;
    BOOL SetMonitorMode(BOOL on) override;
    BOOL SetOnlineModifyMode(BOOL on) override;
    // The table changed outside the window (element comments written from a program): the
    // views show it again.
    void RefreshLayout() override;
};

class CGVTView : public CTableView {
    Q_OBJECT
public:
    CGVTView();
    ~CGVTView() override;
    void OnInitialUpdate() override;
    CGridTable* Table() const override;
    CGVTGrid* Rules() const { return m_pRules.get(); }
    // Follows the main window's monitoring and online modification and shows the list as the
    // project holds it now.
    void OnWindowActivated() override;

protected:
    UINT ContextMenuId() const override { return 190; }

private:
    std::unique_ptr<CGVTGrid> m_pRules;
};

// The local variable pane above a program view: the program document's list, shown without
// tabs. It never owns the list; the child frame hands it over.
class CLVTView : public CTableView, public ILVTPane {
    Q_OBJECT
public:
    CLVTView();
    ~CLVTView() override;
    void OnInitialUpdate() override;
    CGridTable* Table() const override;
    CLVTGrid* Rules() const { return m_pRules.get(); }
    // Refreshes the monitoring and online-modification state (the pane was activated).
    void Activate();

    // Tall enough for the header row and four variables.
    QSize sizeHint() const override;

    void SetLVTList(CLVTList* list) override;
    void SetPOUKind(int kind) override;
    void SetOnlineModify(int on) override;
    void SetProtected(BOOL on) override;
    void FillGrid() override;

protected:
    UINT ContextMenuId() const override { return 190; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<CLVTGrid> m_pRules;
};

class CElemMonDoc : public CMDIDocBase {
    Q_OBJECT
public:
    CElemMonData& Data() { return m_data; }
    BOOL OnOpenDocument(const QString& path) override;
    BOOL OnSaveDocument(const QString& path) override;
    BOOL FillMonitorBuffer(CMonitElemBuffer* buffer) override;
    BOOL ReadMonitorBuffer(CMonitElemBuffer* buffer) override;
    BOOL SetMonitorMode(BOOL on) override;
    BOOL SetOnlineModifyMode(BOOL on) override;
    void SetAddressingWay(int way) override;
    BOOL IsReadOnly() override { return FALSE; }
    // An element added from a program: it takes the first empty row after the rows that name an
    // element (or a new row), shown at once and watched while monitoring; false when the table is
    // full. The caller marks the document modified.
    bool AddElement(const QString& name, quint32 dataType);

private:
    CElemMonGrid* Rules() const;
    CElemMonData m_data;
};

class CElemMonView : public CTableView {
    Q_OBJECT
public:
    CElemMonView();
    ~CElemMonView() override;
    void OnInitialUpdate() override;
    CGridTable* Table() const override;
    CElemMonGrid* Rules() const { return m_pRules.get(); }
    // Follows the main window's monitoring and online modification, asks for a new watch list and
    // shows the table's rows.
    void OnWindowActivated() override;

protected:
    UINT ContextMenuId() const override { return 235; }

private:
    std::unique_ptr<CElemMonGrid> m_pRules;
};

void g_RegisterTableClasses();
// The tables' services to the application: an element added to an open monitor table goes into
// that table's document (IMonitorTableEditor).
class CServiceRegistry;
void g_RegisterTableServices(CServiceRegistry& services);
