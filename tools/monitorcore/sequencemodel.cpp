/*
 * Keeps the channels of the sampling chart in parallel arrays: channel record, line series and
 * value range share one index, so a change to one has to be carried through the others. Before a
 * run, BeforeStart finds the place on the time line behind the stored points. Each block then goes
 * through ConsumeBlock, which waits for the trigger, appends the values, lets TrimCache cut old
 * points and rescales the curves. With the automatic save on, the points cut off move into a
 * snapshot that a background writer turns into a file. The view learns of changes through Notify.
 */
#include "tools/monitorcore/sequencemodel.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartcursor.h"
#include "platform/chart/chartserie.h"
#include "platform/chart/samplingaxes.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/core/textnum.h"
#include "tools/monitorcore/elemwrite.h"
#include "tools/monitorcore/monitorfile.h"
#include "tools/monitorcore/monitorkit.h"
#include <QDateTime>
#include <QDir>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {
// An older half on its way to its file: the fields around the points and the points themselves.
struct tagAutoSave {
    // Taken when the half is cut, so a later change of channels or trigger does not reach a file
    // still waiting to be written.
    QByteArray head, tail;
    std::array<chart::CPointStore, CSequenceModel::kMaxChannels> points;
};

// Filled by position: the order has to follow MessageIds, or the base shows the wrong message.
constexpr CMonitorModelBase::MessageIds kCorvelIds{153, 154, 155, 157, 158, 144, 145, 146, 147, 148, 168, 169, "Sequence Data"};

// Groups chart changes so that one image rebuild follows them.
class CRedrawPause {
public:
    explicit CRedrawPause(chart::CChart& chart) : m_chart(chart) { m_chart.SetRedrawEnabled(false); }
    ~CRedrawPause() { m_chart.SetRedrawEnabled(true); }

private:
    chart::CChart& m_chart;
};
}

CSequenceModel::CSequenceModel(IOscilloLink& link, chart::CChart& chart, const QString& userFolder)
    : CMonitorModelBase(link, kCorvelIds), m_chart(chart), m_userFolder(userFolder), m_saver(std::make_unique<CBackgroundSaver>(GetSafeHwnd()))
{
    InitChart();
}

// Defined here because the header only declares CBackgroundSaver, and unique_ptr needs the whole
// type to delete it.
CSequenceModel::~CSequenceModel() = default;

// The six series and both cursors are made once; adding or deleting a channel later only shows,
// hides, clears and reorders them. The members are plain pointers into the chart, so the chart has
// to outlive the model.
void CSequenceModel::InitChart()
{
    m_chart.SetZoomRectColour(QColor(255, 255, 0));
    m_chart.SetZoomRectWidth(2);
    m_chart.SetDivisionGrid(true);
    m_chart.SetHoverReadout(m_measure);
    m_time = m_chart.AttachAxis(std::make_unique<chart::sampling::CChartCustomAxisX>(), chart::BottomAxis);
    m_time->GetTitle()->SetText(g_LoadString(129));
    m_time->SetDivisionWidth(m_division);
    m_time->SetRangeCallback([this] {
        m_division = unsigned(m_time->GetDivisionWidth());
        Notify(&IMonitorView::ShowFields);
        return 0;
    });
    m_value = m_chart.AttachAxis(std::make_unique<chart::sampling::CChartCustomAxisY>(), chart::LeftAxis);
    for (int i = 0; i < kMaxChannels; ++i) {
        chart::CChartLineSerie* s = m_chart.AddLineSeries();
        s->SetChannelNumber(i);
        s->SetLevelMarkerShown(true);
        s->SetWidth(2);
        s->SetColour(g_ColorFromRef(g_DefaultChannelColour(i)));
        s->SetVisible(false);
        m_series[size_t(i)] = s;
    }
    for (int i = 0; i < 2; ++i) {
        m_cursors[i] = m_chart.AddCursor(std::make_unique<chart::CChartCustomLineCursor>(m_chart, m_time));
        m_cursors[i]->SetPositionFraction(i ? 0.7 : 0.3);
        m_cursors[i]->SetVisible(m_measure);
        m_cursors[i]->SetMovedCallback([this] { Notify(&IMonitorView::ReadoutsChanged); });
    }
    m_chart.SetRangeChangedCallback([this] { Notify(&IMonitorView::ReadoutsChanged); });
}

