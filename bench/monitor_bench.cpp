// The monitoring cycle of the main window against nxsim started as a process, for three
// seconds each:
// - TCP with 1 000 visible elements: how many elements are refreshed per 100 ms cycle (goal:
//   all of them, every cycle);
// - a pseudo-terminal at 115 200 baud with a full ladder screen of elements (160 bits and 40
//   registers): how much of the line's answer direction carries element data (goal: 80 %).
// Counters: reads (value requests answered), elements_per_cycle (elements refreshed per
// 100 ms), refreshed (elements_per_cycle / visible elements), busy_ticks (timer ticks that
// found the previous request unanswered), line_use (bytes of element values — the valid flag
// and the value, 5 bytes an element — per second over the line's 11 520 bytes per second).
#include "app/mdidocbase.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/mainfrm.h"
#include "platform/core/paths.h"
#include "platform/widgets/docview.h"
#include "resources/quillet_strings.h"
#include "sim/tests/nxsimprocess.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A document whose visible elements are a fixed list.
class CScreenDoc : public CMDIDocBase {
public:
    static inline QVector<tagSoftAddr> s_elems;
    void Serialize(CArchive&) override {}
    BOOL FillMonitorBuffer(CMonitElemBuffer* buffer) override
    {
        CSoftAddrMap map;
        for (const tagSoftAddr& e : s_elems)
            map.AddElem(e);
        return buffer->WriteMonitBuf(&map, 0);
    }
};

QVector<tagSoftAddr> Elements(int bits, int words)
{
    QVector<tagSoftAddr> out;
    for (int i = 0; i < bits; ++i) {
        tagSoftAddr r;
        r.strAddr = QStringLiteral("M%1").arg(i);
        r.nDataType = emGCMDataBool;
        out << r;
    }
    for (int i = 0; i < words; ++i) {
        tagSoftAddr r;
        r.strAddr = QStringLiteral("D%1").arg(i);
        r.nDataType = emGCMDataInt;
        out << r;
    }
    return out;
}

struct Session {
    std::unique_ptr<CStrovikApp> app;
    CMainFrame* frame = nullptr;
    std::unique_ptr<CDocTemplate> tmpl;
    CNxSimProcess sim;

    bool Start(bool pty)
    {
        quillet_InitStringResources();
        g_SetProgramFolder(QString::fromUtf8(QUILLET_BIN_DIR));
        CRuntimeClass::Register(QStringLiteral("CScreenDoc"), [] { return static_cast<QObject*>(new CScreenDoc); });
        app = std::make_unique<CStrovikApp>();
        RegisterMainFrame(*app);
        if (!app->InitInstance({}))
            return false;
        frame = dynamic_cast<CMainFrame*>(app->GetMainFrame());
        if (!frame)
            return false;
        if (pty) {
            const QStringList lines = sim.Start({"--model", "NX40", "--pty", "--pty-baud", "115200"}, 1);
            if (lines.isEmpty())
                return false;
            tagSerialInfo si;
            si.nPort = 7;
            si.nBaudRate = 115200;
            CCommunicater::SetSerialDeviceName(7, lines[0].section(u' ', 2));
            CCommunicater::SetInterface(emInterfaceSerial);
            CCommunicater::SetCommunicatCPPCfg(&si, 0);
            CCommunicater::SetResponseTimeout(3000);
        } else if (!g_StartSimOnTcp(sim, "NX40", 3000)) {
            return false;
        }
        if (CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal) != 1)
            return false;
        tmpl = std::make_unique<CDocTemplate>(130, QStringLiteral("CScreenDoc"), QStringLiteral("CLDView"), QStringList{}, &app->Services());
        return tmpl->OpenDocumentFile(QString()) != nullptr;
    }
    ~Session()
    {
        if (frame && frame->IsMonitoring())
            frame->StopMonitoring();
        CCommunicater::Destroy();
        sim.Kill();
        if (frame) {
            frame->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            delete frame;
        }
        if (app) {
            app->SetMainFrame(nullptr);
            app->ExitInstance();
        }
    }
};

void RunCycle(benchmark::State& state, bool pty, int bits, int words)
{
    CScreenDoc::s_elems = Elements(bits, words);
    Session s;
    if (!s.Start(pty)) {
        state.SkipWithError("nxsim or the main window did not start");
        return;
    }
    double reads = 0, elements = 0, busy = 0, ms = 0;
    for (auto _ : state) {
        s.frame->StartMonitoring();
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ms += double(t.elapsed());
        const auto& c = s.frame->MonitorCounters();
        reads += double(c.reads);
        elements += double(c.elements);
        busy += double(c.busyTicks);
        s.frame->StopMonitoring();
    }
    const double visible = bits + words + 9;  // with the status registers of every list
    const double perCycle = ms > 0 ? elements / (ms / 100.0) : 0;
    state.counters["reads"] = reads;
    state.counters["elements_per_cycle"] = perCycle;
    state.counters["refreshed"] = perCycle / visible;
    state.counters["busy_ticks"] = busy;
    if (pty)
        state.counters["line_use"] = ms > 0 ? (elements * 5.0) / (ms / 1000.0) / 11520.0 : 0;
}

void BM_MonitorTcp1000(benchmark::State& state) { RunCycle(state, false, 500, 500); }
BENCHMARK(BM_MonitorTcp1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MonitorPtyScreen(benchmark::State& state) { RunCycle(state, true, 160, 40); }
BENCHMARK(BM_MonitorPtyScreen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The settings the main window writes go to a temporary folder.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8() + "/config");
    qputenv("XDG_DATA_HOME", home.path().toUtf8() + "/data");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
