/*
 * Keeps ladder elements sorted by row and column in blocks, with neighbouring blocks gathered in
 * groups. A row is the sum of a group base, a block base and an entry's own offset, so moving many
 * rows changes a few bases instead of every element. Elements find their row through a pointer to
 * their block's anchor, so they must be re-attached or detached whenever they leave a block. Edits
 * just mark blocks dirty; the queries on comments, heights and networks call Refresh first, which
 * rebuilds the summaries up to the block they need.
 */
#include "extlib/gorlen/ldelemmap.h"
#include <algorithm>

namespace {
// Entries of a block: a new block is split in two past kMaxEntries, neighbours merge below
// kMinEntries. A row holds at most a few tens of elements, far fewer than a block.
constexpr std::size_t kMaxEntries = 512;
constexpr std::size_t kMinEntries = 64;
constexpr int kMaxCommentRows = 0xFFFF;

// The state of the network rule between two rows, in absolute rows.
struct RuleState {
    // Needed beside prevRow because row 0 is a real row and cannot stand for "none yet".
    bool hasPrev = false;
    std::uint32_t prevRow = 0;
    bool prevJoinsDown = false;
    // The start value -1 lies above row 0, so no row counts as covered before a function block is
    // met.
    std::int64_t blockLast = -1;  // last row a function block above reaches
};
}  // namespace

CLDElemMap::CLDElemMap() = default;

CLDElemMap::~CLDElemMap()
{
    clear();
}

// The blocks are held by pointer, so their anchors stay at the same address and the elements
// attached to them need no update.
void CLDElemMap::swap(CLDElemMap& other) noexcept
{
    m_blocks.swap(other.m_blocks);
    m_lastKeys.swap(other.m_lastKeys);
    m_groupBases.swap(other.m_groupBases);
    m_dirty.swap(other.m_dirty);
    std::swap(m_nSize, other.m_nSize);
    std::swap(m_nFirstDirty, other.m_nFirstDirty);
    std::swap(m_nSumsValid, other.m_nSumsValid);
}

// Elements may be held elsewhere and outlive the blocks, so each gets its absolute row back before
// the anchor it points to is destroyed.
void CLDElemMap::clear()
{
    for (const auto& b : m_blocks)
        for (const Entry& e : b->entries)
            Detach(e.elem);
    m_blocks.clear();
    m_lastKeys.clear();
    m_groupBases.clear();
    m_dirty.clear();
    m_nSize = 0;
    m_nFirstDirty = 0;
    m_nSumsValid = 0;
}

// The offset is unsigned and may wrap when the row lies above the block's base: base 10 and row 8
// store 4294967294, and adding the base gives 8 again.
void CLDElemMap::Attach(const LDElemPtr& e, const Block& b, std::uint32_t row)
{
    e->m_nRow.m_pAnchor = &b.anchor;
    e->m_nRow.m_nValue = row - b.Base();
}

void CLDElemMap::Detach(const LDElemPtr& e)
{
    // The row must be read while the anchor is still set; afterwards the stored value alone is the
    // absolute row.
    const std::uint32_t row = e->m_nRow;
    e->m_nRow.m_pAnchor = nullptr;
    e->m_nRow.m_nValue = row;
}

// Returns the first block whose last key is not below the key, or the block count if the key is
// past them all. The key may still fall in a gap before that block, so callers look at the entry
// too.
std::size_t CLDElemMap::BlockFor(std::uint32_t key) const
{
    const std::size_t n = m_blocks.size();
    // The first group whose last block ends at or after the key, then the block within it.
    std::size_t lo = 0, hi = (n + kBlocksPerGroup - 1) / kBlocksPerGroup;
    while (lo < hi) {
        const std::size_t g = (lo + hi) / 2;
        if (LastKeyOf(std::min(n, (g + 1) * kBlocksPerGroup) - 1) < key)
            lo = g + 1;
        else
            hi = g;
    }
    // When no group qualifies, first is already at or past n, the loop does not run and n is
    // returned.
    std::size_t first = lo * kBlocksPerGroup, last = std::min(n, first + kBlocksPerGroup);
    while (first < last) {
        const std::size_t b = (first + last) / 2;
        if (LastKeyOf(b) < key)
            first = b + 1;
        else
            last = b;
    }
    return std::min(first, n);
}

