#pragma once
// The flex grid widget: shows a CFlexGridModel (the model holds every rule and raises every
// event; this class only draws it and forwards input). The fixed rows and columns stay in place
// while the data scroll by whole rows and columns; only what is on screen is laid out and painted
// (flexgridpaint.h), so long tables scroll as fast as short ones. Editing opens a line edit, a
// drop-down (for a column or edit with a combo list) or a line edit with a "..." button over the
// cell, and goes through the model's edit protocol, so BeforeEdit/ValidateEdit can refuse.
// Dragging a column edge in the fixed rows resizes the column (when the grid allows it).
#include "platform/widgets/editcommit.h"
#include "platform/widgets/flexgridmodel.h"
#include <QAbstractScrollArea>

class CFlexGridLayout;

class CFlexGrid : public QAbstractScrollArea, public IEditCommitter {
    Q_OBJECT
public:
    explicit CFlexGrid(QWidget* parent = nullptr);
    ~CFlexGrid() override;

    CFlexGridModel& Grid() { return *m_grid; }
    const CFlexGridModel& Grid() const { return *m_grid; }
    CFlexGridModel* operator->() { return m_grid; }

    // Whether Enter on the last row of a grid the user types into reaches the dialog around it
    // (whose default button it presses) instead of staying in the grid; off by default: a grid
    // whose rows the user goes on filling keeps Enter.
    void SetEnterOnLastRowLeaves(bool on) { m_bEnterOnLastRowLeaves = on; }

    // The open editor widget, null while none is open.
    QWidget* EditorWidget() const { return m_editor; }
    // Applies the model's layout to the scroll bars and repaints.
    void SyncLayout();
    // The cell's rectangle in viewport coordinates (empty when it is not on screen).
    QRect CellRect(int row, int col) const;
    // The cell at a viewport point; false outside the cells.
    bool CellAt(const QPoint& p, int& row, int& col) const;
    // Pixels of a width or height in twips (-1 stays -1).
    static int TwipsToPixels(int twips) { return twips < 0 ? -1 : (twips + CFlexGridModel::kTwipsPerPixel / 2) / CFlexGridModel::kTwipsPerPixel; }
    int DefaultRowHeight() const;
    int DefaultColWidth() const;
    // Widens a column of set width (never narrows it) until each text fits in it, as the cell
    // shows it or, with dropDown, as the drop-down editor of a combo-list column shows it.
    // Widths laid out for one language's texts cut another's.
    void WidenColumnToFit(int col, const QStringList& texts, bool dropDown = false);
    // Every column of set width takes at least the width of its title (the first row).
    void WidenColumnsToTitles();
    // The open cell editor's text goes through the model's edit protocol, as when the editor
    // loses the focus (a refused text keeps it open).
    void CommitFocusedEdit() override { CommitEditor(); }
    // A refused text keeps its editor open (the grid's owner has said why).
    bool CommitFocusedEditTaken() override
    {
        CommitEditor();
        return !m_grid->IsEditing();
    }

signals:
    // The user dragged a column to a new width (twips already stored in the model).
    void ColumnResized(int col);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* object, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool viewportEvent(QEvent* event) override;

private:
    CFlexGridLayout Layout() const;
    void ApplyGridFont();
    void UpdateScrollBars();
    void OnCursorChanged();
    void OnEditStarted(int row, int col);
    void OnEditEnded(int row, int col);
    void PlaceEditor();
    void CommitEditor();
    QString EditorText() const;
    void ReportVisible();
    void FireMouse(QMouseEvent* event, bool down);
    void MoveCursor(int row, int col, bool extend);
    bool TabToCell(bool forward);
    bool StepToCell(bool forward);
    void ToggleSelectedChecks();
    void TickByMouse(int row, int col, ulong time);
    void EnsureColVisible(int col);

    CFlexGridModel* m_grid;
    bool m_bEnterOnLastRowLeaves = false;
    QWidget* m_editor = nullptr;
    bool m_syncing = false;
    bool m_layoutPending = false;
    int m_resizeCol = -1;       // column being resized by a drag
    int m_resizeStartX = 0, m_resizeStartWidth = 0;
    bool m_dragSelecting = false;
    int m_comboStartIndex = -1;  // the entry an open drop-down began with
    struct {
        int row = -1, col = -1;
        ulong time = 0;
    } m_lastTick;  // the last check box a click ticked, to tell a double click's second press
};
