// Fuzz target: bytes into the EtherCAT slave description reader; every device read must respect
// the caps, and placing its modules in slots must stay within them.
#include "extlib/fieldbus/esireader.h"
#include "platform/testing/fuzzing.h"
#include "platform/testing/testpaths.h"

#include <QFile>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tagEsiFile file;
    const int e = g_ParseEsi(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), file, 1033);
    if (e != esi::ok && !file.devices.empty())
        __builtin_trap();
    if (file.devices.size() > size_t(esi::kMaxDevices))
        __builtin_trap();
    for (const tagEsiDevice& d : file.devices) {
        if (d.arrInputPdo.size() > size_t(ecat::kMaxPdos) || d.arrOutputPdo.size() > size_t(ecat::kMaxPdos) ||
            d.arrDefaultSlotIdent.size() > size_t(ecat::kMaxSlots))
            __builtin_trap();
        for (size_t slot = 0; slot < d.arrDefaultSlotIdent.size(); ++slot) {
            tagEtherCATModule m;
            d.info.m_modules.GetModuleData(d.arrDefaultSlotIdent[slot], int(slot), m);
        }
        for (const tagEsiDcMode& m : d.dcModes)
            (void)m.Text();
    }
    return 0;
}

// The descriptions the tests read: two vendors, a modular device, a damaged file, two revisions of
// one device with a padded record.
std::vector<QByteArray> g_FuzzSeeds()
{
    std::vector<QByteArray> seeds;
    for (const char* name : {"esi/drives.xml", "esi/modular.xml", "esi/broken.xml", "esi/traits.xml"}) {
        QFile f(g_TestDataPath(QString::fromLatin1(name)));
        if (f.open(QIODevice::ReadOnly))
            seeds.push_back(f.readAll());
    }
    return seeds;
}
