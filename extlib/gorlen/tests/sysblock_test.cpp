/*
 * Checks the system block record as an image of fixed offsets followed by link tables, modules,
 * objects and motion slaves. One helper builds a record with varied content, another turns it into
 * file bytes, and a third sends bytes through a real file into the reader. The tests pin each
 * field to its offset, compare file and download image, and then cut, patch or hand-build bytes to
 * cover refusals and the older forms. Two rules run through them: a refused read leaves the target
 * record unchanged, and an older form is upgraded in memory while its file stays as it is until a
 * save.
 */
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/archive.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

namespace {
// The layouts of the five models (SaveAreaMode, FilterMode).
struct ModelLayout {
    const char* model;
    int saveAreaMode;
    int filterMode;
};
// Some tests pick a model by index (0, 3 and 4), so a new model belongs at the end.
const ModelLayout kModels[] = {{"NX40", 5, 103}, {"NX46", 2, 103}, {"NX24", 1, 100}, {"NX20", 6, 100}, {"NX60", 5, 105}};

// A record with every kind of content: the model's defaults, page fields, flags and embedded objects.
tagSysBlockInfo FullRecord(const ModelLayout& m)
{
    tagSysBlockInfo r;
    // Comes first, as it sets retention ranges and filter times over whatever the record holds;
    // the edits after it then stand on top of the model's layout.
    r.ApplyModelDefaults(m.saveAreaMode, m.filterMode);
    r.SetU16(tagSysBlockInfo::nOutputState, 2);
    r.SetU8(tagSysBlockInfo::OutputRowOffset(3), 0x81);
    r.SetU16(tagSysBlockInfo::nRunInputWord, 0x0100);
    r.SetU8(tagSysBlockInfo::nAdvancedFlags, 0x1D);
    r.SetU8(0, 0xA5);   // a byte no page edits keeps its value
    r.m_nCom1ModbusLink = 1;
    r.m_nEthernetCfg = 1;
    CMODLINKItem item;
    item.nStation = 17;
    item.nFunction = 16;
    item.wSlaveAddr = 0x1234;
    item.wLength = 120;
    // With 0x8000 set the buffer is an R register, here R100.
    item.wBuffer = 0x8000 | 100;
    item.strComment = QStringLiteral("泵站 pump 1");
    r.m_linkTables[tagSysBlockInfo::emLinkCom1].Add(item);
    r.m_linkTables[tagSysBlockInfo::emLinkCom1].Add(std::nullopt);   // a blank row stays
    // The last Modbus TCP table, so the round trip covers the far end of the table list as well as
    // COM1.
    r.m_linkTables[tagSysBlockInfo::emLinkTcp0 + 15].Add(item);
    r.m_intPriority.assign(53, 0);
    r.m_intPriority[7] = 1;
    SpecModal mod;
    mod.SetIdentifier(0x0301);
    mod.SetType(3);
    mod.m_strName = QStringLiteral("NX-4TC");
    mod.m_channels.assign(4, QByteArray(SpecModal::nChannelBytes, 0x11));
    r.m_specModals[2] = mod;
    CCommModal cm;
    cm.wKind = CCommModal::emSerial;
    // A serial module has a fixed size, which is asked for by kind and not written out. CANopen
    // modules are the ones with a free length.
    cm.body = QByteArray(CCommModal::BodySize(cm.wKind), 0x22);
    r.m_commModals.push_back(cm);
    r.m_mdiConfig = {{1, 3}, {2, 3}, {5, 1}};
    r.SetMDICount(1, 2);
    r.SetMDICount(2, 1);
    r.m_canopen = QByteArray(100, 'c');
    r.m_cams = QByteArray(8, 'm');
    r.m_ethercat.m_arrSlave.resize(2);
    r.m_ethercat.m_arrSlave[1].m_strNodeName = QStringLiteral("slaves");
    r.m_canopenMore = QByteArray(3, 'x');
    r.m_motionSlaves[5].m_strName = QStringLiteral("进给 feed");
    r.m_motionSlaves[5].m_fMaxSpeed = 250.5f;
    return r;
}

// Gives the bytes of a whole system block file: the serialised record wrapped as table type 5. The
// inner block ends the archive before the payload is wrapped, and the cast is there because
// Serialize isn't const.
QByteArray FileBytes(const tagSysBlockInfo& r)
{
    QByteArray payload;
    {
        CArchive ar(&payload);
        const_cast<tagSysBlockInfo&>(r).Serialize(ar);
    }
    return gorlen::WrapTable(5, payload);
}

// The reader takes a path, so the bytes go through a temporary file. It is closed before reading;
// otherwise buffered bytes could be missing and a good file would look cut.
bool ReadBytes(const QByteArray& file, tagSysBlockInfo& out)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SysCfgInfo.SSC");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size())
        return false;
    f.close();
    return CDataManageCenter::ReadSysBlock(path, out);
}
}  // namespace

