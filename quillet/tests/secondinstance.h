#pragma once
// A second instance of the program run as a process beside the test's own window, as a
// colleague's window on the same projects: one that holds a project open, or one that tries to
// open a project and ends, telling what its boxes said.
#include "app/project/projcenter.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

namespace quillettest {

// Ends a process the test started, by its handle.
struct Killed {
    QProcess& p;
    ~Killed()
    {
        p.kill();
        p.waitForFinished(30000);
    }
};

inline QProcessEnvironment SecondInstanceEnvironment(bool quitWhenIdle)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUILLET_PROMPTS"), QStringLiteral("ok"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (quitWhenIdle)
        env.insert(QStringLiteral("QUILLET_QUIT_WHEN_IDLE"), QStringLiteral("1"));
    return env;
}

// The program started as a second instance on a project, holding it open until it is killed.
inline void StartHolder(QProcess& holder, const QString& project)
{
    holder.setProcessEnvironment(SecondInstanceEnvironment(false));
    holder.start(g_TestBinDir() + QStringLiteral("/quillet"), {project});
    ASSERT_TRUE(holder.waitForStarted(30000));
    ASSERT_TRUE(testutil::WaitFor([&] { return CProjCenter::IsFileLockedElsewhere(project); }, 120000))
        << holder.readAllStandardError().toStdString();
}

// The program started as a second instance that opens the project and ends once it is idle; the
// lines its boxes printed ("prompt <id> <flags> <text>").
inline QString OpenInSecondInstance(const QString& project)
{
    QProcess second;
    second.setProcessEnvironment(SecondInstanceEnvironment(true));
    second.start(g_TestBinDir() + QStringLiteral("/quillet"), {project});
    EXPECT_TRUE(second.waitForFinished(120000));
    return QString::fromUtf8(second.readAllStandardError());
}

}  // namespace quillettest
