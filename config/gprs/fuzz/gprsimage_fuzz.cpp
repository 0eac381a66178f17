// Fuzz target: a GPRS terminal's configuration image, as a ".dat" file or the terminal's
// registers bring it, and the terminal's information registers. An image that is read is
// written again and must read back the same.
#include "config/gprs/gprsimage.h"
#include "config/gprs/gprstransfer.h"
#include "platform/testing/fuzzing.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)g_GprsDecodeTerminalInfo(bytes.left(16));
    tagGprsConfig read;
    g_ParseGprsImage(bytes.left(kGprsImageSize), read);
    const QByteArray image = g_BuildGprsImage(read);
    if (image.size() != kGprsImageSize)
        __builtin_trap();
    tagGprsConfig again;
    g_ParseGprsImage(image, again);
    if (g_BuildGprsImage(again) != image)
        __builtin_trap();  // what the writer writes, the reader must take as it was written
    return 0;
}

std::vector<QByteArray> g_FuzzSeeds()
{
    tagGprsConfig config;
    QByteArray shorter = g_BuildGprsImage(config);
    shorter.truncate(100);
    return {g_BuildGprsImage(config), shorter};
}
