/*
 * Exercises the path of a slave's configuration from EDS text to the stored record. Text built by
 * small helpers is parsed and turned into a tagSLAVEINFO, which the tests then edit, compare with
 * its EDS and match to a file in the catalogue. Slaves gathered in a CCommCanOpen are moved,
 * inserted and given registers, and the result is written and read back, also in earlier layouts.
 * Order matters: the node id must be set before the EDS is applied, and registers must be assigned
 * before the register check can pass. The tests share helpers but no state, and most are tables of
 * cases run through one loop.
 */
#include "extlib/fieldbus/canopenoldeds.h"
#include "extlib/fieldbus/canopenoldnet.h"
#include "extlib/fieldbus/canopenstore.h"
#include "platform/core/archive.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// An EDS of one device: identity, one receive PDO (1600h) and one transmit PDO (1A00h) with the
// given COB-ID texts, mapping entries and access types; extra text is appended.
QByteArray OldEds(const QByteArray& rxCob, const QByteArray& rxMap, const QByteArray& extra = {})
{
    // The value of 1600sub0 is counted from rxMap, so the declared number of objects matches the
    // entries passed in: three entries give "3". The sub0 section itself stands outside rxMap and
    // is not counted. The spellings rw, RW and Rw and the near misses rww and rwr are spread over
    // the sections on purpose, as the flag checks below depend on which section has which.
    return "[DeviceInfo]\nVendorName=Tessaly\nProductName=IO-8\n"
           "[FileInfo]\nDescription=eight channels\nModifiedBy=lab\n"
           "[1000]\nDefaultValue=0x191\n[1018sub1]\nDefaultValue=0x1234\n[1018sub2]\nDefaultValue=0x42\n"
           "[1400sub1]\nDefaultValue=" + rxCob + "\nAccessType=rw\n[1400sub2]\nDefaultValue=255\nAccessType=RW\n"
           "[1400sub3]\nAccessType=ro\n[1400sub5]\nDefaultValue=0\nAccessType=rww\n"
           "[1600]\n[1600sub0]\nDefaultValue=" + QByteArray::number(rxMap.count("[1600sub")) + "\nAccessType=Rw\n" + rxMap +
           "[1800sub1]\nDefaultValue=$NODEID+0x180\nAccessType=rwr\n[1800sub2]\nDefaultValue=254\n"
           "[1800sub5]\nDefaultValue=100\n"
           "[1A00]\n[1A00sub0]\nDefaultValue=1\n[1A00sub1]\nDefaultValue=0x60000108\n"
           "[1017]\nDefaultValue=0\nAccessType=rw\n[100C]\nDefaultValue=0\n" + extra;
}

// Numbers the sections from sub1 in argument order, so a "0" placed second becomes 1600sub2 and
// leaves a hole in the middle of the mapping.
QByteArray Entries(std::initializer_list<const char*> values)
{
    QByteArray out;
    int sub = 1;
    for (const char* v : values)
        out += "[1600sub" + QByteArray::number(sub++) + "]\nDefaultValue=" + v + "\n";
    return out;
}

// EXPECT rather than ASSERT, because an ASSERT of gtest can return only from a void function.
// After a parse error the caller still gets the object and goes on.
CEdsFile Parsed(const QByteArray& text)
{
    CEdsFile f;
    EXPECT_EQ(f.Parse(text), eds::ok);
    return f;
}

// The node id has to be in place before the fill, since the COB-IDs are computed from it: node 5
// with $NODEID+0x200 gives 0x205. The fill result is handed out only when a caller asks for it.
tagSLAVEINFO Filled(const CEdsFile& eds, std::uint8_t node, canopenold::tagFillResult* result = nullptr)
{
    tagSLAVEINFO s;
    s.byNodeId = node;
    const auto r = canopenold::FillSlaveFromEds(s, eds);
    if (result)
        *result = r;
    return s;
}

