#pragma once
// The sampling monitor's main window without widgets: up to six channels drawn as six line
// series of a sampling chart, the period, the time axis, the trigger, the point cache and its
// automatic save, the two measurement cursors and the texts of the channel grid; the file
// formats ("Sequence.data", exported .data and CSV) are in sequencefile.cpp.
#include "platform/chart/pointstore.h"
#include "tools/monitorcore/monitorbase.h"
#include <QPoint>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

class CArchive;
class CBackgroundSaver;

namespace chart {
class CChart;
class CChartLineSerie;
class CChartCustomLineCursor;
namespace sampling {
class CChartCustomAxisX;
class CChartCustomAxisY;
}
}

struct tagTriggerSetting {
    int enabled = 0;
    int channel = 0;
    int condition = 0;  // 0 ">", 1 "=", 2 "<", 3 ">=", 4 "<="
    double value = 0;
};

class CSequenceModel : public CMonitorModelBase {
public:
    static constexpr int kMaxChannels = 6;
    static constexpr int kGridCols = 14;
    // The cache settings the buffer dialog offers.
    static constexpr int kCacheChoices[4] = {1200000, 2400000, 3600000, 7200000};
    // A run that continues the time line starts this long after the last point. No two points of
    // one run lie as far apart (the longest period is 200 ms): a step of this length in a stored
    // series is where a run started (or where samples were lost), and is drawn as a gap.
    static constexpr double kRunPauseMs = 1000;

    // The chart is the window's (or a test's); the user folder ends with a separator.
    CSequenceModel(IOscilloLink& link, chart::CChart& chart, const QString& userFolder);
    ~CSequenceModel() override;

    // ---- state the window binds ----------------------------------------------------------------
    QVector<tagOscilloElem> m_channels;
    unsigned m_division = 1000;
    bool m_measure = true;
    bool m_adaptive = true;
    tagTriggerSetting m_trigger;
    int m_maxCache = 3600000;
    int m_autoSave = 0;

    chart::CChart& Chart() { return m_chart; }
    chart::sampling::CChartCustomAxisX* TimeAxis() const { return m_time; }
    chart::sampling::CChartCustomAxisY* ValueAxis() const { return m_value; }
    chart::CChartCustomLineCursor* Cursor(int i) const { return m_cursors[i & 1]; }
    // The series of channel i (series beyond the channels are hidden and empty).
    chart::CChartLineSerie* Serie(int i) const { return m_series[size_t(i)]; }
    QString UserFolder() const { return m_userFolder; }
    QString SequencePath() const { return m_userFolder + QStringLiteral("Sequence.data"); }
    QString AutoSaveFolder() const { return m_userFolder + QStringLiteral("Sequence/"); }

    // ---- commands --------------------------------------------------------------------------------
    // "Channel": false with message 159 when six channels exist.
    bool CanAddChannel() const;
    std::int32_t NextChannelColour() const;
    void AddChannel(const tagOscilloElem& ch);
    void ModifyChannel(int i, const tagOscilloElem& ch);
    // Asks question 160; true when the channel was deleted.
    bool OnDeleteChannel(int i);
    void DeleteChannel(int i);
    void ToggleVisible(int i);
    // Black is stored as RGB(1,1,1).
    void SetChannelColour(int i, std::int32_t ref);
    // The typed scale factor; a text that is no number, or one below 0.000001, is refused in a box
    // naming the column and the scale kept. The cell's new text.
    QString SetChannelScale(int i, const QString& text);
    // Asks question 156; clears every series and resets both axes.
    bool OnClearTracks();
    void ClearTracks();
    void SetMeasurement(bool on);
    void SetAdaptive(bool on);
    // 9000 / max(|min|, |max|) for every visible curve with points; true when a factor changed.
    bool ApplyAdaptiveScale();
    // The time-axis edit: 0 becomes 1000.
    void SetDivision(long long typed);
    // Before the trigger dialog: a trigger channel beyond the channels switches it off. False
    // with message 153 when there is no channel.
    bool PrepareTriggerDialog();
    QString TriggerValueText() const;
    void SetTrigger(int enabled, int channel, int condition, const QString& valueText);
    // Converts the cache setting to the buffer dialog's list index and back.
    static int CacheIndex(int points);
    static int CacheFromIndex(int index);

