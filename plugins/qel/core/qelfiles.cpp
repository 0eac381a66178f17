/*
 * Turns station records, monitor samples and the tip flag into file bytes and back.
 * g_ReadStationsFile walks the bytes with a CFileCursor, checks each record before accepting it
 * and builds a separate QelStationsFile, so a refusal at any point leaves the caller's stations
 * alone. Refusals travel as QelFileError, which g_QelFileRefusal turns into text. g_AppendSamples
 * and ReadSamples must agree on one layout, written in little-endian order whatever the host.
 */
#include "plugins/qel/core/qelfiles.h"
#include "plugins/qel/core/qelstrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QtEndian>
#include <cstring>

namespace qel {

namespace {

constexpr int kSignatureBytes = 20;
// The signature, then one count byte at offset 20 and one mode byte at offset 21.
constexpr int kHeaderBytes = 22;

// Reads forward through a file; every read checks what is left, so a short file is a refusal.
class CFileCursor {
public:
    explicit CFileCursor(const QByteArray& b) : m_b(b) {}
    qsizetype Left() const { return m_b.size() - m_pos; }
    // Gives the next n bytes and moves past them, or null without moving. Comparing n with what is
    // left, not adding it to the position, means a huge n cannot overflow.
    const char* Take(qsizetype n)
    {
        if (n < 0 || Left() < n)
            return nullptr;
        const char* p = m_b.constData() + m_pos;
        m_pos += n;
        return p;
    }

private:
    // Only a reference: the array must outlive the cursor and stay unchanged while pointers from
    // Take are in use.
    const QByteArray& m_b;
    qsizetype m_pos = 0;
};

std::optional<QVector<TESTDATA>> ReadSamples(CFileCursor& c, QelFileError& error)
{
    const char* p = c.Take(2);
    if (!p) {
        error = QelFileError::Truncated;
        return std::nullopt;
    }
    quint32 count = qFromLittleEndian<quint16>(p);
    // 0xFFFF is no count but the mark that a 32-bit count follows.
    if (count == 0xFFFF) {
        if (!(p = c.Take(4))) {
            error = QelFileError::Truncated;
            return std::nullopt;
        }
        count = qFromLittleEndian<quint32>(p);
    }
    // Checked before anything is allocated: the count comes from the file.
    if (quint64(count) * kSampleBytes > quint64(c.Left())) {
        // The product is formed in 64 bits: 100000000 samples of 44 bytes make 4400000000, which
        // would wrap in 32 bits and slip under the limit.
        error = QelFileError::BadSampleCount;
        return std::nullopt;
    }
    QVector<TESTDATA> out;
    out.reserve(qsizetype(count));
    for (quint32 i = 0; i < count; ++i) {
        // Cannot be null here, as the size check covered all the samples.
        p = c.Take(kSampleBytes);
        TESTDATA s;
        quint64 bits = qFromLittleEndian<quint64>(p);
        // The time passes through an integer so that its byte order can be converted; memcpy then
        // moves the bits unaltered.
        std::memcpy(&s.dTime, &bits, sizeof bits);
        s.nInvalid = qFromLittleEndian<qint32>(p + 8);
        // Layout of the 44 bytes: time at 0, nInvalid at 8, eight pv words from 12, eight mv words
        // from 28. Index 2 is thus read at 16 and 32.
        for (int k = 0; k < 8; ++k) {
            s.pv[k] = qFromLittleEndian<qint16>(p + 12 + 2 * k);
            s.mv[k] = qFromLittleEndian<qint16>(p + 28 + 2 * k);
        }
        out.push_back(s);
    }
    return out;
}

QelFileError CheckType(const char* record)
{
    // The module type is the first 16-bit word of a record, so it can be tested before the record
    // is taken over.
    const qint16 type = qFromLittleEndian<qint16>(record);
    return type == 4 || type == 8 ? QelFileError::None : QelFileError::BadType;
}

}  // namespace

bool g_IsValidStation(QelMode mode, int station)
{
    switch (mode) {
    case QelMode::Modbus: return station >= 1 && station <= 9;
    case QelMode::NN: return station >= 1 && station <= 7;
    case QelMode::Extension: return station >= 0 && station <= 7;
    }
    // Reached only by a mode value outside the enumeration, which a cast from an integer can
    // produce.
    return false;
}

QByteArray g_StationsFileSignature()
{
    // "Qel温控器配置数据" in GBK.
    static const char text[] = "Qel\xCE\xC2\xBF\xD8\xC6\xF7\xC5\xE4\xD6\xC3\xCA\xFD\xBE\xDD";
    QByteArray sig(text, int(sizeof text - 1));
    // The text has 17 bytes, so three zeros follow. The reader relies on there being at least one,
    // since it cuts the signature at the first zero.
    sig.append(kSignatureBytes - sig.size(), '\0');
    return sig;
}

void g_AppendSamples(QByteArray& out, const QVector<TESTDATA>& samples)
{
    char buf[kSampleBytes];
    const quint64 count = quint64(samples.size());
    // 65534 samples still take the 2-byte form; 65535 needs the 6-byte one, because as a short
    // count it would be read as the mark.
    if (count < 0xFFFF) {
        qToLittleEndian<quint16>(quint16(count), buf);
        out.append(buf, 2);
    } else {
        qToLittleEndian<quint16>(0xFFFF, buf);
        qToLittleEndian<quint32>(quint32(count), buf + 2);
        out.append(buf, 6);
    }
    for (const TESTDATA& s : samples) {
        quint64 bits;
        std::memcpy(&bits, &s.dTime, sizeof bits);
        qToLittleEndian<quint64>(bits, buf);
        qToLittleEndian<qint32>(s.nInvalid, buf + 8);
        for (int k = 0; k < 8; ++k) {
            qToLittleEndian<qint16>(s.pv[k], buf + 12 + 2 * k);
            qToLittleEndian<qint16>(s.mv[k], buf + 28 + 2 * k);
        }
        out.append(buf, kSampleBytes);
    }
}

QByteArray g_WriteStationsFile(QelMode mode, const QVector<const CVarnConfigData*>& stations)
{
    QByteArray out = g_StationsFileSignature();
    // A placeholder: null entries are skipped below, so the count is known only after the loop and
    // is patched in then.
    out.append(char(0));
    out.append(char(int(mode)));
    int count = 0;
    for (const CVarnConfigData* s : stations) {
        // Stations past the 127th are left out without notice. The count is read back as a signed
        // byte, and 127 is the most that holds.
        if (!s || count == kMaxStations)
            continue;
        out.append(s->PersistentBytes());
        g_AppendSamples(out, s->samples);
        ++count;
    }
    out[kSignatureBytes] = char(count);
    return out;
}

std::optional<QelStationsFile> g_ReadStationsFile(const QByteArray& bytes, QelFileError* error)
{
    QelFileError dummy;
    // A caller may pass no error pointer; the code below can then still write to err.
    QelFileError& err = error ? *error : dummy;
    err = QelFileError::None;
    auto fail = [&](QelFileError e) {
        err = e;
        return std::nullopt;
    };
    // The signature is the text up to the first zero byte of the 20-byte field.
    const QByteArray field = bytes.left(kSignatureBytes);
    const QByteArray sig = g_StationsFileSignature();
    // Tested before the length, so a short file of another kind is reported as foreign, not as
    // truncated. Bytes after the first zero of the field are not compared.
    if (field.left(field.indexOf('\0') < 0 ? field.size() : field.indexOf('\0')) != sig.left(sig.indexOf('\0')))
        return fail(QelFileError::NotStationsFile);
    if (bytes.size() < kHeaderBytes)
        return fail(QelFileError::Truncated);
    // Read as signed, so a count byte of 0x80 becomes -128 and is refused as BadCount.
    const int count = qint8(bytes[kSignatureBytes]);
    const int mode = quint8(bytes[kSignatureBytes + 1]);
    if (count < 0)
        return fail(QelFileError::BadCount);
    if (mode > 2)
        return fail(QelFileError::BadMode);
    QelStationsFile file;
    file.mode = QelMode(mode);
    CFileCursor c(bytes);
    c.Take(kHeaderBytes);
    QSet<int> seen;
    for (int i = 0; i < count; ++i) {
        const char* rec = c.Take(kRecordBytes);
        if (!rec)
            return fail(QelFileError::Truncated);
        if (CheckType(rec) != QelFileError::None)
            return fail(QelFileError::BadType);
        CVarnConfigData st;
        st.SetPersistentBytes(rec);
        if (!g_IsValidStation(file.mode, st.nStation))
            return fail(QelFileError::BadStation);
        if (seen.contains(st.nStation))
            return fail(QelFileError::DuplicateStation);
        seen.insert(st.nStation);
        auto samples = ReadSamples(c, err);
        // ReadSamples has already stored its reason in err, so fail is not used here.
        if (!samples)
            return std::nullopt;
        st.samples = std::move(*samples);
        file.stations.push_back(std::move(st));
    }
    // The count must account for the whole file. A count of 0 is accepted when nothing follows the
    // header.
    if (c.Left() != 0)
        return fail(QelFileError::TrailingBytes);
    return file;
}

QByteArray g_WriteStationFile(const CVarnConfigData& station)
{
    return station.PersistentBytes();
}

QelFileError g_ReadStationFile(const QByteArray& bytes, CVarnConfigData& station)
{
    // Size and type are checked before the station is touched; the size must match exactly, as
    // this file has neither header nor samples.
    if (bytes.size() < kRecordBytes)
        return QelFileError::Truncated;
    if (bytes.size() > kRecordBytes)
        return QelFileError::TrailingBytes;
    if (CheckType(bytes.constData()) != QelFileError::None)
        return QelFileError::BadType;
    // SetPersistentBytes also overwrites the station number, so it is saved first and put back
    // afterwards.
    const std::int16_t own = station.nStation;
    station.SetPersistentBytes(bytes.constData());
    station.nStation = own;
    return QelFileError::None;
}

QByteArray g_WriteTipFlag(bool show)
{
    char buf[4];
    qToLittleEndian<qint32>(show ? 1 : 0, buf);
    return QByteArray(buf, 4);
}

std::optional<bool> g_ReadTipFlag(const QByteArray& bytes)
{
    // Bytes after the first four are ignored, and any nonzero value means true.
    if (bytes.size() < 4)
        return std::nullopt;
    return qFromLittleEndian<qint32>(bytes.constData()) != 0;
}

QString g_TipFlagPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(QStringLiteral("QelDll.ini"));
}

