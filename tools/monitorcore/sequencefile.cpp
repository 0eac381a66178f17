// The sampling monitor's files: the binary settings and data file ("Sequence.data", auto-saved
// and exported .data files) and the CSV export and import.
#include "extlib/gorlen/csvdatamanager.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartserie.h"
#include "platform/chart/samplingaxes.h"
#include "platform/core/archive.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "tools/monitorcore/elemwrite.h"
#include "tools/monitorcore/monitorfile.h"
#include "tools/monitorcore/monitorkit.h"
#include "tools/monitorcore/sequencemodel.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {
// Keeps the chart from redrawing while its curves are rebuilt; being tied to the scope, drawing
// comes back on an early exit or an exception too.
class CSequenceRedrawPause {
public:
    explicit CSequenceRedrawPause(chart::CChart& chart) : m_chart(chart) { m_chart.SetRedrawEnabled(false); }
    ~CSequenceRedrawPause() { m_chart.SetRedrawEnabled(true); }

private:
    chart::CChart& m_chart;
};

// Keeps infinities and NaN read from a file out of the curve and trigger settings.
double FiniteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
}

// Blanks every series, not just those of the current channels, so a shorter channel list leaves no
// old curve behind. It tells no view; the caller does that once the new contents are in.
void CSequenceModel::ResetSeries()
{
    m_channels.clear();
    for (int i = 0; i < kMaxChannels; ++i) {
        chart::CChartLineSerie* s = m_series[size_t(i)];
        s->ClearPoints();
        s->SetStepMode(false);
        s->SetOffset(0);
        s->SetScale(1.0);
        s->SetColour(g_ColorFromRef(g_DefaultChannelColour(i)));
        s->SetVisible(false);
    }
    m_ranges = {};
    m_trigger = {};
}

// Call it after the points are loaded: the time axis is moved to the newest last point among the
// visible curves. With curves ending at 1200 and 900 it follows to 1200; hidden ones do not count,
// and without any points the axes just stay reset.
void CSequenceModel::ResetAxesAndFollow()
{
    m_time->SetDivisionWidth(m_division);
    m_time->Reset();
    m_value->Reset();
    double latest = -1;
    for (int i = 0; i < kMaxChannels; ++i) {
        double x = 0;
        if (m_series[size_t(i)]->IsVisible() && m_series[size_t(i)]->GetLastPoint(&x, nullptr))
            latest = std::max(latest, x);
    }
    if (latest >= 0)
        m_time->FollowTo(latest);
}

// Collects what the file holds before and after the curve points, in two buffers. The order and
// widths must match ReadSequenceFile field for field, so a change here needs the same change
// there.
void CSequenceModel::WriteFileFields(QByteArray& head, QByteArray& tail) const
{
    {
        CArchive ar(&head);
        ar << std::int32_t(0);
        g_WriteLinkFields(ar, m_interface, m_serialInfo);
        ar << std::int32_t(m_period) << std::int32_t(m_division) << std::int32_t(m_channels.size());
        for (const tagOscilloElem& ch : m_channels)
            g_WriteChannel(ar, ch);
        // All series are written, however few channels there are; the reader takes this number as
        // the count of both the curve records and the point blocks.
        ar << std::int32_t(kMaxChannels);
        for (const chart::CChartLineSerie* s : m_series)
            ar << std::int32_t(s->IsStepMode()) << s->GetOffset() << s->GetScale() << g_RefFromColor(s->GetColour())
               << std::uint8_t(s->IsVisible() ? 1 : 0);
        ar << std::int32_t(m_trigger.enabled) << std::int32_t(m_trigger.channel) << std::int32_t(m_trigger.condition) << m_trigger.value;
        ar.Flush();
    }
    CArchive ar(&tail);
    ar << std::int32_t(m_maximized) << std::int32_t(m_autoSave) << std::int32_t(m_maxCache);
    ar.Flush();
}

// Writes the head, one point block for each series, then the tail. A series without points still
// gets its block, since the reader expects as many blocks as curve records.
bool CSequenceModel::WriteSequenceFile(const QString& path, const QByteArray& head, const QByteArray& tail,
                                       const std::array<tagPointsToSave, kMaxChannels>& points)
{
    return g_SaveMonitorFile(path, [&](CArchive& ar) {
        ar.Write(head.constData(), head.size());
        for (const tagPointsToSave& p : points)
            g_WritePoints(ar, *p.store, p.count);
        ar.Write(tail.constData(), tail.size());
    });
}

