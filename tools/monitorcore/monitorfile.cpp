/*
 * Stores and loads the pieces of the monitor programs' files and runs saves on a worker thread.
 * The records carry no field marks, so a writer and its reader must name the same fields in the
 * same order. Loading checks counts, channels and point times as they come and throws
 * CArchiveException, while the save functions turn a failure into false. The refusal functions
 * then put a cause into words, from errno values, the atomic writer's last failure or the CSV
 * reader's error. CBackgroundSaver keeps its queue and flags under one mutex, with one condition
 * variable for the worker and one for those waiting on it.
 */
#include "tools/monitorcore/monitorfile.h"
#include "extlib/gorlen/csvdatamanager.h"
#include "platform/chart/chartserie.h"
#include "platform/core/archive.h"
#include "platform/core/fileio.h"
#include "platform/core/strings.h"
#include "tools/monitorcore/monitorkit.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void g_WriteLinkFields(CArchive& ar, int iface, const tagSerialInfo& link)
{
    // The interface type goes out as a fixed 32-bit number because g_ReadLinkFields reads it back
    // as one, whatever the width of int.
    ar << std::int32_t(iface) << link.nPort << link.nBaudRate << link.nDataBits << link.nStopBits << link.nParity
       << link.nIPAddr << link.nTcpPort << link.nUSBIndex << link.nTimeout;
}

void g_ReadLinkFields(CArchive& ar, int& iface, tagSerialInfo& link)
{
    std::int32_t type = 0;
    // Everything is read into locals first, so a throw on the way leaves the caller's iface and
    // link as they were.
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
    // The archive's own limit is kept and put back after the name, since later reads depend on it.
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
    // Checked before a caller allocates or reads, so a false count cannot ask for memory the file
    // has no data for. A count of 1000 at 16 bytes needs 16000 bytes left; exactly 16000 passes,
    // 15999 throws.
    if (qint64(n) * bytesPerItem > ar.BytesLeft())
        throw CArchiveException(CArchiveException::endOfFile, "count beyond the end of the file");
    return n;
}

void g_WritePoints(CArchive& ar, const chart::CPointStore& points, size_t count)
{
    // Clamped before it is written, so the stored count matches the points that follow: asking for
    // 500 of a store of 300 writes 300.
    count = std::min(count, points.size());
    ar << std::int32_t(count);
    // The raw copy below makes the memory layout the file format, so the struct must stay two
    // 8-byte doubles without padding.
    static_assert(sizeof(chart::SChartXYPoint) == 16);
    points.ForEachPiece(0, count, [&ar](const chart::SChartXYPoint* p, size_t n) {
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            ar.Write(p, qint64(n * sizeof(chart::SChartXYPoint)));
        } else {
            for (size_t i = 0; i < n; ++i)
                ar << p[i].x << p[i].y;
        }
    });
}

void g_ReadPointsInto(CArchive& ar, chart::CChartSerieBase* serie)
{
    std::int32_t left = g_ReadCount(ar, kMaxFilePoints, 16);
    // Pieces of 64 Ki points (1 MiB): large reads without a buffer the size of the file.
    constexpr std::int32_t kPiece = 1 << 16;
    // Never larger than the count needs; a count of 0 gives an empty vector and the loop does not
    // run.
    std::vector<chart::SChartXYPoint> piece(size_t(std::min(left, kPiece)));
    while (left > 0) {
        const std::int32_t n = std::min(left, kPiece);
        ar.Read(piece.data(), qint64(n) * 16);
        if constexpr (QSysInfo::ByteOrder != QSysInfo::LittleEndian) {
            for (std::int32_t i = 0; i < n; ++i) {
                // The bytes are swapped as integers and copied back, so a half-converted double is
                // never handled as a number.
                const char* at = reinterpret_cast<const char*>(&piece[size_t(i)]);
                const quint64 x = qFromLittleEndian<quint64>(at), y = qFromLittleEndian<quint64>(at + 8);
                std::memcpy(&piece[size_t(i)].x, &x, 8);
                std::memcpy(&piece[size_t(i)].y, &y, 8);
            }
        }
        // Counts the leading points whose x is finite; y is not looked at. With a bad x at index 4
        // of a piece, points 0 to 3 are added and the function then throws.
        std::int32_t good = 0;
        while (good < n && std::isfinite(piece[size_t(good)].x))
            ++good;
        if (serie)
            serie->AddPoints(piece.data(), size_t(good));
        if (good < n)
            throw CArchiveException(CArchiveException::badIndex, "a point without a time");
        left -= n;
    }
}

