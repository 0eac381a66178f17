/*
 * Checks the numbered string tables for languages 2052 (Chinese) and 1033 (English), first as
 * source files and then as Qt resources. LoadTable reads a file twice, once with its own strict
 * line check and once with the program's CStringTable, so that the two readings can be compared.
 * The StringTables fixture loads both files once and its tests only read them. The StringResources
 * tests work on process-wide state, the registered resources and the current language, so the one
 * that registers the language bundle also sets Chinese again and unregisters it.
 */
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include <QFile>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>
#include "platform/testing/testpaths.h"

namespace {

// Two readings of one file: the line count and the two lists come from the check in LoadTable, the
// table from the program's own loader.
struct LoadedTable {
    CStringTable table;
    int entryLines = 0;          // lines that are neither empty nor comments
    QStringList malformed;       // such lines that do not read as "id<TAB>text"
    // An id is added at each repetition, so one that occurs three times stands here twice.
    QList<UINT> duplicates;
};

// A file that cannot be opened gives zero entry lines, which the first fixture test reports with
// its ASSERT_GT.
LoadedTable LoadTable(const QString& path)
{
    LoadedTable t;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return t;
    const QByteArray bytes = f.readAll();
    const QString all = QString::fromUtf8(bytes);
    // Only the first tab separates: further tabs belong to the text, and the text may be empty.
    static const QRegularExpression entry(QStringLiteral("^(\\d+)\\t(.*)$"));
    QSet<UINT> seen;
    for (QString line : all.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Counted before the checks, so a malformed line counts as well.
        ++t.entryLines;
        const auto m = entry.match(line);
        // Stays false both when the line does not match and when the number is too large for
        // toUInt, so one test below covers both.
        bool ok = false;
        const uint id = m.hasMatch() ? m.captured(1).toUInt(&ok) : 0;
        // A backslash that starts no escape would be read literally: a sign of a text copied
        // without escaping its backslashes.
        static const QRegularExpression strayBackslash(QStringLiteral("(?<!\\\\)(?:\\\\\\\\)*\\\\(?![ntr\\\\])"));
        // Ids run from 1 to 65535, so 65536 is malformed. For the backslash check, "C:\dir" is
        // caught, "C:\\dir" passes as an escaped backslash, and a single backslash at the end of
        // the line is caught too.
        if (!ok || id == 0 || id > 65535 || strayBackslash.match(m.captured(2)).hasMatch()) {
            t.malformed << line;
            continue;
        }
        if (seen.contains(id))
            t.duplicates << id;
        seen.insert(id);
    }
    // A second QFile lets the loader start at the beginning, as the first one has been read to its
    // end.
    QFile again(path);
    again.open(QIODevice::ReadOnly);
    t.table.Load(again);
    return t;
}

// TablePath(2052) gives resources/strings/quillet/2052.tsv below the source root.
QString TablePath(int language)
{
    return g_SourcePath(QStringLiteral("resources/strings/quillet/%1.tsv").arg(language));
}

// The printf conversions a text hands to g_FormatText, in order ("%%" is a literal percent).
QStringList Placeholders(const QString& text)
{
    // Group 1 is all that follows the percent sign, so a literal "%%" shows up as a lone "%" and
    // is left out below: "%5.1f%% of %s" yields "%5.1f" and "%s".
    static const QRegularExpression re(
        QStringLiteral("%(%|[-+ 0#]*\\d*(?:\\.\\d+)?(?:l|ll|h|I64)?[sdiuxXcfgeS])"));
    QStringList out;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(1) != QLatin1String("%"))
            out << m.captured(0);
    }
    return out;
}

// Both ranges include their ends. A text in them holds a prompt and a tooltip with a line break
// between, as 33118 does in the key texts below.
bool IsCommandId(UINT id)
{
    return (id >= 32768 && id <= 33300) || (id >= 57344 && id <= 59999);
}

// The tables are static because reading them once for the whole suite is enough; a test that
// changed one would affect those after it.
class StringTables : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_zh = new LoadedTable(LoadTable(TablePath(2052)));
        s_en = new LoadedTable(LoadTable(TablePath(1033)));
    }
    static void TearDownTestSuite()
    {
        delete s_zh;
        delete s_en;
        s_zh = s_en = nullptr;
    }
    static LoadedTable* s_zh;
    static LoadedTable* s_en;
};
LoadedTable* StringTables::s_zh = nullptr;
LoadedTable* StringTables::s_en = nullptr;

