#pragma once
// Document and view classes of this module, registered by name for the document templates.
#include "app/docclasses.h"
#include "extlib/gorlen/projtables.h"
#include <memory>

class CFlexGrid;
class CGridTable;
class CGVTGrid;
class CElemMonGrid;
class CTableEnv;
class QTabBar;

class CCrossRefTblDoc : public CRawFileDoc {
    Q_OBJECT
};

class CCrossRefTblView : public CTitleView {
    Q_OBJECT
};

class CCRTUsageDoc : public CRawFileDoc {
    Q_OBJECT
};

class CCRTUsageView : public CTitleView {
    Q_OBJECT
};

// Base of the grid views: one flex grid over the whole view (and a tab bar for the tables that
// have tabs). The rules live in the view's CGridTable; the view routes the commands to it and
// keeps the column widths in the settings under the table's name.
class CTableView : public CView {
    Q_OBJECT
public:
    explicit CTableView(QWidget* parent = nullptr);
    ~CTableView() override;
    CFlexGrid* GetGrid() const { return m_pGrid; }
    virtual CGridTable* Table() const = 0;
    // The environment the table works in (the application's unless a test sets another first).
    static void SetEnvironmentForNewViews(CTableEnv* env);
    using CView::OnUpdate;
    using CCmdTarget::OnUpdate;

protected:
    CTableEnv& Env() const { return *m_pEnv; }
    void AddTabBar(QTabBar* tabs);
    void RegisterGridCommands();
    void RestoreColumnWidths(const QString& name);
    void resizeEvent(QResizeEvent* event) override;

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
};

class CGVTView : public CTableView {
    Q_OBJECT
public:
    CGVTView();
    ~CGVTView() override;
    void OnInitialUpdate() override;
    CGridTable* Table() const override;
    CGVTGrid* Rules() const { return m_pRules.get(); }
    void Activate();

private:
    std::unique_ptr<CGVTGrid> m_pRules;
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
    void Activate();

private:
    std::unique_ptr<CElemMonGrid> m_pRules;
};

class CElemGraphicMonDoc : public CRawFileDoc {
    Q_OBJECT
};

class CElemGraphicMonView : public CTitleView {
    Q_OBJECT
};

void g_RegisterTableClasses();
