// From launch to idle: the environment started on a project of 10 000 programs (project read,
// model bound, project tree built and shown, main program opened). The settings store lives in
// a temporary folder.
#include "app/project/projcenter.h"
#include "app/project/projectfilecodec.h"
#include "app/strovikapp.h"
#include "extlib/gorlen/datafile.h"
#include "mainframe/mainfrm.h"
#include "platform/core/fileio.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

void g_RegisterModules(CStrovikApp& app);

namespace {
constexpr int kPrograms = 10000;

// A project of the given number of programs (main program and subroutines) with its tables, the
// program files written empty.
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
    for (const tagFileProp& f : d.files)
        gorlen::WriteEmptyDataFile(f.nType, f.nKind, folder + u'/' + CProjCenter::RecordFolder(f) + u'/' + f.strPath);
    QByteArray bytes;
    const QString path = folder + QStringLiteral("/Bench.tprj");
    if (CProjFileCodec::Encode(d, bytes) != EProjFileError::emOK || !g_WriteFileAtomic(path, bytes))
        return {};
    return path;
}

// Runs the event loop until nothing is left to do.
void Idle()
{
    for (int i = 0; i < 8; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void BM_LaunchToIdle10000Programs(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = MakeProject(dir.path(), kPrograms);
    if (path.isEmpty()) {
        state.SkipWithError("the project could not be written");
        return;
    }
    CScopedScriptedPrompt prompt;  // a question would stop the run: every one is answered
    for (auto _ : state) {
        auto app = std::make_unique<CStrovikApp>();
        g_RegisterModules(*app);
        if (!app->InitInstance({path}) || !app->IsProjectOpen()) {
            state.SkipWithError("start-up failed");
            break;
        }
        Idle();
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
}
BENCHMARK(BM_LaunchToIdle10000Programs)->Unit(benchmark::kMillisecond)->Iterations(3);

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
