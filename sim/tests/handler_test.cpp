// Requests handed straight to the controller: counts and addresses from the wire, passwords
// across sessions, and damaged state files.
#include "extlib/compiler/ucodefile.h"
#include "extlib/tavrin/wirehelpers.h"
#include "sim/controller/nxcontroller.h"
#include "sim/devices/extport/nxextport.h"
#include "sim/state/nxstatefile.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/testing/testutil.h"
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using namespace tavrin;

namespace {
Frame RequestFrame(std::uint16_t cmd, Bytes payload)
{
    Frame f;
    f.seq = 1;
    f.cmd = cmd;
    f.payload = std::move(payload);
    return f;
}

struct Session {
    CNxController& ctl;
    NxSession* s;
    explicit Session(CNxController& c) : ctl(c), s(c.NewSession()) {}
    ~Session() { ctl.EndSession(s); }
    Frame Send(std::uint16_t cmd, Bytes payload = {}) { return ctl.Handle(*s, RequestFrame(cmd, std::move(payload))); }

    // Challenge-response of the library, done by hand.
    std::uint16_t Check(int kind, const QString& password)
    {
        QByteArray salt, nonce;
        int iterations = 0;
        if (!Challenge(kind, salt, nonce, iterations))
            return 0;
        return Answer(kind, PasswordClientKey(DerivePasswordKey(password, salt, iterations)), nonce);
    }
    // Answers the next challenge with a client key of the caller's making.
    std::uint16_t Answer(int kind, const QByteArray& clientKey, const QByteArray& nonce)
    {
        PayloadWriter w;
        w.U16(static_cast<std::uint16_t>(kind)).Raw(ToBytes(PasswordProof(clientKey, "check", kind, nonce)));
        return Send(kCmdPwdCheck, w.Take()).status;
    }
    std::uint16_t Set(int kind, const QString& oldPassword, const QString& newPassword)
    {
        QByteArray salt, nonce;
        int iterations = 0;
        if (!Challenge(kind, salt, nonce, iterations))
            return 0;
        const QByteArray oldClient = PasswordClientKey(DerivePasswordKey(oldPassword, salt, iterations));
        const QByteArray newSalt(16, '\x5A');
        const QByteArray stored = PasswordStoredKey(PasswordClientKey(DerivePasswordKey(newPassword, newSalt, kPwdIterations)));
        PayloadWriter w;
        w.U16(static_cast<std::uint16_t>(kind)).Raw(ToBytes(PasswordProof(oldClient, "set", kind, nonce)));
        w.U8(newPassword.isEmpty() ? 1 : 0).Raw(ToBytes(newSalt)).U32(kPwdIterations);
        w.Raw(ToBytes(XorBytes(stored, PasswordMac(oldClient, "wrap", kind, nonce))));
        return Send(kCmdPwdSet, w.Take()).status;
    }
    bool Challenge(int kind, QByteArray& salt, QByteArray& nonce, int& iterations)
    {
        PayloadWriter w;
        w.U16(static_cast<std::uint16_t>(kind));
        const Frame r = Send(kCmdPwdChallenge, w.Take());
        PayloadReader rd(r.payload);
        rd.U8();
        salt = ToQByteArray(rd.Raw(kPwdSaltSize));
        nonce = ToQByteArray(rd.Raw(kPwdNonceSize));
        iterations = static_cast<int>(rd.U32());
        return r.status == kResOk && rd.Ok() && rd.AtEnd();
    }
    std::uint16_t BeginDownload()
    {
        PayloadWriter w;
        w.U16(emCmdDownloadUCode).U32(4).U32(0);
        return Send(kCmdXferBegin, w.Take()).status;
    }
};

const NxModel& Model(const char* name)
{
    return *g_FindNxModel(QString::fromLatin1(name));
}
}

TEST(NxHandler, SeriesReadsOutsideTheAreaAreRefused)
{
    CNxController ctl(Model("NX40"));  // D has 8000 registers
    Session s(ctl);
    const struct {
        const char* name;
        std::uint8_t area;
        std::uint32_t index;
        std::uint16_t count;
        std::uint16_t status;
    } cases[] = {
        {"whole block", CElemAddr::D, 0, 2000, kResOk},
        {"last register", CElemAddr::D, 7999, 1, kResOk},
        {"one past the end", CElemAddr::D, 7999, 2, kResError},
        {"index wraps to the start", CElemAddr::D, 0xFFFFFFF0u, 32, kResError},
        {"largest index", CElemAddr::D, 0xFFFFFFFFu, 1, kResError},
        {"unknown area, wrapping index", 200, 0xFFFFFFFFu, 1, kResError},
        {"absent area", CElemAddr::W, 0, 1, kResError},
    };
    for (const auto& c : cases) {
        PayloadWriter w;
        WriteElem(w, WireElem{c.area, c.index, 0xFF, emGCMDataWord});
        w.U16(c.count);
        const Frame r = s.Send(kCmdReadSeries, w.Take());
        EXPECT_EQ(r.status, c.status) << c.name;
        const std::size_t expect = c.status == kResOk ? 2u + 2u * c.count : 0u;
        EXPECT_EQ(r.payload.size(), expect) << c.name;
    }
}