TEST(CanopenOldEds, CobIdMappingSizeAndWritabilityRules)
{
    // A case with error 0 expects the PDO to be filled, even if some objects were left out;
    // unsupported counts those. A predefined COB-ID of 1400h is 0x200 plus the node id, so node 9
    // gives 0x209, and the plain number 0x333 is not taken over. The low byte of an object is its
    // length in bits: 0x20 + 0x20 + 0x08 is 72, over the 64 a PDO can carry.
    const struct {
        const char* name;
        QByteArray rxCob;
        QByteArray rxMap;
        std::uint8_t node;
        std::uint32_t rxCobId;        // of the receive PDO
        std::vector<std::uint32_t> rxObjects;
        int error;
        int unsupported;
    } cases[] = {
        {"node id added", "$NODEID+0x200", Entries({"0x62000108"}), 5, 0x205, {0x62000108}, 0, 0},
        {"bit 31 dropped before the node", "$NODEID+0x80000300", Entries({"0x62000108"}), 5, 0x305, {0x62000108}, 0, 0},
        {"lower case and blanks", "$nodeid + 0x210", Entries({"0x62000108"}), 7, 0x217, {0x62000108}, 0, 0},
        {"0x0 is predefined", "0x0", Entries({"0x62000108"}), 5, 0x205, {0x62000108}, 0, 0},
        {"0x80000000 is predefined", "0x80000000", Entries({"0x62000108"}), 9, 0x209, {0x62000108}, 0, 0},
        {"a plain number is predefined", "0x333", Entries({"0x62000108"}), 9, 0x209, {0x62000108}, 0, 0},
        {"sizes 8, 16, 32 kept, 0 skipped", "0", Entries({"0x62000108", "0", "0x64110110", "0x64110220"}), 2, 0x202,
         {0x62000108, 0x64110110, 0x64110220}, 0, 0},
        {"1 and 24 bits left out", "0", Entries({"0x62000101", "0x64110110", "0x64110218"}), 2, 0x202, {0x64110110}, 0, 2},
        {"eight 8-bit objects fit", "0",
         Entries({"0x62000108", "0x62000208", "0x62000308", "0x62000408", "0x62000508", "0x62000608", "0x62000708",
                  "0x62000808"}),
         1, 0x201,
         {0x62000108, 0x62000208, 0x62000308, 0x62000408, 0x62000508, 0x62000608, 0x62000708, 0x62000808}, 0, 0},
        {"nine objects refused", "0",
         Entries({"0x62000108", "0x62000208", "0x62000308", "0x62000408", "0x62000508", "0x62000608", "0x62000708",
                  "0x62000808", "0x62000908"}),
         1, 0, {}, canopenold::kErrPdoFull, 0},
        {"over 64 bits refused", "0", Entries({"0x64110220", "0x64110320", "0x64110108"}), 1, 0, {},
         canopenold::kErrPdoFull, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CEdsFile eds = Parsed(OldEds(c.rxCob, c.rxMap));
        canopenold::tagFillResult r;
        const tagSLAVEINFO s = Filled(eds, c.node, &r);
        EXPECT_EQ(r.nError, c.error);
        EXPECT_EQ(int(r.unsupported.size()), c.unsupported);
        if (c.error) {
            // A refused PDO must leave no half-filled slave: apart from the node id set by the
            // caller it equals a new one, so identity and transmit PDO are missing as well.
            EXPECT_EQ(s, [&] {
                tagSLAVEINFO fresh;
                fresh.byNodeId = c.node;
                return fresh;
            }());
            continue;
        }
        // ASSERT, because the checks below index the first PDO and mean nothing if there is none.
        ASSERT_EQ(s.byRxCount, 1);
        EXPECT_EQ(s.rxPdo[0].dwCobId, c.rxCobId);
        // The COB-ID as the EDS gives it is kept beside the one in use, so that a later edit can
        // be undone from it.
        EXPECT_EQ(s.dwRxCobIdEds[0], c.rxCobId);
        // Compares just the used part of the fixed array. Skipped and left-out objects close up,
        // so with 0 as the second of four entries three objects remain in a row.
        EXPECT_EQ(std::vector<std::uint32_t>(s.rxPdo[0].dwObject.begin(), s.rxPdo[0].dwObject.begin() + s.rxPdo[0].byObjectCount),
                  c.rxObjects);
        // The transmit side and the flags are the same in every case.
        ASSERT_EQ(s.byTxCount, 1);
        EXPECT_EQ(s.txPdo[0].dwCobId, 0x180u + c.node);
        EXPECT_EQ(s.txPdo[0].byTransType, 254);
        EXPECT_EQ(s.txPdo[0].wEventTimer, 100);
        EXPECT_EQ(s.rxPdo[0].byTransType, 255);
        EXPECT_EQ(s.rxPdo[0].wCommIndex, 0x1400);
        EXPECT_EQ(s.rxPdo[0].byDirection, 1);
        EXPECT_EQ(s.rxPdo[0].byMarker, 127);
        // rw, RW, Rw count; ro, rww, rwr do not.
        EXPECT_EQ(s.dwTxFlags, (1u << 20) | (1u << 24));   // 1400h sub 1, sub 2
        // The writability bits of the receive PDO 1400h are expected in dwTxFlags, and those of
        // 1800h in dwRxFlags. The low 20 bits of dwRxFlags serve the change flags of receive PDOs,
        // tested further down.
        EXPECT_EQ(s.dwRxFlags, 0u);                          // 1800h sub 1 is "rwr"
        EXPECT_EQ(s.byEventTimerRw, 0);
        EXPECT_EQ(s.byMappingRw, 1);
        EXPECT_EQ(s.byErrorControl, 4);
        EXPECT_EQ(s.dwVendorId, 0x1234u);
        EXPECT_EQ(s.dwProductCode, 0x42u);
        EXPECT_EQ(s.dwDeviceType, 0x191u);
    }
    // The left-out objects are named by their section and length.
    canopenold::tagFillResult r;
    // Both objects are left out here: 0x01 is 1 bit and 0x18 is 24 bits. The second is reported as
    // 1600sub2 with length 0x18.
    Filled(Parsed(OldEds("0", Entries({"0x62000101", "0x64110218"}))), 1, &r);
    ASSERT_EQ(r.unsupported.size(), 2u);
    EXPECT_EQ(r.unsupported[1], std::make_pair(QStringLiteral("1600sub2"), 0x18));
}

TEST(CanopenOldEds, PdosArePackedAndOtherIndexesHaveNoCobId)
{
    // No 1600h but 1601h: one receive entry on 1401h with its predefined COB-ID.
    const CEdsFile eds = Parsed("[1601]\n[1601sub0]\nDefaultValue=1\n[1601sub1]\nDefaultValue=0x62000108\n"
                                "[1801sub1]\nDefaultValue=$NODEID+0x280\n");
    // The entry is packed to position 0 while wCommIndex still says 1401h, so the position in the
    // array must not be taken for the PDO number. No 1401sub1 exists, hence the predefined 0x300 +
    // 3. Section 1801sub1 alone makes no transmit PDO, as there is no 1A01 mapping.
    const tagSLAVEINFO s = Filled(eds, 3);
    ASSERT_EQ(s.byRxCount, 1);
    EXPECT_EQ(s.rxPdo[0].wCommIndex, 0x1401);
    EXPECT_EQ(s.rxPdo[0].dwCobId, 0x303u);
    EXPECT_EQ(s.byTxCount, 0);
    // A mapping index is accepted as well as a communication index: 1A01h leads to the text of
    // 1801sub1, 0x280 + 3. For 1803h, which the EDS lacks, the predefined 0x480 + 3 is returned.
    EXPECT_EQ(canopenold::EdsCobId(3, 0x1A01, eds), 0x283u);
    EXPECT_EQ(canopenold::EdsCobId(3, 0x1803, eds), 0x483u);
    EXPECT_FALSE(canopenold::EdsCobId(3, 0x1000, eds));
    // 1404h would be a fifth receive PDO, for which there is no predefined COB-ID to fall back on.
    EXPECT_FALSE(canopenold::EdsCobId(3, 0x1404, eds));
}

TEST(CanopenOldEds, ChangeFlagsFollowTheEdsAndBitZeroStays)
{
    const CEdsFile eds = Parsed(OldEds("0", Entries({"0x62000108", "0x62000208"})));
    tagSLAVEINFO s = Filled(eds, 4);
    canopenold::UpdateChangeFlags(s, eds);
    // The mask keeps the low 20 bits, the change flags, and drops the writability bits from bit 20
    // up.
    EXPECT_EQ(s.dwRxFlags & 0xFFFFF, 0u);
    EXPECT_EQ(s.byRxInUse, 1);
    // One position still matching the EDS counts as the default mapping.
    s.rxPdo[0].dwObject[1] = 0x62000308;
    canopenold::UpdateChangeFlags(s, eds);
    EXPECT_EQ(s.dwRxFlags & 1, 0u);
    // One object against the two of the EDS is no longer the default mapping although the first
    // still matches, so bit 0 is set; bit 8 marks the COB-ID of the first PDO.
    s.rxPdo[0].byObjectCount = 1;
    s.rxPdo[0].dwCobId = 0x333;
    canopenold::UpdateChangeFlags(s, eds);
    EXPECT_EQ(s.dwRxFlags & 0xFFFFF, 1u | 1u << 8);
    // Back to the default: the COB-ID bit clears, bit 0 stays.
    s.rxPdo[0].byObjectCount = 2;
    // The second object is still 0x62000308, but with the count back at 2 the first position
    // matches again. The mapping thus counts as default, and bit 0 stays set from the earlier
    // call.
    s.rxPdo[0].dwCobId = s.dwRxCobIdEds[0];
    canopenold::UpdateChangeFlags(s, eds);
    EXPECT_EQ(s.dwRxFlags & 0xFFFFF, 1u);
    // An empty PDO whose EDS maps nothing is the default; its differences are not flagged.
    tagSLAVEPDO empty;
    empty.wCommIndex = 0x1402;
    EXPECT_TRUE(canopenold::IsDefaultMapping(empty, eds));

    // Moving from node 4 to 9 carries the COB-IDs of both directions along: 0x204 becomes 0x209
    // and 0x184 becomes 0x189.
    canopenold::ChangeNodeId(s, 9);
    EXPECT_EQ(s.rxPdo[0].dwCobId, 0x209u);
    EXPECT_EQ(s.txPdo[0].dwCobId, 0x189u);
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // The file is closed when f goes out of scope, so the bytes are written out before a catalogue
    // reads the folder. A failed ASSERT leaves just this helper, not the calling test.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A slave keeps the very file it was made from: its name and folder, while the file still
// describes its identity. Another file of its name or of its identity never stands in for it; a
// record of the first form, which names no file, takes the first file of its identity.
TEST(CanopenOldEds, ASlaveKeepsTheFileItWasMadeFrom)
{
    QTemporaryDir user, shipped;
    const QByteArray io = OldEds("$NODEID+0x200", Entries({"0x62000108"}));
    // Differs from io in the product code alone, which is enough to make it another device. The
    // product name stays the same.
    QByteArray other = io;
    other.replace("DefaultValue=0x42", "DefaultValue=0x43");
    WriteFile(shipped.filePath("b.EDS"), io);
    WriteFile(shipped.filePath("A.eds"), other);
    WriteFile(shipped.filePath("c.eds"), io);   // same identity as b: b comes first
    WriteFile(user.filePath("b.eds"), other);   // a user's file of b's name, another device
    WriteFile(user.filePath("twin.eds"), io);   // and one of b's device
    // The order of the list is the search order: the user's folder becomes folder 0 and the
    // shipped one folder 1.
    const COldEdsCatalogue cat(QStringList{user.path(), shipped.path()});
    // Every file is listed, in search order, each with its folder.
    QStringList listed;
    for (const auto& e : cat.Entries())
        listed << QStringLiteral("%1:%2").arg(e.nFolder).arg(e.strName);
    EXPECT_EQ(listed, (QStringList{"0:b.eds", "0:twin.eds", "1:A.eds", "1:b.EDS", "1:c.eds"}));
    // The user's b.eds and the shipped b.EDS count as one name, since case is ignored; twin.eds
    // occurs once.
    EXPECT_TRUE(cat.NameRepeats(cat.Entries()[0]));
    EXPECT_FALSE(cat.NameRepeats(cat.Entries()[1]));
    // A full path picks out that one file, while a bare name gives the first match in search
    // order, whatever its case.
    EXPECT_EQ(cat.FindFile(shipped.filePath("b.EDS")), &cat.Entries()[3]);
    EXPECT_EQ(cat.FindFile(QStringLiteral("B.eds")), &cat.Entries()[0]);
    EXPECT_EQ(canopenold::FindEdsByProductName("IO-8", cat)->strName, "b.eds");

    const tagSLAVEINFO device = Filled(Parsed(io), 2);
    // The folder stored in a slave is one more than the catalogue's nFolder, which leaves 0 for
    // "not recorded": 2 means folder 1. With 0 and a name, the user's b.eds is passed over because
    // its product code is 0x43, and the shipped b.EDS is found. With no name, the first file of
    // the identity wins, twin.eds in folder 0.
    const struct {
        const char* name;
        const char* file;
        std::uint8_t folder;
        const char* found;   // folder:name, or empty for none
    } cases[] = {
        {"its own file in its own folder", "b.EDS", 2, "1:b.EDS"},
        {"its own file, the name in another case", "B.eds", 2, "1:b.EDS"},
        {"a file of its name and device in another folder", "twin.eds", 2, ""},
        {"the user's file of its name describes another device", "b.eds", 1, ""},
        {"the file is gone: no twin stands in", "gone.eds", 2, ""},
        {"a record of the second form names the file only", "b.eds", 0, "1:b.EDS"},
        {"a record of the first form names none", "", 0, "0:twin.eds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tagSLAVEINFO s = device;
        s.strEdsFile = QString::fromLatin1(c.file);
        s.byEdsFolder = c.folder;
        const auto* e = canopenold::FindSlaveEds(s, cat);
        // A null result becomes an empty string, so the "none" cases compare like the others.
        EXPECT_EQ(e ? QStringLiteral("%1:%2").arg(e->nFolder).arg(e->strName) : QString(), QString::fromLatin1(c.found));
    }
    tagSLAVEINFO unknown = device;
    unknown.dwProductCode = 0x99;
    EXPECT_FALSE(canopenold::FindSlaveEds(unknown, cat));

    // Read again by path; a file of a folder the catalogue does not search joins it as the last.
    COldEdsCatalogue edited = cat;
    QTemporaryDir elsewhere;
    WriteFile(elsewhere.filePath("d.eds"), other);
    EXPECT_TRUE(edited.Put(elsewhere.filePath("d.eds")));
    // A file that is not there is refused and adds no entry, as the count of six confirms.
    EXPECT_FALSE(edited.Put(elsewhere.filePath("missing.eds")));
    ASSERT_EQ(edited.Entries().size(), 6u);
    EXPECT_EQ(edited.Entries().back().nFolder, 2);
    EXPECT_EQ(edited.Folders().size(), 3);
    edited.Remove(shipped.filePath("b.EDS"));
    ASSERT_EQ(edited.Entries().size(), 5u);
    // The bare name still finds the user's b.eds, but the full path of the removed file must not
    // fall back to it.
    EXPECT_EQ(edited.FindFile(QStringLiteral("b.eds")), &edited.Entries()[0]);
    EXPECT_FALSE(edited.FindFile(shipped.filePath("b.EDS")));
}

// Node ids of the list, in list order.
std::vector<int> Ids(const CCommCanOpen& r)
{
    std::vector<int> out;
    for (const tagSLAVEINFO& s : r.slaveList)
        out.push_back(s.byNodeId);
    return out;
}

// Gives each slave one receive PDO at 0x200 plus its id, in use and as EDS value alike, so a test
// can see whether the COB-ID followed a change of node id. Slaves are appended in the order given;
// nothing is sorted here.
CCommCanOpen WithNodes(std::initializer_list<int> ids)
{
    CCommCanOpen r;
    for (int id : ids) {
        tagSLAVEINFO s;
        s.byNodeId = std::uint8_t(id);
        s.byRxCount = 1;
        s.rxPdo[0].dwCobId = 0x200u + id;
        s.dwRxCobIdEds[0] = 0x200u + id;
        r.slaveList.push_back(s);
    }
    return r;
}

TEST(CanopenOldNet, UpDownInsertAndRemove)
{
    // The expected id is the nearest free one in the direction asked, or 0 if there is none or the
    // slave is unknown. From {1, 3, 4}, moving 4 up skips the taken 3 and gives 2; from {1, 2, 3,
    // 7}, moving 1 down gives 4. Ids end at 31, and the list stays sorted by id.
    const struct {
        const char* name;
        std::vector<int> ids;
        bool up;
        int node;
        int moved;
        std::vector<int> after;
    } cases[] = {
        {"up over a gap", {1, 3, 4}, true, 4, 2, {1, 2, 3}},
        {"up with no gap", {1, 2}, true, 2, 0, {1, 2}},
        {"up to a new head", {3, 5}, true, 3, 2, {2, 5}},
        {"down over a block", {1, 2, 3, 7}, false, 1, 4, {2, 3, 4, 7}},
        {"down at 31", {5, 31}, false, 31, 0, {5, 31}},
        {"down to a new tail", {5, 30}, false, 30, 31, {5, 31}},
        {"no such slave", {1, 2}, true, 9, 0, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCommCanOpen r;
        // Built one at a time because WithNodes takes an initializer_list, which cannot be made
        // from a vector at run time.
        for (int id : c.ids)
            r.slaveList.push_back(WithNodes({id}).slaveList[0]);
        EXPECT_EQ(c.up ? canopenold::MoveSlaveUp(r, c.node) : canopenold::MoveSlaveDown(r, c.node), c.moved);
        EXPECT_EQ(Ids(r), c.after);
        if (c.moved) {   // the COB-IDs follow the node id
            EXPECT_EQ(r.FindSlave(unsigned(c.moved))->rxPdo[0].dwCobId, 0x200u + c.moved);
        }
    }

    CCommCanOpen r = WithNodes({1, 2, 4});
    // Insertion takes the lowest free id, here the gap at 3, and then 5 once 1 to 4 are taken. The
    // slave goes to its sorted place, not to the end.
    ASSERT_EQ(canopenold::InsertSlave(r, tagSLAVEINFO{}), 3);
    EXPECT_EQ(Ids(r), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(r.slaveList[2].byNodeIdCopy, 3);
    ASSERT_EQ(canopenold::InsertSlave(r, tagSLAVEINFO{}), 5);
    EXPECT_EQ(Ids(r), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(canopenold::RemoveSlave(r, 3), 2);
    EXPECT_EQ(canopenold::RemoveSlave(r, 1), 1);
    // Node 9 does not exist; the list checked next shows that nothing was removed for it.
    EXPECT_EQ(canopenold::RemoveSlave(r, 9), 5);
    EXPECT_EQ(Ids(r), (std::vector<int>{2, 4, 5}));

    CCommCanOpen full;
    for (int id = 1; id <= 31; ++id)
        full.slaveList.push_back(WithNodes({id}).slaveList[0]);
    // With ids 1 to 31 taken there is none left: 0 is returned and the list does not grow.
    EXPECT_EQ(canopenold::InsertSlave(full, tagSLAVEINFO{}), 0);
    EXPECT_EQ(full.slaveList.size(), 31u);

    // Numbers run over the slaves with bit 0 of byErrorControl set, in list order and regardless
    // of node id: nodes 2 and 5 get 1 and 2. Node 3 has other bits and keeps its 7. The pass also
    // fills byNodeIdCopy, which WithNodes leaves alone.
    CCommCanOpen hb = WithNodes({2, 3, 5});
    hb.slaveList[0].byErrorControl = 1;
    hb.slaveList[1].byErrorControl = 2 | 4;
    hb.slaveList[1].byHeartbeatIndex = 7;
    hb.slaveList[2].byErrorControl = 1 | 8;
    canopenold::NumberHeartbeatSlaves(hb);
    EXPECT_EQ(hb.slaveList[0].byHeartbeatIndex, 1);
    EXPECT_EQ(hb.slaveList[1].byHeartbeatIndex, 7);
    EXPECT_EQ(hb.slaveList[2].byHeartbeatIndex, 2);
    EXPECT_EQ(hb.slaveList[2].byNodeIdCopy, 5);
}

// Two slaves, each with one transmit PDO (8, 32 bits) and one receive PDO (16, 16 bits).
CCommCanOpen Mapped()
{
    CCommCanOpen r = WithNodes({1, 2});
    for (tagSLAVEINFO& s : r.slaveList) {
        s.byTxCount = 1;
        s.txPdo[0].byObjectCount = 2;
        s.txPdo[0].dwObject[0] = 0x60000108;
        s.txPdo[0].dwObject[1] = 0x64010220;
        s.rxPdo[0].byObjectCount = 2;
        s.rxPdo[0].dwObject[0] = 0x62000110;
        s.rxPdo[0].dwObject[1] = 0x62000210;
    }
    // The two starts lie far enough apart that the sides cannot meet: sending needs six registers
    // from 300, receiving four from 400.
    r.tx.wStartRegister = 300;
    r.rx.wStartRegister = 400;
    return r;
}

TEST(CanopenOldNet, RegistersAreAssignedAndChecked)
{
    CCommCanOpen r = Mapped();
    // Tells the assignment which D registers it may use; here the whole range D0 to D7999.
    const auto all = [](int n) { return n >= 0 && n < 8000; };
    // The second argument keeps the registers the slots already hold instead of handing out new
    // ones. Nothing has been assigned yet, so the slots stay empty without an out-of-range report.
    auto res = canopenold::AssignRegisterAddresses(r, true, all);
    EXPECT_FALSE(res.bOutOfRange);
    // Kept registers of new slots are none: the check names the first send row.
    EXPECT_EQ(canopenold::CheckRegisterAddresses(r), 1);

    res = canopenold::AssignRegisterAddresses(r, false, all);
    EXPECT_EQ(r.tx.wObjectCount, 4);
    EXPECT_EQ(r.rx.wObjectCount, 4);
    // 32-bit objects take two registers.
    EXPECT_EQ((std::vector<int>(r.tx.wRegister.begin(), r.tx.wRegister.begin() + 4)), (std::vector<int>{300, 301, 303, 304}));
    // An 8-bit object takes a whole register although its size is 1 byte: 300, then 301 and 302
    // for the 32-bit one, then 303, then 304 and 305.
    EXPECT_EQ((std::vector<int>(r.tx.bySize.begin(), r.tx.bySize.begin() + 4)), (std::vector<int>{1, 4, 1, 4}));
    EXPECT_EQ((std::vector<int>(r.rx.wRegister.begin(), r.rx.wRegister.begin() + 4)), (std::vector<int>{400, 401, 402, 403}));
    // The registers are written to the PDOs as well as to the flat table, and the two must agree.
    EXPECT_EQ(r.slaveList[1].txPdo[0].wRegister[1], 304);
    EXPECT_EQ(r.slaveList[1].txPdo[0].bySize[1], 4);
    EXPECT_EQ(canopenold::CheckRegisterAddresses(r), 0);

    // Rows count from 1, the four send entries first and the receive entries behind them: receive
    // entry 2 is row 4 + 2 + 1 = 7. When two entries clash, the later row is named: 302 is the
    // second register of the object at 301, so row 3 is reported.
    const struct {
        const char* name;
        void (*change)(CCommCanOpen&);
        int row;
    } cases[] = {
        {"a receive entry without a register names row S+i+1", [](CCommCanOpen& c) { c.rx.wRegister[2] = 0xFFFF; }, 7},
        {"a send entry without a register", [](CCommCanOpen& c) { c.tx.wRegister[3] = 0xFFFF; }, 4},
        {"the second register of a 32-bit object", [](CCommCanOpen& c) { c.tx.wRegister[2] = 302; }, 3},
        {"a receive register on a send one", [](CCommCanOpen& c) { c.rx.wRegister[1] = 304; }, 6},
        {"the second register of the last send object", [](CCommCanOpen& c) { c.rx.wRegister[3] = 305; }, 8},
        {"a free register", [](CCommCanOpen& c) { c.rx.wRegister[3] = 306; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from the valid assignment, so one case's fault cannot show up in the next.
        CCommCanOpen b = r;
        c.change(b);
        EXPECT_EQ(canopenold::CheckRegisterAddresses(b), c.row);
    }

    // Beyond the D range: from that object on the slots keep what they held.
    CCommCanOpen edge = Mapped();
    edge.tx.wStartRegister = 7996;
    res = canopenold::AssignRegisterAddresses(edge, false, all);
    EXPECT_TRUE(res.bOutOfRange);
    // The last object that fits ends at the edge: 7996, then 7997 and 7998, then 7999. The stop
    // also holds for the receive side, although its registers from 400 would be free.
    EXPECT_EQ(edge.tx.wRegister[0], 7996);
    EXPECT_EQ(edge.tx.wRegister[1], 7997);
    EXPECT_EQ(edge.tx.wRegister[2], 7999);
    EXPECT_EQ(edge.tx.wRegister[3], 0xFFFF);   // its second register would be D8000
    EXPECT_EQ(edge.rx.wRegister[0], 0xFFFF);   // nothing is asked or assigned after that
    EXPECT_EQ(edge.rx.wObjectCount, 4);

    // More than 512 objects on a side change nothing.
    CCommCanOpen big;
    for (int id = 1; id <= 31; ++id) {
        tagSLAVEINFO s;
        s.byNodeId = std::uint8_t(id);
        s.byRxCount = 3;
        // Eight objects of 8 bits fill a PDO to exactly 64 bits, so each PDO is valid by itself.
        // Together 31 * 3 * 8 makes 744 objects, and it is the table limit that refuses them.
        for (int e = 0; e < 3; ++e) {
            s.rxPdo[e].byObjectCount = 8;
            s.rxPdo[e].dwObject.fill(0x62000108);
        }
        big.slaveList.push_back(s);
    }
    const CCommCanOpen before = big;
    EXPECT_TRUE(canopenold::AssignRegisterAddresses(big, false, all).bTableFull);
    EXPECT_EQ(big, before);
}

TEST(CanopenOldStore, RecordRoundTripsAndTheEarlierPortFormIsUpgraded)
{
    // The port values differ from the defaults seen further down, so a field lost in the record
    // would show. The heartbeat of 70000 does not fit 16 bits and would expose a narrower field.
    tagCanopenPart part;
    part.byPortProtocol = 2;
    part.byPortStation = 63;
    part.byPortBaud = 8;
    part.dwPortHeartbeat = 70000;
    part.older = Mapped();
    canopenold::AssignRegisterAddresses(part.older, false, [](int) { return true; });
    part.older.wSyncCobId = 0x81;
    part.older.slaveList[0].strEdsFile = QStringLiteral("sample.eds");
    part.older.slaveList[0].byEdsFolder = 2;
    tagCanopenPart back;
    ASSERT_TRUE(back.Read(part.Write()));
    EXPECT_TRUE(back == part);

    // The port record of version 1 held the protocol and the flag; the network record stays.
    QByteArray v1;
    {
        CArchive ar(&v1);
        // The network record is written in its current form; just the port record around it is
        // old. It has a length of 2, followed by the protocol and the flag as one byte each.
        const QByteArray net = canopen::WriteNetwork(CanopenData{});
        ar << std::uint32_t(0x4E414351) << std::uint16_t(1) << std::uint16_t(2) << canopen::kTagPort << std::uint16_t(1)
           << std::uint32_t(2) << std::uint8_t(1) << std::uint8_t(1) << canopen::kTagNetwork << std::uint16_t(1)
           << std::uint32_t(net.size());
        ar.Write(net.constData(), net.size());
        ar.Flush();
    }
    tagCanopenPart up;
    ASSERT_TRUE(up.Read(v1));
    EXPECT_EQ(up.byPortProtocol, 1);
    EXPECT_EQ(up.byPortConfigured, 1);
    // Station and baud are not in the old record, so they must come out as the defaults 1 and 6
    // rather than be left unset.
    EXPECT_EQ(up.byPortStation, 1);
    EXPECT_EQ(up.byPortBaud, 6);
    EXPECT_EQ(up.older, CCommCanOpen{});

    // Records of the earlier forms: the slaves without the folder of their file (2), and without
    // its name as well (1). Each is the current form without those bytes at each slave's end.
    {
        const auto earlier = [](const CCommCanOpen& r, qsizetype cut) {
            const QByteArray current = canopenold::WriteRecord(r);
            CCommCanOpen none = r;
            none.slaveList.clear();
            // Gets the size of one slave as the difference between the record with and without
            // slaves, divided by their number. This holds only if the slaves take equal space, so
            // their file names must have the same length. Other fields are the same in both
            // records and cancel out.
            const qsizetype slaveBytes = (current.size() - canopenold::WriteRecord(none).size()) / qsizetype(r.slaveList.size());
            constexpr qsizetype kHead = 20;
            QByteArray out = current.left(kHead);
            for (qsizetype k = 0; k < qsizetype(r.slaveList.size()); ++k)
                out += current.mid(kHead + k * slaveBytes, slaveBytes - cut);
            // Everything behind the slaves is taken over unchanged, as the older forms differ just
            // in the slave's tail.
            return out + current.mid(kHead + qsizetype(r.slaveList.size()) * slaveBytes);
        };
        CCommCanOpen named = part.older;
        for (tagSLAVEINFO& sl : named.slaveList) {
            sl.strEdsFile = QStringLiteral("sample.eds");   // slaves of one size
            // The second form cannot hold a folder, so the expected value is set to 0, "not
            // recorded"; otherwise the comparison would fail.
            sl.byEdsFolder = 0;
        }
        CCommCanOpen read;
        ASSERT_TRUE(canopenold::ReadRecord(earlier(named, 1), 2, read));
        EXPECT_EQ(read, named);
        CCommCanOpen unnamed = named;
        for (tagSLAVEINFO& sl : unnamed.slaveList)
            sl.strEdsFile.clear();
        constexpr qsizetype kEmptyName = 4;
        // An empty name still takes four bytes, and the folder one more, so five are cut from each
        // slave. The target still holds the slaves of the previous read, which must be replaced,
        // not added to.
        ASSERT_TRUE(canopenold::ReadRecord(earlier(unnamed, kEmptyName + 1), 1, read));
        EXPECT_EQ(read, unnamed);
    }

    const QByteArray rec = canopenold::WriteRecord(part.older);
    QByteArray badNode = rec;
    badNode[72] = char(32);   // the first slave's node id: behind the header, the count and 52 bytes
    const struct {
        const char* name;
        QByteArray bytes;
        std::uint16_t version;
    } bad[] = {
        {"cut short", rec.left(rec.size() - 1), canopenold::kRecordVersion},
        {"a byte behind it", rec + 'x', canopenold::kRecordVersion},
        {"a newer version", rec, canopenold::kRecordVersion + 1},
        {"a folder beyond the search order", [&] {
             QByteArray b = rec;
             // The file name is stored as two bytes per character, 20 bytes for "sample.eds", and
             // the folder byte follows directly. The length is passed explicitly because the
             // literal contains zero bytes. The first match belongs to the first slave.
             const qsizetype at = b.indexOf(QByteArray("s\0a\0m\0p\0l\0e\0.\0e\0d\0s\0", 20)) + 20;
             b[at] = char(canopenold::kMaxEdsFolders + 1);
             return b;
         }(), canopenold::kRecordVersion},
        {"32 slaves", [] {
             QByteArray b = canopenold::WriteRecord(CCommCanOpen{});
             b[19] = char(32);
             return b;
         }(), canopenold::kRecordVersion},
        {"node id 32", badNode, canopenold::kRecordVersion},
    };
    // Guards the fixed offsets used above: if the layout shifts, these fail first, instead of the
    // bad records being refused for some other reason.
    ASSERT_EQ(std::uint8_t(rec[19]), 2);
    ASSERT_EQ(std::uint8_t(rec[72]), 1);
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        // Starts from a list that is not empty, so the comparison proves that a refused record
        // leaves the target as it was, with no partial read.
        CCommCanOpen kept = WithNodes({7});
        const CCommCanOpen before = kept;
        EXPECT_FALSE(canopenold::ReadRecord(c.bytes, c.version, kept));
        EXPECT_EQ(kept, before);
    }
}

}  // namespace
