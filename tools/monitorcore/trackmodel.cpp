/*
 * Keeps the track of sampled points and draws it as three line series, one for each plane, with
 * one of them visible at a time. Sampled blocks are converted in ConsumeBlock, appended to the
 * store and to all three series, cut back at the track's bound and followed by a fit of the axes.
 * The store and the series hold the same items in the same order, so appending, trimming and
 * clearing have to act on all of them together. m_plane selects, through kPlaneAxes, which
 * channels supply the axis titles, the typed limits and the hover text. Fit is where the axes get
 * either the track's extents or the typed limits.
 */
#include "tools/monitorcore/trackmodel.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartserie.h"
#include "platform/chart/pathaxis.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/core/textnum.h"
#include "tools/monitorcore/elemwrite.h"
#include "tools/monitorcore/monitorkit.h"
#include <QDir>
#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace {
constexpr CMonitorModelBase::MessageIds kDravinIds{151, 152, 153, 157, 158, 162, 163, 164, 165, 166, 167, 168, "Track Data"};

// Holds redraw off while several chart changes are made and turns it on when the scope ends,
// however it is left.
class CTrackRedrawPause {
public:
    explicit CTrackRedrawPause(chart::CChart& chart) : m_chart(chart) { m_chart.SetRedrawEnabled(false); }
    ~CTrackRedrawPause() { m_chart.SetRedrawEnabled(true); }

private:
    chart::CChart& m_chart;
};

// Which coordinates a plane shows: horizontal and vertical channel.
constexpr int kPlaneAxes[3][2] = {{0, 1}, {2, 0}, {1, 2}};
constexpr const char* kAxisLetters = "XYZ";
}

CTrackModel::CTrackModel(IOscilloLink& link, chart::CChart& chart, const QString& userFolder)
    : CMonitorModelBase(link, kDravinIds), m_trackColour(g_Rgb(255, 128, 0)), m_chart(chart), m_userFolder(userFolder)
{
    for (int i = 0; i < 3; ++i)
        m_channels[size_t(i)] = tagOscilloElem{QStringLiteral("D%1").arg(i), 0, emGCMDataInt, 0};
    InitChart();
}

CTrackModel::~CTrackModel() = default;

// Runs once from the constructor, after m_trackColour is set. Axes and series must exist before
// the closing ShowPlane, which dereferences them.
void CTrackModel::InitChart()
{
    m_chart.SetLayout(chart::ChartLayout::Path);
    m_chart.SetZoomRectColour(QColor(255, 255, 0));
    m_chart.SetZoomRectWidth(2);
    m_chart.SetDivisionGrid(true);
    m_chart.SetHoverReadout(true);
    m_horizontal = m_chart.AttachAxis(std::make_unique<chart::path::CChartCustomAxisX>(), chart::BottomAxis);
    m_vertical = m_chart.AttachAxis(std::make_unique<chart::path::CChartCustomAxisX>(), chart::LeftAxis);
    for (int i = 0; i < 3; ++i) {
        chart::CChartLineSerie* s = m_chart.AddLineSeries();
        // A path may turn back on itself, so the points must stay in sampling order and not be
        // sorted by their horizontal value.
        s->SetOrdering(chart::CChartSerieBase::NoOrdering);
        s->SetColour(g_ColorFromRef(m_trackColour));
        s->SetWidth(2);
        s->SetVisible(false);
        m_series[size_t(i)] = s;
    }
    m_chart.SetRangeChangedCallback([this] { Notify(&IMonitorView::ReadoutsChanged); });
    ShowPlane(m_plane);
}

void CTrackModel::ShowPlane(int plane)
{
    // Clamped because it indexes kPlaneAxes and m_series: -1 becomes 0 and 5 becomes 2.
    m_plane = std::clamp(plane, 0, 2);
    CTrackRedrawPause pause(m_chart);
    // The strings from 132 on name the channels in order, as in RowTexts. Plane 1 (ZX) loads 134
    // for the horizontal title and 132 for the vertical one.
    m_horizontal->GetTitle()->SetText(g_LoadString(132 + kPlaneAxes[m_plane][0]));
    m_vertical->GetTitle()->SetText(g_LoadString(132 + kPlaneAxes[m_plane][1]));
    for (int i = 0; i < 3; ++i)
        m_series[size_t(i)]->SetVisible(i == m_plane);
    // The two axes now stand for other channels, so the fit is requested: without Auto Adjust the
    // typed limits of those channels must replace the old range.
    FitRange(true);
}

