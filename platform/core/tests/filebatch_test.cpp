// The files of one save reach their places together or not at all, on a disk that fills.
#include "platform/core/fileio.h"
#include "platform/testing/fulldisk.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
QByteArray Read(const QString& path)
{
    QByteArray out;
    return g_ReadWholeFile(path, out, 64 << 20) ? out : QByteArray("<unreadable>");
}
QStringList Names(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name); }
}  // namespace

// Two files of one save, the second one larger than the room left: with the batch neither is
// replaced and no temporary file stays; each file alone (no batch) is replaced or kept by itself.
TEST(FileBatch, ASaveThatDoesNotFitReplacesNothing)
{
    testutil::CFullDisk disk(1024);
    const QString small = disk.Path() + "/DATA.CRS", large = disk.Path() + "/MAIN.LD";
    ASSERT_TRUE(g_WriteFileAtomic(small, QByteArray("old small")));
    ASSERT_TRUE(g_WriteFileAtomic(large, QByteArray("old large")));
    const QByteArray newSmall(1000, 's'), newLarge(256 * 1024, 'L');
    struct Case {
        const char* what;
        bool batch;
        QByteArray small, large;
    } const cases[] = {
        {"one batch", true, "old small", "old large"},
        {"each alone", false, newSmall, "old large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(g_WriteFileAtomic(small, QByteArray("old small")));
        disk.Fill(64 * 1024);
        bool smallWritten = false, largeWritten = false, committed = false;
        if (c.batch) {
            CFileBatch batch;
            smallWritten = g_WriteFileAtomic(small, newSmall);
            largeWritten = g_WriteFileAtomic(large, newLarge);
            committed = batch.Commit();
            EXPECT_EQ(batch.Failure().path, large);
            EXPECT_TRUE(batch.Failure().error == ENOSPC || batch.Failure().error == EFBIG) << batch.Failure().error;
        } else {
            smallWritten = g_WriteFileAtomic(small, newSmall);
            largeWritten = g_WriteFileAtomic(large, newLarge);
        }
        disk.Free();
        EXPECT_TRUE(smallWritten);
        EXPECT_FALSE(largeWritten);
        EXPECT_FALSE(committed);
        EXPECT_EQ(g_LastWriteFailure().path, large);
        EXPECT_EQ(Read(small), c.small);
        EXPECT_EQ(Read(large), c.large);
        EXPECT_EQ(Names(disk.Path()), (QStringList{"DATA.CRS", "MAIN.LD"})) << "no temporary file stays";
    }
}

// What a batch does with its files: committed they are all in place (a file written twice holds
// the later bytes); an inner batch joins the outer one; a batch left without Commit, an inner one
// left so, or one failed by its caller replaces nothing; AfterCommit and IfDropped follow.
TEST(FileBatch, CommitPutsEveryFileInPlaceOrNone)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a"), b = dir.filePath("b"), fresh = dir.filePath("fresh");
    struct Case {
        const char* what;
        std::function<bool()> save;  // writes "new" into a, b and fresh
        bool placed;
    };
    int after = 0, dropped = 0;
    const auto writeAll = [&] {
        CFileBatch::AfterCommit([&] { ++after; });
        CFileBatch::IfDropped([&] { ++dropped; });
        return g_WriteFileAtomic(a, QByteArray("first")) && g_WriteFileAtomic(b, QByteArray("new")) &&
               g_WriteFileAtomic(fresh, QByteArray("new")) && g_WriteFileAtomic(a, QByteArray("new"));
    };
    const Case cases[] = {
        {"committed", [&] { CFileBatch batch; return writeAll() && batch.Commit(); }, true},
        {"inner joins the outer", [&] {
             CFileBatch outer;
             {
                 CFileBatch inner;
                 if (!writeAll() || !inner.Commit())
                     return false;
             }
             EXPECT_EQ(Read(a), "old") << "not in place before the outer commit";
             return outer.Commit();
         }, true},
        {"left without commit", [&] { CFileBatch batch; writeAll(); return false; }, false},
        {"inner left without commit", [&] {
             CFileBatch outer;
             {
                 CFileBatch inner;
                 writeAll();
             }
             return outer.Commit();
         }, false},
        {"failed by the caller", [&] {
             CFileBatch batch;
             writeAll();
             batch.Fail(dir.filePath("other"), ENOSPC);
             return batch.Commit();
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(fresh);
        ASSERT_TRUE(g_WriteFileAtomic(a, QByteArray("old")));
        ASSERT_TRUE(g_WriteFileAtomic(b, QByteArray("old")));
        ASSERT_EQ(::chmod(QFile::encodeName(b).constData(), 0604), 0);
        after = dropped = 0;
        EXPECT_EQ(c.save(), c.placed);
        EXPECT_EQ(QFileInfo(b).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadOther)
            << "a file replaced keeps its mode";
        EXPECT_EQ(after, c.placed ? 1 : 0);
        EXPECT_EQ(dropped, c.placed ? 0 : 1);
        EXPECT_EQ(Read(a), c.placed ? "new" : "old");
        EXPECT_EQ(Read(b), c.placed ? "new" : "old");
        EXPECT_EQ(QFileInfo::exists(fresh), c.placed);
        EXPECT_EQ(Names(dir.path()), c.placed ? (QStringList{"a", "b", "fresh"}) : (QStringList{"a", "b"}));
    }
    int now = 0;
    CFileBatch::AfterCommit([&] { ++now; });
    CFileBatch::IfDropped([&] { now += 10; });
    EXPECT_EQ(now, 1) << "without a batch: at once, and never dropped";
}

// A file that cannot be put in place when the others already were (a folder made where it was
// meant to go): the ones in place get their old bytes back, a new one goes again.
TEST(FileBatch, APlacementThatFailsHalfWayPutsTheOldFilesBack)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a"), fresh = dir.filePath("fresh"), z = dir.filePath("z");
    ASSERT_TRUE(g_WriteFileAtomic(a, QByteArray("old a")));
    CFileBatch batch;
    ASSERT_TRUE(g_WriteFileAtomic(a, QByteArray("new a")));
    ASSERT_TRUE(g_WriteFileAtomic(fresh, QByteArray("new")));
    ASSERT_TRUE(g_WriteFileAtomic(z, QByteArray("new z")));
    ASSERT_TRUE(QDir().mkpath(z + "/inside"));
    EXPECT_FALSE(batch.Commit());
    EXPECT_EQ(batch.Failure().path, z);
    EXPECT_EQ(Read(a), "old a");
    EXPECT_FALSE(QFileInfo::exists(fresh));
    EXPECT_EQ(Names(dir.path()), QStringList{"a"});
}

// A file that stays as it is keeps its time, unless the open batch wrote it already.
TEST(FileBatch, AnUnchangedFileKeepsItsTime)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("same");
    ASSERT_TRUE(g_WriteFileAtomic(path, QByteArray("same")));
    const tagFileStamp before = g_FileStamp(path);
    ASSERT_TRUE(g_WriteFileIfChanged(path, QByteArray("same")));
    EXPECT_EQ(g_FileStamp(path), before);
    CFileBatch batch;
    ASSERT_TRUE(g_WriteFileIfChanged(path, QByteArray("next")));
    ASSERT_TRUE(g_WriteFileIfChanged(path, QByteArray("same")));
    ASSERT_TRUE(batch.Commit());
    EXPECT_EQ(Read(path), "same");
}
