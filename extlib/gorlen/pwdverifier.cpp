/*
 * Makes and checks password verifiers, texts of the form scheme$iterations$salt$hash with salt and
 * hash in Base64. Making one draws a random salt and derives the hash with PBKDF2 over
 * HMAC-SHA256; checking parses the text, repeats the derivation with the stored salt and iteration
 * count and compares the hashes. Both sides must agree on the UTF-8 form of the password and on
 * the hash length. The hash classes are plain copyable state, which lets HMAC start each of its
 * many calls from prepared copies.
 */
#include "extlib/gorlen/pwdverifier.h"
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {
const QString kScheme = QStringLiteral("pbkdf2-sha256");
// Must stay within the 8 to 64 bytes Parse accepts, or newly made verifiers would be refused.
constexpr int kSaltBytes = 16;
// Equals one SHA-256 output, so a verifier needs just one PBKDF2 block. Changing it makes Parse
// refuse the verifiers already stored.
constexpr int kHashBytes = 32;
// Bounds a stored verifier may name: none weaker than the ones written here (a forged file
// cannot make a password cheap to guess), none so costly that an opening hangs.
constexpr int kMinIterations = kPbkdf2DefaultIterations;
constexpr int kMaxIterations = 2000000;

struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// Takes a text apart and checks every part. On failure out may already hold the iteration count,
// so it is to be used only after true.
bool Parse(const QString& text, Parsed& out)
{
    // Neither Base64 nor a decimal number contains '$', so a well-formed text splits into exactly
    // four parts.
    const QStringList parts = text.split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    out.iterations = parts[1].toInt(&ok);
    if (!ok || out.iterations < kMinIterations || out.iterations > kMaxIterations)
        return false;
    // With this option a wrong character makes decoding fail instead of being skipped.
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.size() < 8 || salt.decoded.size() > 64 || hash.decoded.size() != kHashBytes)
        return false;
    out.salt = *salt;
    out.hash = *hash;
    return true;
}

// SHA-256 kept as raw state, so HMAC's padded keys are hashed once per call rather than once
// per iteration: a verifier check runs tens of thousands of iterations.
class CSha256 {
public:
    CSha256() = default;
    // Collects input into 64-byte blocks and compresses each full one. After a call m_fill is
    // below 64: 70 bytes into a fresh object compress one block and leave 6 waiting. With size 0
    // the pointer is not touched, so it may be null.
    void Add(const std::uint8_t* data, std::size_t size)
    {
        m_length += size;
        while (size > 0) {
            const std::size_t take = std::min(size, std::size_t(64) - m_fill);
            std::memcpy(m_block + m_fill, data, take);
            m_fill += take;
            data += take;
            size -= take;
            if (m_fill == 64) {
                Compress(m_block);
                m_fill = 0;
            }
        }
    }
    void Add(const QByteArray& b) { Add(reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())); }
    // Pads the message and writes the digest. The padding changes the state, so the object cannot
    // go on hashing afterwards; whoever needs the state again finishes a copy.
    void Finish(std::uint8_t out[32])
    {
        const std::uint64_t bits = m_length * 8;
        // There is always room for this byte, since Add leaves m_fill below 64.
        m_block[m_fill++] = 0x80;
        // The bit length takes bytes 56 to 63 of the last block. A 55-byte message reaches 56 with
        // its marker and fits; a 60-byte one reaches 61, so this block is closed with zeros and
        // the length goes into another.
        if (m_fill > 56) {
            std::memset(m_block + m_fill, 0, 64 - m_fill);
            Compress(m_block);
            m_fill = 0;
        }
        std::memset(m_block + m_fill, 0, 56 - m_fill);
        // The length is stored with its highest byte first, as SHA-256 requires; the same holds
        // for the state words written below.
        for (int i = 0; i < 8; ++i)
            m_block[56 + i] = std::uint8_t(bits >> (56 - 8 * i));
        Compress(m_block);
        for (int i = 0; i < 8; ++i)
            for (int k = 0; k < 4; ++k)
                out[4 * i + k] = std::uint8_t(m_state[i] >> (24 - 8 * k));
    }

private:
    // n must be 1 to 31, since a shift by 32 is undefined; the calls here use 2 to 25.
    static std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
    // Mixes one 64-byte block into the state. The input is read byte by byte, so it needs no
    // alignment and the result does not depend on the machine's byte order.
    void Compress(const std::uint8_t* p)
    {
        static constexpr std::uint32_t kRound[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = std::uint32_t(p[4 * i]) << 24 | std::uint32_t(p[4 * i + 1]) << 16 | std::uint32_t(p[4 * i + 2]) << 8 |
                   std::uint32_t(p[4 * i + 3]);
        // Extends the 16 message words to 64, each from words at least two places back, so the
        // loop must run upwards.
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
        std::uint32_t e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
            const std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // The order matters: each variable takes its neighbour's old value before that
            // neighbour is overwritten, and t1 and t2 were computed from the old values.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding to the previous state rather than replacing it chains the blocks together.
        m_state[0] += a;
        m_state[1] += b;
        m_state[2] += c;
        m_state[3] += d;
        m_state[4] += e;
        m_state[5] += f;
        m_state[6] += g;
        m_state[7] += h;
    }

    // The standard SHA-256 start values, so a default-constructed object is ready for Add.
    std::uint32_t m_state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::uint8_t m_block[64] = {};
    std::size_t m_fill = 0;
    std::uint64_t m_length = 0;
};