TEST(SysBlockRecord, EveryFieldLiesAtItsOffset)
{
    using R = tagSysBlockInfo;
    // One field: the setter to call, the offset where it must land and the bytes expected there.
    struct Row {
        const char* field;
        std::function<void(R&)> set;
        int offset;
        QByteArray bytes;
    };
    // Retention ranges start at 6, with 8 bytes per area in the order M, S, C, T, D, R and 4 per
    // group, start before count: C group 2 count is 6 + 2*8 + 4 + 2 = 28. Output rows are swapped
    // in pairs from 58, so row 0 is at 59, row 1 at 58 and row 15 at 72. Filter times take two
    // bytes each from 94, which puts X7 at 108.
    const Row rows[] = {
        {"M group 1 start", [](R& r) { r.SetRetention(R::emAreaM, 0, 0x0102, 0); }, 6, QByteArray("\x02\x01", 2)},
        {"M group 1 count", [](R& r) { r.SetRetention(R::emAreaM, 0, 0, 0x0304); }, 8, QByteArray("\x04\x03", 2)},
        {"M group 2 start", [](R& r) { r.SetRetention(R::emAreaM, 1, 7, 0); }, 10, QByteArray("\x07\x00", 2)},
        {"S group 1 count", [](R& r) { r.SetRetention(R::emAreaS, 0, 0, 9); }, 16, QByteArray("\x09\x00", 2)},
        {"S group 2 start", [](R& r) { r.SetRetention(R::emAreaS, 1, 9, 0); }, 18, QByteArray("\x09\x00", 2)},
        {"C group 1 start", [](R& r) { r.SetRetention(R::emAreaC, 0, 236, 0); }, 22, QByteArray("\xEC\x00", 2)},
        {"C group 2 count", [](R& r) { r.SetRetention(R::emAreaC, 1, 0, 36); }, 28, QByteArray("\x24\x00", 2)},
        {"T group 1 start", [](R& r) { r.SetRetention(R::emAreaT, 0, 246, 0); }, 30, QByteArray("\xF6\x00", 2)},
        {"T group 2 count", [](R& r) { r.SetRetention(R::emAreaT, 1, 0, 10); }, 36, QByteArray("\x0A\x00", 2)},
        {"D group 1 start", [](R& r) { r.SetRetention(R::emAreaD, 0, 5120, 0); }, 38, QByteArray("\x00\x14", 2)},
        {"D group 2 count", [](R& r) { r.SetRetention(R::emAreaD, 1, 0, 1500); }, 44, QByteArray("\xDC\x05", 2)},
        {"R group 1 start", [](R& r) { r.SetRetention(R::emAreaR, 0, 32767, 0); }, 46, QByteArray("\xFF\x7F", 2)},
        {"R group 2 count", [](R& r) { r.SetRetention(R::emAreaR, 1, 0, 32768); }, 52, QByteArray("\x00\x80", 2)},
        {"output state", [](R& r) { r.SetU16(R::nOutputState, 2); }, 56, QByteArray("\x02\x00", 2)},
        {"Y0 (row 0)", [](R& r) { r.SetU8(R::OutputRowOffset(0), 0x80); }, 59, QByteArray("\x80", 1)},
        {"Y17 (row 1)", [](R& r) { r.SetU8(R::OutputRowOffset(1), 0x01); }, 58, QByteArray("\x01", 1)},
        {"Y177 (row 15)", [](R& r) { r.SetU8(R::OutputRowOffset(15), 0x01); }, 72, QByteArray("\x01", 1)},
        {"watchdog", [](R& r) { r.SetU16(R::nWatchdog, 1000); }, 76, QByteArray("\xE8\x03", 2)},
        {"constant scan", [](R& r) { r.SetU16(R::nConstScan, 300); }, 80, QByteArray("\x2C\x01", 2)},
        {"power-loss detection", [](R& r) { r.SetU16(R::nPowerLoss, 100); }, 84, QByteArray("\x64\x00", 2)},
        {"filter group 1", [](R& r) { r.SetU8(R::nFilterGroup1, 16); }, 89, QByteArray("\x10", 1)},
        {"filter group 2", [](R& r) { r.SetU8(R::nFilterGroup2, 32); }, 91, QByteArray("\x20", 1)},
        {"filter X0", [](R& r) { r.SetFilterTime(0, 60000); }, 94, QByteArray("\x60\xEA", 2)},
        {"filter X7", [](R& r) { r.SetFilterTime(7, 60); }, 108, QByteArray("\x3C\x00", 2)},
        {"forced-RUN input", [](R& r) { r.SetU16(R::nRunInputWord, 0x0100); }, 112, QByteArray("\x00\x01", 2)},
        {"advanced flags", [](R& r) { r.SetU8(R::nAdvancedFlags, 0x1D); }, 116, QByteArray("\x1D", 1)},
        {"inverters on COM1", [](R& r) { r.SetMDICount(1, 3); }, 446, QByteArray("\x03", 1)},
        {"inverters on COM2", [](R& r) { r.SetMDICount(2, 4); }, 447, QByteArray("\x04", 1)},
    };
    for (const Row& row : rows) {
        R r;
        const QByteArray before = r.m_image;
        row.set(r);
        EXPECT_EQ(r.m_image.mid(row.offset, row.bytes.size()), row.bytes) << row.field;
        // Nothing else moved.
        QByteArray rest = r.m_image;
        // Puts the old bytes back into a copy. If that equals the image from before, the setter
        // touched nothing but its own bytes.
        rest.replace(row.offset, row.bytes.size(), before.mid(row.offset, row.bytes.size()));
        EXPECT_EQ(rest, before) << row.field;
    }
    // The regions of the record and the places of the link tables.
    EXPECT_EQ(R::LinkTableOffset(R::emLinkCom0), 120 + 152);
    EXPECT_EQ(R::LinkTableOffset(R::emLinkCom1), 120 + 176);
    EXPECT_EQ(R::LinkTableOffset(R::emLinkCom2), 448);
    EXPECT_EQ(R::LinkTableOffset(R::emLinkTcp0), 704);
    EXPECT_EQ(R::LinkTableOffset(R::emLinkTcp0 + 15), 704 + 15 * 24);
    // An index past the last table gives -1, so callers can tell it from a real offset.
    EXPECT_EQ(R::LinkTableOffset(R::emLinkTableCount), -1);
    // The last table is a 24-byte block at 704 + 360 = 1064 and ends at 1088, exactly the size of
    // the image. Another table would need a larger image and with it a new file version.
    EXPECT_EQ(R::LinkTableOffset(R::emLinkTcp0 + 15) + 24, int(R::nImageSize));
    // Output marks read back by row and column: Y0 is row 0 column 0, Y17 row 1 column 7.
    R r;
    r.SetU8(R::OutputRowOffset(0), 0x80);
    r.SetU8(R::OutputRowOffset(1), 0x01);
    // Columns count from the high bit: 0x80 is column 0 and 0x01 is column 7.
    EXPECT_TRUE(r.GetOutputMark(0, 0));
    EXPECT_TRUE(r.GetOutputMark(1, 7));
    EXPECT_FALSE(r.GetOutputMark(1, 0));
}

