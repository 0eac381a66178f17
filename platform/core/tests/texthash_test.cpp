#include "platform/core/texthash.h"
#include <QSet>
#include <QString>
#include <gtest/gtest.h>
#include <unordered_map>

// Every length the hash reads in its own way (none, 2-byte, 4-byte, overlapping 8-byte loads,
// 16-byte blocks with a tail), each text changed at every place: no two hash alike, and a text
// hashes the same wherever its characters lie.
TEST(TextHash, EveryLengthAndPlaceCountsAndStorageDoesNot)
{
    QSet<quint64> seen;
    int texts = 0;
    for (int len = 0; len <= 40; ++len) {
        const QString base = QString(len, u'D');
        for (int at = -1; at < len; ++at) {
            QString t = base;
            if (at >= 0)
                t[at] = u'7';
            seen.insert(g_HashText(t));
            ++texts;
            // The same text at an odd place inside a longer one.
            const QString wrapped = u'x' + t + u'y';
            EXPECT_EQ(g_HashText(QStringView(wrapped).mid(1, len)), g_HashText(t)) << len << ' ' << at;
        }
    }
    // Texts that differ only in trailing zero characters, the weak spot of padded loads.
    for (int len = 0; len < 12; ++len) {
        seen.insert(g_HashText(QString(len, QChar(0)) + u'A'));
        seen.insert(g_HashText(u'A' + QString(len, QChar(0))));
        texts += 2;
    }
    EXPECT_EQ(seen.size(), texts - 1);  // "A" is made twice (len 0)
    EXPECT_EQ(g_HashText(QString()), g_HashText(QStringLiteral("")));

    // Texts kept as bytes: every length, odd ones included, changed at every place.
    QSet<quint64> bytes;
    int byteTexts = 0;
    for (int len = 0; len <= 40; ++len)
        for (int at = -1; at < len; ++at) {
            QByteArray t(len, 'a');
            if (at >= 0)
                t[at] = 'b';
            bytes.insert(g_HashText(QByteArrayView(t)));
            ++byteTexts;
        }
    EXPECT_EQ(bytes.size(), byteTexts);
}

TEST(TextHash, IndexNumbersTextsOnceThroughGrowth)
{
    CTextIndex index;
    EXPECT_EQ(index.Find(u"D0"), CTextIndex::npos);
    constexpr int n = 50000;
    for (int i = 0; i < n; ++i) {
        bool added = false;
        // Formatted on the stack, as the cross reference's builders do.
        char16_t name[16];
        const QString digits = QString::number(i);
        name[0] = u'D';
        for (int k = 0; k < digits.size(); ++k)
            name[k + 1] = digits[k].unicode();
        EXPECT_EQ(index.Intern(QStringView(name, digits.size() + 1), &added), std::uint32_t(i));
        ASSERT_TRUE(added) << i;
    }
    ASSERT_EQ(index.Size(), std::uint32_t(n));
    for (int i = 0; i < n; i += 7) {
        bool added = true;
        EXPECT_EQ(index.Intern(QStringLiteral("D%1").arg(i), &added), std::uint32_t(i));
        EXPECT_FALSE(added);
        EXPECT_EQ(index.At(std::uint32_t(i)), QStringLiteral("D%1").arg(i));
    }
    EXPECT_EQ(index.Find(u"D50000"), CTextIndex::npos);
    EXPECT_EQ(index.Find(u"d1"), CTextIndex::npos);  // case counts
    EXPECT_EQ(index.Intern(QString()), std::uint32_t(n));
    EXPECT_EQ(index.Find(u""), std::uint32_t(n));
    index.Clear();
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_EQ(index.Find(u"D1"), CTextIndex::npos);
    index.Reserve(1000);
    EXPECT_EQ(index.Intern(u"D1"), 0u);
}

TEST(TextHash, MapKeepsFirstValueAndValuesStayPut)
{
    CTextMap<QString> map;
    const auto [first, added] = map.TryEmplace(u"X10", QStringLiteral("first"));
    EXPECT_TRUE(added);
    EXPECT_FALSE(map.TryEmplace(u"X10", QStringLiteral("second")).second);
    EXPECT_EQ(*map.Find(u"X10"), QStringLiteral("first"));
    // A value handed out stays valid while the map grows.
    for (int i = 0; i < 5000; ++i)
        map[QStringLiteral("M%1").arg(i)] = QString::number(i);
    EXPECT_EQ(*first, QStringLiteral("first"));
    EXPECT_EQ(map.Size(), 5001u);
    EXPECT_EQ(map.KeyAt(1), QStringLiteral("M0"));
    EXPECT_EQ(*map.Find(u"M4999"), QStringLiteral("4999"));
    EXPECT_EQ(map.Find(u"M5000"), nullptr);
    EXPECT_FALSE(map.Contains(u"Y0"));

    // The functors in a standard container, looked up by a view.
    std::unordered_map<QString, int, CTextHash, CTextEqual> std;
    std[QStringLiteral("SBR_1.LD")] = 1;
    const QString path = QStringLiteral("dir/SBR_1.LD");
    EXPECT_EQ(std.find(QStringView(path).mid(4))->second, 1);
    EXPECT_EQ(std.find(QStringView(u"SBR_2.LD")), std.end());
}
