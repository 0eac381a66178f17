/*
 * Checks how a sequential chart is stored, how step names are read and how the chart is searched.
 * One sample chart feeds most tests: it is serialised to bytes, read back and compared by
 * snapshot, or changed at known offsets to make damaged files. Reading has two faces: Serialize
 * throws on bad data, while OpenFile returns false, and both leave the chart empty. The offsets of
 * the damage test follow from the file layout and the size of the sample's local-variable table,
 * so a change to either must be carried over there.
 */
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/sfcdata.h"
#include "platform/core/archive.h"
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A chart with every kind of element, an inner ladder and a local-variable table.
void FillSampleChart(CSFCData& chart)
{
    // One cell of the sample: the element type given to CreateElem, its zero-based place, its text
    // and its comment.
    struct Item {
        int type;
        std::uint32_t row, col;
        const char* text;
        const char* comment;
    };
    const Item items[] = {{0, 0, 0, "S0", "start"}, {3, 1, 0, "", "go"},     {1, 2, 0, "S20", "run"}, {3, 3, 0, "", ""},
                          {4, 4, 0, "S0", ""},      {2, 0, 2, "BLOCK1", ""}, {5, 4, 1, "S20", "back"}};
    for (const Item& it : items) {
        const tagCoordinate cell(it.row, it.col);
        const QString text = QString::fromUtf8(it.text);
        SFCElemPtr e = CSFCElemBase::CreateElem(it.type, &cell, &text);
        e->SetComment(QString::fromUtf8(it.comment));
        chart.GetSFCMap().SetAt(e->GetItemKey(), e);
    }
    // Adds the connecting line between the step at (2,0) and the block at (2,2). It makes eight
    // elements with the seven above and is the one found as parallel after reading.
    chart.GetSFCMap().SetAt(CSFCElemBase::GetItemKeyByCoordinate(tagCoordinate(2, 1)),
                            CSFCElemBase::CreateLine(tagCoordinate(2, 1), 1, 0, 1, 0, 1));
    // Any three bytes will do, as the chart carries the table as raw data. Their number enters the
    // element offset in the damage test.
    chart.m_lvtList = QByteArray("\x01\x02\x03", 3);
}

QByteArray ChartFile(CSFCData& chart)
{
    QByteArray out;
    CArchive ar(&out);
    chart.Serialize(ar);
    return out;
}

}  // namespace

TEST(SFCData, FileKeepsTheChartAndReadsTheEmptyForm)
{
    CSFCData chart;
    FillSampleChart(chart);
    const QByteArray bytes = ChartFile(chart);
    CSFCData back;
    CArchive in(bytes);
    back.Serialize(in);
    EXPECT_EQ(back.Snapshot(), chart.Snapshot());
    EXPECT_EQ(back.GetSFCMap().GetCount(), 8);
    EXPECT_TRUE(back.GetSFCMap().At(tagCoordinate(2, 1))->IsParallel());
    EXPECT_EQ(back.GetSFCMap().At(tagCoordinate(2, 0))->GetComment(), QStringLiteral("run"));

    // What a new project writes for a chart.
    CSFCData empty;
    CArchive e(gorlen::EmptyProgram(2, 0));
    empty.Serialize(e);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(SFCData, DamagedFilesAreRefusedAndLeaveNothingBehind)
{
    CSFCData chart;
    FillSampleChart(chart);
    const QByteArray good = ChartFile(chart);
    // The header ends at 27; then come 4 bytes of magic, 2 of version and 4 of length, so the body
    // starts at 37. The length patched below therefore lies at 33.
    constexpr int body = 27 + 10;  // header, magic, version, length
    // The first element starts after the display form, the table and the count.
    constexpr int elem = body + 1 + 4 + 3 + 4;
    // Works on a copy and overwrites as many bytes as it is given, so the size stays the same and
    // each case differs from the good file in one place only.
    auto patched = [&](int at, QByteArray bytes) { return QByteArray(good).replace(at, bytes.size(), bytes); };
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"cut in the middle", good.left(good.size() / 2)},
        {"one byte more", good + '\0'},
        {"body length too large", patched(33, QByteArray("\xFF\xFF\x00\x00", 4))},
        {"wrong magic", patched(27, "SFB2")},
        {"display form 2", patched(body, QByteArray(1, 2))},
        {"table beyond the data", patched(body + 1, QByteArray("\xFF\xFF\xFF\x00", 4))},
        {"element count beyond the data", patched(body + 8, QByteArray("\xFF\xFF\xFF\x0F", 4))},
        {"unknown element kind", patched(elem, QByteArray(1, 7))},
        {"row outside the grid", patched(elem + 1, QByteArray("\xFF\xFF\x00\x00", 4))},
        {"column outside the grid", patched(elem + 5, QByteArray("\x40\x00\x00\x00", 4))},
        {"two elements in one cell", {}},
    };
    // Two elements in one cell: the second of two jumps moved onto the first one's cell.
    QByteArray twice;
    {
        CSFCData dup;
        const tagCoordinate a(0, 0), b(0, 1);
        // The keys 0 and 1 are set by hand; the cells come from the coordinates, and those are
        // what the file holds.
        dup.GetSFCMap().SetAt(0, CSFCElemBase::CreateElem(4, &a));
        dup.GetSFCMap().SetAt(1, CSFCElemBase::CreateElem(4, &b));
        twice = ChartFile(dup);
        // An element starts with its type byte, then row and column in 4 bytes each. The pattern
        // is type 4, row 0, column 1, so the column's low byte is at +5; clearing it puts the
        // second jump on (0,0) as well.
        const int second = twice.lastIndexOf(QByteArray("\x04\x00\x00\x00\x00\x01\x00\x00\x00", 9));
        ASSERT_GT(second, 0);
        twice[second + 5] = 0;
    }
    for (const Case& c : cases) {
        const QByteArray bytes = QByteArray(c.what) == "two elements in one cell" ? twice : c.bytes;
        CSFCData back;
        // Filled before reading, so the checks below show that a failed read empties the chart;
        // with an empty one they would prove nothing.
        FillSampleChart(back);
        CArchive in(bytes);
        EXPECT_ANY_THROW(back.Serialize(in)) << c.what;
        EXPECT_TRUE(back.IsEmpty()) << c.what;
        EXPECT_TRUE(back.m_lvtList.isEmpty()) << c.what;
    }

    // A file of the damaged kind never replaces the open chart through OpenFile either.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BAD.sfc"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(good.left(good.size() - 3));
    f.close();
    CSFCData open;
    EXPECT_FALSE(open.OpenFile(path));
    EXPECT_TRUE(open.IsEmpty());
}

