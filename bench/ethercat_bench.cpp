// The EtherCAT device library dialog opening over 1 000 description files with a warm index (the
// files parsed before, as after the first opening in a session): goal under 1 s. The I/O mapping
// page of a modular slave with 16 modules and 1 000 entries: filled in under 100 ms, automatic
// fill over all its rows in under 20 ms. A device change with 64 axis documents open: every
// document's page shown again in under 200 ms.
#include "bench/esibench.h"
#include "bench/guimain.h"
#include "config/ethercat/axis/axispages.h"
#include "config/ethercat/devlib/devlibdlg.h"
#include "config/ethercat/document/ethercatdocs.h"
#include "config/ethercat/slave/slavepages.h"
#include "extlib/fieldbus/esilookup.h"
#include "extlib/fieldbus/esireader.h"
#include "config/ethercat/slave/processdatapages.h"
#include "extlib/fieldbus/ethercatcfg.h"
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTreeWidget>
#include <memory>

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

// A coupler with 16 slots, each holding a module with an output and an input PDO of 31 entries,
// and 8 entries of its own: 1 000 entries, all assigned, every one named by the dictionary.
void BuildModularSlave(tagEtherCATSlave& slave, tagEtherCATCfg& cfg)
{
    constexpr int kSlots = 16, kPerPdo = 31;
    slave.m_bModular = 1;
    slave.m_modules.m_wSlotIndexIncrement = 0x10;
    slave.m_modules.m_wSlotPdoIncrement = 1;
    tagEtherCATModule type;
    type.m_dwIdent = 1;
    type.m_strName = QStringLiteral("IO62");
    for (bool input : {false, true}) {
        tagGroupPDO p;
        p.m_wIndex = input ? 0x1A10 : 0x1610;
        p.m_bAssigned = 1;
        p.m_wSm = input ? 3 : 2;
        for (int e = 0; e < kPerPdo; ++e) {
            tagStartParam entry;
            entry.m_wIndex = input ? 0x6000 : 0x7000;
            entry.m_bySubIndex = std::uint8_t(e + 1);
            entry.m_byBitLen = e % 4 == 3 ? 32 : 16;
            entry.m_strName = QStringLiteral("Channel %1").arg(e + 1);
            entry.m_strDataType = entry.m_byBitLen == 32 ? QStringLiteral("DINT") : QStringLiteral("UINT");
            p.m_listEntry.push_back(entry);
        }
        (input ? type.m_arrInputPdo : type.m_arrOutputPdo).push_back(p);
    }
    slave.m_modules.m_arrModule.push_back(type);
    tagGroupPDO own;
    own.m_wIndex = 0x1A00;
    own.m_bAssigned = 1;
    for (int e = 0; e < 8; ++e)
        own.m_listEntry.push_back({0x2000, std::uint8_t(e + 1), 16, 0, 0, 0, 0, QStringLiteral("Status"), QStringLiteral("UINT")});
    slave.m_arrInputPdo.push_back(own);
    slave.m_arrSlotIdent.assign(kSlots, 0);
    for (int s = 0; s < kSlots; ++s) {
        tagEtherCATModule placed;
        slave.m_modules.GetModuleData(1, s, placed);
        slave.m_arrSlotIdent[size_t(s)] = 1;
        slave.AddModuleData(placed);
        for (const PdoList* list : {&placed.m_arrInputPdo, &placed.m_arrOutputPdo})
            for (const auto& p : *list)
                for (const auto& e : p.m_listEntry) {
                    tagEtherCATObject& obj = cfg.m_mapObject[e.m_wIndex];
                    obj.m_item.m_nIndex = e.m_wIndex;
                    obj.m_item.m_strName = QStringLiteral("Channels");
                    tagEtherCATItem sub;
                    sub.m_nIndex = e.m_wIndex;
                    sub.m_nSubIndex = e.m_bySubIndex;
                    sub.m_nBitLen = e.m_byBitLen;
                    sub.m_strName = e.m_strName;
                    sub.m_strDataType = e.m_strDataType;
                    obj.m_listSub.push_back(sub);
                }
    }
}

