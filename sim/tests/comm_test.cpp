// The communication library against an in-process controller: transfers, passwords,
// watch/write/force, records and sampling (the link's faults and clients: commlink_test.cpp).
#include "extlib/tavrin/protocol.h"
#include "extlib/tavrin/wirehelpers.h"
#include "sim/devices/axes/nxaxes.h"
#include "sim/devices/extport/nxextport.h"
#include "execfixture.h"
#include "simfixture.h"
#include <QFile>
#include <QTemporaryDir>

using namespace tavrin;

// ---- transfers ----------------------------------------------------------------------------

TEST_F(SimTcpTest, DownloadPostsProgressPerBlockAndUploadReturnsTheSameBytes)
{
    QTemporaryDir dir;
    // With the 1024-byte blocks that the next test's count of 60 for 60 KiB fits, 100 KiB makes
    // 100 blocks, enough to show gaps or repeats in the progress indexes.
    const QByteArray data = Pattern(100 * 1024);
    CRecorderWnd wnd;
    // An asynchronous call returning 1 tells nothing yet about the transfer itself; its outcome
    // arrives later as the done message's wParam, which is why the test waits for that message
    // before it counts anything.
    ASSERT_EQ(CCommunicater::Download(WriteFile(dir, "PLCAPP.UCD", data), emCmdDownloadUCode, wnd.GetSafeHwnd(),
                                      emExecuteAsync, emCommandLevelBackground),
              1);
    ASSERT_TRUE(wnd.WaitCount(WM_TRANSFER_FILE_DONE, 1, 30000));
    // Rounded up, so that a last, partly filled block would count as well. Without adding
    // kBlockSize - 1 the division would drop it for a size that is not a multiple of the block.
    const int blocks = static_cast<int>((static_cast<std::size_t>(data.size()) + kBlockSize - 1) / kBlockSize);
    EXPECT_EQ(wnd.Count(WM_TRANSFER_PROGRESS), blocks);
    EXPECT_EQ(wnd.Count(WM_TRANSFER_FILE_DONE), 1);
    EXPECT_EQ(wnd.Last(WM_TRANSFER_FILE_DONE)->wParam, 1u);
    // Progress: wParam block index from 0, lParam block count.
    int expect = 0;
    for (const auto& m : wnd.msgs)
        if (m.msg == WM_TRANSFER_PROGRESS) {
            EXPECT_EQ(m.wParam, static_cast<WPARAM>(expect++));
            EXPECT_EQ(m.lParam, blocks);
        }
    QByteArray stored;
    // The controller is read inside Run, not directly from the test's thread. stored is compared
    // right after, so this relies on Run returning after the lambda has finished.
    host->Run([&] { stored = host->Controller().StoredFile(CNxController::kSlotUCode); });
    EXPECT_EQ(stored, data);

    tagGCMInfo info;
    ASSERT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(info.dwUCodeSize, static_cast<std::uint32_t>(data.size()));

    tagProgramCheck check;
    ASSERT_EQ(CCommunicater::ProgramValidate(&check, emCmdProgramValidate, emExecuteBlock, emCommandLevelNormal), 1);
    // The check value covers the file's bytes exactly as they were sent, so it can be recomputed
    // here from data without asking for the file back.
    EXPECT_EQ(check.wProgramCRC, Crc16Ccitt(reinterpret_cast<const std::uint8_t*>(data.constData()), data.size()));

    CRecorderWnd up;
    const QString target = dir.filePath("up.UCD");
    // The way back is tested separately from the stored copy: the upload writes a file on the
    // client's side, and its progress count has to match the download's because both cut the same
    // size into blocks.
    ASSERT_EQ(CCommunicater::Upload(target, emCmdUploadUCode, up.GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground), 1);
    ASSERT_TRUE(up.WaitCount(WM_TRANSFER_FILE_DONE, 1, 30000));
    EXPECT_EQ(up.Last(WM_TRANSFER_FILE_DONE)->wParam, 1u);
    EXPECT_EQ(up.Count(WM_TRANSFER_PROGRESS), blocks);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), data);

    // A file the controller does not hold, and an unreadable source: failed done messages.
    EXPECT_EQ(CCommunicater::Upload(dir.filePath("x"), emCmdUploadGVT, 0, emExecuteBlock, emCommandLevelNormal), 2);
    CRecorderWnd bad;
    // The return value is left aside on purpose: for an asynchronous call with a missing source
    // the failure is looked for in the done message, which must still be posted, or a window
    // waiting for it would hang.
    CCommunicater::Download(dir.filePath("missing"), emCmdDownloadGVT, bad.GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground);
    ASSERT_TRUE(bad.WaitCount(WM_TRANSFER_FILE_DONE, 1));
    EXPECT_NE(bad.Last(WM_TRANSFER_FILE_DONE)->wParam, 1u);
}

// Proves the order by position in the recorder's message list: the transfer is stopped at a known
// block, a call of the normal level is queued behind it, the block is released, and the progress
// messages in front of the state message are counted.
TEST_F(SimTcpTest, UrgentCallsRunBetweenTheBlocksOfATransfer)
{
    QTemporaryDir dir;
    // The answer to the fourth block waits until the urgent call is queued: the call cannot
    // come after the transfer, however the threads are scheduled.
    host->Controller().faults.holdBlock = 3;
    CRecorderWnd wnd;
    CCommunicater::Download(WriteFile(dir, "a", Pattern(60 * 1024)), emCmdDownloadUCode, wnd.GetSafeHwnd(), emExecuteAsync,
                            emCommandLevelBackground);
    // Three progress messages stand for blocks 0 to 2. The transfer is then at block 3, whose
    // answer is held, so it cannot run ahead while the next call is queued.
    ASSERT_TRUE(wnd.WaitCount(WM_TRANSFER_PROGRESS, 3));
    // Queued at the normal level, while the transfer runs at the background level. It has to come
    // before Release: the other way round the transfer could go through more blocks first and the
    // count of 4 below would depend on the scheduling.
    CCommunicater::GetGCMState(nullptr, wnd.GetSafeHwnd(), emExecuteAsync, emCommandLevelNormal);
    host->Controller().faults.Release();
    ASSERT_TRUE(wnd.WaitCount(WM_TRANSFER_FILE_DONE, 1, 30000));
    EXPECT_EQ(wnd.Last(WM_TRANSFER_FILE_DONE)->wParam, 1u);
    // Answered right after the block that was on its way, before the next one.
    const auto state = std::find_if(wnd.msgs.begin(), wnd.msgs.end(), [](const RecordedMsg& m) { return m.msg == WM_PLC_STATE; });
    // Stops the test when no state message came, as the lines below dereference the iterator and
    // use it as the end of a range.
    ASSERT_NE(state, wnd.msgs.end());
    EXPECT_EQ(state->wParam, 1u);
    // Four messages in front: blocks 0 to 2 from before the hold and the held block 3. A fifth
    // would mean that the transfer went on before the urgent call was served.
    EXPECT_EQ(std::count_if(wnd.msgs.begin(), state, [](const RecordedMsg& m) { return m.msg == WM_TRANSFER_PROGRESS; }), 4);
    EXPECT_EQ(wnd.Count(WM_TRANSFER_PROGRESS), 60);
}

