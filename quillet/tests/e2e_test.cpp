#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "platform/testing/testpaths.h"

// The environment as a program: a project that cannot be opened ends start-up with its message.
TEST(Quillet, UnreadableProjectEndsWithPromptLineAndFailureStatus)
{
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLET_PROMPTS", "ok");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", home.path());
    p.setProcessEnvironment(env);
    p.start(g_TestBinDir() + "/quillet", {"/tmp/not-a-project.tprj"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(err.contains(QStringLiteral("prompt 62204 48 打开工程失败"))) << err.toStdString();
}
