/*
 * Checks the project's stored data by round trip: most tests build a value, write it through the
 * class under test, read it back and compare, then offer cut or altered input and expect a
 * refusal. The two file helpers move raw bytes, so a test can compare what is on disk with what
 * the classes return. Nearly all tests work on objects of their own and on a temporary directory.
 * The settings test is different: its values pass through the store behind CRegistry, which
 * outlives the objects that wrote them.
 */
#include "extlib/gorlen/base64coder.h"
#include "extlib/gorlen/crypter.h"
#include "extlib/gorlen/csvdatamanager.h"
#include "extlib/gorlen/datafile.h"
#include "extlib/gorlen/datamanagecenter.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/pwdverifier.h"
#include "extlib/gorlen/resourcecenter.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "platform/core/archive.h"
#include "platform/core/registry.h"
#include "platform/testing/testutil.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A path that can't be opened gives an empty array, so a missing file shows up as a byte mismatch
// in the caller's comparison and not as an error here.
QByteArray ReadFile(const QString& p)
{
    QFile f(p);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
// WriteOnly truncates an existing file, which the tests that write a shortened copy over the whole
// one depend on. The destructor closes the file, so the bytes are on disk before the caller opens
// the path again.
void WriteFile(const QString& p, const QByteArray& b)
{
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(b);
}
}

TEST(Base64Coder, RoundTripAndRejectsDamagedText)
{
    CBase64Coder c;
    c.Encode(QStringLiteral("密码 pass"));
    ASSERT_TRUE(c.Decode(c.EncodedMessage()));
    EXPECT_EQ(c.DecodedMessage(), QStringLiteral("密码 pass"));
    // The dollar sign is outside the Base64 alphabet. The next check shows that the refusal also
    // drops the text of the successful decode before it, so a caller can't pick up a stale
    // message.
    EXPECT_FALSE(c.Decode(QStringLiteral("ab$d")));
    EXPECT_TRUE(c.DecodedMessage().isEmpty());
    EXPECT_FALSE(c.Decode(QString::fromLatin1(QByteArray("\xff\xfe").toBase64())));  // not UTF-8
}

TEST(PasswordVerifier, Pbkdf2KnownAnswerAndChecks)
{
    // RFC 7914 section 11, PBKDF2-HMAC-SHA256 P="passwd" S="salt" c=1 dkLen=64.
    EXPECT_EQ(g_Pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),
              QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    // A key and a salt longer than a hash block, several iterations, a key of two blocks.
    EXPECT_EQ(g_Pbkdf2Sha256(QByteArray(100, 'k'), QByteArray(70, 's'), 3, 40).toHex(),
              QByteArray("30840d1cd1869d520bed71b5ec0596c01d66cf8eec8fe36cbb94ceaa1fb9aebd72ed66b2f981d315"));
    // A verifier is one text of four fields split by '$': scheme, iteration count, salt and
    // derived key, the last two in Base64. The iteration count travels with the text, so a check
    // can repeat the same derivation.
    const QString v = g_MakePasswordVerifier(QStringLiteral("abc123"));
    EXPECT_TRUE(v.startsWith(QStringLiteral("pbkdf2-sha256$60000$")));
    EXPECT_FALSE(v.contains(QStringLiteral("abc123")));
    EXPECT_TRUE(g_CheckPasswordVerifier(v, QStringLiteral("abc123")));
    EXPECT_FALSE(g_CheckPasswordVerifier(v, QStringLiteral("ABC123")));
    EXPECT_NE(v, g_MakePasswordVerifier(QStringLiteral("abc123")));  // salted
    // Malformed verifiers never match, also not with an empty password.
    for (const char* bad : {"", "abc123", "pbkdf2-sha256$1$AAAAAAAAAAA=$AAAA", "pbkdf2-sha256$999999999$x$y",
                            "md5$1000$AAAAAAAAAAAAAAAAAAAAAA==$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="})
        EXPECT_FALSE(g_CheckPasswordVerifier(QString::fromLatin1(bad), QString())) << bad;
    // A verifier weaker than the ones written here is refused even when it matches.
    const QByteArray salt(16, 's');
    // Built by hand with a 16-byte salt and a 32-byte key that really belongs to "abc123". The
    // refusal below can therefore come only from the 1000 iterations, against the 60000 of a
    // verifier made by g_MakePasswordVerifier.
    const QString weak = QStringLiteral("pbkdf2-sha256$1000$") + QString::fromLatin1(salt.toBase64()) + u'$' +
                         QString::fromLatin1(g_Pbkdf2Sha256("abc123", salt, 1000, 32).toBase64());
    EXPECT_FALSE(g_IsPasswordVerifier(weak));
    EXPECT_FALSE(g_CheckPasswordVerifier(weak, QStringLiteral("abc123")));
}