bool g_SaveMonitorFile(const QString& path, const std::function<void(CArchive& ar)>& write)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // The exceptions are caught inside the callback so that they become the false that tells the
    // atomic writer to give up. Flush belongs inside the try as well: the last buffered bytes can
    // fail there, before success is reported.
    return g_WriteFileAtomic(path, [&write](QIODevice& out) {
        try {
            CArchive ar(&out, CArchive::store);
            write(ar);
            ar.Flush();
            return true;
        } catch (const CArchiveException&) {
            return false;
        } catch (const CFileException&) {
            return false;
        }
    });
}

bool g_WriteMonitorCsv(const QString& path, const QStringList& header, const std::function<bool(std::string& row)>& nextRow)
{
    CCsvDataManager head;
    head.AddRow(header);
    const QByteArray first = head.ToBytes();
    return g_WriteFileAtomic(path, [&](QIODevice& out) {
        if (out.write(first) != first.size())
            return false;
        constexpr size_t kPiece = 1 << 20;
        std::string buffer;
        // The spare 4096 bytes let the row that crosses the 1 MiB mark fit without a reallocation,
        // as long as that row is shorter than that.
        buffer.reserve(kPiece + 4096);
        // nextRow must append and not assign, because the buffer still holds earlier rows that are
        // not written yet. On its final false it should have added nothing, since whatever is
        // there is written without a line end.
        while (nextRow(buffer)) {
            buffer += "\r\n";
            if (buffer.size() >= kPiece) {
                if (out.write(buffer.data(), qint64(buffer.size())) != qint64(buffer.size()))
                    return false;
                buffer.clear();
            }
        }
        return out.write(buffer.data(), qint64(buffer.size())) == qint64(buffer.size());
    });
}

bool g_OpenMonitorFile(const QString& path, QFile& file)
{
    // The size is asked of the opened file. A file refused for its size is still open on return.
    return g_OpenRegularFile(path, file) && file.size() <= kMaxMonitorFileBytes;
}

namespace {
// A cause the system or the atomic writer gives, in words.
QString FileErrorText(int error)
{
    using dlgtext::T;
    // The atomic writer's own codes share this switch with the errno values, so the two sets must
    // never overlap.
    switch (error) {
    case ENOENT: return T("文件不存在");
    case EACCES:
    case EPERM: return T("没有访问权限");
    case EISDIR: return T("该路径是一个文件夹，不是文件");
    case ELOOP: return T("该路径是一个循环的符号链接");
    case ENOTDIR: return T("路径中有一级不是文件夹");
    case ENAMETOOLONG: return T("路径过长，超出了系统允许的长度");
    case ENOSPC:
    case EDQUOT: return T("磁盘空间不足");
    case EROFS: return T("所在的文件系统是只读的");
    case EFBIG: return T("文件超出了系统允许的大小");
    case kFileErrNotRegular: return T("该路径不是普通文件（而是管道、设备或套接字）");
    case kFileErrLeadsOut: return T("该路径是指向所在文件夹以外的符号链接");
    case kFileErrNotWritten: return T("数据无法写成文件的格式");
    default: break;
    }
    return T("系统错误 %1（%2）").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
}
}  // namespace

QString g_MonitorFileRefusal(const QString& path, qint64 cap)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // stat follows links, so a link is judged by its target and a loop comes back as ELOOP. The
    // kind must be known before the open below, as opening a FIFO or a device can block or have
    // effects of its own.
    if (::stat(native.constData(), &st) != 0)
        return FileErrorText(errno);
    if (S_ISDIR(st.st_mode))
        return FileErrorText(EISDIR);
    if (!S_ISREG(st.st_mode))
        return FileErrorText(kFileErrNotRegular);
    if (st.st_size > cap)
        return dlgtext::T("文件过大：%1 字节，最多 %2 字节").arg(qint64(st.st_size)).arg(cap);
    // Only an open shows whether reading is permitted. O_NONBLOCK keeps it from hanging should the
    // path have become a FIFO since the stat.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return FileErrorText(errno);
    ::close(fd);
    return {};
}

QString g_MonitorWriteRefusal(const QString& path)
{
    const tagFileFailure failure = g_LastWriteFailure();
    // Both paths are made absolute, so a relative and a full spelling of one file match. The
    // record belongs to the writing thread, so this must be asked on the thread that made the
    // write.
    if (!failure || QFileInfo(failure.path).absoluteFilePath() != QFileInfo(path).absoluteFilePath())
        return {};
    return FileErrorText(failure.error);
}

