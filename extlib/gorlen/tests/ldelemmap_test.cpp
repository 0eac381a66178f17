#include "extlib/gorlen/lddata.h"
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <map>

namespace {

// The element map checked against a plain ordered map of the same cells, and its sums against
// a walk over every element: the network rule and the comment rows as a ladder first defined
// them.
struct Reference {
    std::map<std::uint32_t, LDElemPtr> cells;

    std::vector<std::uint32_t> Networks() const
    {
        std::vector<std::uint32_t> out;
        std::int64_t prevRow = -1, blockLast = -1;
        bool prevJoinsDown = false;
        auto it = cells.begin();
        while (it != cells.end()) {
            const std::uint32_t row = it->first / CLDElement::m_nMapFactor;
            bool content = false, comment = false, joinsDown = false;
            std::int64_t blockEnd = -1;
            for (; it != cells.end() && it->first / CLDElement::m_nMapFactor == row; ++it) {
                const CLDElement& e = *it->second;
                if (e.IsBlockComment())
                    comment = true;
                else if (e.m_nType != CLDElement::emVLine)
                    content = true;
                if ((e.m_nType == CLDElement::emVLine || e.m_bVLine) && e.m_nCol > 0)
                    joinsDown = true;
                if (e.m_bFuncBlock)
                    blockEnd = std::max<std::int64_t>(blockEnd, std::int64_t(row) + e.m_nHeight - 1);
            }
            const bool joined = (prevRow == std::int64_t(row) - 1 && prevJoinsDown) || std::int64_t(row) <= blockLast;
            if (comment) {
                prevJoinsDown = false;
            } else {
                if (content && !joined)
                    out.push_back(row);
                prevJoinsDown = joinsDown;
                blockLast = std::max(blockLast, blockEnd);
            }
            prevRow = row;
        }
        return out;
    }
    // Comment rows and lines above each row up to last.
    std::vector<CLDElemMap::tagCommentSums> CommentsAbove(std::uint32_t last) const
    {
        std::vector<CLDElemMap::tagCommentSums> out(last + 1);
        CLDElemMap::tagCommentSums s;
        auto it = cells.begin();
        for (std::uint32_t row = 0; row <= last; ++row) {
            out[row] = s;
            for (; it != cells.end() && it->first / CLDElement::m_nMapFactor == row; ++it)
                if (it->second->m_nCol == 0 && it->second->IsBlockComment()) {
                    ++s.rows;
                    s.lines += std::uint64_t(std::clamp(it->second->m_nHeight, 1, 0xFFFF));
                }
        }
        return out;
    }
};

void ExpectSame(const CLDElemMap& map, const Reference& ref, const std::string& step)
{
    ASSERT_EQ(map.size(), ref.cells.size()) << step;
    auto r = ref.cells.begin();
    for (auto it = map.begin(); it != map.end(); ++it, ++r) {
        ASSERT_EQ(it->first, r->first) << step;
        ASSERT_EQ(it->second, r->second) << step;
        ASSERT_EQ(it->second->GetKey(), r->first) << step << ": the element reads its own row";
    }
    std::vector<std::pair<std::uint32_t, const CLDElement*>> listed;
    for (const auto& [key, e] : ref.cells)
        if (e->IsBlockComment())
            listed.emplace_back(key / CLDElement::m_nMapFactor, e.get());
    ASSERT_EQ(map.Comments(), listed) << step;
    const std::vector<std::uint32_t> nets = ref.Networks();
    ASSERT_EQ(map.NetworkCount(), nets.size()) << step;
    const auto all = map.NetworksBetween(0, CLDElemMap::kMaxRow);
    ASSERT_EQ(all.size(), nets.size()) << step;
    for (std::size_t i = 0; i < nets.size(); ++i) {
        ASSERT_EQ(all[i].first, nets[i]) << step;
        ASSERT_EQ(all[i].second, i) << step;
    }
    const std::uint32_t last = map.empty() ? 0 : map.LastKey() / CLDElement::m_nMapFactor + 2;
    const std::vector<CLDElemMap::tagCommentSums> comments = ref.CommentsAbove(last);
    for (std::uint32_t row = 0; row <= last; ++row) {
        const auto before = std::lower_bound(nets.begin(), nets.end(), row) - nets.begin();
        ASSERT_EQ(map.NetworksAbove(row), std::uint32_t(before)) << step << " row " << row;
        const CLDElemMap::tagCommentSums a = map.CommentsAbove(row), b = comments[row];
        ASSERT_EQ(a.rows, b.rows) << step << " row " << row;
        ASSERT_EQ(a.lines, b.lines) << step << " row " << row;
        // The row at the top of each row's height is that row.
        const std::int64_t top = (std::int64_t(row) - std::int64_t(a.rows)) * 7 + std::int64_t(a.lines) * 3;
        std::int64_t hitTop = -1;
        ASSERT_EQ(map.RowAtHeight(top, 7, 3, hitTop), row) << step << " row " << row;
        ASSERT_EQ(hitTop, top) << step;
    }
}

LDElemPtr Make(int type, std::uint32_t row, std::uint32_t col)
{
    LDElemPtr e = CLDData::CreateCorrespondElem(type);
    e->m_nRow = row;
    e->m_nCol = col;
    return e;
}

}  // namespace

