#include <QProcess>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <utility>
#include <vector>
#include "platform/testing/testpaths.h"

namespace {
// Starts the environment as a user's program, with its settings in `home` and every question
// answered with OK.
void StartQuillet(QProcess& p, const QTemporaryDir& home, const QStringList& args,
                  const std::vector<std::pair<QString, QString>>& more = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLET_PROMPTS", "ok");
    for (const auto& [name, value] : more)
        env.insert(name, value);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", home.path());
    p.setProcessEnvironment(env);
    p.start(g_TestBinDir() + "/quillet", args);
}
}  // namespace

// The environment as a program: a project that cannot be opened is named with the reason, and
// the program stays (here until it is idle) instead of ending after the message.
TEST(Quillet, UnreadableProjectIsNamedAndTheProgramStays)
{
    QTemporaryDir home;
    QProcess p;
    StartQuillet(p, home, {"/tmp/not-a-project.tprj"}, {{"QUILLET_QUIT_WHEN_IDLE", "1"}});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("prompt 63640 48 打开工程失败：找不到工程文件 /tmp/not-a-project.tprj。"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("idle"))) << err.toStdString();
}

// Ended by SIGTERM (a shutdown, `kill`), the program closes as when the user closes it: the
// window's layout is in the settings store and the program ends normally, not by the signal.
TEST(Quillet, SigtermEndsTheProgramAsAClose)
{
    QTemporaryDir home;
    QProcess p;
    StartQuillet(p, home, {});
    ASSERT_TRUE(p.waitForStarted(60000));
    // The window saves its layout once it is up and at rest.
    const auto stored = [&](const QString& what) {
        QSettings registry(home.filePath("Tessaly/registry.ini"), QSettings::IniFormat);
        return registry.allKeys().filter(what).size();
    };
    QDeadlineTimer deadline(60000);
    while (stored("MainFrame/State") == 0 && p.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(50);
    ASSERT_EQ(stored("MainFrame/State"), 1) << p.readAllStandardError().toStdString();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 0);
    // What only the program's end writes.
    EXPECT_GT(stored("Recent File List"), 0);
}