bool g_LoadTipFlag()
{
    QFile in(g_TipFlagPath());
    return in.open(QIODevice::ReadOnly) ? g_ReadTipFlag(in.read(4)).value_or(true) : true;
}

bool g_SaveTipFlag(bool show)
{
    const QString path = g_TipFlagPath();
    // The per-user folder does not exist before the first setting is kept there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile out(path);
    // QSaveFile replaces the old file only at commit. If opening or writing fails, commit is not
    // reached and the earlier flag survives.
    return out.open(QIODevice::WriteOnly) && out.write(g_WriteTipFlag(show)) == 4 && out.commit();
}

QString g_QelFileRefusal(QelFileError error, const QByteArray& bytes)
{
    // An offset past the end yields 0, so short files can be described too. The byte is shown
    // unsigned: a count refused as -128 appears as 128.
    const auto byte = [&bytes](int at) { return QString::number(at < bytes.size() ? quint8(bytes[at]) : 0); };
    QString why;
    switch (error) {
    case QelFileError::None:
    // These two return their text directly; all the other reasons are inserted into the common
    // sentence 57912.
    case QelFileError::NotStationsFile: return g_QelString(57734);
    case QelFileError::Truncated: why = g_QelString(57913); break;
    case QelFileError::TrailingBytes: why = g_QelString(57914); break;
    case QelFileError::BadCount: why = g_QelString(57915).arg(byte(kSignatureBytes)); break;
    case QelFileError::BadMode: why = g_QelString(57916).arg(byte(kSignatureBytes + 1)); break;
    case QelFileError::BadType: why = g_QelString(57917); break;
    case QelFileError::BadStation: why = g_QelString(57918); break;
    case QelFileError::DuplicateStation: why = g_QelString(57919); break;
    case QelFileError::BadSampleCount: why = g_QelString(57920); break;
    }
    return g_QelString(57912).arg(why);
}

}  // namespace qel
