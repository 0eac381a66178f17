#pragma once
// The flex grid widget: a QTableView that shows a CFlexGridModel (the model holds every rule and
// raises every event; this class only shows it and forwards input). Fixed rows and columns are
// drawn as ordinary cells in the button colour; the view's own headers are hidden. Editing opens a
// line edit, a drop-down (for a column or edit with a combo list) or a line edit with a "..."
// button, and goes through the model's edit protocol, so BeforeEdit/ValidateEdit can refuse.
#include "platform/widgets/flexgridmodel.h"
#include <QTableView>

class CFlexGrid : public QTableView {
    Q_OBJECT
public:
    explicit CFlexGrid(QWidget* parent = nullptr);
    ~CFlexGrid() override;

    CFlexGridModel& Grid() { return *m_grid; }
    const CFlexGridModel& Grid() const { return *m_grid; }
    CFlexGridModel* operator->() { return m_grid; }

    // The open editor widget, null while none is open.
    QWidget* EditorWidget() const;
    // Applies widths, heights, hidden rows and columns and merged cells now (normally done once
    // the event loop turns after the model changed them).
    void SyncLayout();
    // Pixels of a width or height in twips (-1 stays -1).
    static int TwipsToPixels(int twips) { return twips < 0 ? -1 : (twips + CFlexGridModel::kTwipsPerPixel / 2) / CFlexGridModel::kTwipsPerPixel; }

    using QTableView::edit;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ScheduleLayout();
    void SyncCursor();
    void SyncAppearance();
    void OnEditStarted(int row, int col);
    void OnEditEnded(int row, int col);
    void ReportVisibleRows();
    bool FireMouse(QMouseEvent* event, bool down);

    CFlexGridModel* m_grid;
    class Delegate;
    Delegate* m_delegate;
    bool m_syncing = false;
    bool m_openingEditor = false;
    bool m_layoutPending = false;
};