// ---- channels ----------------------------------------------------------------------------------

bool CSequenceModel::CanAddChannel() const
{
    if (m_channels.size() < kMaxChannels)
        return true;
    AfxMessageBox(159);
    return false;
}

// With two channels it reads the colour of series 2, the one AddChannel would take next. With all
// six in use there is no such series and the answer is 0.
std::int32_t CSequenceModel::NextChannelColour() const
{
    return m_channels.size() < kMaxChannels ? g_RefFromColor(m_series[size_t(m_channels.size())]->GetColour()) : 0;
}

// Scale and visibility are not touched: AddChannel sets both afterwards, while ModifyChannel keeps
// those the curve had.
void CSequenceModel::ApplyCurveLook(int i)
{
    chart::CChartLineSerie* s = m_series[size_t(i)];
    const tagOscilloElem& ch = m_channels[i];
    s->SetStepMode(ch.nDataType == emGCMDataBool);
    s->SetOffset(0);
    s->SetColour(g_ColorFromRef(ch.nColor));
}

void CSequenceModel::AddChannel(const tagOscilloElem& ch)
{
    if (m_channels.size() >= kMaxChannels)
        return;
    CRedrawPause pause(m_chart);
    m_channels.push_back(ch);
    const int i = int(m_channels.size()) - 1;
    ApplyCurveLook(i);
    m_series[size_t(i)]->SetScale(1.0);
    m_series[size_t(i)]->SetVisible(true);
    Notify(&IMonitorView::ChannelsChanged);
}

void CSequenceModel::ModifyChannel(int i, const tagOscilloElem& ch)
{
    if (i < 0 || i >= m_channels.size() || m_running)
        return;
    CRedrawPause pause(m_chart);
    m_channels[i] = ch;
    // The stored points and their range belong to the element sampled before, so neither may stay
    // under the new one.
    m_series[size_t(i)]->ClearPoints();
    m_ranges[size_t(i)] = {};
    ApplyCurveLook(i);
    Notify(&IMonitorView::ChannelsChanged);
}

