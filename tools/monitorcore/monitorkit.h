#pragma once
// What the two monitor programs share about their channels: the element kinds the channel
// dialog offers, the axis process-data items, the default colours, the conversion of a sampled
// word into a value, value texts by type and the trigger test.
#include "extlib/tavrin/communicater.h"
#include <QColor>
#include <QList>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

// The window message of the sampling worker and of the deferred settings load.
constexpr UINT WM_MONITOR_DATA = 1444;

// One axis process-data item: its name, code and the data type code stored for it.
struct tagAxisItem {
    const char* name;
    int code;
    int type;
};
constexpr int kAxisItemCount = 21;
constexpr int kAxisCount = 32;
const tagAxisItem* g_AxisItemTable();
// The index of the item with this code, -1 when none.
int g_AxisItemIndex(int code);

// The element kinds of a channel dialog: letter group, largest address, octal numbering and
// the data types offered (by their list texts).
struct tagElemKind {
    QString group;
    int largest;
    bool octal;
    QStringList types;
};
// Corvel offers X, Y, M, S, SM, C, T, D, SD, R, W; Dravin no bit areas and no BOOL.
const std::vector<tagElemKind>& g_CorvelElemKinds();
const std::vector<tagElemKind>& g_DravinElemKinds();
// The list text of a kind: "X(0~777)", "D(0~7999)".
QString g_ElemKindText(const tagElemKind& kind);

// Colours are stored as COLORREF numbers (red in the low byte).
constexpr std::int32_t g_Rgb(int r, int g, int b) { return std::int32_t(r | (g << 8) | (b << 16)); }
QColor g_ColorFromRef(std::int32_t ref);
std::int32_t g_RefFromColor(const QColor& colour);
// The colour of series 0 to 5 and of new, loaded and imported channels by position.
std::int32_t g_DefaultChannelColour(int index);

// The type text of the channel grids: "BOOL" for 1, "DINT" for 8 and 16, "REAL" for 32, else "INT".
QString g_GridTypeText(int type);
// A value by type: BOOL "ON" above 0 else "OFF", REAL "%f", others the integer part "%d".
QString g_FormatSampleValue(double value, int type);
// "%d" of the integer part, held inside the 32-bit range (0 for no number).
QString g_IntText(double value);
// The same texts appended to a byte buffer, so that an export of millions of samples formats
// into one buffer without a string per value.
void g_AppendSampleText(std::string& out, double value, int type);
void g_AppendIntText(std::string& out, double value);
// The sampled 32-bit word as a value: unsigned for 2, 8 and 64, a single-precision float for 32,
// signed for every other type.
double g_ConvertRaw(std::uint32_t raw, int type);
// Trigger conditions 0 ">", 1 "=" (also within 1e-9), 2 "<", 3 ">=", 4 "<="; others false.
bool g_TestTrigger(double sample, double value, int condition);

// "AXISn" names an axis item channel of axis n (0-31); -1 for other names.
int g_AxisNumber(const QString& name);
// The grid's text of a channel: the name, for an axis item "Axis" + n + "(" + item name + ")".
QString g_ChannelDisplayName(const tagOscilloElem& ch);
// Whether a channel may reach the controller: a name of one of the kinds within its range
// (octal X and Y) with a type code of the element types, or an axis item of a known code.
bool g_IsValidChannel(const tagOscilloElem& ch, const std::vector<tagElemKind>& kinds);

// The CSV header cell of a channel: its name (axis items with "(" + item name + ")") + ":" +
// the type text; and the reverse, false for a cell that names no channel (no ":", an axis name
// without "(", an unknown type text). The colour is left to the caller.
QString g_CsvChannelHeader(const tagOscilloElem& ch);
bool g_ParseCsvChannelHeader(const QString& cell, tagOscilloElem& out);
