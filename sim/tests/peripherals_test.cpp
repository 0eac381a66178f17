// What the controller has around its program, through the communication library: firmware and
// FPGA receivers, the inverter, the storage card image and the state file that keeps them.
#include "extlib/tavrin/updatefile.h"
#include "sim/devices/inverter/nxinverter.h"
#include "sim/state/nxcardimage.h"
#include "sim/state/nxstatefile.h"
#include "simfixture.h"

using namespace tavrin;

namespace {
// Only the first 8 bytes go out, so the file must hold at least that many, and nothing behind them
// can change the answer. In these tests 1 means accepted and 2 refused.
long CheckHeader(int code, const QByteArray& file)
{
    return CCommunicater::CheckBuffer(code, reinterpret_cast<const BYTE*>(file.constData()), 8, emExecuteBlock,
                                      emCommandLevelNormal);
}

long Send(const QString& path, int code)
{
    // The transfer runs asynchronously and its result comes as a message to this window, so the
    // window has to live until WaitCount returns. The two negative results are this helper's own:
    // -1 when the download did not start, -2 when no done message came. Otherwise the caller gets
    // the wParam of the message.
    CRecorderWnd wnd;
    if (CCommunicater::Download(path, code, wnd.GetSafeHwnd(), emExecuteAsync, emCommandLevelBackground) != 1)
        return -1;
    if (!wnd.WaitCount(WM_TRANSFER_FILE_DONE, 1))
        return -2;
    return static_cast<long>(wnd.Last(WM_TRANSFER_FILE_DONE)->wParam);
}

QByteArray Firmware(std::uint16_t version, int size)
{
    QByteArray payload = Pattern(size);
    // The version is in the first two payload bytes, low byte first: 312 is 0x0138, so 0x38 and
    // then 0x01. They overwrite the pattern before the update file is made around it, and size
    // must be at least 2.
    payload[0] = static_cast<char>(version & 0xFF);
    payload[1] = static_cast<char>(version >> 8);
    return MakeUpdateFile(kUpdateFirmware, 3, payload);
}
}

TEST_F(SimTcpTest, FirmwareIsTakenAfterItsHeaderInUpgradeModeAndItsVersionReported)
{
    QTemporaryDir dir;
    const QByteArray good = Firmware(312, 3000);
    const QString path = WriteFile(dir, "fw.bin", good);
    tagGCMInfo before;
    ASSERT_EQ(CCommunicater::GetGCMInfo(&before, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);

    // Without upgrade mode the transfer is refused; a header of the other kind is refused.
    EXPECT_EQ(CheckHeader(emCmdCheckFirmwareBuffer, good), 1);
    // The header was accepted just before, so the upgrade command is the only step of the working
    // sequence below that is still lacking.
    EXPECT_NE(Send(path, emCmdUpgrade), 1);
    // The file was made as kUpdateFirmware, so its header is refused when it is announced as FPGA.
    EXPECT_EQ(CheckHeader(emCmdCheckFPGABuffer, good), 2);

    // The right road: header, upgrade mode, file.
    ASSERT_EQ(CheckHeader(emCmdCheckFirmwareBuffer, good), 1);
    // The upgrade command comes between the header check and the file. The same path sent without
    // it was refused above.
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdUpgrade, 0, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(Send(path, emCmdUpgrade), 1);
    tagGCMInfo after;
    ASSERT_EQ(CCommunicater::GetGCMInfo(&after, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(after.wCPUVersion, 312);
    EXPECT_EQ(after.dwUCodeSize, before.dwUCodeSize);  // the simulator's own program is untouched

    // A file whose payload was changed after its header was checked: 6, version kept.
    QByteArray bad = Firmware(400, 3000);
    // Byte 100 is past the 8 bytes that CheckHeader passes on, so the header is still accepted
    // below and only the transfer can notice the flipped bit.
    bad[100] = static_cast<char>(bad[100] ^ 1);
    const QString badPath = WriteFile(dir, "bad.bin", bad);
    ASSERT_EQ(CheckHeader(emCmdCheckFirmwareBuffer, bad), 1);
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdUpgrade, 0, emExecuteBlock, emCommandLevelNormal), 1);
    // Every step before the file succeeded, so 6 is the answer to the payload itself. The version
    // read next must still be 312 from the first file, not 400.
    EXPECT_EQ(Send(badPath, emCmdUpgrade), 6);
    ASSERT_EQ(CCommunicater::GetGCMInfo(&after, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(after.wCPUVersion, 312);
}

TEST_F(SimTcpTest, FpgaFileNeedsItsOwnHeaderCheckAndAStoppedController)
{
    QTemporaryDir dir;
    QByteArray payload = Pattern(600);
    // Version 120, low byte first as in Firmware: 120 fits in one byte, so the second is 0.
    payload[0] = 120;
    payload[1] = 0;
    const QByteArray file = MakeUpdateFile(kUpdateFPGA, 0, payload);
    const QString path = WriteFile(dir, "f.bit", file);
    // Running: the header check is refused.
    DownloadSmallProgram();
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdRun, 0, emExecuteBlock, emCommandLevelNormal), 1);
    // The same bytes are accepted after the stop below, so it is the running state alone that
    // refuses them here.
    EXPECT_EQ(CheckHeader(emCmdCheckFPGABuffer, file), 2);
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdStop, 0, emExecuteBlock, emCommandLevelNormal), 1);
    // Not announced: refused whatever it holds.
    EXPECT_EQ(Send(path, emCmdDownloadFPGA), 2);
    ASSERT_EQ(CheckHeader(emCmdCheckFPGABuffer, file), 1);
    // Unlike the firmware, this file needs no upgrade command: a stopped controller and an
    // accepted header are enough.
    EXPECT_EQ(Send(path, emCmdDownloadFPGA), 1);
    tagGCMInfo info;
    ASSERT_EQ(CCommunicater::GetGCMInfo(&info, emExecuteBlock, emCommandLevelNormal), 1);
    EXPECT_EQ(info.wFPGAVersion, 120);
}