TEST(SFCData, StepTexts)
{
    // A step text is S or s followed by digits only, at least one. The canonical form has a
    // capital S and no leading zeros, and other texts come back unchanged with number -1.
    // "S99999999999" is still a step text but too large to be given a number, so it also yields
    // -1.
    struct Case {
        const char* text;
        bool step;
        const char* canonical;
        long number;
    };
    const Case cases[] = {
        {"S12", true, "S12", 12},
        {"s12", true, "S12", 12},
        {"S007", true, "S7", 7},
        {"S0", true, "S0", 0},
        {"S", false, "S", -1},
        {"12", false, "12", -1},
        {"S1a", false, "S1a", -1},
        {"X12", false, "X12", -1},
        {"S0000000000000019", true, "S19", 19},
        {"S99999999999", true, "S99999999999", -1},
        {"", false, "", -1},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(CSFCElemBase::IsStepString(text), c.step) << c.text;
        EXPECT_EQ(CSFCElemBase::CanonicalStepString(text), QString::fromUtf8(c.canonical)) << c.text;
        EXPECT_EQ(CSFCElemBase::StepNumber(text), c.number) << c.text;
    }
}

TEST(SFCData, NamesNeighboursAndFreeNumbers)
{
    CSFCData chart;
    FillSampleChart(chart);
    // The search ignores case. The element at (4,1) carries S20 too, and the step at (2,0) is the
    // one returned.
    EXPECT_EQ(chart.GetFirstBlockbyName(QStringLiteral("s20")), chart.GetSFCMap().At(tagCoordinate(2, 0)));
    EXPECT_EQ(chart.GetFirstBlockbyName(QStringLiteral("BLOCK1")), chart.GetSFCMap().At(tagCoordinate(0, 2)));
    EXPECT_EQ(chart.GetFirstBlockbyName(QStringLiteral("S21")), nullptr);
    EXPECT_EQ(chart.GetFirstUnuseID(0, 0, 999), 1);
    // The answer depends on the type: for type 1 it is the number after S20, although S1 is just
    // as unused. With 20 as the upper limit nothing is left and the result is -1.
    EXPECT_EQ(chart.GetFirstUnuseID(1, 0, 999), 21);
    EXPECT_EQ(chart.GetFirstUnuseID(1, 0, 20), -1);
    const SFCElemPtr step = chart.GetSFCMap().At(tagCoordinate(2, 0));
    EXPECT_EQ(chart.GetUpElem(step)->GetType(), CSFCElemBase::emTransition);
    EXPECT_EQ(chart.GetDownElem(step)->GetType(), CSFCElemBase::emTransition);
    EXPECT_EQ(chart.GetUpElem(chart.GetSFCMap().At(tagCoordinate(0, 0))), nullptr);
    EXPECT_EQ(chart.GetSFCMap().GetLastRow(), 4);
    EXPECT_EQ(chart.GetSFCMap().GetLastCol(), 2);

    // A clone is independent, inner ladder included.
    const SFCElemPtr copy = CSFCElemBase::CloneElem(step);
    copy->SetSoftAddr(QStringLiteral("S30"));
    EXPECT_EQ(step->GetSoftAddr(), QStringLiteral("S20"));
    ASSERT_TRUE(copy->GetLDData());
    // Compares the pointers: sharing one ladder would let an edit in the copy change the original
    // step.
    EXPECT_NE(copy->GetLDData(), step->GetLDData());
}
