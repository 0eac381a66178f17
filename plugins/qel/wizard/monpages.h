#pragma once
// The monitoring sheet without its windows: the diagram page's rows, cells and status texts,
// the start/stop requests of control, self-tuning and multi-stage execution, the PID download
// dialog's content and the curve page's channel menu. The pages never talk to the modules: they
// read what the command objects stored in the station record and ask the wizard for command
// kinds.
#include "platform/core/wintypes.h"
#include "plugins/qel/core/qelrecord.h"
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <mutex>
#include <utility>

namespace qel {

// The fault text of a first status word: "None" for 0, otherwise the texts of its set bits 1-15
// one per line (bit 0 has none).
QString g_MonitorErrorInfo(std::uint16_t status);
// The second status word as the address of a set value out of range, "None" for 0.
QString g_MonitorRangeErrorAddress(std::int16_t status);
// The cold-end temperature from the third status word (0.1 degree).
QString g_MonitorColdEnd(std::int16_t status);

class CMonitorPidModel;

class CMonitorChartModel {
public:
    // What the wizard gives the page; every member has a harmless default.
    struct Host {
        std::function<std::unique_lock<std::mutex>()> lock;    // the command object's record lock
        std::function<void(UINT)> status;                      // the wizard's status line
        std::function<void(CVarnConfigData*, int kind)> post;  // queues a command kind later
        std::function<int(CVarnConfigData*, int kind)> send;   // runs a command kind now
        std::function<bool(CMonitorPidModel&)> runPid;         // true on "Download"
    };
    enum Row {
        emRowPv,
        emRowMv,
        emRowStep,
        emRowSv,
        emRowCycle,
        emRowPBand,
        emRowITime,
        emRowDTime,
        emRowControl,
        emRowTuning,
        emRowTuneState,
        emRowAlarm1,
        emRowAlarm4 = emRowAlarm1 + 3,
        emRowMultiStage,
        emRows
    };

    explicit CMonitorChartModel(Host host = {});

    // Takes the record (null: an empty page) and a copy of its run-time values; true when the
    // header highlight changed.
    bool SetStation(CVarnConfigData* r);
    CVarnConfigData* Station() const { return m_r; }
    int Channels() const { return m_r ? (m_values.nType == 8 ? 8 : 4) : 0; }
    QStringList Headers() const;  // " " and "CH1" ...
    static QString Label(int row);
    QString CellText(int row, int ch) const;  // ch from 0
    // The module's faults; for a station that stopped answering, since when and that the
    // values are the last ones read.
    QString ErrorInfo() const;
    // The values are what the module holds now: the station is monitored. Otherwise they are
    // the last ones read (or none yet).
    bool Live() const { return m_r && m_values.monitoring != 0; }
    // The station stopped answering while monitored and is waited for.
    bool Lost() const { return m_r && m_values.lost != 0; }
    QString RangeErrorAddress() const { return m_r ? g_MonitorRangeErrorAddress(m_values.status[1]) : QString(); }
    QString ColdEnd() const { return m_r ? g_MonitorColdEnd(m_values.status[2]) : QString(); }
    // The header items are highlighted while the station monitors and its module reports no
    // fault in bit 0 of its first status word.
    bool Highlight() const { return m_highlight != 0; }

    // A click on a cell: the entries of the list placed over it (empty: nothing opens) and the
    // entry equal to the cell's text.
    static QStringList Entries(int row);
    int EntryIndex(int row, int ch) const;
    // A confirmed entry: the leading number of the entry runs the row's start or stop action.
    bool ChooseEntry(int row, int ch, int index);
    // Start (v != 0) or stop (v = 0) control, self-tuning or multi-stage execution of a channel.
    bool StartStop(int row, int ch, int v);
    // "Download PID Params".
    bool DownloadPid();

private:
    bool Monitoring() const;
    std::unique_lock<std::mutex> Lock() const;

    Host m_host;
    CVarnConfigData* m_r = nullptr;
    CVarnConfigData m_values;  // the values shown, copied under the record lock
    std::uint8_t m_highlight = 0;
};

// The "Download PID Parameters" dialog: one channel's set value, control cycle, proportional
// band, integration and differential time, loaded from what the module reported.
class CMonitorPidModel {
public:
    enum Field { emFieldSv, emFieldCycle, emFieldPBand, emFieldITime, emFieldDTime, emFields };
    CMonitorPidModel(const CVarnConfigData& r, int channel = 0);

    QStringList ChannelItems() const;  // "1" ... "n"
    int Channel() const { return m_channel; }
    // Loads the channel's values read back and its set-value bounds.
    void SelectChannel(int channel);
    static QString Label(int field);
    static QString Unit(int field);
    std::pair<int, int> Bounds(int field) const;
    int Value(int field) const { return m_values[std::size_t(field)]; }
    // Takes the five texts; false (after the range message) at the first one out of its bounds,
    // whose index goes to failedField.
    bool Accept(const std::array<QString, emFields>& texts, int* failedField = nullptr);
    // The record's PID download fields take the dialog's channel and values.
    void Store(CVarnConfigData& r) const;

private:
    const CVarnConfigData& m_r;
    int m_channel = 0;
    std::array<int, emFields> m_values{};
    std::pair<int, int> m_svBounds{0, 0};
};

// The curve page's channel menu: a submenu per channel of the module with the temperature and
// duty-ratio entries, whose checks are the curve's visibility flags.
class CMonitorChannelMenu {
public:
    enum : UINT { ID_TEMP_FIRST = 32804, ID_DUTY_FIRST = 32772 };
    struct Entry {
        UINT id;
        QString text;
        bool checked;
    };
    struct Channel {
        QString text;
        std::array<Entry, 2> entries;  // temperature, duty ratio
    };
    // flags: temperature of CH1-8, then duty ratio of CH1-8.
    static QList<Channel> Build(int channels, const std::array<bool, 16>& flags);
    // Toggles the flag of a command; false for an id that is not one of the menu's.
    static bool Toggle(UINT id, std::array<bool, 16>& flags);
};

}  // namespace qel
