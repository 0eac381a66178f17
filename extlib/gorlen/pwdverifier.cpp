#include "extlib/gorlen/pwdverifier.h"
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>

namespace {
const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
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

bool Parse(const QString& text, Parsed& out)
{
    const QStringList parts = text.split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    out.iterations = parts[1].toInt(&ok);
    if (!ok || out.iterations < kMinIterations || out.iterations > kMaxIterations)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.size() < 8 || salt.decoded.size() > 64 || hash.decoded.size() != kHashBytes)
        return false;
    out.salt = *salt;
    out.hash = *hash;
    return true;
}
}

QByteArray g_Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength)
{
    QByteArray out;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    for (quint32 block = 1; out.size() < keyLength; ++block) {
        QByteArray index(4, 0);
        index[0] = char(block >> 24);
        index[1] = char(block >> 16);
        index[2] = char(block >> 8);
        index[3] = char(block);
        mac.reset();
        mac.addData(salt);
        mac.addData(index);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int k = 0; k < t.size(); ++k)
                t[k] = char(t[k] ^ u[k]);
        }
        out += t;
    }
    out.truncate(keyLength);
    return out;
}

QByteArray g_RandomBytes(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator* gen = QRandomGenerator::system();
    for (int i = 0; i < n; i += 4) {
        const quint32 v = gen->generate();
        for (int k = 0; k < 4 && i + k < n; ++k)
            b[i + k] = static_cast<char>(v >> (8 * k));
    }
    return b;
}

bool g_ConstantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString g_MakePasswordVerifier(const QString& password, int iterations)
{
    iterations = std::clamp(iterations, kMinIterations, kMaxIterations);
    const QByteArray salt = g_RandomBytes(kSaltBytes);
    const QByteArray hash = g_Pbkdf2Sha256(password.toUtf8(), salt, iterations, kHashBytes);
    return kScheme + u'$' + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$' +
           QString::fromLatin1(hash.toBase64());
}

bool g_IsPasswordVerifier(const QString& text)
{
    Parsed p;
    return Parse(text, p);
}

bool g_CheckPasswordVerifier(const QString& verifier, const QString& password)
{
    Parsed p;
    if (!Parse(verifier, p))
        return false;
    return g_ConstantTimeEqual(g_Pbkdf2Sha256(password.toUtf8(), p.salt, p.iterations, kHashBytes), p.hash);
}