// Entries are compared by absolute row, not by their offset, because an offset may have wrapped.
// The result equals the entry count if the key is past the block's end.
std::size_t CLDElemMap::EntryFor(const Block& b, std::uint32_t key) const
{
    auto it = std::lower_bound(b.entries.begin(), b.entries.end(), key,
                               [&b](const Entry& e, std::uint32_t k) { return CLDElement::MakeKey(b.Row(e), e.col) < k; });
    return std::size_t(it - b.entries.begin());
}

CLDElemMap::const_iterator CLDElemMap::lower_bound(std::uint32_t key) const
{
    const std::size_t b = BlockFor(key);
    if (b == m_blocks.size())
        return end();
    // The entry index is valid here, since the last key of the chosen block is not below the key.
    return {this, b, EntryFor(*m_blocks[b], key)};
}

CLDElemMap::const_iterator CLDElemMap::upper_bound(std::uint32_t key) const
{
    // Adding 1 to the highest key would wrap to 0 and return the first element instead of the end.
    return key == 0xFFFFFFFFu ? end() : lower_bound(key + 1);
}

CLDElemMap::const_iterator CLDElemMap::find(std::uint32_t key) const
{
    const std::size_t b = BlockFor(key);
    if (b == m_blocks.size())
        return end();
    const std::size_t i = EntryFor(*m_blocks[b], key);
    return KeyAt(b, i) == key ? const_iterator(this, b, i) : end();
}

// The sums below a block stay as they are until its summary shows other counts (Refresh).
void CLDElemMap::MarkDirty(std::size_t block)
{
    m_dirty[block] = 1;
    m_nFirstDirty = std::min(m_nFirstDirty, block);
}

void CLDElemMap::MarkStructure(std::size_t block)
{
    // After the last block is removed, the index equals the block count and there is no flag to
    // set, but the two marks must still come down.
    if (block < m_blocks.size())
        m_dirty[block] = 1;
    m_nFirstDirty = std::min(m_nFirstDirty, block);
    m_nSumsValid = std::min(m_nSumsValid, block);
}

// Inserting or removing a block shifts the index of those after it, so some cross into another
// group. Such a block is hung on the new group's base with its absolute rows unchanged: group base
// 100 plus 20 becomes 110 plus 10.
void CLDElemMap::Regroup(std::size_t first)
{
    const std::size_t n = m_blocks.size();
    const std::size_t groups = (n + kBlocksPerGroup - 1) / kBlocksPerGroup;
    // Anchors hold pointers to these bases, so growing the container must not move the bases it
    // already has.
    while (m_groupBases.size() < groups)
        m_groupBases.push_back(0);
    for (std::size_t k = first; k < n; ++k) {
        CLDRowAnchor& a = m_blocks[k]->anchor;
        const std::uint32_t* outer = &m_groupBases[k / kBlocksPerGroup];
        if (a.pOuter == outer)
            continue;
        // The block's last key is still kept over the base of the group it was in.
        const std::uint32_t base = a.Base();
        const std::uint32_t lastKey = *a.pOuter * CLDElement::m_nMapFactor + m_lastKeys[k];
        a.pOuter = outer;
        a.nBase = base - *outer;
        SetLastKey(k, lastKey);
    }
    // Surplus bases go last, because the loop above still reads a block's old base through its
    // anchor.
    while (m_groupBases.size() > groups)
        m_groupBases.pop_back();
}