TEST(SysBlockRecord, FreshRecordAndModelDefaults)
{
    // A new record isn't all zeros: the watchdog, the power-loss time and byte 444 have values
    // before any model is applied.
    tagSysBlockInfo r;
    EXPECT_EQ(r.GetU16(tagSysBlockInfo::nWatchdog), 200);
    EXPECT_EQ(r.GetU16(tagSysBlockInfo::nConstScan), 0);
    EXPECT_EQ(r.GetU16(tagSysBlockInfo::nPowerLoss), 10);
    EXPECT_EQ(r.GetU8(444), 15);
    struct Case {
        int layout, filter;
        int mStart, mCount, cg2Start, filterTime;
    };
    // The columns are layout, filter mode, start and count of M group 1, start of C group 2, and
    // filter time. Filter mode 100 gives 8, the other two give 0.
    const Case cases[] = {{1, 100, 1280, 200, 0, 8}, {6, 100, 1280, 200, 0, 8}, {3, 103, 800, 200, 0, 0},
                          {2, 103, 500, 1500, 220, 0}, {5, 105, 0, 0, 200, 0}};
    for (const Case& c : cases) {
        // The same record goes through all the cases, so the defaults must overwrite those of the
        // layout before: the last case expects an M count of 0 right after one of 1500.
        r.ApplyModelDefaults(c.layout, c.filter);
        EXPECT_EQ(r.GetRetentionStart(tagSysBlockInfo::emAreaM, 0), c.mStart) << c.layout;
        EXPECT_EQ(r.GetRetentionCount(tagSysBlockInfo::emAreaM, 0), c.mCount) << c.layout;
        EXPECT_EQ(r.GetRetentionStart(tagSysBlockInfo::emAreaC, 1), c.cg2Start) << c.layout;
        EXPECT_EQ(r.GetFilterTime(7), c.filterTime) << c.layout;
    }
}

