// libFuzzer target: bytes as a peer puts them on a serial port of the controller's Modbus slave
// roles. The bytes arrive in bursts (each burst's length and the pause before it come from the
// input) and are cut into frames, and every frame is answered against an element memory, as
// the slave loop and the controller do.
#include "sim/devices/modbus/nxmodbusframe.h"
#include "sim/memory/nxmemory.h"
#include "sim/memory/nxmodel.h"
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

int g_NxModbusFuzzOne(const std::uint8_t* data, std::size_t size)
{
    static CNxMemory* memory = [] {
        auto* m = new CNxMemory;
        m->Init(*g_FindNxModel(QStringLiteral("NX40")));
        return m;
    }();
    nxmodbus::CRtuReceiver receiver(2000);
    std::int64_t now = 1000000;
    int answered = 0;
    auto answer = [&] {
        nxmodbus::RtuFrame frame;
        while (receiver.Next(now, frame)) {
            const nxmodbus::Bytes out = nxmodbus::Answer(*memory, frame.pdu.data(), frame.pdu.size());
            if (out.size() < 2 || out.size() > std::size_t(nxmodbus::kMaxPdu))
                std::abort();  // every answer fits a frame
            ++answered;
        }
    };
    std::size_t at = 0;
    while (at < size) {
        // A control byte: the burst's length (1-64) and whether a silence comes before it.
        const std::uint8_t control = data[at++];
        const std::size_t burst = std::min<std::size_t>(std::size_t(control & 0x3F) + 1, size - at);
        now += (control & 0x40) ? 5000 : 100;
        receiver.Feed(data + at, burst, now);
        at += burst;
        answer();
    }
    now += 5000;
    answer();
    return answered;
}

#ifdef NX_MODBUS_FUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    g_NxModbusFuzzOne(data, size);
    return 0;
}
#endif
