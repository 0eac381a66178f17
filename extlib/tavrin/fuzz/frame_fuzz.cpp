// Fuzz target: bytes from the link into the frame decoder and the payload readers.
#include "extlib/tavrin/protocol.h"
#include "extlib/tavrin/records.h"
#include "platform/testing/fuzzing.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tavrin;
    FrameDecoder dec;
    // Feed in two pieces so that partial frames are exercised as well.
    const std::size_t half = size / 2;
    dec.Feed(data, half);
    for (int pass = 0; pass < 2; ++pass) {
        Frame f;
        FrameError e;
        for (;;) {
            const auto r = dec.Next(f, e);
            if (r == FrameDecoder::Result::NeedMore)
                break;
            if (r == FrameDecoder::Result::GotFrame) {
                PayloadReader rd(f.payload);
                const std::uint16_t n = rd.U16();
                if (rd.CanRead(n, kWireElemSize))
                    for (std::uint16_t i = 0; i < n; ++i)
                        ReadElem(rd);
                (void)rd.Str();
                PayloadReader stored(f.payload);
                QVector<tagStoredFile> files;
                if (DecodeStoredFiles(stored, files) && files.size() > qsizetype(kMaxStoredFiles))
                    __builtin_trap();
                if (EncodeFrame(f).empty() && f.payload.size() <= kMaxPayload)
                    __builtin_trap();
            }
        }
        dec.Feed(data + half, size - half);
    }
    if (dec.Buffered() > kMaxFrame)
        __builtin_trap();
    return 0;
}

std::vector<QByteArray> g_FuzzSeeds()
{
    using namespace tavrin;
    // Frames as a peer sends them: a request, an answer with elements and a text, two in a row.
    const auto bytes = [](const Frame& f) {
        const Bytes b = EncodeFrame(f);
        return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    };
    Frame request;
    request.seq = 7;
    request.cmd = 0x0101;
    Frame answer;
    answer.flags = kFlagResponse;
    answer.seq = 7;
    answer.cmd = 0x0101;
    answer.payload = {2, 0};
    answer.payload.resize(2 + 2 * kWireElemSize + 4, 0x11);
    const QByteArray a = bytes(request), b = bytes(answer);
    return {a, b, a + b, b.left(b.size() / 2)};
}
