/*
 * Checks that program and data texts survive saving and loading byte for byte, and that damaged or
 * newer files are refused. Two helpers run the same Serialize in either direction on bytes in
 * memory, and most program tests start from one shared sample whose layout the damage cases
 * address by fixed offsets. The remaining tests cover what lies around that format: the contents
 * of new programs, the rewriting of operands between addresses and symbols, and the splitting of a
 * line into tokens.
 */
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/dbdata.h"
#include "extlib/gorlen/ildata.h"
#include "extlib/gorlen/iltokens.h"
#include "extlib/gorlen/lddata.h"
#include "extlib/gorlen/projtables.h"
#include "platform/core/archive.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Comments, labels, a call with parameters and a line of every instruction class.
const char* const kProgram =
    "// 主程序：启动和停止\n"
    "LD\t\tX0                          //启动\n"
    "OR\t\tY0\n"
    "ANI\t\tX1\n"
    "OUT\t\tY0\n"
    "LD=\t\tD0 K10\n"
    "MPS\n"
    "AND\t\tM0\n"
    "MOV\t\tK100 D10\n"
    "MPP\n"
    "ANB\n"
    "CJ\t\tP1\n"
    "CALL\t\t\"SBR_1\" D0 M0\n"
    "LBL\t\tP1\n"
    "STL\t\tS20\n"
    "RET\n"
    "\n"
    "ASC\t\t\"AB, //C\" D200\n"
    "END";

QByteArray Save(CTextBaseData& d)
{
    QByteArray out;
    // An archive given a pointer writes into the array; one given the bytes themselves, as in
    // Load, reads from them. Serialize takes its direction from that.
    CArchive ar(&out);
    d.Serialize(ar);
    return out;
}

// Errors are not caught here, so a test sees the exception that Serialize throws.
template <class T> void Load(T& d, const QByteArray& bytes)
{
    CArchive ar(bytes);
    d.Serialize(ar);
}

CILData SampleIL()
{
    CILData d;
    d.m_nKind = 1;
    d.SetText(QString::fromUtf8(kProgram));
    d.AddMarker(3, 0);
    d.AddMarker(5, 1);
    // These 11 bytes are counted by hand in DamagedFilesAreRefused; a different length here moves
    // the text offsets there.
    d.m_lvtList = QByteArrayLiteral("local-table");
    QList<qint32> steps;
    for (int i = 0; i < d.GetLineCount(); ++i)
        steps << i * 2;
    d.SetLineSteps(steps);
    return d;
}

}  // namespace

TEST(ILData, SavedProgramOpensAndSavesByteIdentically)
{
    CILData d = SampleIL();
    // Without globals and with FALSE only the stored way changes; the text must still equal
    // kProgram after loading.
    d.SetAddressWay(1, nullptr, FALSE);
    const QByteArray bytes = Save(d);
    // The 27 bytes are a two-byte length (6, low byte first), the six letters, a two-byte version
    // (100), the kind at offset 10 and 16 bytes of 0xFF from offset 11.
    const QByteArray header = QByteArray::fromHex("0600") + "PGPROJ" + QByteArray::fromHex("6400") + char(1) + QByteArray(16, char(0xFF));
    ASSERT_EQ(bytes.left(27), header);
    EXPECT_EQ(bytes.mid(27, 4), QByteArrayLiteral("ILB1"));

    CILData back;
    Load(back, bytes);
    EXPECT_EQ(back.GetText(), QString::fromUtf8(kProgram));
    EXPECT_EQ(back.GetAddressWay(), 1);
    EXPECT_EQ(back.m_lvtList, QByteArrayLiteral("local-table"));
    ASSERT_EQ(back.MarkerCount(), 2);
    int line = 0, marker = 0;
    back.GetMarker(1, line, marker);
    EXPECT_EQ(line, 5);
    EXPECT_EQ(marker, 1);
    EXPECT_EQ(back.GetLineSteps(), d.GetLineSteps());
    EXPECT_EQ(Save(back), bytes);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MAIN.il"));
    ASSERT_TRUE(back.SaveFile(path));
    CILData fromFile;
    ASSERT_TRUE(fromFile.OpenFile(path));
    EXPECT_EQ(Save(fromFile), bytes);
}

