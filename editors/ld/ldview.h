#pragma once
// The view of the ladder programs. CLDView shows one ladder program as a grid: it forwards keys
// and mouse actions to its cursor model, paints through the ladder painter, and opens the in-place
// entry box. (The IL and data-block editors: ilview.h, dbview.h.)
#include "editors/ld/bigscrollview.h"
#include "editors/ld/ldcursor.h"
#include "editors/ld/ldpainter.h"
#include "extlib/gorlen/lddraw.h"
#include <memory>

class CLDDoc;
class CLDManualInputDlg;

class CLDView : public CBigScrollView {
    Q_OBJECT
public:
    CLDView();
    ~CLDView() override;

    CLDDoc* GetLDDoc() const;
    CLDCursorModel& GetCursorModel() { return *m_pCursor; }
    bool HasCursor() const { return m_pCursor != nullptr; }
    const tagLDDrawStyle& GetDrawStyle() const { return m_style; }
    int GetZoom() const { return m_nZoom; }
    int GetViewMode() const { return m_nViewMode; }
    void SetViewMode(int mode);

    // CView
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint) override;

    // Geometry, scrolling and zoom.
    void EnsureGridGeometry();
    // The grid sizes and drawing style again from the settings and the frame's drawing objects.
    void ReloadStyle();
    void UpdateLeftMargin();
    void UpdateScrollSizes();
    void SetZoom(int percent);
    // After the elements switched between symbols and addresses.
    void OnSymbolDisplayChanged();
    void EnsureVisible(const tagLDRect& r);
    // The visible area in drawing units (scroll and zoom applied).
    tagLDRect GetVisibleRect() const;
    int RowsPerPage() const;

    // Cursor and selection.
    void SetCursorCell(const tagCoordinate& cell, BOOL bEnsureVisible);
    void Refresh(BOOL bCollapse, BOOL bEnsureVisible, BOOL bMarked);
    void AdvanceCursor(BOOL bNextRow);
    BOOL IsEditBlocked() const;
    BOOL CanAddInCursorRow() const;
    BOOL IsOverwriteMode() const;

    // In-place entry.
    void OpenInputBox(int mode, const QString& text, int elemKind, int operandIndex);
    CLDManualInputDlg* GetInputBox() const { return m_pInputBox.get(); }
    bool IsInputBoxOpen() const;
    // A double click (or Enter) at a point in drawing units.
    void OpenElementAt(std::int64_t x, std::int64_t y);
    // The element kind of an instruction word from the model's instructions; 9999 when unknown.
    int GetInstructionKind(const QString& word) const;

    // Instruction tree drag and drop (screen points).
    BOOL CanDropInstruction(const QString& text, int screenX, int screenY);
    BOOL DropInstruction(const QString& text, int screenX, int screenY, BOOL bAtCursor);
    virtual BOOL InsertInstructionAtCursor(const QString& text);
    // The simple entry of a contact or coil operand for an instruction word.
    void RunSimpleWizard(int elemKind, const QString& word, UINT captionId);

    // The text of the status indicator: "行: %4d, 列: %4d".
    QString CursorPositionText() const;
    void ShowCursorPosition();

signals:
    void cursorMoved();

protected:
    void OnDraw(QPainter& dc, const QRect& updateLogical, std::int64_t scrollX, std::int64_t scrollY) override;
    void OnAutoScrollDrag(const QPoint& pos) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;

private:
    void ToLogical(const QPoint& p, std::int64_t& x, std::int64_t& y) const;
    tagLDPaintState PaintState(std::int64_t scrollX, std::int64_t scrollY) const;
    void Drag(const QPoint& pos);

    std::unique_ptr<CLDCursorModel> m_pCursor;
    tagLDDrawStyle m_style;
    std::unique_ptr<CLDLadderPainter> m_pPainter;
    std::unique_ptr<CLDManualInputDlg> m_pInputBox;
    int m_nZoom = 100;
    int m_nViewMode = emViewEdit;
    bool m_bDragging = false;
    bool m_bScrollSized = false;
};
