#pragma once
// The scrolling base of the ladder view (and later the chart view): a view with its own scroll
// bars whose positions and extents are 64-bit (a long ladder is taller than any int range; the
// bars run on a scaled range when the extent exceeds it), a zoom factor bounded to 0.2 to 10,
// conversions between client pixels and drawing units, line and page steps, the wheel, and the
// auto-scroll of a drag that leaves the window. Painting is double-buffered by the toolkit and
// follows the screen's device pixel ratio; the derived view draws in drawing units through
// OnDraw.
#include "platform/widgets/docview.h"
#include <QPoint>
#include <QRect>
#include <cstdint>

class QScrollBar;
class QTimer;

class CBigScrollView : public CView {
    Q_OBJECT
public:
    explicit CBigScrollView(QWidget* parent = nullptr);
    ~CBigScrollView() override;

    static constexpr float fMinZoom = 0.2f;
    static constexpr float fMaxZoom = 10.0f;
    void SetZoomFactor(float f);
    float GetZoomFactor() const { return m_fZoom; }

    // Extents in device pixels (drawing units × zoom).
    void SetScrollSizes(std::int64_t totalWidth, std::int64_t totalHeight, int pageWidth, int pageHeight, int lineWidth,
                        int lineHeight);
    std::int64_t GetTotalHeight() const { return m_totalY; }
    std::int64_t GetScrollX() const { return m_posX; }
    std::int64_t GetScrollY() const { return m_posY; }
    // Scrolls to a device position (clamped to the extent); true when it moved.
    bool ScrollToPosition(std::int64_t x, std::int64_t y);
    // One line or page step: dx, dy in steps (negative up or left).
    void ScrollLines(int dx, int dy);
    void ScrollPages(int dx, int dy);

    // The client area without the scroll bars, in pixels.
    QRect GetClientRect() const;
    // Client pixels to drawing units and back (with the scroll position and the zoom as asked).
    void DeviceToLogical(std::int64_t& x, std::int64_t& y, bool withScroll = true, bool withZoom = true) const;
    void LogicalToDevice(std::int64_t& x, std::int64_t& y, bool withScroll = true, bool withZoom = true) const;

    // The vertical bar's own range and value (scaled for extents beyond its int range).
    QScrollBar* VerticalBar() const { return m_vbar; }
    QScrollBar* HorizontalBar() const { return m_hbar; }

signals:
    void scrolled();

protected:
    // Draws the part of the view in update (client pixels); the painter is scaled to the zoom and
    // its origin is the client's top-left. scrollX/Y are the scroll position in drawing units.
    virtual void OnDraw(QPainter& dc, const QRect& updateLogical, std::int64_t scrollX, std::int64_t scrollY) = 0;
    // A left-button drag: BeginDrag on the press; while the button is held OnDragTo follows the
    // pointer (client pixels), also from the auto-scroll while the pointer is outside the client
    // area; EndDrag on the release stops it (false when no drag was under way).
    void BeginDrag() { m_dragging = true; }
    bool EndDrag();
    virtual void OnDragTo(const QPoint&) {}
    bool IsAutoScrolling() const;

    void mouseMoveEvent(QMouseEvent* event) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void LayoutBars();
    void SyncBars();
    void OnBarMoved(bool vertical, int value);

    QScrollBar* m_hbar;
    QScrollBar* m_vbar;
    QTimer* m_autoScroll;
    float m_fZoom = 1.0f;
    std::int64_t m_totalX = 0, m_totalY = 0;
    int m_pageX = 1, m_pageY = 1, m_lineX = 1, m_lineY = 1;
    std::int64_t m_posX = 0, m_posY = 0;
    bool m_syncing = false;
    bool m_dragging = false;
};