TEST(SysBlockRecord, FileAndDownloadImageRoundTripForEveryModel)
{
    for (const ModelLayout& m : kModels) {
        const tagSysBlockInfo r = FullRecord(m);
        const QByteArray file = FileBytes(r);
        tagSysBlockInfo back;
        ASSERT_TRUE(ReadBytes(file, back)) << m.model;
        EXPECT_TRUE(back == r) << m.model;
        EXPECT_FALSE(back.WasUpgraded());
        // Stronger than comparing records: a field the comparison overlooked would still show up
        // in the bytes.
        EXPECT_EQ(FileBytes(back), file) << m.model << ": write, read, write gives identical bytes";
        ASSERT_EQ(back.m_linkTables[tagSysBlockInfo::emLinkCom1].GetSize(), 2);
        // A blank row comes back as a null pointer and still counts in the size, so the rows
        // behind one keep their numbers.
        EXPECT_EQ(back.m_linkTables[tagSysBlockInfo::emLinkCom1].GetAt(1), nullptr);
        EXPECT_EQ(back.m_linkTables[tagSysBlockInfo::emLinkCom1].GetAt(0)->strComment, QStringLiteral("泵站 pump 1"));

        const QByteArray image = r.GetDownloadImage();
        QByteArray payload;
        ASSERT_TRUE(gorlen::UnwrapTable(5, file, payload));
        EXPECT_EQ(image, payload) << "one serialiser writes the file's payload and the download image";
        tagSysBlockInfo fromImage;
        // The image has no file wrapper around it; it is the bare payload and goes through its own
        // entry point.
        ASSERT_TRUE(fromImage.SetFromDownloadImage(image)) << m.model;
        EXPECT_TRUE(fromImage == r) << m.model;
        EXPECT_EQ(fromImage.GetDownloadImage(), image) << m.model;
    }
}