// The system block's download takes a file as large as the environment stores (its record at the
// record cap in its container); every other file keeps the ordinary limit, and the system block's
// bytes are held against a budget of their own.
TEST(NxHandler, TheSystemBlocksDownloadTakesWhatTheEnvironmentStores)
{
    CNxController ctl(Model("NX60"));
    Session s(ctl), other(ctl);
    const auto begin = [](Session& on, int code, std::size_t size) {
        PayloadWriter w;
        w.U16(std::uint16_t(code)).U32(std::uint32_t(size)).U32(0);
        return on.Send(kCmdXferBegin, w.Take()).status;
    };
    const std::size_t record = std::size_t(ucode::nMaxSysBlockFileBytes);
    EXPECT_EQ(begin(s, emCmdDownloadSysBlock, record), kResOk);
    EXPECT_EQ(begin(other, emCmdDownloadUCode, kMaxTransferSize), kResOk) << "beside the system block's budget";
    EXPECT_EQ(begin(other, emCmdDownloadSysBlock, kMaxTransferSize), kResBusy) << "one system block's bytes at a time";
    EXPECT_EQ(begin(s, emCmdDownloadSysBlock, kMaxSysBlockTransferSize + 1), kResBadRequest);
    EXPECT_EQ(begin(s, emCmdDownloadUCode, kMaxTransferSize + 1), kResBadRequest);
    EXPECT_EQ(MaxTransferSize(emCmdUploadSysBlock), kMaxSysBlockTransferSize);
}

namespace {
// A system block compiled for the NX60 (model code 100), the controller of these tests.
QByteArray SystemBlockFile(bool sound)
{
    CRawImage ssc(ucode::emSSC);
    ssc.m_nModel = 100;
    ssc.m_body = tagSysBlockInfo().GetDownloadImage();
    QByteArray file = ssc.Encode();
    if (!sound)
        file.chop(file.size() / 3);
    return file;
}

// A download of one file through its begin, blocks and end; the end's answer.
Frame Download(Session& on, int code, const QByteArray& file, bool rightCrc = true)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.constData());
    PayloadWriter begin;
    begin.U16(std::uint16_t(code)).U32(std::uint32_t(file.size())).U32(Crc32(p, std::size_t(file.size())) ^ (rightCrc ? 0 : 1));
    if (on.Send(kCmdXferBegin, begin.Take()).status != kResOk)
        return {};
    for (qsizetype off = 0, i = 0; off < file.size(); off += qsizetype(kBlockSize), ++i) {
        PayloadWriter b;
        b.U32(std::uint32_t(i)).Raw(p + off, std::min<std::size_t>(kBlockSize, std::size_t(file.size() - off)));
        if (on.Send(kCmdXferBlock, b.Take()).status != kResOk)
            return {};
    }
    return on.Send(kCmdXferEnd);
}

// The state and result the controller tells for the session's last end.
std::pair<int, int> EndStatus(Session& on)
{
    const Frame r = on.Send(kCmdXferStatus);
    PayloadReader rd(r.payload);
    const int state = rd.U8();
    const int result = rd.U16();
    return r.status == kResOk && rd.Ok() && rd.AtEnd() ? std::pair{state, result} : std::pair{-1, -1};
}
}  // namespace

