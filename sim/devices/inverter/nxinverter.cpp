#include "sim/devices/inverter/nxinverter.h"
#include <QStringList>

CNxInverter::CNxInverter()
{
    // Series 1, software 1.05, no customer version, 15 (kW), 380 (V), 40 (A); stopped, forward,
    // speed control; no faults.
    const std::uint16_t v[10] = {1, 105, 0, 15, 380, 40, 0x4004, 0, 0, 0};
    std::copy(std::begin(v), std::end(v), m_info.wField);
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
    tagMDIInfo info = m_info;
    for (int i = 0; i < items.size(); ++i) {
        const QString item = items[i].trimmed();
        bool ok = false;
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

void CNxInverter::RaiseFault(std::uint16_t code)
{
    m_info.wField[9] = m_info.wField[8];
    m_info.wField[8] = m_info.wField[7];
    m_info.wField[7] = code;
    m_info.wField[6] = static_cast<std::uint16_t>((m_info.wField[6] | kFault) & ~kRunning);
}

void CNxInverter::ClearFaults()
{
    m_info.wField[6] = static_cast<std::uint16_t>(m_info.wField[6] & ~kFault);
}