TEST(SysBlockRecord, DamagedAndTruncatedFilesAreRefused)
{
    const tagSysBlockInfo r = FullRecord(kModels[4]);
    const QByteArray file = FileBytes(r);
    tagSysBlockInfo other;
    // Gives the target a value of its own, and the copy below serves as the reference for all
    // refusals in this test.
    other.SetU8(0, 9);
    const tagSysBlockInfo untouched = other;
    // Every truncation of the file and of the download image.
    for (int cut = 0; cut < file.size(); cut += (cut < 40 ? 1 : 37)) {
        EXPECT_FALSE(ReadBytes(file.left(cut), other)) << cut;
        EXPECT_TRUE(other == untouched) << "a refused read leaves the record alone";
    }
    const QByteArray image = r.GetDownloadImage();
    for (int cut = 0; cut < image.size(); cut += 53)
        EXPECT_FALSE(other.SetFromDownloadImage(image.left(cut))) << cut;
    EXPECT_TRUE(other == untouched);

    // Bodies whose counts or kinds break the record's limits.
    auto body = [](const std::function<void(CArchive&)>& tail, int linkCount = 0) {
        QByteArray b;
        CArchive ar(&b);
        // Writes the second form by hand: version, image length, image, flags and one row count
        // per link table; the tail adds the rest. That form ends after the four objects, so the
        // base needs no motion slaves. Only the first table's count can be changed.
        ar << std::uint16_t(2) << quint32(tagSysBlockInfo::nImageSize);
        ar.Write(QByteArray(tagSysBlockInfo::nImageSize, 0).constData(), tagSysBlockInfo::nImageSize);
        ar << quint32(0);   // flags
        ar << std::uint16_t(linkCount);
        for (int i = 1; i < tagSysBlockInfo::emLinkTableCount; ++i)
            ar << std::uint16_t(0);
        tail(ar);
        ar.Flush();
        return b;
    };
    // The shortest valid ending: four zero counts, the first three for interrupt priorities,
    // modules and communication modules, and then four objects of length 0.
    auto good = [](CArchive& ar) {
        ar << std::uint16_t(0) << std::uint16_t(0) << std::uint16_t(0) << std::uint16_t(0);
        for (int i = 0; i < 4; ++i)
            ar << quint32(0);
    };
    struct Bad {
        const char* what;
        QByteArray bytes;
    };
    // Each tail writes zeros up to the field it is about and puts the bad value there. For slot 15
    // that is no priorities, then one module, then its slot number.
    const Bad bad[] = {
        {"link table over 128 rows", body(good, 129)},
        {"interrupt priorities over the cap", body([](CArchive& ar) { ar << std::uint16_t(257); })},
        {"module in slot 15", body([](CArchive& ar) { ar << std::uint16_t(0) << std::uint16_t(1) << std::uint16_t(15); })},
        {"communication module of no kind", body([](CArchive& ar) {
             ar << std::uint16_t(0) << std::uint16_t(0) << std::uint16_t(1) << std::uint16_t(0) << std::uint16_t(9);
         })},
        {"object larger than the cap", body([](CArchive& ar) {
             // Announces almost 2 GiB with no data behind it, so the length itself has to be
             // refused.
             ar << std::uint16_t(0) << std::uint16_t(0) << std::uint16_t(0) << std::uint16_t(0) << quint32(0x7FFFFFFF);
         })},
        {"bytes behind the record", body([&](CArchive& ar) { good(ar); ar << std::uint8_t(0); })},
    };
    // Without this check a mistake in the hand-written layout would make every case below pass for
    // the wrong reason.
    ASSERT_TRUE(ReadBytes(gorlen::WrapTable(5, body(good)), other)) << "the well-formed base of the cases reads";
    // The good read just replaced the record, so it is set back before it serves as the mark
    // again.
    other = untouched;
    for (const Bad& b : bad) {
        EXPECT_FALSE(ReadBytes(gorlen::WrapTable(5, b.bytes), other)) << b.what;
        EXPECT_TRUE(other == untouched) << b.what;
    }
    // A newer version and a wrong image size.
    QByteArray newer = FileBytes(r);
    QByteArray payload;
    ASSERT_TRUE(gorlen::UnwrapTable(5, newer, payload));
    payload[0] = char(tagSysBlockInfo::nFileVersion + 1);
    EXPECT_FALSE(ReadBytes(gorlen::WrapTable(5, payload), other));
    // Restores the version, so that the image size is the only thing wrong in the next read.
    payload[0] = char(tagSysBlockInfo::nFileVersion);
    // The length follows the 2-byte version. 1088 is 0x0440 and 1087 is 0x043F, so changing the
    // low byte is enough.
    payload[2] = char(tagSysBlockInfo::nImageSize - 1);   // low byte of the image length
    EXPECT_FALSE(ReadBytes(gorlen::WrapTable(5, payload), other));
}

TEST(SysBlockRecord, SecondFormReadsWithDefaultMotionSlaves)
{
    // The second form ends after the four objects; its motion slaves are the defaults.
    tagSysBlockInfo r = FullRecord(kModels[0]);
    QByteArray body = r.GetDownloadImage();
    const QByteArray motion = g_WriteMotionSlaves(r.m_motionSlaves);
    ASSERT_FALSE(motion.isEmpty());
    ASSERT_TRUE(body.endsWith(motion));
    // The current form ends with the motion slaves behind a 4-byte length, so both go. The sample
    // has no CANopen module, whose layout depends on the version, and so the version byte is all
    // that remains to change.
    body.chop(motion.size() + 4);
    body[0] = 2;
    tagSysBlockInfo back;
    ASSERT_TRUE(back.SetFromDownloadImage(body));
    EXPECT_TRUE(back.m_motionSlaves == MotionSlaveArray());
    // Brings the source to what the older form can express; all other content must have survived.
    r.m_motionSlaves = MotionSlaveArray();
    EXPECT_TRUE(back == r);
    // Damaged motion slaves refuse the whole block.
    QByteArray damaged = FullRecord(kModels[0]).GetDownloadImage();
    // The motion slaves are the last thing in the image, so counting back by their size gives
    // their first byte.
    damaged[damaged.size() - motion.size()] = 'X';   // the motion slaves' magic
    const tagSysBlockInfo untouched = back;
    EXPECT_FALSE(back.SetFromDownloadImage(damaged));
    EXPECT_TRUE(back == untouched);
}

