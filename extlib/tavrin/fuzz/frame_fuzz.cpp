// libFuzzer target: arbitrary bytes into the frame decoder and the payload readers.
#include "extlib/tavrin/protocol.h"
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
