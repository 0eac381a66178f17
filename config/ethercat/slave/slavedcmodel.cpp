/*
 * Turns a slave's identity into display texts and keeps its clock settings in step with the states
 * its controls should show. Init fills those states from the slave and must run first; after it
 * each setter writes the slave and the matching state, and reports through the modified callback.
 * The slave is held by reference, so it must outlive the model. One call can alter several
 * controls, so a caller reads the states again afterwards.
 */
#include "config/ethercat/slave/slavedcmodel.h"
#include "extlib/fieldbus/ethercatcfg.h"

std::array<QString, 7> g_SlaveIdentityTexts(const tagEtherCATSlave& s)
{
    // Upper-casing covers the digits only, so the prefix keeps its small x: 0x1a2b becomes
    // "0x00001A2B".
    const auto hex = [](std::uint32_t v) { return QStringLiteral("0x") + QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper(); };
    return {s.m_strName, s.m_strVendorName, s.m_strType, hex(s.m_dwProductCode), hex(s.m_dwRevisionNo),
            QString::number(s.m_wProfileNo), s.m_strEsiFile};
}

int CSlaveDcModel::ModeOfText(const QString& text)
{
    if (text.startsWith(QLatin1String("SM")))
        return 2;
    // Both ends must match; a "DC" text with another ending falls through to 0.
    if (text.startsWith(QLatin1String("DC")) && text.endsWith(QLatin1String("0300")))
        return 1;
    return 0;
}

// Whole-number arithmetic: for a master cycle of 125, choice 3 gives 62.
std::uint32_t CSlaveDcModel::CycleOfChoice(int choice, std::uint32_t t, std::uint32_t fallback)
{
    switch (choice) {
    case 1:
        return t;
    case 2:
        return 2 * t;
    case 3:
        return t / 2;
    default:
        return fallback;
    }
}

CSlaveDcModel::CSlaveDcModel(tagEtherCATSlave& slave, const QStringList& opModes, std::uint32_t masterCycle,
                             std::function<void()> modified)
    : m_slave(slave), m_modes(opModes), m_dwMasterCycle(masterCycle), m_modified(std::move(modified))
{
}

std::int16_t& CSlaveDcModel::Enable(int s) { return s ? m_slave.m_wSync1Enable : m_slave.m_wSync0Enable; }
std::uint8_t& CSlaveDcModel::Sel(int s) { return s ? m_slave.m_bySync1CycleSel : m_slave.m_bySync0CycleSel; }
std::uint32_t& CSlaveDcModel::CycleOf(int s) { return s ? m_slave.m_dwSync1Cycle : m_slave.m_dwSync0Cycle; }
std::uint32_t& CSlaveDcModel::ShiftOf(int s) { return s ? m_slave.m_dwSync1Shift : m_slave.m_dwSync0Shift; }

// Choice 0 takes the slave's stored cycle; 1 to 3 derive it from the master cycle, so 4000 with
// choice 2 shows 8000. A higher choice keeps the factor and cycle already in the state.
void CSlaveDcModel::EnableGroup(int s)
{
    Sync& g = m_sync[size_t(s)];
    g.groupEnabled = true;
    g.shift = ShiftOf(s);
    if (Sel(s) == 0) {
        g.userDefined = true;
        g.cycle = CycleOf(s);
    } else {
        g.userDefined = false;
        if (Sel(s) >= 1 && Sel(s) <= 3)
            g.factorIndex = Sel(s) - 1;
        g.cycle = CycleOfChoice(Sel(s), m_dwMasterCycle, g.cycle);
    }
}

