#pragma once
// The controller's ports as the system block keeps them: the protocol of each serial port with
// an 18-byte parameter block per protocol, the serial format byte those blocks share, the
// Ethernet port's Modbus TCP role, the sixteen Modbus TCP slaves and the address format of each
// Modbus link table. Named accessors over the record's bytes (docs/sysblock.md gives the
// offsets); the dialogs of the ports and the simulated controller read them through here.
#include <QString>
#include <array>
#include <cstdint>

struct tagSysBlockInfo;

// The protocol of one serial port.
enum EnumPortProtocol : std::int32_t {
    emPortProgram = 0,   // COM0: the programming-port protocol; COM1, COM2: no protocol
    emPortFreePort = 1,  // free port (not on COM0)
    emPortModbus = 2,
    emPortNN = 3,  // N:N network (not on COM0)
    emPortProtocolCount
};

// The serial format byte: bits 0-2 baud-rate code, bit 3 two stop bits, bits 4-5 parity
// (bit 5 clear none; bits 5 and 4 odd; bit 5 alone even), bit 6 seven data bits, bit 7 the
// free port's start-character detection.
struct tagSerialFormat {
    enum Parity : int { emParityNone = 0, emParityOdd = 1, emParityEven = 2 };
    int baudCode = 0;  // 0 38400, 1 19200, 2 9600, 3 4800, 4 2400, 5 1200, 6 57600, 7 115200
    bool twoStopBits = false;
    int parity = emParityNone;
    bool sevenDataBits = false;
    bool startDetect = false;

    static tagSerialFormat FromByte(std::uint8_t b);
    std::uint8_t ToByte() const;
    int BaudRate() const { return BaudRateOfCode(baudCode); }
    static int BaudRateOfCode(int code);
    // The dialogs' baud lists run "1200" … "115200" (index 0-7); the codes do not.
    static int IndexOfBaudCode(int code);
    static int BaudCodeOfIndex(int index);  // code 0 for an index outside the list
    // Parity bits 4-5 of a list index (0 none, 1 odd, 2 even; anything else none) and back.
    static std::uint8_t ParityBits(int index);
    static int ParityIndex(std::uint8_t formatByte);
};

// One 18-byte protocol parameter block. Bytes 0 and 1 belong to no dialog; byte 2 is the serial
// format byte; byte 3 holds the protocol's flags, whose bits 5-7 mark a Modbus (010) or N:N
// (011) block as configured; bytes 4-17 are seven little-endian 16-bit fields.
struct tagPortParam {
    static constexpr int nSize = 18;
    static constexpr std::uint8_t nMarkMask = 0xE0, nModbusMark = 0x40, nNNMark = 0x60, nFreePortMark = 0x20;
    // The 16-bit fields by protocol.
    enum Word : int {
        nStation = 4,        // Modbus 1-247, N:N 0-31
        nMasterTimeout = 6,  // Modbus, ms
        nRetries = 8,        // Modbus (not COM0), N:N
        nRefreshMode = 10,   // N:N
        nExtraDelay = 12,    // N:N, ms
        nMaxStations = 14,   // N:N
        nStartChar = 10,     // free port
        nEndChar = 12,
        nCharTimeout = 14,   // ms
        nFrameTimeout = 16,  // ms
    };
    // Flags of byte 3.
    enum Flag : std::uint8_t {
        emModbusAscii = 0x08,
        emModbusMaster = 0x10,
        emFreeEndChar = 0x01,
        emFreeCharTimeout = 0x02,
        emFreeFrameTimeout = 0x04,
        emFreeBothBytes = 0x10,
    };

    std::array<std::uint8_t, nSize> bytes{};

    std::uint8_t Format() const { return bytes[2]; }
    void SetFormat(std::uint8_t b) { bytes[2] = b; }
    std::uint8_t Flags() const { return bytes[3]; }
    void SetFlags(std::uint8_t b) { bytes[3] = b; }
    std::uint16_t GetWord(int offset) const;
    void SetWord(int offset, std::uint16_t v);