// A new program holds the instruction its kind ends with, so that it compiles as it stands.
TEST(ILData, NewProgramsEndAsTheirKindMust)
{
    const struct {
        int kind;
        const char* closing;
    } cases[] = {{0, "END"}, {1, "SRET"}, {2, "IRET"}, {3, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CILData il;
        Load(il, gorlen::EmptyProgram(0, c.kind));
        EXPECT_EQ(il.m_nKind, c.kind);
        EXPECT_FALSE(il.m_bProtected);
        EXPECT_EQ(il.GetLines(), c.closing ? QStringList{QString::fromLatin1(c.closing)} : QStringList());
        CLDData ld;
        CArchive ar(gorlen::EmptyProgram(1, c.kind));
        ld.Serialize(ar);
        EXPECT_EQ(ld.m_nKind, c.kind);
        QStringList texts;
        // Horizontal lines are only the wiring, so leaving them out must leave just the closing
        // instruction, or nothing for kind 3.
        for (const auto& [key, e] : ld.m_mapElems)
            if (e->m_nType != CLDElement::emHLine)
                texts << e->GetWholeInstruction();
        EXPECT_EQ(texts, c.closing ? QStringList{QString::fromLatin1(c.closing)} : QStringList());
        if (c.closing) {
            // One element is the instruction; the others are horizontal lines, as many as the
            // number of the output column.
            EXPECT_EQ(int(ld.m_mapElems.size()), int(gorlen::nNewLadderOutputColumn) + 1) << "wired from the rail";
        }
    }
}

TEST(ILData, ProtectedBodyIsKeptAsItCame)
{
    CILData sample = SampleIL();
    QByteArray bytes = Save(sample);
    // Offset 11 is the start of the 16 bytes of 0xFF in the header. This mark there makes the
    // loader keep the body unparsed: no lines are shown, yet saving returns the same bytes.
    bytes.replace(11, 6, "QCRYPT");
    CILData d;
    Load(d, bytes);
    EXPECT_TRUE(d.m_bProtected);
    EXPECT_EQ(d.GetLineCount(), 0);
    EXPECT_EQ(Save(d), bytes);
}

// Every damaged form is refused with an archive error and leaves the object empty; a file of a
// newer version gives the newer-version error.
TEST(ILData, DamagedFilesAreRefused)
{
    CILData sample = SampleIL();
    const QByteArray good = Save(sample);
    // The body starts at 37: 27 bytes of header, then four of magic, two of version and four of
    // length. The length is therefore at 27 + 6 = 33, where withLength overwrites it, low byte
    // first.
    const qsizetype body = 27 + 10;  // header, magic, version, length
    auto withLength = [&](quint32 len) {
        QByteArray b = good;
        for (int i = 0; i < 4; ++i)
            b[27 + 6 + i] = char(len >> (8 * i));
        return b;
    };
    auto at = [&](qsizetype pos, const QByteArray& bytes) {
        QByteArray b = good;
        b.replace(pos, bytes.size(), bytes);
        return b;
    };
    const quint32 lvt = 11;
    // The body opens with one byte of addressing way, four of table length and the table itself,
    // so the text length is at 37 + 1 + 4 + 11 = 53 and the text starts at 57. Its first three
    // bytes are "// ", so the 0xFF written at 60 replaces the lead byte of a Chinese character.
    const qsizetype textLenPos = body + 1 + 4 + lvt;
    struct Case {
        const char* what;
        QByteArray bytes;
        bool newer;
    } cases[] = {
        {"empty", QByteArray(), false},
        {"truncated header", good.left(20), false},
        {"not a program", at(2, "XXPROJ"), false},
        {"wrong body magic", at(27, "LDG1"), false},
        {"truncated body", good.left(good.size() - 3), false},
        {"trailing bytes", good + "xx", false},
        {"length beyond the file", withLength(0x7FFFFFFF), false},
        {"bad addressing way", at(body, QByteArray(1, char(7))), false},
        {"table length beyond the data", at(body + 1, QByteArray::fromHex("ffffff7f")), false},
        {"text length beyond the data", at(textLenPos, QByteArray::fromHex("ffffff7f")), false},
        {"text not UTF-8", at(textLenPos + 4 + 3, QByteArray::fromHex("ff")), false},
        {"newer header", at(8, QByteArray::fromHex("6500")), true},
        {"newer body", at(31, QByteArray::fromHex("0200")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CILData d;
        // Text is put in first so that the line count of 0 at the end proves that a failed load
        // clears the object.
        d.SetText(QStringLiteral("LD X0"));
        bool archiveError = false, newerError = false;
        try {
            Load(d, c.bytes);
        } catch (const CArchiveException&) {
            archiveError = true;
        } catch (const CFileException& e) {
            // A newer version is reported as a file exception with cause 2. With another cause
            // both flags stay false and the case fails.
            newerError = e.m_cause == 2;
        }
        EXPECT_EQ(newerError, c.newer);
        EXPECT_EQ(archiveError, !c.newer);
        EXPECT_EQ(d.GetLineCount(), 0);
    }
}

TEST(ILData, MarkerOnMissingLineOrUnknownMarkerIsDamage)
{
    for (auto [line, marker] : {std::pair{40, 0}, std::pair{1, 9}}) {
        CILData d;
        d.SetText(QStringLiteral("LD X0\nOUT Y0"));
        d.AddMarker(line, marker);
        const QByteArray bytes = Save(d);
        CILData back;
        EXPECT_THROW(Load(back, bytes), CArchiveException);
    }
}

TEST(ILData, OpenFileRefusesDamageWithoutThrowing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BAD.il"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    CILData sample = SampleIL();
    // 60 bytes reach past the header and the body length into the third byte of the text, so the
    // stored length promises more than the file holds.
    f.write(Save(sample).left(60));
    // Closing writes out what QFile still buffers; OpenFile reads the file by its path and might
    // otherwise find less.
    f.close();
    CILData d;
    EXPECT_FALSE(d.OpenFile(path));
    EXPECT_FALSE(d.OpenFile(dir.filePath(QStringLiteral("missing.il"))));
}

TEST(ILData, SwitchingTheAddressingWayRewritesOperandsOnly)
{
    CGVTList globals;
    CGVTItem start;
    start.SetSymbol(QStringLiteral("Start"));
    start.SetAddress(QStringLiteral("X0"));
    globals.Add(start);
    CGVTItem speed;
    speed.SetSymbol(QStringLiteral("speed"));
    speed.SetAddress(QStringLiteral("D10"));
    globals.Add(speed);

    CILData d;
    // X0 stays as it is in a comment, in a string, behind # and as the first word of a line, where
    // the instruction stands. Only the second X0 of the last line and the one after LD become
    // Start.
    d.SetText(QStringLiteral("LD\t\tX0 // X0 stays\nMOV K1,D10\nASC \"X0\" D10\nLD #X0\nX0 X0"));
    EXPECT_TRUE(d.SetAddressWay(1, &globals, TRUE));
    EXPECT_EQ(d.GetText(), QStringLiteral("LD\t\tStart // X0 stays\nMOV K1,speed\nASC \"X0\" speed\nLD #X0\nX0 Start"));
    EXPECT_EQ(d.GetAddressWay(), 1);
    // The way is already 1, so nothing is rewritten and the call returns false.
    EXPECT_FALSE(d.SetAddressWay(1, &globals, TRUE));
    EXPECT_TRUE(d.SetAddressWay(0, &globals, TRUE));
    EXPECT_EQ(d.GetText(), QStringLiteral("LD\t\tX0 // X0 stays\nMOV K1,D10\nASC \"X0\" D10\nLD #X0\nX0 X0"));
}

// Blanks, tabs and commas separate tokens, and positions count QString characters, not bytes:
// "//启动" has length 4. A closed pair of quotes makes a string of everything from the start of the
// word to the closing quote, so x"ab"cd gives a string of 5 and a word of 2. An unclosed quote
// leaves a plain word. Two slashes outside a string start a comment even within a word, while one
// slash does not.
TEST(ILTokens, LineFallsIntoWordsStringsAndComment)
{
    using K = tagILToken::Kind;
    struct Case {
        const char* line;
        std::vector<std::tuple<int, int, K>> tokens;
    } cases[] = {
        {"LD X0 //启动", {{0, 2, K::emWord}, {3, 2, K::emWord}, {6, 4, K::emComment}}},
        {"ASC \"a b//c\",D0", {{0, 3, K::emWord}, {4, 8, K::emString}, {13, 2, K::emWord}}},
        {"x\"ab\"cd", {{0, 5, K::emString}, {5, 2, K::emWord}}},
        {"ASC \"open", {{0, 3, K::emWord}, {4, 5, K::emWord}}},
        {"LD//c", {{0, 2, K::emWord}, {2, 3, K::emComment}}},
        {"a/b", {{0, 3, K::emWord}}},
        {" \t, ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QList<tagILToken> got = g_SplitILLine(QString::fromUtf8(c.line));
        ASSERT_EQ(got.size(), qsizetype(c.tokens.size()));
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].start, std::get<0>(c.tokens[i]));
            EXPECT_EQ(got[i].length, std::get<1>(c.tokens[i]));
            EXPECT_EQ(got[i].kind, std::get<2>(c.tokens[i]));
        }
    }
}

TEST(DBData, TextAndMarksRoundTripInsideTheTableFile)
{
    CDBData d;
    d.SetText(QStringLiteral("D100    1, 2\nR5      16#FF            //速度\n"));
    d.AddMarker(0, CDBData::nBookmark);
    d.AddMarker(1, CDBData::nErrorMark);
    const QByteArray bytes = Save(d);
    EXPECT_EQ(bytes.left(4), QByteArrayLiteral("QDBK"));
    CDBData back;
    Load(back, bytes);
    EXPECT_EQ(back.GetText(), d.GetText());
    // The text ends with a line break, so the empty line after it counts as the third.
    EXPECT_EQ(back.GetLineCount(), 3);
    EXPECT_EQ(back.MarkerCount(), 2);
    EXPECT_EQ(Save(back), bytes);

    CDBData empty;
    // A table of number 4 without content is a valid empty text, while the same empty table under
    // number 3 is refused below.
    Load(empty, gorlen::WrapTable(4, {}));
    EXPECT_EQ(empty.GetLineCount(), 0);

    CDBData bad;
    EXPECT_THROW(Load(bad, bytes.left(bytes.size() - 1)), CArchiveException);
    EXPECT_THROW(Load(bad, gorlen::WrapTable(3, {})), CArchiveException);
    QByteArray newer = bytes;
    // The byte right after the four letters QDBK holds the version; raising it gives the file
    // exception, not the archive error of damaged data.
    newer[4] = 2;
    EXPECT_THROW(Load(bad, newer), CFileException);
}
