#pragma once
// Firmware and FPGA update files, checked the same way by the environment before it sends one
// and by the controller when it receives one (docs/protocol.md, "Update files"):
//   u8 type (1 firmware, 2 FPGA), u8 sub-type, u32 payload length (file size - 8),
//   u16 CRC-16/XMODEM of the payload, then the payload; little-endian.
#include <QByteArray>
#include <cstdint>

namespace tavrin {

constexpr std::size_t kUpdateHeaderSize = 8;
// A payload begins with the version it brings (u16): an update without one is no update.
constexpr std::size_t kMinUpdatePayload = 2;
// A whole update file travels as one transfer.
std::size_t MaxUpdateFileSize();

enum UpdateFileType : std::uint8_t { kUpdateFirmware = 1, kUpdateFPGA = 2 };

struct UpdateHeader {
    std::uint8_t type = 0;
    std::uint8_t subType = 0;
    std::uint32_t length = 0;
    std::uint16_t crc = 0;
};

// Reads the first eight bytes; false when there are fewer.
bool ReadUpdateHeader(const QByteArray& bytes, UpdateHeader& out);
// The header alone as the controller checks it before a transfer: type as asked (sub-type as
// asked unless 0xFF) and a length from kMinUpdatePayload up to what fits a transfer.
bool IsAcceptableUpdateHeader(const UpdateHeader& h, std::uint8_t type, std::uint8_t subType = 0xFF);
// The whole file: an acceptable header, a length field equal to the file size less 8 and the
// CRC of the payload.
bool IsValidUpdateFile(const QByteArray& file, std::uint8_t type, std::uint8_t subType = 0xFF);
// The version a payload announces in its first two bytes (version x 100, little-endian); 0 when
// the payload is shorter.
std::uint16_t UpdateFileVersion(const QByteArray& file);
// Builds a file around a payload (tests and tools).
QByteArray MakeUpdateFile(std::uint8_t type, std::uint8_t subType, const QByteArray& payload);

}  // namespace tavrin
