/*
 * Shows the chart and turns keys, mouse and window events into calls on the view model, which
 * holds the grid, cursor and selection. The model exists only from OnInitialUpdate on, while some
 * events arrive earlier, so handlers test for it. Mouse positions pass through ToLogical before
 * the model sees them. Scrolling, resizing and showing report the visible cells to the document,
 * which watches their steps and hands back active and forced ones through SetActiveSteps.
 * PaintState gathers all this for drawing.
 */
#include "editors/sfc/sfcview.h"
#include "app/strovikapp.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "editors/sfc/sfcdoc.h"
#include "extlib/gorlen/resourcecenter.h"
#include "mainframe/framesettings.h"
#include "mainframe/mainfrm.h"
#include "platform/core/services.h"
#include "platform/core/strings.h"
#include "platform/widgets/dialoghelp.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

namespace {
int SFCSetting(const char* key, int def)
{
    const CResourceCenter* store = CResourceCenter::Instance();
    return store ? store->GetInt(QString::fromLatin1(key), def) : def;
}

// The setting is a percentage: 150 gives 1.5. Zero or a negative value counts as 100, so the zoom
// is never zero.
float ZoomOfSetting()
{
    const int percent = SFCSetting("nZoomScale", 100);
    return float(percent > 0 ? percent : 100) / 100.0f;
}
}  // namespace

CSFCView::CSFCView()
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    SetZoomFactor(ZoomOfSetting());
    ReloadStyle();
    RegisterCommands();
    RegisterMonitorAndPrintCommands();
    // Scrolling brings other steps into view, so each scroll reports the visible cells anew.
    connect(this, &CBigScrollView::scrolled, this, &CSFCView::NotifyWatchListChanged);
    // A view created in the middle of monitoring takes the state from the main window, as no
    // change of mode will tell it.
    if (CStrovikApp* app = AfxGetApp(); app && app->GetMainFrame())
        m_nMonitorState = app->GetMainFrame()->IsMonitoring() ? 1 : 0;
}

CSFCView::~CSFCView() = default;

CSFCDoc* CSFCView::GetSFCDoc() const
{
    return qobject_cast<CSFCDoc*>(GetDocument());
}

// Without a main window only the font is set, and the colors keep the values the style already
// has.
void CSFCView::ReloadStyle()
{
    if (CMainFrame* frame = g_GetMainFrame()) {
        const CGDIItems* gdi = frame->GetGDIItems();
        m_style.font = gdi->GetFont(20);
        m_style.line = gdi->GetPen(8).color();
        m_style.text = gdi->GetPen(12).color();
        m_style.focusText = gdi->GetPen(11).color();
        m_style.background = gdi->GetBrush(13).color();
        m_style.focus = gdi->GetBrush(14).color();
        m_style.solid = gdi->GetBrush(15).color();
        m_style.watch = gdi->GetBrush(18).color();
    } else {
        m_style.font = g_DefaultLogFont(g_CurrentDefaultContext()).ToFont();
    }
    // Scaled text keeps its proportions at every zoom.
    m_style.font.setHintingPreference(QFont::PreferNoHinting);
}

void CSFCView::OnInitialUpdate()
{
    CSFCDoc* doc = GetSFCDoc();
    if (!doc)
        return;
    // The model must come first: the calls below return without effect while there is none. It
    // works on the document's own map, not on a copy.
    m_pModel = std::make_unique<CSFCViewModel>(*doc->GetSFCMap());
    m_pModel->SetCellSize(SFCSetting("SFCOneGridWidth", 72), SFCSetting("SFCOneGridHeight", 22));
    UpdateScrollSizes();
    MoveCursorTo(tagCoordinate(0, 0));
    // A window opened while monitoring was shown and told to monitor before it had a grid: the
    // cells it shows are known only now, and are watched at once.
    NotifyWatchListChanged();
}

void CSFCView::OnUpdate(CView*, LPARAM)
{
    if (!m_pModel)
        return;
    // The main window's zoom reaches the chart through the document's update.
    ApplyZoomSetting();
    // The grid may have to grow for new elements before the selection is matched against the chart
    // again.
    UpdateScrollSizes();
    m_pModel->RefreshSelection();
    update();
    NotifyWatchListChanged();
}

