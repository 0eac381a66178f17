#pragma once
// The masked form in which the compiler leaves the program code and the data block in the
// project's release folder (docs/ucode.md, "Masked copies"). The mask keeps the code from
// casual reading; it protects nothing. Plain files pass through the decrypting calls unchanged.
#include <QByteArray>
#include <QString>

class CUCodeCrypt {
public:
    static QByteArray Encrypt(const QByteArray& plain);
    // False for a damaged envelope; a plain file comes back as it is.
    static bool Decrypt(const QByteArray& data, QByteArray& plain);
    static bool IsEncrypted(const QByteArray& data);

    // Masks the file in place (atomic replace); an already masked file stays as it is.
    static bool UCodeFileEncrypt(const QString& path);
    // Writes the plain form of source to target (atomic); false when source cannot be read or
    // its envelope is damaged.
    static bool UCodeDecrypt(const QString& source, const QString& target);
};