bool CSequenceModel::SaveSettings(const QString& path, std::optional<double> timeLimit) const
{
    QByteArray head, tail;
    WriteFileFields(head, tail);
    std::array<tagPointsToSave, kMaxChannels> points;
    for (size_t k = 0; k < points.size(); ++k) {
        const chart::CChartLineSerie* s = m_series[k];
        size_t count = s->GetPointsCount();
        // With a time limit each curve is cut after the index found: index 99 keeps 100 points,
        // and a curve where nothing is found keeps none.
        if (timeLimit) {
            size_t index = 0;
            count = s->FindIndex(*timeLimit, index) ? index + 1 : 0;
        }
        // The store is pointed to, not copied, so the series must stay unchanged until the file is
        // written.
        points[k] = {&s->GetPoints(), count};
    }
    return WriteSequenceFile(path, head, tail, points);
}

// Serves both the trial read and the real one. Each field is read whether or not apply is set, so
// both passes go through the same bytes; without apply the model is left alone and only the
// caller's link variables are filled.
void CSequenceModel::ReadSequenceFile(CArchive& ar, bool apply, int& iface, tagSerialInfo& link, bool& linkRead)
{
    std::int32_t reserved = 0, period = 0, division = 0;
    ar >> reserved;
    g_ReadLinkFields(ar, iface, link);
    // Set as soon as the link fields are in, so the caller can use them even if a later part of
    // the file is damaged.
    linkRead = true;
    ar >> period >> division;
    if (apply) {
        m_period = ClampPeriod(period);
        m_division = division <= 0 ? 1000u : unsigned(division);
    }
    const std::int32_t n = g_ReadCount(ar, kMaxChannels, 11);
    for (std::int32_t i = 0; i < n; ++i) {
        const tagOscilloElem ch = g_ReadChannel(ar, g_CorvelElemKinds());
        if (apply)
            m_channels.push_back(ch);
    }
    // 25 is the size of one curve record: step mode 4, offset 8, scale 8, colour 4, visibility 1.
    const std::int32_t m = g_ReadCount(ar, std::numeric_limits<std::int32_t>::max(), 25);
    // With a count of 8 only six records are read, and the return below leaves the trigger and the
    // points as ResetSeries set them.
    for (std::int32_t j = 0; j < std::min(m, std::int32_t(kMaxChannels)); ++j) {
        std::int32_t step = 0, colour = 0;
        double offset = 0, scale = 1;
        std::uint8_t visible = 0;
        ar >> step >> offset >> scale >> colour >> visible;
        if (!apply)
            continue;
        chart::CChartLineSerie* s = m_series[size_t(j)];
        s->SetStepMode(step != 0);
        s->SetOffset(FiniteOr(offset, 0));
        // Zero, negative, tiny and non-finite scales all become 1.
        s->SetScale(std::isfinite(scale) && scale >= 1e-6 ? scale : 1.0);
        s->SetColour(g_ColorFromRef(colour));
        s->SetVisible(visible != 0);
    }
    // A file with more curves than the chart has series ends after the sixth.
    if (m > kMaxChannels)
        return;
    std::int32_t enabled = 0, channel = 0, condition = 0;
    double value = 0;
    ar >> enabled >> channel >> condition >> value;
    if (apply) {
        // Values out of range are corrected, not refused: with six channels, channel 9 becomes 5,
        // and condition 7 becomes 0.
        m_trigger.enabled = enabled ? 1 : 0;
        m_trigger.channel = std::clamp(channel, 0, kMaxChannels - 1);
        m_trigger.condition = condition >= 0 && condition <= 4 ? condition : 0;
        m_trigger.value = FiniteOr(value, 0);
    }
    // The return above guarantees that the count does not exceed the number of series, so the
    // index stays within the array.
    for (std::int32_t j = 0; j < m; ++j) {
        g_ReadPointsInto(ar, apply ? m_series[size_t(j)] : nullptr);
        if (apply)
            RecomputeRange(int(j));
    }
    std::int32_t maximized = 0, autoSave = 0, maxCache = 0;
    ar >> maximized >> autoSave >> maxCache;
    if (apply) {
        m_maximized = maximized != 0;
        m_autoSave = autoSave ? 1 : 0;
        // Going to an index and back leaves only a cache size that CacheFromIndex can give.
        m_maxCache = CacheFromIndex(CacheIndex(maxCache));
    }
}

