#pragma once
// Pieces of the two programs' settings files: the link record, channel records checked before
// they can reach the controller, point blocks read in one piece, the atomic save, the peer
// question of an imported file and the timestamped names of the export dialog.
#include "extlib/tavrin/communicater.h"
#include "platform/chart/pointstore.h"
#include <QByteArray>
#include <QString>
#include <span>
#include <vector>

class CArchive;
struct tagElemKind;

// Points a series may hold, and so the largest count a file may claim.
constexpr std::int32_t kMaxFilePoints = 7200000;

void g_WriteLinkFields(CArchive& ar, int iface, const tagSerialInfo& link);
void g_ReadLinkFields(CArchive& ar, int& iface, tagSerialInfo& link);
void g_WriteChannel(CArchive& ar, const tagOscilloElem& ch);
// Throws CArchiveException for a channel of no kind of the program.
tagOscilloElem g_ReadChannel(CArchive& ar, const std::vector<tagElemKind>& kinds);
// Throws for a count below 0, above the cap or beyond the bytes left.
std::int32_t g_ReadCount(CArchive& ar, std::int32_t cap, qint64 bytesPerItem);
void g_WritePoints(CArchive& ar, std::span<const chart::SChartXYPoint> points);
std::vector<chart::SChartXYPoint> g_ReadPoints(CArchive& ar);
// Creates the file's folder and writes it through the atomic writer.
bool g_SaveMonitorFile(const QString& path, const QByteArray& bytes);
// Reads a whole settings file (capped); false when it does not exist or cannot be read.
bool g_LoadMonitorFile(const QString& path, QByteArray& bytes);
// The link in words: "COM1 19200", "192.168.1.10:9016", "USB0".
QString g_LinkText(int iface, const tagSerialInfo& link);
// The export dialog's initial name: the local time as fourteen digits.
QString g_TimestampName();
// Whether a path names the binary form: its last four characters are "data" (exact case).
bool g_IsDataPath(const QString& path);
