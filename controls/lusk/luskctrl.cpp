/*
 * Assembles the control from a drawing view above a status bar and hands the host's calls on to
 * the view. DrawGraph bundles its arguments into one tagLuskGraph, and SetOriginMove passes
 * straight through. In the other direction the view announces its visible range by a signal, which
 * sets the label in the status bar. The control itself keeps no graph data.
 */
#include "controls/lusk/luskctrl.h"
#include "controls/lusk/luskdialogs.h"
#include "controls/lusk/luskstrings.h"
#include "controls/lusk/luskview.h"
#include "platform/widgets/modalrunner.h"
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

ILusk* g_CreateLuskControl(QWidget* parent)
{
    // Qt deletes the control together with its parent; with a null parent the caller has to delete
    // it.
    return new CLuskCtrl(parent);
}

CLuskCtrl::CLuskCtrl(QWidget* parent)
    : QFrame(parent), m_pView(new CLuskView(this)), m_pStatus(new QStatusBar(this)), m_pRange(new QLabel(this))
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    m_pStatus->setObjectName(QStringLiteral("59393"));
    m_pStatus->setSizeGripEnabled(false);
    // At least the pane's width, wider when a large range needs it: the text is never cut.
    m_pRange->setMinimumWidth(kRangePaneWidth);
    m_pRange->setText(g_LuskString(IDS_LUSK_RANGE_BLANK));
    m_pStatus->addWidget(m_pRange);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_pView, 1);
    layout->addWidget(m_pStatus);
    // The view sends the finished text, so nothing is formatted here; until its first signal the
    // pane shows the blank text set above.
    connect(m_pView, &CLuskView::RangeChanged, m_pRange, &QLabel::setText);
}

BOOL CLuskCtrl::DrawGraph(std::span<const std::int32_t> centerX_array, std::span<const std::int32_t> centerY_array,
                          std::span<const std::int32_t> startX_array, std::span<const std::int32_t> startY_array,
                          std::span<const std::int32_t> curX_array, std::span<const std::int32_t> curY_array,
                          std::span<const std::int32_t> graphType, int Array_Size, int curArray_Value, BOOL bContinuous)
{
    // Copying a span copies a pointer and a length, not the elements, so the view ends up reading
    // the caller's memory.
    tagLuskGraph g;
    g.centerX_array = centerX_array;
    g.centerY_array = centerY_array;
    g.startX_array = startX_array;
    g.startY_array = startY_array;
    g.curX_array = curX_array;
    g.curY_array = curY_array;
    g.graphType = graphType;
    g.Array_Size = Array_Size;
    g.curArray_Value = curArray_Value;
    g.bContinuous = bContinuous;
    m_pView->SetGraphData(g);
    return TRUE;
}

void CLuskCtrl::SetOriginMove(BOOL on)
{
    m_pView->SetStartPointMenu(on);
}

void CLuskCtrl::AboutBox()
{
    CLuskAboutDlg dlg(this);
    g_RunModal(dlg);
}