// Replaces the model's contents with those of a file. If the file cannot be opened, or wholeOnly
// is set and the trial read fails, it returns false with the curves untouched. Without wholeOnly a
// damaged file also returns false, but what was read before the damage stays and the views are
// still told.
bool CSequenceModel::LoadSettings(const QString& path, bool confirmPeer, bool wholeOnly)
{
    QFile file;
    if (!g_OpenMonitorFile(path, file))
        return false;
    int iface = m_interface;
    tagSerialInfo link = m_serialInfo;
    bool linkRead = false;
    // A file that does not read to its end must leave the curves on screen (and so the next save)
    // as they were: it is read through once, into copies, before anything is replaced.
    if (wholeOnly) {
        int readIface = iface;
        tagSerialInfo readLink = link;
        bool readLinkRead = false;
        if (!g_DataFileReadsWhole(file, [&](CArchive& ar) { ReadSequenceFile(ar, false, readIface, readLink, readLinkRead); }, m_fileRefusal))
            return false;
    }
    bool ok = true;
    {
        // The block ends before the views are told, so they find the chart complete and drawing
        // again.
        CSequenceRedrawPause pause(m_chart);
        ResetSeries();
        try {
            CArchive ar(&file, CArchive::load);
            ReadSequenceFile(ar, true, iface, link, linkRead);
        } catch (const CArchiveException&) {
            ok = false;
            m_fileRefusal = g_DamagedDataFileText();
        }
        // The writer is given points only, no gaps, so the breaks between runs are worked out
        // again from the times.
        for (int j = 0; j < kMaxChannels; ++j)
            MarkRunStarts(j);
        ResetAxesAndFollow();
    }
    Notify(&IMonitorView::ChannelsChanged);
    Notify(&IMonitorView::ReadoutsChanged);
    if (linkRead)
        AdoptLink(iface, link, confirmPeer);
    ApplyLink(true);
    if (m_maximized)
        Notify(&IMonitorView::Maximize);
    Notify(&IMonitorView::ShowFields);
    return ok;
}

// Adds a gap at each point that comes kRunPauseMs or more after the one before it; the gap takes
// the later point's time. The first point never starts one.
void CSequenceModel::MarkRunStarts(int i)
{
    chart::CChartLineSerie* s = m_series[size_t(i)];
    const chart::CPointStore& points = s->GetPoints();
    std::vector<double> starts;
    double before = 0;
    bool first = true;
    // The points arrive in pieces. The last time is kept outside the callback, so a pause that
    // falls between two pieces is found as well.
    points.ForEachPiece(0, points.size(), [&](const chart::SChartXYPoint* p, size_t n) {
        for (size_t k = 0; k < n; ++k) {
            if (!first && p[k].x - before >= kRunPauseMs)
                starts.push_back(p[k].x);
            before = p[k].x;
            first = false;
        }
    });
    // Added only after the walk, so the series does not change while its points are being read.
    for (double x : starts)
        s->AddGap(x);
}

// Writes the channels side by side, each with its own time column. A channel with points at 0, 10
// and 500 and a gap at 500 fills four rows: 0 and 10 with values, 500 with an empty value, then
// 500 with its value.
bool CSequenceModel::ExportCsv(const QString& path) const
{
    QStringList header;
    for (int j = 0; j < m_channels.size(); ++j)
        header << QStringLiteral("Time(ms)") << g_CsvChannelHeader(m_channels[j]);
    // Each channel's cells in order: its points, and before the first point at or after a gap
    // the gap, as its time with an empty value (which a reader that knows no gaps skips). Row r
    // pairs the r-th cells of every channel; a channel without one leaves its cells empty.
    struct At {
        size_t point = 0, gap = 0;
    };
    // One position per channel, kept from row to row, because channels may differ in their number
    // of points and gaps.
    std::vector<At> at(size_t(m_channels.size()));
    return g_WriteMonitorCsv(path, header, [&](std::string& row) {
        // The rows before this one may still be in the buffer.
        const size_t begin = row.size();
        bool any = false;
        for (int j = 0; j < m_channels.size(); ++j) {
            if (j > 0)
                row += ',';
            const chart::CChartLineSerie* s = m_series[size_t(j)];
            const std::vector<double>& gaps = s->GetGaps();
            At& a = at[size_t(j)];
            const size_t count = s->GetPointsCount();
            // The test for the end comes first, so no point past the last is looked up; gaps left
            // after the last point are still written.
            if (a.gap < gaps.size() && (a.point == count || gaps[a.gap] <= s->GetX(a.point))) {
                g_AppendIntText(row, gaps[a.gap++]);
                row += ',';
                any = true;
            } else if (a.point < count) {
                g_AppendIntText(row, s->GetX(a.point));
                row += ',';
                g_AppendSampleText(row, s->GetY(a.point++), m_channels[j].nDataType);
                any = true;
            } else {
                row += ',';
            }
        }
        // With two channels at their end the row would hold just ",,,"; it is cut back to where it
        // began and false reports that nothing was added.
        if (!any)
            row.resize(begin);
        return any;
    });
}

