// The axis path monitor's files: the binary settings and track file ("Track.data", exported and
// imported .data files) and the CSV export and import.
#include "extlib/gorlen/csvdatamanager.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartserie.h"
#include "platform/core/archive.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "tools/monitorcore/elemwrite.h"
#include "tools/monitorcore/monitorfile.h"
#include "tools/monitorcore/monitorkit.h"
#include "tools/monitorcore/trackmodel.h"
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace {
// One item takes a 4-byte count plus three 8-byte doubles, 4 + 3 * 8 = 28, packed without the
// padding that sizeof(tagTrackItem) may include, so items are encoded field by field instead of
// being written as structs.
constexpr qint64 kTrackItemBytes = 28;

// Keeps chart redraw off for the length of a scope; the destructor turns it on again on a return
// or an exception as well.
class CTrackFilePause {
public:
    explicit CTrackFilePause(chart::CChart& chart) : m_chart(chart) { m_chart.SetRedrawEnabled(false); }
    ~CTrackFilePause() { m_chart.SetRedrawEnabled(true); }

private:
    chart::CChart& m_chart;
};

// Goes through memcpy because the doubles of an item start at offsets 4, 12 and 20, where a cast
// to double* would break alignment and aliasing rules.
double ReadLE64(const char* at)
{
    const quint64 bits = qFromLittleEndian<quint64>(at);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}
}

// The order and width of the fields are the file format: ReadTrackFile takes them back in exactly
// this sequence, so a change here needs the same change there.
bool CTrackModel::SaveSettings(const QString& path) const
{
    return g_SaveMonitorFile(path, [this](CArchive& ar) {
        ar << std::int32_t(0);
        g_WriteLinkFields(ar, m_interface, m_serialInfo);
        ar << std::int32_t(m_period) << std::int32_t(3);
        for (const tagOscilloElem& ch : m_channels)
            g_WriteChannel(ar, ch);
        for (double v : m_min)
            ar << v;
        for (double v : m_max)
            ar << v;
        ar << std::int32_t(m_plane) << std::int32_t(m_autoAdjust) << std::int32_t(m_equalScale) << m_trackColour
           << std::int32_t(m_maximized) << std::int32_t(m_track.size());
        // The items in pieces of one chunk of the track at most.
        QByteArray items(qsizetype(TrackStore::kChunkItems) * kTrackItemBytes, Qt::Uninitialized);
        m_track.ForEachPiece(0, m_track.size(), [&](const tagTrackItem* t, size_t n) {
            char* out = items.data();
            for (size_t i = 0; i < n; ++i, out += kTrackItemBytes) {
                qToLittleEndian<quint32>(t[i].count, out);
                // x, y and z go to offsets 4, 12 and 20 behind the count, the offsets
                // ReadTrackFile decodes from.
                for (int k = 0; k < 3; ++k) {
                    const double v = k == 0 ? t[i].x : k == 1 ? t[i].y : t[i].z;
                    quint64 bits;
                    std::memcpy(&bits, &v, 8);
                    qToLittleEndian<quint64>(bits, out + 4 + 8 * k);
                }
            }
            ar.Write(items.constData(), qint64(n) * kTrackItemBytes);
        });
    });
}

