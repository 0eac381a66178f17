/*
 * Checks the in-memory ladder program: its file form, grid lookups, networks and junctions,
 * element texts, searching and layout. Most tests fill a CLDData through Put or BuildSample and
 * then query it, or serialize it and read the bytes into a second object. The byte-level tests
 * depend on the exact field order of the file, so a change of format means changing their offsets
 * as well. The networks and junction tests rely on the vertical line that joins rows 1 and 2 of
 * the sample.
 */
#include "extlib/gorlen/ldcheckresult.h"
#include "extlib/gorlen/lddata.h"
#include "platform/core/archive.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Places one element on the grid. The map receives only the element, so row and column are filled
// in before it is stored. The type must be one that CreateCorrespondElem knows, because the result
// is used unchecked. The returned pointer refers to the stored element, which lets callers set
// further fields afterwards.
LDElemPtr Put(CLDData& d, int type, std::uint32_t row, std::uint32_t col, const QString& text = {}, int width = 1)
{
    LDElemPtr e = CLDData::CreateCorrespondElem(type);
    e->m_nRow = row;
    e->m_nCol = col;
    e->m_nWidth = std::uint16_t(width);
    e->m_strText = text;
    e->m_pOwner = &d;
    d.m_mapElems.Put(e);
    return e;
}

// LD X0 / OR X1 in parallel, a function block of three rows, a three-line block comment.
void BuildSample(CLDData& d)
{
    Put(d, CLDElement::emBlockComment, 0, 0, QStringLiteral("first line\r\nsecond\r\nthird"), CLDData::nMaxCol + 1)
        ->m_nHeight = 3;
    Put(d, CLDElement::emOpenContact, 1, 0, QStringLiteral("X0"));
    // This flag and the line element in row 2 together join the rows at column 1, which puts X1 in
    // parallel with X0.
    Put(d, CLDElement::emCoil, 1, 1, QStringLiteral("Y0"))->m_bVLine = 1;
    Put(d, CLDElement::emOpenContact, 2, 0, QStringLiteral("X1"));
    Put(d, CLDElement::emVLine, 2, 1);
    auto fb = Put(d, CLDElement::emAppInstruction, 4, 1, QStringLiteral("PID D0 D10 D20 D30"), 5);
    fb->m_bFuncBlock = 1;
    fb->m_arrFbPins = {0, 0, 2, 1};
    // One name for each entry of m_arrFbPins, in the same order.
    fb->m_arrFbPinNames = {QStringLiteral("SV"), QStringLiteral("PV"), QStringLiteral("PAR"), QStringLiteral("MV")};
    // Must follow the pin arrays, as the size is worked out from them; these four pins give the
    // three rows that the tests expect.
    fb->UpdateFbSize();
    Put(d, CLDElement::emOpenContact, 4, 0, QStringLiteral("M0"));
}

}  // namespace

TEST(LDModel, SaveAndOpenKeepTheElementMapAndWriteTheHeader)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MAIN.LD"));
    CLDData d;
    BuildSample(d);
    d.m_lvtList = QByteArrayLiteral("lvt-bytes");
    ASSERT_TRUE(d.SaveFile(path));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_GE(bytes.size(), CLDData::nHeaderSize);
    // The bytes are spelled out so that a change in the header shows up even if saving and opening
    // still agree with each other. The length is 2 + 6 + 2 + 1 + 16 = 27. The parts with zero
    // bytes go through fromHex because a plain literal would end at the zero.
    const QByteArray expected = QByteArray::fromHex("0600") + "PGPROJ" + QByteArray::fromHex("6400") + char(CLDData::nLadderKind)
                                + QByteArray(16, char(0xFF));
    EXPECT_EQ(bytes.left(27), expected);

    CLDData back;
    ASSERT_TRUE(back.OpenFile(path));
    EXPECT_EQ(back.Snapshot(), d.Snapshot());
    EXPECT_EQ(back.m_lvtList, QByteArrayLiteral("lvt-bytes"));
    LDElemPtr comment;
    ASSERT_TRUE(back.GetElemByCoor(0, 0, comment));
    EXPECT_EQ(comment->m_nHeight, 3);
    LDElemPtr fb;
    ASSERT_TRUE(back.GetElemByCoor(4, 1, fb));
    EXPECT_TRUE(fb->m_bFuncBlock);
    EXPECT_EQ(fb->m_nHeight, 3);
    EXPECT_EQ(fb->m_arrFbPinNames.size(), 4);
    EXPECT_TRUE(back.HasVLine(1, 1));
    EXPECT_TRUE(back.HasVLine(2, 1));
    // The owner is a pointer and has to be set anew on loading: it must name the object just
    // filled, not the one that was saved.
    EXPECT_EQ(fb->m_pOwner, &back);
}

