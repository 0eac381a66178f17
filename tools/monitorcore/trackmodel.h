#pragma once
// The axis path monitor's main window without widgets: three fixed channels taken as the X, Y
// and Z of a moving point, the track of sampled points, the three plane series of a path chart,
// the axis ranges with their automatic fit and equal scale, and the grid texts; the file
// formats ("Track.data", exported .data and CSV) are in trackfile.cpp.
#include "platform/chart/pointstore.h"
#include "tools/monitorcore/monitorbase.h"
#include <QPoint>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

class CArchive;

namespace chart {
class CChart;
class CChartLineSerie;
namespace path {
class CChartCustomAxisX;
}
}

struct tagTrackItem {
    std::uint32_t count = 0;  // sampling periods since the start of the run
    double x = 0, y = 0, z = 0;
};

class CTrackModel : public CMonitorModelBase {
public:
    static constexpr size_t kTrackBound = 7200000;
    using TrackStore = chart::CChunkedStore<tagTrackItem>;

    CTrackModel(IOscilloLink& link, chart::CChart& chart, const QString& userFolder);
    ~CTrackModel() override;

    // ---- state the window binds ----------------------------------------------------------------
    std::array<tagOscilloElem, 3> m_channels;
    std::array<double, 3> m_min{-10000.0, -10000.0, -10000.0};
    std::array<double, 3> m_max{10000.0, 10000.0, 10000.0};
    int m_plane = 0;  // 0 XY, 1 ZX, 2 YZ
    bool m_autoAdjust = true;
    bool m_equalScale = false;
    std::int32_t m_trackColour;
    // The length at which the older half of the track goes, and the most items a file brings
    // (kTrackBound; a test proves the halving on a shorter track).
    size_t m_trackBound = kTrackBound;

    const TrackStore& Track() const { return m_track; }
    chart::CChartLineSerie* Serie(int plane) const { return m_series[size_t(plane)]; }
    chart::path::CChartCustomAxisX* HorizontalAxis() const { return m_horizontal; }
    chart::path::CChartCustomAxisX* VerticalAxis() const { return m_vertical; }
    QString TrackPath() const { return m_userFolder + QStringLiteral("Track.data"); }

    // ---- commands --------------------------------------------------------------------------------
    void ShowPlane(int plane);
    // With Auto Adjust the axes take the track's extents (kept by the series as points come, so
    // a fit costs the same at any length) with a margin; otherwise, when requested, the typed
    // ranges.
    void FitRange(bool requested);
    void ApplyManualRange();
    void SetAutoAdjust(bool on);
    void SetEqualScale(bool on);
    // An edited Axis Min (max = false) or Axis Max cell of channel i: rounded, stored and the
    // range refreshed; false (nothing changed) when the text is no number (a box naming the
    // column) or min would not stay below max (message 169).
    bool SetAxisLimit(int i, bool max, const QString& text);
    void ModifyChannel(int i, const tagOscilloElem& ch);
    void SetTrackColour(std::int32_t ref);
    bool OnClearTrack();
    void ClearTrack();

    // ---- grid and readouts -----------------------------------------------------------------------
    // Columns 0 to 4 of channel row i.
    QStringList RowTexts(int i) const;
    // The tip for the point of the visible series under the mouse (empty while sampling).
    QString HoverTip(const QPoint& p) const;

    // ---- files -----------------------------------------------------------------------------------
    bool SaveSettings(const QString& path) const;
    // Reads a settings file; a file cut short or damaged leaves what it held up to there (the
    // start-up file), or with wholeOnly changes nothing (an import over a track on screen).
    bool LoadSettings(const QString& path, bool confirmPeer = false, bool wholeOnly = false);
    bool ExportCsv(const QString& path) const;
    bool ImportCsv(const QString& path);
    QString SettingsPath() const override { return TrackPath(); }

    // Adds the block's items; with Auto Adjust the axes then keep a sixteenth of the track's span
    // in hand on each side, so that a track that grows block by block redraws whole only each
    // time it outgrows that room, not with every block (the run's end fits the axes exactly).
    void ConsumeBlock(tagOscilloData& block) override;
    // Appends one item and its three plane points.
    void AddTrackItem(const tagTrackItem& item);
    // Appends n items as AddTrackItem does one by one, each store in one piece.
    void AddTrackItems(const tagTrackItem* items, size_t n);
    void TrimTrack();

protected:
    QVector<tagOscilloElem> StartChannels() override;
    void LoadStartupFile() override;
    void AfterStop() override { FitRange(false); }
    bool SaveBinary(const QString& path) const override { return SaveSettings(path); }
    bool LoadBinary(const QString& path, bool confirmPeer) override { return LoadSettings(path, confirmPeer, true); }
    bool ExportCsvFile(const QString& path) const override { return ExportCsv(path); }
    bool ImportCsvFile(const QString& path) override { return ImportCsv(path); }

private:
    void InitChart();
    void ClearTrackData();
    void AfterLoad();
    // The file's fields after the link; apply false only reads them through (throws as apply does).
    void ReadTrackFile(CArchive& ar, bool apply, int& iface, tagSerialInfo& link, bool& linkRead);
    void Fit(bool requested, bool ahead);

    chart::CChart& m_chart;
    QString m_userFolder;
    chart::path::CChartCustomAxisX* m_horizontal = nullptr;
    chart::path::CChartCustomAxisX* m_vertical = nullptr;
    std::array<chart::CChartLineSerie*, 3> m_series{};
    TrackStore m_track;
    // The extents the axes were fitted to while blocks came in (the track's with room in hand);
    // none after any other fit.
    struct tagExtents {
        double hmin, hmax, vmin, vmax;
    };
    std::optional<tagExtents> m_aheadExtents;
};
