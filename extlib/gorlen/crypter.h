#pragma once
// Protection of program files. A program file starts with the 27-byte program header
//   06 00 "PGPROJ" 64 00 <kind> <16-byte protection field>
// whose protection field is sixteen FF bytes while the program is plain. A protected program
// carries "QCRYPT" and a version there, and after the header:
//   u16 verifier length, the password verifier text (pwdverifier.h; never the password),
//   the 16 bytes of the plain protection field, a 16-byte nonce, u32 body length, the body
//   masked with a SHA-256 key stream of the nonce.
// The mask keeps the body from casual reading and editing; the password gate is the verifier.
// The compiler reads protected programs through DecryptProg, which hands out the verifier so
// that it can write the program protected again. A document reads them through ReadProg: it
// gets the stored form, shows the program locked and writes it back as it came, so that an
// open, edit or save never brings the program back in the clear; only decrypting with its
// password does.
#include <QByteArray>
#include <QString>

class CCrypter {
public:
    static constexpr int nHeaderLen = 27;   // length of "PGPROJ" + 21
    static constexpr int nFieldOffset = 11; // length of "PGPROJ" + 5
    static constexpr qint64 nMaxFileBytes = 64ll * 1024 * 1024;

    // flag: the 16 bytes at fieldOffset are not the plain marker (sixteen FF); at the program
    // header's own offset, only in a file that starts with the program header. FALSE when the
    // file cannot be read or is too short.
    static int IsCrypted(const QString& path, int fieldOffset, int& flag);
    // Protects the plain program file in place with the password (atomic replace).
    static int EncryptFileW(const QString& path, const QString& password, int headerLen = nHeaderLen,
                            int fieldOffset = nFieldOffset);
    // match: the password is the one the program was protected with.
    static int VerifyPSW(const QString& path, const QString& password, int headerLen, int& match);
    // Makes the protected program file plain again (atomic replace).
    static int DecryptFileW(const QString& path, int headerLen = nHeaderLen, int fieldOffset = nFieldOffset);
    // The plain program bytes of a file, protected or not; verifier receives the stored
    // verifier of a protected file (empty for a plain one).
    static bool DecryptProg(const QString& path, QByteArray& plain, QString& verifier);
    // The bytes of a file as stored, protected or not; verifier as DecryptProg. False when it
    // cannot be read or a protected program's stored form is damaged.
    static bool ReadProg(const QString& path, QByteArray& stored, QString& verifier);

    // In memory. Protect takes a password or an existing verifier (kept as it is).
    static bool ProtectBytes(const QByteArray& plain, const QString& passwordOrVerifier, QByteArray& out);
    static bool UnprotectBytes(const QByteArray& data, QByteArray& plain, QString* verifier = nullptr);
    static bool IsProtectedBytes(const QByteArray& data);
};