TEST(LDModel, DamagedFilesFailWithoutCrashing)
{
    CLDData d;
    BuildSample(d);
    QByteArray good;
    {
        CArchive ar(&good);
        d.Serialize(ar);
    }
    // Loads the bytes into a fresh object and turns the outcome into a short text, so a table can
    // name the expected failure. Any other exception type escapes and fails the test.
    auto load = [](const QByteArray& bytes) {
        CLDData x;
        try {
            CArchive ar(bytes);
            x.Serialize(ar);
        } catch (const CArchiveException&) {
            return QStringLiteral("archive");
        } catch (const CFileException& e) {
            return QStringLiteral("file %1").arg(e.m_cause);
        }
        return QStringLiteral("ok");
    };
    EXPECT_EQ(load(good), QStringLiteral("ok"));
    // Every truncation fails cleanly.
    for (int n = 0; n < good.size(); n += 7)
        EXPECT_EQ(load(good.left(n)), QStringLiteral("archive")) << n;

    struct Case {
        const char* name;
        int offset;
        QByteArray bytes;
        const char* expected;
    };
    const int body = CLDData::nHeaderSize;
    // Steps over the fields before the element count, ending with the lvt length and its nine
    // bytes: 4 + 2 + 4 + 4 + 9 puts the count 23 bytes after the header. The count takes two bytes
    // here, then the first element follows with type, row and column of four bytes each.
    const int countAt = body + 4 + 2 + 4 + 4 + int(d.m_lvtList.size());
    const Case cases[] = {
        {"marker", 2, "PGPROX", "archive"},
        {"newer header version", 8, QByteArray::fromHex("6500"), "file 2"},
        {"newer body version", body + 4, QByteArray::fromHex("0200"), "file 2"},
        {"element count beyond the data", countAt, QByteArray::fromHex("ffffffffff00"), "archive"},
        {"unknown element type", countAt + 2, QByteArray::fromHex("0e000000"), "archive"},
        {"element column beyond the ladder", countAt + 2 + 4 + 4, QByteArray::fromHex("10000000"), "archive"},
        {"lvt length beyond the data", body + 4 + 2 + 4, QByteArray::fromHex("ffffff7f"), "archive"},
    };
    for (const Case& c : cases) {
        QByteArray bad = good;
        // Replaces as many bytes as it inserts, so the size stays the same and only the named
        // field, with any bytes the patch runs into, differs from the good file.
        bad.replace(c.offset, c.bytes.size(), c.bytes);
        EXPECT_EQ(load(bad), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST(LDModel, ProtectedProgramKeepsItsBodyUnread)
{
    CLDData d;
    BuildSample(d);
    QByteArray bytes;
    {
        CArchive ar(&bytes);
        d.Serialize(ar);
    }
    // Offset 11 is the first of the sixteen 0xFF bytes in the header (2 + 6 + 2 + 1 bytes come
    // before it).
    bytes[11] = 0x12;  // a protected program carries its verifier here; the body is not plain
    bytes.append("opaque");
    CLDData p;
    CArchive in(bytes);
    p.Serialize(in);
    EXPECT_TRUE(p.m_bProtected);
    EXPECT_TRUE(p.IsEmpty());
    QByteArray again;
    {
        CArchive out(&again);
        p.Serialize(out);
    }
    // Saving must give back the unread body byte for byte, including the extra bytes at the end;
    // otherwise opening and saving a protected program would destroy it.
    EXPECT_EQ(again, bytes);
}

TEST(LDModel, GridQueries)
{
    CLDData d;
    BuildSample(d);
    LDElemPtr e;
    EXPECT_TRUE(d.GetElemByCoor(4, 1, e));
    EXPECT_FALSE(d.GetElemByCoor(4, 2, e)) << "a covered cell is not an element's own cell";
    // The block starts at column 1 and is five wide, so column 3 lies inside it and the search to
    // the left ends at its own cell. Row 3 holds nothing, hence the null result below.
    EXPECT_EQ(d.FindRowLeftElem(tagCoordinate(4, 3))->m_nCol, 1u);
    EXPECT_FALSE(d.FindRowLeftElem(tagCoordinate(3, 5)));
    EXPECT_EQ(d.GetMaxElemRow(), 4u);
    EXPECT_TRUE(d.GetUpElem(tagCoordinate(2, 0), e));
    EXPECT_EQ(e->m_strText, QStringLiteral("X0"));
    EXPECT_FALSE(CLDData::CreateCorrespondElem(14));
    EXPECT_FALSE(CLDData::CreateCorrespondElem(-1));
    // The result tells whether the maximum grew: from 4 to 9 it does, a second 9 changes nothing.
    // This has to come after the check for row 4 above.
    EXPECT_TRUE(d.IncreaseMaxElemRow(9));
    EXPECT_FALSE(d.IncreaseMaxElemRow(9));

    const CDWordArray& nets = d.GetNetworks();
    // The array holds the first row of each network, and m_nNetwork is an index into it: 0 for row
    // 1, 1 for row 4. The block comment in row 0 starts no network.
    ASSERT_EQ(nets, (CDWordArray{1, 4})) << "rows 1 and 2 are joined by the line at column 1";
    EXPECT_TRUE(d.GetElemByCoor(1, 0, e));
    EXPECT_EQ(e->m_nNetwork, 0);
    EXPECT_TRUE(d.GetElemByCoor(4, 0, e));
    EXPECT_EQ(e->m_nNetwork, 1);
}

TEST(LDModel, JunctionJoinsTheRowsOfAVerticalLine)
{
    CLDData d;
    BuildSample(d);
    auto node = d.GetConnNode(1, 1);
    std::vector<QString> texts;
    for (auto& w : node->m_lstElems)
        texts.push_back(w.lock()->GetWholeInstruction());
    // Sorted so that the test doesn't depend on the order in which the node collects its elements.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<QString>{QStringLiteral("LD X0"), QStringLiteral("LD X1"), QStringLiteral("OUT Y0")}));
    EXPECT_EQ(d.GetConnNode(2, 1), node) << "both rows name the same node";
    // Sets the flag by hand, so the check after clearing can't pass merely because it was never
    // set.
    node->m_bVisited = 1;
    d.ClearAllConnVisitFlag();
    EXPECT_FALSE(d.GetConnNode(1, 1)->m_bVisited);
}

TEST(LDModel, ElementTextsFromACheckResult)
{
    struct Case {
        int type;
        const char* ins;
        QStringList ops;
        const char* text;
        const char* whole;
        int width;
    };
    // A contact's text drops how it is connected, since its place in the grid shows that: OR
    // becomes LD, ANI becomes LDI, and BAND> becomes BLD>. The edge element has no operand, so its
    // text is empty while the whole instruction is still ED.
    const Case cases[] = {
        {CLDElement::emOpenContact, "OR", {"X1"}, "X1", "LD X1", 1},
        {CLDElement::emCloseContact, "ANI", {"M3"}, "M3", "LDI M3", 1},
        {CLDElement::emCoil, "OUT", {"T0", "K10"}, "T0 K10", "OUT T0 K10", 1},
        {CLDElement::emPulseFall, "ED", {}, "", "ED", 1},
        {CLDElement::emAppInstruction, "mov", {"K10", "D0"}, "MOV K10 D0", "MOV K10 D0", 3},
        {CLDElement::emCompareContact, "OR=", {"D0", "K1"}, "LD= D0 K1", "LD= D0 K1", 3},
        {CLDElement::emCompareContact, "BAND>", {"D0", "K1"}, "BLD> D0 K1", "BLD> D0 K1", 3},
    };
    for (const Case& c : cases) {
        tagCheckResult r;
        r.m_nElemType = std::uint16_t(c.type);
        r.m_strInstruction = QString::fromLatin1(c.ins);
        r.m_lstOperand = c.ops;
        LDElemPtr e = CLDData::CreateCorrespondElem(c.type);
        e->SetCheckResult(r, 0);
        EXPECT_EQ(e->m_strText, QString::fromLatin1(c.text)) << c.ins;
        EXPECT_EQ(e->GetWholeInstruction(), QString::fromLatin1(c.whole)) << c.ins;
    }
    // Symbols replace addresses only where one is known.
    tagCheckResult r;
    r.m_strInstruction = QStringLiteral("MOV");
    r.m_lstOperand = QStringList{QStringLiteral("D0"), QStringLiteral("D1")};
    r.m_lstSymbol = QStringList{QStringLiteral("speed"), QString()};
    LDElemPtr app = CLDData::CreateCorrespondElem(CLDElement::emAppInstruction);
    // The last argument chooses symbols (1) or addresses (0). The second symbol is null, so D1
    // keeps its address even when symbols are wanted.
    EXPECT_EQ(app->GetInsByCheckRet(r, 1), QStringLiteral("MOV speed D1"));
    EXPECT_EQ(app->GetInsByCheckRet(r, 0), QStringLiteral("MOV D0 D1"));
}

TEST(LDModel, FindMatchesWordsOrParts)
{
    LDElemPtr e = CLDData::CreateCorrespondElem(CLDElement::emAppInstruction);
    e->m_strText = QStringLiteral("MOV K10 D0");
    // The second argument asks for matching letter case, the third for whole words. K1 is
    // therefore found inside K10 only when the third is 0.
    EXPECT_TRUE(e->DoFind(QStringLiteral("d0"), 0, 1));
    EXPECT_FALSE(e->DoFind(QStringLiteral("d0"), 1, 1));
    EXPECT_FALSE(e->DoFind(QStringLiteral("K1"), 0, 1));
    EXPECT_TRUE(e->DoFind(QStringLiteral("K1"), 0, 0));
}

TEST(LDModel, FormatMovesFreeOutputsToTheRightEdge)
{
    CLDData d;
    Put(d, CLDElement::emOpenContact, 0, 0, QStringLiteral("X0"));
    Put(d, CLDElement::emCoil, 0, 1, QStringLiteral("Y0"));
    // A parallel coil pair stays where it is.
    Put(d, CLDElement::emOpenContact, 1, 0, QStringLiteral("X1"));
    Put(d, CLDElement::emCoil, 1, 1, QStringLiteral("Y1"))->m_bVLine = 1;
    Put(d, CLDElement::emCoil, 2, 1, QStringLiteral("Y2"));
    // With six columns the right edge is column 5. The lone coil Y0 moves there from column 1, and
    // horizontal lines fill columns 1 to 4 so that it stays connected to X0.
    d.Format(6);
    LDElemPtr e;
    ASSERT_TRUE(d.GetElemByCoor(0, 5, e));
    EXPECT_EQ(e->m_strText, QStringLiteral("Y0"));
    for (std::uint32_t c = 1; c < 5; ++c) {
        ASSERT_TRUE(d.GetElemByCoor(0, c, e));
        EXPECT_EQ(e->m_nType, CLDElement::emHLine);
    }
    EXPECT_TRUE(d.GetElemByCoor(1, 1, e));
    EXPECT_TRUE(d.GetElemByCoor(2, 1, e));
}