    // ---- grid and readouts -----------------------------------------------------------------------
    // Columns 1 to 4 of a channel row (name, type, colour cell text, scale).
    QStringList ChannelTexts(int i) const;
    // Columns 5 to 7 (latest, minimum, maximum) and 8 to 11 (X1, X2, dX, dY).
    QStringList ValueTexts(int i) const;
    QStringList CursorTexts(int i) const;
    // The tip over the chart at a pixel column; empty while sampling or when no value is found.
    QString HoverTip(int pixelX) const;
    // Minimum and maximum of the stored values of channel i (false when it has no points).
    bool ValueRange(int i, double& min, double& max) const;

    // ---- files -----------------------------------------------------------------------------------
    // The binary settings and data file; points up to the one found for the limit when given.
    bool SaveSettings(const QString& path, std::optional<double> timeLimit = std::nullopt) const;
    // Returns once the automatic saves of the older halves handed to the background are written.
    void FinishAutoSaves();
    // Applies the file; with confirmPeer the stored link is shown and taken only when the user
    // agrees. False (what was read stays) for a damaged file.
    // Reads a settings file; a file cut short or damaged leaves what it held up to there (the
    // start-up file), or with wholeOnly changes nothing (an import over curves on screen).
    bool LoadSettings(const QString& path, bool confirmPeer = false, bool wholeOnly = false);
    bool ExportCsv(const QString& path) const;
    bool ImportCsv(const QString& path);
    QString SettingsPath() const override { return SequencePath(); }

    // Engine hooks, public for tests that hand blocks in directly.
    void ConsumeBlock(tagOscilloData& block) override;
    // At the cache limit: the older half of every series is dropped; with the automatic save it
    // goes into a file written on another thread (the points change owner, nothing is copied).
    void TrimCache();
    double TimeOffset() const { return m_timeOffset; }

protected:
    QVector<tagOscilloElem> StartChannels() override;
    void BeforeStart() override;
    void LoadStartupFile() override;
    bool SaveBinary(const QString& path) const override { return SaveSettings(path); }
    bool LoadBinary(const QString& path, bool confirmPeer) override { return LoadSettings(path, confirmPeer, true); }
    bool ExportCsvFile(const QString& path) const override { return ExportCsv(path); }
    bool ImportCsvFile(const QString& path) override { return ImportCsv(path); }
    bool HasChannels() const override { return !m_channels.isEmpty(); }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void InitChart();
    void ResetSeries();
    void ResetAxesAndFollow();
    void RecomputeRange(int i);
    // The gaps of a series read from a file: one at every step of kRunPauseMs or more.
    void MarkRunStarts(int i);
    // The file's fields after the link; apply false only reads them through (throws as apply does).
    void ReadSequenceFile(CArchive& ar, bool apply, int& iface, tagSerialInfo& link, bool& linkRead);
    void ApplyCurveLook(int i);
    // The file's fields before and after the points.
    void WriteFileFields(QByteArray& head, QByteArray& tail) const;
    struct tagPointsToSave {
        const chart::CPointStore* store = nullptr;
        size_t count = 0;
    };
    static bool WriteSequenceFile(const QString& path, const QByteArray& head, const QByteArray& tail,
                                  const std::array<tagPointsToSave, kMaxChannels>& points);

    chart::CChart& m_chart;
    QString m_userFolder;
    chart::sampling::CChartCustomAxisX* m_time = nullptr;
    chart::sampling::CChartCustomAxisY* m_value = nullptr;
    std::array<chart::CChartLineSerie*, kMaxChannels> m_series{};
    chart::CChartCustomLineCursor* m_cursors[2] = {};
    struct Range {
        bool any = false;
        double min = 0, max = 0;
    };
    std::array<Range, kMaxChannels> m_ranges{};
    double m_timeOffset = 0;
    bool m_triggered = false;
    // Last, so that it has written what it holds before the rest goes.
    std::unique_ptr<CBackgroundSaver> m_saver;
};
