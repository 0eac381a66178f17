/*
 * Builds and checks update files, which are a short header followed by a payload whose first two
 * bytes are the version. The header holds type, sub-type, payload length and checksum, with the
 * numbers stored low byte first. The checks go from cheap to costly: the header is read, its
 * fields are judged, then the real size is compared and last the checksum is computed.
 */
#include "extlib/tavrin/updatefile.h"
#include "extlib/tavrin/protocol.h"

namespace tavrin {

namespace {
std::uint16_t PayloadCrc(const QByteArray& file)
{
    // The file must hold at least the header, or the unsigned subtraction below wraps to a huge
    // length.
    return Crc16Ccitt(reinterpret_cast<const std::uint8_t*>(file.constData()) + kUpdateHeaderSize,
                      static_cast<std::size_t>(file.size()) - kUpdateHeaderSize, 0);
}
}

std::size_t MaxUpdateFileSize() { return kMaxTransferSize; }

bool ReadUpdateHeader(const QByteArray& bytes, UpdateHeader& out)
{
    if (bytes.size() < static_cast<qsizetype>(kUpdateHeaderSize))
        return false;
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    out.type = b[0];
    out.subType = b[1];
    out.length = static_cast<std::uint32_t>(b[2]) | static_cast<std::uint32_t>(b[3]) << 8 |
                 static_cast<std::uint32_t>(b[4]) << 16 | static_cast<std::uint32_t>(b[5]) << 24;
    out.crc = static_cast<std::uint16_t>(b[6] | b[7] << 8);
    return true;
}

bool IsAcceptableUpdateHeader(const UpdateHeader& h, std::uint8_t type, std::uint8_t subType)
{
    // The header size is taken from the limit, not added to the length, so a length of 0xFFFFFFFF
    // cannot wrap round and pass.
    return h.type == type && (subType == 0xFF || h.subType == subType) && h.length >= kMinUpdatePayload &&
           h.length <= MaxUpdateFileSize() - kUpdateHeaderSize;
}

bool IsValidUpdateFile(const QByteArray& file, std::uint8_t type, std::uint8_t subType)
{
    UpdateHeader h;
    return ReadUpdateHeader(file, h) && IsAcceptableUpdateHeader(h, type, subType) &&
           static_cast<std::uint64_t>(h.length) + kUpdateHeaderSize == static_cast<std::uint64_t>(file.size()) &&
           h.crc == PayloadCrc(file);
}

std::uint16_t UpdateFileVersion(const QByteArray& file)
{
    if (file.size() < static_cast<qsizetype>(kUpdateHeaderSize + 2))
        return 0;
    const auto* b = reinterpret_cast<const std::uint8_t*>(file.constData()) + kUpdateHeaderSize;
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

QByteArray MakeUpdateFile(std::uint8_t type, std::uint8_t subType, const QByteArray& payload)
{
    QByteArray f(static_cast<qsizetype>(kUpdateHeaderSize), '\0');
    f[0] = static_cast<char>(type);
    f[1] = static_cast<char>(subType);
    const auto n = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i)
        f[2 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    f += payload;
    // The checksum covers the payload only, so it can be filled into the header afterwards without
    // changing itself.
    const std::uint16_t crc = PayloadCrc(f);
    f[6] = static_cast<char>(crc & 0xFF);
    f[7] = static_cast<char>(crc >> 8);
    return f;
}

}  // namespace tavrin
