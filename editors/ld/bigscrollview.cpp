/*
 * Turns scrolling input into a clamped 64-bit device-pixel position and paints the visible part of
 * a zoomed drawing from it. Bar moves, wheel steps, line and page steps, new extents and resizes
 * all go through ScrollToPosition, where the position is changed. It then brings the bars into
 * line, requests a repaint and emits scrolled(). SetScrollSizes has to supply the extents first,
 * since with zero extents each position clamps to 0.
 */
#include "editors/ld/bigscrollview.h"
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
// A bar's own range; extents beyond it run on this range scaled.
constexpr int kBarRange = 1 << 30;
constexpr int kAutoScrollMs = 100;
}  // namespace

CBigScrollView::CBigScrollView(QWidget* parent)
    : CView(parent), m_hbar(new QScrollBar(Qt::Horizontal, this)), m_vbar(new QScrollBar(Qt::Vertical, this)),
      m_autoScroll(new QTimer(this))
{
    // Qt no longer erases the background, so paintEvent fills the corner itself and OnDraw has to
    // cover its whole update area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_autoScroll->setInterval(kAutoScrollMs);
    // A pointer held still outside the view sends no move events, so the timer repeats the drag
    // step at the current cursor position.
    connect(m_autoScroll, &QTimer::timeout, this, [this] {
        if (m_dragging)
            OnDragTo(mapFromGlobal(QCursor::pos()));
    });
    connect(m_hbar, &QScrollBar::valueChanged, this, [this](int v) { OnBarMoved(false, v); });
    connect(m_vbar, &QScrollBar::valueChanged, this, [this](int v) { OnBarMoved(true, v); });
    LayoutBars();
}

CBigScrollView::~CBigScrollView() = default;

void CBigScrollView::SetZoomFactor(float f)
{
    // Extents and position are in device pixels and stay as they are here, so a zoom change also
    // needs new extents through SetScrollSizes.
    m_fZoom = std::clamp(f, fMinZoom, fMaxZoom);
}

QRect CBigScrollView::GetClientRect() const
{
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return QRect(0, 0, std::max(0, width() - bar), std::max(0, height() - bar));
}

void CBigScrollView::LayoutBars()
{
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_hbar->setGeometry(0, height() - bar, std::max(0, width() - bar), bar);
    m_vbar->setGeometry(width() - bar, 0, bar, std::max(0, height() - bar));
}

void CBigScrollView::SetScrollSizes(std::int64_t totalWidth, std::int64_t totalHeight, int pageWidth, int pageHeight, int lineWidth,
                                    int lineHeight)
{
    m_totalX = std::max<std::int64_t>(0, totalWidth);
    m_totalY = std::max<std::int64_t>(0, totalHeight);
    m_pageX = std::max(1, pageWidth);
    m_pageY = std::max(1, pageHeight);
    m_lineX = std::max(1, lineWidth);
    m_lineY = std::max(1, lineHeight);
    // Clamps the old position to the new extents. It returns early if the position still fits, so
    // the bars are synced separately.
    ScrollToPosition(m_posX, m_posY);
    SyncBars();
}

void CBigScrollView::SyncBars()
{
    const QRect client = GetClientRect();
    // setRange and setValue emit valueChanged. Without the flag, OnBarMoved would write a rounded
    // bar value back into the exact position.
    m_syncing = true;
    auto sync = [](QScrollBar* bar, std::int64_t total, int clientSize, std::int64_t pos, int line, int page) {
        const std::int64_t maxPos = std::max<std::int64_t>(0, total - clientSize);
        if (maxPos <= kBarRange) {
            bar->setRange(0, int(maxPos));
            bar->setSingleStep(line);
            bar->setPageStep(std::max(1, std::min<int>(page, clientSize)));
            bar->setValue(int(pos));
        } else {
            // With maxPos 2^32 the scale is 0.25, so position 1001 shows as bar value 250, which
            // reads back as 1000. Steps are kept at 1 or more, as a small one would scale to 0.
            const double scale = double(kBarRange) / double(maxPos);
            bar->setRange(0, kBarRange);
            bar->setSingleStep(std::max(1, int(line * scale)));
            bar->setPageStep(std::max(1, int(std::min(page, clientSize) * scale)));
            bar->setValue(int(std::llround(double(pos) * scale)));
        }
    };
    sync(m_hbar, m_totalX, client.width(), m_posX, m_lineX, m_pageX);
    sync(m_vbar, m_totalY, client.height(), m_posY, m_lineY, m_pageY);
    m_syncing = false;
}

void CBigScrollView::OnBarMoved(bool vertical, int value)
{
    if (m_syncing)
        return;
    // The bar's value stands for the true 64-bit position, also while its thumb is dragged.
    const QRect client = GetClientRect();
    const std::int64_t maxPos = std::max<std::int64_t>(0, (vertical ? m_totalY - client.height() : m_totalX - client.width()));
    const std::int64_t pos = maxPos <= kBarRange ? value : std::llround(double(value) * double(maxPos) / double(kBarRange));
    if (vertical)
        ScrollToPosition(m_posX, pos);
    else
        ScrollToPosition(pos, m_posY);
}

