// From launch to idle on a project of many programs, each a ladder with rungs (the main program
// a longer one, opened at start): the project read, the model bound, the project tree built and
// shown, the main program opened.
// - In process, with 1 250, 5 000 and 20 000 programs: the time per program (us_per_program;
//   equal for all when the start is linear in the number of programs; the goal is 20 000 at most
//   4.4 times 5 000).
// - The program `quillet` started as a process with its splash, on 20 000 programs, until its
//   start has left nothing to do (goal: under 1 s; of_limit is the time over 1 s; cpu_ms the
//   processor time the program took, which other work on the machine does not stretch).
// The settings store lives in a temporary folder.
#include "app/strovikapp.h"
#include "bench/benchproject.h"
#include "mainframe/mainfrm.h"
#include "platform/core/prompt.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

// A project of many programs with content: MAIN a longer ladder, the subroutines short ones.
QString MakeProject(const QString& folder, int programs)
{
    const QByteArray mainBytes = benchproject::WiredRungs(folder, 300), subBytes = benchproject::WiredRungs(folder, 8);
    return benchproject::MakeProject(folder, programs,
                                     [&](const QString& name) { return name == QLatin1String("MAIN") ? mainBytes : subBytes; });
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

using benchproject::Idle;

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
        auto env = std::make_unique<benchproject::CEnvironment>(path);
        if (!env->IsOpen()) {
            state.SkipWithError("start-up failed");
            break;
        }
        Idle();
        ms += double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        env.reset();
        state.ResumeTiming();
    }
    state.counters["us_per_program"] = ms * 1000.0 / double(state.iterations()) / programs;
}
BENCHMARK(BM_LaunchToIdle)->Arg(1250)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    return benchproject::RunEnvironmentBenchmarks(argc, argv);
}
