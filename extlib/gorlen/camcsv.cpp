/*
 * Turns a cam table into rows of text cells and back. Import passes each number through the same
 * formatting functions that export uses, so a value read has the precision of its displayed text.
 * It fills a local table, has the finished table checked as a whole, and only then assigns the
 * caller's table and unit.
 */
#include "extlib/gorlen/camcsv.h"
#include <cmath>

namespace {
const QString kCsvUnit = QStringLiteral("Unit:");
const QString kCsvMm = QStringLiteral("mm");
const QString kCsvPulse = QStringLiteral("pulse");
const QString kCsvNA = QStringLiteral("NA");
const QString kCsvCurve = QStringLiteral("Curve");
const QString kCsvLine = QStringLiteral("Line");

// A cell as a number, then as the grid would show it in the unit.
bool CsvNumber(const QString& cell, bool millimetres, bool position, double& out)
{
    bool ok = false;
    const double v = cell.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    // With 12.9 in the cell, a pulse position becomes 12; 1.239 in millimetres becomes 1.24.
    const QString shown = position ? g_FormatCamPos(v, millimetres) : g_FormatCamSpeed(v);
    out = shown.toDouble(&ok);
    return ok;
}
}  // namespace

QString g_FormatCamPos(double v, bool millimetres, bool afterEdit)
{
    // Single precision cannot hold every whole number above 16777216, so 16777217 is shown as
    // 16777216.00 when afterEdit is set, which is the default that export uses.
    if (millimetres)
        return QString::asprintf("%.2f", afterEdit ? double(float(v)) : v);
    // Truncation toward zero of a value beyond the 64-bit range is undefined; such a value is
    // shown as its own nearest whole number instead.
    if (!std::isfinite(v) || std::fabs(v) >= 9.0e18)
        return QString::asprintf("%.0f", std::trunc(v));
    return QString::number(static_cast<long long>(v));
}

QString g_FormatCamSpeed(double v)
{
    return QString::asprintf("%.2f", v);
}

QVector<QStringList> g_CamTableToCsv(const tagCamTable& table, bool millimetres)
{
    QVector<QStringList> rows;
    rows.push_back({kCsvUnit, millimetres ? kCsvMm : kCsvPulse});
    rows.push_back({QStringLiteral("Main Axis Length:"), g_FormatCamPos(table.dMasterLength, millimetres)});
    rows.push_back({QStringLiteral("Slave Axis Range:"), g_FormatCamPos(table.dSlaveMin, millimetres),
                    g_FormatCamPos(table.dSlaveMax, millimetres)});
    rows.push_back({QStringLiteral("Master Pos"), QStringLiteral("Slave Pos"), QStringLiteral("Speed"), QStringLiteral("Shape")});
    for (size_t i = 0; i < table.lstPoints.size(); ++i) {
        // The first point is written as NA whatever its line type.
        const tagCamLine& p = table.lstPoints[i];
        rows.push_back({g_FormatCamPos(p.dMasterPos, millimetres), g_FormatCamPos(p.dSlavePos, millimetres),
                        g_FormatCamSpeed(p.dSpeedRatio),
                        i == 0                       ? kCsvNA
                        : p.byLineType == emCamCurve ? kCsvCurve
                                                     : kCsvLine});
    }
    return rows;
}

bool g_CamTableFromCsv(const QVector<QStringList>& rows, tagCamTable& table, bool& millimetres)
{
    // Four head rows plus the minimum of two points.
    if (rows.size() < 6)
        return false;
    // Makes cell 1 of the head rows read below exist; the title row's text is not compared.
    for (const QStringList& r : rows)
        if (r.size() < 2)
            return false;
    bool mm;
    const QString unit = rows[0][1].trimmed();
    if (unit == kCsvPulse)
        mm = false;
    else if (unit == kCsvMm)
        mm = true;
    else
        return false;
    // The slave range row needs a third cell for its maximum.
    if (rows[2].size() < 3)
        return false;
    tagCamTable t;
    if (!CsvNumber(rows[1][1], mm, true, t.dMasterLength) || !CsvNumber(rows[2][1], mm, true, t.dSlaveMin) ||
        !CsvNumber(rows[2][2], mm, true, t.dSlaveMax))
        return false;
    // The rows after the head are the points, so an oversized file is refused before any of them
    // is parsed.
    if (rows.size() - 4 > nMaxCamPoints)
        return false;
    for (qsizetype r = 4; r < rows.size(); ++r) {
        const QStringList& cells = rows[r];
        if (cells.size() < 4)
            return false;
        tagCamLine p;
        if (!CsvNumber(cells[0], mm, true, p.dMasterPos) || !CsvNumber(cells[1], mm, true, p.dSlavePos) ||
            !CsvNumber(cells[2], mm, false, p.dSpeedRatio))
            return false;
        const QString shape = cells[3].trimmed();
        // NA is accepted only in row 4, the first point; any later point must name Line or Curve.
        if (shape != kCsvLine && shape != kCsvCurve && !(r == 4 && shape == kCsvNA))
            return false;
        // The first point becomes a Line even if its cell says Curve.
        p.byLineType = r > 4 && shape == kCsvCurve ? emCamCurve : emCamLine;
        t.lstPoints.push_back(p);
    }
    if (g_CheckCamTable(t) != CamTableFault::None)
        return false;
    table = std::move(t);
    millimetres = mm;
    return true;
}
