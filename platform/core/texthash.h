#pragma once
// Hashing of the short texts the large tables are keyed by: element names ("D123", "X10"),
// instruction contexts, file names, keys and sections of description files.
//
// g_HashText is a keyed multiply-fold hash over the text's UTF-16 units (or bytes, for texts kept
// as bytes), in the manner of wyhash, its key drawn from the system's random source once per
// process. A name of a few
// characters costs a couple of nanoseconds, whatever Qt's hash seed is (Qt's seeded hash takes
// a slow path for strings under 8 characters on some processors), and a file written to make
// a table's texts collide cannot know the key, so tables keyed by texts from outside files keep
// their speed. The hash differs from one process to the next: never store it.
//
// CTextIndex numbers distinct texts in first-use order (each text is hashed once when it comes
// in; lookups take a view, so a caller finds a name it formatted on the stack without making a
// string of it). CTextMap keeps a value beside each text. Neither removes single texts; a table
// that must, takes CTextHash and CTextEqual into a standard container.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

struct tagTextHashKey {
    std::uint64_t k[3];
};
// Set when the library is loaded, before any other initialiser of it or of a library that uses it.
extern const tagTextHashKey g_textHashKey;

namespace texthash {
inline std::uint64_t Load64(const unsigned char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline std::uint64_t Load32(const unsigned char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline std::uint64_t Load16(const unsigned char* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
// Both halves of the 128-bit product, folded.
inline std::uint64_t Mix(std::uint64_t a, std::uint64_t b)
{
    const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return std::uint64_t(r) ^ std::uint64_t(r >> 64);
}
}  // namespace texthash

inline std::size_t g_HashBytes(const void* data, std::size_t n) noexcept
{
    using namespace texthash;
    const auto* p = static_cast<const unsigned char*>(data);
    const std::uint64_t* k = g_textHashKey.k;
    std::uint64_t seed = k[0], a = 0, b = 0;
    if (n <= 16) {
        // Overlapping loads: with the length mixed in, they give every text its own pair.
        if (n >= 8) {
            a = Load64(p);
            b = Load64(p + n - 8);
        } else if (n >= 4) {
            a = Load32(p);
            b = Load32(p + n - 4);
        } else if (n) {
            a = std::uint64_t(p[0]) << 16 | std::uint64_t(p[n / 2]) << 8 | p[n - 1];
        }
    } else {
        std::size_t left = n;
        for (; left > 16; p += 16, left -= 16)
            seed = Mix(Load64(p) ^ k[1], Load64(p + 8) ^ seed);
        a = Load64(p + left - 16);
        b = Load64(p + left - 8);
    }
    return std::size_t(Mix(k[2] ^ n, Mix(a ^ k[1], b ^ seed)));
}

// A text by its UTF-16 units.
inline std::size_t g_HashText(QStringView text) noexcept
{
    return g_HashBytes(text.utf16(), std::size_t(text.size()) * 2);
}
// A text kept as bytes (the names of description files).
inline std::size_t g_HashText(QByteArrayView text) noexcept
{
    return g_HashBytes(text.data(), std::size_t(text.size()));
}

// For standard containers keyed by QString (or QByteArray), looked up by the string or a view alike.
struct CTextHash {
    using is_transparent = void;
    std::size_t operator()(QStringView text) const noexcept { return g_HashText(text); }
    std::size_t operator()(QByteArrayView text) const noexcept { return g_HashText(text); }
    std::size_t operator()(const QString& text) const noexcept { return g_HashText(QStringView(text)); }
    std::size_t operator()(const QByteArray& text) const noexcept { return g_HashText(QByteArrayView(text)); }
};
struct CTextEqual {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept
    {
        if (a.size() != b.size())
            return false;
        // Names are a few characters: a loop beats a call.
        const char16_t* p = a.utf16();
        const char16_t* q = b.utf16();
        for (qsizetype i = 0; i < a.size(); ++i)
            if (p[i] != q[i])
                return false;
        return true;
    }
    bool operator()(QByteArrayView a, QByteArrayView b) const noexcept
    {
        return a.size() == b.size() && (a.isEmpty() || std::memcmp(a.data(), b.data(), std::size_t(a.size())) == 0);
    }
};

// Distinct texts, each numbered once in first-use order (from 0).
class CTextIndex {
public:
    static constexpr std::uint32_t npos = 0xFFFFFFFFu;
    CTextIndex() { Clear(); }

    // The number of a text; npos when the index does not have it.
    std::uint32_t Find(QStringView text) const { return Lookup(text, g_HashText(text)).second; }
    // The number of a text, the text added when new (*added then says so).
    std::uint32_t Intern(QStringView text, bool* added = nullptr)
    {
        const std::size_t h = g_HashText(text);
        const auto [slot, id] = Lookup(text, h);
        if (added)
            *added = id == npos;
        return id != npos ? id : Add(slot, text, h);
    }
    const QString& At(std::uint32_t id) const { return m_texts[id]; }
    std::uint32_t Size() const { return std::uint32_t(m_texts.size()); }
    bool Empty() const { return m_texts.empty(); }
    void Clear();
    void Reserve(std::size_t n);

private:
    struct Slot {
        std::uint32_t tag = 0;  // the hash's upper half
        std::uint32_t id = 0;   // number + 1; 0 free
    };
    static std::uint32_t Tag(std::size_t h) { return std::uint32_t(std::uint64_t(h) >> 32); }
    // The slot holding the text with its number, or the free slot where it would go with npos.
    std::pair<std::size_t, std::uint32_t> Lookup(QStringView text, std::size_t h) const
    {
        const std::size_t mask = m_slots.size() - 1;
        const std::uint32_t tag = Tag(h);
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            const Slot s = m_slots[i];
            if (!s.id)
                return {i, npos};
            if (s.tag == tag && CTextEqual()(m_texts[s.id - 1], text))
                return {i, s.id - 1};
        }
    }
    std::uint32_t Add(std::size_t slot, QStringView text, std::size_t h);
    void Rehash(std::size_t nSlots);

    std::vector<QString> m_texts;
    std::vector<std::size_t> m_hashes;
    std::vector<Slot> m_slots;
};

// A value for each distinct text, kept in the order the texts came; a value stays where it is
// while others are added.
template <class Value> class CTextMap {
public:
    Value* Find(QStringView key)
    {
        const std::uint32_t id = m_keys.Find(key);
        return id == CTextIndex::npos ? nullptr : &m_values[id];
    }
    const Value* Find(QStringView key) const { return const_cast<CTextMap*>(this)->Find(key); }
    bool Contains(QStringView key) const { return m_keys.Find(key) != CTextIndex::npos; }
    // The value of the key, made from args when the key is new; second says whether it was.
    template <class... Args> std::pair<Value*, bool> TryEmplace(QStringView key, Args&&... args)
    {
        bool added = false;
        const std::uint32_t id = m_keys.Intern(key, &added);
        if (added)
            m_values.emplace_back(std::forward<Args>(args)...);
        return {&m_values[id], added};
    }
    Value& operator[](QStringView key) { return *TryEmplace(key).first; }
    std::uint32_t Size() const { return m_keys.Size(); }
    const QString& KeyAt(std::uint32_t id) const { return m_keys.At(id); }
    Value& ValueAt(std::uint32_t id) { return m_values[id]; }
    const Value& ValueAt(std::uint32_t id) const { return m_values[id]; }
    void Clear()
    {
        m_keys.Clear();
        m_values.clear();
    }

private:
    CTextIndex m_keys;
    std::deque<Value> m_values;
};
