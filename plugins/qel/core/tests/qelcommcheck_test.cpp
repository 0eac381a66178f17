/*
 * Runs CQelCommCheck against a scripted link and compares the labels, description and rows it
 * reports. The text function returns ids in brackets, so an expected string shows which texts were
 * joined and in what order. The tests follow the course of a run: controller answer, model and
 * state, then the uploaded system block with its port setup, then the station scan. The fake's
 * fields are changed between runs, so each run starts from what the previous one left set.
 */
#include "plugins/qel/core/qelcommcheck.h"

#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"
#include "plugins/qel/core/qelpack.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qel;

namespace {

QString Text(unsigned id)
{
    // The ids show where each text went; 57681 carries the MODBUS address, 57901 the port,
    // 57903 the link.
    if (id == 57901)
        return QStringLiteral("[57901:COM%1]");
    if (id == 57903)
        return QStringLiteral("[57903:%1]");
    return id == 57681 ? QStringLiteral("[57681:%1]") : QStringLiteral("[%1]").arg(id);
}

// Answers come from the public fields, which a test sets before a run. The word and bit calls at
// the end simply fail.
class FakeCheckLink : public IQelCheckLink {
public:
    long infoResult = 1;
    std::uint16_t model = 90;
    int state = 1;
    long uploadResult = 1;
    QByteArray block;              // written at the upload's path; empty: nothing written
    QMap<int, std::uint16_t> ids;  // MODBUS station -> identification (absent: no answer)
    QVector<bool> sm;              // SM141...
    int smMisses = 0;
    QStringList uploadPaths;
    QString link;

    QString LinkName() const override { return link; }
    long GetModelCode(std::uint16_t* code) override
    {
        *code = model;
        return infoResult;
    }
    long GetRunState(int* s) override
    {
        *s = state;
        return 1;
    }
    long UploadSystemBlock(const QString& path) override
    {
        // Noted even when the upload then fails, so tests can count the attempts and look for
        // files left behind.
        uploadPaths << path;
        if (uploadResult == 1 && !block.isEmpty()) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(block);
        }
        return uploadResult;
    }
    bool ReadSpecialBits(int first, int count, QVector<bool>& values) override
    {
        // Counts down once per call, so 4 gives exactly four failed reads before values are
        // returned.
        if (smMisses-- > 0)
            return false;
        // sm[0] stands for SM141. mid returns fewer values than asked when the list is shorter.
        values = sm.mid(first - 141, count);
        return true;
    }
    long ExtendSend(std::uint8_t* frame, int, int) override
    {
        m_station = frame[2];
        return 1;
    }
    long ExtendReceive(std::uint8_t* buf, int) override
    {
        // The answer belongs to the station of the latest send; one without an entry in ids does
        // not answer.
        if (!ids.contains(m_station))
            return 3;
        const std::uint16_t id = ids[m_station];
        // Station, function 3, byte count 2, then the identification, high byte first: station 4
        // with 0x1234 answers 4, 3, 2, 0x12, 0x34.
        const std::uint8_t a[5] = {std::uint8_t(m_station), 3, 2, std::uint8_t(id >> 8), std::uint8_t(id)};
        std::copy(a, a + 5, buf);
        return 1;
    }
    bool WriteWords(int, const QVector<std::int16_t>&) override { return false; }
    bool WriteBits(int, const QVector<bool>&) override { return false; }
    bool ReadWords(int, int, QVector<std::int16_t>&) override { return false; }
    bool ReadBits(int, int, QVector<bool>&) override { return false; }

private:
    int m_station = 0;
};

QString ModelName(std::uint16_t code)
{
    // Knows code 90 alone; an empty name makes the check treat the model as unknown.
    return code == 90 ? QStringLiteral("NX46") : QString();
}

