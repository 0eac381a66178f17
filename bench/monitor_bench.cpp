// The monitoring cycle of the main window against nxsim started as a process:
// - TCP with 1 000 visible elements, for three seconds: how many elements are refreshed per
//   100 ms cycle (goal: all of them, every cycle);
// - a pseudo-terminal at 115 200 baud with a full ladder screen of elements (160 bits and 40
//   registers), for three seconds: the same (goal: all of them, every cycle);
// - scrolling a monitored ladder one screen at a time over a pseudo-terminal at 9 600 baud: the
//   time from the scroll to the new rows' values in the document (goal: within 300 ms).
// Counters: reads (value requests answered), elements_per_cycle (elements refreshed per
// 100 ms), refreshed (elements_per_cycle / visible elements), busy_ticks (timer ticks that
// found the previous request unanswered); for scrolling ms_median and ms_max over the scrolls
// and of_limit (ms_max over 300 ms).
#include "app/mdidocbase.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/tavrin/communicater.h"
#include "mainframe/mainfrm.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/widgets/docview.h"
#include "resources/quillet_strings.h"
#include "sim/tests/nxsimprocess.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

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

// A monitored ladder screen: rows of two contacts, a coil and a register, with the scattered
// addresses of a real program. Scrolling shows other rows; the time the document first holds
// values for every element of its rows is noted.
class CScrollDoc : public CMDIDocBase {
public:
    static constexpr int kRows = 10;  // a view 800 pixels tall, rows 81 pixels tall
    static inline int s_firstRow = 0;
    static inline QElapsedTimer s_since;
    static inline qint64 s_shownAfter = -1;

    static QVector<tagSoftAddr> Screen(int first)
    {
        QVector<tagSoftAddr> out;
        auto add = [&out](const QString& addr, int type) {
            tagSoftAddr r;
            r.strAddr = addr;
            r.nDataType = type;
            out << r;
        };
        for (int row = first; row < first + kRows; ++row) {
            add(QStringLiteral("M%1").arg(row * 97 % 8000), emGCMDataBool);
            add(QStringLiteral("M%1").arg((row * 211 + 5) % 8000), emGCMDataBool);
            add(QStringLiteral("M%1").arg((row * 31 + 7) % 8000), emGCMDataBool);
            add(QStringLiteral("D%1").arg(row * 53 % 8000), emGCMDataInt);
        }
        return out;
    }
    void Serialize(CArchive&) override {}
    BOOL FillMonitorBuffer(CMonitElemBuffer* buffer) override
    {
        CSoftAddrMap map;
        for (const tagSoftAddr& e : Screen(s_firstRow))
            map.AddElem(e);
        return buffer->WriteMonitBuf(&map, 0);
    }
    BOOL ReadMonitorBuffer(CMonitElemBuffer* buffer) override
    {
        CSoftAddrMap values;
        buffer->ReadMonitBuf(&values);
        for (const tagSoftAddr& e : Screen(s_firstRow)) {
            const tagSoftAddr* v = values.Find(CSoftAddrMap::MakeKey(e.nDataType, e.strAddr));
            if (!v || !v->bValueRead)
                return TRUE;
        }
        if (s_shownAfter < 0)
            s_shownAfter = s_since.elapsed();
        return TRUE;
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

    bool Start(int baud, const QString& docClass)
    {
        quillet_InitStringResources();
        g_SetProgramFolder(QString::fromUtf8(QUILLET_BIN_DIR));
        CRuntimeClass::Register(QStringLiteral("CScreenDoc"), [] { return static_cast<QObject*>(new CScreenDoc); });
        CRuntimeClass::Register(QStringLiteral("CScrollDoc"), [] { return static_cast<QObject*>(new CScrollDoc); });
        app = std::make_unique<CStrovikApp>();
        RegisterMainFrame(*app);
        if (!app->InitInstance({}))
            return false;
        frame = dynamic_cast<CMainFrame*>(app->GetMainFrame());
        if (!frame)
            return false;
        if (baud > 0) {
            const QStringList lines = sim.Start({"--model", "NX40", "--pty", "--pty-baud", QString::number(baud)}, 1);
            if (lines.isEmpty())
                return false;
            tagSerialInfo si;
            si.nPort = 7;
            si.nBaudRate = baud;
            CCommunicater::SetSerialDeviceName(7, lines[0].section(u' ', 2));
            CCommunicater::SetInterface(emInterfaceSerial);
            CCommunicater::SetCommunicatCPPCfg(&si, 0);
            CCommunicater::SetResponseTimeout(3000);
        } else if (!g_StartSimOnTcp(sim, "NX40")) {
            return false;
        }
        if (!g_DownloadTinyProgram() || CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal) != 1)
            return false;
        tmpl = std::make_unique<CDocTemplate>(130, docClass, QStringLiteral("CLDView"), QStringList{}, &app->Services());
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
    if (!s.Start(pty ? 115200 : 0, QStringLiteral("CScreenDoc"))) {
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
}

void BM_MonitorTcp1000(benchmark::State& state) { RunCycle(state, false, 500, 500); }
BENCHMARK(BM_MonitorTcp1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MonitorPtyScreen(benchmark::State& state) { RunCycle(state, true, 160, 40); }
BENCHMARK(BM_MonitorPtyScreen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs the event loop until the document shows its screen; false after 10 s.
bool WaitShown()
{
    QElapsedTimer t;
    t.start();
    while (CScrollDoc::s_shownAfter < 0) {
        if (t.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

void BM_ScrollMonitoredLadder9600(benchmark::State& state)
{
    constexpr int kScrolls = 20;
    CScrollDoc::s_firstRow = 0;
    CScrollDoc::s_shownAfter = -1;
    CScrollDoc::s_since.start();
    Session s;
    if (!s.Start(9600, QStringLiteral("CScrollDoc"))) {
        state.SkipWithError("nxsim or the main window did not start");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        s.frame->StartMonitoring();
        if (!WaitShown()) {
            state.SkipWithError("the first screen never showed its values");
            break;
        }
        for (int k = 1; k <= kScrolls; ++k) {
            // The scrolls land at different points of the monitoring cycle.
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < 200 + (k * 37) % 150)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            CScrollDoc::s_firstRow += CScrollDoc::kRows;
            CScrollDoc::s_shownAfter = -1;
            CScrollDoc::s_since.start();
            PostMessage(s.frame->GetSafeHwnd(), WM_WATCH_LIST_CHANGED, 0, 0);
            if (!WaitShown()) {
                state.SkipWithError("a screen never showed its values");
                break;
            }
            ms.push_back(double(CScrollDoc::s_shownAfter));
        }
        s.frame->StopMonitoring();
    }
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["ms_median"] = ms[ms.size() / 2];
    state.counters["ms_max"] = ms.back();
    state.counters["of_limit"] = ms.back() / 300.0;
}
BENCHMARK(BM_ScrollMonitoredLadder9600)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