// Inserts an element at the row and column it carries. An element already at that key is detached
// and replaced, leaving count and last key as they were; putting the same element again does
// nothing.
void CLDElemMap::Put(const LDElemPtr& elem)
{
    const std::uint32_t row = elem->m_nRow;
    const std::uint32_t key = CLDElement::MakeKey(row, elem->m_nCol);
    if (m_blocks.empty()) {
        // The first element's row becomes the group base, so its own offset starts at 0.
        m_groupBases.assign(1, row);
        auto b = std::make_unique<Block>();
        b->anchor.pOuter = &m_groupBases.front();
        b->entries.push_back({0, elem->m_nCol, elem});
        Attach(elem, *b, row);
        m_blocks.push_back(std::move(b));
        m_lastKeys.push_back(0);
        SetLastKey(0, key);
        m_dirty.assign(1, 1);
        m_nSize = 1;
        MarkStructure(0);
        return;
    }
    // A key beyond every block goes into the last one, which then grows at its end.
    std::size_t bi = std::min(BlockFor(key), m_blocks.size() - 1);
    // A cell right of the last one of a block's last row stays in that block: a row spread over
    // two blocks would count as two rows in the summaries (a network starting twice).
    if (bi > 0 && LastKeyOf(bi - 1) / CLDElement::m_nMapFactor == row)
        --bi;
    Block& b = *m_blocks[bi];
    const std::size_t i = EntryFor(b, key);
    if (i < b.entries.size() && CLDElement::MakeKey(b.Row(b.entries[i]), b.entries[i].col) == key) {
        if (b.entries[i].elem == elem)
            return;
        Detach(b.entries[i].elem);
        b.entries[i].elem = elem;
        Attach(elem, b, row);
        MarkDirty(bi);
        return;
    }
    b.entries.insert(b.entries.begin() + std::ptrdiff_t(i), Entry{row - b.Base(), elem->m_nCol, elem});
    Attach(elem, b, row);
    ++m_nSize;
    if (i + 1 == b.entries.size())
        SetLastKey(bi, key);
    MarkDirty(bi);
    if (b.entries.size() > kMaxEntries)
        Split(bi);
}

std::size_t CLDElemMap::erase(std::uint32_t key)
{
    const std::size_t bi = BlockFor(key);
    if (bi == m_blocks.size())
        return 0;
    Block& b = *m_blocks[bi];
    const std::size_t i = EntryFor(b, key);
    if (i == b.entries.size() || CLDElement::MakeKey(b.Row(b.entries[i]), b.entries[i].col) != key)
        return 0;
    Detach(b.entries[i].elem);
    b.entries.erase(b.entries.begin() + std::ptrdiff_t(i));
    --m_nSize;
    // An empty block cannot stay: the searches rely on each block having a last key taken from a
    // real entry.
    if (b.entries.empty()) {
        RemoveBlock(bi);
        return 1;
    }
    if (i == b.entries.size())
        SetLastKey(bi, KeyAt(bi, i - 1));
    MarkDirty(bi);
    // A small block merges just when the result stays within the limit, so the merge calls for no
    // new split: 63 and 449 entries make 512 and merge, 63 and 450 stay apart.
    if (b.entries.size() < kMinEntries) {
        if (bi > 0 && m_blocks[bi - 1]->entries.size() + b.entries.size() <= kMaxEntries)
            Merge(bi - 1);
        else if (bi + 1 < m_blocks.size() && m_blocks[bi + 1]->entries.size() + b.entries.size() <= kMaxEntries)
            Merge(bi);
    }
    return 1;
}

void CLDElemMap::Split(std::size_t bi)
{
    Block& b = *m_blocks[bi];
    // At a row boundary near the middle: a row never spreads over two blocks.
    std::size_t mid = b.entries.size() / 2;
    // First looks forward for the start of a row. If the middle row runs to the block's end, the
    // search goes backward from the middle instead.
    while (mid < b.entries.size() && b.entries[mid].rel == b.entries[mid - 1].rel)
        ++mid;
    if (mid == b.entries.size()) {
        mid = b.entries.size() / 2;
        while (mid > 1 && b.entries[mid].rel == b.entries[mid - 1].rel)
            --mid;
        if (b.entries[mid].rel == b.entries[mid - 1].rel)
            return;  // one row fills the block
    }
    auto nb = std::make_unique<Block>();
    // With a copy of the old anchor, the offsets in the moved entries and in their elements stay
    // valid, and just the anchor pointers need changing.
    nb->anchor = b.anchor;
    nb->entries.assign(std::make_move_iterator(b.entries.begin() + std::ptrdiff_t(mid)),
                       std::make_move_iterator(b.entries.end()));
    b.entries.erase(b.entries.begin() + std::ptrdiff_t(mid), b.entries.end());
    for (const Entry& e : nb->entries)
        e.elem->m_nRow.m_pAnchor = &nb->anchor;
    m_blocks.insert(m_blocks.begin() + std::ptrdiff_t(bi) + 1, std::move(nb));
    // The upper half keeps the old last key, still relative to the old group's base; Regroup
    // converts it if the new block falls into another group. The lower half gets a new last key
    // from its remaining entries.
    m_lastKeys.insert(m_lastKeys.begin() + std::ptrdiff_t(bi) + 1, m_lastKeys[bi]);
    m_dirty.insert(m_dirty.begin() + std::ptrdiff_t(bi) + 1, 1);
    SetLastKey(bi, KeyAt(bi, m_blocks[bi]->entries.size() - 1));
    Regroup(bi + 1);
    MarkStructure(bi);
}

