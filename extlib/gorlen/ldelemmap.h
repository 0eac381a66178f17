#pragma once
// The elements of a ladder filed by cell, in row-then-column order, behind the interface of an
// ordered map keyed by CLDElement::MakeKey(row, col): find, lower_bound, upper_bound and
// iteration with ->first the key and ->second the element.
//
// Inside, the elements lie in blocks of whole rows, each with a base row; a filed element's row is
// its block's base plus its own offset (CLDElemRow). Blocks go in groups of a fixed number by
// their place, and a block's base is its group's base plus the block's own offset (so are the
// last keys the blocks are searched by). Inserting or deleting rows moves the offsets in one
// block, the offsets of the blocks after it in its group and the bases of the groups below: its
// cost hardly grows with the program, and no element is filed again.
//
// Each block also keeps what the views ask of a long program without walking it: its
// block-comment rows with their text lines (the row layout) and the rows where networks start.
// They are worked out again block by block after a block, or the one above it, changed, and are
// summed over the blocks above again from the first block whose counts changed.
//
// Iterators and the items they show are valid until the map changes.
#include "extlib/gorlen/ldelement.h"
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CLDElemMap {
    struct Block;

public:
    // The largest row whose cells have keys (keys stay within 32 bits).
    static constexpr std::uint32_t kMaxRow = 0xFFFFFFFFu / CLDElement::m_nMapFactor - 1;

    struct Item {
        std::uint32_t first;
        const LDElemPtr& second;
    };

    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using pointer = const Item*;
        using reference = const Item&;

        const_iterator() = default;
        const_iterator(const const_iterator& o) : m_map(o.m_map), m_block(o.m_block), m_index(o.m_index) {}
        const_iterator& operator=(const const_iterator& o)
        {
            m_map = o.m_map;
            m_block = o.m_block;
            m_index = o.m_index;
            m_item.reset();
            return *this;
        }
        const Item& operator*() const
        {
            if (!m_item)
                m_item.emplace(Item{m_map->KeyAt(m_block, m_index), m_map->m_blocks[m_block]->entries[m_index].elem});
            return *m_item;
        }
        const Item* operator->() const { return &**this; }
        const_iterator& operator++()
        {
            m_item.reset();
            if (++m_index == m_map->m_blocks[m_block]->entries.size()) {
                ++m_block;
                m_index = 0;
            }
            return *this;
        }
        const_iterator& operator--()
        {
            m_item.reset();
            if (m_index == 0) {
                --m_block;
                m_index = m_map->m_blocks[m_block]->entries.size() - 1;
            } else {
                --m_index;
            }
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_block == o.m_block && m_index == o.m_index; }

    private:
        friend class CLDElemMap;
        const_iterator(const CLDElemMap* map, std::size_t block, std::size_t index) : m_map(map), m_block(block), m_index(index)
        {}
        const CLDElemMap* m_map = nullptr;
        std::size_t m_block = 0;
        std::size_t m_index = 0;
        mutable std::optional<Item> m_item;
    };
    using iterator = const_iterator;

    CLDElemMap();
    ~CLDElemMap();
    CLDElemMap(const CLDElemMap&) = delete;
    CLDElemMap& operator=(const CLDElemMap&) = delete;
    void swap(CLDElemMap& other) noexcept;

    bool empty() const { return m_nSize == 0; }
    std::size_t size() const { return m_nSize; }
    // Takes every element out (they keep their rows).
    void clear();
    const_iterator begin() const { return {this, 0, 0}; }
    const_iterator end() const { return {this, m_blocks.size(), 0}; }
    const_iterator find(std::uint32_t key) const;
    const_iterator lower_bound(std::uint32_t key) const;
    const_iterator upper_bound(std::uint32_t key) const;
    std::size_t count(std::uint32_t key) const { return find(key) != end() ? 1 : 0; }
    // Takes the element at the key out; the number taken (0 or 1).
    std::size_t erase(std::uint32_t key);
    // Files the element at its row and column; an element filed there before is taken out.
    // Filing an element again where it is changes nothing.
    void Put(const LDElemPtr& elem);
    // The largest key in use, 0 when empty.
    std::uint32_t LastKey() const { return m_lastKeys.empty() ? 0 : LastKeyOf(m_lastKeys.size() - 1); }

    // Every element at fromRow or below moves by `by` rows (up when negative). The caller makes
    // sure that the rows they land on are empty and inside the grid.
    void ShiftRows(std::uint32_t fromRow, std::int64_t by);
    // An element of the row changed its vertical line, its height or its kind in place.
    void TouchRow(std::uint32_t row);

    // ---- What the views ask ----
    // Block-comment rows (in the first column) above the row and their text lines; a comment
    // counts at least 1 and at most 0xFFFF lines.
    struct tagCommentSums {
        std::uint64_t rows = 0;
        std::uint64_t lines = 0;
    };
    tagCommentSums CommentsAbove(std::uint32_t row) const;
    // The row that height y falls in, rows being `cell` tall and comment lines `line` tall, and
    // that row's top; heights above 0 give the first row, none gives a row past kMaxRow + 1.
    std::uint32_t RowAtHeight(std::int64_t y, int cell, int line, std::int64_t& top) const;
    // Networks: a row with an element other than lines and comments starts one unless a vertical
    // line comes down into it from the row just above or a function block above reaches it; a
    // comment row breaks the line.
    std::uint32_t NetworksAbove(std::uint32_t row) const;
    std::uint32_t NetworkCount() const;
    // The first rows of the networks that start in [first, last], ascending, with their numbers.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> NetworksBetween(std::uint32_t first, std::uint32_t last) const;
    // Every block comment, in any column, with its row, in key order: read from the blocks'
    // summaries, so that only the comments themselves are touched in a long program.
    std::vector<std::pair<std::uint32_t, const CLDElement*>> Comments() const;

