// The command objects against nxsim as a process, through the communication library.
#include "extlib/compiler/ucodefile.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"
#include "platform/core/paths.h"
#include "plugins/qel/core/qelcmd.h"
#include "plugins/qel/core/qelcommcheck.h"
#include "plugins/qel/core/qeltavrinlink.h"
#include "sim/tests/nxsimprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace qel;

namespace {

// Stands in for the window that owns a command object and records its messages in order. The
// message parameter l holds the code that ended, so tests can wait for a number of results or for
// one particular code.
class SimLog : public CMsgWnd {
public:
    QList<std::pair<UINT, LPARAM>> msgs;
    LRESULT OnMessage(UINT msg, WPARAM, LPARAM l) override
    {
        msgs.push_back({msg, l});
        return 0;
    }
    int Count(UINT msg) const
    {
        return int(std::count_if(msgs.begin(), msgs.end(), [msg](const auto& m) { return m.first == msg; }));
    }
};

// Answers the questions a user would get and records what was reported. With unlock left false,
// each request to unlock a module is declined.
class SimPrompts : public IQelCmdPrompts {
public:
    QList<QList<int>> mismatches;
    QList<unsigned> statuses;
    bool unlock = false;
    void TypeMismatch(unsigned id, int configured, int reported) override
    {
        mismatches.push_back({int(id), configured, reported});
    }
    bool ConfirmUnlock() override { return unlock; }
    void Status(unsigned id) override { statuses.push_back(id); }
};

// Passes everything on to a real link and counts the reads.
class CCountingQelLink final : public IQelLink {
public:
    // Only the reference is kept, so the wrapped link must outlive this object.
    explicit CCountingQelLink(IQelLink& link) : m_link(link) {}
    long ExtendSend(std::uint8_t* frame, int length, int capacity) override { return m_link.ExtendSend(frame, length, capacity); }
    long ExtendReceive(std::uint8_t* buffer, int capacity) override { return m_link.ExtendReceive(buffer, capacity); }
    bool WriteWords(int firstD, const QVector<std::int16_t>& values) override { return m_link.WriteWords(firstD, values); }
    bool WriteBits(int firstM, const QVector<bool>& values) override { return m_link.WriteBits(firstM, values); }
    bool ReadWords(int firstD, int count, QVector<std::int16_t>& values) override
    {
        // Counted before the call, so a read that fails is included.
        ++reads;
        return m_link.ReadWords(firstD, count, values);
    }
    bool ReadBits(int firstM, int count, QVector<bool>& values) override
    {
        ++reads;
        return m_link.ReadBits(firstM, count, values);
    }
    // Atomic so that a test can look at the number while another thread is still reading.
    std::atomic<int> reads = 0;

private:
    IQelLink& m_link;
};

// Waits for a condition while keeping the event loop running, because messages to the owner would
// not be delivered if the test simply slept. The condition is checked on the calling thread before
// each pass, and after ten minutes the result is false.
template <class P> bool Pump(P pred, int ms = 600000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// Short waits keep the runs brief. The plain 30 is answerChecks, the number of times a command
// looks for an answer before it gives up.
const QelTimings kQuick{std::chrono::milliseconds(5),
                        std::chrono::milliseconds(20),
                        std::chrono::milliseconds(20),
                        std::chrono::milliseconds(200),
                        30,
                        std::chrono::milliseconds(30000)};

// Gives each channel its own values so that mixed-up channels show. The step times lie on a
// diagonal: stage 0 of channel index 7 is 60 and stage 7 of channel index 0 is 67, so swapping the
// two indexes changes the record. The negative alarm values check the sign.
CVarnConfigData Configured(int station, int type)
{
    CVarnConfigData r;
    r.nStation = std::int16_t(station);
    r.nType = std::int16_t(type);
    for (int c = 0; c < 8; ++c) {
        r.sv[c] = std::int16_t(400 + 7 * c);
        r.filter[c] = std::int16_t(c);
        r.stepTime[c][7 - c] = std::int16_t(60 + c);
        r.alarmSv[1][c] = std::int16_t(-20 - c);
    }
    r.alarmMode = {1, 2, 3, 4};
    return r;
}

// Returns the frames printed since the simulator started, not just the new ones. Tests that look
// at one command have to compare with an earlier count.
QStringList Frames(CNxSimProcess& sim, const char* prefix = "qel frame ")
{
    QStringList out;
    for (const QString& l : sim.Output())
        if (l.startsWith(QLatin1String(prefix)))
            out << l.mid(int(qstrlen(prefix)));
    return out;
}

QString Hex(const QByteArray& b)
{
    return QString::fromLatin1(b.toHex());
}

}  // namespace

TEST(QelAgainstSim, ModbusDownloadUploadAndFaults)
{
    CNxSimProcess sim;
    // The option lists station and channel count: station 1 has 4 channels and station 2 has 8.
    // The type check further down relies on the second one.
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX46", {"--qel-modbus", "1:4,2:8", "--qel-print"}));
    CTavrinQelLink link;
    SimPrompts prompts;
    SimLog owner;
    CCmdModBus cmd(link, prompts, kQuick);
    cmd.SetOwner(owner.GetSafeHwnd());

    CVarnConfigData src = Configured(1, 4);
    // The command is given the address of the record, so src has to stay alive until its last
    // message has arrived.
    cmd.AddCommand(&src, emKindDownload, false);
    // A download runs codes 1 to 5 and reports each of them.
    ASSERT_TRUE(Pump([&] { return owner.Count(WM_CFG_CMD_DONE) == 5; }));
    QStringList expected;
    for (int code = 1; code <= 5; ++code) {
        const QelImage img = CPackModbus::Pack(code, src);
        int pos = 0;
        for (const QelTransfer& t : img.transfers) {
            // The length is given explicitly because the first byte is zero and would otherwise
            // end the string.
            QByteArray f("\x00\x0A", 2);
            // After the station comes Modbus function 0x10, write multiple registers, with the
            // address high byte first. The high byte of the count can be a fixed zero since no
            // transfer exceeds 25 words, and the byte count is then at most 50.
            f.append(char(1)).append(char(0x10)).append(char(t.address >> 8)).append(char(t.address & 0xFF));
            f.append(char(0)).append(char(t.count)).append(char(2 * t.count));
            for (int i = 0; i < t.count; ++i)
                f.append(char(std::uint16_t(img.words[pos + i]) >> 8)).append(char(img.words[pos + i] & 0xFF));
            pos += t.count;
            expected << Hex(f);
        }
    }
    // The output is compared only after the simulator has answered this command, so that frames
    // still on their way are not missed.
    ASSERT_TRUE(sim.CommandAndWait("sync"));
    EXPECT_EQ(Frames(sim), expected);

    CVarnConfigData back;
    back.nStation = 1;
    cmd.AddCommand(&back, emKindUpload, false);
    // The owner's count goes on from the download: its five messages plus five for the upload.
    ASSERT_TRUE(Pump([&] { return owner.Count(WM_CFG_CMD_DONE) == 10; }));
    EXPECT_EQ(back.PersistentBytes(), src.PersistentBytes());

    // The first send fails, the second goes through.
    ASSERT_TRUE(sim.CommandAndWait("qel fault 1 send"));
    // Frames of the earlier transfers are still in the list, so the check below looks at the
    // difference.
    const int before = int(Frames(sim).size());
    cmd.AddCommand(&src, emKindBfmLock, false);
    // The result is ready as soon as AddCommand returns, so no pumping is needed for this kind of
    // command.
    EXPECT_EQ(cmd.Result(), 1);
    ASSERT_TRUE(sim.CommandAndWait("sync"));
    // The failed attempt is printed too, so one command accounts for two frames.
    EXPECT_EQ(Frames(sim).size(), before + 2);

    // The answer on the fifth receive is taken; five misses drop station 1's commands only.
    ASSERT_TRUE(sim.CommandAndWait("qel fault 1 late 4"));
    cmd.AddCommand(&src, emKindBfmLock, false);
    EXPECT_EQ(cmd.Result(), 1);
    ASSERT_TRUE(sim.CommandAndWait("qel fault 1 late 5"));
    CVarnConfigData two = Configured(2, 8);
    const int failedBefore = owner.Count(WM_CFG_CMD_FAILED);
    cmd.AddCommand(&src, emKindDownload, false);
    cmd.AddCommand(&two, emKindMonitor, false);
    // The download has five codes but gives a single failure message, because the codes still
    // waiting for station 1 are dropped with the one that failed.
    ASSERT_TRUE(Pump([&] { return owner.Count(WM_CFG_CMD_FAILED) == failedBefore + 1 && cmd.QueueLength() == 0; }));
    // Code 39 is the monitor command of station 2. Seeing it last shows that the other station's
    // command survived the failure.
    ASSERT_TRUE(Pump([&] { return owner.msgs.last().second == 39; }));
    ASSERT_TRUE(sim.CommandAndWait("qel fault 1 clear"));

    // A module of 8 channels configured as 4: 57667, nothing queued or written.
    CVarnConfigData wrong = Configured(2, 4);
    // The simulated station 2 reports 8 channels. The identification is compared before anything
    // is sent, so the command returns 0 without touching the module.
    EXPECT_EQ(cmd.AddCommand(&wrong, emKindSaveFlash, false), 0);
    ASSERT_EQ(prompts.mismatches.size(), 1);
    EXPECT_EQ(prompts.mismatches[0], (QList<int>{57667, 4, 8}));
    EXPECT_EQ(cmd.QueueLength(), 0);

    // An answer with more words than asked fails the command cleanly.
    ASSERT_TRUE(sim.CommandAndWait("qel fault 2 count"));
    const int failed = owner.Count(WM_CFG_CMD_FAILED);
    cmd.AddCommand(&two, emKindUpload, false);
    ASSERT_TRUE(Pump([&] { return owner.Count(WM_CFG_CMD_FAILED) == failed + 1 && cmd.QueueLength() == 0; }));
}

// A new module, and a module after its factory reset, hold the station record's defaults: an
// upload from it gives a default station, whatever the record held before.
TEST(QelAgainstSim, NewAndResetModulesHoldTheRecordsDefaults)
{
    // The three connections run through the same steps and differ in the command class and in the
    // code that finishes a transfer.
    const struct {
        const char* option;
        QelMode mode;
        int lastUpload, lastDownload;  // the code each transfer ends with
    } cases[] = {{"--qel-modbus", QelMode::Modbus, 37, 5}, {"--quon", QelMode::Extension, 37, 5}, {"--qel-nn", QelMode::NN, 173, 21853}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        CNxSimProcess sim;
        ASSERT_TRUE(g_StartSimOnTcp(sim, "NX46", {c.option, "1:8"}));
        CTavrinQelLink link;
        SimPrompts prompts;
        SimLog owner;
        // Held by the base class, so the steps below are written once for all three kinds of
        // command.
        std::unique_ptr<CCmdBase> cmd;
        if (c.mode == QelMode::Modbus)
            cmd = std::make_unique<CCmdModBus>(link, prompts, kQuick);
        else if (c.mode == QelMode::Extension)
            cmd = std::make_unique<CCmdParallel>(link, prompts, kQuick);
        else
            cmd = std::make_unique<CCommand>(link, prompts, kQuick);
        cmd->SetOwner(owner.GetSafeHwnd());
        CVarnConfigData defaults;
        // The simulated module has 8 channels while a new record says 4, so the type is set to
        // match before comparing.
        defaults.nType = 8;
        // Counts the finished messages of one code. Waiting for the last code of a sequence works
        // whether the transfer has five codes or twelve.
        const auto ended = [&](int code) {
            return int(std::count(owner.msgs.begin(), owner.msgs.end(), std::pair<UINT, LPARAM>(WM_CFG_CMD_DONE, code)));
        };
        const auto transfer = [&](CVarnConfigData& r, int kind) {
            const int last = kind == emKindUpload ? c.lastUpload : c.lastDownload;
            // Taken before the command is added, since the second upload ends with the same code
            // as the first.
            const int before = ended(last);
            cmd->AddCommand(&r, kind, false);
            return Pump([&] { return ended(last) == before + 1; });
        };
        // Starts with values that are not defaults, so a field the upload fails to fill stays
        // visible.
        CVarnConfigData back = Configured(1, 8);
        ASSERT_TRUE(transfer(back, emKindUpload));
        EXPECT_EQ(back.PersistentBytes(), defaults.PersistentBytes()) << "a new module";

        // The module gets other values first; otherwise the reset would have nothing to undo and
        // the check after it would prove little.
        CVarnConfigData src = Configured(1, 8);
        ASSERT_TRUE(transfer(src, emKindDownload));
        src.factoryReset = 1;
        EXPECT_EQ(cmd->AddCommand(&src, emKindFactoryReset, false), 1);
        back = Configured(1, 8);
        // Configured leaves d1 at its default, so it is changed here too. If the upload did not
        // bring it, the comparison would fail.
        back.d1.fill(0);
        ASSERT_TRUE(transfer(back, emKindUpload));
        EXPECT_EQ(back.PersistentBytes(), defaults.PersistentBytes()) << "after the reset";
        EXPECT_EQ(owner.Count(WM_CFG_CMD_FAILED), 0);
    }
}

TEST(QelAgainstSim, ExtensionModuleAndItsLock)
{
    CNxSimProcess sim;
    // Extension stations count from 0, so the first module is station 0.
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX46", {"--quon", "0:4", "--qel-print"}));
    CTavrinQelLink link;
    SimPrompts prompts;
    SimLog owner;
    CCmdParallel cmd(link, prompts, kQuick);
    cmd.SetOwner(owner.GetSafeHwnd());
    CVarnConfigData src = Configured(0, 4);
    cmd.AddCommand(&src, emKindDownload, false);
    // Five messages although code 4 has no transfers for a 4-channel module: an empty code still
    // counts as done.
    ASSERT_TRUE(Pump([&] { return owner.Count(WM_CFG_CMD_DONE) == 5; }));
    ASSERT_TRUE(sim.CommandAndWait("sync"));
    // Each transfer is one frame, so the expected number is the sum over the codes, with code 4
    // adding nothing.
    int transfers = 0;
    for (int code = 1; code <= 5; ++code)
        transfers += int(CPackParallel::Pack(code, src).transfers.size());
    EXPECT_EQ(Frames(sim).size(), transfers);

    CVarnConfigData back;
    back.nStation = 0;
    cmd.AddCommand(&back, emKindUpload, false);
    ASSERT_TRUE(Pump([&] { return owner.Count(WM_CFG_CMD_DONE) == 10; }));
    // A 4-channel module carries channels 1-4 only.
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(back.sv[c], src.sv[c]) << c;
        EXPECT_EQ(back.alarmSv[1][c], src.alarmSv[1][c]) << c;
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(back.stepTime[k][c], src.stepTime[k][c]) << k << "/" << c;
    }
    // The fifth channel was configured as 428 in src but never sent, so the uploaded record still
    // has its default.
    EXPECT_EQ(back.sv[4], 0);