// A client of link version 3 has the end answered at once and asks for the outcome of the check
// that follows; an earlier one has the end answered with the outcome. Either way a file is taken
// only when its check value fits and, for a system block, its record reads.
TEST(NxHandler, TheEndOfADownloadIsCheckedOnTheSideAndItsOutcomeToldOnlyOnceKnown)
{
    const struct {
        const char* what;
        std::uint16_t version;  // of the client's hello; 0 none
        int code;
        bool sound;
        bool rightCrc;
        std::uint16_t result;
    } cases[] = {
        {"program", 3, emCmdDownloadUCode, true, true, kResOk},
        {"program, check value wrong", 3, emCmdDownloadUCode, true, false, kResFilesDiffer},
        {"system block", 3, emCmdDownloadSysBlock, true, true, kResOk},
        {"system block that does not read", 3, emCmdDownloadSysBlock, false, true, kResError},
        {"system block, check value wrong", 3, emCmdDownloadSysBlock, true, false, kResFilesDiffer},
        {"system block, version 2", 2, emCmdDownloadSysBlock, true, true, kResOk},
        {"system block that does not read, version 2", 2, emCmdDownloadSysBlock, false, true, kResError},
        {"program, check value wrong, no hello", 0, emCmdDownloadUCode, true, false, kResFilesDiffer},
    };
    for (const auto& c : cases) {
        CNxController ctl(Model("NX60"));
        Session s(ctl), other(ctl);
        if (c.version) {
            ASSERT_EQ(s.Send(kCmdHello, PayloadWriter().U16(c.version).Take()).status, kResOk);
        }
        const int slot = CNxController::SlotOfCode(c.code);
        const QByteArray before = ctl.StoredFile(slot);
        const QByteArray file = c.code == emCmdDownloadSysBlock ? SystemBlockFile(c.sound) : QByteArray(3000, 'u');
        EXPECT_EQ(EndStatus(s), (std::pair{int(kXferCheckNone), 0})) << c.what;
        // The check is held: the end is answered all the same, and the controller answers the
        // client and everybody else while the file waits.
        ctl.HandleCommand({"fault", "hold-check"}, [](const QString&) {});
        const Frame end = Download(s, c.code, file, c.rightCrc);
        if (c.version < kLinkVersionXferCheck) {
            // Checked before the answer, which is the outcome.
            EXPECT_EQ(end.status, c.result) << c.what;
            EXPECT_TRUE(end.payload.empty()) << c.what;
        } else {
            ASSERT_EQ(end.status, kResOk) << c.what;
            EXPECT_EQ(end.payload, Bytes{1}) << c.what << ": the outcome is to be asked for";
            EXPECT_EQ(EndStatus(s), (std::pair{int(kXferChecking), 0})) << c.what;
            EXPECT_EQ(other.Send(kCmdGetState).status, kResOk) << c.what;
            EXPECT_EQ(ctl.StoredFile(slot), before) << c.what << ": nothing taken before the check";
            EXPECT_EQ(s.Send(kCmdXferBegin, PayloadWriter().U16(emCmdDownloadDataBlock).U32(4).U32(0).Take()).status, kResBusy)
                << c.what << ": one transfer a session, its check included";
            ctl.HandleCommand({"fault", "release"}, [](const QString&) {});
            std::pair<int, int> told;
            EXPECT_TRUE(testutil::WaitFor([&] { return (told = EndStatus(s)).first != kXferChecking; }, 60000)) << c.what;
            EXPECT_EQ(told, (std::pair{int(kXferCheckDone), int(c.result)})) << c.what;
        }
        EXPECT_EQ(ctl.StoredFile(slot), c.result == kResOk ? file : before) << c.what;
    }
}

// The bytes of an ended download count against the transfers' budget until their file was checked:
// a client that ends download after download cannot pile up files waiting to be checked.
TEST(NxHandler, AFileWaitingForItsCheckKeepsItsBytesHeld)
{
    CNxController ctl(Model("NX60"));
    Session s(ctl), other(ctl);
    ASSERT_EQ(s.Send(kCmdHello, PayloadWriter().U16(kLinkVersion).Take()).status, kResOk);
    ctl.HandleCommand({"fault", "hold-check"}, [](const QString&) {});
    const QByteArray file = SystemBlockFile(true);
    ASSERT_EQ(Download(s, emCmdDownloadSysBlock, file).payload, Bytes{1});
    const auto begin = [&] {
        PayloadWriter w;
        w.U16(emCmdDownloadSysBlock).U32(std::uint32_t(kMaxSysBlockTransferSize - std::size_t(file.size()) + 1)).U32(0);
        return other.Send(kCmdXferBegin, w.Take()).status;
    };
    EXPECT_EQ(begin(), kResBusy);
    ctl.HandleCommand({"fault", "release"}, [](const QString&) {});
    ASSERT_TRUE(testutil::WaitFor([&] { return EndStatus(s).first == kXferCheckDone; }, 60000));
    EXPECT_EQ(begin(), kResOk);
}

namespace {
// Link version 4: a file of a download set, through its begin (with the set's flag), blocks and
// end, and the outcome of its check; kResOk when the controller kept it aside.
std::uint16_t DownloadInSet(Session& on, int code, const QByteArray& file)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.constData());
    PayloadWriter begin;
    begin.U16(std::uint16_t(code)).U32(std::uint32_t(file.size())).U32(Crc32(p, std::size_t(file.size()))).U8(kXferBeginHeld);
    if (const std::uint16_t st = on.Send(kCmdXferBegin, begin.Take()).status; st != kResOk)
        return st;
    PayloadWriter b;
    b.U32(0).Raw(p, std::size_t(file.size()));
    if (on.Send(kCmdXferBlock, b.Take()).status != kResOk || on.Send(kCmdXferEnd).status != kResOk)
        return kResError;
    std::pair<int, int> told;
    testutil::WaitFor([&] { return (told = EndStatus(on)).first == kXferCheckDone; }, 60000);
    return std::uint16_t(told.second);
}

std::uint16_t ApplySet(Session& on, std::initializer_list<int> codes)
{
    PayloadWriter w;
    w.U8(kXferSetApply).U8(std::uint8_t(codes.size()));
    for (int c : codes)
        w.U16(std::uint16_t(c));
    return on.Send(kCmdXferSet, w.Take()).status;
}
}  // namespace