void CTrackModel::ReadTrackFile(CArchive& ar, bool apply, int& iface, tagSerialInfo& link, bool& linkRead)
{
    std::int32_t reserved = 0, period = 0;
    ar >> reserved;
    g_ReadLinkFields(ar, iface, link);
    // Set as soon as the link fields are in, so that LoadSettings can still adopt the link when a
    // later field throws.
    linkRead = true;
    ar >> period;
    if (apply)
        m_period = ClampPeriod(period);
    const std::int32_t n = g_ReadCount(ar, 64, 11);
    // Channels past the third are read and dropped: their bytes have to be consumed for the limits
    // behind them to be found.
    for (std::int32_t i = 0; i < n; ++i) {
        const tagOscilloElem ch = g_ReadChannel(ar, g_DravinElemKinds());
        if (apply && i < 3)
            m_channels[size_t(i)] = ch;
    }
    std::array<double, 3> lo{}, hi{};
    for (double& v : lo)
        ar >> v;
    for (double& v : hi)
        ar >> v;
    // A pair of limits is taken only when both are finite and the lower is below the upper;
    // otherwise that channel keeps the pair it had. A stored 5 and 5, for instance, is ignored.
    for (size_t i = 0; apply && i < 3; ++i)
        if (std::isfinite(lo[i]) && std::isfinite(hi[i]) && lo[i] < hi[i]) {
            m_min[i] = lo[i];
            m_max[i] = hi[i];
        }
    std::int32_t plane = 0, autoAdjust = 0, equalScale = 0, colour = 0, maximized = 0;
    ar >> plane >> autoAdjust >> equalScale >> colour >> maximized;
    if (apply) {
        // The plane is later an index into three-element tables, so a number outside 0 to 2
        // becomes 0.
        m_plane = plane >= 0 && plane <= 2 ? plane : 0;
        m_autoAdjust = autoAdjust != 0;
        m_equalScale = equalScale != 0;
        m_trackColour = colour;
        m_maximized = maximized != 0;
    }
    // The limit is one below m_trackBound because nothing here calls TrimTrack: a loaded track
    // stays shorter than the length at which it would be halved.
    std::int32_t left = g_ReadCount(ar, std::int32_t(m_trackBound - 1), kTrackItemBytes);
    // Reading goes in pieces of at most 32768 items, 917504 bytes, so the buffer does not grow
    // with the file, and pieces added before a read fails stay in the track.
    constexpr std::int32_t kPiece = 1 << 15;
    QByteArray items(qsizetype(std::min(left, kPiece)) * kTrackItemBytes, Qt::Uninitialized);
    std::vector<tagTrackItem> decoded;
    while (left > 0) {
        const std::int32_t n = std::min(left, kPiece);
        ar.Read(items.data(), qint64(n) * kTrackItemBytes);
        // Without apply the bytes are still read, so a file that ends early throws here without
        // the track being touched.
        if (apply) {
            decoded.resize(size_t(n));
            for (std::int32_t i = 0; i < n; ++i) {
                const char* at = items.constData() + qint64(i) * kTrackItemBytes;
                decoded[size_t(i)] = {qFromLittleEndian<quint32>(at), ReadLE64(at + 4), ReadLE64(at + 12), ReadLE64(at + 20)};
            }
            AddTrackItems(decoded.data(), decoded.size());
        }
        left -= n;
    }
}

// Returns false with the model untouched when the file does not open or the trial read fails. Once
// the real read has begun, a failure also returns false, but the fields and items read so far stay
// and the views are refreshed.
bool CTrackModel::LoadSettings(const QString& path, bool confirmPeer, bool wholeOnly)
{
    QFile file;
    if (!g_OpenMonitorFile(path, file))
        return false;
    int iface = m_interface;
    tagSerialInfo link = m_serialInfo;
    bool linkRead = false;
    // A file that does not read to its end must leave the track on screen (and so the next save)
    // as it was: it is read through once, into copies, before anything is replaced.
    if (wholeOnly) {
        // The trial read gets its own copies, so the link values handed to the real read are still
        // the model's current ones.
        int readIface = iface;
        tagSerialInfo readLink = link;
        bool readLinkRead = false;
        if (!g_DataFileReadsWhole(file, [&](CArchive& ar) { ReadTrackFile(ar, false, readIface, readLink, readLinkRead); }, m_fileRefusal))
            return false;
    }
    bool ok = true;
    {
        CTrackFilePause pause(m_chart);
        ClearTrackData();
        try {
            CArchive ar(&file, CArchive::load);
            ReadTrackFile(ar, true, iface, link, linkRead);
        } catch (const CArchiveException&) {
            ok = false;
            m_fileRefusal = g_DamagedDataFileText();
        }
        // ReadTrackFile only stores the colour; this call passes it to the three series, after a
        // failed read too, since the colour may have been read before the failure.
        SetTrackColour(m_trackColour);
    }
    if (linkRead)
        AdoptLink(iface, link, confirmPeer);
    AfterLoad();
    return ok;
}