    // Locked and the user cancels: 57669, nothing saved.
    src.bfmUnlock = 0;
    cmd.AddCommand(&src, emKindBfmLock, false);
    EXPECT_EQ(cmd.Result(), 1);
    EXPECT_EQ(cmd.AddCommand(&src, emKindSaveFlash, false), 0);
    EXPECT_EQ(prompts.statuses, QList<unsigned>{57669});
    ASSERT_TRUE(sim.CommandAndWait("sync"));
    // Looks through the whole run, because a write to flash at any point would be wrong here.
    for (const QString& f : Frames(sim))
        EXPECT_FALSE(f.startsWith(QLatin1String("036400100fa2"))) << "save to flash written";  // BFM 4002
}

TEST(QelAgainstSim, NNDownloadAndASilentModule)
{
    CNxSimProcess sim;
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX46", {"--qel-nn", "1:4,2:4", "--qel-print"}));
    CTavrinQelLink link;
    SimPrompts prompts;
    SimLog owner;
    CCommand cmd(link, prompts, kQuick);
    cmd.SetOwner(owner.GetSafeHwnd());
    CVarnConfigData src = Configured(1, 4);
    cmd.AddCommand(&src, emKindDownload, false);
    // The N:N download is twelve packets, and each gets its own finished message.
    ASSERT_TRUE(Pump([&] { return owner.Count(WM_CFG_CMD_DONE) == 12; }));
    EXPECT_EQ(owner.Count(WM_CFG_CMD_FAILED), 0);
    ASSERT_TRUE(sim.CommandAndWait("sync"));
    // Exactly one request per packet also shows that nothing was sent twice.
    EXPECT_EQ(Frames(sim, "qel request ").size(), 12);

    CVarnConfigData back = Configured(1, 4);
    back = CVarnConfigData();
    back.nStation = 1;
    cmd.AddCommand(&back, emKindUpload, false);
    ASSERT_TRUE(Pump([&] { return owner.Count(WM_CFG_CMD_DONE) == 24; }));
    CVarnConfigData expect = src;
    // The channel bits are not uploaded on this network. A0 and A1 are not either, but Configured
    // leaves them at their defaults, so they match without help.
    expect.channelBits = back.channelBits;
    EXPECT_EQ(back.PersistentBytes(), expect.PersistentBytes());

    // A silent module fails after its thirty checks of the answer, each a read over the link
    // (checked at a brisk pace here: the count is what matters).
    ASSERT_TRUE(sim.CommandAndWait("qel fault 2 silent"));
    // A copy with a shorter pause between checks. The number of checks stays at 30, which is what
    // the test measures.
    QelTimings brisk = kQuick;
    brisk.answerCheck = std::chrono::milliseconds(10);
    // Wraps the link already in use, so the second command object talks to the same simulator
    // while its reads are counted.
    CCountingQelLink counted(link);
    CCommand silent(counted, prompts, brisk);
    silent.SetOwner(owner.GetSafeHwnd());
    CVarnConfigData two = Configured(2, 4);
    silent.AddCommand(&two, emKindDownload, false);
    ASSERT_TRUE(Pump([&] { return owner.Count(WM_CFG_CMD_FAILED) == 1; }));
    // A lower bound, since the command may read for other reasons besides checking for the answer.
    EXPECT_GE(counted.reads.load(), brisk.answerChecks);
    EXPECT_EQ(silent.QueueLength(), 0);
}

