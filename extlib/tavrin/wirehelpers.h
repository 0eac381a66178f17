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
// PBKDF2-SHA256 key of a password text.
QByteArray DerivePasswordKey(const QString& password, const QByteArray& salt);
// HMAC-SHA256 of label | kind | nonce under the key. Compare MACs with g_ConstantTimeEqual
// (extlib/gorlen/pwdverifier.h).
QByteArray PasswordMac(const QByteArray& key, const char* label, int kind, const QByteArray& nonce);

}  // namespace tavrin
