/*
 * Holds the attached inverter's ten-field record and answers the link's requests for it. The
 * constructor's defaults can be replaced by stored state, by the command-line option or by
 * operator commands, all working on the same m_info and m_attached. Field 6 carries the state bits
 * and fields 7 to 9 the latest faults, newest first.
 */
#include "sim/devices/inverter/nxinverter.h"
#include "extlib/tavrin/records.h"
#include "sim/controller/nxcontroller.h"
#include "sim/state/nxstatefile.h"
#include <QCommandLineParser>
#include <QStringList>

using namespace tavrin;

CNxInverter::CNxInverter()
{
    // Series 1, software 1.05, no customer version, 15 (kW), 380 (V), 40 (A); stopped, forward,
    // speed control; no faults.
    const std::uint16_t v[10] = {1, 105, 0, 15, 380, 40, 0x4004, 0, 0, 0};
    std::copy(std::begin(v), std::end(v), m_info.wField);
}

// The controller is kept to be told of changes made over the link; without one, Answer skips that
// step.
CNxInverter::CNxInverter(CNxController& controller) : CNxInverter()
{
    m_ctl = &controller;
}

bool CNxInverter::Configure(const QString& spec, QString* error)
{
    const QString text = spec.trimmed();
    if (text.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        m_attached = false;
        return true;
    }
    const QStringList items = text.split(QLatin1Char(','));
    if (items.size() > 10) {
        *error = QStringLiteral("the inverter record has ten fields");
        return false;
    }
    // Values are parsed into a copy, so a bad item leaves the record untouched, and fields beyond
    // the given ones keep their values: "1,0x6A" sets fields 0 and 1 to 1 and 106.
    tagMDIInfo info = m_info;
    for (int i = 0; i < items.size(); ++i) {
        const QString item = items[i].trimmed();
        bool ok = false;
        // The base is chosen by the prefix alone, so "010" means ten here; HandleCommand parses
        // with base 0, where a leading zero means octal.
        const uint value = item.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? item.mid(2).toUInt(&ok, 16)
                                                                                      : item.toUInt(&ok, 10);
        if (!ok || value > 0xFFFF) {
            *error = QStringLiteral("inverter field %1: \"%2\" is no 16-bit number").arg(i + 1).arg(item);
            return false;
        }
        info.wField[i] = static_cast<std::uint16_t>(value);
    }
    m_info = info;
    m_attached = true;
    return true;
}

// Shifts from the oldest end so that no code is overwritten before it is copied: faults 5 and then
// 7 leave 7, 5, 0 in a fresh record, and a fourth fault pushes out the first. The inverter also
// stops running.
void CNxInverter::RaiseFault(std::uint16_t code)
{
    m_info.wField[9] = m_info.wField[8];
    m_info.wField[8] = m_info.wField[7];
    m_info.wField[7] = code;
    m_info.wField[6] = static_cast<std::uint16_t>((m_info.wField[6] | kFault) & ~kRunning);
}

// Only the fault bit goes; the history in fields 7 to 9 stays, and the running bit is not set
// again.
void CNxInverter::ClearFaults()
{
    m_info.wField[6] = static_cast<std::uint16_t>(m_info.wField[6] & ~kFault);
}

void CNxInverter::AddOptions(QCommandLineParser& p)
{
    p.addOption({QStringLiteral("inverter"),
                 QStringLiteral("The attached inverter: \"none\", or up to ten comma-separated values of its information record."),
                 QStringLiteral("none|values")});
}

int CNxInverter::Prepare(NxDeviceSetUp& setUp)
{
    // After the state file: the option wins over what the file kept.
    if (!setUp.options.isSet(QStringLiteral("inverter")))
        return 0;
    QString err;
    if (!Configure(setUp.options.value(QStringLiteral("inverter")), &err)) {
        setUp.say(QStringLiteral("bad --inverter value: %1").arg(err));
        return 2;
    }
    return 0;
}

bool CNxInverter::HandleCommand(const QStringList& w, const NxSay&)
{
    bool ok = true;
    const uint value = w.size() > 2 ? w[2].toUInt(&ok, 0) : 0;
    const QString what = w.value(1);
    if (what == QLatin1String("fault") && ok && value <= 0xFFFF)
        RaiseFault(static_cast<std::uint16_t>(value));
    else if (what == QLatin1String("state") && ok && value <= 0xFFFF)
        SetRunState(static_cast<std::uint16_t>(value));
    else if (what == QLatin1String("on") || what == QLatin1String("off"))
        SetAttached(what == QLatin1String("on"));
    else
        return false;
    return true;
}

std::optional<std::uint16_t> CNxInverter::Answer(NxSession&, std::uint16_t cmd, PayloadReader rd, PayloadWriter& w)
{
    if (cmd == kCmdGetMDIInfo) {
        // The request carries no payload, so leftover bytes make it malformed.
        if (!rd.AtEnd())
            return kResBadRequest;
        if (!m_attached)
            return kResError;
        EncodeMDIInfo(w, m_info);
        return kResOk;
    }
    // The sub-command is read only for kCmdSingle; its other values fall through to nullopt, as
    // commands not answered here.
    if (cmd == kCmdSingle && rd.U16() == emCmdClearInverterError) {
        if (!m_attached)
            return kResError;
        ClearFaults();
        // Clearing the fault changes what SaveState stores, so the controller is told.
        if (m_ctl)
            m_ctl->MarkDirty();
        return kResOk;
    }
    return std::nullopt;
}

void CNxInverter::SaveState(NxStoredState& st) const
{
    st.inverterAttached = m_attached;
    st.inverter = m_info;
}

void CNxInverter::RestoreState(const NxStoredState& st)
{
    m_attached = st.inverterAttached;
    m_info = st.inverter;
}
