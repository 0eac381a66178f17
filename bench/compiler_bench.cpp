// Compiling at the size of the largest programs: one program of 64 000 steps (the capacity of
// NX40) written in IL, the same program drawn as a ladder (converted to IL, then compiled; the
// counter "ratio" is its time over the IL program's; cpu_ms_il and cpu_ms_ladder are the
// processor times of the two), and a project of 500 programs read from their files (IL and
// ladder), checked, encoded and written into its release folder. Goals: 64 000 IL steps under
// 40 ms, as ladder under 100 ms, whatever Qt's hash seed (compare a run with QT_HASH_SEED=0).
#include "extlib/compiler/cmpproject.h"
#include "extlib/compiler/cmpsource.h"
#include "extlib/compiler/compiler.h"
#include "extlib/compiler/ldconvert.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/lddata.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

// Counts only the processor time of the calling thread, so work done on other threads is not in
// it. A single reading means nothing by itself; callers subtract two of them taken on the same
// thread.
double ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Holds the two query interfaces of one model for the length of a benchmark and releases them at
// its end. Declare it before the objects that use hw and ins: locals are destroyed in reverse
// order, so the pointers then outlive their users.
struct Queryers {
    IHardwareQueryer* hw = nullptr;
    IInstructionQueryer* ins = nullptr;
    explicit Queryers(const char* model)
    {
        // The program folder is set before the configuration path is asked for. The model name
        // becomes a file name there: "NX40" gives NX40.so.
        g_SetProgramFolder(QStringLiteral(QUILLET_BIN_DIR));
        IQueryerCreater().CreateGCMQueryer(g_fGetConfigPath() + u'/' + QString::fromLatin1(model) + QStringLiteral(".so"), hw, ins);
    }
    ~Queryers()
    {
        // Each pointer starts as null and is checked by itself, so a queryer that was not created
        // is simply passed over.
        if (hw)
            hw->Release();
        if (ins)
            ins->Release();
    }
};

// The model with room for as many subroutines as the project has.
class CRoomyHardware final : public IHardwareQueryer {
public:
    // Borrows the real queryer, which must outlive this object. Each query goes straight to it
    // except the subroutine limit.
    explicit CRoomyHardware(IHardwareQueryer* real) : m(real) {}
    BOOL GetInverterFaultText(int c, QString& a, QString& b) override { return m->GetInverterFaultText(c, a, b); }
    BOOL GetExpModuleTypeName(int t, QString& n) override { return m->GetExpModuleTypeName(t, n); }
    BOOL GetCommModuleTypeName(int t, QString& n) override { return m->GetCommModuleTypeName(t, n); }
    BOOL GetBatteryStateText(int s, QString& t) override { return m->GetBatteryStateText(s, t); }
    BOOL GetRunErrorText(int c, QString& t, QString& l) override { return m->GetRunErrorText(c, t, l); }
    BOOL GetRunStateText(int s, QString& t) override { return m->GetRunStateText(s, t); }
    BOOL GetCPUVersion(QString& v) override { return m->GetCPUVersion(v); }
    BOOL GetSysElemTableName(QString& n) override { return m->GetSysElemTableName(n); }
    // The project below has subroutines numbered 1 to 499, so 1000 leaves room for all of them.
    int GetMaxSubroutineCount() override { return 1000; }
    BOOL GetDataBlockInfo(tagDataBlockInfo& i) override { return m->GetDataBlockInfo(i); }
    int GetMaxIntRoutineCount() override { return m->GetMaxIntRoutineCount(); }
    BOOL GetInterruptMap(std::map<int, QString>& map) override { return m->GetInterruptMap(map); }
    BOOL IsReservedElem(const QString& a) override { return m->IsReservedElem(a); }
    BOOL GetElemFormat(const QString& a, int& lo, int& hi) override { return m->GetElemFormat(a, lo, hi); }
    BOOL GetElemRange(const QString& l, int b, int& f, int& la, int& n) override { return m->GetElemRange(l, b, f, la, n); }
    BOOL GetModCharacter(tagModCharacter& r) override { return m->GetModCharacter(r); }
    // Does nothing on purpose: this object lives on the stack and the real queryer belongs to
    // Queryers, which releases it. Passing the call on would release it twice.
    void Release() override {}
    BOOL IsElemIndexValid(const QString& l, int i) override { return m->IsElemIndexValid(l, i); }
    BOOL GetDefaultIntPriority(QByteArray& p) override { return m->GetDefaultIntPriority(p); }
    QString GetModelName() override { return m->GetModelName(); }
    BOOL GetProgLimit(const QString& k, int& v) override { return m->GetProgLimit(k, v); }

private:
    IHardwareQueryer* m;
};