TEST_F(StringTables, BothTablesParseWithoutMalformedOrRepeatedLines)
{
    for (const LoadedTable* t : {s_zh, s_en}) {
        // An unreadable or empty file must fail here, since the checks on empty lists below would
        // pass.
        ASSERT_GT(t->entryLines, 0);
        EXPECT_TRUE(t->malformed.isEmpty()) << t->malformed.join(u'\n').toStdString();
        EXPECT_TRUE(t->duplicates.isEmpty()) << t->duplicates.size() << " repeated ids, first " << t->duplicates.value(0);
        // Every entry line became exactly one text.
        EXPECT_EQ(t->table.Count(), t->entryLines);
    }
}

TEST_F(StringTables, LanguagesHoldTheSameIds)
{
    // Two passes are needed: each one finds only the ids that the other language lacks.
    for (auto it = s_zh->table.Texts().cbegin(); it != s_zh->table.Texts().cend(); ++it)
        EXPECT_TRUE(s_en->table.Contains(it.key())) << "English lacks " << it.key();
    for (auto it = s_en->table.Texts().cbegin(); it != s_en->table.Texts().cend(); ++it)
        EXPECT_TRUE(s_zh->table.Contains(it.key())) << "Chinese lacks " << it.key();
}

TEST_F(StringTables, TranslationsKeepPlaceholdersAcceleratorsAndPromptShape)
{
    // Walks the Chinese ids only; an id that English alone has is reported by
    // LanguagesHoldTheSameIds.
    for (auto it = s_zh->table.Texts().cbegin(); it != s_zh->table.Texts().cend(); ++it) {
        const UINT id = it.key();
        const QString zh = it.value();
        const QString en = s_en->table.Get(id);
        // A blank Chinese text may have a blank translation; only a real text without an English
        // one fails.
        EXPECT_FALSE(en.trimmed().isEmpty() && !zh.trimmed().isEmpty()) << id << " has no English text";
        // The order counts too, because arguments are filled in by position: "%s: %d" does not
        // match "%d: %s".
        EXPECT_EQ(Placeholders(zh), Placeholders(en)) << id << ": " << zh.toStdString() << " / " << en.toStdString();
        // Only the presence of an accelerator is compared, as its letter may differ between
        // languages. "a & b" has none, since a space follows the ampersand.
        static const QRegularExpression accel(QStringLiteral("&[^&\\s]"));
        EXPECT_EQ(accel.match(zh).hasMatch(), accel.match(en).hasMatch()) << id << " accelerator: " << en.toStdString();
        if (IsCommandId(id)) {
            EXPECT_EQ(zh.count(u'\n'), en.count(u'\n')) << id << " prompt/tooltip shape: " << en.toStdString();
        }
    }
}