void CTrackModel::AfterLoad()
{
    m_chart.RebuildImage();
    ApplyLink(true);
    if (m_maximized)
        Notify(&IMonitorView::Maximize);
    Notify(&IMonitorView::ShowFields);
    // Comes after the plane, limits and switches are loaded: it shows the series of that plane and
    // requests a fit, which applies the loaded limits when Auto Adjust is off.
    ShowPlane(m_plane);
    Notify(&IMonitorView::ChannelsChanged);
}

bool CTrackModel::ExportCsv(const QString& path) const
{
    QStringList header{QStringLiteral("Index")};
    for (const tagOscilloElem& ch : m_channels)
        header << g_CsvChannelHeader(ch);
    // Captured by reference: each call of the row callback writes item r and moves on, and
    // returning false at the end of the track stops the export.
    size_t r = 0;
    return g_WriteMonitorCsv(path, header, [&](std::string& row) {
        if (r == m_track.size())
            return false;
        const tagTrackItem& t = m_track[r++];
        // Sixteen characters are enough for a 32-bit count, which has at most ten digits
        // (4294967295).
        char buf[16];
        row.append(buf, std::to_chars(buf, buf + sizeof buf, t.count).ptr);
        for (int k = 0; k < 3; ++k) {
            row += ',';
            g_AppendSampleText(row, k == 0 ? t.x : k == 1 ? t.y : t.z, m_channels[size_t(k)].nDataType);
        }
        return true;
    });
}

bool CTrackModel::ImportCsv(const QString& path)
{
    CCsvDataManager csv;
    if (!csv.ReadFile(path) || csv.GetRowCount() == 0) {
        m_fileRefusal = g_CsvRefusal(csv, path);
        return false;
    }
    const QStringList header = csv.Rows().front();
    if (header.size() != 4 || header[0] != QLatin1String("Index")) {
        m_fileRefusal = dlgtext::T("第一行不是本程序导出的表头：应为“Index”和三个“名称:类型”单元格");
        return false;
    }
    // The channels are collected here and reach the model only after all three header cells have
    // passed, so a refused file leaves channels and track as they were.
    std::array<tagOscilloElem, 3> channels;
    for (int i = 0; i < 3; ++i) {
        tagOscilloElem ch;
        if (!g_ParseCsvChannelHeader(header[i + 1], ch) || !g_IsValidChannel(ch, g_DravinElemKinds())) {
            m_fileRefusal = g_CsvChannelRefusal(header[i + 1]);
            return false;
        }
        ch.nColor = m_trackColour;
        channels[size_t(i)] = ch;
    }
    {
        CTrackFilePause pause(m_chart);
        ClearTrackData();
        m_channels = channels;
        const QVector<QStringList>& rows = csv.Rows();
        // Row 0 is the header. The loop stops at m_trackBound - 1 items, the same limit as in
        // ReadTrackFile, and rows beyond it are left out.
        for (qsizetype r = 1; r < rows.size() && m_track.size() + 1 < m_trackBound; ++r) {
            const QStringList& row = rows[r];
            if (row.size() < 4)
                continue;
            const long long count = g_LeadingInteger(row[0]);
            // The count is clamped before the cast so that it does not wrap: -5 becomes 0 and
            // 5000000000 becomes 4294967295.
            AddTrackItem({std::uint32_t(std::clamp<long long>(count, 0, std::numeric_limits<std::uint32_t>::max())),
                          g_LeadingNumber(row[1]), g_LeadingNumber(row[2]), g_LeadingNumber(row[3])});
        }
        ShowPlane(m_plane);
    }
    Notify(&IMonitorView::ChannelsChanged);
    return true;
}
