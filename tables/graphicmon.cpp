/*
 * Shows a trajectory reported by the controller as a drawing with a table of its segments beneath.
 * In each turn of the monitoring cycle the document puts the registers it needs into the shared
 * buffer, later reads the values back and passes them to its view, which decodes them, fills the
 * table and redraws the graph. The base view only creates and places the controls; the derived one
 * adds the monitoring state. Mode changes reach the view through the document, or are picked up
 * when the view is activated.
 */
#include "tables/graphicmon.h"
#include "controls/lusk/lusk.h"
#include "extlib/gorlen/commtypes.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgrid.h"
#include "resources/quillet_ids.h"
#include "tables/tableenv.h"
#include <QLabel>
#include <QResizeEvent>

namespace {
constexpr UINT IDS_CAPTION_FONT = 63108;
}

// ---- Document -----------------------------------------------------------------------------------

CElemGraphicMonDoc::CElemGraphicMonDoc() = default;

BOOL CElemGraphicMonDoc::OnOpenDocument(const QString& path)
{
    // Whatever the file holds, the chart shows only what the controller reports.
    SetPathName(path, FALSE);
    return TRUE;
}

// Gives the first monitoring view attached, or null while there is none, which the callers have to
// check.
CElemGraphicMonView* CElemGraphicMonDoc::View() const
{
    for (CView* v : GetViews())
        if (auto* g = qobject_cast<CElemGraphicMonView*>(v))
            return g;
    return nullptr;
}

BOOL CElemGraphicMonDoc::FillMonitorBuffer(CMonitElemBuffer* buffer)
{
    if (!buffer)
        return 0;
    CSoftAddrMap map;
    CTrajectoryRegisters::BuildRegisterMap(map);
    buffer->m_nMonitMode = 1;
    // The list stays marked as changed if the buffer did not take the request, so it is still
    // pending; the method returns 1 either way.
    if (buffer->WriteMonitBuf(&map, 0))
        SetMonitorListDirty(FALSE);
    return 1;
}

BOOL CElemGraphicMonDoc::ReadMonitorBuffer(CMonitElemBuffer* buffer)
{
    if (!buffer)
        return 0;
    // The buffer's mode flag is shared with the other documents of the cycle and says nothing
    // about this one: the values are taken when this chart's request was part of the read.
    CSoftAddrMap values;
    buffer->ReadMonitBuf(&values);
    // A read without this chart's registers is no failure: the last drawing stays and 1 is
    // returned.
    if (!CTrajectoryRegisters::HasValues(values))
        return 1;
    CElemGraphicMonView* view = View();
    // 0 means that the view found the segments abnormal; a document without a view reports
    // success.
    return !view || view->ShowSegments(values) ? 1 : 0;
}

BOOL CElemGraphicMonDoc::SetMonitorMode(BOOL on)
{
    if (CElemGraphicMonView* view = View())
        view->SetMonitorMode(on);
    UpdateAllViews(nullptr);
    return 1;
}

BOOL CElemGraphicMonDoc::SetOnlineModifyMode(BOOL on)
{
    if (CElemGraphicMonView* view = View())
        view->SetOnlineModify(on);
    UpdateAllViews(nullptr);
    return 1;
}

// ---- Form -----------------------------------------------------------------------------------------

CGraphicView::CGraphicView(QWidget* parent)
    : CView(parent), m_pLusk(g_CreateLuskControl(this)), m_pLabel(new QLabel(this)), m_pGrid(new CFlexGrid(this))
{
    m_pLusk->GetWindow()->setObjectName(QStringLiteral("1420"));
    m_pLabel->setObjectName(QStringLiteral("1421"));
    m_pGrid->setObjectName(QStringLiteral("1422"));
    m_pLabel->setText(g_DialogText(QStringLiteral("轨迹坐标信息")));
}

CGraphicView::~CGraphicView() = default;

void CGraphicView::OnInitialUpdate()
{
    LayoutControls(width(), height());
}

void CGraphicView::LayoutControls(int w, int h)
{
    // At a height of 500, top is 300: the drawing takes 330, the label the next 20 and the table
    // the last 150. Below a height of 125 the table's share would turn negative, hence the lower
    // bound of 0.
    const int top = h * 3 / 5;
    m_pLusk->GetWindow()->setGeometry(0, 0, w, top + 30);
    m_pLabel->setGeometry(10, top + 30, w, 20);
    m_pGrid->setGeometry(0, top + 50, w, std::max(h * 2 / 5 - 50, 0));
}

void CGraphicView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    LayoutControls(event->size().width(), event->size().height());
}

// ---- Monitoring view ------------------------------------------------------------------------------

CElemGraphicMonView::CElemGraphicMonView() : m_pEnv(g_TableEnvForNewView()) {}

CElemGraphicMonView::~CElemGraphicMonView() = default;

void CElemGraphicMonView::OnInitialUpdate()
{
    CGraphicView::OnInitialUpdate();
    QFont font(g_LoadString(IDS_CAPTION_FONT));
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    m_pLabel->setFont(font);
    CTrajectoryGrid::Setup(m_pGrid->Grid());
    // The widget has to follow the model after Setup has changed its columns and rows.
    m_pGrid->SyncLayout();
    m_pLusk->SetOriginMove(FALSE);
}

void CElemGraphicMonView::SetMonitorMode(BOOL on)
{
    m_pEnv->PostWatchListChanged();
    m_nMonitor = on ? 1 : 0;
    // An invalid colour takes the highlight off the number column when monitoring ends.
    CTrajectoryGrid::SetNumberColumnColor(m_pGrid->Grid(), m_nMonitor ? m_pEnv->WatchColor() : QColor());
}

void CElemGraphicMonView::OnActivateView()
{
    // Either way the watch list is announced once: directly if the mode already matches, otherwise
    // by SetMonitorMode, which posts it itself.
    if ((m_nMonitor != 0) == m_pEnv->IsMonitoring())
        m_pEnv->PostWatchListChanged();
    else
        SetMonitorMode(m_pEnv->IsMonitoring());
    m_bOnlineModify = m_pEnv->IsOnlineModify();
}

void CElemGraphicMonView::focusInEvent(QFocusEvent* event)
{
    CGraphicView::focusInEvent(event);
    OnActivateView();
}

BOOL CElemGraphicMonView::ShowSegments(const CSoftAddrMap& values)
{
    // The segments are kept in the view, and the table and the graph are both fed from this one
    // copy, so they cannot disagree.
    m_segments = CTrajectoryRegisters::ReadSegments(values, m_pEnv->ForceTable());
    CTrajectoryGrid::Fill(m_pGrid->Grid(), m_segments);
    const tagTrajectory& t = m_segments;
    m_pLusk->DrawGraph(t.centerX, t.centerY, t.startX, t.startY, t.endX, t.endY, t.type, tagTrajectory::kSegments, t.newest,
                       FALSE);
    // Abnormal data is still shown; only the result tells the caller about it.
    return t.abnormal == 0;
}
