// The Release folder takes a compile's files as one set: all of them or none, and the staging
// folders of a killed compile do not pile up.
#include "extlib/compiler/releaseset.h"
#include "extlib/gorlen/ucodecrypt.h"
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
const QStringList kOwned{"PLCAPP.UCD", "PLCAPP.POU", "PLCAPP.GVT", "PLCAPP.SSC", "PLCAPP.MAP"};

QMap<QString, QByteArray> Set(const char* tag, const QStringList& names)
{
    QMap<QString, QByteArray> files;
    for (const QString& n : names)
        files[n] = QByteArray(tag) + n.toLatin1();
    return files;
}

// Release as it stands: name -> plain bytes (the code unmasked), folders as "<folder>".
QMap<QString, QByteArray> Release(const QString& project)
{
    QMap<QString, QByteArray> out;
    const QDir dir(project + QStringLiteral("/Release"));
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (f.isDir()) {
            out[f.fileName()] = "<folder>";
            continue;
        }
        QFile file(f.filePath());
        QByteArray bytes, plain;
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
        EXPECT_TRUE(CUCodeCrypt::Decrypt(bytes, plain));
        out[f.fileName()] = plain;
    }
    return out;
}

QStringList Stages(const QString& project)
{
    return QDir(project).entryList({QStringLiteral(".compile-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}
}  // namespace

TEST(ReleaseSet, OneRenameFailingLeavesThePreviousSetAsItWas)
{
    QTemporaryDir project;
    QString failed;
    const auto before = Set("old ", {"PLCAPP.UCD", "PLCAPP.POU", "PLCAPP.GVT", "PLCAPP.MAP"});
    ASSERT_TRUE(g_WriteReleaseSet(project.path(), before, kOwned, &failed)) << failed.toStdString();
    ASSERT_EQ(Release(project.path()), before);

    // The new set has a system block where a folder stands, and no variable table. The code
    // map and the program information come before it and are moved first.
    ASSERT_TRUE(QDir().mkpath(project.filePath(QStringLiteral("Release/PLCAPP.SSC/inside"))));
    const auto after = Set("new ", {"PLCAPP.UCD", "PLCAPP.POU", "PLCAPP.SSC", "PLCAPP.MAP"});
    EXPECT_FALSE(g_WriteReleaseSet(project.path(), after, kOwned, &failed));
    EXPECT_EQ(failed, QStringLiteral("PLCAPP.SSC"));
    auto expected = before;
    expected[QStringLiteral("PLCAPP.SSC")] = "<folder>";
    EXPECT_EQ(Release(project.path()), expected);
    EXPECT_TRUE(QDir(project.filePath(QStringLiteral("Release/PLCAPP.SSC/inside"))).exists());
    EXPECT_TRUE(Stages(project.path()).isEmpty());

    // Without the folder the new set replaces the old one whole.
    ASSERT_TRUE(QDir(project.filePath(QStringLiteral("Release/PLCAPP.SSC"))).removeRecursively());
    ASSERT_TRUE(g_WriteReleaseSet(project.path(), after, kOwned, &failed)) << failed.toStdString();
    EXPECT_EQ(Release(project.path()), after);
    EXPECT_TRUE(Stages(project.path()).isEmpty());
}

TEST(ReleaseSet, StagingFoldersOfKilledCompilesAreRemovedByTheNext)
{
    QTemporaryDir project;
    // One left by a compile that was killed, one of a compile that still runs (its lock held).
    ASSERT_TRUE(QDir().mkpath(project.filePath(QStringLiteral(".compile-dead01"))));
    QFile junk(project.filePath(QStringLiteral(".compile-dead01/PLCAPP.UCD")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("half");
    junk.close();
    ASSERT_TRUE(QDir().mkpath(project.filePath(QStringLiteral(".compile-live01"))));
    QLockFile running(project.filePath(QStringLiteral(".compile-live01/.lock")));
    running.setStaleLockTime(0);
    ASSERT_TRUE(running.tryLock(0));
    QString failed;
    ASSERT_TRUE(g_WriteReleaseSet(project.path(), Set("x", {"PLCAPP.UCD"}), kOwned, &failed));
    EXPECT_EQ(Stages(project.path()), QStringList{QStringLiteral(".compile-live01")});
}

TEST(ReleaseSet, APreviousFileThatCannotBePutBackIsKeptInItsStage)
{
    struct Case {
        const char* what;
        QStringList failInto;  // moves into these names of Release fail
        QStringList failFrom;  // moves out of these names of the stage fail
    };
    const Case cases[] = {
        {"the new system block cannot be placed, nor the old one put back", {"PLCAPP.SSC"}, {}},
        {"and the code map moved before it cannot be put back either", {"PLCAPP.SSC"}, {"PLCAPP.MAP.old"}},
    };
    const auto before = Set("old ", kOwned);
    const auto after = Set("new ", {"PLCAPP.UCD", "PLCAPP.POU", "PLCAPP.SSC", "PLCAPP.MAP"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir project;
        QString failed, kept;
        ASSERT_TRUE(g_WriteReleaseSet(project.path(), before, kOwned, &failed));
        const auto rename = [&](const QString& from, const QString& to) {
            for (const QString& name : c.failInto)
                if (to == project.filePath(QStringLiteral("Release/") + name))
                    return false;
            for (const QString& name : c.failFrom)
                if (QFileInfo(from).fileName() == name)
                    return false;
            return QFile::rename(from, to);
        };
        EXPECT_FALSE(g_WriteReleaseSet(project.path(), after, kOwned, &failed, &kept, rename));
        EXPECT_EQ(failed, QStringLiteral("PLCAPP.SSC"));
        // Every previous file is still there: in Release, or in the stage the compile names.
        const QStringList stages = Stages(project.path());
        ASSERT_EQ(stages.size(), 1);
        EXPECT_EQ(QDir(kept), QDir(project.filePath(stages.front())));
        auto found = Release(project.path());
        for (const QFileInfo& f : QDir(kept).entryInfoList({QStringLiteral("*.old")}, QDir::Files)) {
            QFile file(f.filePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            QByteArray plain;
            ASSERT_TRUE(CUCodeCrypt::Decrypt(file.readAll(), plain));
            EXPECT_FALSE(found.contains(f.completeBaseName())) << f.fileName().toStdString();
            found[f.completeBaseName()] = plain;
        }
        EXPECT_EQ(found, before);
        // The next compile leaves that stage alone.
        g_RemoveStaleStages(project.path());
        EXPECT_EQ(Stages(project.path()), stages);
    }
}
