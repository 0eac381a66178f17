// Names as the user sees them: lengths in the characters shown, and a refused program name that
// says which of its characters break the rule.
#include "app/project/naming.h"
#include "extlib/gorlen/datafile.h"
#include <gtest/gtest.h>

TEST(Naming, LengthsCountTheCharactersTheUserSees)
{
    struct Case {
        const char* text;
        int length;
    } cases[] = {
        {"", 0},
        {"SBR_1", 5},
        {"🙂", 1},                // two UTF-16 units
        {"e\xCC\x81", 1},           // e and a combining acute accent
        {"🇨🇳", 1},                  // a flag: two regional indicators
        {"👨‍👩‍👧", 1},  // one family joined by zero-width joiners
        {"Линия名前اسمΩ🙂ab", 14},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(g_UserLength(text), c.length) << c.text;
        EXPECT_EQ(g_UserCharacters(text).size(), c.length) << c.text;
        EXPECT_EQ(g_UserCharacters(text).join(QString()), text) << c.text;
    }
    // 3 000 characters pasted, 214 of them emoji: 3 214 UTF-16 units.
    const QString pasted = QString(2786, QChar(0x4E2D)) + QStringLiteral("🙂").repeated(214);
    ASSERT_EQ(pasted.size(), 3214);
    EXPECT_EQ(g_UserLength(pasted), 3000);
}

TEST(Naming, ARefusedProgramNameNamesItsCharactersAndTheRule)
{
    const QString rule = QStringLiteral("程序名称以字母或下划线开头，只含字母、数字和下划线。");
    struct Case {
        const char* name;
        std::vector<const char*> named;    // in the refusal
        std::vector<const char*> unnamed;  // not in it
    } cases[] = {
        {"Линия名前اسمΩ🙂ab", {"“🙂”不是字母、数字或下划线。"}, {"“Л”", "“名”", "“ا”", "“Ω”"}},
        {"9lead", {"名称以“9”开头。"}, {"不是字母"}},
        {"a b", {"U+0020"}, {"“ ”"}},
        {"a/b/🙂", {"“/” “🙂”不是"}, {"“/” “/”"}},  // each character once
        {"e\xCC\x81x-", {"“e\xCC\x81”", "“-”"}, {}},              // a letter with its accent is one character
        {"_\x01", {"U+0001"}, {}},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        ASSERT_FALSE(g_fIsValidSBRName(name)) << c.name;
        const QString fault = g_ProgramNameFault(name);
        EXPECT_TRUE(fault.endsWith(rule)) << fault.toStdString();
        for (const char* n : c.named)
            EXPECT_TRUE(fault.contains(QString::fromUtf8(n))) << c.name << " | " << fault.toStdString();
        for (const char* n : c.unnamed)
            EXPECT_FALSE(fault.contains(QString::fromUtf8(n))) << c.name << " | " << fault.toStdString();
    }
    EXPECT_TRUE(g_ProgramNameFault(QString(65, u'a')).contains(QStringLiteral("名称超过64个字符"))) << "the stored form's limit";
    for (const char* valid : {"SBR_1", "主程序_2", "_x", "Линия"})
        EXPECT_TRUE(g_ProgramNameFault(QString::fromUtf8(valid)).isEmpty()) << valid;
}