// The files of a download set are kept aside until the set is applied, and then taken together;
// a set that lacks a file named (a transfer broke), that was dropped or whose connection started
// again leaves the stored files as they were; a file of a set given up earlier is no part of the next.
TEST(NxHandler, ADownloadSetIsTakenWholeOrNotAtAll)
{
    const QByteArray gvt(900, 'g'), pair(700, 'p');
    const int gvtSlot = CNxController::SlotOfCode(emCmdDownloadGVT), pairSlot = CNxController::SlotOfCode(emCmdDownloadDatBlock);
    const struct {
        const char* what;
        bool sendGvt, sendPair, drop, hello;
        std::initializer_list<int> applied;
        std::uint16_t result;
        bool gvtTaken, pairTaken;
    } cases[] = {
        {"both sent, both named", true, true, false, false, {emCmdDownloadGVT, emCmdDownloadDatBlock}, kResOk, true, true},
        {"one of two sent", true, false, false, false, {emCmdDownloadGVT, emCmdDownloadDatBlock}, kResError, false, false},
        {"dropped", true, true, true, false, {emCmdDownloadGVT, emCmdDownloadDatBlock}, kResError, false, false},
        {"the connection started again", true, true, false, true, {emCmdDownloadGVT, emCmdDownloadDatBlock}, kResError, false, false},
        {"a file of an earlier set", true, true, false, false, {emCmdDownloadGVT}, kResOk, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CNxController ctl(Model("NX60"));
        Session s(ctl);
        ASSERT_EQ(s.Send(kCmdHello, PayloadWriter().U16(kLinkVersion).Take()).status, kResOk);
        if (c.sendPair) {
            ASSERT_EQ(DownloadInSet(s, emCmdDownloadDatBlock, pair), kResOk);
        }
        if (c.sendGvt) {
            ASSERT_EQ(DownloadInSet(s, emCmdDownloadGVT, gvt), kResOk);
        }
        // Nothing of a set is stored before it is applied.
        EXPECT_TRUE(ctl.StoredFile(gvtSlot).isEmpty());
        EXPECT_TRUE(ctl.StoredFile(pairSlot).isEmpty());
        if (c.drop) {
            EXPECT_EQ(s.Send(kCmdXferSet, PayloadWriter().U8(kXferSetDrop).Take()).status, kResOk);
        }
        if (c.hello) {
            ASSERT_EQ(s.Send(kCmdHello, PayloadWriter().U16(kLinkVersion).Take()).status, kResOk);
        }
        EXPECT_EQ(ApplySet(s, c.applied), c.result);
        EXPECT_EQ(ctl.StoredFile(gvtSlot), c.gvtTaken ? gvt : QByteArray());
        EXPECT_EQ(ctl.StoredFile(pairSlot), c.pairTaken ? pair : QByteArray());
        // The set is gone once applied or refused.
        EXPECT_EQ(ApplySet(s, {emCmdDownloadGVT}), kResError);
    }
    // A client of link version 3 knows no sets; a set holds only the project's files.
    CNxController ctl(Model("NX60"));
    Session old(ctl), current(ctl);
    ASSERT_EQ(old.Send(kCmdHello, PayloadWriter().U16(kLinkVersionXferCheck).Take()).status, kResOk);
    ASSERT_EQ(current.Send(kCmdHello, PayloadWriter().U16(kLinkVersion).Take()).status, kResOk);
    EXPECT_EQ(DownloadInSet(old, emCmdDownloadGVT, gvt), kResBadRequest);
    EXPECT_EQ(ApplySet(old, {emCmdDownloadGVT}), kResBadRequest);
    EXPECT_EQ(DownloadInSet(current, emCmdDownloadFPGA, gvt), kResBadRequest);
}

namespace {
// A download file in its container: made for the model, in the form version given.
QByteArray ContainerFile(ucode::EnumFile kind, std::uint32_t model, std::uint16_t version = ucode::nFormatVersion)
{
    QByteArray file = ucode::Wrap(kind, model, QByteArray(40, 'b'));
    file[4] = char(version & 0xFF);
    file[5] = char(version >> 8);
    return file;
}
}  // namespace

// A project's file made for another model, or in a later form than the controller reads, is
// refused once it arrived, before anything of it is kept: its set cannot be applied and the files
// stored (the program that runs) stay. A client of link version 5 hears why; an earlier client, or
// a controller of an earlier link version, the plain refusal. A file that is no container of its
// kind is left to the program's load, as before.
TEST(NxHandler, AFileMadeForAnotherModelIsRefusedBeforeAnythingOfItIsKept)
{
    const std::uint32_t nx46 = 90, nx40 = 80;
    const struct {
        const char* what;
        std::uint16_t client, controller;  // link versions
        int code;
        QByteArray file;
        std::uint16_t result;
    } cases[] = {
        {"program for another model", kLinkVersion, kLinkVersion, emCmdDownloadUCode, ContainerFile(ucode::emUCD, nx40), kResOtherModel},
        {"same, earlier client", kLinkVersionDownloadSet, kLinkVersion, emCmdDownloadUCode, ContainerFile(ucode::emUCD, nx40), kResError},
        {"same, earlier controller", kLinkVersion, kLinkVersionDownloadSet, emCmdDownloadUCode, ContainerFile(ucode::emUCD, nx40), kResError},
        {"system block for another model", kLinkVersion, kLinkVersion, emCmdDownloadSysBlock, ContainerFile(ucode::emSSC, nx40), kResOtherModel},
        {"data block of a later form", kLinkVersion, kLinkVersion, emCmdDownloadDataBlock, ContainerFile(ucode::emDB, nx46, 2), kResOtherModel},
        {"variable table of the model", kLinkVersion, kLinkVersion, emCmdDownloadGVT, ContainerFile(ucode::emGVT, nx46), kResOk},
        {"bytes of no container", kLinkVersion, kLinkVersion, emCmdDownloadGVT, QByteArray(300, 'g'), kResOk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CNxController ctl(Model("NX46"));
        ctl.SetLinkVersion(c.controller);
        Session s(ctl);
        ASSERT_EQ(s.Send(kCmdHello, PayloadWriter().U16(c.client).Take()).status, kResOk);
        const int slot = CNxController::SlotOfCode(c.code);
        EXPECT_EQ(DownloadInSet(s, c.code, c.file), c.result);
        EXPECT_EQ(ApplySet(s, {c.code}), c.result == kResOk ? kResOk : kResError);
        EXPECT_EQ(ctl.StoredFile(slot), c.result == kResOk ? c.file : QByteArray());
    }
}

// An upload while the last download forbade uploads is refused with that cause to a client of
// link version 5, with the plain refusal to an earlier one; allowed again, it goes.
TEST(NxHandler, AnUploadTheLastDownloadForbadeIsRefusedSayingSo)
{
    for (const std::uint16_t version : {kLinkVersion, kLinkVersionDownloadSet}) {
        SCOPED_TRACE(version);
        CNxController ctl(Model("NX40"));
        Session s(ctl);
        ASSERT_EQ(s.Send(kCmdHello, PayloadWriter().U16(version).Take()).status, kResOk);
        ASSERT_EQ(s.Check(88, QString()), kResOk);
        const auto single = [&](int code) { return s.Send(kCmdSingle, PayloadWriter().U16(std::uint16_t(code)).Take()).status; };
        const auto upload = [&] { return s.Send(kCmdUploadBegin, PayloadWriter().U16(emCmdUploadSysBlock).Take()).status; };
        ASSERT_EQ(single(emCmdForbidUpload), kResOk);
        EXPECT_EQ(upload(), version >= kLinkVersionStoredFiles ? kResUploadForbidden : kResError);
        ASSERT_EQ(single(emCmdAllowUpload), kResOk);
        EXPECT_EQ(upload(), kResOk);
    }
}

// The stored files a compare holds against the project's: each of the project's transfer codes
// with whether it is held, its size and CRC-32; a file of a set not applied counts for nothing.
// Asked by a client of an earlier link version, the request is not known.
TEST(NxHandler, TheStoredFilesAreToldWithTheirSizesAndCheckValues)
{
    CNxController ctl(Model("NX60"));
    Session s(ctl), old(ctl);
    ASSERT_EQ(s.Send(kCmdHello, PayloadWriter().U16(kLinkVersion).Take()).status, kResOk);
    ASSERT_EQ(old.Send(kCmdHello, PayloadWriter().U16(kLinkVersionDownloadSet).Take()).status, kResOk);
    const QByteArray gvt = ContainerFile(ucode::emGVT, 100), pair(700, 'p');
    ASSERT_EQ(DownloadInSet(s, emCmdDownloadGVT, gvt), kResOk);
    ASSERT_EQ(ApplySet(s, {emCmdDownloadGVT}), kResOk);
    ASSERT_EQ(DownloadInSet(s, emCmdDownloadDatBlock, pair), kResOk);  // kept aside, not applied
    const Frame r = s.Send(kCmdStoredFiles);
    ASSERT_EQ(r.status, kResOk);
    PayloadReader rd(r.payload);
    QVector<tagStoredFile> files;
    ASSERT_TRUE(DecodeStoredFiles(rd, files));
    QStringList told;
    for (const tagStoredFile& f : files)
        told << QStringLiteral("%1 %2 %3 %4").arg(f.wCode).arg(int(f.bHeld)).arg(f.dwSize).arg(f.dwCrc32, 8, 16, QLatin1Char('0'));
    const auto crc = [](const QByteArray& b) { return Crc32(reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())); };
    EXPECT_EQ(told, (QStringList{QStringLiteral("93 0 0 00000000"), QStringLiteral("96 0 0 00000000"),
                                 QStringLiteral("97 1 %1 %2").arg(gvt.size()).arg(crc(gvt), 8, 16, QLatin1Char('0')),
                                 QStringLiteral("94 0 0 00000000"), QStringLiteral("95 0 0 00000000"), QStringLiteral("98 0 0 00000000")}));
    EXPECT_EQ(old.Send(kCmdStoredFiles).status, kResBadRequest);
}

TEST(NxHandler, ChangingAPasswordLocksTheKindOnEveryConnection)
{
    CNxController ctl(Model("NX20"));
    Session owner(ctl), other(ctl);
    // Without a password every check passes; the other connection is then unlocked...
    ASSERT_EQ(other.Check(90, QString()), kResOk);
    ASSERT_EQ(other.BeginDownload(), kResOk);
    // ...until a password is set: it has never checked that one.
    ASSERT_EQ(owner.Set(90, QString(), QStringLiteral("first")), kResOk);
    EXPECT_EQ(other.BeginDownload(), kResLocked);
    EXPECT_EQ(owner.BeginDownload(), kResLocked);

    // Checked with the first password, locked again when it is changed elsewhere.
    ASSERT_EQ(other.Check(90, QStringLiteral("first")), kResOk);
    ASSERT_EQ(other.BeginDownload(), kResOk);
    ASSERT_EQ(owner.Set(90, QStringLiteral("first"), QStringLiteral("second")), kResOk);
    EXPECT_EQ(other.BeginDownload(), kResLocked);
    EXPECT_EQ(other.Check(90, QStringLiteral("first")), kResMismatch);
    EXPECT_EQ(other.Check(90, QStringLiteral("second")), kResOk);
    EXPECT_EQ(other.BeginDownload(), kResOk);

    // Another kind is not touched.
    ASSERT_EQ(other.Check(88, QString()), kResOk);
    ASSERT_EQ(owner.Set(92, QString(), QStringLiteral("clk")), kResOk);
    PayloadWriter up;
    up.U16(emCmdUploadUCode);
    EXPECT_NE(other.Send(kCmdUploadBegin, up.Take()).status, kResLocked);
}

TEST(NxHandler, WrongPasswordsInARowLockTheKindForAWhile)
{
    CNxController ctl(Model("NX20"));
    // Long enough that the slow key derivation of a loaded machine cannot outlast it.
    ctl.Passwords().SetLockoutMs(60000);
    Session owner(ctl), other(ctl);
    ASSERT_EQ(owner.Set(90, QString(), QStringLiteral("right")), kResOk);
    for (int i = 0; i < CNxPasswords::kMaxFailures; ++i)
        ASSERT_EQ(other.Check(90, QStringLiteral("wrong")), kResMismatch) << i;
    // Locked on every connection, for checks and changes alike; other kinds are not.
    EXPECT_EQ(owner.Check(90, QStringLiteral("right")), kResBusy);
    EXPECT_EQ(owner.Set(90, QStringLiteral("right"), QStringLiteral("new")), kResBusy);
    EXPECT_EQ(owner.Check(88, QString()), kResOk);
    // Once the lockout has passed the right password works, and the count starts again.
    ctl.Passwords().SetLockoutMs(0);
    EXPECT_EQ(owner.Check(90, QStringLiteral("right")), kResOk);
    EXPECT_EQ(other.Check(90, QStringLiteral("wrong")), kResMismatch);
    EXPECT_EQ(other.Check(90, QStringLiteral("right")), kResOk);
}

namespace {
struct PwdRecord {
    qint32 kind;
    int saltSize;
    int keySize;
    QByteArray key = {};  // the salted password itself when given, else filler bytes
};

// A state file of the NX20 (no R registers) with the given password records, as an earlier
// simulator wrote it (with 4000 D registers).
void WriteState(const QString& path, const std::vector<PwdRecord>& pwds)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QDataStream out(&f);
    out.setVersion(QDataStream::Qt_6_0);
    out << quint32(0x5453584E) << quint32(1) << QStringLiteral("NX20");
    out << quint32(CNxController::kSlotCount);
    for (int i = 0; i < CNxController::kSlotCount; ++i)
        out << false << QByteArray() << false << QByteArray();
    out << quint32(pwds.size());
    for (const PwdRecord& p : pwds)
        out << p.kind << QByteArray(p.saltSize, '\x11') << (p.key.isEmpty() ? QByteArray(p.keySize, '\x22') : p.key);
    out << true << qint64(0);
    out << quint32(4000);
    const QByteArray d(4000 * 2, '\0');
    out.writeRawData(d.constData(), static_cast<int>(d.size()));
    out << quint32(0);  // R
    out << quint32(0);  // fault history
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}

// A refused state file keeps its bytes: the controller that refused it does not save over it.
TEST(NxHandler, RefusedStateFilesAreLeftAsTheyAre)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        const char* model;
        std::vector<PwdRecord> pwds;
        bool loads;
    } cases[] = {
        {"sound", "NX20", {{90, 16, 32}, {88, 16, 32}}, true},
        {"another model", "NX40", {{90, 16, 32}}, false},
        {"short key", "NX20", {{90, 16, 31}}, false},
        {"no key", "NX20", {{90, 16, 0}}, false},
        {"short salt", "NX20", {{90, 0, 32}}, false},
        {"set code instead of a kind", "NX20", {{89, 16, 32}}, false},
        {"same kind twice", "NX20", {{90, 16, 32}, {90, 16, 32}}, false},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        WriteState(path, c.pwds);
        const QByteArray before = ReadAll(path);
        {
            CNxController ctl(Model(c.model));
            QString err;
            EXPECT_EQ(ctl.SetStateFile(path, &err), c.loads) << c.name << " " << err.toStdString();
            if (c.loads) {
                Session s(ctl);
                EXPECT_EQ(s.BeginDownload(), kResLocked) << c.name;
            }
        }
        if (!c.loads) {
            EXPECT_EQ(ReadAll(path), before) << c.name;
        }
    }
}

