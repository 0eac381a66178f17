// From launch to idle on a project of many programs, each a ladder with rungs (the main program
// a longer one, opened at start): the project read, the model bound, the project tree built and
// shown, the main program opened.
// - In process, with 10 000 and 20 000 programs: the time per program (us_per_program; equal
//   for both when the start is linear in the number of programs).
// - The program `quillet` started as a process with its splash, on 20 000 programs, until its
//   start has left nothing to do (goal: under 1 s; of_limit is the time over 1 s; cpu_ms the
//   processor time the program took, which other work on the machine does not stretch).
// The settings store lives in a temporary folder.
#include "app/project/projcenter.h"
#include "app/project/projectfilecodec.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/lddata.h"
#include "mainframe/mainfrm.h"
#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <unistd.h>

void g_RegisterModules(CStrovikApp& app);

namespace {

// The bytes of a ladder program of the given number of rungs (a contact, a closed contact and a
// coil each).
QByteArray LadderFile(const QString& folder, int rungs)
{
    CLDData d;
    for (int i = 0; i < rungs; ++i) {
        const int types[] = {CLDElement::emOpenContact, CLDElement::emCloseContact, CLDElement::emCoil};
        const QString texts[] = {QStringLiteral("X%1").arg(i % 8), QStringLiteral("M%1").arg(i), QStringLiteral("Y%1").arg(i % 8)};
        for (int k = 0; k < 3; ++k) {
            LDElemPtr e = CLDData::CreateCorrespondElem(types[k]);
            e->m_nRow = std::uint32_t(i);
            e->m_nCol = k == 2 ? CLDData::nMaxCol : std::uint32_t(k);
            e->m_strText = texts[k];
            e->m_pOwner = &d;
            d.m_mapElems.Put(e);
        }
        for (std::uint32_t c = 2; c < CLDData::nMaxCol; ++c) {
            LDElemPtr h = CLDData::CreateCorrespondElem(CLDElement::emHLine);
            h->m_nRow = std::uint32_t(i);
            h->m_nCol = c;
            h->m_pOwner = &d;
            d.m_mapElems.Put(h);
        }
    }
    const QString path = folder + QStringLiteral("/ladder.tmp");
    d.SaveFile(path);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    f.close();
    QFile::remove(path);
    return bytes;
}

// A project of the given number of programs (main program and subroutines) with its tables.
QString MakeProject(const QString& folder, int programs)
{
    tagProjFileData d;
    d.strModel = QStringLiteral("NX20");
    d.strCPUVersion = QStringLiteral("V1.82");
    d.strHardwareFile = QStringLiteral("NX20.so");
    int id = 1;
    auto add = [&](int type, int kind, const QString& name, const QString& file, int number) {
        tagFileProp f;
        f.nID = id++;
        f.nType = type;
        f.nKind = kind;
        f.strName = name;
        f.strPath = file;
        f.nNumber = number;
        d.files << f;
    };
    add(emFileLD, emPOUMain, QStringLiteral("MAIN"), QStringLiteral("MAIN.LD"), 0);
    for (int i = 1; i < programs; ++i)
        add(emFileLD, emPOUSubroutine, QStringLiteral("SBR_%1").arg(i), QStringLiteral("SBR_%1.LD").arg(i), i);
    add(emFileGVT, emPOUNone, {}, QStringLiteral("GlobalVarTbl.GVT"), -1);
    add(emFileDB, emPOUNone, {}, QStringLiteral("DatBlock.DB"), -1);
    add(emFileSysBlock, emPOUNone, {}, QStringLiteral("SysCfgInfo.SSC"), -1);
    add(emFileCrossRef, emPOUNone, {}, QStringLiteral("CrossRefTbl.CRS"), -1);
    add(emFileElemMon, emPOUNone, QStringLiteral("EMT_1"), QStringLiteral("EMT_1.CMT"), -1);
    d.nNextFileID = id;
    d.nSubCreated = programs - 1;
    for (const char* sub : {"POUS", "Release", "DATA", "Temp", "UpLoad"})
        QDir(folder).mkpath(QString::fromLatin1(sub));
    const QByteArray mainBytes = LadderFile(folder, 300), subBytes = LadderFile(folder, 8);
    for (const tagFileProp& f : d.files) {
        const QString path = folder + u'/' + CProjCenter::RecordFolder(f) + u'/' + f.strPath;
        if (f.nType == emFileLD) {
            QFile out(path);
            if (!out.open(QIODevice::WriteOnly) || out.write(f.nKind == emPOUMain ? mainBytes : subBytes) < 0)
                return {};
        } else {
            gorlen::WriteEmptyDataFile(f.nType, f.nKind, path);
        }
    }
    QByteArray bytes;
    const QString path = folder + QStringLiteral("/Bench.tprj");
    if (CProjFileCodec::Encode(d, bytes) != EProjFileError::emOK || !g_WriteFileAtomic(path, bytes))
        return {};
    return path;
}

// One project per size for the whole run.
QString Project(int programs)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> dirs;
    static std::map<int, QString> paths;
    if (!paths.count(programs)) {
        dirs[programs] = std::make_unique<QTemporaryDir>();
        paths[programs] = MakeProject(dirs[programs]->path(), programs);
    }
    return paths[programs];
}

