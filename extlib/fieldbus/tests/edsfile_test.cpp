/*
 * Exercises the EDS parser with texts built in memory, with temporary files and with one stored
 * drive file. Parse and Read report a check code, and a refused input leaves the object empty, so
 * a test can go on using the same object. Whether a parsed text describes a device is a separate
 * question, put to g_CheckEdsDevice afterwards. The last test goes through the shared reader,
 * which keeps a file it has read until that file changes.
 */
#include "extlib/fieldbus/edsfile.h"
#include "platform/testing/testpaths.h"
#include "platform/testing/testutil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// EXPECT_EQ is needed here because the ASSERT macros return without a value, which a function
// returning a CEdsFile can't do. After a failed parse the caller still gets the object.
CEdsFile ParseText(const QByteArray& text)
{
    CEdsFile f;
    EXPECT_EQ(f.Parse(text), eds::ok);
    return f;
}

TEST(EdsFile, ReadsTextsAndIntegersTheWayTheConfigurationExpects)
{
    const CEdsFile f = ParseText("; a comment\r\n"
                                 "[1016sub1]\r\n"
                                 "DefaultValue=0x1A\r\n"
                                 "Leading=12abc\r\n"
                                 "NodeId=$NODEID+0x180\r\n"
                                 "Negative=-1\r\n"
                                 "Blank=   \r\n"
                                 "  Spaced  =  7  \r\n"
                                 "Quoted=\"a b\"\r\n"
                                 "Hex=0XfF\r\n"
                                 "Plus=+5\r\n"
                                 "Huge=4294967297\r\n"
                                 "DefaultValue=99\r\n"
                                 "[1016SUB1]\r\n"
                                 "Later=1\r\n");
    // Text gives the trimmed value without its quotes, and Int reads the number at its start, so
    // 12abc gives 12 and -1 wraps to 0xFFFFFFFF. A $NODEID form gives 0, since no node id is known
    // here. A blank value and a missing key look the same through both calls: empty text and 0.
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char* text;
        std::uint32_t value;
    } cases[] = {
        {u"1016sub1", u"DefaultValue", "0x1A", 26},
        {u"1016SUB1", u"defaultvalue", "0x1A", 26},     // names without case; the first key counts
        {u"1016sub1", u"Leading", "12abc", 12},
        {u"1016sub1", u"NodeId", "$NODEID+0x180", 0},
        {u"1016sub1", u"Negative", "-1", 0xFFFFFFFF},
        {u"1016sub1", u"Blank", "", 0},
        {u"1016sub1", u"Spaced", "7", 7},
        {u"1016sub1", u"Quoted", "a b", 0},
        {u"1016sub1", u"Hex", "0XfF", 255},
        {u"1016sub1", u"Plus", "+5", 5},
        {u"1016sub1", u"Huge", "4294967297", 1},         // wraps at 32 bits
        {u"1016sub1", u"Missing", "", 0},
        {u"1016sub2", u"DefaultValue", "", 0},
        {u"1016sub1", u"Later", "", 0},                  // a repeated section does not count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.section).toStdString() + "/" + QString::fromUtf16(c.key).toStdString());
        EXPECT_EQ(f.Text(c.section, c.key), QString::fromUtf8(c.text));
        EXPECT_EQ(f.Int(c.section, c.key), c.value);
    }
    EXPECT_TRUE(f.HasSection(u"1016Sub1"));
    // The whole name has to match; being the start of 1016sub1 is not enough.
    EXPECT_FALSE(f.HasSection(u"1016"));
}

TEST(EdsFile, CapsRefuseTheWholeFile)
{
    CEdsFile f;
    // The key and its equals sign add 14 bytes, so this line is 14 over the cap.
    const QByteArray longLine = "[1000]\nParameterName=" + QByteArray(eds::kMaxLineBytes, 'x') + "\n";
    EXPECT_EQ(f.Parse(longLine), eds::lineTooLong);
    EXPECT_TRUE(f.IsEmpty());
    // A line just inside the cap is read.
    EXPECT_EQ(f.Parse("[1000]\nP=" + QByteArray(eds::kMaxLineBytes - 2, 'x')), eds::ok);
    // "P=" takes the other two bytes, so the line is exactly as long as the cap allows. It also
    // has no line end, which the last line doesn't need.
    EXPECT_EQ(f.Text(u"1000", u"P").size(), eds::kMaxLineBytes - 2);

    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.eds"));
    QFile out(big);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const QByteArray block = "[1000]\nParameterName=Device type\n";
    // The bound is inclusive, so one block more than the rounded-down quotient is written and the
    // file always passes the cap. With 33-byte blocks and a cap of 100, the quotient is 3 and four
    // blocks make 132 bytes.
    for (qint64 n = 0; n <= eds::kMaxFileBytes / block.size(); ++n)
        out.write(block);
    // QFile buffers its writes; without closing it first, Read could see a shorter file.
    out.close();
    EXPECT_EQ(f.Read(big), eds::tooLarge);
    EXPECT_TRUE(f.IsEmpty());
    EXPECT_EQ(f.Read(dir.filePath(QStringLiteral("missing.eds"))), eds::unreadable);
    EXPECT_EQ(f.Read(dir.path()), eds::unreadable);

    QByteArray sections;
    // Counting from 0 up to and including the cap gives one section too many, each with its own
    // name.
    for (int n = 0; n <= eds::kMaxSections; ++n)
        sections += "[" + QByteArray::number(n) + "]\n";
    EXPECT_EQ(f.Parse(sections), eds::tooManySections);
}