void CLDElemMap::Merge(std::size_t first)
{
    Block& a = *m_blocks[first];
    Block& b = *m_blocks[first + 1];
    a.entries.reserve(a.entries.size() + b.entries.size());
    for (Entry& e : b.entries) {
        // The row must be worked out before the offset is overwritten, as the two blocks have
        // different bases. Appending keeps the order because the second block's keys all follow
        // the first's.
        const std::uint32_t row = b.Row(e);
        e.rel = row - a.Base();
        Attach(e.elem, a, row);
        a.entries.push_back(std::move(e));
    }
    // Taken as an absolute key and before the erase, since the second block may belong to another
    // group.
    SetLastKey(first, LastKeyOf(first + 1));
    m_blocks.erase(m_blocks.begin() + std::ptrdiff_t(first) + 1);
    m_lastKeys.erase(m_lastKeys.begin() + std::ptrdiff_t(first) + 1);
    m_dirty.erase(m_dirty.begin() + std::ptrdiff_t(first) + 1);
    Regroup(first + 1);
    MarkStructure(first);
}

void CLDElemMap::RemoveBlock(std::size_t bi)
{
    m_blocks.erase(m_blocks.begin() + std::ptrdiff_t(bi));
    m_lastKeys.erase(m_lastKeys.begin() + std::ptrdiff_t(bi));
    m_dirty.erase(m_dirty.begin() + std::ptrdiff_t(bi));
    Regroup(bi);
    // Marks the block that has moved into this place, because the block above it is now a
    // different one.
    MarkStructure(bi);
}

// Moves the rows from fromRow on by changing entries in at most one block, block bases in the rest
// of its group and one base per later group. Nothing is sorted again, so with a negative shift the
// rows being closed over must already be empty.
void CLDElemMap::ShiftRows(std::uint32_t fromRow, std::int64_t by)
{
    if (m_blocks.empty() || by == 0)
        return;
    const std::size_t bi = BlockFor(CLDElement::MakeKey(fromRow, 0));
    if (bi == m_blocks.size())
        return;
    const auto delta = std::uint32_t(by);  // modulo 2^32: negative shifts wrap back
    // Last keys hold the row times the map factor, so they move by that multiple of the shift.
    const auto keyDelta = std::uint32_t(by * std::int64_t(CLDElement::m_nMapFactor));
    Block& b = *m_blocks[bi];
    std::size_t i = 0;
    while (i < b.entries.size() && b.Row(b.entries[i]) < fromRow)
        ++i;
    const std::size_t group = bi / kBlocksPerGroup;
    const std::size_t groupEnd = std::min(m_blocks.size(), (group + 1) * kBlocksPerGroup);
    std::size_t nextGroup = group + 1;
    // Last keys are kept relative to the group base, so when a whole group moves they need no
    // change.
    if (i == 0 && bi % kBlocksPerGroup == 0) {
        nextGroup = group;  // the whole group moves
    } else {
        if (i == 0) {
            b.anchor.nBase += delta;
        } else {
            for (; i < b.entries.size(); ++i) {
                // The entry and its element hold the same offset and must change together, or the
                // element would report a row other than the one it is sorted under.
                b.entries[i].rel += delta;
                b.entries[i].elem->m_nRow.m_nValue += delta;
            }
        }
        m_lastKeys[bi] += keyDelta;
        for (std::size_t k = bi + 1; k < groupEnd; ++k) {
            m_blocks[k]->anchor.nBase += delta;
            m_lastKeys[k] += keyDelta;
        }
    }
    for (std::size_t g = nextGroup; g < m_groupBases.size(); ++g)
        m_groupBases[g] += delta;
    MarkDirty(bi);
    if (bi + 1 < m_blocks.size())
        MarkDirty(bi + 1);
}