TEST(NxHandler, StateFileIsReadableByItsOwnerOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nx.state"));
    QString err;
    for (int pass = 0; pass < 2; ++pass) {  // a new file, then one replaced
        {
            CNxController ctl(Model("NX20"));
            ASSERT_TRUE(ctl.SetStateFile(path, &err)) << err.toStdString();
            Session s(ctl);
            ASSERT_EQ(s.Set(90, pass ? QStringLiteral("pw") : QString(), QStringLiteral("pw")), kResOk);  // saves the key
        }
        const QFileDevice::Permissions p = QFileInfo(path).permissions();
        EXPECT_TRUE(p & QFileDevice::ReadOwner);
        EXPECT_FALSE(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                          QFileDevice::WriteOther))
            << "pass " << pass;
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
}

// Answers of an extension module wait for the receive call; a client that never fetches
// them must not make the controller's memory grow without end.
TEST(NxHandler, ExtensionAnswersWaitingAreBounded)
{
    CNxController ctl(Model("NX40"));
    ctl.AddDevice(std::make_unique<CNxExtensionModule>());  // an echoing module
    Session s(ctl);
    constexpr int kSent = 5000;
    for (int i = 0; i < kSent; ++i) {
        const Bytes frame{0x01, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
        ASSERT_EQ(s.Send(kCmdExtendSend, frame).status, kResOk);
    }
    int kept = 0;
    Frame r, last;
    while ((r = s.Send(kCmdExtendRev)).status == kResOk) {
        last = r;
        ++kept;
        ASSERT_LE(kept, kSent);
    }
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 1000);
    // The newest answers are the ones kept.
    EXPECT_EQ(last.payload, (Bytes{0x01, static_cast<std::uint8_t>(kSent - 1), static_cast<std::uint8_t>((kSent - 1) >> 8)}));
}

