// The fault-code table and the system element lists of the configuration folder.
#include "app/project/faultcodes.h"
#include "platform/core/paths.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "platform/testing/testpaths.h"

namespace {

// Opens without text mode, so line ends and invalid UTF-8 reach the loader byte for byte. The file
// is closed when f goes out of scope, before the caller can load it. The path is good only as long
// as dir lives, since the folder is removed with it.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir.path() + u'/' + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

// The rows are picked for their edges: ranges that overlap at 12, a reversed range, bounds that
// are no numbers, a negative bound, a quoted cell with a line feed, a row one cell short, an empty
// code and a repeated code. Their order matters, because the first match wins.
const QByteArray kTable =
    "code,zh prefix,zh desc,zh detail,en prefix,en desc,en detail\r\n"
    "TYPE,A类,10,19,Type A,,\r\n"
    "TYPE,B类,12,12,Type B,,\r\n"
    "TYPE,反向,30,20,Reversed,,\r\n"
    "TYPE,非数字,x,y,Not numeric,,\r\n"
    "TYPE, 负数,-1,-1,Minus one,,\r\n"
    "12,步,描述12,\"第一行\n第二行\",Step ,Text 12,Detail 12\r\n"
    "13,步,描述13,详13,Step ,Text 13\r\n"
    ",空,空,空,empty,empty,empty\r\n"
    "12,重复,重复,重复,Dup,Dup,Dup\r\n";

TEST(FaultCodes, TypesAndCodesInBothLanguages)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "FaultCode.cfg", kTable);
    CFaultCodeTable zh, en;
    ASSERT_TRUE(zh.Load(path, true));
    ASSERT_TRUE(en.Load(path, false));

    // The first type in file order whose range holds the code.
    EXPECT_EQ(zh.GetFaultTypeName(12), QString::fromUtf8("A类"));
    // Both 10-19 and 12-12 hold the code; the earlier row is taken, not the narrower one.
    EXPECT_EQ(en.GetFaultTypeName(12), QLatin1String("Type A"));
    // first > last matches nothing; non-numeric bounds cover only code 0.
    EXPECT_EQ(en.GetFaultTypeName(25), QString());
    // "x" and "y" both read as 0, which makes the range 0 to 0.
    EXPECT_EQ(en.GetFaultTypeName(0), QLatin1String("Not numeric"));
    // -1 kept in 16 bits is 65535.
    EXPECT_EQ(en.GetFaultTypeName(65535), QLatin1String("Minus one"));

    // A six-cell row is too short for the English table but read from its first four cells in Chinese.
    EXPECT_EQ(zh.GetCodes().size(), 3);
    // The table has four rows that are not TYPE rows. Chinese keeps three of them; English keeps
    // one fewer, because row 13 has six cells and the English texts reach into the seventh.
    EXPECT_EQ(en.GetCodes().size(), 2);
    // The lookup writes through references and only on a hit, so marker values show what a miss
    // leaves alone.
    QString code = "13", prefix = "p", desc = "d", detail = "x";
    zh.LookupFaultCode(code, prefix, desc, detail);
    EXPECT_EQ(desc, QString::fromUtf8("描述13"));
    code = "13", desc = "d";
    en.LookupFaultCode(code, prefix, desc, detail);
    EXPECT_EQ(desc, QLatin1String("d"));   // unknown in the English table: unchanged

    // The first record of a code wins; its detail keeps its line feed.
    code = "12";
    // The prefix comes back with its trailing blank, ready to be put in front of a number.
    en.LookupFaultCode(code, prefix, desc, detail);
    EXPECT_EQ(prefix, QLatin1String("Step "));
    EXPECT_EQ(desc, QLatin1String("Text 12"));
    zh.LookupFaultCode(code, prefix, desc, detail);
    EXPECT_EQ(detail, QString::fromUtf8("第一行\n第二行"));
    // Empty and differently cased codes change nothing.
    QString empty, p2 = "keep";
    zh.LookupFaultCode(empty, p2, desc, detail);
    EXPECT_EQ(p2, QLatin1String("keep"));
}

TEST(FaultCodes, UnusableTablesLeaveEverythingEmpty)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray text;
        bool chinese;
    };
    // The last file has a sound header and a single row that is not valid UTF-8; that is enough to
    // refuse the whole table, not just the row.
    const Case cases[] = {
        {"short-header", "a,b,c,d,e\r\nTYPE,A,1,2,A,,\r\n", false},   // five header cells in English
        {"empty", "", true},
        {"bad-utf8", "a,b,c,d\r\n\xFF\xFE,1,2,3\r\n", true},
    };
    for (const Case& c : cases) {
        CFaultCodeTable t;
        EXPECT_FALSE(t.Load(WriteFile(dir, c.name, c.text), c.chinese)) << c.name;
        EXPECT_TRUE(t.GetTypes().isEmpty()) << c.name;
        EXPECT_TRUE(t.GetCodes().isEmpty()) << c.name;
    }
    CFaultCodeTable missing;
    EXPECT_FALSE(missing.Load(dir.path() + "/none.cfg", true));
    // Five header cells are enough for the Chinese layout.
    CFaultCodeTable zh;
    EXPECT_TRUE(zh.Load(WriteFile(dir, "zh", "a,b,c,d,e\r\nTYPE,A,1,2,A,,\r\n"), true));
}

