#pragma once
// Helpers both ends of the link share: element addresses on the wire and the password
// challenge-response.
#include "extlib/tavrin/protocol.h"
#include <QByteArray>
#include <QString>

namespace tavrin {

// Axis process-data items of the sampling ("AXISn") travel in their own area.
constexpr std::uint8_t kAreaAxis = 0xFE;

bool ToWireElem(const QString& addr, int dataType, WireElem& out);
// Address text of a wire element ("D100", "X15", "D100.3"); empty when it names nothing.
QString WireElemText(const WireElem& e);

QByteArray ToQByteArray(const Bytes& b);
Bytes ToBytes(const QByteArray& b);

// Password kinds are the check codes: 88 upload, 90 download, 92 clock, 156 upgrade.
int PasswordKindOfSetCode(int setCode);
bool IsPasswordKind(int code);
// The salted password: PBKDF2-HMAC-SHA256(password, salt, iterations, 32 bytes).
QByteArray DerivePasswordKey(const QString& password, const QByteArray& salt, int iterations = kPwdIterations);
// HMAC-SHA256 of label | u16 kind | nonce under the key. Compare MACs with g_ConstantTimeEqual
// (extlib/gorlen/pwdverifier.h).
QByteArray PasswordMac(const QByteArray& key, const char* label, int kind, const QByteArray& nonce);

// The controller keeps a verifier, never anything that answers a challenge: per kind the salt,
// the iterations and the stored key SHA-256(client key), where the client key is
// HMAC-SHA256(salted password, "Client Key"). A client proves that it holds the client key:
//   proof = client key XOR PasswordMac(stored key, label, kind, nonce)
// and the controller takes the client key back out of the proof and hashes it.
QByteArray PasswordClientKey(const QByteArray& saltedPassword);
QByteArray PasswordStoredKey(const QByteArray& clientKey);
QByteArray PasswordProof(const QByteArray& clientKey, const char* label, int kind, const QByteArray& nonce);
// The client key a proof carries for the stored key; the proof holds when
// PasswordStoredKey(result) equals the stored key.
QByteArray PasswordProofKey(const QByteArray& storedKey, const QByteArray& proof, const char* label, int kind,
                            const QByteArray& nonce);
// a XOR b (equal sizes).
QByteArray XorBytes(const QByteArray& a, const QByteArray& b);

}  // namespace tavrin
