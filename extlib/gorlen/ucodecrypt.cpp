/*
 * Wraps data in a 28-byte header and XORs the body with a SHA-256 key stream. The nonce in the
 * header and the block number yield each 32-byte block, so Decrypt can rebuild the stream from the
 * envelope alone. The file calls read at most kMaxBytes and write their results atomically.
 */
#include "extlib/gorlen/ucodecrypt.h"
#include "platform/core/fileio.h"
#include <QCryptographicHash>

namespace {
// Magic 4, the bytes 1, 0, 0, 0, nonce 16 and body length 4.
constexpr int kHeader = 28;
constexpr qint64 kMaxBytes = 64ll * 1024 * 1024;
const QByteArray kMagic = QByteArrayLiteral("NXEN");

// XOR undoes itself, so the same call masks and unmasks. Body byte 40 uses byte 8 of block 1.
void Mask(QByteArray& data, const QByteArray& nonce, int from)
{
    QByteArray block;
    for (qsizetype i = 0; i < data.size() - from; ++i) {
        if (i % 32 == 0) {
            QByteArray seed = nonce;
            const quint32 n = quint32(i / 32);
            for (int k = 0; k < 4; ++k)
                seed.append(char((n >> (8 * k)) & 0xFF));
            block = QCryptographicHash::hash(seed, QCryptographicHash::Sha256);
        }
        data[from + i] = char(data[from + i] ^ block[i % 32]);
    }
}

quint32 LE32(const QByteArray& b, int pos)
{
    quint32 v = 0;
    // Without the quint8 cast a negative char would set the higher bits too.
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(b[pos + i])) << (8 * i);
    return v;
}
}  // namespace

bool CUCodeCrypt::IsEncrypted(const QByteArray& data)
{
    return data.startsWith(kMagic);
}

QByteArray CUCodeCrypt::Encrypt(const QByteArray& plain)
{
    // Taking the nonce from the content makes equal input give equal output.
    const QByteArray nonce = QCryptographicHash::hash(plain, QCryptographicHash::Sha256).left(16);
    QByteArray out = kMagic;
    out.append(char(1)).append(char(0)).append(char(0)).append(char(0));
    out.append(nonce);
    const quint32 n = quint32(plain.size());
    for (int k = 0; k < 4; ++k)
        out.append(char((n >> (8 * k)) & 0xFF));
    out.append(plain);
    Mask(out, nonce, kHeader);
    return out;
}

bool CUCodeCrypt::Decrypt(const QByteArray& data, QByteArray& plain)
{
    if (!IsEncrypted(data)) {
        plain = data;
        return true;
    }
    // The size test comes first because the later ones index into the header.
    if (data.size() < kHeader || quint8(data[4]) != 1 || data[5] || data[6] || data[7] ||
        qint64(LE32(data, 24)) != data.size() - kHeader)
        return false;
    QByteArray out = data;
    Mask(out, data.mid(8, 16), kHeader);
    plain = out.mid(kHeader);
    return true;
}

bool CUCodeCrypt::UCodeFileEncrypt(const QString& path)
{
    QByteArray data;
    if (!g_ReadWholeFile(path, data, kMaxBytes))
        return false;
    // Masking again would nest envelopes, and one Decrypt would then return a masked file.
    return IsEncrypted(data) || g_WriteFileAtomic(path, Encrypt(data));
}

bool CUCodeCrypt::UCodeDecrypt(const QString& source, const QString& target)
{
    QByteArray data, plain;
    return g_ReadWholeFile(source, data, kMaxBytes) && Decrypt(data, plain) && g_WriteFileAtomic(target, plain);
}
