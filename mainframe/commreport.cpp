#include "mainframe/commreport.h"
#include "extlib/gorlen/errorcenter.h"
#include "platform/core/strings.h"

namespace {
struct KeyText {
    const char* key;
    const char16_t* zh[3];
    const char16_t* en[3];
};

// Texts of the message resource for the keys the environment produces, by variant.
const KeyText kTexts[] = {
    {"W2001",
     {u"%s通讯命令执行正确", u"%s通讯命令执行正确，%s的元件为【%s】", u"%s通讯命令执行正确，%s成功的元件【%s】，%s失败的元件【%s】"},
     {u"%s: the command was executed correctly", u"%s: the command was executed correctly, elements %s: [%s]",
      u"%s: the command was executed correctly, %s succeeded for [%s], %s failed for [%s]"}},
    {"W2002",
     {u"%s通讯命令执行错误", u"%s通讯命令执行错误，%s的元件为【%s】", u"%s通讯命令执行错误，%s成功的元件【%s】，%s失败的元件【%s】"},
     {u"%s: the command failed", u"%s: the command failed, elements %s: [%s]",
      u"%s: the command failed, %s succeeded for [%s], %s failed for [%s]"}},
    {"W2003", {u"%s通讯命令超时", nullptr, nullptr}, {u"%s: the command timed out", nullptr, nullptr}},
    {"W2004",
     {u"串口不能打开或以太网连接不存在", nullptr, nullptr},
     {u"The serial port cannot be opened or there is no Ethernet connection", nullptr, nullptr}},
    {"W2006",
     {u"计算机和PLC中文件不一致", nullptr, nullptr},
     {u"The files in the computer and in the PLC differ", nullptr, nullptr}},
    {"W2007", {u"以太网连接成功", nullptr, nullptr}, {u"Ethernet connected", nullptr, nullptr}},
    {"W2008", {u"以太网连接失败", nullptr, nullptr}, {u"Ethernet connection failed", nullptr, nullptr}},
    {"W2009", {u"以太网连接已断开", nullptr, nullptr}, {u"Ethernet connection closed", nullptr, nullptr}},
};

tagRememberedPassword g_slots[3];
}

QString g_CommResultKey(long result)
{
    switch (result) {
    case 1: return QStringLiteral("W2001");
    case 3: return QStringLiteral("W2003");
    case 4: return QStringLiteral("W2004");
    case 6: return QStringLiteral("W2006");
    case 8: return QStringLiteral("W2007");
    case 9: return QStringLiteral("W2008");
    case 10: return QStringLiteral("W2009");
    default: return QStringLiteral("W2002");
    }
}

tagCommReport g_FormatCommResult(long result, const QString& operation, const QString& text2, const QString& text3,
                                 int argCount)
{
    tagCommReport r;
    r.key = g_CommResultKey(result);
    r.variant = argCount >= 0 && argCount <= 2 ? argCount : 0;
    const bool zh = g_GetStringLanguage() == 2052;
    for (const KeyText& k : kTexts) {
        if (r.key != QLatin1String(k.key))
            continue;
        const char16_t* const* texts = zh ? k.zh : k.en;
        const char16_t* format = texts[r.variant] ? texts[r.variant] : texts[0];
        QStringList args{operation};
        if (r.variant == 1)
            args << operation << text2;
        else if (r.variant == 2)
            args << operation << text2 << operation << text3;
        r.text = g_FormatText(QString::fromUtf16(format), args);
        break;
    }
    return r;
}

void g_ReportCommResult(long result, const QString& operation, const QString& text2, const QString& text3, int argCount)
{
    const tagCommReport r = g_FormatCommResult(result, operation, text2, text3, argCount);
    tagErrorMessage m;
    m.nType = r.key == QLatin1String("W2001") || r.key == QLatin1String("W2007") ? 0 : 2;
    m.strText = r.text;
    CErrorCenter::Instance()->AddMessage(m);
}

tagRememberedPassword& g_RememberedPassword(EnumPasswordSlot slot) { return g_slots[int(slot) % 3]; }

void g_ClearRememberedPasswords()
{
    for (tagRememberedPassword& p : g_slots)
        p.Clear();
}