namespace {
// The state file as the controller would read it back.
NxStoredState Decoded(const QString& path, const char* model)
{
    CNxMemory memory;
    memory.Init(Model(model));
    NxStoredState sizes, st;
    g_NxCopyAreas(memory, sizes);
    QString why;
    EXPECT_TRUE(g_DecodeNxState(ReadAll(path), QString::fromLatin1(model), sizes, st, &why)) << why.toStdString();
    return st;
}
}

// What the state file keeps of a password answers no challenge: neither as the key of a proof
// nor as the key of a plain MAC. Only the password does.
TEST(NxHandler, AStolenStateFileAnswersNoChallenge)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nx.state"));
    CNxController ctl(Model("NX20"));
    QString err;
    ASSERT_TRUE(ctl.SetStateFile(path, &err)) << err.toStdString();
    Session s(ctl);
    ASSERT_EQ(s.Set(90, QString(), QStringLiteral("Secret1")), kResOk);
    const QByteArray file = ReadAll(path);
    const NxPasswordKey stolen = Decoded(path, "NX20").passwords.at(90);
    EXPECT_EQ(stolen.iterations, kPwdIterations);
    const QByteArray salted = DerivePasswordKey(QStringLiteral("Secret1"), stolen.salt, stolen.iterations);
    EXPECT_FALSE(file.contains(salted));
    EXPECT_FALSE(file.contains(PasswordClientKey(salted)));
    EXPECT_FALSE(file.contains("Secret1"));

    QByteArray salt, nonce;
    int iterations = 0;
    ASSERT_TRUE(s.Challenge(90, salt, nonce, iterations));
    EXPECT_EQ(s.Answer(90, stolen.key, nonce), kResMismatch);
    ASSERT_TRUE(s.Challenge(90, salt, nonce, iterations));
    PayloadWriter w;
    w.U16(90).Raw(ToBytes(PasswordMac(stolen.key, "check", 90, nonce)));
    EXPECT_EQ(s.Send(kCmdPwdCheck, w.Take()).status, kResMismatch);
    EXPECT_EQ(s.BeginDownload(), kResLocked);
    EXPECT_EQ(s.Check(90, QStringLiteral("Secret1")), kResOk);
    EXPECT_EQ(s.BeginDownload(), kResOk);
}

