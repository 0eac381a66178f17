/*
 * Copies the Ethernet fields out of the system block record, holds them while they are edited, and
 * puts them back in OnOK. Address parts stay as text so that half-typed input can be kept, and
 * become bytes only when checked. The stored last part is remembered apart from the typed one,
 * because it decides both what is shown and what is written.
 */
#include "config/sysblock/ethernetmodel.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

CEthernetModel::CEthernetModel(tagSysBlockInfo* record, const tagEthernetCaps& caps) : m_record(record), m_caps(caps)
{
    // Without a record the parts stay empty and the numbers zero.
    if (!record)
        return;
    for (int i = 0; i < 4; ++i) {
        m_parts[size_t(i)] = QString::number(record->GetU8(nAddress + i));
        m_mask[size_t(i)] = record->GetU8(nMask + i);
        m_gateway[size_t(i)] = record->GetU8(nGateway + i);
    }
    m_bCustom = record->GetU8(nCustom) != 0;
    m_storedLast = record->GetU8(nAddress + 3);
    m_port1 = record->GetU16(nPort1);
    m_port2 = record->GetU16(nPort2);
    m_role = record->GetU8(nRole) ? 1 : 0;
}

std::uint16_t CEthernetModel::GetPort1() const { return m_port1 ? m_port1 : sysblockports::nDefaultModbusTcpPort; }

std::uint16_t CEthernetModel::GetPort2() const { return m_port2 ? m_port2 : sysblockports::nDefaultLinkTcpPort; }

QString CEthernetModel::Caption()
{
    return g_DialogText(QStringLiteral("以太网配置"));
}

void CEthernetModel::SetCustom(bool custom)
{
    if (!m_caps.bDipSwitch)
        return;
    m_bCustom = custom;
    // Typed text is dropped for good: stored 10, typed 25, unticked and ticked again shows 10.
    if (!custom)
        m_parts[3] = QString::number(m_storedLast);
}

void CEthernetModel::SetRole(int role)
{
    if (IsRoleEditable())
        m_role = role ? 1 : 0;
}

bool CEthernetModel::OnOK()
{
    m_focus = -1;
    Address address{};
    // Without the switch and without the flag, the part shown is the record's until the user
    // types another: only then is it the address's own, checked and flagged as such.
    const bool lastTyped = m_parts[3].trimmed() != QString::number(m_storedLast);
    // Example without the switch: stored 0 left alone is not checked and is written with flag 0;
    // changed to 20 it is checked and written with flag 1.
    const bool checkLast = m_bCustom || (!m_caps.bDipSwitch && lastTyped);
    for (int i = 0; i < 4; ++i) {
        if (i == 3 && !checkLast) {
            address[3] = m_storedLast;
            continue;
        }
        const int low = i == 3 ? 1 : 0, high = i == 3 ? 254 : 255;
        bool ok = false;
        const QString text = m_parts[size_t(i)].trimmed();
        const int v = text.toInt(&ok);
        // toInt also fails on empty text, so a blank part is refused.
        if (!ok || v < low || v > high) {
            m_focus = i;
            AfxMessageBox(g_FieldMessage(dlgtext::T("IP地址："), g_FormatString(62884, {QString::number(low), QString::number(high)})),
                          MB_OK | MB_ICONWARNING, 62884);
            return false;
        }
        address[size_t(i)] = std::uint8_t(v);
    }
    if (!m_record)
        return true;
    // Writing starts only after every checked part has passed, so a refusal leaves the record
    // untouched.
    for (int i = 0; i < 4; ++i) {
        m_record->SetU8(nAddress + i, address[size_t(i)]);
        m_record->SetU8(nMask + i, m_mask[size_t(i)]);
        m_record->SetU8(nGateway + i, m_gateway[size_t(i)]);
    }
    m_record->SetU8(nCustom, checkLast ? 1 : 0);
    // The raw values go back, not GetPort1 and GetPort2: a stored 0 stays 0 although a default was
    // shown.
    m_record->SetU16(nPort1, m_port1);
    m_record->SetU16(nPort2, m_port2);
    m_record->SetU8(nRole, std::uint8_t(m_role));
    return true;
}
