#pragma once
// The point array of a series, and the sample arrays of the monitor programs: items kept in
// chunks of a fixed size, so that a store of millions of items grows by one chunk at a time
// without moving what it holds (a block appended costs the same at any size), drops from the
// front give whole chunks back, and the dropped front can be handed to another owner (a save
// on another thread) without copying it.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>
#include <sys/mman.h>

namespace chart {

struct SChartXYPoint {
    double x = 0;
    double y = 0;
};

template <class T> class CChunkedStore {
    static_assert(std::is_trivially_copyable_v<T>, "items move with memcpy and memmove");

public:
    // A chunk is 2 MiB (the most items of a power of two that fit): the size of a huge page,
    // which the chunk is given where the system has them, so that filling a store faults in one
    // page per chunk and not 512; the table of chunks stays small.
    static constexpr size_t kChunkBytes = size_t(1) << 21;
    static constexpr unsigned kChunkShift = unsigned(std::bit_width(kChunkBytes / sizeof(T)) - 1);
    static constexpr size_t kChunkItems = size_t(1) << kChunkShift;
    static constexpr size_t kChunkMask = kChunkItems - 1;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;
        const_iterator() = default;
        const_iterator(const CChunkedStore* store, size_t index) : m_store(store), m_index(index) {}
        reference operator*() const { return (*m_store)[m_index]; }
        pointer operator->() const { return &(*m_store)[m_index]; }
        reference operator[](difference_type n) const { return (*m_store)[size_t(difference_type(m_index) + n)]; }
        const_iterator& operator++() { ++m_index; return *this; }
        const_iterator operator++(int) { const_iterator t = *this; ++m_index; return t; }
        const_iterator& operator--() { --m_index; return *this; }
        const_iterator operator--(int) { const_iterator t = *this; --m_index; return t; }
        const_iterator& operator+=(difference_type n) { m_index = size_t(difference_type(m_index) + n); return *this; }
        const_iterator& operator-=(difference_type n) { m_index = size_t(difference_type(m_index) - n); return *this; }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return difference_type(a.m_index) - difference_type(b.m_index); }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_index == b.m_index; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.m_index <=> b.m_index; }
        size_t Index() const { return m_index; }

    private:
        const CChunkedStore* m_store = nullptr;
        size_t m_index = 0;
    };

    CChunkedStore() = default;
    ~CChunkedStore() { Release(); }
    CChunkedStore(const CChunkedStore&) = delete;
    CChunkedStore& operator=(const CChunkedStore&) = delete;
    CChunkedStore(CChunkedStore&& other) noexcept { Swap(other); }
    CChunkedStore& operator=(CChunkedStore&& other) noexcept
    {
        if (this != &other) {
            Release();
            Swap(other);
        }
        return *this;
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](size_t i) { return At(m_head + i); }
    const T& operator[](size_t i) const { return At(m_head + i); }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[m_size - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_size}; }

    // Throw std::bad_alloc when there is no memory for a new chunk.
    void PushBack(const T& item)
    {
        const size_t at = m_head + m_size;
        if ((at >> kChunkShift) == m_chunks.size())
            AddChunk();
        At(at) = item;
        ++m_size;
    }
    void Append(const T* items, size_t n)
    {
        while (n > 0) {
            const size_t at = m_head + m_size;
            if ((at >> kChunkShift) == m_chunks.size())
                AddChunk();
            const size_t piece = std::min(n, kChunkItems - (at & kChunkMask));
            std::memcpy(&At(at), items, piece * sizeof(T));
            items += piece;
            n -= piece;
            m_size += piece;
        }
    }
    // Moves the items from index on one place back to make room.
    void Insert(size_t index, const T& item)
    {
        PushBack(item);
        const size_t begin = m_head + index;
        size_t hi = m_head + m_size - 1;  // the highest place that takes the item before it
        while (hi > begin) {
            T* chunk = m_chunks[hi >> kChunkShift];
            const size_t start = hi & ~kChunkMask;
            const size_t low = std::max(begin + 1, start);  // the lowest place of this chunk that takes one
            if (low > start) {
                std::memmove(chunk + (low - start), chunk + (low - start) - 1, (hi - low + 1) * sizeof(T));
            } else {
                std::memmove(chunk + 1, chunk, (hi - start) * sizeof(T));
                chunk[0] = m_chunks[(start - 1) >> kChunkShift][kChunkMask];
            }
            hi = low - 1;
        }
        (*this)[index] = item;
    }
    // Drops the first n items (all when there are fewer); chunks left empty are freed.
    void EraseFront(size_t n)
    {
        if (n >= m_size) {
            Release();
            return;
        }
        const size_t first = m_head + n;
        const size_t whole = first >> kChunkShift;
        for (size_t k = 0; k < whole; ++k)
            std::free(m_chunks[k]);
        m_chunks.erase(m_chunks.begin(), m_chunks.begin() + std::ptrdiff_t(whole));
        m_head = first & kChunkMask;
        m_size -= n;
    }
    // Moves the first n items (all when there are fewer) into a store of their own: whole chunks
    // change owner, only the chunk the cut runs through is copied.
    CChunkedStore TakeFront(size_t n)
    {
        CChunkedStore out;
        if (n >= m_size) {
            Swap(out);
            return out;
        }
        const size_t first = m_head + n;
        const size_t whole = first >> kChunkShift;
        const size_t rest = first & kChunkMask;
        out.m_chunks.reserve(whole + 1);
        out.m_chunks.assign(m_chunks.begin(), m_chunks.begin() + std::ptrdiff_t(whole));
        m_chunks.erase(m_chunks.begin(), m_chunks.begin() + std::ptrdiff_t(whole));
        if (rest > 0) {
            out.AddChunk();
            std::memcpy(out.m_chunks.back(), m_chunks.front(), rest * sizeof(T));
        }
        out.m_head = m_head;
        out.m_size = n;
        m_head = rest;
        m_size -= n;
        return out;
    }
    // Calls f(const T* items, size_t count) for the items first .. first + count - 1 in pieces
    // that lie contiguous in memory.
    template <class F> void ForEachPiece(size_t first, size_t count, F&& f) const
    {
        size_t at = m_head + first;
        while (count > 0) {
            const size_t piece = std::min(count, kChunkItems - (at & kChunkMask));
            f(&At(at), piece);
            at += piece;
            count -= piece;
        }
    }
    // Empties the store and gives its memory back.
    void Release()
    {
        for (T* chunk : m_chunks)
            std::free(chunk);
        m_chunks.clear();
        m_chunks.shrink_to_fit();
        m_head = m_size = 0;
    }

private:
    T& At(size_t absolute) const { return m_chunks[absolute >> kChunkShift][absolute & kChunkMask]; }
    void AddChunk()
    {
        if (m_chunks.size() == m_chunks.capacity())
            m_chunks.reserve(std::max<size_t>(8, 2 * m_chunks.size()));
        void* chunk = std::aligned_alloc(kChunkBytes, kChunkBytes);
        if (!chunk)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        ::madvise(chunk, kChunkBytes, MADV_HUGEPAGE);
#endif
        m_chunks.push_back(static_cast<T*>(chunk));
    }
    void Swap(CChunkedStore& other) noexcept
    {
        m_chunks.swap(other.m_chunks);
        std::swap(m_head, other.m_head);
        std::swap(m_size, other.m_size);
    }

    std::vector<T*> m_chunks;
    size_t m_head = 0;  // items dropped from the front of the first chunk
    size_t m_size = 0;
};

using CPointStore = CChunkedStore<SChartXYPoint>;

}  // namespace chart
