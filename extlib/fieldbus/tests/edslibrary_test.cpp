#include "extlib/fieldbus/edslibrary.h"
#include "platform/core/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void WriteEds(const QString& path, const char* product, std::uint32_t vendor, std::uint32_t code, std::uint32_t rev)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray body = "[DeviceInfo]\nVendorName=Test Vendor, Inc.\nProductName=" + QByteArray(product) + "\nBmpType=J6\n";
    if (vendor || code || rev)
        body += "[1018sub1]\nDefaultValue=" + QByteArray::number(vendor) + "\n[1018sub2]\nDefaultValue=" +
                QByteArray::number(code) + "\n[1018sub3]\nDefaultValue=" + QByteArray::number(rev) + "\n";
    f.write(body);
}

QStringList Names(const CEdsLibrary& lib)
{
    QStringList out;
    for (const CEdsLibrary::File& f : lib.Files())
        out << QStringLiteral("%1:%2").arg(f.nFolder).arg(f.strName);
    return out;
}

class EdsLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(User()));
        ASSERT_TRUE(QDir().mkpath(Shipped()));
        WriteEds(User() + "/b.eds", "B", 1, 2, 3);
        WriteEds(User() + "/A.EDS", "A", 4, 5, 6);
        QFile(User() + "/notes.txt").open(QIODevice::WriteOnly);
        WriteEds(Shipped() + "/a.eds", "shipped A", 7, 7, 7);       // hidden: the user's A.EDS has its name
        WriteEds(Shipped() + "/c.eds", "shipped B", 1, 2, 3);       // hidden: the user's b.eds is that device
        WriteEds(Shipped() + "/d.eds", "no identity", 0, 0, 0);
        WriteEds(Shipped() + "/E.eds", "E", 8, 8, 8);
        WriteEds(Shipped() + "/FaultCode.cfg", "not an EDS", 0, 0, 0);
        QFile bad(Shipped() + "/broken.eds");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("[DeviceInfo]\nProductName=" + QByteArray(eds::kMaxLineBytes, 'x') + "\n");
    }
    QString User() const { return m_dir.filePath(QStringLiteral("user")); }
    QString Shipped() const { return m_dir.filePath(QStringLiteral("config")); }

    QTemporaryDir m_dir;
};

TEST_F(EdsLibraryTest, FoldersInSearchOrderTheUsersFilesHideShippedOnes)
{
    const CEdsLibrary lib({User(), Shipped(), QString()});
    EXPECT_EQ(Names(lib), QStringList({"0:A.EDS", "0:b.eds", "1:broken.eds", "1:d.eds", "1:E.eds"}));
    EXPECT_EQ(lib.Files()[2].nError, eds::lineTooLong);
    EXPECT_EQ(lib.Files()[1].info.strProductName, QStringLiteral("B"));
    EXPECT_EQ(lib.Files()[1].info.strVendorName, QStringLiteral("Test Vendor, Inc."));
    EXPECT_EQ(lib.Files()[1].info.strBmpType, QStringLiteral("J6"));

    // Every file, the hidden ones marked, for a configuration whose slaves keep their own file.
    QStringList all;
    for (const CEdsLibrary::File& f : lib.AllFiles())
        all << QStringLiteral("%1:%2%3").arg(f.nFolder).arg(f.strName, f.bHidden ? QStringLiteral(" hidden") : QString());
    EXPECT_EQ(all, QStringList({"0:A.EDS", "0:b.eds", "1:a.eds hidden", "1:broken.eds", "1:c.eds hidden", "1:d.eds", "1:E.eds"}));
    // What a user file would hide now: a shipped file of its name or of its device, never one
    // already hidden, never by an unknown identity.
    const auto hiddenBy = [&](const char* name, tagEdsIdentity id) {
        QStringList out;
        for (const CEdsLibrary::File* f : lib.HiddenBy(QString::fromLatin1(name), id))
            out << f->strName;
        return out;
    };
    EXPECT_EQ(hiddenBy("e.EDS", {}), QStringList{"E.eds"});
    EXPECT_EQ(hiddenBy("new.eds", {8, 8, 8}), QStringList{"E.eds"});
    EXPECT_EQ(hiddenBy("a.eds", {7, 7, 7}), QStringList{});
    EXPECT_EQ(hiddenBy("new.eds", {}), QStringList{});

    // Identity: the first readable file; an EDS without identity entries matches nothing.
    ASSERT_TRUE(lib.FindIdentity({1, 2, 3}));
    EXPECT_EQ(lib.FindIdentity({1, 2, 3})->strName, QStringLiteral("b.eds"));
    EXPECT_FALSE(lib.FindIdentity({}));
    EXPECT_FALSE(lib.FindIdentity({7, 7, 7}));

    // Stored names: bare names only, the exact one first, then any letter case.
    EXPECT_EQ(lib.Resolve(QStringLiteral("E.eds")), Shipped() + "/E.eds");
    EXPECT_EQ(lib.Resolve(QStringLiteral("e.EDS")), Shipped() + "/E.eds");
    EXPECT_EQ(lib.Resolve(QStringLiteral("a.eds")), User() + "/A.EDS");
    for (const char* bad : {"../config/E.eds", "user/b.eds", "", "c.eds", "FaultCode.cfg"})
        EXPECT_TRUE(lib.Resolve(QString::fromLatin1(bad)).isEmpty()) << bad;
}

