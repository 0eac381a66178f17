// The CANopen configuration: listing a device library of 1 000 generated EDS files from a cold
// cache (goal: under 1 s), painting a network of 63 devices (goal: under 16 ms a paint), and
// rebuilding the start-up SDO lists of 62 slaves (goal: under 50 ms).
#include "config/canopen/network/canopenlayout.h"
#include "extlib/fieldbus/canopeneds.h"
#include "extlib/fieldbus/edslibrary.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A drive with four receive and four transmit PDOs of two mappings each, product code n.
QByteArray Eds(int n)
{
    QByteArray t = "[FileInfo]\nDescription=Bench drive\n[DeviceInfo]\nVendorName=Bench Works, Ltd.\nProductName=Drive " +
                   QByteArray::number(n) + "\nOrderCode=D" + QByteArray::number(n) + "\nBmpType=J6\n"
                   "[1000]\nParameterName=Device type\nDataType=0x0007\nAccessType=ro\nDefaultValue=0x00020192\n"
                   "[1005]\nParameterName=COB-ID SYNC\nDataType=0x0007\nAccessType=rw\nDefaultValue=0x80\n"
                   "[1017]\nParameterName=Producer heartbeat time\nDataType=0x0006\nAccessType=rw\nDefaultValue=0\n"
                   "[1018sub1]\nParameterName=Vendor ID\nDataType=0x0007\nDefaultValue=0x10\n"
                   "[1018sub2]\nParameterName=Product code\nDataType=0x0007\nDefaultValue=" + QByteArray::number(n) +
                   "\n[1018sub3]\nParameterName=Revision number\nDataType=0x0007\nDefaultValue=1\n"
                   "[OptionalObjects]\nSupportedObjects=16\n";
    for (int i = 0; i < 16; ++i)
        t += QByteArray::number(i + 1) + "=0x" + QByteArray::number((i < 8 ? 0x1400 : 0x1800) + (i % 8 < 4 ? 0 : 0x200) + i % 4, 16) + "\n";
    for (int base : {0x1400, 0x1800})
        for (int p = 0; p < 4; ++p) {
            const QByteArray comm = QByteArray::number(base + p, 16).toUpper(), map = QByteArray::number(base + 0x200 + p, 16).toUpper();
            t += "[" + comm + "]\nParameterName=PDO parameter\nSubNumber=6\n[" + comm + "sub1]\nDefaultValue=$NODEID+0x" +
                 QByteArray::number(base == 0x1400 ? 0x200 + p * 0x100 : 0x180 + p * 0x100, 16) + "\n[" + comm +
                 "sub2]\nParameterName=Transmission type\nDataType=0x0005\nDefaultValue=255\n[" + comm +
                 "sub3]\nParameterName=Inhibit time\nDataType=0x0006\nDefaultValue=0\n[" + comm +
                 "sub5]\nParameterName=Event timer\nDataType=0x0006\nDefaultValue=0\n[" + map +
                 "]\nParameterName=PDO mapping\nSubNumber=3\n[" + map + "sub0]\nDataType=0x0005\nAccessType=rw\nDefaultValue=2\n[" + map +
                 "sub1]\nDefaultValue=0x60400010\n[" + map + "sub2]\nDefaultValue=0x607A0020\n";
        }
    t += "[6040]\nParameterName=Controlword\nDataType=0x0006\nAccessType=rww\nDefaultValue=0\n"
         "[607A]\nParameterName=Target position\nDataType=0x0004\nAccessType=rww\nDefaultValue=0\n";
    return t;
}

const QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        for (int n = 0; n < 1000; ++n) {
            QFile f(dir.filePath(QStringLiteral("d%1.eds").arg(n, 4, 10, QLatin1Char('0'))));
            if (!f.open(QIODevice::WriteOnly) || f.write(Eds(n)) < 0)
                return false;
        }
        return true;
    }();
    (void)made;
    return dir;
}

// The first index of the process, the one a user meets when the dialog first opens: its code
// and the reader's tables are cold too, which the repeated runs below no longer show. One
// iteration, before any other benchmark of this program touches the library.
void BM_LibraryColdListFirst(benchmark::State& state)
{
    const QString folder = Folder().path();
    for (auto _ : state) {
        CEdsLibrary::ClearCache();
        CEdsLibrary lib({folder});
        benchmark::DoNotOptimize(lib.Files().size());
    }
}
BENCHMARK(BM_LibraryColdListFirst)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LibraryColdList(benchmark::State& state)
{
    const QString folder = Folder().path();
    for (auto _ : state) {
        CEdsLibrary::ClearCache();
        CEdsLibrary lib({folder});
        benchmark::DoNotOptimize(lib.Files().size());
    }
}
BENCHMARK(BM_LibraryColdList)->Unit(benchmark::kMillisecond);

void BM_PaintNetwork63(benchmark::State& state)
{
    std::vector<QSize> pictures;
    std::vector<int> widths;
    std::vector<tagCanopenPictureDevice> devices;
    for (int d = 0; d < 63; ++d) {
        const unsigned kind = d == 0 ? 0u : unsigned(d % 5);
        devices.push_back({d + 1, QStringLiteral("Device %1").arg(d), kind});
        pictures.push_back(g_CanopenPictureSize(kind));
        widths.push_back(60);
    }
    const tagCanopenLayout layout = g_LayoutCanopenNetwork(QSize(800, 600), pictures, widths);
    QImage img(layout.canvas, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&img);
        g_PaintCanopenNetwork(p, layout, devices, 5);
    }
}
BENCHMARK(BM_PaintNetwork63)->Unit(benchmark::kMillisecond);

void BM_StartupLists62(benchmark::State& state)
{
    CEdsFile eds;
    eds.Parse(Eds(1));
    CanopenData net;
    for (int i = 0; i < 62; ++i) {
        tagCanSlave s;
        s.byNodeId = std::uint8_t(i + 2);
        g_FillSlaveFromEds(s, eds, net);
        net.m_slaves.push_back(s);
    }
    for (auto _ : state)
        for (tagCanSlave& s : net.m_slaves)
            g_BuildStartupSdoList(s, FALSE, eds);
}
BENCHMARK(BM_StartupLists62)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);   // fonts for the picture's labels
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
