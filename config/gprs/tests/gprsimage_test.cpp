// The GPRS configuration image: the bytes of the default settings, the round trip, the operator
// decided by the APN, short files and random bytes.
#include "config/gprs/gprsimage.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {
// Builds configuration images, compares single fields at fixed offsets, and parses images back
// into settings. Numbers stand high byte first, and texts sit in zero-padded fields of fixed
// width, the SMS texts as UTF-16. The build must give the same size for any settings, and the
// parse must cope with input of any length. A filled configuration with values away from the usual
// ones serves the round trip and the short-image test.
QByteArray Bytes(const QByteArray& image, int offset, int size)
{
    return image.mid(offset, size);
}

tagGprsConfig FullConfig()
{
    tagGprsConfig c;
    c.id = QStringLiteral("0A1B2C3D");
    c.cardNumber = QStringLiteral("13912345678");
    c.password = QStringLiteral("12345678");
    c.configVersion = 7;
    c.centreType = 0;
    c.ip = {192, 168, 1, 20};
    c.ipPort = 6000;
    c.backupIp = {10, 0, 0, 1};
    c.backupPort = 65535;
    c.domain = QStringLiteral("centre.example.net");
    c.domainPort = 1;
    // Together with a private APN this index survives the round trip; with "cmnet" or "uninet" as
    // the APN the parse would return 0 or 1 instead.
    c.operatorIndex = 2;
    c.apn2 = QStringLiteral("private.apn");
    c.idleOffline = 65535;
    c.reconnect = 30;
    c.connectionMode = 1;
    c.signalLimit = 50;
    c.heartbeat = 0;
    c.heartbeatPeriod = 5;
    c.heartbeatContent = QStringLiteral("0123456789ABCDEF");
    c.antennaCheck = 0;
    // Holds an empty number between filled ones, so that a parse which closes up gaps would be
    // noticed.
    c.centreNumbers = {QStringLiteral("+8613800000000"), QStringLiteral("1"), QString(), QStringLiteral("1234567890123456"),
                       QStringLiteral("5")};
    c.baudIndex = 4;
    c.dataBitsIndex = 0;
    c.parityIndex = 1;
    c.stopBitsIndex = 1;
    c.upgradeExit = 30;
    c.smsPassword = QStringLiteral("87654321");
    c.smsTrigger = 149;
    for (int g = 0; g < kGprsSmsGroups; ++g) {
        tagSmsGroup& s = c.sms[size_t(g)];
        s.name = g % 2 ? QStringLiteral("泵站%1").arg(g) : QString();
        s.sendCount = g % 4;
        // Group 5 gets 50001, which a signed 16-bit read would turn negative.
        s.triggerValue = 1 + g * 10000;
        for (int k = 0; k < kGprsSmsRows; ++k) {
            // Each row gets its own number, such as 107 for row 2 of group 1, so exchanged rows or
            // groups show up in the comparison.
            s.bfm[size_t(k)] = 100 + g * 5 + k;
            s.text[size_t(k)] = k == 2 ? QString() : QStringLiteral("报警%1").arg(k);
        }
    }
    return c;
}
}  // namespace

TEST(GprsImage, DefaultSettingsGiveTheKnownBytes)
{
    const QByteArray img = g_BuildGprsImage(tagGprsConfig());
    ASSERT_EQ(img.size(), kGprsImageSize);
    EXPECT_EQ(Bytes(img, 0, 8), QByteArray("59306142"));
    EXPECT_EQ(Bytes(img, 19, 3), QByteArray::fromHex("00000b"));
    EXPECT_EQ(Bytes(img, 30, 4), QByteArray::fromHex("00000001"));
    // 0x1389 is 5001, stored high byte first.
    for (int at : {38, 44, 84})
        EXPECT_EQ(Bytes(img, at, 2), QByteArray::fromHex("1389")) << at;
    EXPECT_EQ(Bytes(img, 86, 24), QByteArray("cmnet").leftJustified(24, '\0'));
    EXPECT_EQ(Bytes(img, 110, 4), QByteArray::fromHex("0005012c"));
    EXPECT_EQ(Bytes(img, 124, 16), QByteArray("Morvane-NET").leftJustified(16, '\0'));
    // The text's length follows its padded field: 11 characters, 0x000b.
    EXPECT_EQ(Bytes(img, 140, 2), QByteArray::fromHex("000b"));
    EXPECT_EQ(Bytes(img, 234, 6), QByteArray::fromHex("020302000005"));
    EXPECT_EQ(Bytes(img, 240, 8), QByteArray("59306142"));
    EXPECT_EQ(Bytes(img, 248, 2), QByteArray::fromHex("0064"));
    // Groups are 88 bytes apart from offset 250, so group 1 starts at 338.
    for (int g = 0; g < kGprsSmsGroups; ++g)
        EXPECT_EQ(Bytes(img, 250 + 88 * g, 4), QByteArray::fromHex("00000001")) << g;
}

TEST(GprsImage, SmsGroupLayout)
{
    tagGprsConfig c;
    c.sms[1].name = QStringLiteral("A");
    c.sms[1].text[4] = QStringLiteral("温度");
    const QByteArray img = g_BuildGprsImage(c);
    const int g = 250 + 88;
    EXPECT_EQ(Bytes(img, g, 2), QByteArray::fromHex("0001"));
    // The name field takes five UTF-16 units, ten bytes; 'A' is 0041 and the rest stays zero.
    EXPECT_EQ(Bytes(img, g + 4, 10), QByteArray::fromHex("00410000000000000000"));
    // The length counts bytes, not characters: one character gives 2.
    EXPECT_EQ(Bytes(img, g + 14, 2), QByteArray::fromHex("0002"));
    // Rows start 18 bytes into the group and take 14 bytes each: number, ten bytes of text,
    // length. Row 4 begins at 338 + 18 + 56 = 412 and ends at 426, exactly where the next group
    // starts.
    EXPECT_EQ(Bytes(img, g + 18 + 14 * 4, 2), QByteArray::fromHex("0064"));
    EXPECT_EQ(Bytes(img, g + 20 + 14 * 4, 10), QByteArray::fromHex("6e295ea6000000000000"));
    EXPECT_EQ(Bytes(img, g + 30 + 14 * 4, 2), QByteArray::fromHex("0004"));
}