void CTrackModel::FitRange(bool requested) { Fit(requested, false); }

// Sets the axes from the visible series' extents, or from the typed limits if requested and no
// extents are used. With ahead, the extents are widened first and kept between calls. For a track
// from 0 to 160 the room is 10, giving -10 to 170; the margin of 180 / 18 = 10 then gives axes
// from -20 to 180.
void CTrackModel::Fit(bool requested, bool ahead)
{
    CTrackRedrawPause pause(m_chart);
    const chart::CChartLineSerie* s = m_series[size_t(m_plane)];
    double hmin = 0, hmax = 0, vmin = 0, vmax = 0;
    if (m_autoAdjust && s->GetStoredExtents(hmin, hmax, vmin, vmax)) {
        if (ahead) {
            // The room in hand is taken again when the track leaves it, or when the track has
            // become small in it (a halving may drop the wide part).
            const auto room = [](double span) { return span < 0.01 ? 1.0 : span / 16; };
            // Kept extents serve as long as they enclose the track and are no more than twice what
            // would be taken now. A kept span of 180 is fine for a track span of 160 (limit 360),
            // but is replaced once the span falls to 64 (limit 144).
            const auto fits = [&](double lo, double hi, double keptLo, double keptHi) {
                return keptLo <= lo && hi <= keptHi && keptHi - keptLo <= 2 * (hi - lo + 2 * room(hi - lo));
            };
            const tagExtents* kept = m_aheadExtents ? &*m_aheadExtents : nullptr;
            if (!kept || !fits(hmin, hmax, kept->hmin, kept->hmax) || !fits(vmin, vmax, kept->vmin, kept->vmax)) {
                const double rh = room(hmax - hmin), rv = room(vmax - vmin);
                m_aheadExtents = tagExtents{hmin - rh, hmax + rh, vmin - rv, vmax + rv};
            }
            hmin = m_aheadExtents->hmin;
            hmax = m_aheadExtents->hmax;
            vmin = m_aheadExtents->vmin;
            vmax = m_aheadExtents->vmax;
        } else {
            // An exact fit ends the use of the kept room, so the next fit with ahead takes it
            // afresh from the track.
            m_aheadExtents.reset();
        }
        double dv = (vmax - vmin) / 18, dh = (hmax - hmin) / 18;
        // A track that barely moves along an axis gets a margin of 1 so that the range cannot
        // collapse: points all at 5 show 4 to 6.
        if (dv < 0.01)
            dv = 1;
        if (dh < 0.01)
            dh = 1;
        double v0 = vmin - dv, v1 = vmax + dv, h0 = hmin - dh, h1 = hmax + dh;
        if (m_equalScale) {
            // Both axes start at the same value, and the horizontal span follows the pixel ratio
            // so that one unit is equally long on both. With 0 to 100 on a vertical axis of 400
            // pixels, a horizontal axis of 800 pixels shows 0 to 200. An axis without pixels yet
            // takes the plain range, which also avoids dividing by zero.
            const double lo = std::min(v0, h0), hi = std::max(v1, h1);
            const int lh = m_horizontal->GetPixelLength(), lv = m_vertical->GetPixelLength();
            v0 = lo;
            v1 = hi;
            h0 = lo;
            h1 = lv > 0 && lh > 0 ? lo + (hi - lo) * double(lh) / double(lv) : hi;
        }
        // An axis that already shows the range is left as it is, so that a block that does not
        // widen the track only adds its points to the image.
        for (auto [axis, lo, hi] : {std::tuple{m_horizontal, h0, h1}, std::tuple{m_vertical, v0, v1}})
            if (axis->GetMin() != lo || axis->GetMax() != hi || axis->GetZoomDepth() != 0)
                axis->SetMinMax(lo, hi);
    } else {
        m_aheadExtents.reset();
        // A fit that was not requested leaves the axes alone, so incoming blocks do not undo a
        // zoom while Auto Adjust is off.
        if (requested)
            ApplyManualRange();
    }
}

