// The start of every fuzz target, in the libFuzzer program and in the test build's replay: an
// application object (offscreen), the program folder beside the program (the model libraries and
// the configuration lie there), and, when QUILLET_FUZZ_SEEDS names a folder, the target's seeds
// written into it as the first corpus. The libraries a target may load at run time (model
// libraries, plug-ins) are loaded here for good: in the fuzz build they carry coverage counters,
// which libFuzzer keeps reading after the code that loaded them would have unloaded them. The
// sanitizer reports of the target's child processes are collected and named at exit
// (childsanitizer.h).
#include "platform/core/paths.h"
#include "platform/testing/childsanitizer.h"
#include "platform/testing/fuzzing.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QGuiApplication>
#include <dlfcn.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    childsan::Start();
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    // Never destroyed: the exit handlers would run it after Qt's own statics are gone.
    if (!QCoreApplication::instance())
        new QGuiApplication(qtArgc, qtArgv);
    if (*argc > 0) {
        const QString folder = QFileInfo(QString::fromLocal8Bit((*argv)[0])).absolutePath();
        g_SetProgramFolder(folder);
        for (const char* sub : {"config", "plugins"}) {
            QDirIterator it(folder + QLatin1Char('/') + QLatin1String(sub), {QStringLiteral("*.so")}, QDir::Files);
            while (it.hasNext())
                (void)dlopen(QFile::encodeName(it.next()).constData(), RTLD_NOW | RTLD_NODELETE);
        }
    }
    const QString seeds = qEnvironmentVariable("QUILLET_FUZZ_SEEDS");
    if (!seeds.isEmpty() && QDir().mkpath(seeds))
        for (const QByteArray& s : g_FuzzSeeds()) {
            QFile f(QDir(seeds).filePath(QString::fromLatin1(QCryptographicHash::hash(s, QCryptographicHash::Sha1).toHex())));
            if (f.open(QIODevice::WriteOnly))
                f.write(s);
        }
    return 0;
}
