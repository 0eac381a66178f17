#pragma once
// The byte-level pieces the download files share: little-endian writing and reading, the tagged
// sections of a body and their check sums.
#include "extlib/compiler/ucodefile.h"
#include <QMap>
#include <zlib.h>

namespace ucodewire {

// Little-endian writer.
class COut {
public:
    void U8(std::uint32_t v) { m_b.append(char(v & 0xFF)); }
    void U16(std::uint32_t v)
    {
        const char b[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
        m_b.append(b, 2);
    }
    void U32(std::uint32_t v)
    {
        const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
        m_b.append(b, 4);
    }
    void Raw(const QByteArray& b) { m_b.append(b); }
    // Room for n more bytes at once: a large image then grows without being copied.
    void Reserve(qsizetype n) { m_b.reserve(m_b.size() + n); }
    void Text(const QString& s)
    {
        QByteArray u = s.toUtf8();
        if (u.size() > 0xFFFF)
            u.truncate(0xFFFF);
        U16(std::uint32_t(u.size()));
        m_b.append(u);
    }
    void Pad4()
    {
        while (m_b.size() % 4)
            m_b.append('\0');
    }
    QByteArray& Bytes() { return m_b; }
    qsizetype Size() const { return m_b.size(); }
    // Overwrites four bytes written before (a length or a check sum known only later).
    void PatchU32(qsizetype at, std::uint32_t v)
    {
        char* p = m_b.data() + at;
        p[0] = char(v & 0xFF), p[1] = char((v >> 8) & 0xFF), p[2] = char((v >> 16) & 0xFF), p[3] = char((v >> 24) & 0xFF);
    }

private:
    QByteArray m_b;
};

// Little-endian reader over a byte range; any read past the end marks it failed and gives 0.
class CIn {
public:
    explicit CIn(const QByteArray& b) : m_p(b.constData()), m_n(b.size()) {}
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_pos == m_n; }
    qsizetype Left() const { return m_n - m_pos; }
    qsizetype Pos() const { return m_pos; }
    std::uint32_t U8() { return Take(1) ? std::uint8_t(m_p[m_pos - 1]) : 0; }
    std::uint32_t U16()
    {
        const std::uint32_t lo = U8();
        return lo | (U8() << 8);
    }
    std::uint32_t U32()
    {
        const std::uint32_t lo = U16();
        return lo | (U16() << 16);
    }
    QByteArray Raw(qsizetype n) { return Take(n) ? QByteArray(m_p + m_pos - n, n) : QByteArray(); }
    QString Text()
    {
        const qsizetype n = U16();
        return Take(n) ? QString::fromUtf8(m_p + m_pos - n, n) : QString();
    }
    void Skip4()
    {
        while (m_pos % 4 && m_pos < m_n)
            ++m_pos;
    }
    void Fail() { m_ok = false; }

private:
    bool Take(qsizetype n)
    {
        if (!m_ok || n < 0 || n > m_n - m_pos) {
            m_ok = false;
            return false;
        }
        m_pos += n;
        return true;
    }
    const char* m_p;
    qsizetype m_n;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

inline bool SetError(QString* error, const char* text)
{
    if (error)
        *error = QString::fromLatin1(text);
    return false;
}

// The bytes a section of the payload's size takes.
inline qsizetype SectionBytes(qsizetype payload)
{
    return 8 + (payload + 3) / 4 * 4;
}

inline void AppendSection(COut& out, const char* tag, const QByteArray& payload)
{
    out.Raw(QByteArray::fromRawData(tag, 4));
    out.U32(std::uint32_t(payload.size()));
    out.Raw(payload);
    out.Pad4();
}

// Splits a body into its sections; refuses a truncated section or a second one of a kind.
inline bool ReadSections(const QByteArray& body, QMap<QByteArray, QByteArray>& sections, QString* error)
{
    CIn in(body);
    while (!in.AtEnd()) {
        const QByteArray tag = in.Raw(4);
        const std::uint32_t len = in.U32();
        if (!in.Ok() || qint64(len) > in.Left())
            return SetError(error, "truncated section");
        if (sections.contains(tag))
            return SetError(error, "section given twice");
        sections.insert(tag, in.Raw(len));
        in.Skip4();
    }
    return true;
}

inline bool Need(const QMap<QByteArray, QByteArray>& sections, const char* tag, QByteArray& out, QString* error)
{
    auto it = sections.constFind(QByteArray(tag, 4));
    if (it == sections.constEnd())
        return SetError(error, "section missing");
    out = it.value();
    return true;
}

inline bool OpenBody(ucode::EnumFile kind, const QByteArray& file, std::uint32_t& model,
              QMap<QByteArray, QByteArray>& sections, QString* error)
{
    QByteArray body;
    return ucode::Unwrap(kind, file, model, body, error) && ReadSections(body, sections, error);
}

inline std::uint32_t Crc(const char* p, qsizetype n)
{
    return std::uint32_t(crc32_z(0L, reinterpret_cast<const Bytef*>(p), z_size_t(n)));
}

inline std::uint32_t Crc(const QByteArray& b)
{
    return Crc(b.constData(), b.size());
}

// zlib's packed form of bytes, and the bytes again from it: false unless the packed form gives
// exactly `size` bytes.
inline QByteArray Pack(const QByteArray& plain)
{
    uLongf n = compressBound(uLong(plain.size()));
    QByteArray out(qsizetype(n), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    out.truncate(qsizetype(n));
    return out;
}

inline bool Unpack(const QByteArray& packed, qint64 size, QByteArray& plain)
{
    plain = QByteArray(qsizetype(size), Qt::Uninitialized);
    uLongf n = uLongf(size);
    if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &n, reinterpret_cast<const Bytef*>(packed.constData()),
                   uLong(packed.size())) != Z_OK ||
        qint64(n) != size) {
        plain.clear();
        return false;
    }
    return true;
}

// A download file written in one buffer: the header's room first, the sections in place behind
// it, lengths and the header filled in once they are known. A large program's image is then
// written once, instead of into a payload, again into the body and a third time into the file,
// each time into fresh memory.
class CFileOut {
public:
    // bodyBytes: what the body is expected to take, reserved at once (0 when not known).
    CFileOut(ucode::EnumFile file, std::uint32_t model, qsizetype bodyBytes = 0)
    {
        m_out.Reserve(ucode::nHeaderSize + bodyBytes);
        m_out.Raw(ucode::Magic(file));
        m_out.U16(ucode::nFormatVersion);
        m_out.U16(ucode::nHeaderSize);
        m_out.U32(model);
        m_out.U32(0);  // body size
        m_out.U32(0);  // check sum of the body
        m_out.U32(0);
    }
    COut& Out() { return m_out; }
    void BeginSection(const char* tag)
    {
        m_out.Raw(QByteArray::fromRawData(tag, 4));
        m_section = m_out.Size();
        m_out.U32(0);
    }
    void EndSection()
    {
        m_out.PatchU32(m_section, std::uint32_t(m_out.Size() - m_section - 4));
        m_out.Pad4();
    }
    QByteArray Finish()
    {
        const qsizetype body = m_out.Size() - ucode::nHeaderSize;
        m_out.PatchU32(12, std::uint32_t(body));
        m_out.PatchU32(16, Crc(m_out.Bytes().constData() + ucode::nHeaderSize, body));
        return std::move(m_out.Bytes());
    }

private:
    COut m_out;
    qsizetype m_section = 0;
};

}  // namespace ucodewire
