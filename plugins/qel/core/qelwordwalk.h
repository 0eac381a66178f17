#pragma once
// The walk over a register image that packing and unpacking share: a map is written once as a
// sequence of blocks and words, and the walk either collects the words from the record or
// stores read words back into it.
#include "plugins/qel/core/qelpack.h"
#include <algorithm>
#include <functional>
#include <optional>

namespace qel {

class CWordWalk {
public:
    // Packing: words are collected from r (a copy the walk may touch).
    explicit CWordWalk(int maxBlock) : m_maxBlock(maxBlock) {}
    // Unpacking: words are taken from image; missing words leave their fields alone.
    CWordWalk(int maxBlock, const QVector<std::int16_t>& image) : m_maxBlock(maxBlock), m_in(&image) {}

    bool Unpacking() const { return m_in != nullptr; }

    void Block(int address, int count)
    {
        while (count > 0) {
            const int n = m_maxBlock > 0 ? std::min(count, m_maxBlock) : count;
            m_image.transfers.push_back({address, n});
            address += n;
            count -= n;
        }
    }
    // A field in both directions (32-bit fields travel as their low 16 bits).
    template <class T> void W(T& field)
    {
        if (Unpacking()) {
            if (const auto v = Next())
                field = static_cast<T>(*v);
        } else {
            m_image.words.push_back(static_cast<std::int16_t>(field));
        }
    }
    template <class A> void Each(A& arr, int from = 0, int to = 8)
    {
        for (int i = from; i < to; ++i)
            W(arr[i]);
    }
    // A value only written; its word is skipped when read.
    void Out(int value)
    {
        if (Unpacking())
            Next();
        else
            m_image.words.push_back(static_cast<std::int16_t>(value));
    }
    // Written as value, stored through store when read.
    void Custom(int value, const std::function<void(std::int16_t)>& store)
    {
        if (Unpacking()) {
            if (const auto v = Next())
                store(*v);
        } else {
            m_image.words.push_back(static_cast<std::int16_t>(value));
        }
    }

    QelImage Take() { return std::move(m_image); }

private:
    std::optional<std::int16_t> Next()
    {
        if (m_pos >= m_in->size()) {
            ++m_pos;
            return std::nullopt;
        }
        return (*m_in)[m_pos++];
    }

    int m_maxBlock;
    const QVector<std::int16_t>* m_in = nullptr;
    qsizetype m_pos = 0;
    QelImage m_image;
};

// Channel bits on the extension bus: channel k of a group of 4 in bit 4k.
inline std::uint16_t g_SpreadBits(unsigned bits4)
{
    std::uint16_t w = 0;
    for (int k = 0; k < 4; ++k)
        if (bits4 & (1u << k))
            w |= std::uint16_t(1u << (4 * k));
    return w;
}
inline unsigned g_GatherBits(std::uint16_t word)
{
    unsigned b = 0;
    for (int k = 0; k < 4; ++k)
        if (word & (1u << (4 * k)))
            b |= 1u << k;
    return b;
}

}  // namespace qel