namespace {

// Downloads a system block whose COM1 is an N:N port of the given station and refresh mode.
bool DownloadNNPort(int station, int refresh, int maxStations)
{
    tagSysBlockInfo info;
    // The protocol of port 1 is set first, then the parameter block stored under that same
    // protocol.
    sysblockports::SetProtocol(info, 1, emPortNN);
    tagPortParam p;
    p.SetFormat(0x02);
    p.SetFlags(tagPortParam::nNNMark);
    p.SetWord(tagPortParam::nStation, std::uint16_t(station));
    p.SetWord(tagPortParam::nRefreshMode, std::uint16_t(refresh));
    p.SetWord(tagPortParam::nMaxStations, std::uint16_t(maxStations));
    sysblockports::SetBlock(info, 1, emPortNN, p);
    CRawImage raw(ucode::emSSC);
    raw.m_nModel = 90;
    raw.m_body = info.GetDownloadImage();
    QTemporaryDir dir;
    QFile f(dir.filePath("PLCAPP.SSC"));
    if (!f.open(QIODevice::WriteOnly) || f.write(raw.Encode()) <= 0)
        return false;
    // Closing writes out what is still buffered. Download opens the file by name and could
    // otherwise find it incomplete.
    f.close();
    return CCommunicater::Download(f.fileName(), emCmdDownloadSysBlock, 0, emExecuteBlock, emCommandLevelNormal) == 1;
}

}  // namespace