// A state file of the first version keeps the salted password; it is read, the password still
// works, and the file is written again with a verifier only. The next change brings the
// iterations of today.
TEST(NxHandler, EarlierStateFilesKeepTheirPasswordsAsVerifiers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nx.state"));
    const QByteArray legacy = DerivePasswordKey(QStringLiteral("old"), QByteArray(16, '\x11'), kPwdLegacyIterations);
    WriteState(path, {{90, 16, 32, legacy}});
    CNxController ctl(Model("NX20"));
    QString err;
    ASSERT_TRUE(ctl.SetStateFile(path, &err)) << err.toStdString();
    EXPECT_FALSE(ReadAll(path).contains(legacy));
    EXPECT_EQ(Decoded(path, "NX20").passwords.at(90).iterations, kPwdLegacyIterations);
    Session s(ctl);
    EXPECT_EQ(s.Check(90, QStringLiteral("new")), kResMismatch);
    EXPECT_EQ(s.Check(90, QStringLiteral("old")), kResOk);
    ASSERT_EQ(s.Set(90, QStringLiteral("old"), QStringLiteral("new")), kResOk);
    EXPECT_EQ(Decoded(path, "NX20").passwords.at(90).iterations, kPwdIterations);
    EXPECT_EQ(s.Check(90, QStringLiteral("new")), kResOk);
}

