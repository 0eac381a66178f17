// Frame codec and payload readers: what arrives damaged must be reported, never crash.
#include "extlib/tavrin/protocol.h"
#include "extlib/tavrin/records.h"
#include <gtest/gtest.h>
#include <random>

using namespace tavrin;

namespace {
// The payload bytes follow i * 7 + 1 modulo 256. As 7 is odd, the pattern repeats only after 256
// bytes, so a lost or shifted byte changes the comparison.
Frame MakeFrame(std::uint16_t seq, std::size_t payloadLen)
{
    Frame f;
    f.seq = seq;
    f.cmd = kCmdWatchRead;
    f.status = kResOk;
    f.flags = kFlagResponse;
    for (std::size_t i = 0; i < payloadLen; ++i)
        f.payload.push_back(static_cast<std::uint8_t>(i * 7 + 1));
    return f;
}

struct Decoded {
    std::vector<Frame> frames;
    std::vector<FrameError> errors;
};

// Drains the decoder until it asks for more bytes. Any result other than NeedMore or GotFrame is
// noted as an error, and decoding goes on behind it, so the decoder must make progress with each
// error or this loop would not end. Frames and errors are kept in separate lists; their order
// relative to each other is lost.
Decoded DecodeAll(FrameDecoder& d)
{
    Decoded out;
    Frame f;
    FrameError e;
    for (;;) {
        const auto r = d.Next(f, e);
        if (r == FrameDecoder::Result::NeedMore)
            return out;
        if (r == FrameDecoder::Result::GotFrame)
            out.frames.push_back(f);
        else
            out.errors.push_back(e);
    }
}
}

TEST(FrameCodec, RoundTripByteByByteAndBackToBack)
{
    // The lengths cover both ends of the range: no payload at all and the largest one the encoder
    // accepts.
    for (std::size_t len : {std::size_t(0), std::size_t(1), std::size_t(240), kMaxPayload}) {
        const Frame f = MakeFrame(0x1234, len);
        const Bytes wire = EncodeFrame(f);
        ASSERT_EQ(wire.size(), kHeaderSize + len + kCrcSize);
        FrameDecoder d;
        // Fed in odd-sized pieces: the frame appears exactly once, when complete.
        std::size_t got = 0;
        for (std::size_t i = 0; i < wire.size(); i += 97) {
            // The last piece is usually shorter than 97 bytes, and the minimum keeps Feed from
            // reading past the end of the encoded frame.
            d.Feed(wire.data() + i, std::min<std::size_t>(97, wire.size() - i));
            auto r = DecodeAll(d);
            EXPECT_TRUE(r.errors.empty());
            for (const Frame& g : r.frames) {
                EXPECT_EQ(g.seq, f.seq);
                EXPECT_EQ(g.cmd, f.cmd);
                EXPECT_EQ(g.flags, f.flags);
                EXPECT_EQ(g.payload, f.payload);
                ++got;
            }
        }
        // Counted over all the pieces, so a frame given out early or twice would fail here.
        EXPECT_EQ(got, 1u) << len;
        EXPECT_EQ(d.Buffered(), 0u);
    }
    // Two frames in one read.
    Bytes two = EncodeFrame(MakeFrame(1, 3));
    const Bytes second = EncodeFrame(MakeFrame(2, 5));
    // Both frames are in the buffer before the first Next call, so the decoder must stop at the
    // end of the first and keep the rest for the second.
    two.insert(two.end(), second.begin(), second.end());
    FrameDecoder d;
    d.Feed(two.data(), two.size());
    const auto r = DecodeAll(d);
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[1].seq, 2);
}

TEST(FrameCodec, EncoderRefusesOversizedPayload)
{
    // An empty result is how the encoder reports a refusal; a frame without payload still has its
    // header and CRC and so is not empty.
    EXPECT_TRUE(EncodeFrame(MakeFrame(1, kMaxPayload + 1)).empty());
}

// Each damaged input gives the named error and a valid frame behind it is still found.
TEST(FrameCodec, DamagedInputIsReportedAndSkipped)
{
    struct Case {
        const char* name;
        std::function<Bytes()> make;
        FrameError expected;
    };
    const std::vector<Case> cases = {
        {"wrong crc",
         [] {
             Bytes b = EncodeFrame(MakeFrame(5, 20));
             // One flipped bit in the payload leaves the header whole, so the frame is cut at the
             // right place and only the CRC can tell.
             b[kHeaderSize + 3] ^= 0x40;
             return b;
         },
         FrameError::BadCrc},
        {"oversized length",
         [] {
             Bytes b = EncodeFrame(MakeFrame(5, 4));
             // These four bytes are the length field. The decoder has to refuse the value from the
             // header, as waiting for that many bytes would hold up the valid frame behind it.
             b[10] = 0xFF;
             b[11] = 0xFF;
             b[12] = 0xFF;
             b[13] = 0x7F;
             return b;
         },
         FrameError::Oversized},
        {"garbage", [] { return Bytes{'h', 'e', 'l', 'l', 'o', 0, 1, 2, 0xFF}; }, FrameError::Garbage},
        {"wrong version",
         [] {
             Bytes b = EncodeFrame(MakeFrame(5, 4));
             b[2] = 9;
             return b;
         },
         FrameError::BadVersion},
    };
    for (const Case& c : cases) {
        FrameDecoder d;
        Bytes in = c.make();
        const Bytes good = EncodeFrame(MakeFrame(77, 10));
        // The valid frame follows the damage directly, with no gap to help the decoder find its
        // start again.
        in.insert(in.end(), good.begin(), good.end());
        d.Feed(in.data(), in.size());
        const auto r = DecodeAll(d);
        ASSERT_FALSE(r.errors.empty()) << c.name;
        // Only the first error is compared, since skipping the damaged bytes may report more of
        // them. The frame count is exact: the one frame found must be number 77, not the damaged
        // number 5.
        EXPECT_EQ(r.errors.front(), c.expected) << c.name;
        ASSERT_EQ(r.frames.size(), 1u) << c.name;
        EXPECT_EQ(r.frames[0].seq, 77) << c.name;
        EXPECT_EQ(d.Buffered(), 0u) << c.name;
    }
}