// The page's showing: its rows from the slave and every cell's text into the list.
void BM_IoPageFill1000(benchmark::State& state)
{
    CEtherCATDoc doc;
    doc.SetFileID(20000);
    BuildModularSlave(doc.Model().Slave(), doc.Model().SlaveConfig());
    CEtherCATSlaveIoDlg page(doc, nullptr);
    for (auto _ : state) {
        page.OnInitialUpdate();
        benchmark::DoNotOptimize(page.List()->rowCount());
    }
    if (page.List()->rowCount() != 1000)
        state.SkipWithError("not 1 000 rows");
}
BENCHMARK(BM_IoPageFill1000)->Unit(benchmark::kMillisecond);

// Automatic fill from D0 over every row, the texts of the variable column shown again.
void BM_IoAutoFill1000(benchmark::State& state)
{
    tagEtherCATSlave slave;
    tagEtherCATCfg cfg;
    BuildModularSlave(slave, cfg);
    CSlaveIoModel model;
    model.Init(&slave, &cfg);
    std::vector<int> rows(size_t(model.RowCount()));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = int(i);
    model.Entry(0)->m_wMapType = emMapD;
    for (auto _ : state) {
        model.AutoFill(rows);
        for (int r = 0; r < model.RowCount(); ++r)
            benchmark::DoNotOptimize(model.Text(r, CSlaveIoModel::colVariable));
    }
}
BENCHMARK(BM_IoAutoFill1000)->Unit(benchmark::kMillisecond);

}  // namespace

// 64 bus servo axes, each bound to its own drive (of one description in the user's device
// folder) with its pages open, and a spare drive: axis 0 moves between its drive and the spare
// one, and every open axis document shows its basic page again, as the main window has them do
// after such a change (device lists and mapping lists of all of them).
void BM_RefreshAxisDocuments64(benchmark::State& state)
{
    constexpr int kAxes = 64;
    QFile file(g_EsiUserFolder() + QStringLiteral("/axisbench.xml"));
    if (!QDir().mkpath(g_EsiUserFolder()) || !file.open(QIODevice::WriteOnly) || file.write(esibench::Description(1)) < 0) {
        state.SkipWithError("no device folder");
        return;
    }
    file.close();
    tagEsiFile esi;
    if (g_ReadEsiFile(file.fileName(), esi, 1033) != esi::ok || esi.devices.empty()) {
        state.SkipWithError("description not read");
        return;
    }
    tagEtherCATMaster master;
    for (int n = 0; n <= kAxes; ++n) {
        tagEtherCATSlave slave;
        static_cast<tagEtherCATSlaveInfo&>(slave) = esi.devices[0].info;
        slave.m_strEsiFile = QStringLiteral("axisbench.xml");
        g_FillNewSlave(slave, esi.devices[0]);
        master.m_arrSlave.push_back(slave);
    }
    struct Doc {
        CEtherCATDoc doc;
        CEtherCATView view;
    };
    std::vector<std::unique_ptr<Doc>> docs;
    for (int n = 0; n < kAxes; ++n) {
        master.AddAxis();
        master.m_arrAxis[size_t(n)].m_wDevice = std::uint16_t(n);
    }
    for (int n = 0; n < kAxes; ++n) {
        auto d = std::make_unique<Doc>();
        d->doc.UseMaster(&master);
        d->doc.SetFileID(int(ecatdoc::kAxisDoc) + n);
        d->doc.AddView(&d->view);
        d->view.FillPageList();
        docs.push_back(std::move(d));
    }
    auto* first = qobject_cast<CAxisBaseDlg*>(docs[0]->view.Page(ecatdoc::pgAxisBase));
    if (!first) {
        state.SkipWithError("no basic page");
        return;
    }
    int parses = CEsiLibrary::CacheParses();
    for (auto _ : state) {
        CAxisBaseModel* model = first->Model();
        // The device list of axis 0 offers its own drive and the spare one.
        model->SelectDevice(model->DeviceIndex() == 1 ? 2 : 1);
        for (auto& d : docs)
            d->view.ReloadCurrentPage();
    }
    state.counters["parses"] = CEsiLibrary::CacheParses() - parses;
}
BENCHMARK(BM_RefreshAxisDocuments64)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return g_RunWidgetBenchmarks(argc, argv, [] {
        // The user's device folder of the benchmark is a test folder, not the real one.
        QStandardPaths::setTestModeEnabled(true);
        quillet_InitStringResources();
        g_SetStringLanguage(QStringLiteral("quillet"), 2052);
        g_RegisterEtherCATPages();
    });
}