TEST(SysBlockRecord, CanOpenModuleKeepsARecordOfAnyLength)
{
    // A CANopen module keeps its record whatever its length; the others their fixed blocks.
    tagSysBlockInfo r;
    CCommModal can;
    can.wId = 1;
    can.wKind = CCommModal::emCanOpen;
    can.body = QByteArray(5000, 'k');
    CCommModal profibus;
    profibus.wId = 2;
    profibus.body = QByteArray("\x01\x02\x03\x04", 4);
    // Three modules in a row: a CANopen record, a module of 4 fixed bytes and an empty CANopen
    // record. If one size were read wrongly, the modules behind it would come out wrong.
    r.m_commModals = {can, profibus, CCommModal{3, CCommModal::emCanOpen, {}}};
    tagSysBlockInfo back;
    ASSERT_TRUE(back.SetFromDownloadImage(r.GetDownloadImage()));
    EXPECT_TRUE(back == r);
    EXPECT_FALSE(back.WasUpgraded());

    // The third form kept 3128 fixed bytes for a CANopen module: read, and the module starts from
    // the defaults. A 3124-byte record behind its length fills those bytes exactly; the empty
    // module at the end gets its 3128 bytes in place of its length.
    r.m_commModals[0].body = QByteArray(3124, 'k');
    const QByteArray fourth = r.GetDownloadImage();
    // Finds the first module by id 1, kind 3 and length 0x0C34, which is 3124.
    const int first = fourth.indexOf(QByteArray("\x01\x00\x03\x00\x34\x0C\x00\x00", 8));
    ASSERT_GT(first, 0);
    // Skips id and kind (4 bytes), length and body (4 + 3124 = 3128) and the Profibus module (2 +
    // 2 + 4 = 8).
    const int third = first + 4 + 3128 + 8;   // behind the CANopen and the Profibus module
    ASSERT_EQ(fourth.mid(third, 8), QByteArray("\x03\x00\x03\x00\x00\x00\x00\x00", 8));
    // Keeps the third module's id and kind, puts 3128 zero bytes in place of its 4-byte length and
    // leaves all that follows as it was.
    QByteArray v3 = fourth.left(third + 4) + QByteArray(3128, '\0') + fourth.mid(third + 8);
    v3[0] = 3;
    tagSysBlockInfo upgraded;
    ASSERT_TRUE(upgraded.SetFromDownloadImage(v3));
    EXPECT_TRUE(upgraded.WasUpgraded());
    ASSERT_EQ(upgraded.m_commModals.size(), 3u);
    EXPECT_TRUE(upgraded.m_commModals[0].body.isEmpty());
    EXPECT_TRUE(upgraded.m_commModals[2].body.isEmpty());
    // The module between the two CANopen ones is unchanged, which shows that the reader skipped
    // exactly 3128 bytes for the first.
    EXPECT_EQ(upgraded.m_commModals[1], profibus);

    // A record longer than the cap refuses the block.
    QByteArray over = fourth;
    over[first + 6] = 0x20;   // 2 MiB + 3124
    tagSysBlockInfo refused;
    EXPECT_FALSE(refused.SetFromDownloadImage(over));
}

