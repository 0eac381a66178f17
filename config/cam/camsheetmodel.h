#pragma once
// The cam channel settings sheet without its window: the control values of the three pages of
// each fixed channel (axis control, execution control, stop control), their loading from the
// channel record, the data exchange of each page in its reading order, the cross checks, and the
// confirmation that checks every opened page before it stores any.
#include "extlib/gorlen/camsetting.h"
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The controls a refusal puts the focus on.
enum class CamSheetField {
    None,
    // axis control
    YList,
    MasterTravel,
    MasterPulses,
    Denominator,
    Numerator,
    MasterChoice,
    SlaveTravel,
    SlavePulses,
    CounterList,
    OutMode,
    // execution control
    CamList,
    Delay,
    Count,
    Scale,
    DelayChoice,
    CycleChoice,
    StartChoice,
    StartEdge,
    // stop control
    StopMode,
    StopChoice,
    StopEdge,
};

struct tagCamRefusal {
    CamSheetField field = CamSheetField::None;
    QString message;
};

// Control values of the axis-control page.
struct tagCamAxisValues {
    int masterChoice = 0;  // 0 external counter, 1 internal virtual connection
    int counterIndex = 0;  // into g_CamCounterNames(); -1 none
    int yIndex = 0;        // Y0..Y7; -1 none
    QString numerator, denominator;
    QString masterPulses, masterTravel, slavePulses, slaveTravel;
    int outMode = 0;  // EnumCamSlaveOutMode 0..2
    bool operator==(const tagCamAxisValues&) const = default;
};

// Control values of the execution-control page.
struct tagCamExecValues {
    int startChoice = -1;  // 0 input edge, 1 software, 2 compare interrupt; -1 none selected
    int startEdge = 0;     // into g_CamEdgeNames(); -1 none
    int camIndex = 0;      // none, gear, cam 1..4
    int delayChoice = 0;   // 1 delayed start
    QString delay;
    int cycleChoice = 0;  // 0 periodic, 1 counted
    QString count;
    QString scale;
    bool operator==(const tagCamExecValues&) const = default;
};

// Control values of the stop-control page.
struct tagCamStopValues {
    int stopMode = 0;     // 0 at the end of the cycle, 1 at once
    int stopChoice = -1;  // as the start choice
    int stopEdge = 0;
    bool operator==(const tagCamStopValues&) const = default;
};

// The master counters in list order, and the sixteen input edges in trigger order.
const QStringList& g_CamCounterNames();
QStringList g_CamEdgeNames();
QStringList g_CamSelectNames();

tagCamAxisValues g_LoadCamAxis(const CCamSetting& rec);
tagCamExecValues g_LoadCamExec(const CCamSetting& rec);
tagCamStopValues g_LoadCamStop(const CCamSetting& rec);

// The data exchange of a page: the controls read in the page's order into `rec`; false (rec
// partly written) with the first control that fails and the standard prompt.
bool g_ReadCamAxis(const tagCamAxisValues& v, CCamSetting& rec, tagCamRefusal* why);
bool g_ReadCamExec(const tagCamExecValues& v, CCamSetting& rec, tagCamRefusal* why);
bool g_ReadCamStop(const tagCamStopValues& v, CCamSetting& rec, tagCamRefusal* why);

// A page's OK: the data exchange and the page's check; `rec` is written only when both pass.
// yNumber is the channel's output (0, 2, 4, 6). The start (stop) trigger is compared with
// `otherTrigger` when given: the stop (start) trigger the record will hold.
bool g_StoreCamAxis(const tagCamAxisValues& v, int yNumber, CCamSetting& rec, tagCamRefusal* why);
bool g_StoreCamExec(const tagCamExecValues& v, std::optional<std::uint16_t> stopTrigger, CCamSetting& rec, tagCamRefusal* why);
bool g_StoreCamStop(const tagCamStopValues& v, std::optional<std::uint16_t> startTrigger, CCamSetting& rec, tagCamRefusal* why);

class CCamSheetModel {
public:
    enum PageKind { emAxisPage = 0, emExecPage = 1, emStopPage = 2 };
    static constexpr int nPages = 3 * tagCamSettings::nFixed;
    static int ChannelOf(int page) { return page / 3; }
    static PageKind KindOf(int page) { return PageKind(page % 3); }
    static int YNumberOf(int channel) { return 2 * channel; }

    // `cams`: the live records (null: the pages show their defaults and store nothing).
    CCamSheetModel(tagCamSettings* cams, bool editable);
    bool IsEditable() const { return m_editable; }

    // The page is shown for the first time: its controls load from its record.
    void Open(int page);
    bool IsOpen(int page) const { return m_open[size_t(page)]; }

    tagCamAxisValues& Axis(int channel) { return m_axis[size_t(channel)]; }
    tagCamExecValues& Exec(int channel) { return m_exec[size_t(channel)]; }
    tagCamStopValues& Stop(int channel) { return m_stop[size_t(channel)]; }

    // Leaving a page: its data exchange; false keeps the page.
    bool Leave(int page, tagCamRefusal* why) const;
    // OK: every opened page, channel by channel and page by page, is read and checked against
    // what the others will store; the first that fails is returned and no record changes. When
    // all pass, all are stored and -1 is returned. A read-only sheet refuses (returns -2).
    int Confirm(tagCamRefusal* why);

private:
    tagCamSettings* m_cams;
    bool m_editable;
    std::array<bool, nPages> m_open{};
    std::array<tagCamAxisValues, tagCamSettings::nFixed> m_axis;
    std::array<tagCamExecValues, tagCamSettings::nFixed> m_exec;
    std::array<tagCamStopValues, tagCamSettings::nFixed> m_stop;
};
