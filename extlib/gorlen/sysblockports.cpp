/*
 * Maps the controller's serial and Ethernet port settings onto fixed byte offsets of the system
 * block record, which the caller passes in and which holds the state. A port number, plus a
 * protocol for parameter blocks, first becomes an offset, and the accessors then move the bytes
 * there. To change a serial port, fetch its block, edit the format byte and words in that copy,
 * then store it back. A serial port or protocol without a place reads as a default and writes
 * nothing.
 */
#include "extlib/gorlen/sysblockports.h"
#include "extlib/gorlen/sysblockinfo.h"

// ---- serial format byte -----------------------------------------------------------------------

tagSerialFormat tagSerialFormat::FromByte(std::uint8_t b)
{
    // 0x69 splits into code 1 (19200), two stop bits, even parity and seven data bits, with start
    // detection off.
    tagSerialFormat f;
    f.baudCode = b & 0x07;
    f.twoStopBits = b & 0x08;
    f.parity = ParityIndex(b);
    f.sevenDataBits = b & 0x40;
    f.startDetect = b & 0x80;
    return f;
}

std::uint8_t tagSerialFormat::ToByte() const
{
    // The mask keeps a baud code above 7 from spilling into the stop bit. Bit 4 without bit 5
    // reads as no parity, so 0x10 comes back as 0x00.
    return std::uint8_t((baudCode & 0x07) | (twoStopBits ? 0x08 : 0) | ParityBits(parity) | (sevenDataBits ? 0x40 : 0) |
                        (startDetect ? 0x80 : 0));
}

int tagSerialFormat::BaudRateOfCode(int code)
{
    static const int rates[8] = {38400, 19200, 9600, 4800, 2400, 1200, 57600, 115200};
    return code >= 0 && code < 8 ? rates[code] : 0;
}

int tagSerialFormat::IndexOfBaudCode(int code)
{
    // "1200" "2400" "4800" "9600" "19200" "38400" "57600" "115200"
    static const int index[8] = {5, 4, 3, 2, 1, 0, 6, 7};
    return code >= 0 && code < 8 ? index[code] : -1;
}

int tagSerialFormat::BaudCodeOfIndex(int index)
{
    // Holds the same numbers as IndexOfBaudCode because the mapping is its own inverse: 0 to 5 are
    // mirrored, 6 and 7 stay put. A change to one table needs the same change in the other.
    static const int code[8] = {5, 4, 3, 2, 1, 0, 6, 7};
    return index >= 0 && index < 8 ? code[index] : 0;
}

std::uint8_t tagSerialFormat::ParityBits(int index)
{
    return index == emParityOdd ? 0x30 : index == emParityEven ? 0x20 : 0x00;
}

int tagSerialFormat::ParityIndex(std::uint8_t formatByte)
{
    if (!(formatByte & 0x20))
        return emParityNone;
    return (formatByte & 0x10) ? emParityOdd : emParityEven;
}

// ---- parameter block --------------------------------------------------------------------------

std::uint16_t tagPortParam::GetWord(int offset) const
{
    // A word takes two bytes, so 16 is the last offset accepted; at 17 the high byte would lie
    // past the block.
    if (offset < 0 || offset + 1 >= nSize)
        return 0;
    return std::uint16_t(bytes[size_t(offset)] | (bytes[size_t(offset) + 1] << 8));
}

void tagPortParam::SetWord(int offset, std::uint16_t v)
{
    if (offset < 0 || offset + 1 >= nSize)
        return;
    bytes[size_t(offset)] = std::uint8_t(v);
    bytes[size_t(offset) + 1] = std::uint8_t(v >> 8);
}

// ---- the record -------------------------------------------------------------------------------