TEST_F(EdsLibraryTest, AnUnchangedFolderIsNotReadAgain)
{
    CEdsLibrary::ClearCache();
    CEdsLibrary lib({User(), Shipped()});
    const int first = CEdsLibrary::CacheParses();
    EXPECT_EQ(first, 7);
    lib.Refresh();
    EXPECT_EQ(CEdsLibrary::CacheParses(), first);
    WriteEds(Shipped() + "/E.eds", "E changed", 8, 8, 9);
    lib.Refresh();
    EXPECT_EQ(CEdsLibrary::CacheParses(), first + 1);
    EXPECT_EQ(lib.Files().back().info.id.dwRevision, 9u);
}

TEST(EdsFolders, TheUsersFolderFirstThenTheConfigurationFolder)
{
    const QStringList folders = g_EdsFolders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0], g_EdsUserFolder());
    EXPECT_TRUE(folders[0].endsWith(QStringLiteral("/eds")));
    EXPECT_EQ(folders[1], g_fGetConfigPath());
}

}  // namespace

// A file whose [DeviceInfo] states another vendor or product than its identity object: it stands
// for no slave another file of that identity describes, is found by no identity, and hides no
// shipped file of that identity; a slave made from it alone keeps it, and so does a slave named
// after its product where the other file of its name and identity names another. A revision that
// differs, or numbers the file leaves out, contradict nothing.
TEST(EdsContradiction, AFileNamingTwoDevicesIsTheFileOfNeither)
{
    QTemporaryDir dir;
    const QString user = dir.filePath(QStringLiteral("user")), shipped = dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(user) && QDir().mkpath(shipped));
    const auto write = [](const QString& path, std::uint32_t vendor, std::uint32_t code, const QByteArray& stated,
                          const char* product = "P") {
        WriteEds(path, product, vendor, code, 1);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray text = f.readAll().replace("[DeviceInfo]\n", "[DeviceInfo]\n" + stated);
        f.resize(0);
        f.write(text);
    };
    write(shipped + "/drive.eds", 0xAB1, 0x402, "VendorNumber=0xAB1\nProductNumber=0x402\n");
    write(shipped + "/twin.eds", 0xAB1, 0x403, "");
    write(user + "/drive.eds", 0xAB1, 0x402, "VendorNumber=0x777\nProductNumber=0x999\n", "Other X");   // names two devices
    write(user + "/twin.eds", 0xAB1, 0x403, "ProductNumber=0x404\n");                        // names two devices
    write(user + "/lone.eds", 0x5, 0x6, "VendorNumber=5\nProductNumber=0x99\n");             // names two devices
    write(user + "/rev.eds", 0x7, 0x8, "VendorNumber=7\nRevisionNumber=9\n");                // only its revision differs
    const CEdsLibrary lib({user, shipped});
    const auto own = [&](const char* name, tagEdsIdentity id, const char* product) {
        const CEdsLibrary::File* f = lib.FindOwn(QString::fromLatin1(name), id, QString::fromLatin1(product));
        return f ? QStringLiteral("%1:%2").arg(f->nFolder).arg(f->strName) : QStringLiteral("none");
    };
    const struct {
        const char* name;
        tagEdsIdentity id;
        const char* product;   // the name the slave carries
        const char* own;
    } cases[] = {
        {"drive.eds", {0xAB1, 0x402, 1}, "P", "1:drive.eds"},
        {"drive.eds", {0xAB1, 0x402, 1}, "", "1:drive.eds"},
        {"drive.eds", {0xAB1, 0x402, 1}, "Other X", "0:drive.eds"},   // made from the user's file
        {"twin.eds", {0xAB1, 0x403, 1}, "P", "1:twin.eds"},             // both name their product P
        {"lone.eds", {5, 6, 1}, "P", "0:lone.eds"},
        {"rev.eds", {7, 8, 1}, "P", "0:rev.eds"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(own(c.name, c.id, c.product), QString::fromLatin1(c.own)) << c.name << " / " << c.product;
    EXPECT_FALSE(lib.FindIdentity({5, 6, 1})) << "no identity finds a file that names two devices";
    ASSERT_TRUE(lib.FindIdentity({7, 8, 1}));
    EXPECT_EQ(lib.FindIdentity({7, 8, 1})->strName, QStringLiteral("rev.eds"));
    for (const CEdsLibrary::File& f : lib.AllFiles())
        EXPECT_EQ(f.info.Contradicts(), f.nFolder == 0 && f.strName != QLatin1String("rev.eds")) << f.strName.toStdString();
}
