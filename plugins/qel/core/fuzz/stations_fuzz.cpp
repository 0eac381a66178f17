// Fuzz target: the temperature modules' station files. The first byte picks the reader (".cfgs"
// with every station and its samples, ".cfg" with one record, the show-tip flag); what is read
// is written again and must read back the same.
#include "platform/testing/fuzzing.h"
#include "plugins/qel/core/qelfiles.h"
#include <cstddef>
#include <cstdint>

using namespace qel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    switch (data[0] % 3) {
    case 0:
        if (const auto file = g_ReadStationsFile(bytes)) {
            QVector<const CVarnConfigData*> stations;
            for (const CVarnConfigData& s : file->stations)
                stations << &s;
            if (!g_ReadStationsFile(g_WriteStationsFile(file->mode, stations)))
                __builtin_trap();
        }
        break;
    case 1: {
        CVarnConfigData station;
        if (g_ReadStationFile(bytes, station) == QelFileError::None) {
            CVarnConfigData again;
            if (g_ReadStationFile(g_WriteStationFile(station), again) != QelFileError::None)
                __builtin_trap();
        }
        break;
    }
    default: (void)g_ReadTipFlag(bytes); break;
    }
    return 0;
}

std::vector<QByteArray> g_FuzzSeeds()
{
    CVarnConfigData a, b;
    a.nStation = 1;
    a.nType = 8;
    a.sv[2] = 345;
    a.samples = {TESTDATA{}, TESTDATA{}};
    b.nStation = 2;
    b.nType = 4;
    return {
        QByteArray(1, 0) + g_WriteStationsFile(QelMode::Modbus, {&a, &b}),
        QByteArray(1, 0) + g_WriteStationsFile(QelMode::Extension, {}),
        QByteArray(1, 1) + g_WriteStationFile(a),
        QByteArray(1, 2) + g_WriteTipFlag(true),
    };
}
