#pragma once
// Modbus on the wire without a library between: the lengths of requests and answers by their
// function code, the checks a request passes before any element is looked at, the controller's
// answer to a request, the RTU frames of a serial byte stream and the pacing of a serial line.
// Everything here is a pure function of its input or a small state machine fed by the caller,
// so the slave loop, the masters and the GPRS terminal share one framing.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class CNxMemory;

namespace nxmodbus {

using Bytes = std::vector<std::uint8_t>;

constexpr int kMaxPdu = 253;                  // function code and data
constexpr int kMaxRtuFrame = 1 + kMaxPdu + 2;  // station, PDU, CRC
constexpr int kMaxTcpFrame = 7 + kMaxPdu;      // MBAP header, PDU
constexpr int kIllegalFunction = 1;
constexpr int kIllegalAddress = 2;
constexpr int kIllegalValue = 3;
constexpr int kDeviceFailure = 4;

std::uint16_t Crc16(const std::uint8_t* p, std::size_t n);
inline std::uint16_t Be16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] << 8 | p[1]);
}
void PutBe16(Bytes& out, unsigned v);

// The whole length of a request PDU (function code included) from its first n bytes: 0 while
// more bytes must come to tell it, -1 when the function code does not tell it (the frame then
// ends with the line's silence).
int RequestPduLength(const std::uint8_t* pdu, std::size_t n);
// The same for an answer PDU (exception answers included).
int AnswerPduLength(const std::uint8_t* pdu, std::size_t n);

// The exception a request earns before any element is looked at: 1 for a function the
// controller does not serve, 3 for a count or byte count out of the function's range or a
// malformed value; 0 when it passes.
int CheckRequest(const std::uint8_t* pdu, std::size_t n);
Bytes Exception(int function, int code);

// The controller's answer to a request that passed CheckRequest, reading and writing the
// element memory through the address map (docs/modbus.md); exception 2 for addresses outside
// an area.
Bytes Answer(CNxMemory& memory, const std::uint8_t* pdu, std::size_t n);

// Bits a character takes on a serial line (start, data, parity, stop).
inline int CharBits(char parity, int stopBits)
{
    return 1 + 8 + (parity == 'N' ? 0 : 1) + stopBits;
}
inline std::int64_t CharUs(int baud, int charBits)
{
    return baud > 0 ? (std::int64_t(charBits) * 1000000 + baud - 1) / baud : 0;
}

// One RTU frame taken off a line.
struct RtuFrame {
    int station = 0;
    Bytes pdu;
    std::int64_t firstUs = 0;  // when its first byte was read
    int wireBytes = 0;         // station, PDU and CRC
};

// Cuts a serial byte stream into RTU requests: the frame's length from its function code,
// frames that fail their CRC and answers of other stations skipped, a frame whose function
// does not tell its length ended by the line's silence, a frame cut short dropped after it.
class CRtuReceiver {
public:
    explicit CRtuReceiver(std::int64_t silenceUs) : m_silenceUs(silenceUs) {}
    void Feed(const std::uint8_t* p, std::size_t n, std::int64_t nowUs);
    // The next whole request, if one is there.
    bool Next(std::int64_t nowUs, RtuFrame& frame);
    // When the line's silence will end what is held (for a poll's time-out); -1: nothing held.
    std::int64_t DeadlineUs() const;
    void Clear();
    // Frames read whole and left (CRC failed, cut short, answers of stations).
    std::uint64_t Dropped() const { return m_dropped; }

private:
    void Seal(std::int64_t nowUs);
    void Parse();
    void Take(std::size_t n, bool frame);
    static constexpr std::size_t kMaxReady = 16;

    std::int64_t m_silenceUs;
    Bytes m_buf;
    std::int64_t m_firstUs = 0, m_lastUs = 0;
    bool m_discard = false;  // skipping to the next silence after garbage
    std::deque<RtuFrame> m_ready;
    std::uint64_t m_dropped = 0;
};

// The station, PDU and CRC of an RTU frame.
Bytes RtuFrameOf(int station, const Bytes& pdu);
// The MBAP header and PDU of a Modbus TCP frame.
Bytes TcpFrameOf(unsigned transaction, int unit, const Bytes& pdu);

}  // namespace nxmodbus