// HMAC-SHA256 with both padded keys hashed once; each Mac copies the prepared states.
class CHmacSha256 {
public:
    explicit CHmacSha256(const QByteArray& key)
    {
        std::uint8_t block[64] = {};
        // HMAC keys fill one 64-byte block: a longer key is replaced by its 32-byte hash, a
        // shorter one is used as it is. The rest stays zero from the initialisation.
        if (key.size() > 64) {
            CSha256 h;
            h.Add(key);
            h.Finish(block);
        } else {
            std::memcpy(block, key.constData(), std::size_t(key.size()));
        }
        std::uint8_t pad[64];
        for (int i = 0; i < 64; ++i)
            pad[i] = std::uint8_t(block[i] ^ 0x36);
        // Each pad is exactly one block, so it is compressed at once and m_fill is 0 in both
        // prepared states.
        m_inner.Add(pad, 64);
        for (int i = 0; i < 64; ++i)
            pad[i] = std::uint8_t(block[i] ^ 0x5c);
        m_outer.Add(pad, 64);
    }
    // Computes the code of a followed by b, which saves callers from joining them. out may be the
    // same buffer as a or b, because both are consumed before out is written; g_Pbkdf2Sha256
    // relies on this.
    void Mac(const std::uint8_t* a, std::size_t aSize, const std::uint8_t* b, std::size_t bSize, std::uint8_t out[32]) const
    {
        CSha256 inner = m_inner;
        inner.Add(a, aSize);
        inner.Add(b, bSize);
        std::uint8_t digest[32];
        inner.Finish(digest);
        CSha256 outer = m_outer;
        outer.Add(digest, 32);
        outer.Finish(out);
    }

private:
    CSha256 m_inner;
    CSha256 m_outer;
};
}

QByteArray g_Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength)
{
    QByteArray out;
    const CHmacSha256 mac(password);
    // Each round yields 32 bytes: a keyLength of 40 takes blocks 1 and 2, and the 64 bytes are cut
    // to 40 at the end. The standard counts blocks from 1, and the index enters the hash with its
    // highest byte first.
    for (quint32 block = 1; out.size() < keyLength; ++block) {
        const std::uint8_t index[4] = {std::uint8_t(block >> 24), std::uint8_t(block >> 16), std::uint8_t(block >> 8),
                                       std::uint8_t(block)};
        std::uint8_t u[32];
        mac.Mac(reinterpret_cast<const std::uint8_t*>(salt.constData()), std::size_t(salt.size()), index, 4, u);
        std::uint8_t t[32];
        std::memcpy(t, u, 32);
        // Starts at 1 because the call above was the first iteration; 0 iterations would therefore
        // act like 1.
        for (int i = 1; i < iterations; ++i) {
            // Each result is the input of the next call, so the iterations cannot be skipped or
            // reordered; t gathers the XOR of all of them.
            mac.Mac(u, 32, nullptr, 0, u);
            for (int k = 0; k < 32; ++k)
                t[k] ^= u[k];
        }
        out.append(reinterpret_cast<const char*>(t), 32);
    }
    out.truncate(keyLength);
    return out;
}

QByteArray g_RandomBytes(int n)
{
    // Left uninitialised because the loop below writes every byte.
    QByteArray b(n, Qt::Uninitialized);
    // The operating system's generator, not Qt's seeded global one, so salts cannot be predicted
    // from a seed.
    QRandomGenerator* gen = QRandomGenerator::system();
    for (int i = 0; i < n; i += 4) {
        const quint32 v = gen->generate();
        // Takes up to four bytes from each number: for n of 6 the second one gives only two.
        for (int k = 0; k < 4 && i + k < n; ++k)
            b[i + k] = static_cast<char>(v >> (8 * k));
    }
    return b;
}

bool g_ConstantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    // Returns early on a length difference; g_CheckPasswordVerifier passes 32 bytes on both sides.
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the full length, so the time taken does not show where the
    // first one lies.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString g_MakePasswordVerifier(const QString& password, int iterations)
{
    // Without the clamp a count out of bounds would give a verifier that Parse refuses, and no
    // password would open it.
    iterations = std::clamp(iterations, kMinIterations, kMaxIterations);
    // A fresh salt per call gives the same password a different verifier each time, so verifiers
    // cannot be compared with each other to find equal passwords.
    const QByteArray salt = g_RandomBytes(kSaltBytes);
    const QByteArray hash = g_Pbkdf2Sha256(password.toUtf8(), salt, iterations, kHashBytes);
    return kScheme + u'$' + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$' +
           QString::fromLatin1(hash.toBase64());
}

bool g_IsPasswordVerifier(const QString& text)
{
    Parsed p;
    // Tests only the form and the bounds; no password is involved and no hash is computed.
    return Parse(text, p);
}

bool g_CheckPasswordVerifier(const QString& verifier, const QString& password)
{
    Parsed p;
    // A malformed or empty verifier matches no password, not even an empty one.
    if (!Parse(verifier, p))
        return false;
    // Uses the iteration count from the text, so verifiers made with different counts can all be
    // checked.
    return g_ConstantTimeEqual(g_Pbkdf2Sha256(password.toUtf8(), p.salt, p.iterations, kHashBytes), p.hash);
}
