#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/archive.h"

namespace {
constexpr quint32 kMaxObjectBytes = 16u * 1024u * 1024u;

QByteArray ReadBlock(CArchive& ar)
{
    quint32 n;
    ar >> n;
    if (n > kMaxObjectBytes || qint64(n) > ar.BytesLeft())
        throw CArchiveException(CArchiveException::badLength, "bad system block object");
    return ar.ReadBytes(n);
}

void WriteBlock(CArchive& ar, const QByteArray& b)
{
    ar << quint32(b.size());
    ar.Write(b.constData(), b.size());
}
}

tagSysBlockInfo::tagSysBlockInfo() { Reset(); }

void tagSysBlockInfo::Reset()
{
    m_image = QByteArray(nImageSize, 0);
    m_canopen.clear();
    m_cams.clear();
    m_ethercat.clear();
    m_canopenMore.clear();
}

std::uint8_t tagSysBlockInfo::GetU8(int offset) const
{
    return offset >= 0 && offset < m_image.size() ? std::uint8_t(m_image[offset]) : 0;
}

std::uint16_t tagSysBlockInfo::GetU16(int offset) const { return std::uint16_t(GetU8(offset) | (GetU8(offset + 1) << 8)); }

std::uint32_t tagSysBlockInfo::GetU32(int offset) const { return GetU16(offset) | (std::uint32_t(GetU16(offset + 2)) << 16); }

void tagSysBlockInfo::SetU8(int offset, std::uint8_t v)
{
    if (offset >= 0 && offset < m_image.size())
        m_image[offset] = char(v);
}

void tagSysBlockInfo::SetU16(int offset, std::uint16_t v)
{
    if (offset < 0 || offset + 1 >= m_image.size())
        return;
    SetU8(offset, std::uint8_t(v));
    SetU8(offset + 1, std::uint8_t(v >> 8));
}

void tagSysBlockInfo::SetU32(int offset, std::uint32_t v)
{
    if (offset < 0 || offset + 3 >= m_image.size())
        return;
    SetU16(offset, std::uint16_t(v));
    SetU16(offset + 2, std::uint16_t(v >> 16));
}

void tagSysBlockInfo::SetRetention(int area, int group, std::uint16_t start, std::uint16_t count)
{
    SetU16(6 + area * 8 + group * 4, start);
    SetU16(8 + area * 8 + group * 4, count);
}

void tagSysBlockInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << nFileVersion;
        WriteBlock(ar, m_image);
        WriteBlock(ar, m_canopen);
        WriteBlock(ar, m_cams);
        WriteBlock(ar, m_ethercat);
        WriteBlock(ar, m_canopenMore);
        return;
    }
    std::uint16_t version;
    ar >> version;
    if (version > nFileVersion)
        throw CFileException(2, "system block of a newer version");
    QByteArray image = ReadBlock(ar);
    if (image.size() != nImageSize)
        throw CArchiveException(CArchiveException::badLength, "bad system block image");
    QByteArray a = ReadBlock(ar), b = ReadBlock(ar), c = ReadBlock(ar), d = ReadBlock(ar);
    m_image = image;
    m_canopen = a;
    m_cams = b;
    m_ethercat = c;
    m_canopenMore = d;
}

bool tagSysBlockInfo::operator==(const tagSysBlockInfo& o) const
{
    return m_image == o.m_image && m_canopen == o.m_canopen && m_cams == o.m_cams && m_ethercat == o.m_ethercat &&
           m_canopenMore == o.m_canopenMore;
}
