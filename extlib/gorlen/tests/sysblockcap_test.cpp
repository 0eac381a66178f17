// One cap for a part of the system block, shared by its writer, its reader and every record reader
// inside it: what is saved opens again, what would not open is not saved, and a file that does
// not open is kept with the reason.
#include "extlib/fieldbus/canopenold.h"
#include "extlib/fieldbus/tests/largeconfig.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/fileio.h"
#include "platform/testing/testutil.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
QByteArray Bytes(const QString& path)
{
    QByteArray bytes;
    return g_ReadWholeFile(path, bytes, tagSysBlockInfo::nMaxFileBytes) ? bytes : QByteArray();
}
}  // namespace

TEST(SysBlockCap, APartOverTheOldCapIsSavedAndOpensEqual)
{
    // Three modular couplers with their module descriptions: 4.4 MB, over the 4 MiB the reader
    // once took while the writer stored any size.
    tagSysBlockInfo info;
    info.m_ethercat = largeconfig::EtherCAT(3, 120);
    info.m_canopen = largeconfig::Canopen(2, 500).Write();
    ASSERT_GT(info.m_ethercat.Write().size(), 4 << 20);
    QTemporaryDir dir;
    const QString path = dir.filePath("SysCfgInfo.SSC");
    tagSysBlockProblem problem;
    ASSERT_TRUE(CDataManageCenter::WriteSysBlock(path, info, &problem));
    EXPECT_EQ(problem.kind, tagSysBlockProblem::emNone);
    tagSysBlockInfo back;
    ASSERT_TRUE(CDataManageCenter::ReadSysBlock(path, back, &problem));
    EXPECT_TRUE(back == info);
}

// The cap is sized from the generated worst case: 64 modular couplers keeping the descriptions of
// 150 module types each, and 62 CANopen slaves with 2 500 start-up SDOs each. The couplers are
// alike, so the EtherCAT part grows by one coupler's bytes a coupler; the test measures one and
// two and reads back what it can hold in memory here.
TEST(SysBlockCap, TheGeneratedWorstCaseFitsThePartAndRecordCaps)
{
    const qint64 one = largeconfig::EtherCAT(1).Write().size();
    const qint64 two = largeconfig::EtherCAT(2).Write().size();
    const qint64 ethercat = one + (tagEtherCATMaster::nMaxSlaves - 1) * (two - one);
    const QByteArray canopen = largeconfig::Canopen(canopen::kMaxSlaves, 2500).Write();
    EXPECT_GT(ethercat, 100ll << 20) << "the worst case is the one the cap is sized from";
    EXPECT_LE(ethercat, sysblockcap::kMaxPartBytes);
    EXPECT_LE(canopen.size(), sysblockcap::kMaxPartBytes);
    // Both at their worst, and the rest of a record, within the record cap.
    EXPECT_LE(ethercat + canopen.size() + (1 << 20), sysblockcap::kMaxRecordBytes);
    tagCanopenPart back;
    ASSERT_TRUE(back.Read(canopen));
    EXPECT_EQ(back.network.m_slaves.size(), std::size_t(canopen::kMaxSlaves));
}

TEST(SysBlockCap, EveryReaderOfAPartStopsAtTheSameCap)
{
    const QByteArray over(int(sysblockcap::kMaxPartBytes + 1), '\0');
    tagEtherCATMaster ecat;
    MotionSlaveArray motion;
    tagCanopenPart canopen;
    CCommCanOpen older;
    EXPECT_FALSE(ecat.Read(over));
    EXPECT_FALSE(g_ReadMotionSlaves(over, motion));
    EXPECT_FALSE(canopen.Read(over));
    EXPECT_FALSE(canopenold::ReadRecord(over, 1, older));
    EXPECT_EQ(tagSysBlockInfo::nMaxObjectBytes, sysblockcap::kMaxPartBytes);
    EXPECT_EQ(CCommModal::nMaxCanOpenBody, sysblockcap::kMaxPartBytes);
}

TEST(SysBlockCap, WhatWouldNotOpenIsNotSaved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SysCfgInfo.SSC");
    tagSysBlockInfo saved;
    saved.m_ethercat = largeconfig::EtherCAT(1, 4);
    ASSERT_TRUE(CDataManageCenter::WriteSysBlock(path, saved));
    const QByteArray before = Bytes(path);

    struct Case {
        const char* what;
        std::function<void(tagSysBlockInfo&)> spoil;
        tagSysBlockProblem::Kind kind;
        int part;
    };
    const Case cases[] = {
        {"a part one byte over the cap", [](tagSysBlockInfo& r) { r.m_cams = QByteArray(int(sysblockcap::kMaxPartBytes + 1), 'c'); },
         tagSysBlockProblem::emTooLarge, emSysPartCams},
        {"parts within their cap, the record over its own",
         [](tagSysBlockInfo& r) {
             r.m_cams = QByteArray(int(sysblockcap::kMaxPartBytes), 'c');
             r.m_canopenMore = QByteArray(int(sysblockcap::kMaxRecordBytes - sysblockcap::kMaxPartBytes), 'm');
         },
         tagSysBlockProblem::emTooLarge, emSysPartRecord},
        {"a CANopen part its reader refuses", [](tagSysBlockInfo& r) { r.m_canopen = QByteArray("QCAN\x09\x00", 6); },
         tagSysBlockProblem::emUnreadable, emSysPartCanopen},
        {"a cam part its reader refuses", [](tagSysBlockInfo& r) { r.m_cams = QByteArray("QCAM\x63\x00", 6); },
         tagSysBlockProblem::emUnreadable, emSysPartCams},
        {"a text of an EtherCAT slave over the reader's cap",
         [](tagSysBlockInfo& r) { r.m_ethercat.m_arrSlave[0].m_strNodeName = QString(ecat::kMaxText + 1, u'n'); },
         tagSysBlockProblem::emUnreadable, emSysPartEtherCAT},
    };
    for (const Case& c : cases) {
        tagSysBlockInfo info = saved;
        c.spoil(info);
        tagSysBlockProblem problem;
        EXPECT_FALSE(CDataManageCenter::WriteSysBlock(path, info, &problem)) << c.what;
        EXPECT_EQ(problem.kind, c.kind) << c.what;
        EXPECT_EQ(problem.part, c.part) << c.what;
        EXPECT_EQ(Bytes(path), before) << c.what << ": nothing was written";
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"SysCfgInfo.SSC"}) << "no temporary file left";
}