// Random edits over `rows` rows, the map holding `filled` rows of three elements to start with,
// checked against the reference every `every` steps and at the end.
static void RandomEdits(std::uint32_t rows, std::uint32_t filled, int steps, int every)
{
    QRandomGenerator rng(20261214);
    CLDElemMap map;
    Reference ref;
    for (std::uint32_t r = 0; r < filled; ++r)
        for (std::uint32_t c = 0; c < 3; ++c) {
            LDElemPtr e = Make(c == 2 ? CLDElement::emCoil : CLDElement::emOpenContact, r, c);
            map.Put(e);
            ref.cells[e->GetKey()] = e;
        }
    const int types[] = {CLDElement::emOpenContact, CLDElement::emCoil,         CLDElement::emVLine,
                         CLDElement::emHLine,       CLDElement::emBlockComment, CLDElement::emAppInstruction};
    for (int step = 0; step < steps; ++step) {
        const int op = int(rng.bounded(100));
        const std::uint32_t row = rng.bounded(rows), col = rng.bounded(16u);
        if (op < 60) {
            const int type = types[rng.bounded(6)];
            LDElemPtr e = Make(type, row, type == CLDElement::emBlockComment ? 0 : col);
            if (type == CLDElement::emBlockComment)
                e->m_nHeight = int(rng.bounded(1, 4));
            if (type == CLDElement::emAppInstruction && rng.bounded(4) == 0) {
                e->m_bFuncBlock = 1;
                e->m_nHeight = int(rng.bounded(1, 5));
            }
            e->m_bVLine = e->m_nType != CLDElement::emVLine && rng.bounded(5) == 0 ? 1 : 0;
            map.Put(e);
            ref.cells[e->GetKey()] = e;
        } else if (op < 85) {
            auto it = ref.cells.lower_bound(CLDElement::MakeKey(row, col));
            if (it == ref.cells.end())
                continue;
            const LDElemPtr gone = it->second;
            ASSERT_EQ(map.erase(it->first), 1u);
            ref.cells.erase(it);
            EXPECT_FALSE(gone->m_nRow.IsFiled());
        } else if (op < 93) {
            // Rows inserted: everything from the row on moves down.
            const std::uint32_t by = rng.bounded(1u, 4u);
            map.ShiftRows(row, by);
            std::map<std::uint32_t, LDElemPtr> moved;
            for (auto& [key, e] : ref.cells)
                moved[key / CLDElement::m_nMapFactor >= row ? key + by * CLDElement::m_nMapFactor : key] = e;
            ref.cells.swap(moved);
        } else if (op < 98) {
            // Rows deleted: the rows above the moving ones are emptied first.
            const std::uint32_t by = std::min(row, rng.bounded(1u, 3u));
            for (auto it = ref.cells.lower_bound(CLDElement::MakeKey(row - by, 0));
                 it != ref.cells.end() && it->first < CLDElement::MakeKey(row, 0);) {
                map.erase(it->first);
                it = ref.cells.erase(it);
            }
            map.ShiftRows(row, -std::int64_t(by));
            std::map<std::uint32_t, LDElemPtr> moved;
            for (auto& [key, e] : ref.cells)
                moved[key / CLDElement::m_nMapFactor >= row ? key - by * CLDElement::m_nMapFactor : key] = e;
            ref.cells.swap(moved);
        } else {
            // An element changes in place: its line and its height.
            auto it = ref.cells.lower_bound(CLDElement::MakeKey(row, 0));
            if (it == ref.cells.end())
                continue;
            it->second->m_bVLine = it->second->m_bVLine ? 0 : 1;
            if (it->second->IsBlockComment())
                it->second->m_nHeight = int(rng.bounded(1, 6));
            map.TouchRow(it->second->m_nRow);
        }
        if (step % every == 0 || step + 20 > steps)
            ExpectSame(map, ref, "step " + std::to_string(step));
        if (::testing::Test::HasFatalFailure())
            return;
    }
    ExpectSame(map, ref, "end");
}

// A few hundred rows: blocks split and merge on the way.
TEST(LDElemMap, EditsKeepCellsRowsAndSumsCurrent) { RandomEdits(400, 0, 6000, 97); }

// Thousands of rows: the blocks fill several groups, and blocks come, go and change groups.
TEST(LDElemMap, EditsAcrossGroupsOfBlocksKeepCellsRowsAndSumsCurrent) { RandomEdits(12000, 12000, 1500, 500); }

