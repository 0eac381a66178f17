/*
 * Drives the three command objects, CCmdModBus, CCmdParallel and CCommand, against FakeQelLink.
 * AddCommand queues work that a worker carries out on the link, and the outcome comes back as
 * messages to a MsgLog, which arrive while WaitFor pumps events. The tests then compare messages,
 * frames, registers and prompts. Message counts add up within a test, so a later wait names the
 * running total. Link, prompts and owner are declared before the command object, so that they
 * outlive its worker.
 */
#include "fakeqellink.h"
#include "plugins/qel/core/qelcmd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace qel;

namespace {

// The values are positional and must follow the member order of QelTimings. The short pauses let
// tests that run through retries finish quickly.
const QelTimings kFast{std::chrono::milliseconds(2),
                       std::chrono::milliseconds(20),
                       std::chrono::milliseconds(2),
                       std::chrono::milliseconds(10),
                       30,
                       std::chrono::milliseconds(20000)};

// One message as the owner got it: rec is the record pointer carried in WPARAM, l the command
// code.
struct Msg {
    UINT msg;
    CVarnConfigData* rec;
    LPARAM l;
};

class MsgLog : public CMsgWnd {
public:
    QList<Msg> msgs;
    LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override
    {
        msgs.push_back({msg, reinterpret_cast<CVarnConfigData*>(w), l});
        return 0;
    }
    int Count(UINT msg) const
    {
        return int(std::count_if(msgs.begin(), msgs.end(), [msg](const Msg& m) { return m.msg == msg; }));
    }
    // Keeps the order of arrival, so a comparison with a list of codes also checks the sequence.
    QVector<LPARAM> Codes(UINT msg) const
    {
        QVector<LPARAM> c;
        for (const Msg& m : msgs)
            if (m.msg == msg)
                c.push_back(m.l);
        return c;
    }
};

// Stands in for the user: unlock is the answer given to the unlock question, and the lists keep
// what was shown, in order.
class Prompts : public IQelCmdPrompts {
public:
    QList<QList<int>> mismatches;
    QList<unsigned> statuses;
    bool unlock = true;
    int asked = 0;
    void TypeMismatch(unsigned id, int configured, int reported) override
    {
        // Stored as id, configured type, reported type, the order the tests compare against.
        mismatches.push_back({int(id), configured, reported});
    }
    bool ConfirmUnlock() override
    {
        ++asked;
        return unlock;
    }
    void Status(unsigned id) override { statuses.push_back(id); }
};

// Pumps the owner's messages until pred holds (a bound that only a hang reaches).
template <class P> bool WaitFor(P pred, int ms = 600000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        // processEvents can return at once when nothing is waiting; the sleep then leaves the
        // processor to the worker.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Fills a record with values that differ by channel, and for sv by station too, so a swapped or
// shifted word shows up in a comparison. For station 2, sv[3] is 500 + 30 + 2 = 532.
CVarnConfigData Station(int s, int type = 4)
{
    CVarnConfigData r;
    r.nStation = std::int16_t(s);
    r.nType = std::int16_t(type);
    for (int c = 0; c < 8; ++c) {
        r.sv[c] = std::int16_t(500 + 10 * c + s);
        r.stepTemp[c][c] = std::int16_t(100 * c + 1);
        r.alarmSv[c % 4][c] = std::int16_t(-5 * c);
    }
    r.deadZone = 33;
    return r;
}

// Builds the expected write frame independently of the command object: two lead bytes, station,
// function 0x10, address, word count, byte count, then the words, high byte first. Two words give
// a count of 2 and a byte count of 4.
QByteArray ModbusWriteFrame(int s, int address, const QVector<std::int16_t>& words)
{
    // The length is passed because the literal begins with a zero byte, where a plain C string
    // would end.
    QByteArray f("\x00\x0A", 2);
    f.append(char(s)).append(char(0x10)).append(char(address >> 8)).append(char(address & 0xFF));
    f.append(char(words.size() >> 8)).append(char(words.size() & 0xFF)).append(char(2 * words.size()));
    for (std::int16_t w : words)
        f.append(char(std::uint16_t(w) >> 8)).append(char(w & 0xFF));
    return f;
}

}  // namespace

TEST(QelCmdModbus, DownloadSendsTheFramesAndUploadRestoresTheRecord)
{
    FakeQelLink link;
    Prompts prompts;
    MsgLog owner;
    CCmdModBus cmd(link, prompts, kFast);
    cmd.SetOwner(owner.GetSafeHwnd());
    CVarnConfigData src = Station(2);
    cmd.AddCommand(&src, emKindDownload, false);
    ASSERT_TRUE(WaitFor([&] { return owner.Count(WM_CFG_CMD_DONE) == 5; }));
    EXPECT_EQ(owner.Codes(WM_CFG_CMD_DONE), (QVector<LPARAM>{1, 2, 3, 4, 5}));
    // The message carries the caller's own pointer, which is how an owner tells its records apart.
    EXPECT_EQ(owner.msgs[0].rec, &src);

    // Exactly the frames of the images, block by block.
    QList<QByteArray> expected;
    // An image keeps the words of its transfers in one flat list, so pos moves on by each
    // transfer's count to find where the next block starts.
    for (int code = 1; code <= 5; ++code) {
        const QelImage img = CPackModbus::Pack(code, src);
        int pos = 0;
        for (const QelTransfer& t : img.transfers) {
            expected.push_back(ModbusWriteFrame(2, t.address, img.words.mid(pos, t.count)));
            pos += t.count;
        }
    }
    EXPECT_EQ(link.Frames(), expected);
    // The terms are the frames of codes 1 to 5, 23 in all.
    EXPECT_EQ(link.Frames().size(), 4 + 9 + 4 + 4 + 2);
    EXPECT_FALSE(link.regs[2].contains(350));

    // Just the station is set here, so equal bytes afterwards mean that the values came back
    // through the registers.
    CVarnConfigData back;
    back.nStation = 2;
    cmd.AddCommand(&back, emKindUpload, false);
    ASSERT_TRUE(WaitFor([&] { return owner.Count(WM_CFG_CMD_DONE) == 10; }));
    EXPECT_EQ(back.PersistentBytes(), src.PersistentBytes());
    EXPECT_EQ(cmd.Result(), 1);
}

TEST(QelCmdModbus, RetriesAndFailures)
{
    FakeQelLink link;
    Prompts prompts;
    MsgLog owner;
    CCmdModBus cmd(link, prompts, kFast);
    cmd.SetOwner(owner.GetSafeHwnd());
    CVarnConfigData a = Station(1), b = Station(3);

    // A failed first send is sent again; an answer on the fifth attempt is taken.
    link.faults[1].failSends = 1;
    link.faults[1].failReceives = 4;
    a.factoryReset = 1;
    cmd.AddCommand(&a, emKindBfmLock, false);  // waits
    EXPECT_EQ(cmd.Result(), 1);
    // The fake logs failed sends too: one frame is the failure, the other its repeat. The four
    // missed receives caused no further send.
    EXPECT_EQ(link.Frames().size(), 2);
    EXPECT_EQ(link.Frames()[0], link.Frames()[1]);

    // Five failed receives fail the command and drop station 1's queued commands only.
    link.block = true;
    // With the link held, the first command cannot finish before the other two are queued behind
    // it, so the drop has something to act on.
    cmd.AddCommand(&a, emKindDownload, false);
    cmd.AddCommand(&b, emKindDiagram, false);
    cmd.AddCommand(&a, emKindMonitor, false);
    {
        // The worker reads the faults under this mutex. It can be taken although the link is
        // blocked, because a held call waits before locking.
        std::lock_guard l(link.mutex);
        link.faults[1].failReceives = 5;
    }
    link.block = false;
    ASSERT_TRUE(WaitFor([&] { return owner.Count(WM_CFG_CMD_FAILED) == 1 && cmd.QueueLength() == 0; }));
    ASSERT_TRUE(WaitFor([&] { return owner.Count(WM_CFG_CMD_DONE) == 2; }));
    // The last done message is b's, though a's monitor command was queued behind it, so that one
    // was dropped and b's was kept.
    EXPECT_EQ(owner.msgs.back().rec, &b);
    EXPECT_EQ(owner.msgs.back().l, 40);
    const auto failed =
        std::find_if(owner.msgs.begin(), owner.msgs.end(), [](const Msg& m) { return m.msg == WM_CFG_CMD_FAILED; });
    EXPECT_EQ(failed->rec, &a);

    // A wrong function code and an answer claiming more words than asked fail cleanly.
    link.faults[3].wrongFunction = true;
    cmd.AddCommand(&b, emKindBfmLock, false);
    EXPECT_EQ(cmd.Result(), 0);
    link.faults[3] = {};
    // The answer is longer than the request allows for, and its count byte says so too. The upload
    // has to end as the third failure, after the download's and the wrong function's.
    link.faults[3].extraWords = 120;
    cmd.AddCommand(&b, emKindUpload, false);
    ASSERT_TRUE(WaitFor([&] { return owner.Count(WM_CFG_CMD_FAILED) == 3; }));
    EXPECT_EQ(cmd.QueueLength(), 0);

    // Station 0 would be a broadcast: nothing is written to it or asked of it.
    CVarnConfigData zero = Station(0);
    // Taken before both commands and compared after them, so neither the download nor the upload
    // may send a single frame.
    const int frames = int(link.Frames().size());
    cmd.AddCommand(&zero, emKindDownload, false);
    ASSERT_TRUE(WaitFor([&] { return owner.Count(WM_CFG_CMD_FAILED) == 4 && cmd.QueueLength() == 0; }));
    cmd.AddCommand(&zero, emKindUpload, false);
    ASSERT_TRUE(WaitFor([&] { return owner.Count(WM_CFG_CMD_FAILED) == 5 && cmd.QueueLength() == 0; }));
    EXPECT_EQ(link.Frames().size(), frames);
}

// Register 4095 holds the identification, 201 the lock state, and 700 receives the save. Each
// refused attempt is checked by register 700 still being absent, not just by the return value.
TEST(QelCmdModbus, ModuleCheck)
{
    FakeQelLink link;
    Prompts prompts;
    MsgLog owner;
    CCmdModBus cmd(link, prompts, kFast);
    cmd.SetOwner(owner.GetSafeHwnd());
    CVarnConfigData r = Station(4, 4);

    link.regs[4][4095] = std::int16_t(kQel08Id);
    // The record says 4 channels and the module answers as one with 8, so the save is refused
    // before the lock question comes up.
    EXPECT_EQ(cmd.AddCommand(&r, emKindSaveFlash, false), 0);
    ASSERT_EQ(prompts.mismatches.size(), 1);
    EXPECT_EQ(prompts.mismatches[0], (QList<int>{57667, 4, 8}));
    EXPECT_EQ(cmd.QueueLength(), 0);
    EXPECT_FALSE(link.regs[4].contains(700));

    // Locked, and the user cancels.
    link.regs[4][4095] = std::int16_t(kQel04Id);
    link.regs[4][201] = 0;
    prompts.unlock = false;
    EXPECT_EQ(cmd.AddCommand(&r, emKindSaveFlash, false), 0);
    // Cancelling leaves one status text, and the mismatch before it left none.
    EXPECT_EQ(prompts.statuses, QList<unsigned>{57669});
    EXPECT_FALSE(link.regs[4].contains(700));

    // Unlocked on OK, then saved.
    prompts.unlock = true;
    EXPECT_EQ(cmd.AddCommand(&r, emKindSaveFlash, false), 1);
    EXPECT_EQ(link.regs[4][201], 1);
    EXPECT_EQ(link.regs[4][700], 1);
    // One question was cancelled and one accepted; the type mismatch asked none.
    EXPECT_EQ(prompts.asked, 2);
}

// Station 0 is an ordinary address here, unlike on MODBUS, where commands to it are refused.
TEST(QelCmdParallel, DownloadOfAFourChannelModule)
{
    FakeQelLink link;
    Prompts prompts;
    MsgLog owner;
    CCmdParallel cmd(link, prompts, kFast);
    cmd.SetOwner(owner.GetSafeHwnd());
    CVarnConfigData src = Station(0, 4);
    cmd.AddCommand(&src, emKindDownload, false);
    ASSERT_TRUE(WaitFor([&] { return owner.Count(WM_CFG_CMD_DONE) == 5; }));
    int expectedFrames = 0;
    for (int code = 1; code <= 5; ++code)
        expectedFrames += int(CPackParallel::Pack(code, src).transfers.size());
    EXPECT_EQ(link.Frames().size(), expectedFrames);
    for (const QByteArray& f : link.Frames()) {
        // Bytes 4 and 5 hold the register address, high byte first, as the fake decodes it.
        const int address = quint8(f[4]) << 8 | quint8(f[5]);
        EXPECT_FALSE(address >= 1830 && address < 2000) << address;  // nothing of channels 5-8
        EXPECT_NE(address, 1701);
    }
    CVarnConfigData back;
    back.nStation = 0;
    cmd.AddCommand(&back, emKindUpload, false);
    ASSERT_TRUE(WaitFor([&] { return owner.Count(WM_CFG_CMD_DONE) == 10; }));
    // Index 3 is the last of the four channels. The source values there are 530, 301 and -15, so a
    // record left at zero would not pass.
    EXPECT_EQ(back.sv[3], src.sv[3]);
    EXPECT_EQ(back.stepTemp[3][3], src.stepTemp[3][3]);
    EXPECT_EQ(back.alarmSv[3][3], src.alarmSv[3][3]);

    // Identification and a failed send.
    link.regs[0][4095] = std::int16_t(kQuon08Id);
    EXPECT_EQ(cmd.AddCommand(&back, emKindPid, false), 0);
    EXPECT_EQ(prompts.mismatches.value(0), (QList<int>{57670, 4, 8}));
    link.faults[0].failSends = 1;
    // One failed send is enough to fail the command here, whereas the MODBUS object sends again.
    cmd.AddCommand(&back, emKindBfmLock, false);
    EXPECT_EQ(cmd.Result(), 0);
    EXPECT_TRUE(WaitFor([&] { return owner.Count(WM_CFG_CMD_FAILED) == 1; }));
}

TEST(QelCmdNN, DownloadIsTwelveAcknowledgedCommands)
{
    FakeQelLink link;
    Prompts prompts;
    MsgLog owner;
    CCommand cmd(link, prompts, kFast);
    cmd.SetOwner(owner.GetSafeHwnd());
    CVarnConfigData src = Station(2, 8);
    link.nnLateChecks = 2;  // every answer arrives on the third look
    cmd.AddCommand(&src, emKindDownload, false);
    ASSERT_TRUE(WaitFor([&] { return owner.Count(WM_CFG_CMD_DONE) == 12; }));
    // The done codes must match the download list in order, not just in number.
    EXPECT_EQ(owner.Codes(WM_CFG_CMD_DONE), QVector<LPARAM>(CPack::DownloadCodes().begin(), CPack::DownloadCodes().end()));
    ASSERT_EQ(link.requests.size(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(link.requests[i].size(), 32);
        EXPECT_EQ(link.requests[i][1], std::int16_t(CPack::DownloadCodes()[i]));
        // The code stands in word 1 and again in the last word, 31.
        EXPECT_EQ(link.requests[i][31], link.requests[i][1]);
    }
    // Words past a short image keep what the previous one left.
    EXPECT_EQ(link.requests[4].mid(18, 13), link.requests[3].mid(18, 13));

    CVarnConfigData back;
    back.nStation = 2;
    back.nType = 8;
    cmd.AddCommand(&back, emKindUpload, false);
    ASSERT_TRUE(WaitFor([&] { return owner.Count(WM_CFG_CMD_DONE) == 24; }));
    CVarnConfigData expect = src;
    // The upload is not expected to restore channelBits, so that field is taken from the result
    // and drops out of the comparison.
    expect.channelBits = back.channelBits;
    EXPECT_EQ(back.PersistentBytes(), expect.PersistentBytes());
}

TEST(QelCmdNN, SilentModuleFailsAfterItsChecks)
{
    FakeQelLink link;
    Prompts prompts;
    MsgLog owner;
    CCommand cmd(link, prompts, kFast);
    cmd.SetOwner(owner.GetSafeHwnd());
    CVarnConfigData a = Station(3), b = Station(4);
    link.faults[3].silent = true;
    cmd.AddCommand(&a, emKindDownload, false);
    cmd.AddCommand(&b, emKindMonitor, false);
    ASSERT_TRUE(WaitFor([&] { return owner.Count(WM_CFG_CMD_FAILED) == 1; }));
    ASSERT_TRUE(WaitFor([&] { return owner.Count(WM_CFG_CMD_DONE) == 2; }));
    // The fake logs a request before it looks at silent, so the two are station 3's unanswered
    // first one and station 4's single one.
    EXPECT_EQ(link.requests.size(), 2);  // station 3's other eleven were dropped; 177 writes nothing
    EXPECT_EQ(owner.Codes(WM_CFG_CMD_DONE), (QVector<LPARAM>{177, 1}));

    // Self-tuning bits are written as relays and need no answer.
    b.wrTuneBits = 0b101;
    cmd.AddCommand(&b, emKindSelfTuning, false);
    ASSERT_TRUE(WaitFor([&] { return owner.Count(WM_CFG_CMD_DONE) == 3; }));
    // For station 4 the relays start at M1424. The bits 0b101 switch on 1424 and 1426 and leave
    // 1425 off.
    EXPECT_TRUE(link.m.value(1392 + 32));
    EXPECT_FALSE(link.m.value(1392 + 33));
    EXPECT_TRUE(link.m.value(1392 + 34));
}

TEST(QelCmdNN, SaveToFlashAsksTheLockStateFirst)
{
    FakeQelLink link;
    Prompts prompts;
    MsgLog owner;
    CCommand cmd(link, prompts, kFast);
    cmd.SetOwner(owner.GetSafeHwnd());
    CVarnConfigData r = Station(1);
    // The fake returns this register as its answer to request 176, so 0 reads as locked.
    link.regs[1][201] = 0;  // locked
    prompts.unlock = false;
    EXPECT_EQ(cmd.AddCommand(&r, emKindSaveFlash, false), 0);
    EXPECT_EQ(prompts.statuses, QList<unsigned>{57669});
    link.regs[1][201] = 1;
    EXPECT_EQ(cmd.AddCommand(&r, emKindSaveFlash, false), 1);
    EXPECT_EQ(prompts.statuses.last(), 57654u);
    // Words 0 to 2 are checked; from word 3 on the request is compared with itself, so leftovers
    // of earlier images don't matter.
    EXPECT_EQ(link.requests.last(), (QVector<std::int16_t>{1, 21854, 1}) + link.requests.last().mid(3));
}

// The workers stop and join whatever they are doing.
TEST(QelCmdLifetime, DestroyWhileWaitingOrBlocked)
{
    FakeQelLink link;
    Prompts prompts;
    CVarnConfigData r = Station(1);
    {
        link.faults[1].silent = true;
        CCommand cmd(link, prompts, QelTimings{});  // the real 200 ms checks
        cmd.AddCommand(&r, emKindDownload, false);
        // Waits for the first request to go out, so that destruction meets a worker already
        // checking for its answer.
        WaitFor([&] { return link.RequestCount() > 0; });
    }  // destroyed while waiting for an answer
    // Declared outside the block, because the releasing thread has to run while the command
    // object's destructor waits for its worker.
    std::thread release;
    {
        // The worker hangs inside the link call and cannot notice a stop. The destructor can
        // finish once the other thread clears the flag, about 30 ms later.
        link.block = true;
        CCmdModBus cmd(link, prompts, kFast);
        cmd.AddCommand(&r, emKindDownload, false);
        release = std::thread([&] {
            QThread::msleep(30);
            link.block = false;
        });
    }  // destroyed while a link call is blocked
    // A std::thread destroyed without a join ends the program, and this one also refers to link.
    release.join();
    {
        CCmdParallel cmd(link, prompts, kFast);
        cmd.AddCommand(&r, emKindUpload, false);
        cmd.ClearQueue();
    }
    SUCCEED();
}

TEST(QelCmdLifetime, ATransferCutShortByTheObjectGoingIsNoFailure)
{
    // The owner may already have the next mode's object: a failure from the old one would end
    // that object's transfer.
    FakeQelLink link;
    Prompts prompts;
    MsgLog owner;
    CVarnConfigData r = Station(1);
    link.faults[1].failReceives = 1000;
    QelTimings slow = kFast;
    // A two-second pause makes it all but certain that the object goes during the wait between two
    // receives, not during a link call.
    slow.retryPause = std::chrono::milliseconds(2000);
    {
        CCmdModBus cmd(link, prompts, slow);
        cmd.SetOwner(owner.GetSafeHwnd());
        cmd.AddCommand(&r, emKindDownload, false);
        ASSERT_TRUE(WaitFor([&] { return !link.Frames().isEmpty(); }));
    }  // destroyed while it waits to fetch the answer again
    // A failure posted during destruction would still be in the event queue; delivering it now
    // lets the count below see it.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(owner.Count(WM_CFG_CMD_FAILED), 0);
}