// A count of errors or warnings the program fills in is never followed by the plural: with 1 it
// would read "1 errors". The texts say it another way ("errors (%s)"), or the code picks the form.
TEST_F(StringTables, NoEnglishTextCountsErrorsInThePlural)
{
    // Finds "%d errors", "%s warnings" and "%1$d errors"; "errors (%d)" and "%d error(s)" pass.
    static const QRegularExpression countedPlural(
        QStringLiteral("%(?:\\d+\\$)?[-+ 0#]*\\d*(?:l|ll|h)?[sdiu]\\s+(errors|warnings)\\b"));
    QStringList found;
    for (auto it = s_en->table.Texts().cbegin(); it != s_en->table.Texts().cend(); ++it)
        if (const auto m = countedPlural.match(it.value()); m.hasMatch())
            found << QStringLiteral("%1: %2").arg(it.key()).arg(m.captured(0));
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

TEST_F(StringTables, KeyTextsAreTheSystemsOwn)
{
    // The expected texts are what the loader returns after unescaping. In the table file 62213 is
    // written with two backslashes, and the line breaks are written as escapes, since the file is
    // split at real ones.
    const struct {
        UINT id;
        const char16_t* text;
    } cases[] = {
        {57344, u"Tessaly Quillet"},
        {62203, u"所选工程的文件版本高于当前软件，请先升级软件"},
        {63109, u"该文件不可写入，无法保存：\n%s"},
        {62799, u"指令列表控件装载失败"},
        {63167, u"您改变了应用程序界面语言，该项改动需要重新启动程序才能生效。\n是否现在关闭程序？"},
        {62590, u"注意：\n        PLC处于运行状态，确定要将PLC停止并且继续操作吗？"},
        {62213, u"\\POUS"},
        {33118, u"获得变频器信息\n变频器信息获得"},
        {61699, u"是否保存对 %s 的更改?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s_zh->table.Get(c.id), QString::fromUtf16(c.text)) << c.id;
    EXPECT_EQ(s_en->table.Get(57344), QStringLiteral("Tessaly Quillet"));
}

// A named text whose number is wrong shows an empty message: every name of the ids header
// (and the framework's texts) has a text in both tables.
TEST_F(StringTables, EveryNamedTextIsInBothTables)
{
    QStringList headers = {g_SourcePath(QStringLiteral("resources/quillet_ids.h")),
                           g_SourcePath(QStringLiteral("platform/core/strings.h"))};
    // Matches enumerators of the form "IDS_NAME = 123," only. One without its own number, or
    // without the comma after it, is not checked.
    static const QRegularExpression named(QStringLiteral("\\b((?:AFX_)?ID[SP]_[A-Z0-9_]+) = (\\d+),"));
    int names = 0;
    for (const QString& path : headers) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = named.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            const UINT id = m.captured(2).toUInt();
            ++names;
            EXPECT_TRUE(s_zh->table.Contains(id)) << m.captured(1).toStdString() << " = " << id;
            EXPECT_TRUE(s_en->table.Contains(id)) << m.captured(1).toStdString() << " = " << id;
        }
    }
    // Guards against a pattern that no longer fits the headers, which would let the test pass with
    // nothing checked.
    EXPECT_GT(names, 100);
}

TEST(StringResources, ChineseIsCompiledInAndEnglishIsNot)
{
    quillet_InitStringResources();
    quillet_InitStringResources(); // a second call changes nothing
    CStringTable compiled;
    ASSERT_TRUE(compiled.Load(QStringLiteral(":/lang/2052/quillet/strings.tsv")));
    CStringTable source;
    ASSERT_TRUE(source.Load(TablePath(2052)));
    // The compiled table must equal the source file, so a resource built from an older table fails
    // here.
    EXPECT_EQ(compiled.Texts(), source.Texts());
    // Holds only while no language bundle is registered, so a test that registers one has to
    // unregister it.
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/lang/1033/quillet/strings.tsv")));

    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    EXPECT_EQ(g_LoadString(62799), QStringLiteral("指令列表控件装载失败"));
    EXPECT_EQ(g_FormatString(62800, {QStringLiteral("a.ld")}), QStringLiteral("文件不存在 a.ld"));
}

TEST(StringResources, LanguageBundleOffersEnglish)
{
    quillet_InitStringResources();
    const QString bundle = g_TestBinPath(QStringLiteral("languages.rcc"));
    ASSERT_TRUE(QFile::exists(bundle)) << bundle.toStdString();
    ASSERT_TRUE(QResource::registerResource(bundle));

    {
        // The inner braces close this resource file early: unregisterResource returns false while
        // something still refers to the resource.
        QFile list(QStringLiteral(":/lang/translations"));
        ASSERT_TRUE(list.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(list.readAll()).trimmed(), QStringLiteral("1033 1200"));
    }

    CStringTable bundled;
    ASSERT_TRUE(bundled.Load(QStringLiteral(":/lang/1033/quillet/strings.tsv")));
    CStringTable source;
    ASSERT_TRUE(source.Load(TablePath(1033)));
    EXPECT_EQ(bundled.Texts(), source.Texts());

    g_SetStringLanguage(QStringLiteral("quillet"), 1033);
    EXPECT_EQ(g_LoadString(57344), QStringLiteral("Tessaly Quillet"));
    EXPECT_EQ(g_LoadString(62799), source.Get(62799));
    // Shows that the text really is English and not the compiled-in Chinese one.
    EXPECT_NE(g_LoadString(62799), QStringLiteral("指令列表控件装载失败"));
    // An id that has no text gives an empty string.
    EXPECT_TRUE(g_LoadString(1).isEmpty());

    // The language is global to the process, so it goes back to Chinese before the bundle that
    // holds English is removed.
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    EXPECT_TRUE(QResource::unregisterResource(bundle));
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/lang/1033/quillet/strings.tsv")));
}

} // namespace
