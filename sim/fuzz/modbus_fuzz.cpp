// Fuzz target: bytes as a peer puts them on a serial port of the controller's Modbus slave
// roles, cut into frames and answered (sim/fuzz/modbusfuzz.h).
#include "platform/testing/fuzzing.h"
#include "sim/fuzz/modbusfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    g_NxModbusFuzzOne(data, size);
    return 0;
}

std::vector<QByteArray> g_FuzzSeeds()
{
    std::vector<QByteArray> out;
    for (const nxmodbus::Bytes& s : g_NxModbusFuzzSeeds())
        out.emplace_back(reinterpret_cast<const char*>(s.data()), qsizetype(s.size()));
    return out;
}
