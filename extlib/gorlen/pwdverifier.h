#pragma once
// Password verifiers: a password is never stored, only a salted PBKDF2-SHA256 verifier in the
// text form "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>". Checking compares in
// constant time.
#include <QByteArray>
#include <QString>

// PBKDF2 with HMAC-SHA256 (RFC 8018).
QByteArray g_Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength);

// A new verifier of the password with a fresh random salt, of at least
// kPbkdf2DefaultIterations iterations (fewer are raised to it).
QString g_MakePasswordVerifier(const QString& password, int iterations = 0);
// The text has the verifier form (the scheme prefix and three well-formed fields) and at least
// the iterations this writer uses: a weaker verifier is refused as damaged.
bool g_IsPasswordVerifier(const QString& text);
// The password matches the verifier; false for a malformed verifier.
bool g_CheckPasswordVerifier(const QString& verifier, const QString& password);
// Byte comparison whose time depends only on the lengths.
bool g_ConstantTimeEqual(const QByteArray& a, const QByteArray& b);
// n bytes from the system's cryptographic random source (salts, nonces).
QByteArray g_RandomBytes(int n);

constexpr int kPbkdf2DefaultIterations = 60000;