TEST(FrameCodec, TruncatedFrameWaitsAndRandomNoiseNeverOverflows)
{
    const Bytes wire = EncodeFrame(MakeFrame(9, 100));
    FrameDecoder d;
    // With a single byte missing, the decoder must neither report an error nor drop anything; the
    // bytes stay buffered until the rest comes.
    d.Feed(wire.data(), wire.size() - 1);
    auto r = DecodeAll(d);
    EXPECT_TRUE(r.frames.empty());
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(d.Buffered(), wire.size() - 1);

    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(42);
    FrameDecoder noise;
    for (int i = 0; i < 2000; ++i) {
        Bytes chunk(rng() % 300);
        // At least a quarter of the bytes are the first magic byte, so the decoder keeps meeting
        // what looks like the start of a frame.
        for (auto& b : chunk)
            b = static_cast<std::uint8_t>(rng() % 4 == 0 ? kMagic0 : rng());
        noise.Feed(chunk.data(), chunk.size());
        DecodeAll(noise);
        // After draining, at most one unfinished frame may remain; otherwise the buffer would grow
        // with the noise.
        ASSERT_LE(noise.Buffered(), kMaxFrame);
    }
}

TEST(PayloadReader, ReadsPastTheEndFailWithoutTouchingMemory)
{
    PayloadWriter w;
    w.U16(0xBEEF).U32(0x01020304).Str("abc");
    const Bytes b = w.Take();
    PayloadReader r(b);
    EXPECT_EQ(r.U16(), 0xBEEF);
    EXPECT_EQ(r.U32(), 0x01020304u);
    EXPECT_EQ(r.Str(), "abc");
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(r.Ok());
    // Reaching the end exactly is no failure. Only this further read clears Ok, and it returns 0,
    // so callers must look at Ok to tell a failed read from a real zero.
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_FALSE(r.Ok());

    // A count that promises more records than the payload holds is refused up front.
    PayloadWriter w2;
    w2.U16(60000);
    const Bytes b2 = w2.Take();
    PayloadReader r2(b2);
    // The argument is read first, so CanRead sees 60000 records asked for and no bytes left.
    EXPECT_FALSE(r2.CanRead(r2.U16(), kWireElemSize));
    // A text length beyond the bytes present.
    const Bytes b3 = {0x10, 0x00, 'a'};
    // The length prefix is 0x0010, 16 characters, with one present. The reader returns an empty
    // text, not the part it has.
    PayloadReader r3(b3);
    EXPECT_TRUE(r3.Str().empty());
    EXPECT_FALSE(r3.Ok());
}

TEST(Crc, KnownValues)
{
    const std::uint8_t s[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc32(s, 9), 0xCBF43926u);
    // 0x29B1 is the known result for a start value of 0xFFFF; a start value of 0 gives 0x31C3 for
    // the same digits.
    EXPECT_EQ(Crc16Ccitt(s, 9), 0x29B1);
}

// The element lists both ends exchange go through one codec: what one end writes the other
// reads back, and counts beyond the bytes present or the limits are refused.
TEST(ElemRecords, RoundTripAndRefusedCounts)
{
    const std::vector<WireElemValue> forced = {{{8, 100, 0xFF, 4}, 0xFFFF}, {{3, 7, 0xFF, 1}, 1}};
    const std::vector<WatchValue> values = {{true, 42}, {false, 0}, {true, 0x12345678}};
    PayloadWriter w;
    EncodeWatchValues(w, values, forced);
    const Bytes b = w.Take();
    PayloadReader rd(b);
    std::vector<WatchValue> v2;
    std::vector<WireElemValue> f2;
    ASSERT_TRUE(DecodeWatchValues(rd, v2, f2));
    EXPECT_TRUE(rd.AtEnd());
    ASSERT_EQ(v2.size(), values.size());
    EXPECT_EQ(v2[2].raw, 0x12345678u);
    EXPECT_FALSE(v2[1].valid);
    ASSERT_EQ(f2.size(), forced.size());
    EXPECT_EQ(f2[0].elem.index, 100u);
    EXPECT_EQ(f2[0].raw, 0xFFFFu);

    // The first payload promises 3 records but holds 7 bytes, enough for one bare element. The
    // second holds two whole records of 11 bytes, so only the limit of 1 can refuse it. The third
    // lacks even the count.
    const struct {
        const char* name;
        Bytes payload;
        std::size_t limit;
    } refused[] = {
        {"count beyond the bytes", {0x03, 0x00, 1, 2, 3, 4, 5, 6, 7}, 1024},
        {"count beyond the limit", {0x02, 0x00, 8, 0, 0, 0, 0, 0xFF, 4, 0, 0, 0, 0, 8, 1, 0, 0, 0, 0xFF, 4, 0, 0, 0, 0}, 1},
        {"empty payload", {}, 1024},
    };
    for (const auto& c : refused) {
        PayloadReader r1(c.payload);
        std::vector<WireElemValue> items;
        EXPECT_FALSE(DecodeElemValues(r1, items, c.limit)) << c.name;
        // A second reader starts again at the count, as the first one has already moved on.
        PayloadReader r2(c.payload);
        std::vector<WireElem> list;
        EXPECT_FALSE(DecodeElemList(r2, list, c.limit)) << c.name;
    }
}
