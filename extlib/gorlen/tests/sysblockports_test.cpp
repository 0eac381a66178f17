// The ports of the system block: the serial format byte, where each port's protocol and blocks
// lie, the Modbus TCP slaves and the link tables' address format.
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"
#include <gtest/gtest.h>

namespace sp = sysblockports;

// The low three bits are the baud code, bit 3 asks for two stop bits, bits 4 and 5 give the
// parity, bit 6 seven data bits and bit 7 start detection. 0x3D is code 5 (1200 baud), two stop
// bits and, with bits 4 and 5 both set, odd parity; bit 5 alone, as in 0x21, is even. Codes do not
// follow speed while the list does, so 38400 is code 0 but index 5, and the two must be converted
// into each other.
TEST(SysBlockPorts, FormatByteFieldsAndBaudListOrder)
{
    struct Case {
        std::uint8_t byte;
        int baudRate, listIndex;
        bool two;
        int parity;
        bool seven, start;
    };
    const Case cases[] = {
        {0x00, 38400, 5, false, tagSerialFormat::emParityNone, false, false},
        {0x21, 19200, 4, false, tagSerialFormat::emParityEven, false, false},
        {0x02, 9600, 3, false, tagSerialFormat::emParityNone, false, false},
        {0x3D, 1200, 0, true, tagSerialFormat::emParityOdd, false, false},
        {0x46, 57600, 6, false, tagSerialFormat::emParityNone, true, false},
        {0x87, 115200, 7, false, tagSerialFormat::emParityNone, false, true},
        {0x14, 2400, 1, false, tagSerialFormat::emParityNone, false, false},  // bit 4 alone: no parity
    };
    for (const Case& c : cases) {
        const tagSerialFormat f = tagSerialFormat::FromByte(c.byte);
        EXPECT_EQ(f.BaudRate(), c.baudRate) << int(c.byte);
        EXPECT_EQ(tagSerialFormat::IndexOfBaudCode(f.baudCode), c.listIndex) << int(c.byte);
        EXPECT_EQ(tagSerialFormat::BaudCodeOfIndex(c.listIndex), f.baudCode);
        EXPECT_EQ(f.twoStopBits, c.two);
        EXPECT_EQ(f.parity, c.parity) << int(c.byte);
        EXPECT_EQ(f.sevenDataBits, c.seven);
        EXPECT_EQ(f.startDetect, c.start);
        // Bit 4 without bit 5 reads as no parity, the same as both bits clear, so the round trip
        // to the same byte is not required of 0x14.
        if (c.byte != 0x14) {
            EXPECT_EQ(f.ToByte(), c.byte);
        }
    }
    // An index outside the list falls back to code 0, which is 38400 baud and not the 1200 baud at
    // index 0.
    EXPECT_EQ(tagSerialFormat::BaudCodeOfIndex(-1), 0);
}

TEST(SysBlockPorts, ProtocolsAndBlocksLieWhereTheRecordKeepsThem)
{
    // Protocol words and the blocks of each port, in the order program, N:N, Modbus, free port.
    EXPECT_EQ(sp::ProtocolOffset(0), 120);
    EXPECT_EQ(sp::ProtocolOffset(1), 124);
    EXPECT_EQ(sp::ProtocolOffset(2), 472);
    // Columns follow the protocol number, not the place in the record. Sorted by offset, port 0
    // has 128, 146, 164 and 182: 18 bytes a block, in the order program, free port, Modbus, N:N.
    const int blocks[3][4] = {{128, 182, 164, 146}, {200, 254, 236, 218}, {476, 530, 512, 494}};
    for (int port = 0; port < 3; ++port)
        for (int proto = 0; proto < 4; ++proto)
            EXPECT_EQ(sp::BlockOffset(port, proto), blocks[port][proto]) << port << " " << proto;
    // A port's own bytes stop short of the link tables at 272, 296 and 448.
    EXPECT_EQ(sp::PortRanges(1)[1].offset + sp::PortRanges(1)[1].length, 272);
    // The N:N block of port 2 comes last, at 530, and its 18 bytes end at 548.
    EXPECT_EQ(sp::PortRanges(2)[0].offset + sp::PortRanges(2)[0].length, 548);

    tagSysBlockInfo r;
    tagPortParam b;
    b.SetFormat(0x21);
    b.SetFlags(0x50);
    b.SetWord(tagPortParam::nStation, 17);
    // The Modbus block of port 2 starts at 512, so the format byte lands at 514 and the station
    // word at 516. The block and the protocol number at 472 are stored by separate calls.
    sp::SetBlock(r, 2, emPortModbus, b);
    sp::SetProtocol(r, 2, emPortModbus);
    EXPECT_EQ(r.GetU8(514), 0x21);
    EXPECT_EQ(r.GetU16(516), 17);
    EXPECT_EQ(r.GetU32(472), 2u);
    const tagPortParam back = sp::GetBlock(r, 2, emPortModbus);
    EXPECT_TRUE(back == b);
    EXPECT_TRUE(back.IsModbusValid() && back.IsModbusMaster() && !back.IsModbusAscii());
}