TEST(GprsImage, BuildThenParseGivesTheSameSettings)
{
    for (const tagGprsConfig& c : {tagGprsConfig(), FullConfig()}) {
        tagGprsConfig back;
        // A mark in the target that shows whether the parse writes this field or leaves it alone.
        back.apn2 = QStringLiteral("stale");
        g_ParseGprsImage(g_BuildGprsImage(c), back);
        tagGprsConfig expected = c;
        if (expected.operatorIndex != 2)
            expected.apn2 = QStringLiteral("stale");  // only an operator-2 APN is taken over
        EXPECT_EQ(back, expected);
    }
}

TEST(GprsImage, TheApnDecidesTheOperator)
{
    // The image carries the APN's text, and the parsed index follows from it: index 2 with "cmnet"
    // comes back as 0. The comparison is case-sensitive, so "CMNET" stays 2, as does an empty APN.
    struct Case {
        int op;
        QString apn2;
        int parsedOp;
    } cases[] = {{2, QStringLiteral("cmnet"), 0},
                 {2, QStringLiteral("uninet"), 1},
                 {1, QString(), 1},
                 {2, QString(), 2},
                 {2, QStringLiteral("CMNET"), 2}};
    for (const Case& k : cases) {
        tagGprsConfig c;
        c.operatorIndex = k.op;
        c.apn2 = k.apn2;
        tagGprsConfig back;
        g_ParseGprsImage(g_BuildGprsImage(c), back);
        EXPECT_EQ(back.operatorIndex, k.parsedOp) << k.apn2.toStdString();
        EXPECT_EQ(back.apn0, QStringLiteral("cmnet"));
        EXPECT_EQ(back.apn1, QStringLiteral("uninet"));
    }
}

TEST(GprsImage, LongestDomainFillsItsField)
{
    tagGprsConfig c;
    // 36 characters fill bytes 46 to 81 with no closing zero, so the parse must stop at the
    // field's end and not run into the length at 82.
    c.domain = QString(36, QLatin1Char('d'));
    const QByteArray img = g_BuildGprsImage(c);
    EXPECT_EQ(Bytes(img, 46, 36), QByteArray(36, 'd'));
    EXPECT_EQ(Bytes(img, 82, 2), QByteArray::fromHex("0024"));
    tagGprsConfig back;
    g_ParseGprsImage(img, back);
    EXPECT_EQ(back.domain, c.domain);
}

TEST(GprsImage, TooLongTextsAreCutToTheirFields)
{
    tagGprsConfig c;
    // 20 characters are cut to the 16 bytes of the field, the seven of the name below to five. The
    // unchanged image size shows that nothing behind them is pushed along.
    c.heartbeatContent = QString(20, QLatin1Char('h'));
    c.sms[0].name = QStringLiteral("1234567");
    const QByteArray img = g_BuildGprsImage(c);
    ASSERT_EQ(img.size(), kGprsImageSize);
    tagGprsConfig back;
    g_ParseGprsImage(img, back);
    EXPECT_EQ(back.heartbeatContent, QString(16, QLatin1Char('h')));
    EXPECT_EQ(back.sms[0].name, QStringLiteral("12345"));
}

TEST(GprsImage, ShortImageReadsAsZeroFilled)
{
    const QByteArray full = g_BuildGprsImage(FullConfig());
    // Starts from filled settings on purpose: a field that the parse skipped would keep its old
    // value.
    tagGprsConfig fromShort = FullConfig();
    g_ParseGprsImage(full.left(500), fromShort);
    tagGprsConfig fromPadded = FullConfig();
    g_ParseGprsImage(full.left(500).leftJustified(kGprsImageSize, '\0'), fromPadded);
    EXPECT_EQ(fromShort, fromPadded);
    EXPECT_EQ(fromShort.domain, FullConfig().domain);
    // Bytes 500 onward: group 3 from its row 0 text, then zero.
    EXPECT_EQ(fromShort.sms[5].name, QString());
    // Group 5 starts at byte 690, past the 500 given, so its former 50001 must become 0.
    EXPECT_EQ(fromShort.sms[5].triggerValue, 0);
    tagGprsConfig fromLong;
    // Bytes beyond the image size must have no effect on the result.
    g_ParseGprsImage(full + QByteArray(100, '\x7f'), fromLong);
    tagGprsConfig fromExact;
    g_ParseGprsImage(full, fromExact);
    EXPECT_EQ(fromLong, fromExact);
}

TEST(GprsImage, RandomBytesParseAndBuildAgain)
{
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    QRandomGenerator rng(46);
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 899, the empty input included.
        QByteArray bytes(int(rng.bounded(900)), '\0');
        for (char& b : bytes)
            b = char(rng.bounded(256));
        tagGprsConfig c;
        g_ParseGprsImage(bytes, c);
        // Random length fields can claim up to 65535 bytes; the parsed texts must still keep to
        // the width of their fields.
        EXPECT_LE(c.domain.size(), 36);
        EXPECT_LE(c.cardNumber.size(), 11);
        for (const tagSmsGroup& g : c.sms)
            EXPECT_LE(g.name.size(), kGprsSmsTextUnits);
        ASSERT_EQ(g_BuildGprsImage(c).size(), kGprsImageSize);
    }
}