TEST_F(SimTcpTest, InverterRecordFaultsAndDetaching)
{
    tagMDIInfo mdi;
    ASSERT_EQ(CCommunicater::GetMDIInfo(&mdi, emExecuteBlock, emCommandLevelNormal), 1);
    // Read before Configure, so this is the value an inverter starts with. The spec below replaces
    // it with 210.
    EXPECT_EQ(mdi.wField[1], 105);
    host->Run([&] {
        QString err;
        // The five values fill the record's fields from 0 on, in decimal or hex: 0x17C reads back
        // as 380 in field 4. Field 5 is not named in the spec and reads 40.
        ASSERT_TRUE(host->Controller().Device<CNxInverter>()->Configure(QStringLiteral("2, 210, 7, 22, 0x17C"), &err));
        host->Controller().Device<CNxInverter>()->SetRunState(0xC004);
        // The newest fault goes in front: 17 and then 23 leave 23 in field 7 and 17 in field 8.
        host->Controller().Device<CNxInverter>()->RaiseFault(17);
        host->Controller().Device<CNxInverter>()->RaiseFault(23);
    });
    ASSERT_EQ(CCommunicater::GetMDIInfo(&mdi, emExecuteBlock, emCommandLevelNormal), 1);
    // The run state 0xC004 reads back as 0x400C: bit 15 does not show, and bit 3 is on while there
    // is a fault.
    const std::uint16_t want[10] = {2, 210, 7, 22, 380, 40, 0x400C, 23, 17, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(mdi.wField[i], want[i]) << i;
    ASSERT_EQ(CCommunicater::SingleCommand(emCmdClearInverterError, 0, emExecuteBlock, emCommandLevelNormal), 1);
    ASSERT_EQ(CCommunicater::GetMDIInfo(&mdi, emExecuteBlock, emCommandLevelNormal), 1);
    // Clearing takes only bit 3 away, 0x400C becoming 0x4004. The fault stays in the history, so
    // field 7 still holds 23.
    EXPECT_EQ(mdi.wField[6], 0x4004);
    EXPECT_EQ(mdi.wField[7], 23);

    host->Run([&] { host->Controller().Device<CNxInverter>()->SetAttached(false); });
    // With the inverter detached, both the read and the clear that worked above answer 2.
    EXPECT_EQ(CCommunicater::GetMDIInfo(&mdi, emExecuteBlock, emCommandLevelNormal), 2);
    EXPECT_EQ(CCommunicater::SingleCommand(emCmdClearInverterError, 0, emExecuteBlock, emCommandLevelNormal), 2);
}

TEST(NxInverter, ConfigureRefusesWhatIsNoRecord)
{
    // The accepted specs are "none", which detaches, and lists of values up to 0xFFFF that may be
    // shorter than the record. 65536 is one too large, "1,,3" has an empty place, and the long
    // list has eleven values. A refused spec leaves the inverter attached.
    const struct {
        const char* spec;
        bool ok;
        bool attached;
    } cases[] = {
        {"none", true, false},      {"1,2,3", true, true},        {"0xFFFF", true, true},
        {"65536", false, true},     {"1,,3", false, true},        {"1,2,3,4,5,6,7,8,9,10,11", false, true},
        {"x", false, true},         {"-1", false, true},
    };
    for (const auto& c : cases) {
        CNxInverter inv;
        // A copy for the comparison of the whole record below: a refused spec must not be applied
        // in part. "1,,3", for example, may not leave its 1 in the first field.
        const tagMDIInfo before = inv.Info();
        QString err;
        EXPECT_EQ(inv.Configure(QString::fromLatin1(c.spec), &err), c.ok) << c.spec;
        EXPECT_EQ(inv.Attached(), c.attached) << c.spec;
        if (!c.ok) {
            EXPECT_FALSE(err.isEmpty());
            EXPECT_EQ(std::memcmp(&before, &inv.Info(), sizeof before), 0) << c.spec;
        }
    }
}

TEST(NxCardImage, RoundTripAndDamage)
{
    CNxFileStore::Slots card;
    card.has[0] = true;
    card.data[0] = Pattern(500);
    // Slot 2 is present but has no data and slot 1 is absent. The image must keep these two apart,
    // which is why has is checked and not only the size of the data.
    card.has[2] = true;
    const QByteArray bytes = g_EncodeNxCard(card);
    ASSERT_FALSE(bytes.isEmpty());
    CNxFileStore::Slots back;
    QString err;
    ASSERT_TRUE(g_DecodeNxCard(bytes, back, &err)) << err.toStdString();
    EXPECT_EQ(back.data[0], card.data[0]);
    EXPECT_TRUE(back.has[2]);
    EXPECT_FALSE(back.has[1]);
    // Every cut and a byte too many are refused; a foreign file too.
    for (qsizetype n : {qsizetype(0), qsizetype(4), qsizetype(12), bytes.size() / 2, bytes.size() - 1})
        EXPECT_FALSE(g_DecodeNxCard(bytes.left(n), back, &err)) << n;
    // Even a complete image is refused with one byte behind it, so the decoder has to account for
    // the whole length.
    EXPECT_FALSE(g_DecodeNxCard(bytes + 'x', back, &err));
    EXPECT_FALSE(g_DecodeNxCard(QByteArray("NXST plus some more bytes"), back, &err));
}

namespace {
// The card is set before the link starts, so the first request already finds it. The result is
// asserted outside the lambda, because an ASSERT inside would leave only the lambda. It leaves
// only this helper too, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
void StartWithCard(CNxSimHost& host, const QString& image)
{
    QString err;
    bool ok = false;
    host.Run([&] { ok = host.Controller().SetCardImage(image, &err); });
    ASSERT_TRUE(ok) << err.toStdString();
    UseTcp(host.StartTcp());
}
}

TEST(NxCardImage, CardFileKeepsItsContentsForAnotherController)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("card.img");
    const QByteArray prog = Pattern(900);
    {
        // The inner block ends this host before the second one opens the same image, so the two
        // share nothing but the file.
        CNxSimHost host(QStringLiteral("NX20"));
        ASSERT_NO_FATAL_FAILURE(StartWithCard(host, image));
        ASSERT_EQ(CCommunicater::Download(WriteFile(dir, "u", prog), emCmdDownloadUCode, 0, emExecuteBlock,
                                          emCommandLevelBackground), 1);
        ASSERT_EQ(CCommunicater::SendPlcDataToCard(0x05, emExecuteBlock, emCommandLevelNormal), 1);
        // The link is closed while its host still exists, and before the second host's port is
        // given to UseTcp.
        CCommunicater::Destroy();
    }
    CNxSimHost host(QStringLiteral("NX20"));
    ASSERT_NO_FATAL_FAILURE(StartWithCard(host, image));
    // Nothing was downloaded to this second host, so a stored program equal to prog can only have
    // come from the card.
    ASSERT_EQ(CCommunicater::SendCardDataToPlc(0x05, emExecuteBlock, emCommandLevelNormal), 1);
    QByteArray stored;
    host.Run([&] { stored = host.Controller().StoredFile(CNxController::kSlotUCode); });
    EXPECT_EQ(stored, prog);
    // Without a card every card request fails.
    host.Run([&] { host.Controller().SetCardPresent(false); });
    EXPECT_EQ(CCommunicater::SendCardDataToPlc(0x05, emExecuteBlock, emCommandLevelNormal), 2);
    CCommunicater::Destroy();

    // A file that is not a card image is refused and left as it was.
    QString err;
    const QString other = WriteFile(dir, "other", "not a card");
    // A controller on its own, without host or link, is enough here because the refusal comes
    // straight from SetCardImage.
    CNxController ctl(*g_FindNxModel(QStringLiteral("NX20")));
    EXPECT_FALSE(ctl.SetCardImage(other, &err));
    EXPECT_EQ(ReadFileBytes(other), QByteArray("not a card"));
}

TEST(NxSimState, InverterAndUpdateVersionsSurviveARestart)
{
    NxStoredState st;
    st.d.assign(4000, 0);
    // The detached inverter still has a record with 31 in it: both the flag and the record must
    // come back, neither standing for the other.
    st.inverterAttached = false;
    st.inverter.wField[7] = 31;
    st.firmwareVersion = 250;
    st.fpgaVersion = 110;
    const QByteArray bytes = g_EncodeNxState(QStringLiteral("NX20"), st);
    // The decoder gets sizes, with a data area as long as the encoded one, apart from back, which
    // receives the result.
    NxStoredState sizes, back;
    sizes.d.assign(4000, 0);
    QString err;
    ASSERT_TRUE(g_DecodeNxState(bytes, QStringLiteral("NX20"), sizes, back, &err)) << err.toStdString();
    EXPECT_FALSE(back.inverterAttached);
    EXPECT_EQ(back.inverter.wField[7], 31);
    EXPECT_EQ(back.firmwareVersion, 250);
    EXPECT_EQ(back.fpgaVersion, 110);
    EXPECT_FALSE(g_DecodeNxState(bytes.left(bytes.size() - 1), QStringLiteral("NX20"), sizes, back, &err));
}
