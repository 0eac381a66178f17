/*
 * Keeps the points of a series, by default sorted by x, and turns them into pixels for drawing and
 * hit tests. Points arrive through AddPoint, AddPoints or Serialize; the extents grow with them,
 * and Search finds places in the sorted store through a sparse key index filled on demand. A line
 * series goes from the axis range through GetVisibleRange to AddPixels, while a points series maps
 * its whole store. m_drawnCount links the stages: plain appends leave it alone, but inserts, front
 * drops, clearing and reordering set it to kNotDrawn, after which BuildPolyline must run before
 * BuildAppendedPolyline can go on from the drawn part.
 */
#include "platform/chart/chartserie.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartaxis.h"
#include "platform/core/archive.h"
#include <algorithm>
#include <cstdint>
#include <limits>

namespace chart {

namespace {
constexpr int kPointHitRadius = 5;
constexpr int kLineHitDistance = 3;

// Projects p onto the line through a and b and clamps the foot to the segment, so beyond an end
// the distance is to that end. For a (0,0), b (10,0) and p (13,4), t is 1.3, clamped to 1, and the
// result is 9 + 16 = 25. Doubles keep the products of far-off pixels from overflowing int.
double SquaredDistanceToSegment(const QPoint& p, const QPoint& a, const QPoint& b)
{
    const double dx = double(b.x()) - a.x(), dy = double(b.y()) - a.y();
    const double len2 = dx * dx + dy * dy;
    // When a and b fall on the same pixel there is no direction to project on; t = 0 then measures
    // to a and avoids dividing by zero.
    double t = len2 > 0 ? ((double(p.x()) - a.x()) * dx + (double(p.y()) - a.y()) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x() + t * dx - p.x(), ey = a.y() + t * dy - p.y();
    return ex * ex + ey * ey;
}
// Maps the points of a series to pixels by the rules of its two axes; a linear axis (every axis
// that is not discrete) without a virtual call per point.
class CPixelMapper {
public:
    // Both axes must exist, as they are dereferenced unchecked; callers test them first. Scale,
    // offset and the linear maps are read once here, so a mapper serves one walk and must not be
    // kept across a change of axis or series.
    explicit CPixelMapper(const CChartSerie& serie)
        : m_h(*serie.GetHorizontalAxis()), m_v(*serie.GetVerticalAxis()), m_hMap(m_h.GetLinearMap()), m_vMap(m_v.GetLinearMap()),
          m_hLinear(m_h.IsLinear()), m_vLinear(m_v.IsLinear()), m_scale(serie.GetScale()), m_offset(serie.GetOffset())
    {}
    QPoint operator()(const SChartXYPoint& p) const
    {
        // Scale and offset act on y only; x goes to its axis as stored.
        const double y = m_scale * p.y + m_offset;
        return QPoint(m_hLinear ? m_hMap.Map(p.x) : m_h.ValueToPixel(p.x), m_vLinear ? m_vMap.Map(y) : m_v.ValueToPixel(y));
    }

private:
    // The two references must stay declared before the maps and flags: members are initialised in
    // declaration order, and those are read from m_h and m_v.
    const CChartAxis& m_h;
    const CChartAxis& m_v;
    tagLinearMap m_hMap;
    tagLinearMap m_vMap;
    bool m_hLinear;
    bool m_vLinear;
    double m_scale;
    double m_offset;
};

}  // namespace

CChartSerie::CChartSerie(CChart& chart, unsigned id, bool secondaryHorizontal, bool secondaryVertical)
    : m_chart(chart), m_id(id), m_secondaryHorizontal(secondaryHorizontal), m_secondaryVertical(secondaryVertical)
{}

// The chart must still answer GetAxis while its series are destroyed. The derived parts, points
// included, are already gone here, so the axes get the pointer only to forget it.
CChartSerie::~CChartSerie()
{
    if (CChartAxis* axis = GetHorizontalAxis())
        axis->RemoveSeries(this);
    if (CChartAxis* axis = GetVerticalAxis())
        axis->RemoveSeries(this);
}

CChartAxis* CChartSerie::GetHorizontalAxis() const
{
    return m_chart.GetAxis(m_secondaryHorizontal ? TopAxis : BottomAxis);
}

CChartAxis* CChartSerie::GetVerticalAxis() const
{
    return m_chart.GetAxis(m_secondaryVertical ? RightAxis : LeftAxis);
}

bool CChartSerie::UsesAxisPosition(int position) const
{
    return position == (m_secondaryHorizontal ? TopAxis : BottomAxis) || position == (m_secondaryVertical ? RightAxis : LeftAxis);
}

void CChartSerie::RebuildChart()
{
    m_chart.RebuildImage();
}

void CChartSerie::SetVisible(bool visible)
{
    m_visible = visible;
    RebuildChart();
}

void CChartSerie::SetColour(const QColor& colour)
{
    m_colour = colour;
    RebuildChart();
}

// Stored points and extents stay unscaled; the factor is applied when values are mapped or their
// drawn extents are asked for, so nothing has to be converted here.
void CChartSerie::SetScale(double scale)
{
    m_scale = scale;
    RebuildChart();
}

void CChartSerieBase::AddPoint(double x, double y)
{
    // The first point sets the extents outright, because the zeros left by an empty store would
    // otherwise count as data.
    if (m_points.empty()) {
        m_minX = m_maxX = x;
        m_minY = m_maxY = y;
    } else {
        m_minX = std::min(m_minX, x);
        m_maxX = std::max(m_maxX, x);
        m_minY = std::min(m_minY, y);
        m_maxY = std::max(m_maxY, y);
    }
    const SChartXYPoint p{x, y};
    if (m_ordering != NoOrdering && !m_points.empty() && Key(m_points.size() - 1) > (m_ordering == OrderByY ? y : x)) {
        // After the points of equal or smaller key.
        const double key = m_ordering == OrderByY ? y : x;
        size_t lo = 0, hi = m_points.size();
        while (lo < hi) {
            const size_t m = lo + (hi - lo) / 2;
            if (key < Key(m))
                hi = m;
            else
                lo = m + 1;
        }
        // An insert shifts the later points, so the block keys no longer match their indices and
        // the drawn count no longer describes a prefix of the store. Both are given up, and the
        // next drawing has to be a whole one.
        m_points.Insert(lo, p);
        m_indexStale = true;
        m_drawnCount = kNotDrawn;
    } else {
        m_points.PushBack(p);
        // Appending keeps the index of a sorted store up to date.
        const size_t index = m_points.size() - 1;
        // Adds a key only when this point starts the next block: with one key held, that is point
        // 64. If AddPoints has left the index behind, the test fails and UpdateIndex catches up
        // later.
        if (m_ordering != NoOrdering && !m_indexStale && m_blockKeys.size() * kIndexStep == index)
            m_blockKeys.push_back(Key(index));
    }
}

void CChartSerieBase::AddPoints(const SChartXYPoint* points, size_t n)
{
    while (n > 0) {
        // The run that keeps the order from the last stored point on goes in as one piece.
        size_t run = 0;
        if (m_ordering == NoOrdering) {
            run = n;
        } else {
            const bool byY = m_ordering == OrderByY;
            double last = m_points.empty() ? -std::numeric_limits<double>::infinity() : Key(m_points.size() - 1);
            while (run < n) {
                const double key = byY ? points[run].y : points[run].x;
                // An equal key stays in the run, which keeps arrival order. The negated test also
                // ends the run at a NaN key, leaving that point to AddPoint.
                if (!(key >= last))
                    break;
                last = key;
                ++run;
            }
        }
        // The next point belongs before the last stored one, so AddPoint inserts it alone and a
        // new run is tried after it. With stored keys 10, 20 and input 15, 21, 22, the 15 is
        // inserted and 21, 22 are appended together.
        if (run == 0) {
            AddPoint(points->x, points->y);
            ++points;
            --n;
            continue;
        }
        bool first = m_points.empty();
        for (size_t i = 0; i < run; ++i) {
            const SChartXYPoint& p = points[i];
            m_minX = first ? p.x : std::min(m_minX, p.x);
            m_maxX = first ? p.x : std::max(m_maxX, p.x);
            m_minY = first ? p.y : std::min(m_minY, p.y);
            m_maxY = first ? p.y : std::max(m_maxY, p.y);
            first = false;
        }
        m_points.Append(points, run);
        points += run;
        n -= run;
    }
}

// Keeps the gaps ascending and free of duplicates; the binary searches in AddPixels and
// AfterFrontDropped depend on that order.
void CChartSerieBase::AddGap(double x)
{
    const auto at = std::lower_bound(m_gaps.begin(), m_gaps.end(), x);
    if (at == m_gaps.end() || *at != x)
        m_gaps.insert(at, x);
}

void CChartSerieBase::ClearPoints()
{
    m_points.Release();
    m_gaps.clear();
    m_indexStale = true;
    m_minX = m_maxX = m_minY = m_maxY = 0;
    m_drawnCount = kNotDrawn;
    // The axes are fitted only after points and extents are reset, so that an axis asking for
    // extents finds the series empty. The redraw follows once both have been fitted.
    if (CChartAxis* axis = GetHorizontalAxis())
        axis->FitToSeries();
    if (CChartAxis* axis = GetVerticalAxis())
        axis->FitToSeries();
    RebuildChart();
}

bool CChartSerieBase::KeyInRange(double key) const
{
    if (m_ordering == OrderByY)
        return key >= m_minY && key <= m_maxY;
    return key >= m_minX && key <= m_maxX;
}

// Neither end is ever probed, since m lies strictly between a and b. For keys 10, 20, 30 a search
// for 30 probes only 20 and returns index 1, not 2. An empty store would wrap size() - 1 around.
size_t CChartSerieBase::Bisect(double key) const
{
    size_t a = 0, b = m_points.size() - 1;
    while (b - a > 1) {
        const size_t m = a + (b - a) / 2;
        const double k = Key(m);
        if (k == key)
            return m;
        if (k > key)
            b = m;
        else
            a = m;
    }
    return a;
}

// Const lookups may call this because the index is mutable. A stale index is rebuilt from point 0;
// otherwise only missing blocks are added: with two keys held, the next one read is that of point
// 128.
void CChartSerieBase::UpdateIndex() const
{
    if (m_indexStale) {
        m_blockKeys.clear();
        m_indexStale = false;
    }
    for (size_t i = m_blockKeys.size() * kIndexStep; i < m_points.size(); i += kIndexStep)
        m_blockKeys.push_back(Key(i));
}

size_t CChartSerieBase::LowerBound(double key) const
{
    UpdateIndex();
    // The first block whose first key is not below x; the answer lies after the block before it.
    const size_t block = size_t(std::lower_bound(m_blockKeys.begin(), m_blockKeys.end(), key) - m_blockKeys.begin());
    if (block == 0)
        return 0;
    // With keys 0 to 199 and a search for 100, the block keys are 0, 64, 128, 192 and block is 2.
    // Point 64 is known to be below 100, so only 65 to 128 remain, and hi may itself be the
    // answer.
    size_t lo = (block - 1) * kIndexStep + 1;
    size_t hi = std::min(block * kIndexStep, m_points.size());
    while (lo < hi) {
        const size_t m = lo + (hi - lo) / 2;
        if (Key(m) < key)
            lo = m + 1;
        else
            hi = m;
    }
    return lo;
}

size_t CChartSerieBase::Search(double key) const
{
    const size_t n = m_points.size();
    // An unordered store has no usable index, and with a single point n - 2 below would wrap
    // around.
    if (m_ordering == NoOrdering || n < 3)
        return Bisect(key);
    const size_t p = LowerBound(key);
    // Among equal keys LowerBound gives the first, while the plain bisection may stop at another,
    // so a match is searched again to return the same index as Bisect.
    if (p < n && Key(p) == key)
        return Bisect(key);
    // No key equals x: the bisection ends between the last key below x and the next, or before
    // the last point when every key is below x.
    if (p == n)
        return n - 2;
    return p == 0 ? 0 : p - 1;
}

bool CChartSerieBase::FindIndex(double x, size_t& index) const
{
    if (m_points.empty() || !KeyInRange(x))
        return false;
    index = Search(x);
    return true;
}

void CChartSerieBase::RemovePointsUpTo(double x)
{
    if (m_points.empty() || !KeyInRange(x))
        return;
    m_points.EraseFront(Search(x) + 1);
    AfterFrontDropped();
}

void CChartSerieBase::RemoveFirstPoints(size_t n)
{
    if (m_points.empty() || n == 0)
        return;
    m_points.EraseFront(std::min(n, m_points.size()));
    AfterFrontDropped();
}

CPointStore CChartSerieBase::TakeFirstPoints(size_t n)
{
    if (m_points.empty() || n == 0)
        return {};
    CPointStore taken = m_points.TakeFront(n);
    AfterFrontDropped();
    return taken;
}

// Indices have shifted, so index and drawn count start over. The extents need a full pass over the
// remaining points, because the dropped ones may have held a minimum or maximum; dropping many
// points at once is cheaper than one by one.
void CChartSerieBase::AfterFrontDropped()
{
    // A gap at or before the first point left separates nothing any more.
    if (m_points.empty())
        m_gaps.clear();
    else
        m_gaps.erase(m_gaps.begin(), std::upper_bound(m_gaps.begin(), m_gaps.end(), m_points[0].x));
    m_indexStale = true;
    m_drawnCount = kNotDrawn;
    RecomputeExtents();
}

void CChartSerieBase::RecomputeExtents()
{
    m_minX = m_maxX = m_minY = m_maxY = 0;
    if (m_points.empty())
        return;
    m_minX = m_maxX = m_points[0].x;
    m_minY = m_maxY = m_points[0].y;
    // The members carry the extents from one piece of the store to the next; inside a piece the
    // loop works on local copies and writes them back once.
    m_points.ForEachPiece(0, m_points.size(), [this](const SChartXYPoint* p, size_t n) {
        double minX = m_minX, maxX = m_maxX, minY = m_minY, maxY = m_maxY;
        for (size_t i = 0; i < n; ++i) {
            minX = std::min(minX, p[i].x);
            maxX = std::max(maxX, p[i].x);
            minY = std::min(minY, p[i].y);
            maxY = std::max(maxY, p[i].y);
        }
        m_minX = minX;
        m_maxX = maxX;
        m_minY = minY;
        m_maxY = maxY;
    });
}

bool CChartSerieBase::GetStoredExtents(double& minX, double& maxX, double& minY, double& maxY) const
{
    if (m_points.empty())
        return false;
    minX = m_minX;
    maxX = m_maxX;
    minY = m_minY;
    maxY = m_maxY;
    return true;
}

bool CChartSerieBase::GetLastPoint(double* x, double* y) const
{
    if (m_points.empty())
        return false;
    if (x)
        *x = m_points.back().x;
    if (y)
        *y = m_points.back().y;
    return true;
}

void CChartSerieBase::Serialize(CArchive& ar, std::optional<double> timeLimit)
{
    if (ar.IsStoring()) {
        size_t count = m_points.size();
        if (timeLimit) {
            size_t index = 0;
            // The index found is included: for times 10, 20, 30 and a limit of 25, FindIndex gives
            // 1 and two points are written.
            count = FindIndex(*timeLimit, index) ? index + 1 : 0;
        }
        ar << std::int32_t(count);
        for (size_t i = 0; i < count; ++i)
            ar << m_points[i].x << m_points[i].y;
        return;
    }
    // The old points go before the count is checked, so a failed load leaves the series empty or
    // with the points read so far. The redraw in ClearPoints comes before the new points, so the
    // caller has to redraw after loading.
    ClearPoints();
    std::int32_t count = 0;
    ar >> count;
    if (count < 0)
        throw CArchiveException(CArchiveException::badLength, "negative point count");
    // A point takes 16 bytes, two doubles. The product is formed in 64 bits because a large count
    // times 16 overflows 32.
    if (qint64(count) * 16 > ar.BytesLeft())
        throw CArchiveException(CArchiveException::endOfFile, "point count beyond the end of the archive");
    for (std::int32_t i = 0; i < count; ++i) {
        double x = 0, y = 0;
        ar >> x >> y;
        AddPoint(x, y);
    }
}

void CChartSerieBase::SetOrdering(Ordering ordering)
{
    m_ordering = ordering;
    m_indexStale = true;
    m_drawnCount = kNotDrawn;
    if (ordering == NoOrdering || m_points.empty())
        return;
    // The stable sort keeps equal keys in arrival order, the rule AddPoint follows too. The
    // extents stay valid since the points are the same, and no redraw is asked for.
    std::vector<SChartXYPoint> sorted(m_points.begin(), m_points.end());
    if (ordering == OrderByX)
        std::stable_sort(sorted.begin(), sorted.end(), [](const SChartXYPoint& a, const SChartXYPoint& b) { return a.x < b.x; });
    else
        std::stable_sort(sorted.begin(), sorted.end(), [](const SChartXYPoint& a, const SChartXYPoint& b) { return a.y < b.y; });
    for (size_t i = 0; i < sorted.size(); ++i)
        m_points[i] = sorted[i];
}

bool CChartSerieBase::GetInnerRange(size_t& first, size_t& last) const
{
    if (m_points.empty())
        return false;
    first = 0;
    last = m_points.size() - 1;
    if (m_ordering == OrderByX) {
        const CChartAxis* axis = GetHorizontalAxis();
        if (!axis)
            return false;
        // For points at 0, 10, ... 100 and an axis from 25 to 55, Search gives index 2 (x = 20)
        // and index 5 (x = 50), each the last point below its limit.
        first = Search(axis->GetMin());
        last = Search(axis->GetMax());
    } else if (m_ordering == OrderByY) {
        const CChartAxis* axis = GetVerticalAxis();
        if (!axis)
            return false;
        // The axis shows drawn values; the store keeps them before scale and offset.
        if (GetScale() != 0) {
            // Turns the axis limits back into stored values. A negative scale reverses them: with
            // scale -2, offset 10 and an axis from 0 to 20, lo is 5 and hi is -5 until swapped.
            // With scale 0 every point is drawn at the offset, so the full range stands.
            double lo = (axis->GetMin() - GetOffset()) / GetScale();
            double hi = (axis->GetMax() - GetOffset()) / GetScale();
            if (lo > hi)
                std::swap(lo, hi);
            first = Search(lo);
            last = Search(hi);
        }
    }
    return true;
}

bool CChartSerieBase::GetVisibleRange(size_t& first, size_t& last) const
{
    if (!GetInnerRange(first, last))
        return false;
    // The extra points let the curve run past both plot edges. They also bring back the last
    // point, which Search leaves out when the axis reaches it: of 11 points last is 9, widened to
    // 10.
    if (first > 0)
        --first;
    if (last + 1 < m_points.size())
        ++last;
    return last > first;
}

long CChartSerieBase::HitTestPoint(const QPoint& p, bool* onLine) const
{
    if (onLine)
        *onLine = false;
    if (!IsVisible() || !GetHorizontalAxis() || !GetVerticalAxis() || m_points.empty())
        return -1;
    size_t first = 0, last = 0;
    // A lone point has no visible range of two but can still be hit; GetInnerRange has then set
    // first and last to 0.
    if (!GetVisibleRange(first, last) && m_points.size() != 1)
        return -1;
    const CPixelMapper pixelOf(*this);
    long best = -1;
    // A point far outside a zoomed range lies millions of pixels away: its square needs 64 bits.
    std::int64_t bestDistance = kPointHitRadius * kPointHitRadius + 1;
    QPoint previous;
    for (size_t i = first; i <= last; ++i) {
        const QPoint q = pixelOf(m_points[i]);
        const std::int64_t dx = std::int64_t(q.x()) - p.x(), dy = std::int64_t(q.y()) - p.y();
        const std::int64_t distance = dx * dx + dy * dy;
        // The best distance starts at 26, so an offset of (3,4), squared 25, is a hit and (5,1),
        // squared 26, is not. On a tie the earlier point stays.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = long(i);
        }
        if (onLine && i > first && SquaredDistanceToSegment(p, previous, q) <= kLineHitDistance * kLineHitDistance)
            *onLine = true;
        previous = q;
    }
    return best;
}

bool CChartSerieBase::GetSerieXMinMax(double& min, double& max) const
{
    if (!IsVisible() || m_points.empty())
        return false;
    min = m_minX;
    max = m_maxX;
    return true;
}

bool CChartSerieBase::GetSerieYMinMax(double& min, double& max) const
{
    if (!IsVisible() || m_points.empty())
        return false;
    // A negative scale turns the extents over: stored 1 to 3 with scale -2 and no offset is drawn
    // from -6 to -2.
    min = std::min(DrawnValue(m_minY), DrawnValue(m_maxY));
    max = std::max(DrawnValue(m_minY), DrawnValue(m_maxY));
    return true;
}

bool CChartSerieBase::GetVisibleXMinMax(double& min, double& max) const
{
    size_t first = 0, last = 0;
    if (!IsVisible() || m_ordering != OrderByY || !GetInnerRange(first, last))
        return false;
    min = max = m_points[first].x;
    for (size_t i = first; i <= last; ++i) {
        min = std::min(min, m_points[i].x);
        max = std::max(max, m_points[i].x);
    }
    return true;
}

// The y values are in no order when the store is sorted by x, so the range is scanned point by
// point and the cost grows with the number of points shown.
bool CChartSerieBase::GetVisibleYMinMax(double& min, double& max) const
{
    size_t first = 0, last = 0;
    if (!IsVisible() || m_ordering != OrderByX || !GetInnerRange(first, last))
        return false;
    min = max = DrawnValue(m_points[first].y);
    for (size_t i = first; i <= last; ++i) {
        min = std::min(min, DrawnValue(m_points[i].y));
        max = std::max(max, DrawnValue(m_points[i].y));
    }
    return true;
}

void CChartLineSerie::SetWidth(int pixels)
{
    m_width = std::max(pixels, 0);
    RebuildChart();
}

// Needs from <= last, a stride of at least 1 and both axes present. The gap iterator only moves
// forward, so the gaps cost one pass however many there are.
void CChartSerieBase::AddPixels(CPixelPolyline& polyline, size_t from, size_t last, size_t stride) const
{
    // The gaps after the first point, passed as the walk goes by them.
    const bool gaps = m_ordering == OrderByX && !m_gaps.empty();
    auto gap = gaps ? std::upper_bound(m_gaps.begin(), m_gaps.end(), m_points[from].x) : m_gaps.end();
    // A thinned walk touches a new cache line (and soon a new page) at every visit: ask for the
    // points a few visits ahead so that their loads overlap.
    const size_t ahead = 32 * stride;
    const CPixelMapper pixelOf(*this);
    // Comparing the distance left avoids stepping past the end and makes the final step land on
    // last: from 0 to 10 with stride 4 the walk visits 0, 4, 8, 10.
    for (size_t i = from;; i = last - i > stride ? i + stride : last) {
        if (stride > 1 && last - i > ahead)
            __builtin_prefetch(&m_points[i + ahead]);
        const SChartXYPoint& p = m_points[i];
        // The pen is lifted before the point at or after the gap is added: with points 10, 20, 30
        // and a gap at 20, no line joins 10 to 20. Several gaps passed in one step make a single
        // break.
        if (gap != m_gaps.end() && *gap <= p.x) {
            polyline.Break();
            while (gap != m_gaps.end() && *gap <= p.x)
                ++gap;
        }
        const QPoint q = pixelOf(p);
        polyline.Add(q.x(), q.y());
        if (i == last)
            break;
    }
}

const std::vector<QPoint>& CChartLineSerie::BuildPolyline()
{
    m_polyline.Start(IsStepMode());
    size_t first = 0, last = 0;
    // The walk always ends on the last point of the range, so that the newest sample is drawn
    // whatever the stride.
    if (IsVisible() && GetHorizontalAxis() && GetVerticalAxis() && GetVisibleRange(first, last))
        AddPixels(m_polyline, first, last, g_ThinningStride(first, last));
    m_polyline.Finish();
    // Set even when the series is hidden or has nothing in range; SetVisible asks for a rebuilt
    // image, which takes in such points later. The returned vector is a member, overwritten by the
    // next build.
    m_drawnCount = m_points.size();
    return m_polyline.Points();
}

void CChartSerieBase::AddAppendedPixels(CPixelPolyline& polyline, size_t from) const
{
    if (from < m_points.size())
        AddPixels(polyline, from, m_points.size() - 1, 1);
}

// CanDrawAppended has to be asked first: with kNotDrawn this returns an empty polyline yet marks
// all points as drawn. After 100 drawn points and 3 appended, the walk covers indices 99 to 102,
// unthinned and not cut to the axis range.
const std::vector<QPoint>& CChartLineSerie::BuildAppendedPolyline()
{
    m_polyline.Start(IsStepMode());
    // From the last point drawn, so that the curve goes on from where it ended.
    if (IsVisible() && GetHorizontalAxis() && GetVerticalAxis() && m_drawnCount != kNotDrawn && m_drawnCount < m_points.size())
        AddAppendedPixels(m_polyline, m_drawnCount > 0 ? m_drawnCount - 1 : 0);
    m_polyline.Finish();
    m_drawnCount = m_points.size();
    return m_polyline.Points();
}

void CChartPointsSerie::SetPointSize(int pixels)
{
    // At least 1, because a point size of 0 stands for a series drawn as a line.
    m_size = std::max(pixels, 1);
    RebuildChart();
}

const std::vector<QPoint>& CChartPointsSerie::BuildPolyline()
{
    m_pixels.clear();
    if (IsVisible() && GetHorizontalAxis() && GetVerticalAxis()) {
        const CPixelMapper pixelOf(*this);
        // Takes the whole store instead of a visible range, since the points may be unordered and
        // a range search needs sorted keys.
        for (const SChartXYPoint& p : m_points)
            m_pixels.push_back(pixelOf(p));
    }
    m_drawnCount = m_points.size();
    return m_pixels;
}

const std::vector<QPoint>& CChartPointsSerie::BuildAppendedPolyline()
{
    m_pixels.clear();
    if (IsVisible() && GetHorizontalAxis() && GetVerticalAxis() && m_drawnCount != kNotDrawn) {
        const CPixelMapper pixelOf(*this);
        // Starts at the first undrawn point, not one before it as a line does, because squares
        // need no joining: with 5 of 7 drawn, indices 5 and 6 are added.
        for (size_t i = m_drawnCount; i < m_points.size(); ++i)
            m_pixels.push_back(pixelOf(m_points[i]));
    }
    m_drawnCount = m_points.size();
    return m_pixels;
}

}  // namespace chart
