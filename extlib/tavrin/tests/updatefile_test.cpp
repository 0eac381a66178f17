// Firmware and FPGA update files: the checks both ends make before anything is taken.
#include "extlib/tavrin/protocol.h"
#include "extlib/tavrin/updatefile.h"
#include <gtest/gtest.h>

using namespace tavrin;

TEST(UpdateFile, XmodemChecksumOfTheStandardVector)
{
    const std::uint8_t s[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The last argument is the start value; 0 here gives the XMODEM variant, which the update
    // files use for their checksum.
    EXPECT_EQ(Crc16Ccitt(s, 9, 0), 0x31C3);
}

TEST(UpdateFile, ChecksOfTypeLengthAndChecksum)
{
    // The payload is two version bytes and seven characters of text, so the given length is 9.
    const QByteArray good = MakeUpdateFile(kUpdateFirmware, 7, QByteArray("\x2c\x01payload", 9));
    // Changes one byte in a copy, so the cases do not affect each other.
    auto with = [&](int at, char value) {
        QByteArray f = good;
        f[at] = value;
        return f;
    };
    // A sub-type of 0xFF accepts any. The checksum of an empty payload is 0 and thus matches, so
    // that case can only fail on the minimum length. Two bytes, the version alone, are the
    // shortest payload accepted.
    const struct {
        const char* what;
        QByteArray file;
        std::uint8_t type;
        std::uint8_t subType;
        bool valid;
    } cases[] = {
        {"good, any sub-type", good, kUpdateFirmware, 0xFF, true},
        {"good, its sub-type", good, kUpdateFirmware, 7, true},
        {"other sub-type asked", good, kUpdateFirmware, 6, false},
        {"FPGA asked", good, kUpdateFPGA, 0xFF, false},
        {"length field one short", with(2, char(good[2] - 1)), kUpdateFirmware, 0xFF, false},
        {"checksum field", with(6, char(good[6] ^ 1)), kUpdateFirmware, 0xFF, false},
        {"payload byte", with(12, char(good[12] ^ 0x10)), kUpdateFirmware, 0xFF, false},
        {"one byte more", good + 'x', kUpdateFirmware, 0xFF, false},
        {"header only, cut", good.left(7), kUpdateFirmware, 0xFF, false},
        {"empty payload, CRC 0", QByteArray("\x01\x00\x00\x00\x00\x00\x00\x00", 8), kUpdateFirmware, 0xFF, false},
        {"one-byte payload", MakeUpdateFile(kUpdateFirmware, 7, QByteArray(1, '\x2c')), kUpdateFirmware, 0xFF, false},
        {"version only", MakeUpdateFile(kUpdateFirmware, 7, QByteArray("\x2c\x01", 2)), kUpdateFirmware, 0xFF, true},
        {"huge length field", QByteArray("\x01\x00\xff\xff\xff\xff\x00\x00", 8), kUpdateFirmware, 0xFF, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUpdateFile(c.file, c.type, c.subType), c.valid) << c.what;
    // The version is stored low byte first: 0x2C + 0x01 * 256 = 44 + 256 = 300.
    EXPECT_EQ(UpdateFileVersion(good), 300);
    // Nine bytes leave one payload byte behind the header, half a version, which gives 0.
    EXPECT_EQ(UpdateFileVersion(good.left(9)), 0);
}