// A system block with COM1 set up for the mode.
QByteArray Block(int protocol, std::uint8_t format, std::uint8_t flags, int station, int refresh = 16, int maxStations = 7)
{
    // Builds what the fake writes at the upload path: port settings put into a system block,
    // wrapped in a raw image for model 90 and encoded. Protocol and port block are set with the
    // same number, so that they agree.
    tagSysBlockInfo info;
    sysblockports::SetProtocol(info, 1, protocol);
    tagPortParam p;
    p.SetFormat(format);
    p.SetFlags(flags);
    p.SetWord(tagPortParam::nStation, std::uint16_t(station));
    p.SetWord(tagPortParam::nRefreshMode, std::uint16_t(refresh));
    p.SetWord(tagPortParam::nMaxStations, std::uint16_t(maxStations));
    sysblockports::SetBlock(info, 1, protocol, p);
    CRawImage raw(ucode::emSSC);
    raw.m_nModel = 90;
    raw.m_body = info.GetDownloadImage();
    return raw.Encode();
}

}  // namespace

TEST(QelCommCheck, ControllerFailures)
{
    FakeCheckLink link;
    CQelCommCheck check(link, Text, ModelName);
    // Each failing result code has its own text after the common first one, and the nine MODBUS
    // rows are there even without a connection.
    for (auto [r, text] : {std::pair{3L, "[57702]"}, {4L, "[57701]"}, {2L, "[57703]"}}) {
        link.infoResult = r;
        const QelCheckResult res = check.Run(QelMode::Modbus);
        EXPECT_EQ(res.plcLabel, "[57672]");
        EXPECT_EQ(res.description, QStringLiteral("[57700]") + text);
        EXPECT_EQ(res.rows.size(), 9);
    }
    // A failed connection names the link it tried.
    link.link = QStringLiteral("/dev/ttyS1 19200");
    link.infoResult = 3;
    // With an empty link name, as in the loop above, the second line is left out.
    EXPECT_EQ(check.Run(QelMode::Modbus).description, "[57700][57702]\r\n[57903:/dev/ttyS1 19200]");
    link.infoResult = 1;
    link.model = 7;
    EXPECT_EQ(check.Run(QelMode::NN).description, "[57696]");
    link.model = 90;

    // A stopped controller is connected all the same: every mode goes on.
    link.state = 0;
    const QelCheckResult stopped = check.Run(QelMode::Extension);
    EXPECT_EQ(stopped.plcLabel, "[57671]");
    EXPECT_EQ(stopped.description, "[57698][57903:/dev/ttyS1 19200][57699]NX46\r\n\r\n");
    EXPECT_TRUE(link.uploadPaths.isEmpty()) << "mode 2 ends after the model line; no system block is read";
    link.link.clear();
    for (QelMode m : {QelMode::Modbus, QelMode::NN}) {
        const QelCheckResult res = check.Run(m);
        EXPECT_EQ(res.plcLabel, "[57671]");
        // The upload reports success but block is empty, so no file was written for the check to
        // read.
        EXPECT_EQ(res.description, "[57692]");  // uploaded, but nothing readable
    }
    // One upload for each of the two modes; the extension run before them added none. The file and
    // the folder holding it must both be gone afterwards.
    ASSERT_EQ(link.uploadPaths.size(), 2);
    EXPECT_FALSE(QFile::exists(link.uploadPaths[0]));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(link.uploadPaths[0]).path()));

    link.state = 1;
    const QelCheckResult ext = check.Run(QelMode::Extension);
    EXPECT_EQ(ext.description, "[57698][57699]NX46\r\n\r\n");
    EXPECT_EQ(ext.plcLabel, "[57671]");
    EXPECT_TRUE(ext.rows.isEmpty());

    link.uploadResult = 3;
    // The controller has answered, yet a failed upload turns the label back and gives the same
    // text as a failed connection.
    const QelCheckResult up = check.Run(QelMode::Modbus);
    EXPECT_EQ(up.plcLabel, "[57672]");
    EXPECT_EQ(up.description, "[57700][57702]");
}

