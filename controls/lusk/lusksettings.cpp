/*
 * Keeps signed 32-bit numbers as DWORD values under one registry key and reads them back without
 * caching, so each call sees the latest stored value.
 */
#include "controls/lusk/lusksettings.h"
#include "platform/core/registry.h"

QString CLuskSettings::Key()
{
    return QStringLiteral("Software\\Pellum\\Orvista\\Settings");
}

bool CLuskSettings::ReadSettingDword(const QString& name, std::int32_t& value)
{
    const std::optional<CRegValue> v = CRegistry::Query(Key(), name);
    if (!v || v->type != RegType::Dword)
        return false;
    value = std::int32_t(v->dword);
    return true;
}

void CLuskSettings::WriteSettingDword(const QString& name, std::int32_t value)
{
    // The bits are kept: -20 is stored as 4294967276 and reads back as -20.
    CRegistry::SetDword(Key(), name, DWORD(std::uint32_t(value)));
}

double CLuskSettings::ZoomScale()
{
    std::int32_t zoom = 0;
    return ReadSettingDword(QStringLiteral("ZoomScale"), zoom) && zoom > 0 ? zoom / 100.0 : 1.0;
}

QPoint CLuskSettings::GraphStart()
{
    // These zeros remain when a read fails.
    std::int32_t x = 0, y = 0;
    ReadSettingDword(QStringLiteral("GraphStartX"), x);
    ReadSettingDword(QStringLiteral("GraphStartY"), y);
    return {x, y};
}