// The same calls are made with the obstacle and without it, so a refusal can be put down to the
// upload lock or to the RUN state and not to the file or the command.
TEST_F(SimTcpTest, UploadForbiddenAndDownloadWhileRunningAreRefused)
{
    QTemporaryDir dir;
    const QString src = WriteFile(dir, "PLCAPP.SSC", SysBlock({{4, 10, 5}}));
    // Stored first so that there is something to upload: a controller without the file fails an
    // upload too, and the refusal below would then prove nothing.
    ASSERT_EQ(CCommunicater::Download(src, emCmdDownloadSysBlock, 0, emExecuteBlock, emCommandLevelBackground), 1);
    // RUN is refused without a program, so one has to be there before the last two steps.
    DownloadSmallProgram();
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdForbidUpload, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_NE(CCommunicater::Upload(dir.filePath("u"), emCmdUploadSysBlock, 0, emExecuteBlock, emCommandLevelBackground), 1);
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdAllowUpload, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(CCommunicater::Upload(dir.filePath("u"), emCmdUploadSysBlock, 0, emExecuteBlock, emCommandLevelBackground), 1);
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    // The very download that succeeded at the start, now with the controller running. The result
    // is a code of its own, so a caller can tell that a STOP is needed from a transfer that
    // failed.
    EXPECT_EQ(CCommunicater::Download(src, emCmdDownloadSysBlock, 0, emExecuteBlock, emCommandLevelBackground), kResNotStopped);
}

TEST_F(SimTcpTest, ADamagedSystemBlockAndRunWithoutAProgramAreRefused)
{
    QTemporaryDir dir;
    // Nothing to run: RUN is refused and the controller stays in STOP.
    EXPECT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 2);
    // Starts as true, so the expectation below holds only if the controller really reported that
    // it is not running.
    bool running = true;
    host->Run([&] { running = host->Controller().IsRunning(); });
    EXPECT_FALSE(running);
    // A sound system block is taken; one whose container is intact but whose record does not
    // read is refused, and the one stored stays: told by the end's answer of a controller of an
    // earlier link version, asked for after the end of one that checks the file afterwards.
    const QByteArray sound = SysBlock({{4, 10, 5}});
    // The wrapper is built correctly around a content that is no system block record. A check of
    // the container alone would accept it; the refusal has to come from reading the record.
    const QByteArray damaged = ucode::Wrap(ucode::emSSC, 80, "hello");
    // The first value is one below the version that brought the later check, the second the
    // current one, so both ways of learning of the refusal are run. The cast is needed because the
    // subtraction yields an int, and the list's elements must have one type.
    for (const std::uint16_t version : {std::uint16_t(kLinkVersionXferCheck - 1), kLinkVersion}) {
        SCOPED_TRACE(version);
        std::uint64_t asked = 0;
        host->Run([&] {
            // The version is set before the reconnection below, since the client learns it from
            // the hello of a new connection. The empty file put in the slot keeps the second pass
            // from finding the first pass's system block and passing without a download of its
            // own.
            host->Controller().SetLinkVersion(version);
            host->Controller().StoreFiles({{QStringLiteral("PLCAPP.SSC"), QByteArray()}});
            // The request counter runs on over both passes, so its value is kept here and
            // subtracted after the downloads; asked then holds the requests of this pass alone.
            asked = host->Controller().RequestCount(kCmdXferStatus);
        });
        UseTcp(port);  // a new hello
        ASSERT_EQ(CCommunicater::Download(WriteFile(dir, "a.SSC", sound), emCmdDownloadSysBlock, 0, emExecuteBlock,
                                          emCommandLevelBackground),
                  1);
        // The client's result is 2 with either version, although the refusal reaches it by
        // different routes. Code that calls Download need not know the controller's link version.
        EXPECT_EQ(CCommunicater::Download(WriteFile(dir, "b.SSC", damaged), emCmdDownloadSysBlock, 0, emExecuteBlock,
                                          emCommandLevelBackground),
                  2);
        QByteArray stored;
        host->Run([&] {
            stored = host->Controller().StoredFile(CNxController::kSlotSysBlock);
            asked = host->Controller().RequestCount(kCmdXferStatus) - asked;
        });
        EXPECT_EQ(stored, sound);
        // Compares two truth values: the older version must have seen no status request at all,
        // the newer one at least one. The exact number is left open, as the client may have to ask
        // more than once.
        EXPECT_EQ(asked > 0, version >= kLinkVersionXferCheck);
    }
    // With a program it runs.
    QString why;
    // Text without a PROGRAM line goes into the main program. Compile returns a map either empty
    // or holding PLCAPP.UCD, so the at() below cannot throw once the map is known not to be empty.
    const auto program = simcmp::Compile(QStringLiteral("LD X0\nOUT Y0\nEND"), QStringLiteral("NX40"), &why);
    ASSERT_FALSE(program.empty()) << why.toStdString();
    ASSERT_EQ(CCommunicater::Download(WriteFile(dir, "PLCAPP.UCD", program.at(QStringLiteral("PLCAPP.UCD"))),
                                      emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelBackground),
              1);
    EXPECT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
}

// ---- passwords ----------------------------------------------------------------------------