void CSlaveDcModel::Init()
{
    // The group is filled even for a disabled signal: DisableGroup clears only the enabled flag,
    // so the greyed fields still show their values.
    for (int s = 0; s < 2; ++s) {
        EnableGroup(s);
        m_sync[size_t(s)].checked = Enable(s) != 0;
        if (!Enable(s))
            DisableGroup(s);
    }
    // The later of two texts of the slave's mode is the one shown.
    const int want = m_slave.m_wDcMode == 2 ? 2 : m_slave.m_wDcMode == 1 ? 1 : 0;
    // Stays -1 when no text matches the slave's mode.
    m_nModeIndex = -1;
    for (int i = 0; i < m_modes.size(); ++i)
        if (ModeOfText(m_modes[i]) == want)
            m_nModeIndex = i;
    m_bModeEnabled = !m_modes.isEmpty();
    m_bEventEnabled = m_bModeEnabled && m_slave.m_wDcMode == 1;
    m_bEventChecked = m_slave.m_wDcEventEnable != 0;
    ApplyEvent();
}

void CSlaveDcModel::ApplyEvent()
{
    if (m_bEventChecked) {
        for (int s = 0; s < 2; ++s) {
            m_sync[size_t(s)].checkEnabled = true;
            // As the page has always done: Sync1's group follows its own check only.
            if (s == 0 && Enable(0))
                EnableGroup(0);
        }
    } else {
        for (int s = 0; s < 2; ++s) {
            m_sync[size_t(s)].checkEnabled = false;
            m_sync[size_t(s)].checked = false;
            Enable(s) = 0;
            DisableGroup(s);
        }
    }
    // Any nonzero stored value counts as checked, so a 2 becomes 1 here and is reported as a
    // change.
    if (m_slave.m_wDcEventEnable != (m_bEventChecked ? 1 : 0)) {
        m_slave.m_wDcEventEnable = m_bEventChecked ? 1 : 0;
        m_modified();
    }
}

void CSlaveDcModel::SetEvent(bool on)
{
    m_bEventChecked = on;
    ApplyEvent();
}

void CSlaveDcModel::SelectMode(int index)
{
    if (index < 0 || index >= m_modes.size())
        return;
    m_nModeIndex = index;
    const int mode = ModeOfText(m_modes[index]);
    // Two texts can stand for the same mode; then only the shown index moves.
    if (mode == m_slave.m_wDcMode)
        return;
    m_slave.m_wDcMode = std::int16_t(mode);
    if (mode == 1) {
        m_bEventEnabled = true;
        // Set before ApplyEvent, so that its comparison finds no difference and the callback runs
        // once, at the end. Sync0's enable must also be set by then, because ApplyEvent opens the
        // group by it.
        m_slave.m_wDcEventEnable = 1;
        m_slave.m_wSync0Enable = 1;
        m_bEventChecked = true;
        m_sync[0].checked = true;
    } else {
        m_bEventEnabled = false;
        m_slave.m_wDcEventEnable = 0;
        m_bEventChecked = false;
    }
    ApplyEvent();
    m_modified();
}

void CSlaveDcModel::SetSyncEnabled(int s, bool on)
{
    m_sync[size_t(s)].checked = on;
    Enable(s) = on ? 1 : 0;
    if (on)
        EnableGroup(s);
    else
        DisableGroup(s);
    m_modified();
}

void CSlaveDcModel::SetUserDefined(int s, bool user)
{
    // The factor index is kept while the user's own cycle is in use, so switching back restores
    // it: index 1 is stored as choice 2.
    Sel(s) = user ? 0 : std::uint8_t(m_sync[size_t(s)].factorIndex + 1);
    EnableGroup(s);
    m_modified();
}

void CSlaveDcModel::SetFactor(int s, int index)
{
    // A combo box reports -1 for no selection; stored as index + 1 that would be 0, the
    // user-defined choice.
    if (index < 0 || index > 2)
        return;
    Sync& g = m_sync[size_t(s)];
    g.factorIndex = index;
    Sel(s) = std::uint8_t(index + 1);
    g.cycle = CycleOfChoice(index + 1, m_dwMasterCycle, g.cycle);
    CycleOf(s) = g.cycle;
    m_modified();
}

void CSlaveDcModel::SetCycle(int s, std::uint32_t value)
{
    m_sync[size_t(s)].cycle = CycleOf(s) = value;
    m_modified();
}

void CSlaveDcModel::SetShift(int s, std::uint32_t value)
{
    m_sync[size_t(s)].shift = ShiftOf(s) = value;
    m_modified();
}
