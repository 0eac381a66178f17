#include "extlib/gorlen/msgcatalogue.h"
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(MsgCatalogue, BuiltInHoldsEveryVariant)
{
    const auto& c = CMsgCatalogue::Instance();
    ASSERT_TRUE(c.ErrorString().isEmpty()) << c.ErrorString().toStdString();
    // 210 variants of 206 codes, plus the verifier's 14 keys, the compiler's 5 further ones, the
    // warning of registers two configurations map, the refusal of a running controller and the
    // warning of a bus servo axis without the objects it needs, the missing TRANS of a conversion
    // to SFC, the verifier's local variable named without its "#", a program file that does not
    // read named with its cause, an instruction of another model, a variable row the compile
    // refuses, a name the global table gives twice, program files that do not fit the controller,
    // the controller's refusals of an upload the last download forbade and of a file of another
    // model, a call's operands that no longer fit its subroutine's parameters (three), two motion
    // axes bound to one drive, a step ladder of a conversion to SFC without its RET, an answer damaged
    // on the link and the controller locking password checks out (two).
    EXPECT_EQ(c.VariantCount(), 210 + 14 + 5 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 3 + 2 + 3 + 1 + 1 + 2);
    EXPECT_EQ(c.CodeCount(), 206 + 14 + 5 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 3 + 2 + 3 + 1 + 1 + 2);
}

TEST(MsgCatalogue, QuotedEntriesKindsAndPages)
{
    struct Case {
        const char* code;
        int variant;
        int type;
        int page;
        const char* text;
    };
    const Case cases[] = {
        {"W0000", 0, 2, 2, "警告：中断子程序没有指定中断号：它不编入程序代码，不会在PLC中运行"},
        {"W2001", 0, 2, 1, "%s通讯命令执行正确"},
        {"W2001", 2, 2, 1, "%s通讯命令执行正确，%s成功的元件【%s】，%s失败的元件【%s】"},
        {"W2003", 1, 2, 1, "%s通讯命令超时，%s的元件为【%s】"},
        {"W2010", 0, 1, 2, "警告：全局变量表超过 %sK 字节，将不能被下载"},
        {"W2011", 0, 2, 1, "警告：%s：双线圈输出,程序可能无法正常运行."},
        {"E0000", 0, 1, 2, "%S:不能识别PLC主模块型号"},
        {"E0113", 0, 1, 2, "程序编译后的步数超过PLC的容量限制"},
        {"E1050", 0, 1, 3, nullptr},
        {"E1112", 0, 1, 3, "\"%s\"指令只能在主程序（不含内置）中使用"},
        {"E1118", 0, 1, 3, "CALL指令不能在中断子程序中使用"},
        {"E1131", 0, 1, 2, "系统块『%s』页面存在配置错误"},
        {"E1144", 0, 1, 2, nullptr},
        {"E1145", 0, 1, 3, "%s:步%s中缺少TRANS：SFC的转移条件须以TRANS结束，其后的SET或RST才转到下一步"},
        {"E1147", 0, 1, 3, "%s:步进梯形图缺少RET：最后一步的梯形图之后须以RET结束"},
    };
    const auto& c = CMsgCatalogue::Instance();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.code);
        const auto* e = c.Find(QString::fromLatin1(k.code), k.variant);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->nType, k.type);
        EXPECT_EQ(e->nPage, k.page);
        EXPECT_EQ(e->nLevel, 1);
        if (k.text)
            EXPECT_EQ(e->strText, QString::fromUtf8(k.text));
        else
            EXPECT_FALSE(e->strText.isEmpty());
    }
    EXPECT_EQ(c.Find(QStringLiteral("W2004"), 1), nullptr) << "only W2001-W2003 have further variants";
}

TEST(MsgCatalogue, FormatsVariantsAndUnknownCodes)
{
    const auto& c = CMsgCatalogue::Instance();
    EXPECT_EQ(c.Format(QStringLiteral("W2001"), 2,
                       {QStringLiteral("强制"), QStringLiteral("强制"), QStringLiteral("Y10"), QStringLiteral("强制"),
                        QStringLiteral("M0")}),
              QStringLiteral("强制通讯命令执行正确，强制成功的元件【Y10】，强制失败的元件【M0】"));
    EXPECT_EQ(c.Format(QStringLiteral("E0000"), 0, {QStringLiteral("NX99")}), QStringLiteral("NX99:不能识别PLC主模块型号"));
    // A missing variant falls back to variant 0; an argument holding a placeholder stays as typed.
    EXPECT_EQ(c.Format(QStringLiteral("W2005"), 3, {}), QStringLiteral("密码错误"));
    EXPECT_EQ(c.Format(QStringLiteral("E0001"), 0, {QStringLiteral("%s%d")}), QStringLiteral("%s%d:输入了错误的指令"));
    EXPECT_EQ(c.Format(QStringLiteral("E9999"), 0, {QStringLiteral("a"), QStringLiteral("b")}),
              QStringLiteral("E9999 a b"));
    EXPECT_EQ(c.PageOf(QStringLiteral("E1050")), 3);
    EXPECT_EQ(c.PageOf(QStringLiteral("E9999")), 0);
}