bool CSFCView::ApplyZoomSetting()
{
    if (!m_pModel)
        return false;
    const float zoom = ZoomOfSetting();
    // One percent is a difference of 0.01, so this tolerance absorbs float rounding without
    // swallowing a real change.
    if (std::fabs(zoom - GetZoomFactor()) < 0.001f)
        return false;
    SetZoomFactor(zoom);
    UpdateScrollSizes();
    // The new scale moves everything on the screen, so the selection is brought back into view.
    EnsureRectVisible(m_pModel->GetSelectionRect());
    update();
    return true;
}

bool CSFCView::UpdateScrollSizes()
{
    CSFCDoc* doc = GetSFCDoc();
    if (!m_pModel || !doc || !m_pModel->GrowToChart(doc->GetLastRow(), doc->GetLastCol()))
        return false;
    const double z = GetZoomFactor();
    const QRect client = GetClientRect();
    // One line is one zoomed cell, at least a pixel. The page value is the window less one line:
    // cells 22 high at zoom 1.5 give lines of 33, and a window 600 high gives pages of 567.
    const int lineX = std::max(1, int(m_pModel->CellWidth() * z)), lineY = std::max(1, int(m_pModel->CellHeight() * z));
    SetScrollSizes(std::int64_t(m_pModel->ExtentWidth() * z), std::int64_t(m_pModel->ExtentHeight() * z),
                   std::max(lineX, client.width() - lineX), std::max(lineY, client.height() - lineY), lineX, lineY);
    return true;
}

// Needs the model; the callers test for it first. Scrolls to the selection, writes the position to
// the status bar and signals the move.
void CSFCView::AfterCursorMove()
{
    EnsureRectVisible(m_pModel->GetSelectionRect());
    if (CMainFrame* frame = g_GetMainFrame())
        frame->SetStatusPaneText(59139, CursorPositionText());
    emit cursorMoved();
}

void CSFCView::MoveCursorTo(const tagCoordinate& cell)
{
    if (m_pModel && m_pModel->MoveCursorTo(cell))
        AfterCursorMove();
}

void CSFCView::MoveCursorToKey(std::uint32_t key)
{
    tagCoordinate cell;
    CSFCElemBase::GetCoordByKey(key, cell);
    MoveCursorTo(cell);
}

// A negative row or column does nothing at all. A ladder position of -1 stops at the chart's cell;
// otherwise the ladder there is opened and its cursor set, with other negative numbers raised to
// 0.
void CSFCView::GoToPosition(int row, int col, int ladderRow, int ladderCol)
{
    if (row < 0 || col < 0)
        return;
    MoveCursorTo(tagCoordinate(std::uint32_t(row), std::uint32_t(col)));
    if (ladderRow == -1 || ladderCol == -1)
        return;
    CSFCDoc* doc = GetSFCDoc();
    const std::uint32_t key = CSFCElemBase::GetItemKeyByCoordinate(tagCoordinate(std::uint32_t(row), std::uint32_t(col)));
    if (CLDDoc* ladder = doc ? doc->OpenInnerLadderAt(key) : nullptr)
        if (CLDView* view = ladder->GetLDView())
            view->SetCursorCell(tagCoordinate(std::uint32_t(std::max(0, ladderRow)), std::uint32_t(std::max(0, ladderCol))),
                                TRUE);
}

bool CSFCView::SetSelectionRect(const tagSFCRect& rect)
{
    if (!m_pModel)
        return false;
    const bool changed = m_pModel->SetSelectionRect(rect);
    // Repaints even when the model reports no change.
    update();
    return changed;
}

tagSFCRect CSFCView::GetClientArea() const
{
    const QRect client = GetClientRect();
    std::int64_t l = 0, t = 0, r = client.width(), b = client.height();
    DeviceToLogical(l, t);
    DeviceToLogical(r, b);
    return {int(l), int(t), int(r), int(b)};
}

// One cell more on each side than the window shows, but not above or left of the chart. With cells
// 22 high, a window showing 220 to 820 yields 198 to 842. Before there is a model the default cell
// size is used.
tagSFCRect CSFCView::GetVisibleArea() const
{
    tagSFCRect v = GetClientArea();
    const int w = m_pModel ? m_pModel->CellWidth() : 72, h = m_pModel ? m_pModel->CellHeight() : 22;
    return {std::max(0, v.left - w), std::max(0, v.top - h), v.right + w, v.bottom + h};
}

