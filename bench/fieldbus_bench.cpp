// The EtherCAT device library: indexing a folder of 1 000 generated slave descriptions from a
// cold cache (goal: under 1 s), and finding and loading the descriptions of 64 configured slaves
// against a warm index, as a project load does (goal: under 50 ms).
#include "extlib/fieldbus/esilookup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A drive description with its dictionary and PDOs, product code n.
QByteArray Description(int n)
{
    QByteArray x = "<?xml version=\"1.0\"?><EtherCATInfo><Vendor><Id>#x00000AB1</Id><Name>Bench</Name></Vendor>"
                   "<Descriptions><Devices><Device><Type ProductCode=\"" + QByteArray::number(n) +
                   "\" RevisionNo=\"1\">D" + QByteArray::number(n) + "</Type><Name>Drive " + QByteArray::number(n) +
                   "</Name><Profile><ProfileNo>402</ProfileNo><Dictionary><DataTypes>"
                   "<DataType><Name>UINT</Name><BitSize>16</BitSize></DataType></DataTypes><Objects>";
    for (int i = 0; i < 60; ++i)
        x += "<Object><Index>#x" + QByteArray::number(0x6000 + i, 16) + "</Index><Name>Object " + QByteArray::number(i) +
             "</Name><Type>UINT</Type><BitSize>16</BitSize><Flags><Access>rw</Access><PdoMapping>RT</PdoMapping></Flags></Object>";
    x += "</Objects></Dictionary></Profile>";
    for (const char* dir : {"RxPdo", "TxPdo"})
        for (int p = 0; p < 4; ++p) {
            x += QByteArray("<") + dir + (p == 0 ? " Sm=\"2\"" : "") + "><Index>#x" +
                 QByteArray::number((dir[0] == 'R' ? 0x1600 : 0x1A00) + p, 16) + "</Index><Name>PDO</Name>";
            for (int e = 0; e < 8; ++e)
                x += "<Entry><Index>#x" + QByteArray::number(0x6000 + e, 16) +
                     "</Index><SubIndex>0</SubIndex><BitLen>16</BitLen><Name>E</Name><DataType>UINT</DataType></Entry>";
            x += QByteArray("</") + dir + ">";
        }
    x += "<Dc><OpMode><Name>DC</Name><Desc>DC</Desc><AssignActivate>#x0300</AssignActivate></OpMode></Dc>"
         "</Device></Devices></Descriptions></EtherCATInfo>";
    return x;
}

const QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    static bool made = [] {
        for (int n = 0; n < 1000; ++n) {
            QFile f(dir.filePath(QStringLiteral("d%1.xml").arg(n, 4, 10, QLatin1Char('0'))));
            if (!f.open(QIODevice::WriteOnly) || f.write(Description(n)) < 0)
                return false;
        }
        return true;
    }();
    (void)made;
    return dir;
}

void BM_IndexColdLibrary(benchmark::State& state)
{
    const QString folder = Folder().path();
    for (auto _ : state) {
        CEsiLibrary::ClearCache();
        CEsiLibrary lib({folder}, 1033);
        benchmark::DoNotOptimize(lib.Files().size());
    }
}
BENCHMARK(BM_IndexColdLibrary)->Unit(benchmark::kMillisecond);

void BM_LoadSixtyFourSlavesWarm(benchmark::State& state)
{
    const QString folder = Folder().path();
    CEsiLibrary::ClearCache();
    CEsiLibrary(QStringList{folder}, 1033);
    std::vector<tagEtherCATSlave> slaves(64);
    for (int i = 0; i < 64; ++i) {
        slaves[size_t(i)].m_dwVendorId = 0xAB1;
        slaves[size_t(i)].m_dwProductCode = std::uint32_t(i * 15);
    }
    for (auto _ : state) {
        // A project load: the index is refreshed once, then every slave finds and loads its file.
        CEsiLibrary lib({folder}, 1033);
        for (auto& s : slaves) {
            tagEtherCATCfg desc;
            benchmark::DoNotOptimize(g_LoadSlaveDescription(desc, s, lib));
            g_MergeSlavePdos(desc, s);
        }
    }
}
BENCHMARK(BM_LoadSixtyFourSlavesWarm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