bool CBigScrollView::ScrollToPosition(std::int64_t x, std::int64_t y)
{
    const QRect client = GetClientRect();
    x = std::clamp<std::int64_t>(x, 0, std::max<std::int64_t>(0, m_totalX - client.width()));
    y = std::clamp<std::int64_t>(y, 0, std::max<std::int64_t>(0, m_totalY - client.height()));
    if (x == m_posX && y == m_posY)
        return false;
    m_posX = x;
    m_posY = y;
    // Runs after the position is stored, because it reads the members; listeners of scrolled()
    // then find position and bars in agreement.
    SyncBars();
    update();
    emit scrolled();
    return true;
}

void CBigScrollView::ScrollLines(int dx, int dy)
{
    // Widened before multiplying so that a large step count cannot overflow int; the clamp handles
    // the rest.
    ScrollToPosition(m_posX + std::int64_t(dx) * m_lineX, m_posY + std::int64_t(dy) * m_lineY);
}

void CBigScrollView::ScrollPages(int dx, int dy)
{
    ScrollToPosition(m_posX + std::int64_t(dx) * m_pageX, m_posY + std::int64_t(dy) * m_pageY);
}

void CBigScrollView::DeviceToLogical(std::int64_t& x, std::int64_t& y, bool withScroll, bool withZoom) const
{
    const double z = withZoom ? m_fZoom : 1.0;
    const std::int64_t sx = withScroll ? m_posX : 0, sy = withScroll ? m_posY : 0;
    // The scroll position is in device pixels, so it is added before dividing: pixel 30 at scroll
    // 100 and zoom 2 gives unit 65. Floor keeps negative values in order, with -1 at zoom 2 and no
    // scroll giving -1, not 0.
    x = std::int64_t(std::floor(double(x + sx) / z));
    y = std::int64_t(std::floor(double(y + sy) / z));
}

void CBigScrollView::LogicalToDevice(std::int64_t& x, std::int64_t& y, bool withScroll, bool withZoom) const
{
    const double z = withZoom ? m_fZoom : 1.0;
    const std::int64_t sx = withScroll ? m_posX : 0, sy = withScroll ? m_posY : 0;
    x = std::int64_t(std::floor(double(x) * z)) - sx;
    y = std::int64_t(std::floor(double(y) * z)) - sy;
}

void CBigScrollView::paintEvent(QPaintEvent* event)
{
    const QRect client = GetClientRect();
    const QRect update = event->rect() & client;
    QPainter dc(this);
    // The corner between the bars.
    dc.fillRect(QRect(client.right() + 1, client.bottom() + 1, width(), height()), palette().window());
    if (update.isEmpty())
        return;
    dc.setClipRect(update);
    // Drawing units relative to the whole unit the scroll position falls in; the fraction of a
    // unit is a translation of the painter.
    const double z = m_fZoom;
    // At position 105 and zoom 2 the whole unit is 52 and the painter shifts by -1 pixel. The
    // shift comes before the scaling, so it is in device pixels.
    const std::int64_t ux = std::int64_t(std::floor(double(m_posX) / z)), uy = std::int64_t(std::floor(double(m_posY) / z));
    dc.translate(-(double(m_posX) - double(ux) * z), -(double(m_posY) - double(uy) * z));
    dc.scale(z, z);
    // Rounded outward, so units only partly inside the update area are drawn too.
    const QRectF logical = dc.transform().inverted().mapRect(QRectF(update));
    OnDraw(dc, logical.toAlignedRect(), ux, uy);
}

void CBigScrollView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    LayoutBars();
    ScrollToPosition(m_posX, m_posY);
    // Ranges and page steps depend on the client size, even when the position did not move.
    SyncBars();
}

void CBigScrollView::wheelEvent(QWheelEvent* event)
{
    // Deltas below a full 120 give zero notches, and the ignored event passes on to the parent.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) {
        event->ignore();
        return;
    }
    // One line step per notch, then the toolkit's own wheel step.
    ScrollLines(0, -notches);
    ScrollLines(0, -notches * QApplication::wheelScrollLines());
    event->accept();
}

void CBigScrollView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    // The timer is started only when idle, since restarting it on each move would keep postponing
    // its tick.
    if (GetClientRect().contains(event->pos()))
        m_autoScroll->stop();
    else if (!m_autoScroll->isActive())
        m_autoScroll->start();
    OnDragTo(event->pos());
}

bool CBigScrollView::EndDrag()
{
    if (!m_dragging)
        return false;
    m_dragging = false;
    m_autoScroll->stop();
    unsetCursor();
    return true;
}

bool CBigScrollView::IsAutoScrolling() const { return m_autoScroll->isActive(); }
