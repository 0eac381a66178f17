#pragma once
// The files of the temperature-module configuration: one station (".cfg", a bare 648-byte
// record), all stations (".cfgs": signature, count, mode, then each record with its monitor
// samples) and the 4-byte show-tip flag file. Readers take bytes and give a record or a refusal;
// nothing is changed until a whole file has been read and checked.
#include "plugins/qel/core/qelrecord.h"
#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

namespace qel {

enum class QelMode : int { Modbus = 0, NN = 1, Extension = 2 };

// A station number that the mode can address. MODBUS station 0 would be a broadcast.
bool g_IsValidStation(QelMode mode, int station);
inline constexpr int kMaxStations = 127;
// The largest ".cfgs" file read: the stations with generous room for their monitor samples.
inline constexpr qint64 kMaxStationsFileBytes = 256ll * 1024 * 1024;

enum class QelFileError {
    None,
    NotStationsFile,   // another signature (the text 57734)
    Truncated,         // ends inside a header, record or sample array
    TrailingBytes,     // bytes left after the last station
    BadCount,          // negative station count
    BadMode,           // mode byte not 0-2
    BadType,           // module type not 4 or 8
    BadStation,        // station number the mode cannot address
    DuplicateStation,  // two records of one station
    BadSampleCount,    // more samples than the file holds
};

struct QelStationsFile {
    QelMode mode = QelMode::Modbus;
    QVector<CVarnConfigData> stations;  // empty: the file keeps the current stations
};

// ".cfgs"
QByteArray g_WriteStationsFile(QelMode mode, const QVector<const CVarnConfigData*>& stations);
std::optional<QelStationsFile> g_ReadStationsFile(const QByteArray& bytes, QelFileError* error = nullptr);

// ".cfg": the station keeps its own number; a refused file leaves it unchanged.
QByteArray g_WriteStationFile(const CVarnConfigData& station);
QelFileError g_ReadStationFile(const QByteArray& bytes, CVarnConfigData& station);
// The text of a refused ".cfgs" or ".cfg": 57734 for another signature, else why the file cannot
// be taken (its count byte, its mode byte, ...) and that the configuration stays as it is.
QString g_QelFileRefusal(QelFileError error, const QByteArray& bytes);

// Monitor samples: a 16-bit count (0xFFFF and a 32-bit count from 65535 on) and 44-byte records.
void g_AppendSamples(QByteArray& out, const QVector<TESTDATA>& samples);

// The show-tip flag file: a little-endian 32-bit integer. A missing or short file gives nullopt.
QByteArray g_WriteTipFlag(bool show);
std::optional<bool> g_ReadTipFlag(const QByteArray& bytes);
QString g_TipFlagPath();  // in the per-user configuration folder
// The stored flag (true when there is none) and its atomic save, which makes the folder first;
// false when the file could not be written.
bool g_LoadTipFlag();
bool g_SaveTipFlag(bool show);

// The signature of a ".cfgs" (GBK text padded with zero bytes to 20 bytes).
QByteArray g_StationsFileSignature();

}  // namespace qel