TEST(SysBlockCap, AFileThatDoesNotOpenIsKeptBesideEveryEarlierOneWithItsReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SysCfgInfo.SSC");
    tagSysBlockInfo info;
    info.m_ethercat = largeconfig::EtherCAT(1, 2);
    QByteArray payload;
    ASSERT_TRUE(info.GetStorableForm(payload));
    const QByteArray sound = gorlen::WrapTable(5, payload);
    // The EtherCAT part's magic spoiled: its place in the record is found by its own length.
    QByteArray spoiledEcat = sound;
    const qsizetype ecatAt = sound.indexOf(QByteArray("ECAT", 4));
    ASSERT_GT(ecatAt, 0);
    spoiledEcat[ecatAt] = 'X';
    QByteArray newer = sound;
    newer[4] = '\x7F';

    struct Case {
        const char* what;
        QByteArray file;
        tagSysBlockProblem::Kind kind;
        int part;
    };
    const Case cases[] = {
        {"cut short", sound.left(sound.size() / 2), tagSysBlockProblem::emDamaged, -1},
        {"damaged in the EtherCAT part", spoiledEcat, tagSysBlockProblem::emDamaged, emSysPartEtherCAT},
        {"of a newer version", newer, tagSysBlockProblem::emNewer, -1},
        {"no system block", QByteArray("text"), tagSysBlockProblem::emNotRecord, -1},
    };
    QStringList kept;
    for (const Case& c : cases) {
        ASSERT_TRUE(g_WriteFileAtomic(path, c.file));
        CDataManageCenter dc;
        EXPECT_FALSE(dc.LoadAll({}, {}, path, {})) << c.what;
        EXPECT_TRUE(dc.GetSysBlockRefused()) << c.what;
        EXPECT_EQ(dc.GetSysBlockProblem().kind, c.kind) << c.what;
        if (c.part >= 0) {
            EXPECT_EQ(dc.GetSysBlockProblem().part, c.part) << c.what;
        }
        kept << dc.KeptSysBlockCopy();
        EXPECT_EQ(Bytes(kept.back()), c.file) << c.what;
    }
    // Every refusal kept its own copy; none replaced an earlier one.
    EXPECT_EQ(kept, (QStringList{path + ".bad", path + ".bad.2", path + ".bad.3", path + ".bad.4"}));
    EXPECT_EQ(Bytes(path + ".bad"), cases[0].file);

    // Bytes refused again (each open of a project nobody saved since) keep the copy they have,
    // also when other copies stand between; the copy of bytes that changed is a new one.
    for (int i : {2, 0, 2}) {
        ASSERT_TRUE(g_WriteFileAtomic(path, cases[i].file));
        CDataManageCenter dc;
        EXPECT_FALSE(dc.LoadAll({}, {}, path, {}));
        EXPECT_EQ(dc.KeptSysBlockCopy(), kept[i]) << cases[i].what;
    }
    QByteArray sameSize = cases[3].file;
    sameSize[sameSize.size() - 1] = 'X';
    ASSERT_TRUE(g_WriteFileAtomic(path, sameSize));
    CDataManageCenter again;
    EXPECT_FALSE(again.LoadAll({}, {}, path, {}));
    EXPECT_EQ(again.KeptSysBlockCopy(), path + ".bad.5");
    EXPECT_EQ(Bytes(path + ".bad.5"), sameSize);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 6) << "the file and five copies, nothing else";

    // A FIFO or a link to a device in the system block's place is refused without waiting for a
    // writer or copying an endless stream, and nothing is kept of it.
    const QString fifo = dir.filePath("Fifo.SSC"), zero = dir.filePath("Zero.SSC");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString& hostile : {fifo, zero}) {
        CDataManageCenter dc;
        EXPECT_TRUE(testutil::NeverWaitsOnFifo([&] { EXPECT_FALSE(dc.LoadAll({}, {}, hostile, {})); }, {fifo})) << hostile.toStdString();
        EXPECT_TRUE(dc.GetSysBlockRefused());
        EXPECT_TRUE(dc.KeptSysBlockCopy().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(hostile + ".bad"));
    }

    // A file over the record's cap is refused by its size before it is read.
    const QString big = dir.filePath("Big.SSC");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(tagSysBlockInfo::nMaxFileBytes + 1));
    }
    tagSysBlockProblem problem;
    tagSysBlockInfo out;
    EXPECT_FALSE(CDataManageCenter::ReadSysBlock(big, out, &problem));
    EXPECT_EQ(problem.kind, tagSysBlockProblem::emTooLarge);
    EXPECT_EQ(problem.size, tagSysBlockInfo::nMaxFileBytes + 1);
}
