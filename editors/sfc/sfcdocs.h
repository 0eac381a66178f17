#pragma once
// Document and view classes of this module, registered by name for the document templates.
#include "app/docclasses.h"
#include "editors/sfc/sfcdoc.h"

class QScrollArea;

// The chart drawn cell by cell, read-only: the element's symbol and text in its cell, the lines
// joining the sides they join. A double click opens the inner ladder of a step, a ladder block or
// a transition.
class CSFCView : public CView {
    Q_OBJECT
public:
    CSFCView();
    CSFCDoc* GetSFCDoc() const { return qobject_cast<CSFCDoc*>(GetDocument()); }
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint) override;
    // The cell under a point of the chart canvas; false outside the grid.
    static bool CellAt(const QPoint& point, tagCoordinate& cell);
    static constexpr int nCellWidth = 72;
    static constexpr int nCellHeight = 22;

private:
    QScrollArea* m_pScroll;
    QWidget* m_pCanvas;
};

void g_RegisterSFCEditorClasses();