QString g_CsvChannelRefusal(const QString& cell)
{
    return dlgtext::T("第一行的“%1”不是本程序能采样的元件").arg(cell);
}

QString g_DamagedDataFileText()
{
    return dlgtext::T("文件内容不是本程序的数据文件（字段不符或数据已损坏）");
}

bool g_DataFileReadsWhole(QFile& file, const std::function<void(CArchive& ar)>& read, QString& refusal)
{
    try {
        CArchive ar(&file, CArchive::load);
        read(ar);
    } catch (const CArchiveException&) {
        refusal = g_DamagedDataFileText();
        return false;
    }
    // The archive is gone by now, so nothing it does can move the position after the rewind.
    return file.seek(0);
}

QString g_CsvRefusal(const CCsvDataManager& csv, const QString& path)
{
    using dlgtext::T;
    switch (csv.Error()) {
    // A reader without an error gets here when the caller found nothing in the file to use.
    case CCsvDataManager::emNoError: return T("文件为空");
    case CCsvDataManager::emNotText: return T("文件不是文本（不是 UTF-8 或 GBK 编码的 CSV）");
    case CCsvDataManager::emOpenQuote: return T("第 %1 行开始的引号没有结束").arg(csv.ErrorLine());
    case CCsvDataManager::emTooManyCells:
        return T("数据行过多：超过了 %1 个单元格").arg(CCsvDataManager::nMaxCells);
    case CCsvDataManager::emTooLarge:
    case CCsvDataManager::emUnreadable: break;
    }
    const QString cause = g_MonitorFileRefusal(path, CCsvDataManager::nMaxFileBytes);
    return cause.isEmpty() ? T("文件无法读取") : cause;
}

QString g_LinkText(int iface, const tagSerialInfo& link)
{
    if (iface == emInterfaceEthernet) {
        // The first part of the address is the low byte: 0x0A01A8C0 gives 192.168.1.10. The
        // unsigned copy keeps a last part above 127 from shifting in sign bits.
        const auto ip = std::uint32_t(link.nIPAddr);
        return QStringLiteral("%1.%2.%3.%4:%5").arg(ip & 0xFF).arg((ip >> 8) & 0xFF).arg((ip >> 16) & 0xFF).arg(ip >> 24).arg(link.nTcpPort);
    }
    if (iface == emInterfaceUSB)
        return QStringLiteral("USB%1").arg(link.nUSBIndex);
    return QStringLiteral("COM%1 %2").arg(link.nPort).arg(link.nBaudRate);
}

QString g_TimestampName() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")); }

bool g_IsDataPath(const QString& path) { return path.endsWith(QLatin1String("data"), Qt::CaseSensitive); }

CBackgroundSaver::CBackgroundSaver(HWND owner) : m_owner(owner) {}

CBackgroundSaver::~CBackgroundSaver()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock; otherwise the worker could test its condition, miss the notification
        // and sleep on while join waits.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CBackgroundSaver::Queue(const QString& path, std::function<bool()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.emplace_back(path, std::move(job));
        // The thread starts with the first job: most windows never save in the background.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_all();
}

void CBackgroundSaver::WaitIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A job leaves the queue before it runs, so an empty queue alone does not mean the work is
    // done. A job must not call this itself, as m_busy stays true until it returns.
    m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void CBackgroundSaver::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Waking with an empty queue can only mean stop. With stop set and three jobs left, the
        // loop runs all three before it returns.
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        // What is queued is written before the thread ends: it holds recorded points.
        if (m_jobs.empty())
            return;
        auto [path, job] = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_busy = true;
        lock.unlock();
        // Runs unlocked, so Queue does not block for the length of a save. The job must not throw:
        // an exception leaving the thread ends the program.
        const bool ok = job();
        job = nullptr;  // the snapshot goes here, not under the lock
        if (!ok) {
            // Posted before m_busy falls, so when WaitIdle returns the failures of the finished
            // jobs have already been posted.
            auto failure = std::make_unique<tagSaveFailure>();
            failure->path = path;
            PostMessage(m_owner, WM_MONITOR_DATA, 3, std::move(failure));
        }
        lock.lock();
        m_busy = false;
        if (m_jobs.empty())
            m_idle.notify_all();
    }
}