TEST(Crypter, ProtectVerifyAndUnprotectProgramFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SBR_1.LD");
    // In an unprotected program the first 11 bytes are the header, the next 16 are filled with
    // 0xFF and the program follows at 27. These are the 11 and 27 passed to the CCrypter calls.
    ASSERT_TRUE(gorlen::WriteEmptyDataFile(1, 1, path));
    const QByteArray plain = ReadFile(path);
    // Starts at -1, which is neither answer, so a call that returns true without setting the flag
    // is caught. The result says whether the file could be judged; the flag says whether it is
    // protected.
    int flag = -1;
    ASSERT_TRUE(CCrypter::IsCrypted(path, 11, flag));
    EXPECT_EQ(flag, 0);

    ASSERT_TRUE(CCrypter::EncryptFileW(path, QStringLiteral("s3cret!"), 27, 11));
    const QByteArray prot = ReadFile(path);
    // The header stays readable after protection, so the kind of file can still be told without
    // the password.
    EXPECT_EQ(prot.left(11), plain.left(11));
    EXPECT_FALSE(prot.contains("s3cret!"));
    ASSERT_TRUE(CCrypter::IsCrypted(path, 11, flag));
    EXPECT_EQ(flag, 1);
    int match = -1;
    // A wrong password is an answer, not a failure: the call returns true and sets match to 0.
    // False is kept for files that can't be read as protected ones, as the next test shows.
    ASSERT_TRUE(CCrypter::VerifyPSW(path, QStringLiteral("wrong"), 27, match));
    EXPECT_EQ(match, 0);
    ASSERT_TRUE(CCrypter::VerifyPSW(path, QStringLiteral("s3cret!"), 27, match));
    EXPECT_EQ(match, 1);

    // Reading for a document gives the plain program and the verifier, not the password.
    QByteArray read;
    QString verifier;
    ASSERT_TRUE(CCrypter::DecryptProg(path, read, verifier));
    EXPECT_EQ(read, plain);
    EXPECT_TRUE(g_CheckPasswordVerifier(verifier, QStringLiteral("s3cret!")));
    // Writing protected again with the verifier keeps the same password.
    QByteArray again;
    // The second argument may be a password, as in the next test, or a verifier taken from a file.
    // A verifier must be stored as such; hashing it again would make "s3cret!" fail in the check
    // below.
    ASSERT_TRUE(CCrypter::ProtectBytes(read, verifier, again));
    WriteFile(path, again);
    ASSERT_TRUE(CCrypter::VerifyPSW(path, QStringLiteral("s3cret!"), 27, match));
    EXPECT_EQ(match, 1);

    // Works in place and needs no password. The result equals the original byte for byte, so
    // protecting and unprotecting leaves no trace in the program.
    ASSERT_TRUE(CCrypter::DecryptFileW(path, 27, 11));
    EXPECT_EQ(ReadFile(path), plain);
    EXPECT_FALSE(CCrypter::DecryptFileW(path, 27, 11));  // not protected
}

TEST(Crypter, DamagedProtectedFilesAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.IL");
    QByteArray prot;
    ASSERT_TRUE(CCrypter::ProtectBytes(gorlen::EmptyProgram(0, 1), QStringLiteral("pw"), prot));
    // The cuts fall inside the 16 bytes after the header (20), one byte past the start of the body
    // (28), a little further on (40) and just before the last byte.
    for (qsizetype cut : {qsizetype(20), qsizetype(28), qsizetype(40), prot.size() - 1}) {
        WriteFile(path, prot.left(cut));
        QByteArray plain;
        QString v;
        int match = 0;
        EXPECT_FALSE(CCrypter::DecryptFileW(path, 27, 11)) << cut;
        EXPECT_FALSE(CCrypter::VerifyPSW(path, QStringLiteral("pw"), 27, match)) << cut;
        EXPECT_EQ(ReadFile(path), prot.left(cut)) << "a failed decryption leaves the file as it was";
    }
}

TEST(CsvDataManager, ReadsRfc4180)
{
    // Holds the input bytes and the cells expected from them. A line break at the end closes the
    // last row and starts no new one, so "a,b\r\nc,d\r\n" gives two rows; n separators give n + 1
    // cells, so ",," gives three empty ones.
    struct Case {
        QByteArray in;
        QVector<QStringList> rows;
    } cases[] = {
        {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"\xEF\xBB\xBFx,y\nz", {{"x", "y"}, {"z"}}},
        {"\"a,1\",\"say \"\"hi\"\"\"\r\n", {{"a,1", "say \"hi\""}}},
        {"\"two\nlines\",\r\n", {{"two\nlines", ""}}},
        {",,\n", {{"", "", ""}}},
        {"\xE5\x85\x83\xE4\xBB\xB6,D100", {{QStringLiteral("元件"), "D100"}}},
        // A first field that starts with U+FEFF keeps it, written and read again.
        {"\"\xEF\xBB\xBFn\"", {{QStringLiteral("\uFEFFn")}}},
    };
    for (const Case& c : cases) {
        CCsvDataManager m;
        ASSERT_TRUE(m.ParseText(c.in)) << c.in.constData();
        EXPECT_EQ(m.Rows(), c.rows) << c.in.constData();
        // Rows are compared and not bytes, because the written form begins with a byte order mark
        // even where the input had none.
        CCsvDataManager back;
        ASSERT_TRUE(back.ParseText(m.ToBytes()));
        EXPECT_EQ(back.Rows(), c.rows) << "written form reads back";
    }
    CCsvDataManager m;
    EXPECT_FALSE(m.ParseText("\"open quote,x\n"));
    EXPECT_FALSE(m.ParseText("\xff\xfe,a"));
    // Both parses above were refused, so no text has been accepted yet, and the mark is still
    // written.
    EXPECT_TRUE(m.ToBytes().startsWith("\xEF\xBB\xBF"));
    // A file of separators alone is refused before its empty cells take the memory.
    EXPECT_FALSE(m.ParseText(QByteArray(CCsvDataManager::nMaxCells + 1, '\n')));
    EXPECT_TRUE(m.Rows().isEmpty());
    // A thousand commas make one row of 1001 empty cells, which is under the cap: many empty cells
    // are no fault in themselves.
    EXPECT_TRUE(m.ParseText(QByteArray(1000, ',')));
}

