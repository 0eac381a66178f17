#pragma once
// "CAM.csv": a cam table as the general cam editor exports and imports it. Four head records
// (unit, master length, slave range, column titles), then one record per point with the texts as
// the editor shows them. The reader refuses a file that does not make a table the editor could
// have stored (unknown unit or shape, a missing cell, a number that is not one, a master length
// of 0, masters out of order, fewer than 2 or more than 361 points).
#include "extlib/gorlen/camsetting.h"
#include <QString>
#include <QStringList>
#include <QVector>

// A position in the unit of the table: "%.2f" in millimetres, the value truncated toward zero in
// pulses. Texts written after an edit first round a millimetre value to single precision.
QString g_FormatCamPos(double v, bool millimetres, bool afterEdit = true);
// A speed ratio ("%.2f").
QString g_FormatCamSpeed(double v);

QVector<QStringList> g_CamTableToCsv(const tagCamTable& table, bool millimetres);
// Fills table and millimetres from the records; false (and nothing changed) when the records do
// not make a valid table.
bool g_CamTableFromCsv(const QVector<QStringList>& rows, tagCamTable& table, bool& millimetres);
