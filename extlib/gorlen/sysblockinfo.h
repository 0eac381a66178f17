#pragma once
// The controller's system block as the project keeps it: a flat byte image of the plain-data
// region, whose offsets the configuration pages address directly, plus the embedded objects
// (CANopen network, cam channels, EtherCAT configuration, further CANopen data) as members of
// their own. One serialiser writes it into the project's system block file.
#include <QByteArray>
#include <cstdint>

class CArchive;

struct tagSysBlockInfo {
    // Region offsets of the plain-data image.
    enum Region : int {
        nRetention = 4,          // 50 bytes
        nOutputTable = 54,       // 20 bytes
        nTimes = 74,             // 12 bytes
        nFilterConst = 86,       // 6 bytes
        nFilterTimes = 92,       // 18 bytes
        nRunInput = 110,         // 4 bytes
        nAdvanced = 114,         // 6 bytes
        nCommPort = 120,         // 200 bytes; COM0 link table at 272, COM1 at 296
        nIntPriority = 320,      // 24 bytes
        nSpecModals = 344,       // 40 bytes
        nCommModals = 384,       // 32 bytes
        nMDIConfig = 416,        // 32 bytes
        nCommPort2 = 448,        // 100 bytes
        nEthernet = 548,         // 24 bytes
        nModbusTcp = 572,        // 516 bytes
        nImageSize = 1088,       // where the embedded objects begin
    };
    static constexpr std::uint16_t nFileVersion = 1;

    tagSysBlockInfo();

    QByteArray m_image;        // nImageSize bytes
    // Embedded objects, in their own stored forms until their configurations fill them in.
    QByteArray m_canopen;      // CANopen network
    QByteArray m_cams;         // electronic cam channels
    QByteArray m_ethercat;     // EtherCAT slaves, axes and axis groups
    QByteArray m_canopenMore;  // further CANopen data

    // Little-endian access to the image; out-of-range reads give 0, writes are ignored.
    std::uint8_t GetU8(int offset) const;
    std::uint16_t GetU16(int offset) const;
    std::uint32_t GetU32(int offset) const;
    void SetU8(int offset, std::uint8_t v);
    void SetU16(int offset, std::uint16_t v);
    void SetU32(int offset, std::uint32_t v);
    QByteArray GetRegion(int offset, int length) const { return m_image.mid(offset, length); }

    // Retention ranges by area (0 M, 1 S, 2 C, 3 T) and group (0, 1).
    std::uint16_t GetRetentionStart(int area, int group) const { return GetU16(6 + area * 8 + group * 4); }
    std::uint16_t GetRetentionCount(int area, int group) const { return GetU16(8 + area * 8 + group * 4); }
    void SetRetention(int area, int group, std::uint16_t start, std::uint16_t count);

    void Reset();
    // Throws CArchiveException for a malformed or oversized stored form.
    void Serialize(CArchive& ar);
    bool operator==(const tagSysBlockInfo& o) const;
};
