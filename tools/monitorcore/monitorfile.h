#pragma once
// Pieces of the two programs' settings files: the link record, channel records checked before
// they can reach the controller, point arrays streamed in large pieces between the file and the
// series' stores, the atomic save, the saves made on a thread of their own, the peer question of
// an imported file and the timestamped names of the export dialog.
#include "extlib/tavrin/communicater.h"
#include "platform/chart/pointstore.h"
#include "platform/core/messages.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CArchive;
class CCsvDataManager;
class QFile;
struct tagElemKind;
namespace chart {
class CChartSerieBase;
}

// Points a series may hold, and so the largest count a file may claim.
constexpr std::int32_t kMaxFilePoints = 7200000;

void g_WriteLinkFields(CArchive& ar, int iface, const tagSerialInfo& link);
void g_ReadLinkFields(CArchive& ar, int& iface, tagSerialInfo& link);
void g_WriteChannel(CArchive& ar, const tagOscilloElem& ch);
// Throws CArchiveException for a channel of no kind of the program.
tagOscilloElem g_ReadChannel(CArchive& ar, const std::vector<tagElemKind>& kinds);
// Throws for a count below 0, above the cap or beyond the bytes left.
std::int32_t g_ReadCount(CArchive& ar, std::int32_t cap, qint64 bytesPerItem);
// The count (int32) and the first `count` points of the store (x, y as doubles), written from
// the store's memory piece by piece.
void g_WritePoints(CArchive& ar, const chart::CPointStore& points, size_t count);
// Reads a count and the points into the series in large pieces, as AddPoint would take them one
// by one. Throws for a count out of range or beyond the file and for a point without a time
// (the points before it stay added). Without a series the points are only read through.
void g_ReadPointsInto(CArchive& ar, chart::CChartSerieBase* serie);
// Creates the file's folder and writes it through the atomic writer; `write` puts the fields into
// an archive on the file (a failed write throws, which leaves the old file as it was).
bool g_SaveMonitorFile(const QString& path, const std::function<void(CArchive& ar)>& write);
// A CSV export as the data library writes CSV (UTF-8 with a byte-order mark, CRLF line ends):
// the header row quoted where it needs to be, then the rows that nextRow appends as plain cells
// (numbers, ON/OFF) until it returns false, written through the atomic writer in large pieces.
bool g_WriteMonitorCsv(const QString& path, const QStringList& header, const std::function<bool(std::string& row)>& nextRow);
// The largest settings file: six series of the largest cache and the fields around them.
constexpr qint64 kMaxMonitorFileBytes = qint64(6) * kMaxFilePoints * 16 + 1024 * 1024;
// Opens a settings file for reading: a regular file of at most kMaxMonitorFileBytes; false when
// it does not exist or cannot be read.
bool g_OpenMonitorFile(const QString& path, QFile& file);
// Why a file cannot be read as a file of at most cap bytes, in words (a FIFO, a device, a link
// loop, a folder, too large, missing, no permission); empty when nothing is wrong with it as a
// file. It is only looked at: a FIFO is not opened.
QString g_MonitorFileRefusal(const QString& path, qint64 cap);
// Why the last write of the atomic writer on this thread failed, in words (the disk full, a
// read-only file system, a folder or a FIFO at the path); empty when it was not a write of path.
QString g_MonitorWriteRefusal(const QString& path);
// Why a CSV file was not read (its reader's error, or the file itself), in words.
QString g_CsvRefusal(const CCsvDataManager& csv, const QString& path);
// A header cell of a CSV that names no channel the program samples, in words.
QString g_CsvChannelRefusal(const QString& cell);
// A data file whose fields are not the program's, in words.
QString g_DamagedDataFileText();
// Reads an opened data file through once with `read` (which keeps nothing) and puts it back at
// its start; false, with the refusal in `refusal`, when it does not read to its end. An import
// that must leave what is shown as it was on a bad file asks this before it replaces anything.
bool g_DataFileReadsWhole(QFile& file, const std::function<void(CArchive& ar)>& read, QString& refusal);
// The link in words: "COM1 19200", "192.168.1.10:9016", "USB0".
QString g_LinkText(int iface, const tagSerialInfo& link);
// The export dialog's initial name: the local time as fourteen digits.
QString g_TimestampName();
// Whether a path names the binary form: its last four characters are "data" (exact case).
bool g_IsDataPath(const QString& path);

// Writes files on a thread of its own, one after the other in the order given, so that a save
// of a large recording never holds up the window. A job that fails is posted to the owner as
// WM_MONITOR_DATA (3) with a tagSaveFailure. Destruction writes what is queued, then ends.
struct tagSaveFailure : CMsgPayload {
    QString path;
};

class CBackgroundSaver {
public:
    explicit CBackgroundSaver(HWND owner);
    ~CBackgroundSaver();
    CBackgroundSaver(const CBackgroundSaver&) = delete;
    CBackgroundSaver& operator=(const CBackgroundSaver&) = delete;

    // The job writes the file at path and says whether it did; it must own what it writes.
    void Queue(const QString& path, std::function<bool()> job);
    // Returns once every job queued so far has run.
    void WaitIdle();

private:
    void Run();

    HWND m_owner;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::pair<QString, std::function<bool()>>> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;  // from the first job on
};