TEST_F(SimTcpTest, PasswordsGuardDownloadsAndNeverCrossTheWireInClear)
{
    // Guards wire, which the server's tap appends to while the test makes its calls. Both
    // directions are gathered in one array, so a password echoed in an answer would be found too.
    std::mutex mx;
    QByteArray wire;
    host->Run([&] {
        host->Server().SetWireTap([&](int, bool, const QByteArray& b) {
            std::lock_guard l(mx);
            wire += b;
        });
    });
    QTemporaryDir dir;
    const QString src = WriteFile(dir, "PLCAPP.UCD", Pattern(1000));
    // Eight characters with both cases, digits and a space are accepted, while further down ten
    // characters and a hyphen are refused. The mixed case serves the check with a small q.
    const QString pwd = QStringLiteral("Qw7 zX9k");

    // No password yet: every check passes.
    EXPECT_EQ(CCommunicater::CheckPassword(emCmdCheckDownloadPsw, QString(), emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(CCommunicater::SettingPassword(emCmdSetDownloadPsw, QString(), pwd, emExecuteBlock, emCommandLevelNormal), 1);
    // Setting it locked this connection as well.
    EXPECT_EQ(CCommunicater::Download(src, emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelBackground), 11);
    // Two codes to keep apart: 5 is a password that does not match, 11 a command that the lock
    // turns away. An empty text and one differing only in case both give 5, and neither opens the
    // lock, as the next download shows.
    EXPECT_EQ(CCommunicater::CheckPassword(emCmdCheckDownloadPsw, QString(), emExecuteBlock, emCommandLevelNormal), 5);
    EXPECT_EQ(CCommunicater::CheckPassword(emCmdCheckDownloadPsw, "qw7 zX9k", emExecuteBlock, emCommandLevelNormal), 5);
    EXPECT_EQ(CCommunicater::Download(src, emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelBackground), 11);
    // The right password opens this connection, not the controller: the same download passes now
    // and is turned away again after the reconnection below.
    EXPECT_EQ(CCommunicater::CheckPassword(emCmdCheckDownloadPsw, pwd, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(CCommunicater::Download(src, emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelBackground), 1);
    // The upload password is another kind: still open.
    EXPECT_EQ(CCommunicater::CheckPassword(emCmdCheckUploadPsw, "anything", emExecuteBlock, emCommandLevelNormal), 1);

    // A new connection starts locked.
    CCommunicater::CloseCPPSerialPort();
    EXPECT_EQ(CCommunicater::Download(src, emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelBackground), 11);
    // Formatting is behind the download password as well, otherwise the stored program could be
    // wiped without it.
    EXPECT_EQ(CCommunicater::SingleCommand(emCmdFormat, 0, emExecuteBlock, emCommandLevelNormal), 11);

    // Changing needs the old password; an empty new one removes it.
    EXPECT_EQ(CCommunicater::SettingPassword(emCmdSetDownloadPsw, "wrong", "abc", emExecuteBlock, emCommandLevelNormal), 5);
    EXPECT_EQ(CCommunicater::SettingPassword(emCmdSetDownloadPsw, pwd, "abc", emExecuteBlock, emCommandLevelNormal), 1);
    // After the change the former password has to fail, which shows that the new one replaced it
    // and was not added beside it.
    EXPECT_EQ(CCommunicater::CheckPassword(emCmdCheckDownloadPsw, pwd, emExecuteBlock, emCommandLevelNormal), 5);
    EXPECT_EQ(CCommunicater::CheckPassword(emCmdCheckDownloadPsw, "abc", emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(CCommunicater::SettingPassword(emCmdSetDownloadPsw, "abc", QString(), emExecuteBlock, emCommandLevelNormal), 1);
    // The check with the new password had opened this connection. Only on a fresh one does the
    // download below prove that the password is gone, and not merely unlocked.
    CCommunicater::CloseCPPSerialPort();
    EXPECT_EQ(CCommunicater::Download(src, emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelBackground), 1);
    // Texts the controller could not keep are refused before anything is sent.
    EXPECT_EQ(CCommunicater::SettingPassword(emCmdSetDownloadPsw, "", "toolong123", emExecuteBlock, emCommandLevelNormal), 2);
    EXPECT_EQ(CCommunicater::SettingPassword(emCmdSetDownloadPsw, "", "a-b", emExecuteBlock, emCommandLevelNormal), 2);

    std::lock_guard l(mx);
    // Guards the search below against an empty recording: the program of 1000 bytes was
    // transferred more than once, so a tap that works must have gathered more than that. With
    // nothing recorded, the checks for absence would pass by themselves.
    ASSERT_GT(wire.size(), 1000);
    // The third text is the beginning of the first password, so sending it in pieces would be
    // noticed too. The texts are looked for as UTF-8 and as UTF-16, two bytes a character, since
    // QString holds them in the latter form.
    for (const QString& p : {pwd, QStringLiteral("abc"), QStringLiteral("Qw7")}) {
        EXPECT_FALSE(wire.contains(p.toUtf8())) << p.toStdString();
        EXPECT_FALSE(wire.contains(QByteArray(reinterpret_cast<const char*>(p.utf16()), p.size() * 2))) << p.toStdString();
    }
}

// Setting the clock password locks the connection that set it, as with the download password, so
// the first attempt gives 11 and the same time is accepted after the check.
TEST_F(SimTcpTest, ClockNeedsItsPasswordAndKeepsTheTimeSet)
{
    ASSERT_EQ(CCommunicater::SettingPassword(emCmdSetClockPsw, "", "clk1", emExecuteBlock, emCommandLevelNormal), 1);
    tagGCMTime t{2031, 2, 28, 23, 59, 30};
    EXPECT_EQ(CCommunicater::SetGCMClock(&t, emExecuteBlock, emCommandLevelNormal), 11);
    ASSERT_EQ(CCommunicater::CheckPassword(emCmdCheckClockPsw, "clk1", emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(CCommunicater::SetGCMClock(&t, emExecuteBlock, emCommandLevelNormal), 1);
    tagGCMTime r;
    ASSERT_EQ(CCommunicater::GetGCMClock(&r, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(r.wYear, 2031);
    EXPECT_EQ(r.wMonth, 2);
    EXPECT_TRUE(r.wDay == 28 || r.wDay == 1);
    // 30 February does not exist. The connection is already unlocked here, so the result 2 comes
    // from the date and not from the password.
    tagGCMTime bad{2031, 2, 30, 0, 0, 0};
    EXPECT_EQ(CCommunicater::SetGCMClock(&bad, emExecuteBlock, emCommandLevelNormal), 2);
}

// ---- watch, write, force ----------------------------------------------------------------

// With a controller of either link version: one registration, then one request per cycle.
TEST_F(SimTcpTest, TwoHundredScatteredElementsAreReadInOneRequestPerCycle)
{
    for (const std::uint16_t version : {std::uint16_t(1), kLinkVersion}) {
        SCOPED_TRACE(version);
        host->Run([&] { host->Controller().SetLinkVersion(version); });
        UseTcp(port);  // a new hello
        // Which commands are counted depends on the link version: a controller that knows list
        // edits is given the list by an edit and read in packed form, an older one gets the plain
        // pair. Counting the wrong pair would leave the counters still and fail the cycle check.
        const std::uint16_t setCmd = version >= kLinkVersionWatchEdit ? kCmdWatchEdit : kCmdWatchSet;
        const std::uint16_t readCmd = version >= kLinkVersionWatchEdit ? kCmdWatchReadPacked : kCmdWatchRead;
        CMonitElemBuffer buf;
        CSoftAddrMap map;
        struct Expect {
            QString key;
            QString value;
        };
        std::vector<Expect> expects;
        host->Run([&] {
            CNxMemory& m = host->Controller().Memory();
            // The strides scatter the elements over each area so that neighbours cannot be fetched
            // as one run. D0 to D5850 and the pairs D7000 to D7079 do not overlap, so no value
            // overwrites another. For i = 0 the first D word is -100, stored as 65436 and expected
            // back with its sign.
            for (int i = 0; i < 40; ++i) {
                m.SetBit(CElemAddr::X, i * 7, i % 2);
                m.SetBit(CElemAddr::M, i * 97, i % 3 == 0);
                m.SetWord(CElemAddr::D, i * 150, static_cast<std::uint16_t>(i * 11 - 100));
                m.SetWord(CElemAddr::R, i * 500, static_cast<std::uint16_t>(i));
                // The low word comes first: for i = 3, D7006 = 3 and D7007 = 1 make 1 * 65536 + 3
                // = 65539, the value expected of the DINT at D7006. Swapped words would give
                // 196609.
                m.SetWord(CElemAddr::D, 7000 + i * 2, static_cast<std::uint16_t>(i));
                m.SetWord(CElemAddr::D, 7001 + i * 2, 1);
            }
        });
        auto add = [&](const QString& addr, int type, const QString& value) {
            tagSoftAddr r;
            r.strAddr = addr;
            r.nDataType = type;
            map.AddElem(r);
            expects.push_back({CSoftAddrMap::MakeKey(type, addr), value});
        };
        for (int i = 0; i < 40; ++i) {
            add(QStringLiteral("X%1").arg(i * 7), emGCMDataBool, i % 2 ? "ON" : "OFF");
            add(QStringLiteral("M%1").arg(i * 97), emGCMDataBool, i % 3 == 0 ? "ON" : "OFF");
            add(QStringLiteral("D%1").arg(i * 150), emGCMDataInt, QString::number(i * 11 - 100));
            add(QStringLiteral("R%1").arg(i * 500), emGCMDataWord, QString::number(i));
            add(QStringLiteral("D%1").arg(7000 + i * 2), emGCMDataDInt, QString::number(65536 + i));
        }
        // Five elements for each of the 40 steps. The map is keyed by type and address, so two
        // rows with the same key would show here as a smaller count.
        ASSERT_EQ(map.GetCount(), 200);
        buf.WriteMonitBuf(&map, 0);
        CRecorderWnd wnd;
        ASSERT_EQ(CCommunicater::WriteWatchElem(0, 0, &buf, wnd.GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground), 1);
        ASSERT_TRUE(wnd.WaitCount(WM_COMM_RESULT, 1));
        EXPECT_EQ(wnd.Last(WM_COMM_RESULT)->lParam, emCmdWriteWatchElem);
        // Taken after the registration was answered, so that the differences below belong to the
        // read cycles alone.
        const auto sets = host->Controller().RequestCount(setCmd);
        const auto reads = host->Controller().RequestCount(readCmd);
        for (int cycle = 1; cycle <= 3; ++cycle) {
            ASSERT_EQ(CCommunicater::ReadWatchElemValue(&buf, wnd.GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground), 1);
            // One result message is already there from the registration, hence cycle 1 waits for
            // the second one. Waiting for the result before the next call keeps the request count
            // exact for each cycle.
            ASSERT_TRUE(wnd.WaitCount(WM_COMM_RESULT, 1 + cycle));
            EXPECT_EQ(wnd.Last(WM_COMM_RESULT)->wParam, 1u);
            EXPECT_EQ(wnd.Last(WM_COMM_RESULT)->lParam, emCmdReadWatchElem);
            EXPECT_EQ(host->Controller().RequestCount(readCmd), reads + cycle);
        }
        EXPECT_EQ(host->Controller().RequestCount(setCmd), sets);  // registered once
        CSoftAddrMap out;
        buf.ReadMonitBuf(&out);
        for (const Expect& e : expects) {
            tagSoftAddr* r = out.Find(e.key);
            ASSERT_TRUE(r) << e.key.mid(1).toStdString();
            EXPECT_EQ(r->strValue, e.value) << e.key.mid(1).toStdString();
            EXPECT_EQ(r->bValueRead, 1);
        }

        // An element outside the model's range reads as empty, the others still read.
        CSoftAddrMap more;
        tagSoftAddr far;
        far.strAddr = "D9999";
        far.nDataType = emGCMDataInt;
        more.AddElem(far);
        // Writing a map into the buffer adds to the elements it holds: D150 from the first map is
        // still read below. A caller that wants a new list has to clear the buffer first.
        buf.WriteMonitBuf(&more, 0);
        ASSERT_EQ(CCommunicater::ReadWatchElemValue(&buf, 0, emExecuteBlock, emCommandLevelBackground), 1);
        CSoftAddrMap out2;
        buf.ReadMonitBuf(&out2);
        EXPECT_TRUE(out2.Find(CSoftAddrMap::MakeKey(4, "D9999"))->strValue.isEmpty());
        // D150 is the element of i = 1: 1 * 11 - 100 = -89. The literal 4 in the key is the type
        // emGCMDataInt, and the literal 1 used further down is emGCMDataBool.
        EXPECT_EQ(out2.Find(CSoftAddrMap::MakeKey(4, "D150"))->strValue, "-89");
        EXPECT_EQ(CCommunicater::ClearWatchCommand(), 1);
    }
}

// A screen scrolled by a third: the changed list goes out as its difference, answered with the
// values of the whole list; an edit whose answer came damaged, or a list the controller lost
// with its session, is given whole, and the values stay right throughout.
TEST_F(SimTcpTest, ChangedWatchListsGoOutAsTheirDifference)
{
    // The tap holds a share of the counter, so the counter lives as long as the tap may use it,
    // even past the end of this test's body. It is atomic because the tap adds to it while the
    // test reads and resets it.
    auto requestBytes = std::make_shared<std::atomic<long long>>(0);
    host->Run([&] {
        for (int i = 0; i < 400; ++i) {
            // Each value depends on its index, so a value put in the wrong row after the list has
            // shifted would in general differ from the one expected there.
            host->Controller().Memory().SetBit(CElemAddr::M, i, i % 3 == 0);
            host->Controller().Memory().SetWord(CElemAddr::D, i, static_cast<std::uint16_t>(i * 7));
        }
        host->Server().SetWireTap([requestBytes](int, bool fromClient, const QByteArray& b) {
            if (fromClient)
                *requestBytes += b.size();
        });
    });
    CMonitElemBuffer buf;
    // Thirty contacts and ten registers from the given row on.
    auto show = [&](int first) {
        // Needed before each new screen: the buffer adds what is written to it, and without the
        // clearing the rows scrolled away would stay in the list.
        buf.ClearBuffer();
        CSoftAddrMap map;
        for (int i = first; i < first + 30; ++i) {
            tagSoftAddr r;
            r.strAddr = QStringLiteral("M%1").arg(i);
            r.nDataType = emGCMDataBool;
            map.AddElem(r);
        }
        for (int i = first; i < first + 10; ++i) {
            tagSoftAddr r;
            r.strAddr = QStringLiteral("D%1").arg(i);
            r.nDataType = emGCMDataInt;
            map.AddElem(r);
        }
        buf.WriteMonitBuf(&map, 0);
    };
    auto expectValues = [&](int first) {
        CSoftAddrMap out;
        buf.ReadMonitBuf(&out);
        for (int i = first; i < first + 30; ++i)
            EXPECT_EQ(out.Find(CSoftAddrMap::MakeKey(emGCMDataBool, QStringLiteral("M%1").arg(i)))->strValue,
                      i % 3 == 0 ? "ON" : "OFF")
                << i;
        for (int i = first; i < first + 10; ++i)
            EXPECT_EQ(out.Find(CSoftAddrMap::MakeKey(emGCMDataInt, QStringLiteral("D%1").arg(i)))->strValue,
                      QString::number(i * 7))
                << i;
    };
    auto edits = [&] { return host->Controller().RequestCount(kCmdWatchEdit); };
    auto read = [&] { return CCommunicater::ReadWatchElemValue(&buf, 0, emExecuteBlock, emCommandLevelBackground); };

    show(0);
    ASSERT_EQ(read(), 1);
    expectValues(0);
    // The first list may take more than one edit, so its number is kept as the base and the later
    // steps are counted from it.
    const auto first = edits();
    EXPECT_GE(first, 1u);
    // From rows 0 to rows 10: M10 to M29 stay, M0 to M9 and D0 to D9 go, M30 to M39 and D10 to D19
    // are new. That makes the two removed runs and twenty additions the size limit below is meant
    // for.
    show(10);
    *requestBytes = 0;
    ASSERT_EQ(read(), 1);
    expectValues(10);
    EXPECT_EQ(edits(), first + 1) << "one request: the edit answers with the values";
    EXPECT_LT(requestBytes->load(), 100) << "twenty new elements and two removed runs, against 300 bytes for the whole list";
    ASSERT_EQ(read(), 1);
    EXPECT_EQ(edits(), first + 1) << "an unchanged list is only read";

    host->Controller().faults.corruptNext = 1;
    show(20);
    ASSERT_EQ(read(), 1) << "the edit is sent again whole at once";
    expectValues(20);
    // One edit had followed the first list. This step adds two: the difference whose answer was
    // damaged and the whole list sent after it, all within one call of read.
    EXPECT_EQ(edits(), first + 3);

    host->Controller().faults.dropNext = 1;
    show(30);
    // A dropped connection, unlike a damaged answer, is not made good within the call: the caller
    // gets 4 and has to read again. The buffer keeps its list, so that next read needs no new
    // show.
    EXPECT_EQ(read(), 4);
    ASSERT_EQ(read(), 1) << "a new session is given the whole list";
    expectValues(30);
    EXPECT_EQ(CCommunicater::ClearWatchCommand(), 1);
    show(40);
    ASSERT_EQ(read(), 1) << "a cleared list is edited from nothing";
    expectValues(40);
}

// Uses raw storage to force both buffers to one address, which the heap or the stack would give
// only by chance. It matters to code that remembers which buffer was registered last.
TEST_F(SimTcpTest, ANewBufferWhereAnOldOneStoodRegistersItsOwnList)
{
    host->Run([&] {
        host->Controller().Memory().SetWord(CElemAddr::D, 1, 11);
        host->Controller().Memory().SetWord(CElemAddr::D, 2, 22);
    });
    // Two buffers in turn at one address, each with one element: the second is not taken for
    // the list the first registered.
    alignas(CMonitElemBuffer) unsigned char storage[sizeof(CMonitElemBuffer)];
    for (const char* reg : {"D1", "D2"}) {
        // Constructed in place, so the destructor has to be called by hand at the end of the pass,
        // before the next buffer is built on the same bytes.
        auto* buf = new (storage) CMonitElemBuffer;
        CSoftAddrMap map;
        tagSoftAddr r;
        r.strAddr = QString::fromLatin1(reg);
        r.nDataType = emGCMDataInt;
        map.AddElem(r);
        buf->WriteMonitBuf(&map, 0);
        ASSERT_EQ(CCommunicater::ReadWatchElemValue(buf, 0, emExecuteBlock, emCommandLevelBackground), 1);
        CSoftAddrMap out;
        buf->ReadMonitBuf(&out);
        // Were the list recognised by the buffer's address alone, the second pass would read
        // against the registration of D1 and D2 could not show its 22.
        EXPECT_EQ(out.Find(CSoftAddrMap::MakeKey(emGCMDataInt, r.strAddr))->strValue, reg[1] == '1' ? "11" : "22") << reg;
        buf->~CMonitElemBuffer();
    }
    EXPECT_EQ(CCommunicater::ClearWatchCommand(), 1);
}

TEST_F(SimTcpTest, WriteReadBackForceAndUnforce)
{
    CRecorderWnd wnd;
    // An asynchronous call is handed the map with release(), as it may still need it after
    // returning. The blocking calls further down are given get(), and the map stays with the
    // caller. Mixing the two up would leak it or free it twice.
    CCommunicater::WriteElemValue(OneElem("D100", emGCMDataInt, "1234").release(), wnd.GetSafeHwnd(), nullptr,
                                  emExecuteAsync, emCommandLevelBackground);
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, 1));
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->result, 1);
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->cmd, emCmdWriteElem);
    WORD words[3] = {};
    // Reads D99 to D101, so D100 is words[1]; starting one register earlier also shows that the
    // series begins at the address asked for.
    ASSERT_EQ(CCommunicater::ReadSeriesWordElem("D99", 3, words, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(words[1], 1234);

    // Force M0 and D10 in one request; the table and the watch reads show them.
    auto req = OneElem("M0", emGCMDataBool, "ON");
    tagSoftAddr d10;
    d10.strAddr = "D10";
    d10.nDataType = emGCMDataInt;
    d10.strValue = "-5";
    req->AddElem(d10);
    auto rest = OneElem("Q7", emGCMDataBool, "ON");  // a row the caller could not send
    // The third argument carries rows that are not sent but belong to the same user action. They
    // come back in the message's failed list, so the window gets one report for both, and the
    // result is still 1 because the rows sent were forced.
    CCommunicater::Force(req.release(), wnd.GetSafeHwnd(), rest.release(), emExecuteAsync, emCommandLevelNormal);
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, 2));
    const RecordedMsg* m = wnd.Last(WM_FORCE_RESULT);
    EXPECT_EQ(m->result, 1);
    EXPECT_EQ(m->cmd, emCmdForce);
    EXPECT_EQ(m->done.size(), 2);
    EXPECT_EQ(m->failed, QStringList{"Q7"});
    CSoftAddrMap table;
    ASSERT_EQ(CCommunicater::ReadFouceElemTable(&table, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.Find(CSoftAddrMap::MakeKey(4, "D10"))->strValue, "-5");
    // A write cannot beat a force.
    EXPECT_EQ(CCommunicater::WriteElemValue(OneElem("D10", emGCMDataInt, "7").get(), 0, nullptr, emExecuteBlock,
                                            emCommandLevelBackground),
              2);
    ASSERT_EQ(CCommunicater::ReadSeriesWordElem("D10", 1, words, emExecuteBlock, emCommandLevelNormal), 1);
    // The word arrives unsigned: -5 is 65531 there, and the cast gives the sign back. The forced
    // value is still in place, so the refused write of 7 left no trace.
    EXPECT_EQ(static_cast<std::int16_t>(words[0]), -5);
    CMonitElemBuffer buf;
    buf.WriteMonitBuf(OneElem("D1", emGCMDataInt, {}).get(), 0);
    ASSERT_EQ(CCommunicater::ReadWatchElemValue(&buf, 0, emExecuteBlock, emCommandLevelBackground), 1);
    CSoftAddrMap forced;
    buf.ReadForcedBuf(&forced);
    EXPECT_EQ(forced.GetCount(), 2);  // forced elements come with every read
    EXPECT_EQ(forced.Find(CSoftAddrMap::MakeKey(1, "M0"))->strValue, "ON");

    CCommunicater::Unforce(OneElem("M0", emGCMDataBool, "").release(), wnd.GetSafeHwnd(), nullptr, emExecuteAsync,
                           emCommandLevelNormal);
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, 3));
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->result, 1);
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->cmd, emCmdUnforce);
    EXPECT_EQ(CCommunicater::Unforce(OneElem("D10", emGCMDataInt, "").get(), 0, nullptr, emExecuteBlock, emCommandLevelNormal), 1);
    // Unforcing what is not forced fails.
    EXPECT_EQ(CCommunicater::Unforce(OneElem("D10", emGCMDataInt, "").get(), 0, nullptr, emExecuteBlock, emCommandLevelNormal), 2);
    // Emptied first, so that the count of 0 below is what the controller reports and not affected
    // by the two rows read earlier.
    table.RemoveAll();
    ASSERT_EQ(CCommunicater::ReadFouceElemTable(&table, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(table.GetCount(), 0);
}

TEST_F(SimTcpTest, ForceSlotsEndAt128BitsAnd16Registers)
{
    auto bits = std::make_unique<CSoftAddrMap>();
    // The one-element map is a temporary that lives until the end of the statement, so its item is
    // still there while AddElem reads it.
    for (int i = 0; i < 129; ++i)
        bits->AddElem(*OneElem(QStringLiteral("M%1").arg(i), emGCMDataBool, "ON")->GetItems().begin()->second);
    CRecorderWnd wnd;
    CCommunicater::Force(bits.release(), wnd.GetSafeHwnd(), nullptr, emExecuteAsync, emCommandLevelNormal);
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, 1));
    const RecordedMsg* m = wnd.Last(WM_FORCE_RESULT);
    EXPECT_EQ(m->result, 1);
    // Partial success counts as success: 128 rows are forced, the one left over is named, and the
    // result is 1. A caller has to look at the failed list and not just at the result.
    EXPECT_EQ(m->done.size(), 128);
    ASSERT_EQ(m->failed.size(), 1);  // the 129th (keys sort as text: one of them is left over)

    // 16 registers: eight DINTs; the next INT finds no slot.
    auto words = std::make_unique<CSoftAddrMap>();
    // D200, D202 and so on up to D214, two registers each, fill the 16 places. The 128 forced bits
    // are still there, so bits and registers take their places from separate stocks.
    for (int i = 0; i < 8; ++i)
        words->AddElem(*OneElem(QStringLiteral("D%1").arg(200 + i * 2), emGCMDataDInt, "1")->GetItems().begin()->second);
    EXPECT_EQ(CCommunicater::Force(words.get(), 0, nullptr, emExecuteBlock, emCommandLevelNormal), 1);
    CCommunicater::Force(OneElem("D300", emGCMDataInt, "1").release(), wnd.GetSafeHwnd(), nullptr, emExecuteAsync,
                         emCommandLevelNormal);
    ASSERT_TRUE(wnd.WaitCount(WM_FORCE_RESULT, 2));
    // Here no row at all could be forced, so the result is 2, unlike the 128 out of 129 above.
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->result, 2);
    EXPECT_EQ(wnd.Last(WM_FORCE_RESULT)->failed, QStringList{"D300"});
    // Special registers are never forced.
    EXPECT_EQ(CCommunicater::Unforce(OneElem("D200", emGCMDataDInt, "").get(), 0, nullptr, emExecuteBlock, emCommandLevelNormal), 1);
    // The DINT at D200 was released just before, which leaves two registers free. The refusal of
    // SD30 is therefore due to the kind of register and not to a full table.
    EXPECT_EQ(CCommunicater::Force(OneElem("SD30", emGCMDataInt, "1").get(), 0, nullptr, emExecuteBlock, emCommandLevelNormal), 2);
    EXPECT_EQ(CCommunicater::SingleCommand(emCmdUnforceAll, 0, emExecuteBlock, emCommandLevelNormal), 1);
    CSoftAddrMap table;
    CCommunicater::ReadFouceElemTable(&table, emExecuteBlock, emCommandLevelNormal);
    EXPECT_EQ(table.GetCount(), 0);
}

// ---- records, scanning, card, sampling, extension port -------------------------------------

TEST_F(SimTcpTest, RunningControllerKeepsScanTimeStatusRegistersAndFaults)
{
    DownloadSmallProgram();
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    // Some scans have to pass before the status registers are looked at; the values read below are
    // kept up by the running controller.
    ASSERT_TRUE(testutil::WaitFor([&] { return host->Controller().ScanCount() > 5; }));
    CMonitElemBuffer buf;
    CSoftAddrMap status;
    for (const char* n : {"SD1", "SD30", "SM0", "SD3", "SD4", "SD10"}) {
        tagSoftAddr r;
        r.strAddr = QString::fromLatin1(n);
        // The names with an M are bits, the others registers: SM0 is watched as a BOOL and the SD
        // registers as INT. The type is part of the key, so it has to match the one used in the
        // lookups below.
        r.nDataType = r.strAddr.contains('M') ? emGCMDataBool : emGCMDataInt;
        status.AddElem(r);
    }
    buf.WriteMonitBuf(&status, 0);
    host->Run([&] { host->Controller().AddFault(4321, 17); });
    // The fault does not have to show in the registers at once, so the read is repeated until SD3
    // holds the fault's code. SD4 then holds its step, 17.
    ASSERT_TRUE(testutil::WaitFor([&] {
        CSoftAddrMap out;
        CCommunicater::ReadWatchElemValue(&buf, 0, emExecuteBlock, emCommandLevelBackground);
        buf.ReadMonitBuf(&out);
        return out.Find(CSoftAddrMap::MakeKey(4, "SD3"))->strValue == "4321";
    }));
    // No further request: the buffer still holds the values of the last read in the loop above, so
    // the checks below all look at the same reading.
    CSoftAddrMap out;
    buf.ReadMonitBuf(&out);
    EXPECT_EQ(out.Find(CSoftAddrMap::MakeKey(1, "SM0"))->strValue, "ON");
    EXPECT_EQ(out.Find(CSoftAddrMap::MakeKey(4, "SD1"))->strValue, "112");
    EXPECT_GT(out.Find(CSoftAddrMap::MakeKey(4, "SD30"))->strValue.toInt(), 0);
    EXPECT_EQ(out.Find(CSoftAddrMap::MakeKey(4, "SD4"))->strValue, "17");
    EXPECT_GE(out.Find(CSoftAddrMap::MakeKey(4, "SD10"))->strValue.toInt(), 2024);

    QVector<tagErrorInfo> list;
    ASSERT_EQ(CCommunicater::GetPlcErrorInfo(emCmdErrorCurrent, &list, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].wCode, 4321);
    EXPECT_EQ(list[0].nStep, 17);
    // Clearing the error empties the current list only. The history still has the entry and needs
    // its own command, which is called without a list because it returns none.
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdClearPlcError, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(CCommunicater::GetPlcErrorInfo(emCmdErrorCurrent, &list, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_TRUE(list.isEmpty());
    ASSERT_EQ(CCommunicater::GetPlcErrorInfo(emCmdErrorHistory, &list, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(list.size(), 1);
    ASSERT_EQ(CCommunicater::GetPlcErrorInfo(emCmdErrorClearHistory, nullptr, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(CCommunicater::GetPlcErrorInfo(emCmdErrorHistory, &list, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(SimTcpTest, StorageCardCopiesTheChosenContents)
{
    QTemporaryDir dir;
    const QByteArray prog = Pattern(700);
    ASSERT_EQ(CCommunicater::Download(WriteFile(dir, "u", prog), emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelBackground), 1);
    ASSERT_EQ(CCommunicater::SendPlcDataToCard(0x05, emExecuteBlock, emCommandLevelNormal), 1);
    // The program is removed from the controller between the two copies, and the check that the
    // slot is empty makes sure that what is found afterwards came from the card.
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdClearProgram, 0, emExecuteBlock, emCommandLevelNormal), 1);
    QByteArray stored;
    host->Run([&] { stored = host->Controller().StoredFile(CNxController::kSlotUCode); });
    EXPECT_TRUE(stored.isEmpty());
    ASSERT_EQ(CCommunicater::SendCardDataToPlc(0x05, emExecuteBlock, emCommandLevelNormal), 1);
    host->Run([&] { stored = host->Controller().StoredFile(CNxController::kSlotUCode); });
    EXPECT_EQ(stored, prog);
    EXPECT_EQ(CCommunicater::ClearStorageCard(0x1F, emExecuteBlock, emCommandLevelNormal), 1);
    // A selection of nothing is refused with 2 instead of being reported as done.
    EXPECT_EQ(CCommunicater::ClearStorageCard(0x00, emExecuteBlock, emCommandLevelNormal), 2);
}

TEST_F(SimTcpTest, SamplingDeliversRecordsAtTheGrantedPeriod)
{
    host->Run([&] { host->Controller().Memory().SetWord(CElemAddr::D, 5, 77); });
    tagOscilloSetting s;
    // The period counts in eighths of a millisecond: 3 * 8 + 2 = 26 is 3.25 ms. Setting the
    // channels writes the period granted back into the structure, 24 for 3 ms, so wGranted must be
    // read after the call.
    s.wPeriod = s.wGranted = 3 * 8 + 2;  // 3.25 ms: the controller grants 3 ms
    s.arrElem = {tagOscilloElem{"D5", 0, emGCMDataInt, 0}, tagOscilloElem{"M1", 0, emGCMDataBool, 0}};
    ASSERT_EQ(CCommunicater::OscilloSetData(emCmdOscilloSetChannel, &s, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(s.wGranted, 24);
    s.nRun = 1;
    ASSERT_EQ(CCommunicater::OscilloSetData(emCmdOscilloRun, &s, emExecuteBlock, emCommandLevelNormal), 1);
    tagOscilloData data;
    // Each read adds the records that have come in since to data, so the same object is passed
    // again until 20 are there. A fresh one each time would lose the earlier ones.
    ASSERT_TRUE(testutil::WaitFor([&] {
        CCommunicater::OscilloGetData(&data, 0, emExecuteBlock, emCommandLevelNormal);
        return data.arrVal.size() >= 20;
    }));
    for (int i = 0; i < data.arrVal.size(); ++i) {
        EXPECT_EQ(data.arrVal[i].nCount, static_cast<std::uint32_t>(i));  // appended in order, none lost
        ASSERT_EQ(data.arrVal[i].arrValue.size(), 2);
        EXPECT_EQ(data.arrVal[i].arrValue[0], 77u);
    }
    s.nRun = 0;
    EXPECT_EQ(CCommunicater::OscilloSetData(emCmdOscilloRun, &s, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(CCommunicater::OscilloWriteElem(OneElem("D5", emGCMDataInt, "9").get()), 1);
    // Seven elements are refused as a whole with 2. The period of 8, that is 1 ms, lets the number
    // of channels be the thing at fault.
    tagOscilloSetting seven;
    seven.wPeriod = 8;
    for (int i = 0; i < 7; ++i)
        seven.arrElem.push_back(tagOscilloElem{QStringLiteral("D%1").arg(i), 0, emGCMDataInt, 0});
    EXPECT_EQ(CCommunicater::OscilloSetData(emCmdOscilloSetChannel, &seven, emExecuteBlock, emCommandLevelNormal), 2);
}

TEST_F(SimTcpTest, SampledAxisItemsFollowTheDrivenPathAndADroppedLinkFailsTheRead)
{
    // A circle of radius 1000 round (500, -200), one turn every 400 ms, on axes 0 and 1.
    host->Run([&] { ASSERT_TRUE(host->Controller().Device<CNxAxes>()->DriveCircle(0, 1, 500, -200, 1000, 400)); });
    tagOscilloSetting s;
    s.wPeriod = s.wGranted = 5 * 8;
    s.arrElem = {tagOscilloElem{"AXIS0", 17, emGCMDataDInt, 0}, tagOscilloElem{"AXIS1", 17, emGCMDataDInt, 0},
                 tagOscilloElem{"AXIS1", 16, emGCMDataWord, 0}, tagOscilloElem{"AXIS31", 17, emGCMDataDInt, 0}};
    ASSERT_EQ(CCommunicater::OscilloSetData(emCmdOscilloSetChannel, &s, emExecuteBlock, emCommandLevelNormal), 1);
    s.nRun = 1;
    ASSERT_EQ(CCommunicater::OscilloSetData(emCmdOscilloRun, &s, emExecuteBlock, emCommandLevelNormal), 1);
    tagOscilloData data;
    // 100 records at 5 ms span about 500 ms, more than the 400 ms of one turn, so the extremes
    // checked below must have been passed.
    ASSERT_TRUE(testutil::WaitFor([&] {
        CCommunicater::OscilloGetData(&data, 0, emExecuteBlock, emCommandLevelNormal);
        return data.arrVal.size() >= 100;
    }));
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const tagOscilloVal& v : data.arrVal) {
        // Values are delivered unsigned, so the cast comes first to restore negative positions.
        // Then the centre is taken off: 500 from x, and -200 from y, which is why 200 is added.
        const double x = std::int32_t(v.arrValue[0]) - 500.0, y = std::int32_t(v.arrValue[1]) + 200.0;
        // Positions are whole numbers. An error below 1 in each coordinate shifts the distance by
        // less than the root of 2, about 1.41, so 1.5 leaves room for rounding and for nothing
        // more.
        EXPECT_NEAR(std::hypot(x, y), 1000.0, 1.5);  // every sample lies on the circle
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        EXPECT_EQ(v.arrValue[2], 0x0237u);
        EXPECT_EQ(v.arrValue[3], 0u);  // an axis that does not move stays at 0
    }
    // In 5 ms the point moves 4.5 degrees, so some sample lies within 2.25 degrees of each
    // extreme, where the coordinate is still about 999. The limit of 990 leaves a margin for
    // rounding.
    EXPECT_LT(minX, -990);  // half a second covers the whole turn
    EXPECT_GT(maxX, 990);
    EXPECT_LT(minY, -990);
    EXPECT_GT(maxY, 990);

    host->Controller().faults.linkDown = true;
    EXPECT_NE(CCommunicater::OscilloGetData(&data, 0, emExecuteBlock, emCommandLevelNormal), 1);
    host->Controller().faults.linkDown = false;
    // Once the link is back, the same read works again without setting the channels or starting
    // the sampling anew.
    EXPECT_EQ(CCommunicater::OscilloGetData(&data, 0, emExecuteBlock, emCommandLevelNormal), 1);
}

// The axes are read for a moment given by the caller, so the test looks one second ahead instead
// of waiting for the movement. It needs neither a controller nor a link.
TEST(SimAxes, ALineEndsAtItsTargetAndBadCommandsAreRefused)
{
    CNxAxes axes;
    ASSERT_TRUE(axes.DriveLine(2, 3, 0, 100, 1000, -100, 50));
    const qint64 t0 = axes.NowNs();
    EXPECT_EQ(std::int32_t(axes.Read(2, CNxAxes::emInActPosition, t0 + 1'000'000'000)), 1000);
    EXPECT_EQ(std::int32_t(axes.Read(3, CNxAxes::emInActPosition, t0 + 1'000'000'000)), -100);
    EXPECT_EQ(axes.Read(3, CNxAxes::emInActVelocity, t0 + 1'000'000'000), 0u);  // arrived
    // Axis 32 does not exist and reads as 0 rather than failing. The three refusals that follow
    // are one axis used for both directions, an axis number out of range, and a turn that takes no
    // time.
    EXPECT_EQ(axes.Read(32, CNxAxes::emInActPosition, t0), 0u);
    EXPECT_FALSE(axes.DriveLine(2, 2, 0, 0, 1, 1, 10));
    EXPECT_FALSE(axes.DriveCircle(0, 40, 0, 0, 1, 10));
    EXPECT_FALSE(axes.DriveCircle(0, 1, 0, 0, 1, 0));
}

TEST_F(SimTcpTest, ExtensionFramesPassThroughTheController)
{
    host->Run([&] {
        host->Controller().Device<CNxExtensionModule>()->SetModule([](const QByteArray& f) { return QByteArray("\x03\x02\xAB\xCD", 4) + f.mid(1, 1); });
    });
    // One buffer serves both ways: the answer of five bytes overwrites the start of the request.
    // So frame[2] becomes 0xAB and frame[4] the 0x11 sent as the second byte.
    BYTE frame[8] = {0x03, 0x11, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(CCommunicater::ExtendCommSend(frame, 8, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(frame[2], 0xAB);
    EXPECT_EQ(frame[4], 0x11);
    BYTE buf[16] = {};
    EXPECT_EQ(CCommunicater::ExtendCommRev(buf, emExecuteBlock, emCommandLevelNormal, 16), 2);  // nothing pending
    BYTE write[4] = {0x06, 0x22, 0, 1};
    ASSERT_EQ(CCommunicater::ExtendCommSend(write, 4, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(write[0], 0x06);  // not a read frame: left as it was
    // The answer to the write frame was not copied into it but kept until fetched here; its fifth
    // byte, 0x22, matches that frame and not the earlier 0x11.
    ASSERT_EQ(CCommunicater::ExtendCommRev(buf, emExecuteBlock, emCommandLevelNormal, 16), 1);
    EXPECT_EQ(buf[4], 0x22);
}

TEST(NxSimState, RetainedMemoryFilesAndPasswordsSurviveARestart)
{
    QTemporaryDir dir;
    const QString state = dir.filePath("nx.state");
    const QByteArray prog = Pattern(3000);
    {
        // The first controller lives in this inner scope, so it is gone before the second one
        // opens the same state file, as with a real restart.
        CNxSimHost host(QStringLiteral("NX40"));
        QString err;
        bool ok = false;
        host.Run([&] { ok = host.Controller().SetStateFile(state, &err); });
        ASSERT_TRUE(ok) << err.toStdString();
        UseTcp(host.StartTcp());
        ASSERT_EQ(CCommunicater::Download(WriteFile(dir, "u", prog), emCmdDownloadUCode, 0, emExecuteBlock, emCommandLevelBackground), 1);
        ASSERT_EQ(CCommunicater::WriteElemValue(OneElem("R12", emGCMDataInt, "345").get(), 0, nullptr, emExecuteBlock,
                                                emCommandLevelBackground),
                  1);
        ASSERT_EQ(CCommunicater::SettingPassword(emCmdSetUploadPsw, "", "up", emExecuteBlock, emCommandLevelNormal), 1);
        // The client is closed before the scope ends, while the host it is connected to still
        // exists.
        CCommunicater::Destroy();
    }
    CNxSimHost host(QStringLiteral("NX40"));
    QString err;
    bool ok = false;
    host.Run([&] { ok = host.Controller().SetStateFile(state, &err); });
    ASSERT_TRUE(ok) << err.toStdString();
    UseTcp(host.StartTcp());
    WORD w = 0;
    ASSERT_EQ(CCommunicater::ReadSeriesWordElem("R12", 1, &w, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(w, 345);
    // An empty text would pass if no password were set, so the 5 shows that it was restored. The
    // check with the right one must come before the upload, which would otherwise meet the lock.
    EXPECT_EQ(CCommunicater::CheckPassword(emCmdCheckUploadPsw, "", emExecuteBlock, emCommandLevelNormal), 5);
    EXPECT_EQ(CCommunicater::CheckPassword(emCmdCheckUploadPsw, "up", emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(CCommunicater::Upload(dir.filePath("back"), emCmdUploadUCode, 0, emExecuteBlock, emCommandLevelBackground), 1);
    QFile f(dir.filePath("back"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), prog);
    CCommunicater::Destroy();

    // A damaged state file is refused, not half-loaded.
    QFile s(state);
    // Opened for reading and writing because QFile empties an existing file that is opened for
    // writing alone; half of the real contents has to remain.
    ASSERT_TRUE(s.open(QIODevice::ReadWrite));
    s.resize(s.size() / 2);
    s.close();
    CNxSimHost other(QStringLiteral("NX40"));
    // ok is still true from the restart above, so the expectation below holds only if this call
    // itself reported a failure.
    other.Run([&] { ok = other.Controller().SetStateFile(state, &err); });
    EXPECT_FALSE(ok);
}