// Limits are stored by channel, not by axis: in plane 1 the horizontal axis takes those of channel
// 2 and the vertical axis those of channel 0.
void CTrackModel::ApplyManualRange()
{
    const int h = kPlaneAxes[m_plane][0], v = kPlaneAxes[m_plane][1];
    m_horizontal->SetMinMax(m_min[size_t(h)], m_max[size_t(h)]);
    m_vertical->SetMinMax(m_min[size_t(v)], m_max[size_t(v)]);
}

void CTrackModel::SetAutoAdjust(bool on)
{
    // Switching it off leaves the axes where they are, as the fit is not requested; switching it
    // on fits them at once.
    m_autoAdjust = on;
    FitRange(false);
}

void CTrackModel::SetEqualScale(bool on)
{
    // Equal scale is applied only within the automatic fit, so with Auto Adjust off this call does
    // not move the axes.
    m_equalScale = on;
    FitRange(false);
}

bool CTrackModel::SetAxisLimit(int i, bool max, const QString& text)
{
    if (i < 0 || i > 2)
        return false;
    // "100abc" is no limit of 100: the cell names its column and keeps the limit it had.
    const std::optional<double> typed = g_ReadNumber(text);
    if (!typed) {
        // String 131 holds the column titles separated by '|'; indexes 3 and 4 are the minimum and
        // maximum columns, as in RowTexts.
        const QString field = g_LoadString(131).split(u'|').value(max ? 4 : 3);
        AfxMessageBox(g_FieldMessage(field, g_DialogText(QStringLiteral("请输入一个数字。"))), MB_OK | MB_ICONEXCLAMATION);
        // Sent although nothing changed, so that the view can replace the refused text with the
        // stored limit.
        Notify(&IMonitorView::ChannelsChanged);
        return false;
    }
    const double value = std::round(*typed);
    // The new value is checked against the stored opposite limit. With a maximum of 10000, a typed
    // minimum of 9999.6 rounds to 10000 and is refused, because equal limits leave no range.
    const double min = max ? m_min[size_t(i)] : value, top = max ? value : m_max[size_t(i)];
    if (!std::isfinite(value) || !(min < top)) {
        AfxMessageBox(169, MB_ICONEXCLAMATION);
        Notify(&IMonitorView::ChannelsChanged);
        return false;
    }
    (max ? m_max : m_min)[size_t(i)] = value;
    Notify(&IMonitorView::ChannelsChanged);
    FitRange(true);
    return true;
}

void CTrackModel::ModifyChannel(int i, const tagOscilloElem& ch)
{
    if (i < 0 || i > 2 || m_running)
        return;
    m_channels[size_t(i)] = ch;
    Notify(&IMonitorView::ChannelsChanged);
}

void CTrackModel::SetTrackColour(std::int32_t ref)
{
    m_trackColour = ref;
    CTrackRedrawPause pause(m_chart);
    for (chart::CChartLineSerie* s : m_series)
        s->SetColour(g_ColorFromRef(ref));
}