// Summaries depend on the type, height and flags of the elements, so changing those in place needs
// this call before the next query. A row in a gap between blocks marks nothing.
void CLDElemMap::TouchRow(std::uint32_t row)
{
    const std::size_t bi = BlockFor(CLDElement::MakeKey(row, 0));
    if (bi < m_blocks.size() && m_blocks[bi]->FirstRow() <= row)
        MarkDirty(bi);
}

// ---------------------------------------------------------------------------------------------
// Summaries

void CLDElemMap::Summarise(std::size_t bi) const
{
    const Block& b = *m_blocks[bi];
    // The state starts from what the block above carries down, so that block must be summarised
    // first; Refresh goes upward through the indices for this reason.
    RuleState s;
    if (bi > 0) {
        const Block& above = *m_blocks[bi - 1];
        s.hasPrev = true;
        s.prevRow = above.Base() + above.carry.lastRel;
        s.prevJoinsDown = above.carry.joinsDown;
        if (above.carry.hasBlock)
            s.blockLast = std::int64_t(above.Base()) + above.carry.blockEndRel;
    }
    b.comments.clear();
    b.starts.clear();
    b.lines = 0;
    b.strays = 0;
    const std::vector<Entry>& es = b.entries;
    std::size_t k = 0;
    while (k < es.size()) {
        const std::uint32_t rel = es[k].rel;
        const std::uint32_t row = b.Row(es[k]);
        bool content = false, comment = false, joinsDown = false;
        std::int64_t blockEnd = -1;
        for (; k < es.size() && es[k].rel == rel; ++k) {
            const CLDElement& e = *es[k].elem;
            if (e.IsBlockComment()) {
                comment = true;
                if (es[k].col == 0) {
                    // A height below 1 still counts as one line, so a comment row never has zero
                    // height.
                    const auto lines = std::uint32_t(std::clamp(e.m_nHeight, 1, kMaxCommentRows));
                    b.comments.emplace_back(rel, lines);
                    b.lines += lines;
                } else {
                    ++b.strays;
                }
            } else if (e.m_nType != CLDElement::emVLine) {
                content = true;
            }
            if ((e.m_nType == CLDElement::emVLine || e.m_bVLine) && es[k].col > 0)
                joinsDown = true;
            // A function block in row 4 with height 3 reaches row 6, so rows 5 and 6 belong to its
            // network and row 7 may start a new one.
            if (e.m_bFuncBlock)
                blockEnd = std::max<std::int64_t>(blockEnd, std::int64_t(row) + e.m_nHeight - 1);
        }
        // A vertical line joins just the row directly below, so an empty row between breaks it.
        // The reach of a function block needs no such neighbour.
        const bool joined = (s.hasPrev && s.prevRow + 1 == row && s.prevJoinsDown) || std::int64_t(row) <= s.blockLast;
        // A row with a comment starts no network and ends the join by vertical lines, but leaves
        // the reach of a function block above as it was.
        if (comment) {
            s.prevJoinsDown = false;
        } else {
            if (content && !joined)
                b.starts.push_back(rel);
            s.prevJoinsDown = joinsDown;
            s.blockLast = std::max(s.blockLast, blockEnd);
        }
        s.hasPrev = true;
        s.prevRow = row;
    }
    Carry c;
    c.joinsDown = s.prevJoinsDown;
    // Kept relative to the base, so that moving the whole block leaves the carry equal and Refresh
    // does not go on to the next block.
    c.lastRel = s.prevRow - b.Base();
    // Only a function block that reaches past the block matters below; one that ends inside it
    // would make every later block look changed after rows move.
    if (s.blockLast > std::int64_t(s.prevRow)) {
        c.hasBlock = true;
        c.blockEndRel = s.blockLast - std::int64_t(b.Base());
    }
    b.carry = c;
}

