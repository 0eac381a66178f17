// Fuzz target: the files of the two monitor programs. The first byte picks the program (the
// sequence monitor or the axis path monitor) and the form (its binary .data settings file or its
// CSV export); the rest is the file. A file that reads is written again in the same form and
// must read back.
#include "platform/chart/chart.h"
#include "platform/chart/chartserie.h"
#include "platform/core/fileio.h"
#include "platform/core/prompt.h"
#include "platform/testing/fuzzing.h"
#include "tools/monitorcore/monitorlink.h"
#include "tools/monitorcore/sequencemodel.h"
#include "tools/monitorcore/trackmodel.h"
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {
// A controller that takes everything and sends nothing: reading a file never reaches it.
class CIdleLink final : public IOscilloLink {
public:
    long SetData(int, tagOscilloSetting*) override { return 1; }
    long GetData(tagOscilloData*) override { return 1; }
    long WriteElem(CSoftAddrMap*) override { return 1; }
    void SetInterface(EnumInterfaceType) override {}
    void SetConfig(const tagSerialInfo&) override {}
    void SetProtocol(EnumProtocalType) override {}
    void SetSerialDevice(int, const QString&) override {}
};

struct SMonitorFuzz {
    SMonitorFuzz()
    {
        // Nothing a reader does may wait for a user.
        g_SetPromptService(std::make_unique<CScriptedPrompt>());
    }
    QTemporaryDir dir;
    CIdleLink link;
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

SMonitorFuzz& Fuzz()
{
    static SMonitorFuzz* f = new SMonitorFuzz;  // kept: the exit handlers run after Qt's statics
    return *f;
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString& path)
{
    QByteArray bytes;
    return g_ReadWholeFile(path, bytes, 1 << 28) ? bytes : QByteArray();
}

// Reads the file in one form, writes it again and reads that back.
template <class Model>
void RoundTrip(const QByteArray& file, bool csv)
{
    SMonitorFuzz& f = Fuzz();
    const QString in = f.Path(csv ? "in.csv" : "in.data"), out = f.Path(csv ? "out.csv" : "out.data");
    if (!WriteBytes(in, file))
        return;
    chart::CChart chart, otherChart;
    Model model(f.link, chart, f.dir.path() + u'/');
    if (!(csv ? model.ImportCsv(in) : model.LoadSettings(in)))
        return;  // refused
    if (!(csv ? model.ExportCsv(out) : model.SaveSettings(out)))
        __builtin_trap();
    Model back(f.link, otherChart, f.dir.path() + u'/');
    if (!(csv ? back.ImportCsv(out) : back.LoadSettings(out)))
        __builtin_trap();  // what the writer writes, the reader must take
}

// A file of each form made by the programs' own writers.
template <class Model>
void AddSeeds(std::uint8_t selector, Model& model, std::vector<QByteArray>& seeds)
{
    const QString data = Fuzz().Path("seed.data"), csv = Fuzz().Path("seed.csv");
    if (model.SaveSettings(data))
        seeds.push_back(QByteArray(1, char(selector)) + ReadBytes(data));
    if (model.ExportCsv(csv))
        seeds.push_back(QByteArray(1, char(selector + 1)) + ReadBytes(csv));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray file(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    switch (data[0] % 4) {
    case 0: RoundTrip<CSequenceModel>(file, false); break;
    case 1: RoundTrip<CSequenceModel>(file, true); break;
    case 2: RoundTrip<CTrackModel>(file, false); break;
    default: RoundTrip<CTrackModel>(file, true); break;
    }
    return 0;
}

std::vector<QByteArray> g_FuzzSeeds()
{
    std::vector<QByteArray> seeds;
    SMonitorFuzz& f = Fuzz();
    chart::CChart chart, pathChart;
    CSequenceModel sequence(f.link, chart, f.dir.path() + u'/');
    sequence.AddChannel(tagOscilloElem{"D100", 0, emGCMDataInt, 0x0000FF});
    sequence.AddChannel(tagOscilloElem{"M0", 0, emGCMDataBool, 0x00FF00});
    for (int i = 0; i < 4; ++i) {
        sequence.Serie(0)->AddPoint(10.0 * i, i * i);
        sequence.Serie(1)->AddPoint(10.0 * i, i % 2);
    }
    AddSeeds(0, sequence, seeds);
    CTrackModel track(f.link, pathChart, f.dir.path() + u'/');
    track.m_channels[0] = tagOscilloElem{"AXIS0", 17, emGCMDataDInt, 0};
    for (std::uint32_t i = 0; i < 5; ++i)
        track.AddTrackItem({i, double(i), -double(i), 0.5 * i});
    AddSeeds(2, track, seeds);
    return seeds;
}
