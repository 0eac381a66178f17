#pragma once
// The view of an SFC chart: the chart laid out on a grid of equal cells, a cursor cell and a
// rectangular selection (kept by the headless model), the elements drawn by the chart painter,
// the element text under the mouse as a tip. It scrolls and zooms on the ladder's big scroll view;
// the zoom follows the setting "nZoomScale". The view holds no chart data: it reads the
// document's element map and changes the chart only through the document's undoable edits.
#include "app/framesvc.h"
#include "editors/ld/bigscrollview.h"
#include "editors/sfc/sfcviewedit.h"
#include "editors/sfc/sfcviewmodel.h"
#include "editors/sfc/sfcviewpainter.h"
#include <memory>

class CSFCDoc;
class QMenu;

class CSFCView : public CBigScrollView, public CMsgWnd, public IProgramSearchView {
    Q_OBJECT
public:
    CSFCView();
    ~CSFCView() override;

    CSFCDoc* GetSFCDoc() const;
    // Null before the initial update.
    CSFCViewModel* GetModel() const { return m_pModel.get(); }

    // CView
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint) override;

    // The zoom again from "nZoomScale": a change below 0.001 changes nothing (no re-layout, no
    // scroll, no redraw). True when the zoom changed.
    bool ApplyZoomSetting();
    // Grows the grid to the chart and sets the scroll extent; false (nothing changed) when the
    // chart reports a cell beyond the grid's limits.
    bool UpdateScrollSizes();

    // Cursor and selection (the model's, with scrolling and redrawing).
    void MoveCursorTo(const tagCoordinate& cell);
    void MoveCursorToKey(std::uint32_t key);
    // Selects the cell and, when a ladder position is given (both not -1), opens the cell's inner
    // ladder with its cursor there.
    void GoToPosition(int row, int col, int ladderRow, int ladderCol);
    bool SetSelectionRect(const tagSFCRect& rect);
    int GetSelectedCount() const { return m_pModel ? m_pModel->GetSelectedCount() : 0; }
    SFCElemPtr GetFirstSelected() const { return m_pModel ? m_pModel->GetFirstSelected() : nullptr; }
    // Scrolls so that a rectangle of drawing units is shown.
    void EnsureRectVisible(const tagSFCRect& rect);
    void EnsureCellVisible(const tagCoordinate& cell);
    // The client area in drawing units, grown by one cell on every side (not below 0).
    tagSFCRect GetVisibleArea() const;
    // The client area in drawing units.
    tagSFCRect GetClientArea() const;

    // Edits are allowed: the chart is not protected, and the main window is not monitoring or
    // modifies online.
    bool CanEdit() const;
    // 1 while the view shows monitoring values.
    int GetMonitorState() const { return m_nMonitorState; }
    void SetMonitorState(int state);
    // Tells the main window that the shown steps may have changed (only while monitoring).
    void NotifyWatchListChanged();
    // "行: %4d, 列: %4d" of the cursor.
    QString CursorPositionText() const;

    // The painter's view of the state (what the screen shows, for prints and pictures too).
    tagSFCPaintState PaintState() const;
    const tagSFCPaintStyle& PaintStyle() const { return m_style; }
    // Steps drawn as active and steps marked forced (monitoring); empty when none.
    void SetActiveSteps(const std::set<std::uint32_t>& keys, const std::set<std::uint32_t>& forced = {});
    // The cells the view shows (rows and columns), for the document's watch list.
    QRect VisibleCells() const;

    // The monitoring commands (write, force, unforce, add to a monitor table) and printing.
    void RegisterMonitorAndPrintCommands();
    bool RunMonitorCommand(UINT id);
    void OnFilePrint();
    void OnFilePrintPreview();
    // A context menu of the view's commands (menu 206 or 271); null when the menu does not exist.
    QMenu* BuildContextMenu(UINT menuId);
    // The monitoring context menu with its "add to monitor table" entries.
    QMenu* BuildMonitorMenu();

    // ---- Commands (sfcview_cmds.cpp) ----
    // The state the enable rules of the commands look at.
    tagSFCCommandState GetCommandState() const;
    bool IsCommandEnabled(UINT id) const;
    // Runs a command when its rule enables it; false otherwise.
    bool RunCommand(UINT id);
    // The palette's insertion at the cursor (index 0 initial step … 5 reset) and its drop at a
    // screen point; CanDropAt moves the cursor to the cell under the point (0 outside the view).
    void InsertElementOfType(int index);
    void DropAt(const QPoint& screenPoint, int index);
    int CanDropAt(const QPoint& screenPoint);
    void Copy();
    void Paste();
    // The element's dialog (the transition's condition text, the other texts); a changed copy
    // replaces the element as one undo step.
    void EditElement(const SFCElemPtr& e);

    // ---- The find sheet (sfcview_find.cpp) ----
    // 0 find next (wrapping), 1 replace, 2 go to row, 3 replace all; other commands do nothing.
    LRESULT OnFindReplace(WPARAM command, const tagFindRequest& request);
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void FindNext(const tagFindRequest& r);
    void ReplaceCurrent(const tagFindRequest& r);
    void GoToLine(const tagFindRequest& r);
    // The number replaced; a refused element stops it with the cursor there.
    int ReplaceAll(const tagFindRequest& r, bool tell = true);
    // The searches over several programs: no wrapping, no messages.
    bool FindNextInProgram(const tagFindRequest& r) override;
    bool ReplaceInProgram(const tagFindRequest& r) override;
    int ReplaceAllInProgram(const tagFindRequest& r) override;
    int FindAllInProgram(const tagFindRequest& r, const QString& programPath, bool list) override;

signals:
    void cursorMoved();

protected:
    void OnDraw(QPainter& dc, const QRect& updateLogical, std::int64_t scrollX, std::int64_t scrollY) override;
    void OnDragTo(const QPoint& pos) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A chart behind another tab shows no cells; in front again, its cells are watched again.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ToLogical(const QPoint& p, int& x, int& y) const;
    void ReloadStyle();
    void AfterCursorMove();
    void OpenInnerLadderAtCursor();
    void RegisterCommands();
    void DoCommand(UINT id);
    // An accelerator of the chart window; 0 for other keys.
    static UINT AcceleratorOf(int key, int modifiers);

    std::unique_ptr<CSFCViewModel> m_pModel;
    tagSFCPaintStyle m_style;
    std::set<std::uint32_t> m_activeSteps;
    std::set<std::uint32_t> m_forcedSteps;
    int m_nMonitorState = 0;
    // Where a Find Next said the search was complete: the next one from there starts over.
    struct {
        bool pending = false;
        std::uint32_t at = 0;
        bool down = true;
        QString text;
    } m_findEnd;
};