// Runs the event loop until nothing is left to do.
void Idle()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void BM_LaunchToIdle(benchmark::State& state)
{
    const int programs = int(state.range(0));
    const QString path = Project(programs);
    if (path.isEmpty()) {
        state.SkipWithError("the project could not be written");
        return;
    }
    CScopedScriptedPrompt prompt;  // a question would stop the run: every one is answered
    double ms = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto app = std::make_unique<CStrovikApp>();
        g_RegisterModules(*app);
        if (!app->InitInstance({path}) || !app->IsProjectOpen()) {
            state.SkipWithError("start-up failed");
            break;
        }
        Idle();
        ms += double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        if (auto* frame = dynamic_cast<CMainFrame*>(app->GetMainFrame())) {
            app->GetProjCenter()->SetModified(FALSE);
            app->CloseProject(FALSE, TRUE);
            frame->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            delete frame;
        }
        app->SetMainFrame(nullptr);
        app->ExitInstance();
        app.reset();
        state.ResumeTiming();
    }
    state.counters["us_per_program"] = ms * 1000.0 / double(state.iterations()) / programs;
}
BENCHMARK(BM_LaunchToIdle)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The user and system time of a running process so far, in ms (0 when it cannot be read).
double ProcessCpuMs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // Fields after the command name in parentheses: state is the 3rd, utime the 14th, stime the 15th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// `quillet <project>` as a process: from its start to the line it writes when idle.
void BM_ProcessLaunchToIdle20000(benchmark::State& state)
{
    const QString path = Project(20000);
    if (path.isEmpty()) {
        state.SkipWithError("the project could not be written");
        return;
    }
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUILLET_QUIT_WHEN_IDLE"), QStringLiteral("1"));
    double ms = 0, cpuMs = 0;
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(QUILLET_BIN_DIR "/quillet"), {path});
        QByteArray err;
        for (;;) {
            err += p.readAllStandardError();
            if (err.contains("idle") || p.state() == QProcess::NotRunning || t.elapsed() > 60000)
                break;
            p.waitForReadyRead(20);
        }
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        const double cpu = ProcessCpuMs(p.processId());
        state.PauseTiming();
        if (!p.waitForFinished(60000))
            p.kill();
        if (!err.contains("idle")) {
            state.SkipWithError("the program did not become idle");
            break;
        }
        ms += elapsed;
        cpuMs += cpu;
        state.ResumeTiming();
    }
    if (state.iterations() > 0) {
        state.counters["of_limit"] = ms / double(state.iterations()) / 1000.0;
        state.counters["cpu_ms"] = cpuMs / double(state.iterations());
    }
}
BENCHMARK(BM_ProcessLaunchToIdle20000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8() + "/config");
    qputenv("XDG_DATA_HOME", home.path().toUtf8() + "/data");
    qputenv("XDG_CACHE_HOME", home.path().toUtf8() + "/cache");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    g_SetProgramFolder(QStringLiteral(QUILLET_BIN_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