void CLDElemMap::Refresh(std::size_t upTo) const
{
    if (m_blocks.empty())
        return;
    upTo = std::min(upTo, m_blocks.size() - 1);
    const auto flags = m_dirty.begin();
    for (std::size_t i = m_nFirstDirty; i <= upTo; ++i) {
        // Jumps to the next dirty block, including one flagged by the step before, so a changed
        // carry spreads down until a block's carry comes out the same.
        i = std::size_t(std::find(flags + std::ptrdiff_t(i), flags + std::ptrdiff_t(upTo) + 1, 1) - flags);
        if (i > upTo)
            break;
        const Block& b = *m_blocks[i];
        const Carry before = b.carry;
        const std::size_t comments = b.comments.size(), starts = b.starts.size();
        const std::uint64_t lines = b.lines;
        Summarise(i);
        m_dirty[i] = 0;
        // Rows that only moved leave the counts, and so the sums of the blocks below, alone.
        if (b.comments.size() != comments || b.starts.size() != starts || b.lines != lines)
            m_nSumsValid = std::min(m_nSumsValid, i + 1);
        // If the next block lies past upTo it stays flagged, and the first-dirty mark set after
        // the loop still covers it.
        if (i + 1 < m_blocks.size() && !(b.carry == before))
            m_dirty[i + 1] = 1;
    }
    m_nFirstDirty = std::max(m_nFirstDirty, upTo + 1);
    for (std::size_t i = std::max<std::size_t>(m_nSumsValid, 1); i <= upTo; ++i) {
        const Block& a = *m_blocks[i - 1];
        const Block& b = *m_blocks[i];
        b.commentsAbove = a.commentsAbove + a.comments.size();
        b.linesAbove = a.linesAbove + a.lines;
        b.networksAbove = a.networksAbove + a.starts.size();
    }
    if (m_nSumsValid == 0) {
        const Block& b = *m_blocks[0];
        b.commentsAbove = b.linesAbove = b.networksAbove = 0;
    }
    m_nSumsValid = std::max(m_nSumsValid, upTo + 1);
}

std::vector<std::pair<std::uint32_t, const CLDElement*>> CLDElemMap::Comments() const
{
    std::vector<std::pair<std::uint32_t, const CLDElement*>> out;
    if (m_blocks.empty())
        return out;
    Refresh(m_blocks.size() - 1);
    for (const auto& block : m_blocks) {
        const Block& b = *block;
        // The summary lists just first-column comments, so a block with comments in other columns
        // is searched entry by entry.
        if (b.strays > 0) {
            for (const Entry& e : b.entries)
                if (e.elem->IsBlockComment())
                    out.emplace_back(b.Row(e), e.elem.get());
            continue;
        }
        // A first-column comment is the first entry of its row.
        auto at = b.entries.cbegin();
        for (const auto& [rel, lines] : b.comments) {
            const std::uint32_t row = b.Base() + rel;
            // Comment rows ascend, so each search can start from the previous hit.
            at = std::lower_bound(at, b.entries.cend(), row, [&b](const Entry& e, std::uint32_t r) { return b.Row(e) < r; });
            out.emplace_back(row, at->elem.get());
        }
    }
    return out;
}

// Counts first-column comments in the rows before the given one, without that row itself, along
// with their text lines.
CLDElemMap::tagCommentSums CLDElemMap::CommentsAbove(std::uint32_t row) const
{
    tagCommentSums out;
    if (m_blocks.empty())
        return out;
    const std::size_t bi = BlockFor(CLDElement::MakeKey(row, 0));
    if (bi == m_blocks.size()) {
        Refresh(bi - 1);
        const Block& b = *m_blocks[bi - 1];
        out.rows = b.commentsAbove + b.comments.size();
        out.lines = b.linesAbove + b.lines;
        return out;
    }
    Refresh(bi);
    const Block& b = *m_blocks[bi];
    out.rows = b.commentsAbove;
    out.lines = b.linesAbove;
    for (const auto& [rel, lines] : b.comments) {
        if (b.Base() + rel >= row)
            break;
        ++out.rows;
        out.lines += lines;
    }
    return out;
}