TEST(QelCommCheck, SetupRulesAndPortReport)
{
    FakeCheckLink link;
    CQelCommCheck check(link, Text, ModelName);
    // The count starts at 7 and ok at false, so a different value afterwards was set by
    // CheckSetup.
    auto setup = [&](QelMode mode, const QelPortSetup& p, int* stations = nullptr) {
        QelCheckResult r;
        int n = 7;
        bool ok = false;
        check.CheckSetup(mode, p, r, &n, &ok);
        if (stations)
            *stations = n;
        return std::pair{r, ok};
    };
    QelPortSetup mb;
    mb.protocol = 2;
    mb.modbusWord = 0x5012;
    mb.modbusAddress = 3;
    auto [r, ok] = setup(QelMode::Modbus, mb);
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.setupLabel, "[57671]");
    EXPECT_EQ(r.description, "[57901:COM1][57681:3][57682][57684][57685]9600\r\n[57686]\r\n");

    QelPortSetup nn;
    nn.protocol = 3;
    nn.nnStation = 1;
    nn.nnRefresh = 8;
    std::tie(r, ok) = setup(QelMode::NN, nn);
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.description, "[57901:COM1][57675][57676]");
    EXPECT_EQ(r.setupLabel, "[57672]");

    // Cleared first, or the station and refresh values of the refused setup would carry over into
    // this one.
    nn = {};
    nn.protocol = 3, nn.nnRefresh = 16, nn.nnStations = 5, nn.nnWord = 0x6000 | 0x20 | 6;
    int stations = 0;
    std::tie(r, ok) = setup(QelMode::NN, nn, &stations);
    EXPECT_TRUE(ok);
    // The station count comes back through the pointer and also appears in the description,
    // between 57690 and 57691.
    EXPECT_EQ(stations, 5);
    EXPECT_EQ(r.description, "[57901:COM1][57682][57683][57685]57600\r\n[57686][57689]\r\n[57690]5[57691]");

    mb.protocol = 3;
    mb.modbusWord = 0x0800;
    mb.port = 2;
    std::tie(r, ok) = setup(QelMode::Modbus, mb);
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.description, "[57901:COM2][57680][57677][57678][57679]") << "a wrong setup names its port";
}

TEST(QelCommCheck, StationScans)
{
    FakeCheckLink link;
    CQelCommCheck check(link, Text, ModelName);
    // MODBUS master, RTU, address 1; modules at 2 (4 channels) and 3 (8), 4 answers something else.
    link.block = Block(2, 0x02, 0x40 | 0x10, 1);
    link.ids = {{2, kQel04Id}, {3, kQel08Id}, {4, 0x1234}};
    QelCheckResult r = check.Run(QelMode::Modbus);
    EXPECT_EQ(r.setupLabel, "[57671]");
    // Row i belongs to station i + 1. The controller's own address 1 shows PLC, station 4's
    // unknown identification leaves its row empty, and stations 5 to 9, which do not answer, get
    // 57694.
    EXPECT_EQ(r.rows, (QStringList{"PLC", "Qel04", "Qel08", "", "[57694]", "[57694]", "[57694]", "[57694]", "[57694]"}));
    for (const QString& p : link.uploadPaths)
        EXPECT_FALSE(QFile::exists(p));

    // N:N: SM(141+i) off means station i+1 answers.
    link.block = Block(3, 0x12, 0x60, 0, 16, 4);
    link.sm = {false, true, false, true};
    r = check.Run(QelMode::NN);
    // The block sets up four stations, so the last three of the seven rows stay empty.
    EXPECT_EQ(r.rows, (QStringList{"ON", "OFF", "ON", "OFF", "", "", ""}));
    link.smMisses = 4;
    r = check.Run(QelMode::NN);
    // Four failed reads are enough for the check to give up and report it.
    EXPECT_TRUE(r.inquiryFailed);

    // Wrong settings: no scan.
    link.block = Block(3, 0x12, 0x60, 1, 8);
    // With so many misses any scan would fail, so inquiryFailed staying false shows that none was
    // started.
    link.smMisses = 100;
    r = check.Run(QelMode::NN);
    EXPECT_FALSE(r.inquiryFailed);
    EXPECT_TRUE(r.description.endsWith("[57675][57676]"));
}