// Networks of contacts, coils, comparisons and application instructions.
QStringList Network(int n)
{
    // The remainders keep the operands in fixed ranges while n varies them; X and Y numbers are
    // written in octal. For n = 1234: 1234 % 64 = 18 gives X22 and Y22, then M234, M237, D234 with
    // K34, and D1234 in the last two lines.
    const QString m = QString::number(n % 1000);
    return {QStringLiteral("LD X%1").arg(n % 64, 0, 8), QStringLiteral("AND M") + m, QStringLiteral("OR M%1").arg(n % 997),
            QStringLiteral("OUT Y%1").arg(n % 64, 0, 8), QStringLiteral("LD= D%1 K%2").arg(n % 500).arg(n % 100),
            QStringLiteral("MOV K%1 D%2").arg(n).arg(n % 7000), QStringLiteral("ADD D%1 K1 D%1").arg(n % 7000)};
}

// The main program of 64 000 steps in IL: 2 + 2 + 2 + 2 + 3 + 3 + 4 = 18 steps a network.
tagCmpProgram BigMain()
{
    // 63990 / 18 gives 3555 networks, exactly 63 990 steps, which leaves ten for END below the
    // capacity of 64 000. Each line carries its own index in the list as its position, read from
    // the size before the line is added.
    tagCmpProgram main;
    main.name = QStringLiteral("MAIN");
    main.path = QStringLiteral("/bench/MAIN.il");
    for (int n = 0; n < 63990 / 18; ++n)
        for (const QString& line : Network(n))
            main.lines << tagCmpLine{line, {int(main.lines.size()), -1}};
    main.lines << tagCmpLine{QStringLiteral("END"), {int(main.lines.size()), -1}};
    return main;
}

// The model tables are loaded and the source lines built before the loop, so a pass times only the
// compiler and its output.
void BM_Compile64000Steps(benchmark::State& state)
{
    Queryers q("NX40");
    CModelTables model;
    model.Load(q.ins, q.hw);
    tagCmpInput in;
    in.model = 80;
    in.programs << BigMain();
    for (auto _ : state) {
        tagCmpOutput out;
        CProjectCompiler(model).CompileProject(in, out);
        // The step count is checked as well as the files: a compile that lost part of the 63 990
        // steps would otherwise look like a fast one.
        if (out.files.isEmpty() || out.steps < 63900)
            state.SkipWithError("compile failed");
    }
}
BENCHMARK(BM_Compile64000Steps)->Unit(benchmark::kMillisecond);

// Each pass compiles both forms one after the other, so that a change in the machine's load
// touches both alike. The time the library reports is therefore the sum of the two; the counters
// give them apart.
void BM_Compile64000StepsLadder(benchmark::State& state)
{
    Queryers q("NX40");
    CModelTables model;
    model.Load(q.ins, q.hw);
    const tagCmpProgram main = BigMain();
    CLDData ladder;
    QVector<tagCmpMessage> messages;
    // The ladder is made once, outside the loop; only the way back from ladder to IL is measured.
    if (!CLadderConverter(model).ToLadder(main.lines, main, ladder, messages)) {
        state.SkipWithError("the program has no ladder form");
        return;
    }
    // A copy of the IL program that differs in source kind and path. Its lines are replaced by the
    // converted ones in every pass.
    tagCmpProgram drawn = main;
    drawn.source = 1;
    drawn.path = QStringLiteral("/bench/MAIN.ld");
    double il = 0, ld = 0, ilCpu = 0, ldCpu = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        tagCmpInput in;
        in.model = 80;
        in.programs << main;
        tagCmpOutput out;
        t.start();
        const double c0 = ThreadCpuNs();
        CProjectCompiler(model).CompileProject(in, out);
        il += double(t.nsecsElapsed());
        // One reading serves twice: it ends the IL half and starts the ladder half.
        const double c1 = ThreadCpuNs();
        ilCpu += c1 - c0;
        t.start();
        // Empties the list first; in the first pass it still holds the IL lines copied from main.
        // Conversion, copying into the input and compiling all count as ladder time.
        drawn.lines.clear();
        if (!CLadderConverter(model).ToIL(ladder, drawn, drawn.lines, messages)) {
            state.SkipWithError("the ladder did not convert");
            break;
        }
        tagCmpInput lin;
        lin.model = 80;
        lin.programs << drawn;
        tagCmpOutput lout;
        CProjectCompiler(model).CompileProject(lin, lout);
        ld += double(t.nsecsElapsed());
        ldCpu += ThreadCpuNs() - c1;
        if (lout.files.isEmpty() || lout.steps < 63900)
            state.SkipWithError("compile failed");
    }
    // The sums are in nanoseconds over all passes; dividing by n and 1e6 gives mean milliseconds.
    // The ratio needs no n: sums of 300 and 600 ms give 2.
    const double n = double(state.iterations());
    state.counters["ms_il"] = il / n / 1e6;
    state.counters["ms_ladder"] = ld / n / 1e6;
    state.counters["ratio"] = il > 0 ? ld / il : 0;
    // The same in processor time, which a loaded machine inflates less.
    state.counters["cpu_ms_il"] = ilCpu / n / 1e6;
    state.counters["cpu_ms_ladder"] = ldCpu / n / 1e6;
}
BENCHMARK(BM_Compile64000StepsLadder)->Unit(benchmark::kMillisecond);

