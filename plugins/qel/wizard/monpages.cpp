/*
 * Turns a station record into the texts of the diagram page and turns the user's choices into
 * command requests. SetStation copies the record under its lock, and cell and status texts are
 * made from that copy, so they stay unchanged until SetStation is called again. StartStop and
 * DownloadPid work on the live record instead: they check that it is monitored, ask the user, fill
 * its write fields under the lock and then hand a command kind to the host. CMonitorPidModel holds
 * one channel's values for the dialog and gives them back through Store.
 */
#include "plugins/qel/wizard/monpages.h"

#include "platform/core/prompt.h"
#include "plugins/qel/core/qelcmd.h"
#include "plugins/qel/core/qelstrings.h"
#include "plugins/qel/wizard/cfgpages.h"
#include <QDateTime>

namespace qel {

namespace {

QString MonT(UINT id)
{
    return g_QelString(id);
}

// Texts of the pages' controls and lists.
enum : UINT {
    kTextNotMonitoring = 57772,
    kTextStop = 57885,  // "0. Stop", then "1. Start"
    kTextNotExecuting = 57887,
    kTextUntuned = 57889,
    kTextChannelItem = 57897,
    kTextTemperature = 57898,
    kTextDutyRatio = 57899,
};

bool Bit(std::int16_t word, int bit)
{
    // The unsigned cast keeps the shift from copying the sign bit down into the other bits.
    return (std::uint16_t(word) >> bit) & 1u;
}

void SetBit(std::int16_t& word, int bit, bool on)
{
    const auto mask = std::uint16_t(1u << bit);
    word = std::int16_t(on ? (std::uint16_t(word) | mask) : (std::uint16_t(word) & ~mask));
}

// The start-of-control flag of a channel: channels 1-4 in the first word, 5-8 in the second.
bool ControlBit(std::int16_t first, std::int16_t second, int ch)
{
    return ch < 4 ? Bit(first, ch) : Bit(second, ch - 4);
}

}  // namespace

QString g_MonitorErrorInfo(std::uint16_t status)
{
    if (status == 0)
        return MonT(57694);
    QString text;
    // Bit b has the text 57756 + b, so a status of 0x0006 joins texts 57757 and 57758. No
    // separator is added, so the line breaks come from the texts themselves.
    for (int bit = 1; bit <= 15; ++bit)
        if ((status >> bit) & 1u)
            text += MonT(57756 + UINT(bit));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

QString g_MonitorRangeErrorAddress(std::int16_t status)
{
    return status == 0 ? MonT(57694) : QString::asprintf("#%d", int(status));
}

QString g_MonitorColdEnd(std::int16_t status)
{
    return QString::asprintf("%.2f", double(status) / 10.0);
}

// ---- diagram page ---------------------------------------------------------------------------

CMonitorChartModel::CMonitorChartModel(Host host) : m_host(std::move(host)) {}

std::unique_lock<std::mutex> CMonitorChartModel::Lock() const
{
    // Without a host lock the result owns no mutex. The caller must keep the returned object,
    // since the lock ends with it.
    return m_host.lock ? m_host.lock() : std::unique_lock<std::mutex>();
}

bool CMonitorChartModel::SetStation(CVarnConfigData* r)
{
    m_r = r;
    if (r) {
        const auto lock = Lock();
        m_values = *r;
    } else {
        m_values = CVarnConfigData();
    }
    const std::uint8_t before = m_highlight;
    // Bit 0 of the first status word turns the highlight off even while the station is monitored;
    // otherwise the record's monitoring flag decides.
    if (Bit(m_values.status[0], 0))
        m_highlight = 0;
    else if (r)
        m_highlight = m_values.monitoring;
    return before != m_highlight;
}

QString CMonitorChartModel::ErrorInfo() const
{
    if (!m_r)
        return {};
    // A lost station is reported ahead of the status word, which is then only the last one read.
    if (m_values.lost) {
        const QString at = QDateTime::fromMSecsSinceEpoch(m_values.lostAtMs).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
        return m_values.lostException ? MonT(57907).arg(m_values.lostException).arg(at) : MonT(57906).arg(at);
    }
    return g_MonitorErrorInfo(std::uint16_t(m_values.status[0]));
}

bool CMonitorChartModel::Monitoring() const
{
    if (!m_r)
        return false;
    // This asks the live record, because monitoring may have ended since the copy was taken. The
    // mutex is not recursive, so a caller must not already hold the record lock.
    const auto lock = Lock();
    return m_r->monitoring != 0;
}

QStringList CMonitorChartModel::Headers() const
{
    QStringList headers{QStringLiteral(" ")};
    for (int ch = 0; ch < Channels(); ++ch)
        headers << QStringLiteral("CH%1").arg(ch + 1);
    return headers;
}

QString CMonitorChartModel::Label(int row)
{
    // Indexed by Row, so the ids must keep the order of the enum; the four alarm rows take 57753
    // to 57756.
    static const UINT ids[emRows] = {57747, 57748, 57749, 57623, 57750, 57625, 57626, 57627,
                                     57628, 57751, 57752, 57753, 57754, 57755, 57756, 57660};
    return row >= 0 && row < emRows ? MonT(ids[row]) : QString();
}

QString CMonitorChartModel::CellText(int row, int ch) const
{
    if (!m_r || ch < 0 || ch >= Channels())
        return {};
    const CVarnConfigData& v = m_values;
    const auto number = [](int n) { return QString::number(n); };
    const std::size_t c = std::size_t(ch);
    switch (row) {
    case emRowPv: return number(v.pv[c]);
    case emRowMv: return number(v.mv[c]);
    case emRowStep: return number(v.curStep[c]);
    case emRowSv: return number(v.rbSv[c]);
    case emRowCycle: return number(v.rbCycle[c]);
    case emRowPBand: return number(v.rbPBand[c]);
    case emRowITime: return number(v.rbITime[c]);
    case emRowDTime: return number(v.rbDTime[c]);
    // The stop and start texts have consecutive ids, so the flag is added to the first. Entries
    // uses the same ids, which lets EntryIndex find the cell's text in the list.
    case emRowControl: return MonT(kTextStop + (ControlBit(v.rbCtrl14, v.rbCtrl58, ch) ? 1 : 0));
    case emRowTuning: return MonT(kTextStop + (Bit(v.rbTuneBits, ch) ? 1 : 0));
    case emRowTuneState: return MonT(kTextUntuned + (v.tuneState[c] ? 1 : 0));
    case emRowMultiStage: return MonT(kTextNotExecuting + (Bit(v.rbExecBits, ch) ? 1 : 0));
    default:
        if (row >= emRowAlarm1 && row <= emRowAlarm4)
            return number(v.alarmState[std::size_t(row - emRowAlarm1)][c]);
        return {};
    }
}

QStringList CMonitorChartModel::Entries(int row)
{
    // An empty list marks a row that cannot be operated: no list opens over it and StartStop
    // refuses it.
    switch (row) {
    case emRowControl:
    case emRowTuning: return {MonT(kTextStop), MonT(kTextStop + 1)};
    case emRowMultiStage: return {MonT(kTextNotExecuting), MonT(kTextNotExecuting + 1)};
    default: return {};
    }
}

int CMonitorChartModel::EntryIndex(int row, int ch) const
{
    const QStringList entries = Entries(row);
    return int(entries.indexOf(CellText(row, ch)));
}

bool CMonitorChartModel::ChooseEntry(int row, int ch, int index)
{
    const QStringList entries = Entries(row);
    if (index < 0 || index >= entries.size())
        return false;
    // The value is the entry's own leading number, not its index, so the texts must keep it: "1.
    // Start" gives 1.
    return StartStop(row, ch, g_CellValue(entries[index]));
}

bool CMonitorChartModel::StartStop(int row, int ch, int v)
{
    if (!m_r || ch < 0 || ch >= Channels() || Entries(row).isEmpty())
        return false;
    if (!Monitoring()) {
        AfxMessageBox(MonT(kTextNotMonitoring), MB_OK | MB_ICONEXCLAMATION, kTextNotMonitoring);
        return false;
    }
    UINT question = 0;
    int kind = 0;
    switch (row) {
    case emRowControl:
        question = v ? 57773 : 57774;
        kind = emKindStartControl;
        break;
    case emRowTuning:
        question = v ? 57775 : 57776;
        kind = emKindSelfTuning;
        break;
    default:
        question = v ? 57777 : 57778;
        kind = emKindMultiStage;
        break;
    }
    if (AfxMessageBox(MonT(question).arg(ch + 1), MB_OKCANCEL | MB_ICONQUESTION, question) != IDOK)
        return false;
    {
        // What the module reported is kept for every other channel.
        const auto lock = Lock();
        CVarnConfigData& r = *m_r;
        switch (row) {
        case emRowControl:
            // Both words start from what was read back, then one bit changes: with rbCtrl58 at
            // 0x0001, starting CH6 (ch 5) sets bit 5 % 4 = 1 and gives wrCtrl58 = 0x0003.
            r.wrCtrl14 = r.rbCtrl14;
            r.wrCtrl58 = r.rbCtrl58;
            SetBit(ch < 4 ? r.wrCtrl14 : r.wrCtrl58, ch % 4, v != 0);
            break;
        case emRowTuning:
            r.wrTuneBits = r.rbTuneBits;
            SetBit(r.wrTuneBits, ch, v != 0);
            break;
        default:
            r.wrExecBits = r.rbExecBits;
            SetBit(r.wrExecBits, ch, v != 0);
            break;
        }
    }
    // The record lock ended with the block above, so these callbacks can take it themselves.
    if (m_host.status)
        m_host.status(57650);
    if (m_host.post)
        m_host.post(m_r, kind);
    return true;
}

bool CMonitorChartModel::DownloadPid()
{
    if (!m_r)
        return false;
    if (!Monitoring()) {
        AfxMessageBox(MonT(kTextNotMonitoring), MB_OK | MB_ICONEXCLAMATION, kTextNotMonitoring);
        return false;
    }
    // The dialog model keeps a reference to this copy, so the copy must be declared first and
    // outlive it. It also leaves the record unlocked while the dialog is open.
    CVarnConfigData shown;
    {
        const auto lock = Lock();
        shown = *m_r;
    }
    CMonitorPidModel dlg(shown);
    if (!m_host.runPid || !m_host.runPid(dlg))
        return false;
    {
        const auto lock = Lock();
        dlg.Store(*m_r);
    }
    return m_host.send && m_host.send(m_r, emKindPid) == 1;
}

// ---- PID dialog -----------------------------------------------------------------------------

CMonitorPidModel::CMonitorPidModel(const CVarnConfigData& r, int channel) : m_r(r)
{
    SelectChannel(channel);
}

QStringList CMonitorPidModel::ChannelItems() const
{
    QStringList items;
    for (int ch = 1; ch <= (m_r.nType == 8 ? 8 : 4); ++ch)
        items << QString::number(ch);
    return items;
}

void CMonitorPidModel::SelectChannel(int channel)
{
    // An index outside the module's channels moves to the nearest one: 6 becomes 3 on a
    // four-channel module.
    m_channel = std::clamp(channel, 0, (m_r.nType == 8 ? 8 : 4) - 1);
    const auto c = std::size_t(m_channel);
    int low = 0, high = 0;
    // The input type sets the limits of the set value; the channel's range in the record serves
    // only when g_InputTypeRange gives none.
    if (g_InputTypeRange(m_r.inputType[c], low, high))
        m_svBounds = {low, high};
    else
        m_svBounds = {m_r.rangeLow[c], m_r.rangeHigh[c]};
    // Read-back values replace whatever was held, so changing the channel drops values accepted
    // before.
    m_values = {m_r.rbSv[c], m_r.rbCycle[c], m_r.rbPBand[c], m_r.rbITime[c], m_r.rbDTime[c]};
}

QString CMonitorPidModel::Label(int field)
{
    static const UINT ids[emFields] = {57623, 57892, 57625, 57626, 57627};
    return field >= 0 && field < emFields ? MonT(ids[field]) : QString();
}

QString CMonitorPidModel::Unit(int field)
{
    static const UINT ids[emFields] = {57893, 57894, 57895, 57894, 57894};
    return field >= 0 && field < emFields ? MonT(ids[field]) : QString();
}

std::pair<int, int> CMonitorPidModel::Bounds(int field) const
{
    switch (field) {
    case emFieldSv: return m_svBounds;
    case emFieldCycle: return {1, 100};
    // The module takes at most 1000 here although the control page allows 10000.
    case emFieldPBand: return {1, 1000};
    case emFieldITime: return {1, 3600};
    default: return {0, 3600};
    }
}

bool CMonitorPidModel::Accept(const std::array<QString, emFields>& texts, int* failedField)
{
    // Values gather here and reach m_values only when all five have passed, so a refused input
    // leaves the model as it was.
    std::array<int, emFields> values{};
    for (int f = 0; f < emFields; ++f) {
        bool ok = false;
        // Blanks around the number are accepted; an empty text or "12.5" does not convert and is
        // refused like a value out of range.
        const int value = texts[std::size_t(f)].trimmed().toInt(&ok);
        const auto [low, high] = Bounds(f);
        if (!ok || value < low || value > high) {
            AfxMessageBox(MonT(57798).arg(low).arg(high), MB_OK | MB_ICONEXCLAMATION, 57798);
            if (failedField)
                *failedField = f;
            return false;
        }
        values[std::size_t(f)] = value;
    }
    m_values = values;
    return true;
}

void CMonitorPidModel::Store(CVarnConfigData& r) const
{
    r.pidChannel = m_channel;
    r.pidSv = std::int16_t(m_values[emFieldSv]);
    r.pidCycle = std::int16_t(m_values[emFieldCycle]);
    r.pidPBand = std::int16_t(m_values[emFieldPBand]);
    r.pidITime = std::int16_t(m_values[emFieldITime]);
    r.pidDTime = std::int16_t(m_values[emFieldDTime]);
}

// ---- channel menu ---------------------------------------------------------------------------

QList<CMonitorChannelMenu::Channel> CMonitorChannelMenu::Build(int channels, const std::array<bool, 16>& flags)
{
    QList<Channel> menu;
    // The limit of 8 matches the eight places flags has for each kind; the duty ratio of CH3 is
    // flags[10].
    for (int ch = 0; ch < std::clamp(channels, 0, 8); ++ch) {
        const auto c = std::size_t(ch);
        menu.push_back({MonT(kTextChannelItem).arg(ch + 1),
                        {Entry{ID_TEMP_FIRST + UINT(ch), MonT(kTextTemperature), flags[c]},
                         Entry{ID_DUTY_FIRST + UINT(ch), MonT(kTextDutyRatio), flags[8 + c]}}});
    }
    return menu;
}

bool CMonitorChannelMenu::Toggle(UINT id, std::array<bool, 16>& flags)
{
    // Same layout as in Build: 32806 gives 2 and 32774 gives 8 + 2 = 10. An unknown id leaves the
    // flags alone.
    std::size_t index = 0;
    if (id >= ID_TEMP_FIRST && id < ID_TEMP_FIRST + 8)
        index = id - ID_TEMP_FIRST;
    else if (id >= ID_DUTY_FIRST && id < ID_DUTY_FIRST + 8)
        index = 8 + (id - ID_DUTY_FIRST);
    else
        return false;
    flags[index] = !flags[index];
    return true;
}

}  // namespace qel
