#pragma once
// The trajectory monitor chart: a document without content whose view shows the controller's
// last eight path segments as a drawing (the Lusk control) above a grid, while the main window
// monitors. The document joins the monitoring cycle with its register request; every refresh
// decodes the values (trajectory.h), fills the grid and hands the segments to the control. A
// segment the controller marks abnormal ends monitoring.
#include "app/mdidocbase.h"
#include "tables/trajectory.h"

class CFlexGrid;
class CTableEnv;
class CSoftAddrMap;
class ILusk;
class QLabel;

class CElemGraphicMonView;

class CElemGraphicMonDoc : public CMDIDocBase {
    Q_OBJECT
public:
    CElemGraphicMonDoc();
    // Nothing is read or written: the chart has no content of its own.
    void Serialize(CArchive&) override {}
    BOOL OnOpenDocument(const QString& path) override;
    BOOL IsModified() override { return FALSE; }
    BOOL CanSave() override { return FALSE; }

    BOOL FillMonitorBuffer(CMonitElemBuffer* buffer) override;
    // Refreshes the view when the values of the chart's own request came with the last read;
    // 0 when a segment is abnormal (the main window then stops monitoring).
    BOOL ReadMonitorBuffer(CMonitElemBuffer* buffer) override;
    BOOL RedrawMonitorValues() override { return 1; }
    void SetAddressingWay(int) override {}
    BOOL SetMonitorMode(BOOL on) override;
    BOOL SetOnlineModifyMode(BOOL on) override;

private:
    CElemGraphicMonView* View() const;
};

// The form: the control over the upper three fifths, a caption line, the grid below.
class CGraphicView : public CView {
    Q_OBJECT
public:
    explicit CGraphicView(QWidget* parent = nullptr);
    ~CGraphicView() override;
    void OnInitialUpdate() override;
    ILusk* Lusk() const { return m_pLusk; }
    QLabel* Caption() const { return m_pLabel; }
    CFlexGrid* GetGrid() const { return m_pGrid; }
    // Places the three controls for a client area of w x h pixels.
    void LayoutControls(int w, int h);

protected:
    void resizeEvent(QResizeEvent* event) override;

    ILusk* m_pLusk;
    QLabel* m_pLabel;
    CFlexGrid* m_pGrid;
};

class CElemGraphicMonView : public CGraphicView {
    Q_OBJECT
public:
    CElemGraphicMonView();
    ~CElemGraphicMonView() override;
    void OnInitialUpdate() override;

    // Switches value display: asks for a new watch list and marks the number column.
    void SetMonitorMode(BOOL on);
    BOOL IsMonitorMode() const { return m_nMonitor; }
    void SetOnlineModify(BOOL on) { m_bOnlineModify = on; }
    // The window came to the front: follows the main window's monitoring state.
    void OnActivateView();
    // One refresh from the values read; FALSE when a segment is abnormal.
    BOOL ShowSegments(const CSoftAddrMap& values);
    const tagTrajectory& Segments() const { return m_segments; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    CTableEnv* m_pEnv;
    BOOL m_nMonitor = 0;
    BOOL m_bOnlineModify = 0;
    // The arrays the control draws from: it keeps them by reference, so they live with the view.
    tagTrajectory m_segments;
};
