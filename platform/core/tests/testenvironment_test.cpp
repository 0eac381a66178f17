// The suite's sanitizer options and leak suppressions reach the test programs that ctest runs:
// a test without them could pass a finding the suite is set to catch, or fail at its end for a
// leak of a system library the suite means to suppress.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
QByteArray Env(const char* name) { return qgetenv(name); }

bool StartedByCtest()
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(::getppid()));
    return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "ctest";
}
}  // namespace

TEST(TestEnvironment, CtestGivesEveryTestTheSanitizerOptionsAndSuppressions)
{
    if (!StartedByCtest())
        GTEST_SKIP() << "not started by ctest: the environment is what the caller gave";
    EXPECT_EQ(Env("QT_QPA_PLATFORM"), "offscreen");
    const QByteArray asan = Env("ASAN_OPTIONS");
    EXPECT_TRUE(asan.contains("detect_leaks=1")) << asan.constData();
    EXPECT_TRUE(asan.contains("intercept_tls_get_addr=0")) << asan.constData();
    const QByteArray lsan = Env("LSAN_OPTIONS");
    const int at = lsan.indexOf("suppressions=");
    ASSERT_GE(at, 0) << "LSAN_OPTIONS: " << lsan.constData();
    QByteArray file = lsan.mid(at + int(qstrlen("suppressions=")));
    file = file.left(file.indexOf(':') < 0 ? file.size() : file.indexOf(':'));
    EXPECT_TRUE(QFileInfo(QString::fromLocal8Bit(file)).isReadable()) << file.constData();
}
