/*
 * Adds up the currents and power of the expansion rows in order and flags a capacity once a
 * running sum passes it. The figures come from the queryer by type and module name, with the
 * supply suffix added for expansion modules. A supplying row replaces the capacities and restarts
 * the sums, so the order of the rows decides the result.
 */
#include "tools/brevo/brevobudget.h"
#include "extlib/queryer/brevoqueryer.h"

#include <QStringList>
#include <cstdlib>

QString g_BrevoSuffix(EBrevoSupply supply)
{
    return supply == EBrevoSupply::External ? QStringLiteral("_E") : QStringLiteral("_M");
}

bool g_BrevoIsSpecialModule(const QString& module)
{
    static const QStringList special{QStringLiteral("NX-4AD"), QStringLiteral("NX-4DA"),   QStringLiteral("NX-4PT"),
                                     QStringLiteral("NX-4TC"), QStringLiteral("NX-8AD-I"), QStringLiteral("NX-8AD-V")};
    return special.contains(module.trimmed(), Qt::CaseInsensitive);
}

CBrevoBudget::CBrevoBudget(IBrevoQueryer& queryer, const QString& type, bool powerSeries)
    : m_queryer(queryer), m_type(type), m_bPowerSeries(powerSeries)
{}

tagBrevoResult CBrevoBudget::Compute(const QString& mainModule, std::span<const tagBrevoRow> rows) const
{
    tagBrevoResult r;
    int o1 = 0, o2 = 0, o3 = 0, o4 = 0;
    // When the lookup fails the capacities stay 0, which the checks below take as no limit.
    if (m_queryer.GetPowerData(BREVO_MAIN_MODULE, m_type, mainModule, o1, o2, o3, o4)) {
        r.nCap5V = o1;
        r.nCap24V = o2;
        r.nCapPower = o4;
    }
    for (const tagBrevoRow& row : rows) {
        if (row.strModule.isEmpty())
            continue;
        if (!m_queryer.GetPowerData(BREVO_EXTEND_MODULE, m_type, row.strModule + g_BrevoSuffix(row.eSupply), o1, o2, o3, o4))
            continue;
        if (o1 < 0) {
            // A supplying module: the rows after it count against what it supplies.
            r.nCap5V = std::abs(qint64(o1));
            r.nCap24V = std::abs(qint64(o2));
            r.nCapPower = 0;
            // The over flags are not reset here, so an overrun before this module still shows in
            // the result.
            r.nSum5V = r.nSum24V = r.nSumPower = 0;
            continue;
        }
        if (m_bPowerSeries)
            o2 = o3 = 0;
        const qint64 i24 = row.eSupply == EBrevoSupply::Main ? o2 : o3;
        r.nSum5V += o1;
        r.nSum24V += i24;
        // Milliwatts from milliamperes: 100 mA at 24 V and 50 mA at 5 V add 2400 + 250 = 2650.
        r.nSumPower += 24 * i24 + 5 * qint64(o1);
        r.bOver5V = r.bOver5V || (r.nCap5V != 0 && r.nSum5V > r.nCap5V);
        r.bOver24V = r.bOver24V || (r.nCap24V != 0 && r.nSum24V > r.nCap24V);
        r.bOverPower = r.bOverPower || (r.nCapPower != 0 && r.nSumPower > r.nCapPower);
    }
    r.nCurrentLeft = (r.nCapPower - r.nSumPower) / 24;
    return r;
}
