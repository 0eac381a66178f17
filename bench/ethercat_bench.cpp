// The EtherCAT device library dialog opening over 1 000 description files with a warm index (the
// files parsed before, as after the first opening in a session): goal under 1 s.
#include "bench/esibench.h"
#include "bench/guimain.h"
#include "config/ethercat/devlib/devlibdlg.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"

#include <QTreeWidget>

namespace {

class CNoHost : public IEcatNetworkHost {
public:
    void CloseDocWindow(int) override {}
    void SwapDocIds(int, int) override {}
    void NetworkChanged() override {}
};

void BM_OpenDeviceLibraryWarm(benchmark::State& state)
{
    const QString folder = esibench::Folder().path();
    CEsiLibrary::ClearCache();
    CEsiLibrary warm({folder});
    warm.Refresh();
    tagEtherCATMaster master;
    CNoHost host;
    for (auto _ : state) {
        CEthercatAddDevDlg dlg(master, host, {folder}, QString());
        benchmark::DoNotOptimize(dlg.LibraryTree()->topLevelItemCount());
    }
}
BENCHMARK(BM_OpenDeviceLibraryWarm)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return g_RunWidgetBenchmarks(argc, argv, [] {
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    });
}
