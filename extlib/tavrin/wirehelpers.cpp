/*
 * Turns element addresses and byte containers into their wire form and back, and computes the
 * values of the password check. The keys build on one another: DerivePasswordKey feeds
 * PasswordClientKey, which feeds PasswordStoredKey. PasswordProof and PasswordProofKey XOR with
 * the same PasswordMac, so the second undoes the first when stored key, label, kind and nonce
 * agree.
 */
#include "extlib/tavrin/wirehelpers.h"
#include "extlib/gorlen/commtypes.h"
#include "extlib/gorlen/pwdverifier.h"
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace tavrin {

bool ToWireElem(const QString& addr, int dataType, WireElem& out)
{
    CElemAddr a;
    // The type travels in one byte, so a value outside 1 to 255 is refused before the address is
    // parsed.
    if (dataType <= 0 || dataType > 0xFF || !CElemAddr::Parse(addr, dataType, a))
        return false;
    out.area = static_cast<std::uint8_t>(a.area);
    out.index = static_cast<std::uint32_t>(a.index);
    // One byte holds three cases: a digit count marked with kWireGroupFlag, 0xFF for no bit
    // number, or the bit number itself.
    out.bit = a.digits > 0 ? static_cast<std::uint8_t>(kWireGroupFlag | a.digits)
              : a.bit < 0  ? 0xFF
                           : static_cast<std::uint8_t>(a.bit);
    out.dataType = static_cast<std::uint8_t>(dataType);
    return true;
}

QString WireElemText(const WireElem& e)
{
    if (e.area == 0 || e.area >= CElemAddr::AreaCount || e.index > 999999)
        return {};
    CElemAddr a;
    a.area = static_cast<CElemAddr::Area>(e.area);
    a.index = static_cast<int>(e.index);
    // The digit count is tested first because it shares its byte with the bit number; what is left
    // must be 0xFF or 0 to 15.
    const int digits = WireGroupDigits(e);
    if (digits > 0 && CElemAddr::IsBitArea(a.area))
        a.digits = digits;
    else if (e.bit != 0xFF && e.bit <= 15)
        a.bit = e.bit;
    else if (e.bit != 0xFF)
        return {};
    return a.ToText();
}

QByteArray ToQByteArray(const Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

Bytes ToBytes(const QByteArray& b)
{
    return Bytes(reinterpret_cast<const std::uint8_t*>(b.constData()),
                 reinterpret_cast<const std::uint8_t*>(b.constData()) + b.size());
}

// A code that is not in the table gives 0, which IsPasswordKind does not accept.
int PasswordKindOfSetCode(int setCode)
{
    switch (setCode) {
    case 87: return 88;
    case 89: return 90;
    case 91: return 92;
    case 154: return 156;
    default: return 0;
    }
}

bool IsPasswordKind(int code)
{
    return code == 88 || code == 90 || code == 92 || code == 156;
}

QByteArray DerivePasswordKey(const QString& password, const QByteArray& salt, int iterations)
{
    return g_Pbkdf2Sha256(password.toUtf8(), salt, iterations, static_cast<int>(kPwdKeySize));
}

QByteArray PasswordClientKey(const QByteArray& saltedPassword)
{
    return QMessageAuthenticationCode::hash(QByteArrayLiteral("Client Key"), saltedPassword, QCryptographicHash::Sha256);
}

QByteArray PasswordStoredKey(const QByteArray& clientKey)
{
    return QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
}

QByteArray XorBytes(const QByteArray& a, const QByteArray& b)
{
    QByteArray out(a);
    for (qsizetype i = 0; i < out.size() && i < b.size(); ++i)
        out[i] = static_cast<char>(out[i] ^ b[i]);
    return out;
}

QByteArray PasswordProof(const QByteArray& clientKey, const char* label, int kind, const QByteArray& nonce)
{
    // The MAC key is the hash of the client key, so the side that holds only that hash can compute
    // the same mask.
    return XorBytes(clientKey, PasswordMac(PasswordStoredKey(clientKey), label, kind, nonce));
}

QByteArray PasswordProofKey(const QByteArray& storedKey, const QByteArray& proof, const char* label, int kind,
                            const QByteArray& nonce)
{
    return XorBytes(proof, PasswordMac(storedKey, label, kind, nonce));
}

QByteArray PasswordMac(const QByteArray& key, const char* label, int kind, const QByteArray& nonce)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, key);
    mac.addData(label, static_cast<qsizetype>(qstrlen(label)));
    // The kind goes in low byte first whatever the machine's byte order: 156 gives 0x9C 0x00.
    const char k[2] = {static_cast<char>(kind & 0xFF), static_cast<char>((kind >> 8) & 0xFF)};
    mac.addData(k, 2);
    mac.addData(nonce);
    return mac.result();
}

}  // namespace tavrin
