#include "tools/monitorcore/monitorfile.h"
#include "platform/core/archive.h"
#include "platform/core/fileio.h"
#include "tools/monitorcore/monitorkit.h"
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>

void g_WriteLinkFields(CArchive& ar, int iface, const tagSerialInfo& link)
{
    ar << std::int32_t(iface) << link.nPort << link.nBaudRate << link.nDataBits << link.nStopBits << link.nParity
       << link.nIPAddr << link.nTcpPort << link.nUSBIndex << link.nTimeout;
}

void g_ReadLinkFields(CArchive& ar, int& iface, tagSerialInfo& link)
{
    std::int32_t type = 0;
    tagSerialInfo l;
    ar >> type >> l.nPort >> l.nBaudRate >> l.nDataBits >> l.nStopBits >> l.nParity >> l.nIPAddr >> l.nTcpPort >> l.nUSBIndex >> l.nTimeout;
    if (type < emInterfaceSerial || type > emInterfaceUSB)
        throw CArchiveException(CArchiveException::badIndex, "unknown interface type");
    iface = type;
    link = l;
}

void g_WriteChannel(CArchive& ar, const tagOscilloElem& ch)
{
    ar << ch.strName << ch.nAxisItem << ch.nColor << ch.nDataType;
}

tagOscilloElem g_ReadChannel(CArchive& ar, const std::vector<tagElemKind>& kinds)
{
    tagOscilloElem ch;
    const quint32 limit = ar.Limit();
    ar.SetLimit(64);  // no element name comes near it
    ch.strName = ar.ReadString();
    ar.SetLimit(limit);
    ar >> ch.nAxisItem >> ch.nColor >> ch.nDataType;
    if (!g_IsValidChannel(ch, kinds))
        throw CArchiveException(CArchiveException::badIndex, "channel names no element");
    return ch;
}

std::int32_t g_ReadCount(CArchive& ar, std::int32_t cap, qint64 bytesPerItem)
{
    std::int32_t n = 0;
    ar >> n;
    if (n < 0 || n > cap)
        throw CArchiveException(CArchiveException::badLength, "count out of range");
    if (qint64(n) * bytesPerItem > ar.BytesLeft())
        throw CArchiveException(CArchiveException::endOfFile, "count beyond the end of the file");
    return n;
}

void g_WritePoints(CArchive& ar, std::span<const chart::SChartXYPoint> points)
{
    ar << std::int32_t(points.size());
    static_assert(sizeof(chart::SChartXYPoint) == 16);
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        ar.Write(points.data(), qint64(points.size() * sizeof(chart::SChartXYPoint)));
    } else {
        for (const chart::SChartXYPoint& p : points)
            ar << p.x << p.y;
    }
}

std::vector<chart::SChartXYPoint> g_ReadPoints(CArchive& ar)
{
    const std::int32_t n = g_ReadCount(ar, kMaxFilePoints, 16);
    const QByteArray raw = ar.ReadBytes(qint64(n) * 16);
    std::vector<chart::SChartXYPoint> points(static_cast<size_t>(n));
    for (size_t i = 0; i < points.size(); ++i) {
        const char* at = raw.constData() + i * 16;
        const quint64 x = qFromLittleEndian<quint64>(at), y = qFromLittleEndian<quint64>(at + 8);
        std::memcpy(&points[i].x, &x, 8);
        std::memcpy(&points[i].y, &y, 8);
    }
    return points;
}

bool g_SaveMonitorFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    return g_WriteFileAtomic(path, bytes);
}

bool g_LoadMonitorFile(const QString& path, QByteArray& bytes)
{
    // Six series of the largest cache and the fields around them.
    constexpr qint64 cap = qint64(6) * kMaxFilePoints * 16 + 1024 * 1024;
    return QFileInfo(path).isFile() && g_ReadWholeFile(path, bytes, cap);
}

QString g_LinkText(int iface, const tagSerialInfo& link)
{
    if (iface == emInterfaceEthernet) {
        const auto ip = std::uint32_t(link.nIPAddr);
        return QStringLiteral("%1.%2.%3.%4:%5").arg(ip & 0xFF).arg((ip >> 8) & 0xFF).arg((ip >> 16) & 0xFF).arg(ip >> 24).arg(link.nTcpPort);
    }
    if (iface == emInterfaceUSB)
        return QStringLiteral("USB%1").arg(link.nUSBIndex);
    return QStringLiteral("COM%1 %2").arg(link.nPort).arg(link.nBaudRate);
}

QString g_TimestampName() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")); }

bool g_IsDataPath(const QString& path) { return path.endsWith(QLatin1String("data"), Qt::CaseSensitive); }