TEST(SysBlockPorts, TcpSlavesResetToDisabledLoopbackPortAndEmptyTables)
{
    tagSysBlockInfo r;
    for (int k = 0; k < 16; ++k) {
        EXPECT_FALSE(sp::IsTcpSlaveEnabled(r, k));
        EXPECT_EQ(sp::GetTcpSlavePort(r, k), 502);
    }
    sp::SetTcpSlave(r, 4, true, {192, 168, 1, 20}, 1502);
    // The link table of a TCP slave is held outside the raw bytes, so the reset below has to clear
    // it as well as the words and address.
    r.m_linkTables[tagSysBlockInfo::emLinkTcp0 + 4].Add(CMODLINKItem{});
    EXPECT_EQ(r.GetU16(582), 1);
    EXPECT_EQ(r.GetU8(622), 192);
    EXPECT_EQ(r.GetU16(678), 1502);
    EXPECT_EQ(sp::AddressText(sp::GetTcpSlaveAddress(r, 4)), QStringLiteral("192.168.1.20"));
    r.SetU16(582, 7);  // any nonzero word is enabled
    EXPECT_TRUE(sp::IsTcpSlaveEnabled(r, 4));

    sp::SetModbusTcpRole(r, sp::emTcpSlave);
    EXPECT_EQ(r.GetU8(550), 1);
    EXPECT_EQ(sp::GetModbusTcpPort(r), 0);

    sp::SetLinkAddrFormat(r, tagSysBlockInfo::emLinkCom2, 1);
    EXPECT_EQ(r.GetU8(448 + 21), 1);
    sp::ResetTcpSlaves(r);
    EXPECT_FALSE(sp::IsTcpSlaveEnabled(r, 4));
    EXPECT_EQ(sp::GetTcpSlaveAddress(r, 4), (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(sp::GetTcpSlavePort(r, 4), 502);
    EXPECT_EQ(r.m_linkTables[tagSysBlockInfo::emLinkTcp0 + 4].GetSize(), 0);
}

TEST(SysBlockPorts, EthernetSettingsAsOneLine)
{
    tagSysBlockInfo info;
    const std::uint8_t address[] = {192, 168, 1, 10}, mask[] = {255, 255, 255, 0}, gateway[] = {192, 168, 1, 1};
    for (int i = 0; i < 4; ++i) {
        info.SetU8(552 + i, address[i]);
        info.SetU8(560 + i, mask[i]);
        info.SetU8(564 + i, gateway[i]);
    }
    info.SetU16(556, 502);
    info.SetU16(558, 503);
    sp::SetModbusTcpRole(info, sp::emTcpSlave);
    // Byte 551 is not set yet, so the stored last part, 10, is not shown and the text says
    // "switch" in its place.
    EXPECT_EQ(sp::EthernetText(info),
              "address 192.168.1.switch mask 255.255.255.0 gateway 192.168.1.1 ports 502 503 modbus-tcp slave");
    info.SetU8(551, 1);  // the last part set in software
    sp::SetModbusTcpRole(info, sp::emTcpMaster);
    EXPECT_EQ(sp::EthernetText(info),
              "address 192.168.1.10 mask 255.255.255.0 gateway 192.168.1.1 ports 502 503 modbus-tcp master");
}