    bool IsModbusValid() const { return (bytes[3] & nMarkMask) == nModbusMark; }
    bool IsNNValid() const { return (bytes[3] & nMarkMask) == nNNMark; }
    bool IsModbusMaster() const { return bytes[3] & emModbusMaster; }
    bool IsModbusAscii() const { return bytes[3] & emModbusAscii; }
    bool operator==(const tagPortParam&) const = default;
};

// Where the ports live in the record.
namespace sysblockports {
constexpr int nPortCount = 3;  // COM0, COM1, COM2
constexpr int nTcpSlaveCount = 16;
constexpr int nCommPort = 120;  // CommPortSetting (COM0 and COM1), 200 bytes
constexpr int nCommPortSize = 200;
constexpr int nCommPort2 = 448;  // CommPortSetting2 (COM2), 100 bytes
constexpr int nCommPort2Size = 100;
constexpr int nEthernet = 548;   // the controller's Ethernet settings, 24 bytes
constexpr int nModbusTcp = 572;  // the Modbus TCP slave block, 516 bytes
constexpr std::uint16_t nDefaultModbusTcpPort = 502;
// The controller's TCP port for the programming computer's link.
constexpr std::uint16_t nDefaultLinkTcpPort = 9016;

// Offset in the record of the port's protocol (32-bit) and of its block for a protocol
// (emPortProgram: the programming-port place, which COM1 and COM2 keep unedited); -1 outside.
int ProtocolOffset(int port);
int BlockOffset(int port, int protocol);
// The bytes of the record that belong to one port (protocol and blocks; link tables apart):
// two ranges for COM0 and COM1, one for COM2.
struct Range {
    int offset;
    int length;
};
std::array<Range, 2> PortRanges(int port);

// The port's protocol; a stored value outside 0-3 comes back as it is.
std::int32_t GetProtocol(const tagSysBlockInfo& info, int port);
void SetProtocol(tagSysBlockInfo& info, int port, std::int32_t protocol);
tagPortParam GetBlock(const tagSysBlockInfo& info, int port, int protocol);
void SetBlock(tagSysBlockInfo& info, int port, int protocol, const tagPortParam& block);

// Ethernet: the Modbus TCP role (0 master, 1 slave) and port 1, the Modbus TCP port (0 in a
// record that never had one: the Modbus port 502 is meant).
enum EnumTcpRole : int { emTcpMaster = 0, emTcpSlave = 1 };
int GetModbusTcpRole(const tagSysBlockInfo& info);
void SetModbusTcpRole(tagSysBlockInfo& info, int role);
std::uint16_t GetModbusTcpPort(const tagSysBlockInfo& info);

// The Modbus TCP slaves k = 0..15: enable word (any nonzero value is enabled), IPv4 address
// (first octet first) and TCP port. Their link tables are tagSysBlockInfo::emLinkTcp0 + k.
bool IsTcpSlaveEnabled(const tagSysBlockInfo& info, int k);
std::array<std::uint8_t, 4> GetTcpSlaveAddress(const tagSysBlockInfo& info, int k);
std::uint16_t GetTcpSlavePort(const tagSysBlockInfo& info, int k);
void SetTcpSlave(tagSysBlockInfo& info, int k, bool enabled, const std::array<std::uint8_t, 4>& address, std::uint16_t port);
// Every slave disabled at 0.0.0.0:502 with an empty link table.
void ResetTcpSlaves(tagSysBlockInfo& info);
QString AddressText(const std::array<std::uint8_t, 4>& address);
// The controller's own Ethernet settings as one line: "address 192.168.1.10 mask 255.255.255.0
// gateway 192.168.1.1 ports 502 503 modbus-tcp slave"; without the custom flag the address's last
// part is the switch's ("192.168.1.switch").
QString EthernetText(const tagSysBlockInfo& info);

// The address format a link table's slave addresses are shown and typed in: 0 hexadecimal,
// 1 decimal (the byte at offset 21 of the table's place in the record).
int GetLinkAddrFormat(const tagSysBlockInfo& info, int table);
void SetLinkAddrFormat(tagSysBlockInfo& info, int table, int format);
}  // namespace sysblockports