// A comment outside the first column (as a file may hold one) is listed among the comments like
// the others, in row order, through shifts and erases, whether its block's other comments are in
// the first column or not.
TEST(LDElemMap, CommentsOutsideTheFirstColumnAreListedToo)
{
    CLDElemMap map;
    Reference ref;
    auto put = [&](int type, std::uint32_t row, std::uint32_t col) {
        LDElemPtr e = Make(type, row, col);
        map.Put(e);
        ref.cells[e->GetKey()] = e;
    };
    for (std::uint32_t r = 0; r < 3000; ++r)
        if (r % 7 == 0)
            put(CLDElement::emBlockComment, r, r % 21 == 0 ? 3 : 0);
        else
            put(CLDElement::emOpenContact, r, 0), put(CLDElement::emCoil, r, 1);
    ExpectSame(map, ref, "filled");
    map.ShiftRows(10, 2);
    std::map<std::uint32_t, LDElemPtr> moved;
    for (auto& [key, e] : ref.cells)
        moved[key / CLDElement::m_nMapFactor >= 10 ? key + 2 * CLDElement::m_nMapFactor : key] = e;
    ref.cells.swap(moved);
    ExpectSame(map, ref, "shifted");
    const std::uint32_t stray = CLDElement::MakeKey(0, 3);
    ASSERT_EQ(map.erase(stray), 1u);
    ref.cells.erase(stray);
    ExpectSame(map, ref, "erased");
}

// Thousands of rows inserted at the top leave every element filed where it was, one row down
// for each insert, and every element taken out keeps the row it had.
TEST(LDElemMap, RowInsertsAtTheTopMoveEveryRowAndDetachedElementsKeepTheirRows)
{
    CLDElemMap map;
    std::vector<LDElemPtr> elems;
    for (std::uint32_t r = 0; r < 5000; ++r) {
        elems.push_back(Make(CLDElement::emOpenContact, r, 0));
        elems.push_back(Make(CLDElement::emCoil, r, 1));
        map.Put(elems[elems.size() - 2]);
        map.Put(elems.back());
    }
    for (int i = 0; i < 3000; ++i)
        map.ShiftRows(0, 1);
    for (std::size_t i = 0; i < elems.size(); ++i)
        ASSERT_EQ(elems[i]->m_nRow, std::uint32_t(i / 2 + 3000));
    EXPECT_EQ(map.find(CLDElement::MakeKey(3000, 1))->second, elems[1]);
    EXPECT_EQ(map.NetworkCount(), 5000u);
    EXPECT_EQ(map.NetworksAbove(7999), 4999u);
    LDElemPtr kept = elems[4001];
    map.clear();
    EXPECT_FALSE(kept->m_nRow.IsFiled());
    EXPECT_EQ(kept->m_nRow, 5000u);
    kept->m_nRow = 12;  // outside a ladder an element takes any row
    EXPECT_EQ(kept->GetKey(), CLDElement::MakeKey(12, 1));
}

// Past 65 535 rows networks keep their numbers, and the full list names every first row.
TEST(LDElemMap, NetworksPastSixteenBits)
{
    CLDData d;
    for (std::uint32_t r = 0; r < 70000; ++r) {
        LDElemPtr e = Make(CLDElement::emOpenContact, r, 0);
        e->m_pOwner = &d;
        d.m_mapElems.Put(e);
    }
    const CDWordArray& nets = d.GetNetworks();
    ASSERT_EQ(nets.size(), 70000);
    EXPECT_EQ(nets.last(), 69999u);
    LDElemPtr e;
    ASSERT_TRUE(d.GetElemByCoor(69999, 0, e));
    EXPECT_EQ(e->m_nNetwork, 69999);
    const auto shown = d.m_mapElems.NetworksBetween(68000, 68001);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], std::make_pair(68001u, 68001u));
}

// Cells added at the right end of rows, the last rows of blocks among them, keep each row one
// row: one network a row, each starting where its row does.
TEST(LDElemMap, CellsAddedRightOfFullRowsStayInTheirRows)
{
    CLDElemMap map;
    constexpr std::uint32_t kRows = 3000;
    for (std::uint32_t r = 0; r < kRows; ++r)
        for (std::uint32_t c = 0; c < 3; ++c)
            map.Put(Make(CLDElement::emOpenContact, r, c));
    for (std::uint32_t r = 0; r < kRows; ++r)
        map.Put(Make(CLDElement::emCoil, r, 9));
    EXPECT_EQ(map.size(), std::size_t(kRows) * 4);
    EXPECT_EQ(map.NetworkCount(), kRows);
    const auto starts = map.NetworksBetween(0, kRows);
    ASSERT_EQ(starts.size(), std::size_t(kRows));
    for (std::uint32_t r = 0; r < kRows; ++r)
        ASSERT_EQ(starts[r], std::make_pair(r, r));
}
