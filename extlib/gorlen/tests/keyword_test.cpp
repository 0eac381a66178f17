// The keyword list: the program's resource as it is read, the words it refuses as names, and the
// texts and bytes the reader turns down.
#include "extlib/gorlen/keyword.h"
#include "extlib/gorlen/xmlsetting.h"
#include <gtest/gtest.h>

// The text goes through the two steps in order: it is fetched by resource id, then parsed into the
// list. Both are asserted, because lookups in an unloaded list would say nothing about the words.
TEST(KeyWord, TheProgramsListRefusesInstructionWordsInAnyLetterCase)
{
    QString text;
    ASSERT_TRUE(g_fGetXMLSetting(CKeyWord::nResourceId, text));
    CKeyWord list;
    ASSERT_TRUE(list.LoadXMLSettingsFromBuffer(text)) << list.ErrorString().toStdString();
    // Comparison operators belong to the word itself, so LD>= and BKCMP<> are looked up whole.
    for (const char* word : {"LD", "ld", "Mov", "END", "MC_Power", "mc_rotarycut", "LD>=", "BKCMP<>", "CRC16"})
        EXPECT_TRUE(list.VeryfyKeyword(QString::fromUtf8(word))) << word;
    // Only a whole word is refused: LDX and MOV1 merely begin with an instruction. The text isn't
    // trimmed either, so a leading space makes " LD" a different word.
    for (const char* name : {"Motor", "LDX", "MOV1", "电机", "_LD", "", " LD"})
        EXPECT_FALSE(list.VeryfyKeyword(QString::fromUtf8(name))) << name;
}

TEST(KeyWord, ASettingTheProgramLacksIsNotRead)
{
    // Starting with text in the string shows that a failed read clears it and doesn't leave the
    // old content behind.
    QString text = QStringLiteral("left over");
    EXPECT_FALSE(g_fGetXMLSetting(CKeyWord::nResourceId + 100000, text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(g_fGetXMLSetting(-1, text));
}

TEST(KeyWord, SettingBytesAreUtf8WithinTheCap)
{
    QString text;
    EXPECT_TRUE(g_DecodeXMLSetting(QByteArray("\xEF\xBB\xBF<KEYWORDS/>"), text));
    EXPECT_EQ(text, QStringLiteral("<KEYWORDS/>")) << "the byte-order mark is not text";
    // The cap is inclusive, and one byte more fails. Blanks are enough here because decoding
    // doesn't look at the XML.
    EXPECT_TRUE(g_DecodeXMLSetting(QByteArray(kMaxXMLSettingBytes, ' '), text));
    EXPECT_FALSE(g_DecodeXMLSetting(QByteArray(kMaxXMLSettingBytes + 1, ' '), text));
    EXPECT_TRUE(text.isEmpty());
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte, so the whole text is
    // refused.
    EXPECT_FALSE(g_DecodeXMLSetting(QByteArray("<KEYWORDS><WORDS>\xC3\x28</WORDS></KEYWORDS>"), text));
    EXPECT_TRUE(text.isEmpty());
}

TEST(KeyWord, AMalformedTextLeavesTheListEmpty)
{
    const QString longWord(CKeyWord::nMaxWordLength + 1, u'A');
    const QString manyWords = [] {
        QString s;
        // The loop runs up to and including nMaxWords, which gives one word too many. The numbers
        // keep the words distinct, since repeated words count once.
        for (int i = 0; i <= CKeyWord::nMaxWords; ++i)
            s += QStringLiteral("W%1 ").arg(i);
        return s;
    }();
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"empty", QString()},
        {"not XML", QStringLiteral("LD LDI")},
        {"another root", QStringLiteral("<WORDS>LD</WORDS>")},
        {"an unknown element", QStringLiteral("<KEYWORDS><WORD>LD</WORD></KEYWORDS>")},
        {"an element inside WORDS", QStringLiteral("<KEYWORDS><WORDS>LD<B/></WORDS></KEYWORDS>")},
        {"unclosed", QStringLiteral("<KEYWORDS><WORDS>LD</WORDS>")},
        {"text after the root", QStringLiteral("<KEYWORDS><WORDS>LD</WORDS></KEYWORDS><X/>")},
        {"no word", QStringLiteral("<KEYWORDS><WORDS> \n </WORDS></KEYWORDS>")},
        {"a word too long", QStringLiteral("<KEYWORDS><WORDS>LD %1</WORDS></KEYWORDS>").arg(longWord)},
        {"a control character", QStringLiteral("<KEYWORDS><WORDS>L\u200BD</WORDS></KEYWORDS>")},
        {"too many words", QStringLiteral("<KEYWORDS><WORDS>%1</WORDS></KEYWORDS>").arg(manyWords)},
    };
    for (const auto& c : cases) {
        CKeyWord list;
        // A good load comes first, so the empty list checked below proves that a failed load drops
        // the earlier words and doesn't keep MOV.
        ASSERT_TRUE(list.LoadXMLSettingsFromBuffer(QStringLiteral("<KEYWORDS><WORDS>MOV</WORDS></KEYWORDS>")));
        EXPECT_FALSE(list.LoadXMLSettingsFromBuffer(c.text)) << c.what;
        EXPECT_FALSE(list.ErrorString().isEmpty()) << c.what;
        EXPECT_EQ(list.GetCount(), 0) << c.what;
        EXPECT_FALSE(list.VeryfyKeyword(QStringLiteral("MOV"))) << c.what;
    }
    // Comments, several groups and any white space between the words are fine.
    CKeyWord list;
    EXPECT_TRUE(list.LoadXMLSettingsFromBuffer(
        QStringLiteral("<?xml version=\"1.0\"?><!-- c --><KEYWORDS>\n <WORDS>LD\tLDI\n</WORDS><!-- d --><WORDS>ld</WORDS></KEYWORDS>\n<!-- e -->")));
    // LD and LDI make two; the ld in the second group differs from LD only in letter case and adds
    // nothing.
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(list.ErrorString().isEmpty());
}
