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

inline std::uint32_t Crc(const QByteArray& b)
{
    return std::uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(b.constData()), uInt(b.size())));
}

}  // namespace ucodewire