// Receives the end of a compile job as a window message; a nonzero LPARAM marks a failure.
class CDone : public CMsgWnd {
public:
    LRESULT OnMessage(UINT msg, WPARAM, LPARAM l) override
    {
        if (msg == WM_COMPILE_DONE) {
            done = true;
            failed = l != 0;
        }
        return 0;
    }
    bool done = false, failed = false;
};

// Writes the 500 source files once into a temporary folder, then runs the whole project job on
// them in each pass. The same widened hardware queryer serves the project data and the model
// tables, so both see the same subroutine limit.
void BM_CompileProject500(benchmark::State& state)
{
    Queryers q("NX60");
    CRoomyHardware hw(q.hw);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("POUS")));
    CDataManageCenter data;
    data.SetProjectPath(dir.filePath(QStringLiteral("bench.tprj")));
    data.SetQueryer(&hw, q.ins);
    data.SetModelCode(100);
    CModelTables model;
    model.Load(q.ins, &hw);
    QList<tagCmpFile> files;
    for (int p = 0; p < 500; ++p) {
        tagCmpFile f;
        // Program 0 is the main program: ID 1, number -1. Program 3 is a subroutine with ID 4,
        // number 3 and the name SUB3.
        f.nID = p + 1;
        f.nKind = p == 0 ? 0 : 1;
        f.nNumber = p == 0 ? -1 : p;
        f.strName = p == 0 ? QStringLiteral("MAIN") : QStringLiteral("SUB%1").arg(p);
        QStringList lines;
        // Twelve networks a program, numbered on from the program before: program 2 takes 24 to
        // 35, so neighbours do not hold the same text.
        for (int n = 0; n < 12; ++n)
            lines << Network(p * 12 + n);
        lines << (p == 0 ? QStringLiteral("END") : QStringLiteral("SRET"));
        tagSourceFile info;
        info.kind = f.nKind;
        if (p % 2) {
            // Half of them ladders.
            CLDData ladder;
            QVector<tagCmpLine> il;
            for (const QString& l : lines)
                il << tagCmpLine{l, {}};
            QVector<tagCmpMessage> messages;
            CLadderConverter(model).ToLadder(il, {}, ladder, messages);
            f.nType = 1;
            f.strPath = dir.filePath(QStringLiteral("POUS/%1.ld").arg(f.strName));
            cmpsource::WriteLadder(f.strPath, ladder, info);
        } else {
            f.nType = 0;
            f.strPath = dir.filePath(QStringLiteral("POUS/%1.il").arg(f.strName));
            cmpsource::WriteIL(f.strPath, lines, info);
        }
        files << f;
    }
    CErrorCenter messages;
    for (auto _ : state) {
        // A new probe for each pass, so that done and failed start as false.
        CDone probe;
        ICompileExecuter* job = ICompilerCreater().CreateCompiler(&files, probe.GetSafeHwnd(), emCmpProject, &data, &messages);
        job->Execute();
        // The job is let go right after it is started and not touched again; its end is learned
        // from the probe alone.
        job->Release();
        // Keeps handling events until the message has come. The call returns when nothing is
        // pending, so the loop polls and notices the end without a long sleep.
        while (!probe.done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (probe.failed)
            state.SkipWithError("compile failed");
        // Clears the compile page, so that messages do not pile up from pass to pass.
        messages.ClearMessage(emPageCompile);
    }
}
// Wall-clock time is what counts here, because the main thread spends the pass polling for the
// end.
BENCHMARK(BM_CompileProject500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The application object must exist before the benchmarks run, since the project benchmark
    // processes its events.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
