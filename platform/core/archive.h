#pragma once
// Binary archive compatible with the classic document archive primitives: little-endian
// integers and doubles, strings as FF FE FF + length + UTF-16LE, object counts as u16 or
// FFFF + u32. Reading past the end or reading an impossible length throws CArchiveException.
#include "platform/core/wintypes.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>

class QIODevice;

class CArchiveException : public std::runtime_error {
public:
    enum Cause { none = 0, genericException = 1, readOnly = 2, endOfFile = 3, writeOnly = 4, badIndex = 5,
                 badClass = 6, badSchema = 7, badLength = 100 };
    explicit CArchiveException(int cause, const char* what = "archive error") : std::runtime_error(what), m_cause(cause) {}
    int m_cause;
};

// Raised by readers for a file written by a newer version (cause 2, as the framework's
// file exception "newer version" cause the callers test for).
class CFileException : public std::runtime_error {
public:
    enum Cause { none = 0, generic = 1, fileNotFound = 2, badPath = 3, accessDenied = 5, endOfFile = 14 };
    explicit CFileException(int cause, const char* what = "file error") : std::runtime_error(what), m_cause(cause) {}
    int m_cause;
};

class CArchive {
public:
    enum Mode { load = 1, store = 0 };
    // Works on a device that is open in the matching mode; the archive does not own it.
    CArchive(QIODevice* device, Mode mode, const QString& fileName = {});
    // Reads from / writes to a byte array.
    explicit CArchive(const QByteArray& data);
    explicit CArchive(QByteArray* out);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    QString GetFileName() const { return m_fileName; }
    void SetFileName(const QString& name) { m_fileName = name; }
    // Bytes left to read (for length checks before allocating).
    qint64 BytesLeft() const;
    // Largest count or string length a reader accepts (guards allocations on bad input).
    void SetLimit(quint32 limit) { m_limit = limit; }
    quint32 Limit() const { return m_limit; }

    void Write(const void* data, qint64 len);
    void Read(void* data, qint64 len);
    QByteArray ReadBytes(qint64 len);
    void Flush();

    CArchive& operator<<(std::uint8_t v) { return WriteLE(v); }
    CArchive& operator<<(std::int8_t v) { return WriteLE(v); }
    CArchive& operator<<(std::uint16_t v) { return WriteLE(v); }
    CArchive& operator<<(std::int16_t v) { return WriteLE(v); }
    CArchive& operator<<(std::uint32_t v) { return WriteLE(v); }
    CArchive& operator<<(std::int32_t v) { return WriteLE(v); }
    CArchive& operator<<(std::uint64_t v) { return WriteLE(v); }
    CArchive& operator<<(std::int64_t v) { return WriteLE(v); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(bool v) { return WriteLE(std::int32_t(v ? 1 : 0)); }
    CArchive& operator<<(const QString& s) { WriteString(s); return *this; }

    CArchive& operator>>(std::uint8_t& v) { return ReadLE(v); }
    CArchive& operator>>(std::int8_t& v) { return ReadLE(v); }
    CArchive& operator>>(std::uint16_t& v) { return ReadLE(v); }
    CArchive& operator>>(std::int16_t& v) { return ReadLE(v); }
    CArchive& operator>>(std::uint32_t& v) { return ReadLE(v); }
    CArchive& operator>>(std::int32_t& v) { return ReadLE(v); }
    CArchive& operator>>(std::uint64_t& v) { return ReadLE(v); }
    CArchive& operator>>(std::int64_t& v) { return ReadLE(v); }
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(bool& v);
    CArchive& operator>>(QString& s) { s = ReadString(); return *this; }

    // CString form: FF FE FF, then length (u8, or FF + u16, or FF FF + u32), then UTF-16LE.
    void WriteString(const QString& s);
    QString ReadString();
    // Object count: u16, or FFFF + u32.
    void WriteCount(quint32 n);
    quint32 ReadCount();

private:
    template <typename T> CArchive& WriteLE(T v)
    {
        unsigned char b[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            b[i] = static_cast<unsigned char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
        Write(b, sizeof(T));
        return *this;
    }
    template <typename T> CArchive& ReadLE(T& v)
    {
        unsigned char b[sizeof(T)];
        Read(b, sizeof(T));
        std::uint64_t x = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            x |= std::uint64_t(b[i]) << (8 * i);
        v = static_cast<T>(x);
        return *this;
    }

    // A device, or a byte array read or appended to directly (no device calls per field).
    QIODevice* m_device = nullptr;
    QByteArray m_memIn;
    QByteArray* m_pMemOut = nullptr;
    qint64 m_memPos = 0;
    bool m_bMemIn = false;
    Mode m_mode;
    QString m_fileName;
    quint32 m_limit = 64u * 1024u * 1024u;
};
