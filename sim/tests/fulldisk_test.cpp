// Files written when the disk is full or the path cannot take them: an upload target and the
// simulator's state file keep their old contents, and a state file that cannot be written is
// refused when the simulator starts.
#include "simfixture.h"
#include "smalldisk.h"
#include "extlib/tavrin/protocol.h"
#include <QDir>

namespace {
QStringList FilesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

quint16 PortOf(const QStringList& lines)
{
    return lines.isEmpty() ? 0 : static_cast<quint16>(lines[0].section(QLatin1Char(':'), -1).toUInt());
}
}

TEST_F(SimTcpTest, UploadOntoAFullDiskKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_EQ(CCommunicater::Download(WriteFile(dir, "u", Pattern(10 * 1024)), emCmdDownloadUCode, 0, emExecuteBlock,
                                      emCommandLevelBackground),
              1);
    CSmallDisk disk(8 * 1024);
    const QByteArray old(3000, 'o');
    const QString path = disk.FilePath(QStringLiteral("PLCAPP.UCD"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(old), old.size());
    }
    long r = 0;
    disk.Limited([&] { r = CCommunicater::Upload(path, emCmdUploadUCode, 0, emExecuteBlock, emCommandLevelBackground); });
    // Said as this computer's disk refusing the file, not as the controller refusing the upload.
    EXPECT_EQ(r, tavrin::kResLocalWrite) << (disk.IsTmpfs() ? "tmpfs" : "file-size limit");
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(FilesIn(disk.Path()), QStringList{QStringLiteral("PLCAPP.UCD")});
}

TEST(NxSimFullDisk, StateThatNoLongerFitsLeavesTheLastSavedOneForTheRestart)
{
    // Room for two states with a small program (the old file stays until the new one is
    // complete), not for one with a large program.
    CSmallDisk disk(160 * 1024);
    const QString state = disk.FilePath(QStringLiteral("nx.state"));
    const QStringList args = {"--model", "NX24", "--tcp", "127.0.0.1:0", "--state", state};
    QTemporaryDir dir;
    QByteArray saved;
    {
        CNxSimProcess sim;
        sim.SetChildSetup(disk.ChildLimit());
        const quint16 port = PortOf(sim.Start(args, 1));
        ASSERT_NE(port, 0) << sim.Output().join(QLatin1Char('\n')).toStdString();
        UseTcp(port);
        ASSERT_EQ(CCommunicater::Download(WriteFile(dir, "small", Pattern(3000)), emCmdDownloadUCode, 0, emExecuteBlock,
                                          emCommandLevelBackground),
                  1);
        saved = ReadFileBytes(state);
        ASSERT_GT(saved.size(), 3000);
        // The download itself succeeds; the state that holds it cannot be written.
        EXPECT_EQ(CCommunicater::Download(WriteFile(dir, "big", Pattern(200 * 1024)), emCmdDownloadUCode, 0,
                                          emExecuteBlock, emCommandLevelBackground),
                  1);
        EXPECT_TRUE(testutil::WaitFor(
            [&] { return sim.Output().join(QLatin1Char('\n')).contains(QLatin1String("cannot write the state file")); },
            5000));
        EXPECT_EQ(ReadFileBytes(state), saved);
        EXPECT_EQ(FilesIn(disk.Path()), QStringList{QStringLiteral("nx.state")});
        CCommunicater::Destroy();
        sim.Command("quit");
        EXPECT_EQ(sim.WaitExit(10000), 1);  // the save at exit failed as well
        EXPECT_EQ(ReadFileBytes(state), saved);
    }
    CNxSimProcess sim;
    const quint16 port = PortOf(sim.Start(args, 1));
    ASSERT_NE(port, 0) << sim.Output().join(QLatin1Char('\n')).toStdString();
    UseTcp(port);
    tagGCMInfo info;
    ASSERT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(info.dwUCodeSize, 3000u);
    CCommunicater::Destroy();
}

TEST(NxSimFullDisk, StateFileThatCannotBeWrittenIsRefusedAtStart)
{
    QTemporaryDir dir;
    const QString plainFile = WriteFile(dir, "plain", "x");
    CSmallDisk tiny(16 * 1024);  // a state file takes about 50 KB
    const struct {
        const char* name;
        QString path;
        std::function<void()> childSetup;
    } cases[] = {
        {"below a file", plainFile + "/nx.state", {}},
        {"a folder", dir.path(), {}},
        {"no room", tiny.FilePath(QStringLiteral("nx.state")), tiny.ChildLimit()},
    };
    for (const auto& c : cases) {
        CNxSimProcess sim;
        sim.SetChildSetup(c.childSetup);
        EXPECT_TRUE(sim.Start({"--model", "NX24", "--tcp", "127.0.0.1:0", "--state", c.path}, 1).isEmpty()) << c.name;
        EXPECT_EQ(sim.WaitExit(10000), 2) << c.name;
        EXPECT_TRUE(sim.Output().join(QLatin1Char('\n')).contains(c.path)) << c.name;
    }
    EXPECT_EQ(FilesIn(tiny.Path()), QStringList{}) << "nothing left on the full disk";
}