TEST(ResourceCenter, KeepsTypesThroughTheSettingsStore)
{
    CResourceCenter rc;
    rc.SetInt(QStringLiteral("DefaultLanguage"), 2);
    rc.SetString(QStringLiteral("RecentProjPath"), QStringLiteral("/home/u/工程"));
    // The length is given because the data starts with a zero byte, at which a plain literal would
    // end.
    rc.SetBinary(QStringLiteral("Blob"), QByteArray("\0\1", 2));
    rc.SaveToReg();
    // Looks past the class into the store: the number lies there as a DWORD under the same name,
    // where other readers of the key can find it.
    EXPECT_EQ(CRegistry::GetDword(CRegistry::ResourceKey(), QStringLiteral("DefaultLanguage"), 0), 2u);
    CResourceCenter back;
    back.LoadFromReg();
    EXPECT_EQ(back.GetInt(QStringLiteral("DefaultLanguage")), 2);
    EXPECT_EQ(back.GetString(QStringLiteral("RecentProjPath")), QStringLiteral("/home/u/工程"));
    EXPECT_EQ(back.GetBinary(QStringLiteral("Blob")), QByteArray("\0\1", 2));
    EXPECT_EQ(back.GetInt(QStringLiteral("RecentProjPath"), -7), -7) << "a text is not read as a number";
    back.Remove(QStringLiteral("Blob"));
    // Saving has to delete the names that were removed, not just write those that are left;
    // otherwise "Blob" would come back with the next load.
    back.SaveToReg();
    EXPECT_FALSE(CRegistry::Query(CRegistry::ResourceKey(), QStringLiteral("Blob")).has_value());
}

TEST(SysBlock, ImageOffsetsAndFileRoundTrip)
{
    QTemporaryDir dir;
    tagSysBlockInfo info;
    info.SetRetention(0, 1, 500, 100);  // M group 2 at offsets 10 and 12
    EXPECT_EQ(info.GetU16(10), 500);
    EXPECT_EQ(info.GetU16(12), 100);
    info.SetU16(tagSysBlockInfo::nEthernet, 0x1234);
    // Words lie low byte first: 0x1234 at offset 548 puts 0x34 there and 0x12 behind it.
    EXPECT_EQ(quint8(info.m_image[548]), 0x34);
    info.SetU16(tagSysBlockInfo::nImageSize - 1, 7);  // would cross the end: ignored
    // Only one byte is left at this offset, and the write is dropped as a whole: not even the low
    // byte 7 gets in.
    EXPECT_EQ(info.GetU8(tagSysBlockInfo::nImageSize - 1), 0);
    info.m_ethercat.AddAxis();
    const QString path = dir.filePath("SysCfgInfo.SSC");
    ASSERT_TRUE(CDataManageCenter::WriteSysBlock(path, info));
    tagSysBlockInfo back;
    ASSERT_TRUE(CDataManageCenter::ReadSysBlock(path, back));
    EXPECT_TRUE(back == info);

    const QByteArray whole = ReadFile(path);
    for (qsizetype cut : {qsizetype(3), qsizetype(12), whole.size() - 1}) {
        WriteFile(path, whole.left(cut));
        tagSysBlockInfo other;
        // Marks the target with a value the file doesn't hold, so that a partly applied read would
        // be seen.
        other.SetU8(4, 9);
        EXPECT_FALSE(CDataManageCenter::ReadSysBlock(path, other)) << cut;
        EXPECT_EQ(other.GetU8(4), 9) << "a failed read leaves the record alone";
    }
}

