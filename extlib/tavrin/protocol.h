#pragma once
// Wire protocol between the suite and the controller (docs/protocol.md): framing, CRCs,
// bounded payload readers and writers, command numbers and result codes. Plain C++ so the
// frame decoder can be fuzzed on its own.
#include "extlib/fieldbus/partcap.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrin {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kMagic0 = 0x51;  // 'Q'
constexpr std::uint8_t kMagic1 = 0x4E;  // 'N'
constexpr std::uint8_t kProtocolVersion = 1;  // of the frames
// The version a hello announces (both ways): 2 adds the watch list by difference and packed
// reads (kCmdWatchEdit, kCmdWatchReadPacked); 3 answers a download's end at once and checks the
// file afterwards (kCmdXferStatus tells the outcome); 4 keeps the files of a download set aside
// until the set is applied whole (kCmdXferSet); 5 names the stored files (kCmdStoredFiles) and
// gives the refusals of an upload the last download forbade and of a file made for another model
// their own results (an earlier peer gets kResError for both); a peer that answers 1 gets the
// requests of 1.
constexpr std::uint16_t kLinkVersion = 5;
constexpr std::uint16_t kLinkVersionWatchEdit = 2;
constexpr std::uint16_t kLinkVersionXferCheck = 3;
constexpr std::uint16_t kLinkVersionDownloadSet = 4;
constexpr std::uint16_t kLinkVersionStoredFiles = 5;
constexpr std::size_t kHeaderSize = 14;
constexpr std::size_t kCrcSize = 4;
constexpr std::size_t kMaxPayload = 65536;
constexpr std::size_t kMaxFrame = kHeaderSize + kMaxPayload + kCrcSize;

constexpr std::uint8_t kFlagResponse = 0x01;

// Transfer block size of downloads and uploads. A block and its answer carry 40 bytes of
// framing, so 1024-byte blocks give 96 % of a serial line to the file (240 gave 86 %).
constexpr std::size_t kBlockSize = 1024;
// Elements of one watch list, of one force/write request, words of one series read.
constexpr std::size_t kMaxWatchElems = 4096;
constexpr std::size_t kMaxRequestElems = 1024;
constexpr std::size_t kMaxSeriesWords = 2000;
// The largest file of a transfer; the system block's file may hold a record up to the record cap
// of the system block (extlib/fieldbus/partcap.h) in its container.
constexpr std::size_t kMaxTransferSize = 16u * 1024u * 1024u;
constexpr std::size_t kMaxSysBlockTransferSize = std::size_t(sysblockcap::kMaxRecordBytes) + (64u << 10);
// The largest file of a transfer code: the system block's download (94) and upload (100) take
// kMaxSysBlockTransferSize, every other kMaxTransferSize.
std::size_t MaxTransferSize(int code);
constexpr std::size_t kMaxOscilloChannels = 6;
constexpr std::size_t kMaxExtendFrame = 256;

struct Frame {
    std::uint8_t flags = 0;
    std::uint16_t seq = 0;
    std::uint16_t cmd = 0;
    std::uint16_t status = 0;
    Bytes payload;
};

enum class FrameError { None, Garbage, Oversized, BadCrc, BadVersion };
const char* FrameErrorText(FrameError e);

std::uint32_t Crc32(const std::uint8_t* data, std::size_t len, std::uint32_t crc = 0);
// CRC-16 with polynomial 0x1021, no reflection, no final XOR. Initial 0xFFFF (CCITT-FALSE): the
// program check value; initial 0 (XMODEM): the checksum of firmware and FPGA update files.
std::uint16_t Crc16Ccitt(const std::uint8_t* data, std::size_t len, std::uint16_t initial = 0xFFFF);

// Encodes a frame; an oversized payload gives an empty result.
Bytes EncodeFrame(const Frame& f);

// Streaming decoder: feed bytes as they come, take frames and errors out with Next.
// Damaged input is reported once and skipped up to the next plausible frame start; the
// buffer never holds more than one maximal frame.
class FrameDecoder {
public:
    enum class Result { NeedMore, GotFrame, GotError };