// Checks the whole header, collecting the channels in a local list, before it touches the model; a
// refused file therefore leaves the curves as they were.
bool CSequenceModel::ImportCsv(const QString& path)
{
    CCsvDataManager csv;
    if (!csv.ReadFile(path) || csv.GetRowCount() == 0) {
        m_fileRefusal = g_CsvRefusal(csv, path);
        return false;
    }
    const QString notHeader = dlgtext::T("第一行不是本程序导出的表头：应为每个通道“Time(ms)”和“名称:类型”两个单元格，最多 6 个通道");
    const QStringList header = csv.Rows().front();
    if (header.isEmpty() || header.size() > 2 * kMaxChannels) {
        m_fileRefusal = notHeader;
        return false;
    }
    QVector<tagOscilloElem> channels;
    for (qsizetype c = 0; c < header.size(); ++c) {
        const QString& cell = header[c];
        // Cells alternate between the fixed time title and a channel. A last time column without a
        // channel is let through: five cells give two channels.
        if (cell.isEmpty() || (c % 2 == 0 && cell != QLatin1String("Time(ms)"))) {
            m_fileRefusal = notHeader;
            return false;
        }
        if (c % 2 == 0)
            continue;
        tagOscilloElem ch;
        // Only elements of the channel dialog's kinds may reach the controller.
        if (!g_ParseCsvChannelHeader(cell, ch) || !g_IsValidChannel(ch, g_CorvelElemKinds())) {
            m_fileRefusal = g_CsvChannelRefusal(cell);
            return false;
        }
        // The colour follows from the channel's place in the file, the first channel taking
        // default colour 0.
        ch.nColor = g_DefaultChannelColour(int(channels.size()));
        channels.push_back(ch);
    }
    // A lone time column names nothing to show, and its export would be a file no import takes.
    if (channels.isEmpty()) {
        m_fileRefusal = notHeader;
        return false;
    }
    {
        CSequenceRedrawPause pause(m_chart);
        // This also empties m_channels and hides every series, so the loop below shows just the
        // imported ones.
        ResetSeries();
        m_channels = channels;
        for (int j = 0; j < m_channels.size(); ++j) {
            // On/off channels are drawn as steps, without slopes between their values.
            m_series[size_t(j)]->SetStepMode(m_channels[j].nDataType == emGCMDataBool);
            m_series[size_t(j)]->SetVisible(true);
        }
        const QVector<QStringList>& rows = csv.Rows();
        for (qsizetype r = 1; r < rows.size(); ++r) {
            const QStringList& row = rows[r];
            // A short row is no error: with three cells only the first channel has both its time
            // and its value, and the others are passed over.
            for (int j = 0; j < m_channels.size() && 2 * j + 1 < row.size(); ++j) {
                const QString& t = row[2 * j];
                const QString& v = row[2 * j + 1];
                chart::CChartLineSerie* s = m_series[size_t(j)];
                // An empty time means this channel has run out of cells while others go on. A
                // channel that has reached the point limit ignores its remaining cells, gaps
                // included.
                if (t.isEmpty() || s->GetPointsCount() >= size_t(kMaxFilePoints))
                    continue;
                if (v.isEmpty()) {
                    // A time without a value: where a run started after a pause. Gaps come in
                    // order; one out of order is no gap the export wrote.
                    const double gap = g_LeadingNumber(t);
                    if (std::isfinite(gap) && (s->GetGaps().empty() || gap > s->GetGaps().back()))
                        s->AddGap(gap);
                    continue;
                }
                const double time = g_LeadingNumber(t);
                // For an on/off channel exactly "ON" counts as 1 and any other text as 0.
                const double value = m_channels[j].nDataType == emGCMDataBool ? (v == QLatin1String("ON") ? 1.0 : 0.0) : g_LeadingNumber(v);
                if (std::isfinite(time))
                    s->AddPoint(time, value);
            }
        }
        // The ranges are worked out once per channel when all its points are in, ahead of the
        // adaptive scale applied below.
        for (int j = 0; j < m_channels.size(); ++j)
            RecomputeRange(j);
        ResetAxesAndFollow();
    }
    Notify(&IMonitorView::ChannelsChanged);
    ApplyAdaptiveScale();
    Notify(&IMonitorView::ReadoutsChanged);
    return true;
}
