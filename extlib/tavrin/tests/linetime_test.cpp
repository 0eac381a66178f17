#include "extlib/tavrin/commengine.h"
#include "extlib/tavrin/protocol.h"
#include "extlib/tavrin/records.h"
#include <gtest/gtest.h>

using namespace tavrin;

namespace {
tagSerialInfo Line(int baud, int dataBits, int parity, int stopBits)
{
    tagSerialInfo c;
    c.nBaudRate = baud;
    c.nDataBits = dataBits;
    c.nParity = parity;
    c.nStopBits = stopBits;
    return c;
}

std::size_t WatchSetFrameSize(std::size_t elems)
{
    PayloadWriter w;
    EncodeElemList(w, std::vector<WireElem>(elems));
    Frame f;
    f.cmd = kCmdWatchSet;
    f.payload = w.Take();
    return EncodeFrame(f).size();
}
}  // namespace

TEST(LineTime, FollowsTheFramingAndTheBaudRate)
{
    struct Case {
        EnumInterfaceType iface;
        tagSerialInfo line;
        std::size_t bytes;
        int ms;
    } const cases[] = {
        {emInterfaceSerial, Line(115200, 8, 0, 1), 11520, 1000},  // 10 bits a byte
        {emInterfaceSerial, Line(9600, 8, 0, 1), 960, 1000},
        {emInterfaceSerial, Line(9600, 8, 2, 1), 960, 1100},  // parity bit
        {emInterfaceSerial, Line(9600, 7, 1, 2), 960, 1100},  // 7 data bits, parity, 2 stop bits
        {emInterfaceSerial, Line(19200, 8, 0, 2), 1, 1},      // rounded up to a whole millisecond
        {emInterfaceSerial, Line(115200, 8, 0, 1), 0, 0},
        {emInterfaceEthernet, Line(9600, 8, 0, 1), 100000, 0},
        {emInterfaceUSB, Line(9600, 8, 0, 1), 100000, 0},
        {emInterfaceSerial, Line(0, 8, 0, 1), 100000, 0},  // no rate: nothing to add
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineTimeMs(c.bytes, LineRateOf(c.iface, c.line)), c.ms)
            << c.iface << " " << c.line.nBaudRate << " " << c.bytes;
}

// The request that used to time out: a full watch list needs 2.5 s of line time at 115 200
// baud, more than the fixed 2 s wait it once had.
TEST(LineTime, FullWatchRegistrationAtTheFastestCommonRate)
{
    const std::size_t frame = WatchSetFrameSize(kMaxWatchElems);
    EXPECT_EQ(frame, kHeaderSize + 2 + kMaxWatchElems * kWireElemSize + kCrcSize);
    const int ms = LineTimeMs(frame, LineRateOf(emInterfaceSerial, Line(115200, 8, 0, 1)));
    EXPECT_EQ(ms, 2491);
    // The same list at 9600 baud needs half a minute on the line.
    EXPECT_EQ(LineTimeMs(frame, LineRateOf(emInterfaceSerial, Line(9600, 8, 0, 1))), 29888);
}

// Framing of a transfer block and its answer: a block's request header, CRC and index, and the
// answer's header and CRC.
TEST(LineTime, TransferBlocksLeaveMostOfTheLineToTheFile)
{
    const std::size_t framing = 2 * (kHeaderSize + kCrcSize) + 4;
    EXPECT_GE(static_cast<double>(kBlockSize) / static_cast<double>(kBlockSize + framing), 0.9);
}