void CSFCView::EnsureRectVisible(const tagSFCRect& r)
{
    const tagSFCRect v = GetClientArea();
    // A view squeezed to nothing while its window is laid out again (a tab group opened or
    // closed beside it) shows no rectangle: scrolling for it would only lose the user's place.
    if (v.right <= v.left || v.bottom <= v.top) {
        update();
        return;
    }
    const double z = GetZoomFactor();
    std::int64_t x = GetScrollX(), y = GetScrollY();
    // The left margin comes back into view with the first column; above the first row it does
    // not.
    if (v.right - v.left < r.right - r.left || r.left < v.left)
        x = std::int64_t(z * (r.left - CSFCViewModel::nMargin));
    else if (v.right < r.right)
        x += std::int64_t(z * (r.right - v.right + 1));
    // A rectangle too tall for the window, or starting above it, is aligned with the top. One
    // reaching below moves the view by the missing part and one unit: at zoom 2, with the window
    // ending at 300 and the rectangle at 322, that is 2 × 23 = 46 pixels.
    if (v.bottom - v.top < r.bottom - r.top || r.top < v.top)
        y = std::int64_t(z * r.top);
    else if (v.bottom < r.bottom)
        y += std::int64_t(z * (r.bottom - v.bottom + 1));
    ScrollToPosition(x, y);
    update();
}

void CSFCView::EnsureCellVisible(const tagCoordinate& cell)
{
    // A cell outside the present grid is ignored.
    if (m_pModel && int(cell.nRow) < m_pModel->RowCount() && int(cell.nCol) < m_pModel->ColCount())
        EnsureRectVisible(m_pModel->CellRect(cell));
}

// A protected chart is never editable. Otherwise editing is barred only while the main window
// monitors without online modification; with no main window it is allowed.
bool CSFCView::CanEdit() const
{
    CSFCDoc* doc = GetSFCDoc();
    if (!doc || doc->IsProtected())
        return false;
    CStrovikApp* app = AfxGetApp();
    CMainFrameServices* frame = app ? app->GetMainFrame() : nullptr;
    return !frame || !frame->IsMonitoring() || frame->IsOnlineModify();
}

void CSFCView::SetMonitorState(int state)
{
    if (state == m_nMonitorState)
        return;
    m_nMonitorState = state;
    // The marks belong to the session that ends, and would otherwise still be painted afterwards.
    if (state == 0) {
        m_activeSteps.clear();
        m_forcedSteps.clear();
    }
    update();
}

void CSFCView::NotifyWatchListChanged()
{
    // The document watches the steps of the cells shown; it asks for a new watch list itself.
    if (CSFCDoc* doc = GetSFCDoc()) {
        doc->SetVisibleCells(VisibleCells());
        return;
    }
    // Without a chart document the main window is asked directly, and only while monitoring. The
    // message is posted, so it is handled after the current event.
    if (m_nMonitorState != 1)
        return;
    if (CStrovikApp* app = AfxGetApp())
        if (CMainFrameServices* frame = app->GetMainFrame())
            PostMessage(frame->GetSafeHwnd(), WM_WATCH_LIST_CHANGED, 0, 0);
}

void CSFCView::SetActiveSteps(const std::set<std::uint32_t>& keys, const std::set<std::uint32_t>& forced)
{
    // Equal sets need no repaint, which spares the window when values were read but no mark moved.
    if (keys == m_activeSteps && forced == m_forcedSteps)
        return;
    m_activeSteps = keys;
    m_forcedSteps = forced;
    update();
}

// Rows and columns count from 0 inside and from 1 for the user: cell (0, 0) is shown as 1 and 1.
QString CSFCView::CursorPositionText() const
{
    const tagCoordinate c = m_pModel ? m_pModel->GetCursor() : tagCoordinate();
    return g_FormatString(59139, {QString::number(c.nRow + 1), QString::number(c.nCol + 1)});
}