TEST(QelAgainstSim, CommunicationCheck)
{
    CNxSimProcess sim;
    // Modules of both networks are present, so a missing station in the results comes from the
    // port settings or the scan and not from an empty simulator.
    ASSERT_TRUE(g_StartSimOnTcp(sim, "NX46", {"--qel-modbus", "2:4", "--qel-nn", "1:4,2:4"}));
    g_SetProgramFolder(g_TestBinDir());  // the installed model libraries name the model
    CTavrinQelLink link;
    // The text function returns the number of each message in brackets, so the checks compare
    // message numbers and not wording. Two texts keep a %1, which the check fills with the port or
    // the link.
    CQelCommCheck check(
        link,
        [](unsigned id) {
            return id == 57901 ? QStringLiteral("[COM%1]") : id == 57903 ? QStringLiteral("[link %1]") : QStringLiteral("[%1]").arg(id);
        },
        g_QelModelName);

    // The controller stands stopped: connected all the same, over the link the check names.
    const QString linkLine = QStringLiteral("[link 127.0.0.1:%1]").arg(g_ListeningPort(sim.Output().filter(QStringLiteral("listening tcp")).value(0)));
    // For an extension module the check ends with the link and the model name, since no port has
    // to be set up.
    const QelCheckResult ext = check.Run(QelMode::Extension);
    EXPECT_EQ(ext.plcLabel, "[57671]");
    EXPECT_EQ(ext.description, "[57698]" + linkLine + "[57699]NX46\r\n\r\n");
    // Before any download the controller holds its model's default configuration: the check reads
    // it and says what the port lacks, as it does for a downloaded one.
    const QString head = "[57698]" + linkLine + "[57699]NX46\r\n\r\n";
    // The setup label differs from the controller label: the connection is good, but the port is
    // not set up for this network.
    const QelCheckResult fresh = check.Run(QelMode::NN);
    EXPECT_EQ(fresh.plcLabel, "[57671]");
    EXPECT_EQ(fresh.setupLabel, "[57672]");
    EXPECT_EQ(fresh.description, head + "[COM1][57674][57676]");
    const QelCheckResult freshModbus = check.Run(QelMode::Modbus);
    EXPECT_EQ(freshModbus.plcLabel, "[57671]");
    EXPECT_EQ(freshModbus.description, head + "[COM1][57680][57677][57678]");
    // N:N goes on to the system block: station 1 and refresh mode 8 are both wrong; no scan.
    ASSERT_TRUE(DownloadNNPort(1, 8, 7));
    QelCheckResult r = check.Run(QelMode::NN);
    // Compared with the default configuration the first finding changes from 57674 to 57675,
    // because the port now is an N:N port but with unsuitable values.
    EXPECT_EQ(r.description, "[57698]" + linkLine + "[57699]NX46\r\n\r\n[COM1][57675][57676]");
    // Seven empty rows: stations are not asked as long as the port is set up wrongly.
    EXPECT_EQ(r.rows, QStringList(7, QString()));
    // Set up right: stations 1 and 2 answer, 3 does not.
    ASSERT_TRUE(DownloadNNPort(0, 16, 3));
    r = check.Run(QelMode::NN);
    EXPECT_EQ(r.setupLabel, "[57671]");
    EXPECT_TRUE(r.description.endsWith("[57690]3[57691]")) << r.description.toStdString();
    // Rows past the third stay empty instead of showing OFF, because those stations were not
    // asked.
    EXPECT_EQ(r.rows, (QStringList{"ON", "ON", "OFF", "", "", "", ""}));
}