TEST(DataFiles, EmptyFilesOfEveryTypeReadBack)
{
    QTemporaryDir dir;
    // Type 5, the system block, is left out here because it has content even when new; it is
    // written and loaded further down.
    for (int type : {3, 4, 6, 7, 8, 10}) {
        const QString p = dir.filePath(QString::number(type));
        ASSERT_TRUE(gorlen::WriteEmptyDataFile(type, 3, p)) << type;
        // Starts filled, so the emptiness check proves that unwrapping replaced the old content.
        QByteArray payload("x");
        EXPECT_TRUE(gorlen::UnwrapTable(type, ReadFile(p), payload)) << type;
        EXPECT_TRUE(payload.isEmpty());
        // Picks a table type that differs from the one written, whatever the loop is at: 4 for
        // type 3, and 3 for the others.
        EXPECT_FALSE(gorlen::UnwrapTable(type == 3 ? 4 : 3, ReadFile(p), payload)) << "wrong magic";
        EXPECT_FALSE(gorlen::UnwrapTable(type, ReadFile(p) + "z", payload)) << "length mismatch";
    }
    for (int type : {0, 1, 2}) {
        const QByteArray b = gorlen::EmptyProgram(type, 2);
        ASSERT_TRUE(gorlen::IsProgramFile(b)) << type;
        // The literal contains a zero byte, so its length of 11 has to be given.
        EXPECT_EQ(b.left(11), QByteArray("\x06\x00PGPROJ\x64\x00\x02", 11));
        EXPECT_EQ(b.mid(11, 16), QByteArray(16, char(0xFF)));
    }
    CDataManageCenter dc;
    // The first loop named its files by type number, so "3", "7" and "8" already exist in the
    // directory.
    const QString gvt = dir.filePath("3"), crs = dir.filePath("7"), ssc = dir.filePath("SysCfgInfo.SSC"),
                  adt = dir.filePath("8");
    ASSERT_TRUE(gorlen::WriteEmptyDataFile(5, 3, ssc));
    EXPECT_TRUE(dc.LoadAll(gvt, crs, ssc, adt));
    // One missing file is enough to make the load report failure, although the other three read
    // well.
    EXPECT_FALSE(dc.LoadAll(gvt, crs, dir.filePath("missing"), adt));
}

TEST(ProgramLibrary, LibraryFormRoundTripAndRefusals)
{
    QTemporaryDir dir;
    const QString prog = dir.filePath("SBR_1.LD"), lib = dir.filePath("Pump.EXP");
    ASSERT_TRUE(gorlen::WriteEmptyDataFile(1, 1, prog));
    CBaseData out;
    ASSERT_TRUE(out.OpenFile(prog));
    // Library mode belongs to the object, not to the path. The program is opened in plain form
    // first and the mode switched on before saving, so the same object reads one form and writes
    // the other.
    out.SetLibOprMod();
    out.SetLibPrgProp(1, 1, QStringLiteral("泵控制"));
    ASSERT_TRUE(out.SaveFile(lib));
    CBaseData in;
    // Must come before OpenFile. The last check of this test opens the library file without it and
    // is refused.
    in.SetLibOprMod();
    ASSERT_TRUE(in.OpenFile(lib));
    QString marker, desc;
    unsigned short kind = 0, type = 0;
    in.GetLibPrgInfo(marker, desc, kind, type);
    EXPECT_EQ(marker, QStringLiteral("PGPROJ"));
    EXPECT_EQ(desc, QStringLiteral("泵控制"));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(type, 1);
    // The library form wraps the program without changing it: the bytes inside equal the file it
    // was made from.
    EXPECT_EQ(in.GetProgramBytes(), ReadFile(prog));
    const QByteArray whole = ReadFile(lib);
    WriteFile(lib, whole.left(whole.size() - 3));
    CBaseData cut;
    cut.SetLibOprMod();
    EXPECT_FALSE(cut.OpenFile(lib));
    CBaseData plain;
    EXPECT_FALSE(plain.OpenFile(lib)) << "a library file is not a program file";
}

TEST(ErrorCenter, CollectsAndClears)
{
    CErrorCenter ec;
    int changes = 0;
    ec.SetChangeListener([&] { ++changes; });
    ec.AddMessage(2, QStringLiteral("E1112"));
    ec.AddMessage(0, QStringLiteral("note"));
    // Only the message added with 2 counts as an error; the one added with 0 is in the list but
    // not in this count.
    EXPECT_EQ(ec.GetErrorCount(), 1);
    ec.ClearAllMessage();
    EXPECT_EQ(ec.GetMessageCount(), 0);
    // Two additions and one clearing. Clearing tells the listener once, not once for each message
    // removed.
    EXPECT_EQ(changes, 3);
}
