/*
 * Checks that masking loses nothing and repeats exactly, first on byte arrays, then through files
 * in a temporary folder. The file steps build on each other: the plain file is written, masked
 * twice in place, then unmasked to a second path.
 */
#include "extlib/gorlen/ucodecrypt.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(UCodeCrypt, MasksReproduciblyAndGivesThePlainFileBack)
{
    // The 108 bytes do not start with the envelope's magic, so they count as plain.
    const QByteArray plain = QByteArrayLiteral("NXUC") + QByteArray(100, '\x11') + QByteArray("tail");
    const QByteArray masked = CUCodeCrypt::Encrypt(plain);
    EXPECT_TRUE(CUCodeCrypt::IsEncrypted(masked));
    EXPECT_FALSE(masked.contains(QByteArray(32, '\x11')));
    EXPECT_EQ(masked, CUCodeCrypt::Encrypt(plain));
    QByteArray back;
    ASSERT_TRUE(CUCodeCrypt::Decrypt(masked, back));
    EXPECT_EQ(back, plain);
    // A plain file passes unchanged; a damaged envelope is refused.
    ASSERT_TRUE(CUCodeCrypt::Decrypt(plain, back));
    EXPECT_EQ(back, plain);
    // The stored length still says 108 while 107 body bytes remain.
    EXPECT_FALSE(CUCodeCrypt::Decrypt(masked.left(masked.size() - 1), back));
    // Ten bytes keep the magic but fall short of the 28-byte header.
    EXPECT_FALSE(CUCodeCrypt::Decrypt(masked.left(10), back));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PLCAPP.UCD")), out = dir.filePath(QStringLiteral("plain"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(plain);
    f.close();
    ASSERT_TRUE(CUCodeCrypt::UCodeFileEncrypt(path));
    ASSERT_TRUE(CUCodeCrypt::UCodeFileEncrypt(path));  // masking twice keeps one mask
    ASSERT_TRUE(CUCodeCrypt::UCodeDecrypt(path, out));
    QFile g(out);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_EQ(g.readAll(), plain);
    EXPECT_FALSE(CUCodeCrypt::UCodeDecrypt(dir.filePath(QStringLiteral("missing")), out));
}