TEST(NxHandler, ALockoutSurvivesARestartWithTheStateFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nx.state"));
    QString err;
    {
        CNxController ctl(Model("NX20"));
        ASSERT_TRUE(ctl.SetStateFile(path, &err)) << err.toStdString();
        Session s(ctl);
        ASSERT_EQ(s.Set(90, QString(), QStringLiteral("right")), kResOk);
        for (int i = 0; i < CNxPasswords::kMaxFailures; ++i)
            ASSERT_EQ(s.Check(90, QStringLiteral("wrong")), kResMismatch) << i;
    }
    CNxController again(Model("NX20"));
    ASSERT_TRUE(again.SetStateFile(path, &err)) << err.toStdString();
    EXPECT_GT(again.Passwords().LockoutLeftMs(90), 0);
    Session s(again);
    EXPECT_EQ(s.Check(90, QStringLiteral("right")), kResBusy);
    again.Passwords().SetLockoutMs(0);
    EXPECT_EQ(s.Check(90, QStringLiteral("right")), kResOk);
}

// A state file whose checksum does not fit its bytes, or whose slot holds more than a transfer
// brings, is refused as a whole.
TEST(NxHandler, DamagedStateFilesAreRefused)
{
    QTemporaryDir dir;
    CNxMemory memory;
    memory.Init(Model("NX20"));
    NxStoredState st;
    g_NxCopyAreas(memory, st);
    st.memory.has[CNxFileStore::kSlotUCode] = true;
    st.memory.data[CNxFileStore::kSlotUCode] = QByteArray(3000, 'p');
    const QByteArray good = g_EncodeNxState(QStringLiteral("NX20"), st);
    QByteArray flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 1);
    st.memory.has[CNxFileStore::kSlotFirmware] = true;
    st.memory.data[CNxFileStore::kSlotFirmware] = QByteArray(static_cast<qsizetype>(kMaxTransferSize) + 1, '\x01');
    const struct {
        const char* name;
        QByteArray bytes;
        bool loads;
    } cases[] = {
        {"sound", good, true},
        {"one bit flipped", flipped, false},
        {"last byte cut", good.left(good.size() - 1), false},
        {"firmware above a transfer", g_EncodeNxState(QStringLiteral("NX20"), st), false},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        CNxController ctl(Model("NX20"));
        QString err;
        EXPECT_EQ(ctl.SetStateFile(path, &err), c.loads) << c.name << " " << err.toStdString();
    }
}

// An earlier simulator kept other element counts for some models (4000 D registers on the NX20,
// 8192 M on the NX40): its state file still loads, with what it holds where it fits.
TEST(NxHandler, StateFilesWithAreasOfAnEarlierSizeLoad)
{
    QTemporaryDir dir;
    const struct {
        const char* model;
        int area;
        int count;
    } cases[] = {{"NX20", CElemAddr::D, 4000}, {"NX40", CElemAddr::M, 8192}, {"NX60", CElemAddr::D, 10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        CNxMemory memory;
        memory.Init(Model(c.model));
        NxStoredState st;
        g_NxCopyAreas(memory, st);
        if (c.area == CElemAddr::D)
            st.d.assign(static_cast<std::size_t>(c.count), 7);
        else
            st.m.assign(static_cast<std::size_t>(c.count), 1);
        const QString path = dir.filePath(QString::fromLatin1(c.model));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(g_EncodeNxState(QString::fromLatin1(c.model), st));
        f.close();
        CNxController ctl(Model(c.model));
        QString err;
        ASSERT_TRUE(ctl.SetStateFile(path, &err)) << err.toStdString();
        const int size = ctl.Memory().Size(c.area);
        const int kept = std::min(size, c.count);
        auto value = [&](int i) { return c.area == CElemAddr::D ? int(ctl.Memory().GetWord(c.area, i)) : int(ctl.Memory().GetBit(c.area, i)); };
        EXPECT_EQ(value(kept - 1), c.area == CElemAddr::D ? 7 : 1);
        if (kept < size) {
            EXPECT_EQ(value(kept), 0);
        }
    }
}