bool CTrackModel::OnClearTrack()
{
    // While sampling runs the answer is false without the question being shown.
    if (m_running || AfxMessageBox(156, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    ClearTrack();
    return true;
}

// Leaves the axes as they are; the caller sets the range and holds the redraw pause. The kept
// extents go too, since they describe the track being dropped.
void CTrackModel::ClearTrackData()
{
    m_aheadExtents.reset();
    m_track.Release();
    for (chart::CChartLineSerie* s : m_series)
        s->ClearPoints();
}

void CTrackModel::ClearTrack()
{
    CTrackRedrawPause pause(m_chart);
    ClearTrackData();
    // An empty track has no extents to fit, so the typed limits are applied even with Auto Adjust
    // on.
    ApplyManualRange();
}

QStringList CTrackModel::RowTexts(int i) const
{
    const tagOscilloElem& ch = m_channels[size_t(i)];
    // Limits show without decimals, which loses nothing for typed ones, since SetAxisLimit rounds
    // them.
    return {g_LoadString(132 + i), g_ChannelDisplayName(ch), g_GridTypeText(ch.nDataType),
            QString::asprintf("%.0f", m_min[size_t(i)]), QString::asprintf("%.0f", m_max[size_t(i)])};
}

QString CTrackModel::HoverTip(const QPoint& p) const
{
    if (m_running)
        return {};
    const chart::CChartLineSerie* s = m_series[size_t(m_plane)];
    const long k = s->HitTestPoint(p);
    // A negative index means that no point was hit.
    if (k < 0)
        return {};
    const int h = kPlaneAxes[m_plane][0], v = kPlaneAxes[m_plane][1];
    return QStringLiteral("%1=%2\r\n%3=%4")
        .arg(QChar::fromLatin1(kAxisLetters[h]), g_FormatSampleValue(s->GetX(size_t(k)), m_channels[size_t(h)].nDataType),
             QChar::fromLatin1(kAxisLetters[v]), g_FormatSampleValue(s->GetY(size_t(k)), m_channels[size_t(v)].nDataType));
}

// ---- sampling ----------------------------------------------------------------------------------

QVector<tagOscilloElem> CTrackModel::StartChannels() { return QVector<tagOscilloElem>(m_channels.begin(), m_channels.end()); }

// The coordinate pairs must agree with kPlaneAxes, which AddTrackItems uses for the same three
// series: XY, ZX and YZ.
void CTrackModel::AddTrackItem(const tagTrackItem& item)
{
    m_track.PushBack(item);
    m_series[0]->AddPoint(item.x, item.y);
    m_series[1]->AddPoint(item.z, item.x);
    m_series[2]->AddPoint(item.y, item.z);
}

void CTrackModel::AddTrackItems(const tagTrackItem* items, size_t n)
{
    if (n == 0)
        return;
    m_track.Append(items, n);
    // Pointers to the members in channel order, so that kPlaneAxes can pick the two coordinates of
    // each plane; one points buffer is refilled for each series.
    static constexpr double tagTrackItem::*kCoordinates[3] = {&tagTrackItem::x, &tagTrackItem::y, &tagTrackItem::z};
    std::vector<chart::SChartXYPoint> points(n);
    for (size_t s = 0; s < 3; ++s) {
        const auto h = kCoordinates[kPlaneAxes[s][0]], v = kCoordinates[kPlaneAxes[s][1]];
        for (size_t i = 0; i < n; ++i)
            points[i] = {items[i].*h, items[i].*v};
        m_series[s]->AddPoints(points.data(), n);
    }
}

void CTrackModel::ConsumeBlock(tagOscilloData& block)
{
    // A block without exactly three channel types is ignored whole; below, a record with fewer
    // than three values is skipped on its own.
    if (block.arrType.size() != 3)
        return;
    std::vector<tagTrackItem> items;
    items.reserve(size_t(block.arrVal.size()));
    for (const tagOscilloVal& rec : block.arrVal)
        if (rec.arrValue.size() >= 3)
            items.push_back({rec.nCount, g_ConvertRaw(rec.arrValue[0], block.arrType[0]), g_ConvertRaw(rec.arrValue[1], block.arrType[1]),
                             g_ConvertRaw(rec.arrValue[2], block.arrType[2])});
    {
        CTrackRedrawPause pause(m_chart);
        // In pieces that end where the track reaches its bound, so that it is halved there as
        // it would be item by item.
        for (size_t done = 0; done < items.size();) {
            // With the bound at 7200000 and 7199990 items held, a block of 25 adds 10, is halved
            // to 3600000 and then adds the other 15. The subtraction does not wrap because file
            // loads stop short of the bound and TrimTrack runs after each piece.
            const size_t piece = std::min(items.size() - done, m_trackBound - m_track.size());
            AddTrackItems(items.data() + done, piece);
            done += piece;
            TrimTrack();
        }
        // A block the worker sent before the stop can arrive after it: the track has stopped
        // growing then, so it gets the range a stopped track has, not room ahead of it.
        Fit(false, m_running);
        m_chart.OnPointsAppended();
    }
    Notify(&IMonitorView::ReadoutsChanged);
}

void CTrackModel::TrimTrack()
{
    if (m_track.size() < m_trackBound)
        return;
    // The same number leaves the front of the store and of each series, which keeps them in step.
    // Dropping half at once makes this rare: at the default bound, 3600000 more items come before
    // the next cut.
    const size_t half = m_trackBound / 2;
    m_track.EraseFront(half);
    for (chart::CChartLineSerie* s : m_series)
        s->RemoveFirstPoints(half);
}

// Uses the defaults, so there is no trial read and a damaged file still brings what it holds. The
// result is ignored: if the file cannot be opened, the initial settings stand.
void CTrackModel::LoadStartupFile() { LoadSettings(TrackPath()); }
