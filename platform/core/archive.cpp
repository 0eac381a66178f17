/*
 * Reads and writes typed values as little-endian bytes, over either a device or a byte array in
 * memory. The typed operators, strings and counts all end in Read and Write, which check the
 * direction and turn a short transfer into an exception. The stream holds no type tags, so a
 * reader must ask for the same types in the order they were written.
 */
#include "platform/core/archive.h"
#include <QIODevice>
#include <cstring>

CArchive::CArchive(QIODevice* device, Mode mode, const QString& fileName) : m_device(device), m_mode(mode), m_fileName(fileName) {}

CArchive::CArchive(const QByteArray& data) : m_memIn(data), m_bMemIn(true), m_mode(load) {}

// Output is appended to what the array already holds; the array stays the caller's and must
// outlive the archive.
CArchive::CArchive(QByteArray* out) : m_pMemOut(out), m_mode(store) {}

CArchive::~CArchive() = default;

qint64 CArchive::BytesLeft() const
{
    if (m_bMemIn)
        return m_memIn.size() - m_memPos;
    if (m_pMemOut)
        return 0;
    // A sequential device has no usable size or position, so only the bytes it has ready now
    // count.
    if (!m_device || m_device->isSequential())
        return m_device ? m_device->bytesAvailable() : 0;
    return m_device->size() - m_device->pos();
}

void CArchive::Write(const void* data, qint64 len)
{
    if (m_mode != store)
        throw CArchiveException(CArchiveException::readOnly);
    if (m_pMemOut) {
        if (len > 0)
            m_pMemOut->append(static_cast<const char*>(data), len);
        return;
    }
    if (len > 0 && m_device->write(static_cast<const char*>(data), len) != len)
        throw CFileException(CFileException::generic, "write failed");
}

void CArchive::Read(void* data, qint64 len)
{
    if (m_mode != load)
        throw CArchiveException(CArchiveException::writeOnly);
    if (len <= 0)
        return;
    if (m_bMemIn) {
        // Tested before the copy, so a failed read leaves the position and the caller's buffer as
        // they were.
        if (len > m_memIn.size() - m_memPos)
            throw CArchiveException(CArchiveException::endOfFile, "unexpected end of archive");
        std::memcpy(data, m_memIn.constData() + m_memPos, size_t(len));
        m_memPos += len;
        return;
    }
    if (m_device->read(static_cast<char*>(data), len) != len)
        throw CArchiveException(CArchiveException::endOfFile, "unexpected end of archive");
}

QByteArray CArchive::ReadBytes(qint64 len)
{
    // A negative or oversized length is refused before any memory is allocated for it.
    if (len < 0 || len > BytesLeft())
        throw CArchiveException(CArchiveException::endOfFile, "length beyond the end of the archive");
    QByteArray b(len, Qt::Uninitialized);
    Read(b.data(), len);
    return b;
}

void CArchive::Flush() {}

CArchive& CArchive::operator<<(float v)
{
    // The bit pattern is copied, not the value converted: 1.0f becomes 0x3F800000 and is stored as
    // 00 00 80 3F.
    std::uint32_t x;
    std::memcpy(&x, &v, 4);
    return WriteLE(x);
}

CArchive& CArchive::operator<<(double v)
{
    std::uint64_t x;
    std::memcpy(&x, &v, 8);
    return WriteLE(x);
}

CArchive& CArchive::operator>>(float& v)
{
    std::uint32_t x;
    ReadLE(x);
    std::memcpy(&v, &x, 4);
    return *this;
}

CArchive& CArchive::operator>>(double& v)
{
    std::uint64_t x;
    ReadLE(x);
    std::memcpy(&v, &x, 8);
    return *this;
}

CArchive& CArchive::operator>>(bool& v)
{
    // A bool takes four bytes in the stream, matching its writer; any non-zero value reads as
    // true.
    std::int32_t x;
    ReadLE(x);
    v = x != 0;
    return *this;
}

void CArchive::WriteString(const QString& s)
{
    const quint32 n = quint32(s.size());
    *this << std::uint8_t(0xFF) << std::uint16_t(0xFFFE);
    // The top value of each width announces a wider field: 254 is stored as FE, 255 as FF FF 00,
    // and 65534 already takes the four-byte form.
    if (n < 0xFF) {
        *this << std::uint8_t(n);
    } else if (n < 0xFFFE) {
        *this << std::uint8_t(0xFF) << std::uint16_t(n);
    } else {
        *this << std::uint8_t(0xFF) << std::uint16_t(0xFFFF) << std::uint32_t(n);
    }
    // The characters in one piece: a field-by-field write costs more than the text itself.
    QByteArray raw(qsizetype(n) * 2, Qt::Uninitialized);
    char* out = raw.data();
    for (QChar c : s) {
        *out++ = char(c.unicode() & 0xFF);
        *out++ = char(c.unicode() >> 8);
    }
    Write(raw.constData(), raw.size());
}

QString CArchive::ReadString()
{
    std::uint8_t b;
    *this >> b;
    bool unicode = false;
    quint32 len = b;
    if (b == 0xFF) {
        std::uint16_t w;
        *this >> w;
        // Any other word here is the length of an 8-bit string. With the marker, 300 characters
        // read as FF FE FF, then FF 2C 01, then 600 bytes.
        if (w == 0xFFFE) {
            unicode = true;
            *this >> b;
            len = b;
            if (b == 0xFF) {
                *this >> w;
                len = w;
            }
        } else {
            len = w;
        }
        if (len == 0xFFFF) {
            std::uint32_t d;
            *this >> d;
            len = d;
        }
    }
    // Widened to 64 bits first, so doubling a large length cannot wrap.
    const quint64 bytes = quint64(len) * (unicode ? 2 : 1);
    if (len > m_limit || qint64(bytes) > BytesLeft())
        throw CArchiveException(CArchiveException::badLength, "string length beyond the archive");
    QByteArray raw = ReadBytes(qint64(bytes));
    if (!unicode)
        return QString::fromLocal8Bit(raw);
    QString out(qsizetype(len), Qt::Uninitialized);
    // Without the unsigned casts, a low byte such as E9 could sign-extend and overwrite the high
    // half of the character.
    for (quint32 i = 0; i < len; ++i)
        out[i] = QChar(char16_t(std::uint8_t(raw[2 * i]) | (std::uint8_t(raw[2 * i + 1]) << 8)));
    return out;
}

void CArchive::WriteCount(quint32 n)
{
    // 65535 itself needs the long form, FF FF FF FF 00 00, because the word FFFF is the escape.
    if (n < 0xFFFF) {
        *this << std::uint16_t(n);
    } else {
        *this << std::uint16_t(0xFFFF) << std::uint32_t(n);
    }
}

quint32 CArchive::ReadCount()
{
    std::uint16_t w;
    *this >> w;
    if (w != 0xFFFF)
        return w;
    std::uint32_t d;
    *this >> d;
    if (d > m_limit)
        throw CArchiveException(CArchiveException::badLength, "count beyond the limit");
    return d;
}
