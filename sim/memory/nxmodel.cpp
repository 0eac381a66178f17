#include "sim/memory/nxmodel.h"

namespace {
// Element counts as the models' hardware descriptions give them (SoftElement); a test holds
// them to the descriptions, as the CAN port (CanOnMain).
//                                   -   X    Y    M      S     T    C    SM    D     SD    R      W      TV   CV    CAN
const NxModel kModels[] = {
    {"NX40", 80, 112, 24, 16, {0, 512, 512, 10240, 4096, 512, 256, 1024, 8000, 1024, 32768, 0, 512, 256}, 1},
    {"NX46", 90, 112, 24, 16, {0, 512, 512, 10240, 4096, 512, 256, 1024, 8000, 1024, 32768, 0, 512, 256}, 1},
    {"NX24", 40, 110, 14, 10, {0, 128, 128, 2048, 1024, 256, 256, 512, 8000, 512, 0, 0, 256, 256}, 0},
    {"NX20", 50, 110, 8, 6, {0, 128, 128, 2048, 1024, 256, 256, 512, 8000, 512, 0, 0, 256, 256}, 0},
    {"NX60", 100, 120, 32, 32, {0, 512, 512, 10240, 4096, 512, 256, 1024, 8000, 1024, 32768, 32768, 512, 256}, 2},
};
}

const NxModel* g_NxModels(int* count)
{
    if (count)
        *count = static_cast<int>(std::size(kModels));
    return kModels;
}

const NxModel* g_FindNxModel(const QString& nameOrCode)
{
    bool isCode = false;
    const int code = nameOrCode.toInt(&isCode);
    for (const NxModel& m : kModels)
        if (isCode ? m.code == code : nameOrCode.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}