namespace sysblockports {

int ProtocolOffset(int port)
{
    switch (port) {
    case 0: return nCommPort;
    case 1: return nCommPort + 4;
    case 2: return nCommPort2 + 24;
    default: return -1;
    }
}

// Modbus on COM1 is slot 2 of the blocks that start at 200, so it sits at 200 + 2 * 18 = 236. The
// slot order differs from the protocol numbers, which is why they are translated first.
int BlockOffset(int port, int protocol)
{
    // Each port keeps its blocks in the order programming port, N:N, Modbus, free port.
    int slot;
    switch (protocol) {
    case emPortProgram: slot = 0; break;
    case emPortNN: slot = 1; break;
    case emPortModbus: slot = 2; break;
    case emPortFreePort: slot = 3; break;
    default: return -1;
    }
    const int first = port == 0 ? nCommPort + 8 : port == 1 ? nCommPort + 80 : port == 2 ? nCommPort2 + 28 : -1;
    return first < 0 ? -1 : first + slot * tagPortParam::nSize;
}

std::array<Range, 2> PortRanges(int port)
{
    // The protocols of COM0 and COM1 lie side by side ahead of both ports' blocks, so each needs
    // two pieces. COM2 has its 4 + 72 bytes in one run and leaves the second range empty.
    switch (port) {
    case 0: return {{{nCommPort, 4}, {nCommPort + 8, 72}}};
    case 1: return {{{nCommPort + 4, 4}, {nCommPort + 80, 72}}};
    case 2: return {{{nCommPort2 + 24, 76}, {0, 0}}};
    default: return {{{0, 0}, {0, 0}}};
    }
}

std::int32_t GetProtocol(const tagSysBlockInfo& info, int port)
{
    const int at = ProtocolOffset(port);
    return at < 0 ? -1 : std::int32_t(info.GetU32(at));
}

void SetProtocol(tagSysBlockInfo& info, int port, std::int32_t protocol)
{
    const int at = ProtocolOffset(port);
    if (at >= 0)
        info.SetU32(at, std::uint32_t(protocol));
}

tagPortParam GetBlock(const tagSysBlockInfo& info, int port, int protocol)
{
    tagPortParam p;
    const int at = BlockOffset(port, protocol);
    // Without a place, p keeps its zero bytes, which look the same as a stored block of zeros.
    if (at >= 0)
        for (int i = 0; i < tagPortParam::nSize; ++i)
            p.bytes[size_t(i)] = info.GetU8(at + i);
    return p;
}

void SetBlock(tagSysBlockInfo& info, int port, int protocol, const tagPortParam& block)
{
    // Overwrites all 18 bytes, including the two that belong to no dialog, so start from GetBlock
    // to keep them. The port's active protocol is set separately through SetProtocol.
    const int at = BlockOffset(port, protocol);
    if (at >= 0)
        for (int i = 0; i < tagPortParam::nSize; ++i)
            info.SetU8(at + i, block.bytes[size_t(i)]);
}

int GetModbusTcpRole(const tagSysBlockInfo& info)
{
    return info.GetU8(nEthernet + 2);
}

void SetModbusTcpRole(tagSysBlockInfo& info, int role)
{
    info.SetU8(nEthernet + 2, std::uint8_t(role));
}

std::uint16_t GetModbusTcpPort(const tagSysBlockInfo& info)
{
    return info.GetU16(nEthernet + 8);
}

bool IsTcpSlaveEnabled(const tagSysBlockInfo& info, int k)
{
    return info.GetU16(nModbusTcp + 2 + 2 * k) != 0;
}

std::array<std::uint8_t, 4> GetTcpSlaveAddress(const tagSysBlockInfo& info, int k)
{
    std::array<std::uint8_t, 4> a{};
    for (int i = 0; i < 4; ++i)
        a[size_t(i)] = info.GetU8(nModbusTcp + 34 + 4 * k + i);
    return a;
}

std::uint16_t GetTcpSlavePort(const tagSysBlockInfo& info, int k)
{
    return info.GetU16(nModbusTcp + 98 + 2 * k);
}

void SetTcpSlave(tagSysBlockInfo& info, int k, bool enabled, const std::array<std::uint8_t, 4>& address, std::uint16_t port)
{
    if (k < 0 || k >= nTcpSlaveCount)
        return;
    // Enable words, addresses and ports are three parallel arrays in the slave block. For k = 15
    // they are at 32, 94 and 128, each array ending where the next begins.
    info.SetU16(nModbusTcp + 2 + 2 * k, enabled ? 1 : 0);
    for (int i = 0; i < 4; ++i)
        info.SetU8(nModbusTcp + 34 + 4 * k + i, address[size_t(i)]);
    info.SetU16(nModbusTcp + 98 + 2 * k, port);
}

void ResetTcpSlaves(tagSysBlockInfo& info)
{
    for (int k = 0; k < nTcpSlaveCount; ++k) {
        SetTcpSlave(info, k, false, {}, nDefaultModbusTcpPort);
        // The link tables are members apart from the bytes SetTcpSlave writes, so they have to be
        // emptied on their own.
        info.m_linkTables[size_t(tagSysBlockInfo::emLinkTcp0 + k)].DeleteAll();
    }
}

QString AddressText(const std::array<std::uint8_t, 4>& a)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a[0]).arg(a[1]).arg(a[2]).arg(a[3]);
}

QString EthernetText(const tagSysBlockInfo& info)
{
    // Role 550, custom flag 551, address 552, ports 556 and 558, mask 560, gateway 564.
    const auto quad = [&](int at) {
        return std::array<std::uint8_t, 4>{info.GetU8(at), info.GetU8(at + 1), info.GetU8(at + 2), info.GetU8(at + 3)};
    };
    QString address = AddressText(quad(nEthernet + 4));
    if (info.GetU8(nEthernet + 3) == 0)
        address = address.section(QLatin1Char('.'), 0, 2) + QStringLiteral(".switch");
    // The three-string arg fills %1 to %3 in one pass, and each later arg takes the lowest marker
    // left, so the order of the calls decides where a value lands. A port stored as 0 prints as
    // its default.
    return QStringLiteral("address %1 mask %2 gateway %3 ports %4 %5 modbus-tcp %6")
        .arg(address, AddressText(quad(nEthernet + 12)), AddressText(quad(nEthernet + 16)))
        .arg(info.GetU16(nEthernet + 8) ? info.GetU16(nEthernet + 8) : nDefaultModbusTcpPort)
        .arg(info.GetU16(nEthernet + 10) ? info.GetU16(nEthernet + 10) : nDefaultLinkTcpPort)
        .arg(GetModbusTcpRole(info) ? QStringLiteral("slave") : QStringLiteral("master"));
}

int GetLinkAddrFormat(const tagSysBlockInfo& info, int table)
{
    const int at = tagSysBlockInfo::LinkTableOffset(table);
    return at < 0 ? 0 : info.GetU8(at + 21);
}

void SetLinkAddrFormat(tagSysBlockInfo& info, int table, int format)
{
    const int at = tagSysBlockInfo::LinkTableOffset(table);
    if (at >= 0)
        info.SetU8(at + 21, std::uint8_t(format));
}

}  // namespace sysblockports