// The result points into this view's sets and its model, so it serves only for painting at once
// and must not be kept.
tagSFCPaintState CSFCView::PaintState() const
{
    tagSFCPaintState s;
    CSFCDoc* doc = GetSFCDoc();
    if (m_pModel) {
        const CSFCViewModel* model = m_pModel.get();
        s.cellWidth = model->CellWidth();
        s.cellHeight = model->CellHeight();
        s.rows = model->RowCount();
        s.cols = model->ColCount();
        s.selection = model->GetSelectionRect();
        s.isSelected = [model](const CSFCElemBase* e) { return model->IsSelected(e); };
    }
    // The painter gets null in place of an empty set.
    s.activeKeys = m_activeSteps.empty() ? nullptr : &m_activeSteps;
    s.forcedKeys = m_forcedSteps.empty() ? nullptr : &m_forcedSteps;
    s.watched = m_nMonitorState != 0;
    s.isProtected = doc && doc->IsProtected();
    if (s.isProtected)
        s.protectedNotice = g_LoadString(62841);
    return s;
}

void CSFCView::OnDraw(QPainter& dc, const QRect& updateLogical, std::int64_t scrollX, std::int64_t scrollY)
{
    CSFCDoc* doc = GetSFCDoc();
    // The painter's origin is the unit the scroll position falls in; the chart's is the grid's.
    dc.translate(-double(scrollX), -double(scrollY));
    // QRect's right and bottom are the last units inside, while the area excludes its ends, hence
    // the 1. An update from 0 to 99 at scroll position 200 becomes 200 to 300.
    const tagSFCRect area{int(updateLogical.left() + scrollX), int(updateLogical.top() + scrollY),
                          int(updateLogical.right() + 1 + scrollX), int(updateLogical.bottom() + 1 + scrollY)};
    // Before the model exists there is still a window to paint, so it gets the plain background.
    if (!doc || !m_pModel) {
        dc.fillRect(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top), m_style.background);
        return;
    }
    g_DrawSFCChart(dc, *doc->GetSFCMap(), area, PaintState(), m_style);
}

void CSFCView::ToLogical(const QPoint& p, int& x, int& y) const
{
    std::int64_t lx = p.x(), ly = p.y();
    DeviceToLogical(lx, ly);
    // Limited before narrowing to int. Anything left of or above the chart becomes -1, so it stays
    // distinct from the first cell.
    x = int(std::clamp<std::int64_t>(lx, -1, 1 << 30));
    y = int(std::clamp<std::int64_t>(ly, -1, 1 << 30));
}

// Acts on the selection and not on a cell: exactly one element must be selected. The model must
// exist.
void CSFCView::OpenInnerLadderAtCursor()
{
    CSFCDoc* doc = GetSFCDoc();
    if (!doc || doc->IsProtected() || m_pModel->GetSelectedCount() != 1)
        return;
    const SFCElemPtr e = m_pModel->GetFirstSelected();
    if (e->HasInnerLAD())
        doc->OpenInnerLadder(e);
}

void CSFCView::keyPressEvent(QKeyEvent* event)
{
    CSFCDoc* doc = GetSFCDoc();
    if (!doc || !m_pModel) {
        event->ignore();
        return;
    }
    // Only the bare key asks for help; with Ctrl, Alt or Shift it goes on to the accelerators and
    // the model.
    if (event->key() == Qt::Key_F1 && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
        // The help's topic on editing charts.
        if (IDialogHelp* help = g_GetService<IDialogHelp>())
            help->ShowTopic(QStringLiteral("sfc-chart"));
        return;
    }
    // The chart window's accelerators run their command only while it is enabled.
    if (const UINT id = AcceleratorOf(event->key(), int(event->modifiers()))) {
        // The key ends here even if its command is disabled, so it does not reach the model with
        // another meaning.
        RunCommand(id);
        return;
    }
    // A page is the area shown grown by a row above (not above the chart) and below.
    const tagSFCRect shown = GetVisibleArea();
    switch (m_pModel->OnKey(event->key(), int(event->modifiers()), shown.bottom - shown.top)) {
    case CSFCViewModel::emKeyMoved: AfterCursorMove(); break;
    case CSFCViewModel::emKeyDelete:
        if (CanEdit() && m_pModel->GetSelectedCount() > 0) {
            // A list of its own, so clearing the chart does not change the selection while it is
            // being worked through.
            CSFCElemList list = m_pModel->GetSelection();
            doc->ClearElements(&list);
        }
        break;
    case CSFCViewModel::emKeyEditElement:
        if (!doc->IsProtected())
            EditElement(m_pModel->GetFirstSelected());
        break;
    // Handing the event back lets Qt offer the key to the parent widget.
    case CSFCViewModel::emKeyIgnored: event->ignore(); break;
    }
}