private:
    struct Entry {
        std::uint32_t rel;  // row - block base, modulo 2^32
        std::uint32_t col;
        LDElemPtr elem;
    };
    // What a block hands down to the next one for the network rule (rows relative to its base).
    struct Carry {
        bool joinsDown = false;
        std::uint32_t lastRel = 0;
        bool hasBlock = false;  // a function block reaches below the block
        std::int64_t blockEndRel = 0;
        bool operator==(const Carry&) const = default;
    };
    struct Block {
        CLDRowAnchor anchor;
        std::vector<Entry> entries;
        // Summary, worked out lazily (when its flag in m_dirty is up) from the entries and the
        // block above.
        mutable std::vector<std::pair<std::uint32_t, std::uint32_t>> comments;  // rel row, lines
        mutable std::vector<std::uint32_t> starts;                              // rel rows of network starts
        mutable std::uint64_t lines = 0;
        mutable std::uint32_t strays = 0;  // block comments outside the first column
        mutable Carry carry;
        // Sums over the blocks above.
        mutable std::uint64_t commentsAbove = 0, linesAbove = 0, networksAbove = 0;
        std::uint32_t Base() const { return anchor.Base(); }
        std::uint32_t Row(const Entry& e) const { return Base() + e.rel; }
        std::uint32_t FirstRow() const { return Row(entries.front()); }
    };

    std::uint32_t KeyAt(std::size_t block, std::size_t index) const
    {
        const Block& b = *m_blocks[block];
        const Entry& e = b.entries[index];
        return CLDElement::MakeKey(b.Row(e), e.col);
    }
    // Keys wrap modulo 2^32 like rows: a group's base times the key factor plus the block's own
    // last key gives the key itself.
    std::uint32_t LastKeyOf(std::size_t block) const
    {
        return m_groupBases[block / kBlocksPerGroup] * CLDElement::m_nMapFactor + m_lastKeys[block];
    }
    void SetLastKey(std::size_t block, std::uint32_t key)
    {
        m_lastKeys[block] = key - m_groupBases[block / kBlocksPerGroup] * CLDElement::m_nMapFactor;
    }
    // The first block whose last key is at or after the key (m_blocks.size() when none).
    std::size_t BlockFor(std::uint32_t key) const;
    // The first entry of the block at or after the key.
    std::size_t EntryFor(const Block& b, std::uint32_t key) const;
    static void Attach(const LDElemPtr& e, const Block& b, std::uint32_t row);
    static void Detach(const LDElemPtr& e);
    // Blocks from `first` on have moved in m_blocks: each goes into the group its place now gives
    // it, keeping its rows.
    void Regroup(std::size_t first);
    void Split(std::size_t block);
    void Merge(std::size_t first);
    void RemoveBlock(std::size_t block);
    void MarkDirty(std::size_t block);
    void MarkStructure(std::size_t block);
    void Refresh(std::size_t upTo) const;
    void Summarise(std::size_t block) const;

    static constexpr std::size_t kBlocksPerGroup = 32;

    std::vector<std::unique_ptr<Block>> m_blocks;
    std::vector<std::uint32_t> m_lastKeys;  // per block, over its group's base, for the search
    std::deque<std::uint32_t> m_groupBases;  // blocks point at them: they never move
    mutable std::vector<char> m_dirty;       // per block: its summary is to be worked out again
    std::size_t m_nSize = 0;
    mutable std::size_t m_nFirstDirty = 0;  // blocks above are summarised
    mutable std::size_t m_nSumsValid = 0;   // blocks above have their sums
};