TEST(FaultCodes, DecimalNumbersOfTheTable)
{
    // Leading blanks and one sign are accepted, reading stops at the first character that is no
    // digit, and text without a number gives 0. The value is then cut to 16 bits: 70000 - 65536 =
    // 4464. The longest one wraps at 32 bits first, 99999999999 to 1215752191, whose low 16 bits
    // are 59391.
    const std::pair<const char*, WORD> cases[] = {
        {"12", 12}, {"  7", 7}, {"+5", 5}, {"-1", 65535}, {"65536", 0}, {"70000", 4464},
        {"12abc", 12}, {"abc", 0}, {"", 0}, {"- 3", 0}, {"99999999999", WORD(1215752191u & 0xFFFF)},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(g_FaultCodeNumber(QString::fromLatin1(text)), value) << text;
}

TEST(SysElemList, RowsByLanguage)
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir, "t.gvt",
                                   "addr,zh,en\r\nSM0,运行,Running\r\nSM1,常闭,\r\n,空,Empty\r\nSD3\r\nSD4,,Step\r\n");
    // A row counts only if it has an address and a text in the chosen language. In Chinese that
    // leaves SM0 and SM1: SD4 has an empty cell, SD3 has no further cells and one row has no
    // address.
    const QVector<tagSysElem> zh = g_LoadSysElemList(path, true);
    ASSERT_EQ(zh.size(), 2);
    EXPECT_EQ(zh[1].strAddress, QLatin1String("SM1"));
    EXPECT_EQ(zh[1].strComment, QString::fromUtf8("常闭"));
    // In English SM1 drops out and SD4 comes in, so the same index can mean different elements in
    // the two lists.
    const QVector<tagSysElem> en = g_LoadSysElemList(path, false);
    ASSERT_EQ(en.size(), 2);
    EXPECT_EQ(en[0].strComment, QLatin1String("Running"));
    EXPECT_EQ(en[1].strAddress, QLatin1String("SD4"));
    EXPECT_TRUE(g_LoadSysElemList(dir.path() + "/none.gvt", true).isEmpty());
}

TEST(SysElemList, TableNamesStayInsideTheFolder)
{
    const QString config = g_TestBinPath(QStringLiteral("config"));
    EXPECT_EQ(g_SysElemListPath(config, "NX40"), config + "/gvt/NX40.gvt");
    // A separator of either kind, a parent folder or an empty name gives an empty path, so a model
    // name cannot lead out of the gvt folder.
    for (const char* bad : {"../NX40", "gvt/NX40", "..", "", "a\\b"})
        EXPECT_TRUE(g_SysElemListPath(config, QString::fromLatin1(bad)).isEmpty()) << bad;
}

TEST(SysElemList, InstalledTablesLoad)
{
    const QString config = g_TestBinPath(QStringLiteral("config"));
    for (const char* model : {"NX40", "NX46", "NX24", "NX20", "NX60"}) {
        const QVector<tagSysElem> zh = g_LoadSysElemList(g_SysElemListPath(config, QLatin1String(model)), true);
        const QVector<tagSysElem> en = g_LoadSysElemList(g_SysElemListPath(config, QLatin1String(model)), false);
        EXPECT_GT(zh.size(), 20) << model;
        // Rows without a text are left out per language, so a text missing in only one language
        // would make the sizes differ.
        EXPECT_EQ(zh.size(), en.size()) << model;
        // The EXPECT checks above let the test run on, so this one has to guard first().
        ASSERT_FALSE(zh.isEmpty());
        EXPECT_EQ(zh.first().strAddress, QLatin1String("SM0"));
    }
    CFaultCodeTable zh, en;
    ASSERT_TRUE(zh.Load(config + "/FaultCode.cfg", true));
    ASSERT_TRUE(en.Load(config + "/FaultCode.cfg", false));
    EXPECT_EQ(zh.GetCodes().size(), en.GetCodes().size());
    EXPECT_EQ(en.GetFaultTypeName(103), QLatin1String("Program errors"));
    QString code = "103", prefix, desc, detail;
    en.LookupFaultCode(code, prefix, desc, detail);
    EXPECT_EQ(desc, QLatin1String("Division by zero"));

    // Every run error the model descriptions name (the controller raises no other) has its texts.
    QFile hardware(g_SourcePath(QStringLiteral("models/data/hardware.xml")));
    ASSERT_TRUE(hardware.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(hardware.readAll());
    // Cuts the text from the opening to the closing RunError tag, so that ID_ elements elsewhere
    // in the file are not taken for run errors.
    const QString runErrors = xml.mid(xml.indexOf(QLatin1String("<RunError>")), xml.indexOf(QLatin1String("</RunError>")) - xml.indexOf(QLatin1String("<RunError>")));
    const QRegularExpression id(QStringLiteral("<ID_(\\d+)>"));
    int named = 0;
    for (auto it = id.globalMatch(runErrors); it.hasNext(); ++named) {
        const QString number = it.next().captured(1);
        for (const CFaultCodeTable* table : {&zh, &en}) {
            // Fresh strings for every lookup: a miss leaves its arguments as they were, so reused
            // ones would pass with the previous fault's texts.
            QString c = number, p, d, t;
            table->LookupFaultCode(c, p, d, t);
            EXPECT_FALSE(d.isEmpty() || t.isEmpty()) << "fault " << number.toStdString();
        }
    }
    // Keeps the loop from passing with nothing to check, for example when the section or the
    // pattern no longer matches.
    EXPECT_GE(named, 30);
}

} // namespace
