/*
 * Checks the translation between ladder rows and pixel tops, where a block comment row is as tall
 * as its lines and other rows have the grid's height. The tests fix the two static grid sizes
 * through GridSizes, load a ladder from text and compare the layout with sums worked out by hand.
 */
#include "editors/ld/ldrowlayout.h"
#include "editors/ld/tests/ldtestutil.h"
#include <gtest/gtest.h>

using namespace ldtest;

namespace {
// The member initializers copy the former sizes before the constructor body overwrites the
// statics; the destructor puts them back, so other tests keep theirs.
struct GridSizes {
    int h = CLDElement::m_nGridHeight, c = CLDElement::m_nGridComment;
    GridSizes(int height, int comment)
    {
        CLDElement::m_nGridHeight = height;
        CLDElement::m_nGridComment = comment;
    }
    ~GridSizes()
    {
        CLDElement::m_nGridHeight = h;
        CLDElement::m_nGridComment = c;
    }
};
}  // namespace

TEST(LDRowLayout, TopsHeightsAndHitRowsAroundTallRows)
{
    GridSizes sizes(50, 10);
    CLDData d;
    // Row 1 holds a three-line comment (30 tall), row 3 a one-line comment (10 tall).
    Load(d, QStringLiteral("X0 (Y0) / #a/b/c / X1 (Y1) / #z / X2 (Y2)"));
    CLDRowLayout layout(&d);
    // Row 4 starts at 50 + 30 + 50 + 10 = 140, and rows below the ladder count 50 each.
    const struct { std::uint32_t row; int height; std::int64_t top; } rows[] = {
        {0, 50, 0}, {1, 30, 50}, {2, 50, 80}, {3, 10, 130}, {4, 50, 140}, {5, 50, 190}, {1000, 50, 140 + 996 * 50},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(layout.GetRowHeight(r.row), r.height) << r.row;
        EXPECT_EQ(layout.GetRowTop(r.row), r.top) << r.row;
    }
    // Pixels on both sides of each border: 79 is the last of row 1, 80 the first of row 2. A
    // negative y counts as row 0.
    const struct { std::int64_t y; std::uint32_t row; std::int64_t top; } hits[] = {
        {-7, 0, 0}, {0, 0, 0}, {49, 0, 0}, {50, 1, 50}, {79, 1, 50}, {80, 2, 80}, {129, 2, 80},
        {130, 3, 130}, {139, 3, 130}, {140, 4, 140}, {189, 4, 140}, {190, 5, 190}, {140 + 996 * 50 + 3, 1000, 140 + 996 * 50},
    };
    for (const auto& h : hits) {
        std::int64_t top = -1;
        EXPECT_EQ(layout.RowFromY(h.y, top), h.row) << h.y;
        EXPECT_EQ(top, h.top) << h.y;
    }
    std::uint32_t first = 0, last = 0;
    // 60 lies in row 1 (50 to 79) and 135 in row 3 (130 to 139); both rows are included.
    layout.RowsBetween(60, 135, first, last);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(last, 3u);
}

TEST(LDRowLayout, FollowsItsLadderAndGridSizesAtOnce)
{
    GridSizes sizes(50, 10);
    CLDData d;
    Load(d, QStringLiteral("X0 (Y0) / #a/b"));
    CLDRowLayout layout(&d);
    EXPECT_EQ(layout.GetRowTop(2), 70);
    CLDElement::m_nGridHeight = 60;  // a new font or zoom of the grid is seen at once
    EXPECT_EQ(layout.GetRowTop(2), 80);
    Load(d, QStringLiteral("X0 (Y0) / X1 (Y1)"));
    EXPECT_EQ(layout.GetRowTop(2), 120) << "a changed ladder is seen at once";
}

TEST(LDRowLayout, TallLaddersAndBadLineCountsStayInRange)
{
    GridSizes sizes(81, 19);
    CLDData d;
    Load(d, QStringLiteral("#a"));
    LDElemPtr e = d.m_mapElems.begin()->second;
    e->m_nHeight = -5;  // as a damaged file may claim
    CLDRowLayout layout(&d);
    // A negative line count is taken as one line.
    EXPECT_EQ(layout.GetRowHeight(0), 19);
    EXPECT_EQ(layout.GetRowTop(1), 19);
    const std::uint32_t lastRow = CLDData::nMaxRow;
    const std::int64_t top = layout.GetRowTop(lastRow);
    EXPECT_EQ(top, 19 + std::int64_t(lastRow - 1) * 81);
    EXPECT_GT(top, std::int64_t(INT32_MAX));
    std::int64_t hitTop = 0;
    // With rows 81 tall, top + 80 is the row's last pixel.
    EXPECT_EQ(layout.RowFromY(top + 80, hitTop), lastRow);
    EXPECT_EQ(hitTop, top);
    EXPECT_EQ(layout.RowFromY(std::int64_t(1) << 62, hitTop), lastRow + 1) << "no row past the grid's end";
}