void CSFCView::mousePressEvent(QMouseEvent* event)
{
    CSFCDoc* doc = GetSFCDoc();
    if (!doc || !m_pModel || doc->IsProtected())
        return;
    setFocus(Qt::MouseFocusReason);
    int x = 0, y = 0;
    ToLogical(event->pos(), x, y);
    if (event->button() == Qt::LeftButton) {
        BeginDrag();
        // A click with Shift is treated as a drag to that point. The button is already being
        // tracked, so moving on continues the same drag.
        if (event->modifiers().testFlag(Qt::ShiftModifier)) {
            OnDragTo(event->pos());
            return;
        }
        m_pModel->OnLButtonDown(x, y);
        AfterCursorMove();
    } else if (event->button() == Qt::RightButton) {
        // Inside the selection the click keeps it (and its scroll position).
        const tagCoordinate before = m_pModel->GetCursor();
        const tagSFCRect selection = m_pModel->GetSelectionRect();
        m_pModel->OnRButtonDown(x, y);
        // The view scrolls only if the click moved the cursor or changed the selection, so opening
        // a menu on a large selection does not jump.
        if (m_pModel->GetCursor() != before || !(m_pModel->GetSelectionRect() == selection))
            AfterCursorMove();
        update();
    }
}

void CSFCView::OnDragTo(const QPoint& pos)
{
    if (!m_pModel)
        return;
    int x = 0, y = 0;
    ToLogical(pos, x, y);
    setCursor(Qt::CrossCursor);
    // Follows the cell under the mouse, not the whole selection, whose far end would pull the view
    // back.
    if (m_pModel->OnDrag(x, y))
        EnsureCellVisible(m_pModel->LastMouseCell());
    update();
}

void CSFCView::mouseReleaseEvent(QMouseEvent* event)
{
    // The button is tested before EndDrag is called, so releasing another button leaves a left
    // drag running. A release with no drag under way is ignored.
    if (event->button() != Qt::LeftButton || !EndDrag() || !m_pModel)
        return;
    int x = 0, y = 0;
    ToLogical(event->pos(), x, y);
    m_pModel->OnLButtonUp(x, y);
    if (CMainFrame* frame = g_GetMainFrame())
        frame->SetStatusPaneText(59139, CursorPositionText());
}

void CSFCView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pModel)
        return;
    int x = 0, y = 0;
    ToLogical(event->pos(), x, y);
    // The cursor moves first, because the ladder is opened for the selected element. A click
    // beyond the grid is clamped to a cell.
    MoveCursorTo(m_pModel->CellAtClamped(x, y));
    OpenInnerLadderAtCursor();
}

void CSFCView::resizeEvent(QResizeEvent* event)
{
    // The base class goes first, so the sizes below are taken after it has handled the new window
    // size.
    CBigScrollView::resizeEvent(event);
    if (m_pModel) {
        UpdateScrollSizes();
        m_pModel->RefreshSelection();
    }
    NotifyWatchListChanged();
}

void CSFCView::showEvent(QShowEvent* event)
{
    CBigScrollView::showEvent(event);
    NotifyWatchListChanged();
}

void CSFCView::hideEvent(QHideEvent* event)
{
    CBigScrollView::hideEvent(event);
    NotifyWatchListChanged();
}

// Picks up a zoom changed while another window had the focus.
void CSFCView::focusInEvent(QFocusEvent* event)
{
    CBigScrollView::focusInEvent(event);
    ApplyZoomSetting();
}

bool CSFCView::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        CSFCDoc* doc = GetSFCDoc();
        QString text;
        if (doc && !doc->IsProtected() && m_pModel && GetClientRect().contains(help->pos())) {
            int x = 0, y = 0;
            ToLogical(help->pos(), x, y);
            text = m_pModel->ToolTipText(x, y);
        }
        // An empty text takes away a tip left from an element the mouse was over before.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // The event counts as handled even without a text, so the base class shows no tip of its
        // own.
        return true;
    }
    return CBigScrollView::event(e);
}