TEST(EdsFile, TextsInOtherEncodingsAndForms)
{
    // UTF-8 with a byte-order mark, the Chinese Windows code page, UTF-16 with a mark.
    const CEdsFile utf8 = ParseText("\xEF\xBB\xBF[DeviceInfo]\nVendorName=\xE5\xA5\x8E\xE5\x88\xA9\n");
    EXPECT_EQ(utf8.Text(u"DeviceInfo", u"VendorName"), QString::fromUtf8("奎利"));
    // These value bytes are not valid UTF-8, and there is no mark, so the text has to be taken as
    // the code page.
    const CEdsFile gbk = ParseText("[DeviceInfo]\nProductName=\xB7\xFE\xCE\xF1\n");
    EXPECT_EQ(gbk.Text(u"DeviceInfo", u"ProductName"), QString::fromUtf8("服务"));
    const QString text = QStringLiteral("[1000]\r\nDefaultValue=0x191\r\n");
    QByteArray utf16("\xFF\xFE");
    // utf16() gives the code units in the byte order of the machine, which fits the FF FE mark on
    // a little-endian one. The length is in bytes, hence twice the number of units.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_EQ(ParseText(utf16).Int(u"1000", u"DefaultValue"), 0x191u);
    // Lines without a section, without "=" or with an empty key are passed over.
    const CEdsFile odd = ParseText("Orphan=1\n[A]\nno equals\n=5\n[B\nKey=2\n");
    EXPECT_EQ(odd.Text(u"A", u"Key"), QStringLiteral("2"));   // "[B" is no section line
    EXPECT_EQ(odd.SectionCount(), 1);
}

// What is no electronic data sheet at all: bytes of no text, or text without the device's
// section or any object list.
TEST(EdsFile, AFileThatDescribesNoDeviceIsToldApart)
{
    CEdsFile f;
    // The length is passed because the data holds zero bytes; taken as a plain C string it would
    // end at the first of them.
    EXPECT_EQ(f.Parse(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)), eds::notText);
    EXPECT_TRUE(f.IsEmpty());
    // A text lacking both parts reports the missing device section first. One object list is
    // enough, an empty section counts as present, and letter case doesn't matter.
    const struct {
        const char* text;
        int check;
    } files[] = {
        {"Wiring notes.\n", eds::noDeviceInfo},
        {"[Display]\nColour=1\n[MandatoryObjects]\nSupportedObjects=0\n", eds::noDeviceInfo},
        {"[DeviceInfo]\nVendorName=A\n", eds::noObjectList},
        {"[DeviceInfo]\nVendorName=A\n[OptionalObjects]\nSupportedObjects=0\n", eds::ok},
        {"[deviceinfo]\n[MANDATORYOBJECTS]\n", eds::ok},
    };
    for (const auto& c : files) {
        ASSERT_EQ(f.Parse(c.text), eds::ok) << c.text;
        EXPECT_EQ(g_CheckEdsDevice(f), c.check) << c.text;
    }
}

TEST(EdsFile, IdentityAndTheSharedReader)
{
    const QString drive = g_TestDataPath(QStringLiteral("eds/drive.eds"));
    auto f = g_LoadEdsFile(drive);
    ASSERT_TRUE(f);
    EXPECT_EQ(g_GetEdsIdentity(*f), (tagEdsIdentity{0xA1F, 0x6001, 0x10002}));
    EXPECT_EQ(g_GetEdsText(QStringLiteral("DeviceInfo"), QStringLiteral("ProductName"), drive), QStringLiteral("J6 Servo Drive"));
    EXPECT_EQ(g_LoadEdsFile(drive), f);   // read once
    // A path that names no file gives an empty text, just as a missing key does.
    EXPECT_TRUE(g_GetEdsText(QStringLiteral("DeviceInfo"), QStringLiteral("ProductName"), drive + QStringLiteral("x")).isEmpty());
    EXPECT_FALSE(tagEdsIdentity{}.IsKnown());

    // A file that changes is read again.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.eds"));
    // The file is closed when the lambda returns, so each body is complete on disk before the next
    // read.
    auto write = [&](const QByteArray& body) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(body);
    };
    write("[DeviceInfo]\nProductName=One\n");
    EXPECT_EQ(g_GetEdsText(QStringLiteral("DeviceInfo"), QStringLiteral("ProductName"), path), QStringLiteral("One"));
    // This body is three bytes longer than the first, so the file's size differs even if both
    // writes get the same file time.
    write("[DeviceInfo]\nProductName=Second\n");
    EXPECT_EQ(g_GetEdsText(QStringLiteral("DeviceInfo"), QStringLiteral("ProductName"), path), QStringLiteral("Second"));
}

}  // namespace
