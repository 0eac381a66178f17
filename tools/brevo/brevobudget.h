#pragma once
// The power budget of a controller: the main module's capacities against the currents and the
// power of up to 32 expansion modules, each supplied from the main module or externally.
#include <QString>
#include <span>

class IBrevoQueryer;

// What a row's supply cell reads.
enum class EBrevoSupply { Empty, Main, External };

struct tagBrevoRow {
    QString strModule;  // the model as the module cell reads, empty for a free address
    EBrevoSupply eSupply = EBrevoSupply::Empty;
};

struct tagBrevoResult {
    // The capacities the sums were last compared with (a supplying module replaces them).
    qint64 nCap5V = 0, nCap24V = 0, nCapPower = 0;
    qint64 nSum5V = 0, nSum24V = 0, nSumPower = 0;
    bool bOver5V = false, bOver24V = false, bOverPower = false;
    qint64 nCurrentLeft = 0;  // 24 V mA: (power capacity - power) / 24, toward zero
};

// The table element of a row's module: "_M" for a row supplied from the main module or with an
// empty supply cell, "_E" otherwise.
QString g_BrevoSuffix(EBrevoSupply supply);
// The special modules that are always supplied externally.
bool g_BrevoIsSpecialModule(const QString& module);

class CBrevoBudget {
public:
    // powerSeries: the series of separate power modules, whose modules draw no 24 V current.
    CBrevoBudget(IBrevoQueryer& queryer, const QString& type, bool powerSeries);

    // Rows in address order. A row whose module the table does not describe is not counted;
    // a supplying module (negative 5 V current) starts a new budget for the rows after it.
    tagBrevoResult Compute(const QString& mainModule, std::span<const tagBrevoRow> rows) const;

private:
    IBrevoQueryer& m_queryer;
    QString m_type;
    bool m_bPowerSeries;
};