TEST(SysBlockRecord, FirstFormIsUpgradedOnReadingAndNotWrittenBack)
{
    // The first form: version 1, the image, four objects; flags kept in bytes of other blocks.
    QByteArray image(tagSysBlockInfo::nImageSize, 0);
    // In this form the bytes at 236 and 572 hold flags. Reading must move them into their own
    // fields and clear them in the image, as checked below; otherwise they would be saved twice.
    image[236] = 1;
    image[572] = 1;
    image[76] = char(0xC8);
    tagEtherCATMaster ecat;
    ecat.m_arrSlave.resize(1);
    ecat.m_arrSlave[0].m_strNodeName = QStringLiteral("Drive");
    // Builds a first-form payload with four objects, each behind its 4-byte length. The EtherCAT
    // part is a parameter so that one builder makes both the valid block and the refused one.
    auto firstForm = [&](const QByteArray& ecatPart) {
        QByteArray payload;
        CArchive ar(&payload);
        ar << std::uint16_t(1) << quint32(image.size());
        ar.Write(image.constData(), image.size());
        for (const QByteArray& b : {QByteArray("can"), QByteArray(), ecatPart, QByteArray()}) {
            ar << quint32(b.size());
            ar.Write(b.constData(), b.size());
        }
        ar.Flush();
        return payload;
    };
    const QByteArray payload = firstForm(ecat.Write());
    // An EtherCAT part that is not a configuration refuses the whole block.
    tagSysBlockInfo refused;
    EXPECT_FALSE(ReadBytes(gorlen::WrapTable(5, firstForm("ecat")), refused));
    QTemporaryDir dir;
    const QString path = dir.filePath("SysCfgInfo.SSC");
    const QByteArray file = gorlen::WrapTable(5, payload);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    CDataManageCenter dc;
    ASSERT_TRUE(dc.LoadAll({}, {}, path, {}));
    const tagSysBlockInfo& r = *dc.GetSysBlockInfoPtr();
    EXPECT_TRUE(r.WasUpgraded());
    EXPECT_EQ(r.m_nCom1ModbusLink, 1);
    EXPECT_EQ(r.m_nCom2ModbusLink, 0);
    EXPECT_EQ(r.m_nEthernetCfg, 1);
    EXPECT_EQ(r.GetU8(236), 0);
    EXPECT_EQ(r.GetU8(572), 0);
    EXPECT_EQ(r.GetU16(tagSysBlockInfo::nWatchdog), 200);
    EXPECT_EQ(r.m_canopen, QByteArray("can"));
    EXPECT_EQ(r.m_ethercat, ecat);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), file) << "reading never rewrites the file";
    f.close();
    // Saving is the step that brings the file to the current form. The record read back no longer
    // counts as upgraded, and the moved flag is still set.
    ASSERT_TRUE(dc.SaveAll(path));
    tagSysBlockInfo saved;
    ASSERT_TRUE(CDataManageCenter::ReadSysBlock(path, saved));
    EXPECT_FALSE(saved.WasUpgraded()) << "the save wrote the current form";
    EXPECT_EQ(saved.m_nEthernetCfg, 1);
}

TEST(SysBlockRecord, RefusedFileGivesModelDefaultsAndKeepsItsBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SysCfgInfo.SSC");
    // Cutting a valid file at 500 bytes ends it inside the image, so the reader has no complete
    // record to use.
    const QByteArray damaged = FileBytes(FullRecord(kModels[3])).left(500);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    CDataManageCenter dc;
    // Capabilities must be set before loading, because a refused block is replaced by the defaults
    // of this model. Layout 6 with filter mode 100 gives the 1280 and the 8 expected below.
    dc.SetCapability(QStringLiteral("SaveAreaMode"), 6);
    dc.SetCapability(QStringLiteral("FilterMode"), 100);
    EXPECT_FALSE(dc.LoadAll({}, {}, path, {}));
    EXPECT_TRUE(dc.GetSysBlockRefused());
    EXPECT_EQ(dc.GetSysBlockInfoPtr()->GetRetentionStart(tagSysBlockInfo::emAreaM, 0), 1280);
    EXPECT_EQ(dc.GetSysBlockInfoPtr()->GetFilterTime(0), 8);
    // The refused bytes are kept in a copy beside the file, with ".bad" added to its name, so a
    // later save over the original doesn't lose them.
    QFile bad(path + ".bad");
    ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
    EXPECT_EQ(bad.readAll(), damaged);
    // A file that is not there is no refusal.
    EXPECT_FALSE(dc.LoadAll({}, {}, dir.filePath("none.SSC"), {}));
    // Both loads return false, and this flag tells them apart. It has to be cleared by the second
    // load, or the refusal of the first file would be reported for one that doesn't exist.
    EXPECT_FALSE(dc.GetSysBlockRefused());
}
