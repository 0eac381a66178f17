#include "platform/core/texthash.h"
#include <chrono>
#include <sys/random.h>

namespace {
tagTextHashKey MakeTextHashKey()
{
    tagTextHashKey key{};
    auto* bytes = reinterpret_cast<unsigned char*>(key.k);
    std::size_t got = 0;
    while (got < sizeof key.k) {
        const ssize_t n = ::getrandom(bytes + got, sizeof key.k - got, 0);
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    if (got < sizeof key.k) {
        // No random source (a sandbox without the call): the clock and where the library lies
        // still differ from run to run.
        std::uint64_t x = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          std::uint64_t(reinterpret_cast<std::uintptr_t>(&key));
        for (std::uint64_t& k : key.k) {
            x += 0x9E3779B97F4A7C15ull;  // splitmix64
            std::uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            k ^= z ^ (z >> 31);
        }
    }
    // A zero factor would fold every text of a length to one value.
    for (std::uint64_t& k : key.k)
        k |= 1;
    return key;
}
}  // namespace

// Before every other initialiser of the library: a table made while it loads uses this key too.
__attribute__((init_priority(101))) const tagTextHashKey g_textHashKey = MakeTextHashKey();

void CTextIndex::Clear()
{
    m_texts.clear();
    m_hashes.clear();
    m_slots.assign(16, Slot());
}

void CTextIndex::Reserve(std::size_t n)
{
    std::size_t nSlots = m_slots.size();
    while (nSlots < 2 * n)
        nSlots *= 2;
    if (nSlots != m_slots.size())
        Rehash(nSlots);
    m_texts.reserve(n);
    m_hashes.reserve(n);
}

std::uint32_t CTextIndex::Add(std::size_t slot, QStringView text, std::size_t h)
{
    const auto id = std::uint32_t(m_texts.size());
    m_texts.push_back(text.toString());
    m_hashes.push_back(h);
    m_slots[slot] = {Tag(h), id + 1};
    // At most half full: a miss ends after a probe or two.
    if (m_texts.size() * 2 > m_slots.size())
        Rehash(m_slots.size() * 2);
    return id;
}

void CTextIndex::Rehash(std::size_t nSlots)
{
    std::vector<Slot> table(nSlots);
    const std::size_t mask = nSlots - 1;
    for (std::uint32_t id = 0; id < m_texts.size(); ++id) {
        std::size_t i = m_hashes[id] & mask;
        while (table[i].id)
            i = (i + 1) & mask;
        table[i] = {Tag(m_hashes[id]), id + 1};
    }
    m_slots = std::move(table);
}
