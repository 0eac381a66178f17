// Fuzz target: the cam records as the system block stores them, the cut records, and a cam table
// imported from CSV. The first byte picks the reader; what is read is written again and must
// read back equal.
#include "extlib/gorlen/camcsv.h"
#include "extlib/gorlen/camcutset.h"
#include "extlib/gorlen/camsetting.h"
#include "extlib/gorlen/csvdatamanager.h"
#include "platform/testing/fuzzing.h"
#include <cstddef>
#include <cstdint>

namespace {
template <class Record>
void RoundTrip(const QByteArray& bytes)
{
    Record r;
    if (!r.Read(bytes))
        return;
    Record back;
    const QByteArray written = r.Write();
    if (!back.Read(written) || back.Write() != written)
        __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    switch (data[0] % 4) {
    case 0: RoundTrip<tagCamSettings>(bytes); break;
    case 1: RoundTrip<tagFlyCutSet>(bytes); break;
    case 2: RoundTrip<tagFollowCutSet>(bytes); break;
    default: {
        CCsvDataManager csv;
        tagCamTable table;
        bool millimetres = false;
        if (csv.ParseText(bytes) != 0 && g_CamTableFromCsv(csv.Rows(), table, millimetres))
            (void)g_CamTableToCsv(table, millimetres);
        break;
    }
    }
    return 0;
}

std::vector<QByteArray> g_FuzzSeeds()
{
    tagCamSettings cams;
    cams.m_arrCamSettings.resize(2);
    tagCamTable table;
    CCsvDataManager csv;
    csv.SetRows(g_CamTableToCsv(table, true));
    return {
        QByteArray(1, 0) + cams.Write(),
        QByteArray(1, 1) + tagFlyCutSet().Write(),
        QByteArray(1, 2) + tagFollowCutSet().Write(),
        QByteArray(1, 3) + csv.ToBytes(),
    };
}
