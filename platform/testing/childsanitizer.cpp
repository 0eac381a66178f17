#include "platform/testing/childsanitizer.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>
#include <vector>

// Present in every sanitizer runtime; absent (null) in a build without one.
extern "C" void __sanitizer_set_report_path(const char* path) __attribute__((weak));

namespace {
using SetPath = void (*)(const char*);

// Faults of system libraries that the suite contains in a child process and cannot mend. A
// report is one of them when a frame of the library comes before any frame of the suite's own
// code: only the sanitizer's runtime (its interceptors, under their own names or those of the C
// library functions they stand for) may lie between the finding and the library.
struct KnownFault {
    const char* name;
    const char* library;
    const char* what;
};
constexpr KnownFault kKnown[] = {
    {"libfreexl over-read", "libfreexl.so",
     "the system's libfreexl reads outside its buffers on some damaged .xls files (and may then free a wild "
     "pointer); the workbook reader's child process contains it (README, known faults)"},
};

char g_prefix[PATH_MAX + 16];
char g_folder[PATH_MAX];
bool g_keep = false;
pid_t g_owner = 0;
int g_seen = 0;
std::vector<SetPath> g_setters;

void InChild()
{
    for (SetPath set : g_setters)
        set(g_prefix);
}

QStringList Reports()
{
    return QDir(QString::fromLocal8Bit(g_folder)).entryList({QStringLiteral("child.*")}, QDir::Files, QDir::Name);
}

// The known fault a report belongs to, or null.
const KnownFault* Classify(const QByteArray& report)
{
    static const QRegularExpression frame(QStringLiteral("^\\s*#\\d+ 0x[0-9a-f]+ +(.*)$"), QRegularExpression::MultilineOption);
    // A frame with a source line is the suite's own code, unless the source is the runtime's.
    static const QRegularExpression source(QStringLiteral("\\.(c|cc|cpp|h|hpp|inc):\\d+"));
    for (auto it = frame.globalMatch(QString::fromLocal8Bit(report)); it.hasNext();) {
        const QString at = it.next().captured(1);
        for (const KnownFault& k : kKnown)
            if (at.contains(QLatin1String(k.library)))
                return &k;
        if (at.contains(source) && !at.contains(QLatin1String("sanitizer")) && !at.contains(QLatin1String("compiler-rt")))
            return nullptr;
    }
    return nullptr;
}

void AtExit()
{
    if (::getpid() != g_owner)
        return;
    const QDir folder(QString::fromLocal8Bit(g_folder));
    std::vector<int> known(std::size(kKnown), 0);
    QStringList unknown;
    for (const QString& name : Reports()) {
        QFile f(folder.filePath(name));
        const QByteArray report = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        if (const KnownFault* k = Classify(report))
            ++known[std::size_t(k - kKnown)];
        else
            unknown << folder.filePath(name);
    }
    for (std::size_t i = 0; i < std::size(kKnown); ++i)
        if (known[i])
            std::fprintf(stderr, "child sanitizer reports: %d of the known fault \"%s\": %s\n", known[i], kKnown[i].name, kKnown[i].what);
    if (unknown.isEmpty()) {
        if (!g_keep)
            QDir(folder).removeRecursively();
        return;
    }
    QFile first(unknown.front());
    std::fprintf(stderr, "child sanitizer reports: %d not of a known fault (%s); the first:\n%s\n", int(unknown.size()),
                 g_folder, first.open(QIODevice::ReadOnly) ? first.readAll().constData() : "");
    std::fflush(stderr);
    ::_exit(1);
}
}  // namespace

namespace childsan {
void Start()
{
    if (g_owner)
        return;
    g_owner = ::getpid();
    const QByteArray given = qgetenv("QUILLET_CHILD_REPORTS");
    if (!given.isEmpty() && QDir().mkpath(QString::fromLocal8Bit(given))) {
        std::snprintf(g_folder, sizeof g_folder, "%s", given.constData());
        g_keep = true;
    } else {
        std::snprintf(g_folder, sizeof g_folder, "%s/childreports.XXXXXX", QDir::tempPath().toLocal8Bit().constData());
        if (!::mkdtemp(g_folder))
            return;
    }
    std::snprintf(g_prefix, sizeof g_prefix, "%s/child", g_folder);
    g_seen = int(Reports().size());
    // AddressSanitizer's setter, and UndefinedBehaviorSanitizer's where it is a runtime of its own.
    if (__sanitizer_set_report_path)
        g_setters.push_back(__sanitizer_set_report_path);
    if (void* ubsan = ::dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD))
        if (auto set = reinterpret_cast<SetPath>(::dlsym(ubsan, "__sanitizer_set_report_path")); set && set != __sanitizer_set_report_path)
            g_setters.push_back(set);
    ::pthread_atfork(nullptr, nullptr, InChild);
    std::atexit(AtExit);
}

int TakeNew()
{
    const int now = int(Reports().size());
    const int fresh = now - g_seen;
    g_seen = now;
    return fresh;
}

const char* Folder() { return g_folder; }
}  // namespace childsan