// The printf conversions of a text, in order ("%%" is a literal percent).
QStringList Conversions(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("%(%|[sdSu])"));
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1) != QLatin1String("%"))
            out << m.captured(0);
    }
    return out;
}

TEST(MsgCatalogue, EveryVariantSpeaksBothLanguagesWithTheSamePlaceholders)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    const auto& c = CMsgCatalogue::Instance();
    ASSERT_GT(c.Keys().size(), 200);
    for (const QString& key : c.Keys()) {
        SCOPED_TRACE(key.toStdString());
        const auto* e = c.Find(key.section(u'#', 0, 0), key.section(u'#', 1).toInt());
        ASSERT_NE(e, nullptr);
        EXPECT_FALSE(e->strTextEn.isEmpty());
        EXPECT_FALSE(han.match(e->strTextEn).hasMatch()) << e->strTextEn.toStdString();
        EXPECT_EQ(Conversions(e->strText), Conversions(e->strTextEn)) << e->strTextEn.toStdString();
    }
    // The language of the string tables picks the text.
    EXPECT_EQ(c.Format(QStringLiteral("E0007"), 0, {QStringLiteral("MAIN")}, 1033), QStringLiteral("MAIN: the program has no END instruction"));
    EXPECT_EQ(c.Format(QStringLiteral("E0007"), 0, {QStringLiteral("MAIN")}, 2052), QStringLiteral("MAIN:程序中没有END指令"));
    EXPECT_EQ(c.Format(QStringLiteral("W2007"), 0, {}, 1033), QStringLiteral("Ethernet connected"));
    CMsgCatalogue chineseOnly;
    ASSERT_TRUE(chineseOnly.LoadXml("<ERROR><E0002 id=\"0\"><Message>%s:中文</Message></E0002></ERROR>"));
    EXPECT_EQ(chineseOnly.Format(QStringLiteral("E0002"), 0, {QStringLiteral("A")}, 1033), QStringLiteral("A:中文"))
        << "a text without English stays readable";
}

TEST(MsgCatalogue, MalformedDocumentsKeepNothing)
{
    const char* bad[] = {
        "<ERROR><E0001 id=\"0\"><Message>x</Message></E0001>",    // unterminated
        "<OTHER/>",                                                // wrong root
        "<ERROR><X0001 id=\"0\"/></ERROR>",                        // not a code
        "<ERROR><E0001 id=\"-1\"/></ERROR>",                       // bad variant
        "<ERROR><E0001/></ERROR>",                                 // no variant
    };
    for (const char* xml : bad) {
        SCOPED_TRACE(xml);
        CMsgCatalogue c;
        ASSERT_TRUE(c.LoadXml("<ERROR><E0002 id=\"0\"><Message>ok</Message></E0002></ERROR>"));
        EXPECT_FALSE(c.LoadXml(xml));
        EXPECT_FALSE(c.ErrorString().isEmpty());
        EXPECT_EQ(c.VariantCount(), 0);
    }
    CMsgCatalogue big;
    EXPECT_FALSE(big.LoadXml(QByteArray(CMsgCatalogue::kMaxBytes + 1, ' ')));
}

}  // namespace

#include "extlib/gorlen/convertstring.h"

TEST(ConvertString, BothDirections)
{
    const std::pair<const char*, const char*> display[] = {
        {"LD20", "LD>="}, {"AND12", "AND<>"}, {"ORD0", "ORD="}, {"LDD1", "LDD<"}, {"MOV", "MOV"},
        {"LD", "LD"}, {"LD3", "LD3"}, {"DECO", "DECO"}, {"ORB", "ORB"},
    };
    for (const auto& [desc, disp] : display) {
        EXPECT_EQ(g_fConvertString(QString::fromLatin1(desc), emConvToDisplay), QString::fromLatin1(disp)) << desc;
        EXPECT_EQ(g_fConvertString(QString::fromLatin1(disp), emConvToDesc), QString::fromLatin1(desc)) << disp;
    }
}