    void Feed(const std::uint8_t* data, std::size_t len);
    Result Next(Frame& frame, FrameError& error);
    // Bytes of an incomplete frame waiting for more input.
    std::size_t Buffered() const { return m_buf.size() - m_pos; }
    // The whole size the waiting frame claims once its header is in (0 before).
    std::size_t PendingFrameSize() const;
    void Reset();

private:
    void Compact();
    Bytes m_buf;
    std::size_t m_pos = 0;
};

// Little-endian payload writer.
class PayloadWriter {
public:
    PayloadWriter& U8(std::uint8_t v);
    PayloadWriter& U16(std::uint16_t v);
    PayloadWriter& U32(std::uint32_t v);
    PayloadWriter& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
    PayloadWriter& Raw(const std::uint8_t* data, std::size_t len);
    PayloadWriter& Raw(const Bytes& b) { return Raw(b.data(), b.size()); }
    // Length-prefixed (u16) UTF-8 text.
    PayloadWriter& Str(const std::string& s);
    const Bytes& Data() const { return m_data; }
    Bytes Take() { return std::move(m_data); }

private:
    Bytes m_data;
};

// Bounded little-endian payload reader: reading past the end sets the failure flag and
// yields zeros; callers check Ok() once after reading a record.
class PayloadReader {
public:
    PayloadReader(const std::uint8_t* data, std::size_t len) : m_data(data), m_len(len) {}
    explicit PayloadReader(const Bytes& b) : PayloadReader(b.data(), b.size()) {}

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    bool Raw(std::uint8_t* out, std::size_t len);
    Bytes Raw(std::size_t len);
    std::string Str(std::size_t maxLen = 4096);
    // Checks that count records of recordSize bytes can still be read.
    bool CanRead(std::size_t count, std::size_t recordSize);
    std::size_t Remaining() const { return m_len - m_pos; }
    bool AtEnd() const { return m_pos == m_len; }
    bool Ok() const { return m_ok; }

private:
    bool Take(std::size_t n);
    const std::uint8_t* m_data;
    std::size_t m_len;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// Wire commands.
enum WireCmd : std::uint16_t {
    kCmdHello = 1,
    kCmdGetState = 2,
    kCmdGetInfo = 3,
    kCmdGetMDIInfo = 4,
    kCmdGetClock = 5,
    kCmdSetClock = 6,
    kCmdSingle = 7,
    kCmdErrorInfo = 8,
    kCmdPwdChallenge = 9,
    kCmdPwdCheck = 10,
    kCmdPwdSet = 11,
    kCmdCheckBuffer = 12,
    kCmdProgramValidate = 13,
    kCmdXferBegin = 14,
    kCmdXferBlock = 15,
    kCmdXferEnd = 16,
    kCmdUploadBegin = 17,
    kCmdUploadBlock = 18,
    kCmdWatchSet = 19,
    kCmdWatchRead = 20,
    kCmdWatchClear = 21,
    kCmdForceTable = 22,
    kCmdForce = 23,
    kCmdUnforce = 24,
    kCmdWrite = 25,
    kCmdReadSeries = 26,
    kCmdCard = 27,
    kCmdOscilloSet = 28,
    kCmdOscilloRun = 29,
    kCmdOscilloGet = 30,
    kCmdExtendSend = 31,
    kCmdExtendRev = 32,
    kCmdTestBaud = 33,
    kCmdWatchEdit = 34,
    kCmdWatchReadPacked = 35,
    kCmdXferStatus = 36,
    kCmdXferSet = 37,
    kCmdStoredFiles = 38,
    kCmdFrameError = 0xFFFF,  // response to a request that could not be decoded
};

// Result codes (the library's results, carried in the status of responses).
enum WireResult : std::uint16_t {
    kResOk = 1,
    kResError = 2,          // command refused or failed in the controller
    kResTimeout = 3,        // no answer in time (library only)
    kResNoLink = 4,         // port cannot be opened / no connection (library only)
    kResMismatch = 5,       // password does not match
    kResFilesDiffer = 6,    // transferred data do not match their check value
    kResSwitchOff = 7,      // run switch is OFF
    kResLocked = 11,        // a password of this kind must be checked first
    kResBadFrame = 12,      // the request frame was damaged
    kResBadRequest = 13,    // the request's payload does not fit its command
    kResBusy = 14,          // another transfer is in progress
    kResForeignPeer = 15,   // the peer answered, but nothing it sent was a controller's answer (library only)
    kResNotStopped = 16,    // refused because the controller runs: the command needs it in STOP
    kResForbidden = 17,     // refused because the controller's system block forbids it (a format)
    kResUploadForbidden = 18,  // an upload refused because the last download forbade uploads (link version 5)
    kResOtherModel = 19,    // a download file made for another model, or in a form the controller does not read (link version 5)
    kResLocalWrite = 20,    // an uploaded file came whole but could not be written on this computer (library only)
    kResDamaged = 21,       // an answer came, damaged on the link: whether the controller did the command is not known (library only)
};

// Per-element status of force/unforce/write answers.
enum ElemStatus : std::uint8_t { kElemOk = 1, kElemBadAddr = 2, kElemNoSlot = 3, kElemRefused = 4 };

// The check of an ended download (kCmdXferStatus): none ended on the session, still being
// checked, or done with its result.
enum XferCheckState : std::uint8_t { kXferCheckNone = 0, kXferChecking = 1, kXferCheckDone = 2 };

// Link version 4: a download begin whose flags byte has kXferBeginHeld sends a file of a set; the
// controller keeps it aside once its check took it. kCmdXferSet then applies the session's set
// (u8 kXferSetApply, u8 n, n x u16 the codes of the set's files), or drops it (u8 kXferSetDrop).
constexpr std::uint8_t kXferBeginHeld = 0x01;
enum XferSetOp : std::uint8_t { kXferSetApply = 1, kXferSetDrop = 2 };

// Storage card operations of kCmdCard.
enum CardOp : std::uint16_t { kCardFromPlc = 1, kCardToPlc = 2, kCardClear = 3 };

// An element reference on the wire (7 bytes): area, index, bit (0xFF none), data type.
struct WireElem {
    std::uint8_t area = 0;
    std::uint32_t index = 0;
    std::uint8_t bit = 0xFF;
    std::uint8_t dataType = 0;
};
constexpr std::size_t kWireElemSize = 7;
// The bit byte of a bit-area element read as a number of its 4-bit digits ("K4Y0"): the flag
// with the digit count 1..8 in the low bits.
constexpr std::uint8_t kWireGroupFlag = 0x80;
constexpr int WireGroupDigits(const WireElem& e)
{
    return (e.bit & kWireGroupFlag) && e.bit != 0xFF && (e.bit & 0x7F) >= 1 && (e.bit & 0x7F) <= 8 ? e.bit & 0x7F : 0;
}
void WriteElem(PayloadWriter& w, const WireElem& e);
WireElem ReadElem(PayloadReader& r);

// Password handling: PBKDF2 iterations of a password set now, of the records kept before the
// controller stored verifiers (and of a kind without a password), the most a controller may
// ask a client to compute; sizes of the salt, nonce and keys.
constexpr int kPwdIterations = 20000;
constexpr int kPwdLegacyIterations = 2000;
constexpr int kPwdMaxIterations = 1000000;
constexpr std::size_t kPwdSaltSize = 16;
constexpr std::size_t kPwdNonceSize = 16;
constexpr std::size_t kPwdKeySize = 32;

// tagGCMInfo and friends as they travel (sizes in bytes).
constexpr std::size_t kGCMInfoSize = 84;
constexpr std::size_t kMDIInfoSize = 20;
constexpr std::size_t kGCMTimeSize = 12;
constexpr std::size_t kErrorInfoSize = 22;

}  // namespace tavrin