bool CSequenceModel::OnDeleteChannel(int i)
{
    if (i < 0 || i >= m_channels.size() || m_running || AfxMessageBox(160, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    DeleteChannel(i);
    return true;
}

void CSequenceModel::DeleteChannel(int i)
{
    if (i < 0 || i >= m_channels.size())
        return;
    CRedrawPause pause(m_chart);
    // Kept before the rotation, after which m_series[i] is the next channel's series.
    chart::CChartLineSerie* s = m_series[size_t(i)];
    // The freed series goes to the end for reuse. Deleting channel 1 turns the order 0 1 2 3 4 5
    // into 0 2 3 4 5 1; the ranges move the same way, and the last one is emptied.
    std::rotate(m_series.begin() + i, m_series.begin() + i + 1, m_series.end());
    std::rotate(m_ranges.begin() + i, m_ranges.begin() + i + 1, m_ranges.end());
    m_ranges.back() = {};
    for (int k = 0; k < kMaxChannels; ++k)
        m_series[size_t(k)]->SetChannelNumber(k);
    s->SetVisible(false);
    s->ClearPoints();
    m_channels.remove(i);
    // The trigger follows its channel: set on channel 3, it moves to 2 when channel 1 goes. When
    // its own channel goes, it falls back to the defaults, which are off.
    if (m_trigger.enabled && m_trigger.channel == i)
        m_trigger = {};
    else if (m_trigger.enabled && m_trigger.channel > i)
        --m_trigger.channel;
    Notify(&IMonitorView::ChannelsChanged);
}

void CSequenceModel::ToggleVisible(int i)
{
    if (i < 0 || i >= m_channels.size())
        return;
    // A hidden curve still receives points in ConsumeBlock; it is left out of the adaptive scale,
    // and its minimum and maximum are not shown.
    m_series[size_t(i)]->SetVisible(!m_series[size_t(i)]->IsVisible());
    Notify(&IMonitorView::ChannelsChanged);
}

void CSequenceModel::SetChannelColour(int i, std::int32_t ref)
{
    if (i < 0 || i >= m_channels.size())
        return;
    if (ref == 0)
        ref = g_Rgb(1, 1, 1);
    m_channels[i].nColor = ref;
    m_series[size_t(i)]->SetColour(g_ColorFromRef(ref));
    Notify(&IMonitorView::ChannelsChanged);
}

QString CSequenceModel::SetChannelScale(int i, const QString& text)
{
    if (i < 0 || i >= m_channels.size())
        return {};
    // The curve is drawn at the scale typed or keeps the one it had: "2x" is no scale of 2, and
    // a text that is no number is no scale of 0.000001.
    constexpr double kLeast = 1e-6;
    const std::optional<double> scale = g_ReadNumber(text);
    // The two refusals differ in their text: "2x" is no number, "0" is a number below the least
    // one.
    if (!scale || *scale < kLeast) {
        const QString field = g_LoadString(143).split(u'|').value(4);
        const QString why = scale ? g_DialogText(QStringLiteral("请输入一个不小于 %1 的数字。")).arg(QStringLiteral("0.000001"))
                                  : g_DialogText(QStringLiteral("请输入一个数字。"));
        AfxMessageBox(g_FieldMessage(field, why), MB_OK | MB_ICONEXCLAMATION);
        return QString::asprintf("%f", m_series[size_t(i)]->GetScale());
    }
    // With m_adaptive on, the next ApplyAdaptiveScale can replace this scale.
    m_series[size_t(i)]->SetScale(*scale);
    return QString::asprintf("%f", *scale);
}

bool CSequenceModel::OnClearTracks()
{
    if (m_running || AfxMessageBox(156, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    ClearTracks();
    return true;
}

void CSequenceModel::ClearTracks()
{
    CRedrawPause pause(m_chart);
    for (chart::CChartLineSerie* s : m_series)
        s->ClearPoints();
    m_ranges = {};
    m_time->Reset();
    m_value->Reset();
    Notify(&IMonitorView::ChannelsChanged);
}

void CSequenceModel::SetMeasurement(bool on)
{
    m_measure = on;
    for (auto* c : m_cursors)
        c->SetVisible(on);
    m_chart.SetHoverReadout(on);
    Notify(&IMonitorView::ReadoutsChanged);
}

void CSequenceModel::SetAdaptive(bool on)
{
    m_adaptive = on;
    if (on)
        ApplyAdaptiveScale();
}

bool CSequenceModel::ApplyAdaptiveScale()
{
    if (!m_adaptive)
        return false;
    bool changed = false;
    CRedrawPause pause(m_chart);
    for (int i = 0; i < m_channels.size(); ++i) {
        chart::CChartLineSerie* s = m_series[size_t(i)];
        const Range& r = m_ranges[size_t(i)];
        if (!s->IsVisible() || !r.any)
            continue;
        // The larger distance from zero is brought to 9000: a range from -4500 to 3000 gives 4500
        // and so a scale of 2.
        const double m = std::max(std::fabs(r.min), std::fabs(r.max));
        // A curve that is zero throughout has no factor and keeps its scale. The exact comparison
        // works because an unchanged range gives the same quotient again, which spares the view a
        // needless update.
        if (m > 0 && s->GetScale() != 9000.0 / m) {
            s->SetScale(9000.0 / m);
            changed = true;
        }
    }
    if (changed)
        Notify(&IMonitorView::ChannelsChanged);
    return changed;
}

void CSequenceModel::SetDivision(long long typed)
{
    // Limited while still 64 bits wide, so 5000000000 becomes 100000000 and is not cut to its low
    // bits.
    m_division = typed <= 0 ? 1000u : unsigned(std::min<long long>(typed, 100000000));
    m_time->SetDivisionWidth(m_division);
    Notify(&IMonitorView::ShowFields);
    // The cursors stay where they are on the screen, so they now stand at other times.
    Notify(&IMonitorView::ReadoutsChanged);
}

bool CSequenceModel::PrepareTriggerDialog()
{
    if (m_channels.isEmpty()) {
        AfxMessageBox(153);
        return false;
    }
    if (m_trigger.channel >= m_channels.size()) {
        m_trigger.enabled = 0;
        m_trigger.channel = 0;
    }
    return true;
}

QString CSequenceModel::TriggerValueText() const
{
    // A value with a fraction shows as typed: the format of an integer channel would show 100.5
    // as 100, and OK on the dialog would then store 100.
    if (std::isfinite(m_trigger.value) && std::trunc(m_trigger.value) != m_trigger.value)
        return QString::number(m_trigger.value, 'g', 15);
    const int type = m_trigger.channel < m_channels.size() ? m_channels[m_trigger.channel].nDataType : emGCMDataInt;
    return type == emGCMDataBool ? g_IntText(m_trigger.value) : g_FormatSampleValue(m_trigger.value, type);
}

void CSequenceModel::SetTrigger(int enabled, int channel, int condition, const QString& valueText)
{
    m_trigger.enabled = enabled ? 1 : 0;
    // The limit is the number of series, not of channels; PrepareTriggerDialog and BeforeStart
    // deal with a channel that does not exist.
    m_trigger.channel = std::clamp(channel, 0, kMaxChannels - 1);
    m_trigger.condition = std::clamp(condition, 0, 4);
    m_trigger.value = g_LeadingNumber(valueText);
}

int CSequenceModel::CacheIndex(int points)
{
    for (int i = 0; i < 3; ++i)
        if (points == kCacheChoices[i])
            return i;
    // Also the answer for a value that is not in the list, so 5000000 is shown as the entry
    // 7200000.
    return 3;
}

int CSequenceModel::CacheFromIndex(int index) { return kCacheChoices[std::clamp(index, 0, 3)]; }

// ---- grid and readouts -------------------------------------------------------------------------

bool CSequenceModel::ValueRange(int i, double& min, double& max) const
{
    if (i < 0 || i >= kMaxChannels || !m_ranges[size_t(i)].any)
        return false;
    min = m_ranges[size_t(i)].min;
    max = m_ranges[size_t(i)].max;
    return true;
}

// Needed after points are removed: ConsumeBlock only widens a range, and the extreme value may
// have been among the points cut off.
void CSequenceModel::RecomputeRange(int i)
{
    // The series keeps the extents of what it holds.
    Range r;
    double minX = 0, maxX = 0;
    r.any = m_series[size_t(i)]->GetStoredExtents(minX, maxX, r.min, r.max);
    m_ranges[size_t(i)] = r;
}

QStringList CSequenceModel::ChannelTexts(int i) const
{
    const tagOscilloElem& ch = m_channels[i];
    return {g_ChannelDisplayName(ch), g_GridTypeText(ch.nDataType), QString(),
            QString::asprintf("%f", m_series[size_t(i)]->GetScale())};
}

QStringList CSequenceModel::ValueTexts(int i) const
{
    const chart::CChartLineSerie* s = m_series[size_t(i)];
    const int type = m_channels[i].nDataType;
    QStringList out{QString(), QString(), QString()};
    double y = 0;
    if (s->GetLastPoint(nullptr, &y))
        out[0] = g_FormatSampleValue(y, type);
    double min = 0, max = 0;
    if (s->IsVisible() && ValueRange(i, min, max)) {
        out[1] = g_FormatSampleValue(min, type);
        out[2] = g_FormatSampleValue(max, type);
    }
    return out;
}

QStringList CSequenceModel::CursorTexts(int i) const
{
    QStringList out{QString(), QString(), QString(), QString()};
    if (!m_measure)
        return out;
    double t1 = m_cursors[0]->GetValue(), t2 = m_cursors[1]->GetValue();
    // X1 is the earlier time whichever cursor was dragged past the other, so dX does not turn
    // negative.
    if (t1 > t2)
        std::swap(t1, t2);
    const chart::CChartLineSerie* s = m_series[size_t(i)];
    if (!s->IsVisible())
        return out;
    size_t a = 0, b = 0;
    // The texts show the stored points found for the cursor times, not the cursor positions
    // themselves.
    const bool hasA = s->FindIndex(t1, a), hasB = s->FindIndex(t2, b);
    if (hasA)
        out[0] = g_IntText(s->GetX(a));
    if (hasB)
        out[1] = g_IntText(s->GetX(b));
    if (hasA && hasB) {
        const int type = m_channels[i].nDataType;
        out[2] = g_IntText(s->GetX(b) - s->GetX(a));
        const double dy = s->GetY(b) - s->GetY(a);
        out[3] = type == emGCMDataBool ? g_IntText(dy) : g_FormatSampleValue(dy, type);
    }
    return out;
}

QString CSequenceModel::HoverTip(int pixelX) const
{
    if (m_running || !m_chart.IsHovering())
        return {};
    const double t = m_time->ScreenToValue(pixelX);
    QString lines;
    bool any = false;
    double shown = 0;
    for (int i = 0; i < m_channels.size(); ++i) {
        const chart::CChartLineSerie* s = m_series[size_t(i)];
        const QString name = g_ChannelDisplayName(m_channels[i]);
        size_t k = 0;
        if (!s->IsVisible() || !s->FindIndex(t, k)) {
            lines += QStringLiteral("\r\n%1=--").arg(name);
            continue;
        }
        any = true;
        // Each curve answers with its own point for t; the heading shows the time of the last
        // curve that had one.
        shown = s->GetX(k);
        lines += QStringLiteral("\r\n%1=%2").arg(name, g_FormatSampleValue(s->GetY(k), m_channels[i].nDataType));
    }
    return any ? QString::asprintf("X=%.03f", shown) + lines : QString();
}

// ---- sampling ----------------------------------------------------------------------------------

QVector<tagOscilloElem> CSequenceModel::StartChannels() { return m_channels; }

void CSequenceModel::BeforeStart()
{
    // A trigger on a missing channel would never fire, and ConsumeBlock would then store nothing.
    if (m_trigger.enabled && m_trigger.channel >= m_channels.size())
        m_trigger = {};
    m_timeOffset = 0;
    m_triggered = false;
    bool continues = false;
    for (int i = 0; i < m_channels.size(); ++i) {
        double x = 0;
        // Finds the latest last point over all channels: ends at 4000 and 4200 give an offset of
        // 5200. Without points the offset stays 0 and no gap is needed.
        if (m_series[size_t(i)]->GetLastPoint(&x, nullptr) && x + kRunPauseMs > m_timeOffset) {
            m_timeOffset = x + kRunPauseMs;
            continues = true;
        }
    }
    // The run is drawn apart from the one before: nothing joins the curves across the pause,
    // so that no line reads as a change of the value while nothing was sampled.
    if (continues)
        for (int i = 0; i < m_channels.size(); ++i)
            if (m_series[size_t(i)]->GetPointsCount() > 0)
                m_series[size_t(i)]->AddGap(m_timeOffset);
}

void CSequenceModel::ConsumeBlock(tagOscilloData& block)
{
    // Channels and block types can differ in number; only the columns both have are used.
    const int n = int(std::min<qsizetype>(m_channels.size(), block.arrType.size()));
    // The granted period counts in steps of 0.125 ms: at 80, the record with count 3 lies 30 ms
    // after m_timeOffset.
    const std::uint64_t period = m_engine.Granted();
    double lastT = -1;
    {
        CRedrawPause pause(m_chart);
        for (const tagOscilloVal& rec : block.arrVal) {
            if (rec.arrValue.size() < n)
                continue;
            // The product of period and count in 64 bits: 32 bits would wrap after some days.
            const double t = m_timeOffset + double(period * rec.nCount) * 0.125;
            // Noted before the trigger test, so the time axis also moves on while the run waits
            // for the trigger.
            lastT = t;
            if (m_trigger.enabled && !m_triggered) {
                const int c = m_trigger.channel;
                if (c >= n || !g_TestTrigger(g_ConvertRaw(rec.arrValue[c], block.arrType[c]), m_trigger.value, m_trigger.condition))
                    continue;
                // The record that fires the trigger is stored as well, and the trigger stays fired
                // until BeforeStart.
                m_triggered = true;
            }
            for (int k = 0; k < n; ++k) {
                chart::CChartLineSerie* s = m_series[size_t(k)];
                const double v = g_ConvertRaw(rec.arrValue[k], block.arrType[k]);
                s->AddPoint(t, v);
                Range& r = m_ranges[size_t(k)];
                r.min = r.any ? std::min(r.min, v) : v;
                r.max = r.any ? std::max(r.max, v) : v;
                r.any = true;
            }
        }
        // Trimming comes before the scaling because it recomputes the ranges the scale is taken
        // from.
        TrimCache();
        if (lastT >= 0)
            m_time->FollowTo(lastT);
        ApplyAdaptiveScale();
        m_chart.OnPointsAppended();
    }
    Notify(&IMonitorView::ReadoutsChanged);
}

void CSequenceModel::TrimCache()
{
    // At least 2, so that limit / 2 - 1 below does not fall under 0, which would wrap in size_t.
    const size_t limit = size_t(std::max(2, m_maxCache));
    for (int i = 0; i < m_channels.size(); ++i) {
        const chart::CChartLineSerie* s = m_series[size_t(i)];
        if (s->GetPointsCount() < limit)
            continue;
        // With a limit of 3600000 this is the time of point 1799999, so the first 1800000 points
        // of this series go. The other series are cut at the same time, not at the same count.
        const double cut = s->GetX(limit / 2 - 1);
        if (!m_autoSave) {
            for (int k = 0; k < m_channels.size(); ++k) {
                m_series[size_t(k)]->RemovePointsUpTo(cut);
                RecomputeRange(k);
            }
            return;
        }
        // The file holds every series up to the cut, as a save limited to it would.
        auto snapshot = std::make_shared<tagAutoSave>();
        WriteFileFields(snapshot->head, snapshot->tail);
        for (size_t k = 0; k < m_series.size(); ++k) {
            chart::CChartLineSerie* serie = m_series[k];
            size_t index = 0;
            if (serie->FindIndex(cut, index))
                snapshot->points[k] = serie->TakeFirstPoints(index + 1);
            RecomputeRange(int(k));
        }
        const QString path = AutoSaveFolder() + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".data");
        // The lambda holds path and snapshot but not this, so a channel deleted meanwhile changes
        // nothing in the file; the shared snapshot keeps the points alive until the write is over.
        m_saver->Queue(path, [path, snapshot] {
            std::array<tagPointsToSave, kMaxChannels> points;
            for (size_t k = 0; k < points.size(); ++k)
                points[k] = {&snapshot->points[k], snapshot->points[k].size()};
            return WriteSequenceFile(path, snapshot->head, snapshot->tail, points);
        });
        return;
    }
}

void CSequenceModel::FinishAutoSaves() { m_saver->WaitIdle(); }

LRESULT CSequenceModel::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_MONITOR_DATA && wParam == 3) {
        // The cast gives null for a payload of another type; such a message is then taken without
        // a report and does not reach the base.
        if (const auto* failure = dynamic_cast<const tagSaveFailure*>(reinterpret_cast<CMsgPayload*>(lParam)))
            ReportSaveFailure(failure->path);
        return 0;
    }
    return CMonitorModelBase::OnMessage(msg, wParam, lParam);
}

// Both options stay off: no question about the stored link, and a damaged file leaves what was
// read before the damage.
void CSequenceModel::LoadStartupFile() { LoadSettings(SequencePath()); }