std::uint32_t CLDElemMap::RowAtHeight(std::int64_t y, int cell, int line, std::int64_t& top) const
{
    y = std::max<std::int64_t>(y, 0);
    const std::int64_t h = std::max(1, cell);
    std::uint32_t baseRow = 0;
    std::int64_t baseTop = 0;
    if (!m_blocks.empty()) {
        Refresh(m_blocks.size() - 1);
        auto firstTop = [&](const Block& b) {
            // Counts every row above as a plain one, then swaps the cell height of each comment
            // row for the height of its lines.
            return std::int64_t(b.FirstRow()) * h + std::int64_t(b.linesAbove) * line - std::int64_t(b.commentsAbove) * h;
        };
        // The last block whose first row starts at or above y.
        auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), y,
                                   [&](std::int64_t v, const std::unique_ptr<Block>& b) { return v < firstTop(*b); });
        if (it != m_blocks.begin()) {
            const Block& b = **std::prev(it);
            baseRow = b.FirstRow();
            baseTop = firstTop(b);
            for (const auto& [rel, lines] : b.comments) {
                const std::uint32_t row = b.Base() + rel;
                const std::int64_t rowTop = baseTop + std::int64_t(row - baseRow) * h;
                if (y < rowTop)
                    break;
                const std::int64_t tall = std::int64_t(lines) * line;
                if (y < rowTop + tall) {
                    top = rowTop;
                    return row;
                }
                // Past a comment, measuring goes on from the row below it, so what remains up to
                // the next comment is plain rows.
                baseRow = row + 1;
                baseTop = rowTop + tall;
            }
        }
    }
    // Below the last comment the rows are of equal height. The limit keeps the result at kMaxRow +
    // 1 or less however large y is.
    const std::int64_t more = std::min<std::int64_t>((y - baseTop) / h, std::int64_t(kMaxRow) + 1 - baseRow);
    top = baseTop + more * h;
    return baseRow + std::uint32_t(more);
}

// Counts the networks that start before the row, which is also the zero-based number of a network
// starting in it.
std::uint32_t CLDElemMap::NetworksAbove(std::uint32_t row) const
{
    if (m_blocks.empty())
        return 0;
    const std::size_t bi = BlockFor(CLDElement::MakeKey(row, 0));
    if (bi == m_blocks.size())
        return NetworkCount();
    Refresh(bi);
    const Block& b = *m_blocks[bi];
    std::uint64_t n = b.networksAbove;
    for (std::uint32_t rel : b.starts) {
        if (b.Base() + rel >= row)
            break;
        ++n;
    }
    return std::uint32_t(n);
}

std::uint32_t CLDElemMap::NetworkCount() const
{
    if (m_blocks.empty())
        return 0;
    Refresh(m_blocks.size() - 1);
    const Block& b = *m_blocks.back();
    return std::uint32_t(b.networksAbove + b.starts.size());
}

// Gives start row and zero-based number for networks that start within the range, both ends
// included. With starts in rows 0, 5 and 9, the range 4 to 8 gives row 5 with number 1; the
// earlier start is counted but not listed.
std::vector<std::pair<std::uint32_t, std::uint32_t>> CLDElemMap::NetworksBetween(std::uint32_t first, std::uint32_t last) const
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    if (m_blocks.empty() || last < first)
        return out;
    for (std::size_t bi = BlockFor(CLDElement::MakeKey(first, 0)); bi < m_blocks.size(); ++bi) {
        // Refreshing block by block leaves those below the range dirty until they are needed.
        Refresh(bi);
        const Block& b = *m_blocks[bi];
        if (b.FirstRow() > last)
            break;
        std::uint64_t n = b.networksAbove;
        for (std::uint32_t rel : b.starts) {
            const std::uint32_t row = b.Base() + rel;
            if (row > last)
                return out;
            if (row >= first)
                out.emplace_back(row, std::uint32_t(n));
            ++n;
        }
    }
    return out;
}
