/*
 * Turns a controller result into a message key and its arguments, then either returns the
 * formatted text or hands a record to the error centre. Both ways first ask g_PortInUseText for a
 * concrete cause of result 4, and a cause found replaces the catalogue message. The remembered
 * passwords sit apart in a static array that lasts as long as the process.
 */
#include "mainframe/commreport.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/msgcatalogue.h"
#include "extlib/tavrin/communicater.h"
#include "extlib/tavrin/linkchecks.h"
#include "platform/core/strings.h"
#include <cerrno>

namespace {
tagRememberedPassword g_slots[3];
}

QString g_CommResultKey(long result)
{
    // The digits of a key do not follow the result: 8 gives W2007 and 14 gives W2024. Zero and
    // negative results end at W2002 too.
    switch (result) {
    case 1: return QStringLiteral("W2001");
    case 3: return QStringLiteral("W2003");
    case 4: return QStringLiteral("W2004");
    case 6: return QStringLiteral("W2006");
    case 8: return QStringLiteral("W2007");
    case 9: return QStringLiteral("W2008");
    case 10: return QStringLiteral("W2009");
    case 16: return QStringLiteral("W2014");  // the controller runs and the command needs STOP
    case 18: return QStringLiteral("W2021");  // the last download forbade uploads
    case 19: return QStringLiteral("W2022");  // a file made for another model
    case 14: return QStringLiteral("W2024");  // password checks locked out after wrong answers
    case 21: return QStringLiteral("W2023");  // the answer damaged on the link: the outcome is not known
    default: return QStringLiteral("W2002");
    }
}

namespace {
// The longer forms name the operation again before each list: "%s通讯命令执行正确，%s的元件为【%s】",
// "…，%s成功的元件【%s】，%s失败的元件【%s】".
QStringList ExtraArgs(int variant, const QString& operation, const QString& text2, const QString& text3)
{
    if (variant == 1)
        return {operation, text2};
    // With the operation the catalogue call puts in front, variant 2 fills five places: operation,
    // operation, text2, operation, text3.
    if (variant == 2)
        return {operation, text2, operation, text3};
    return {};
}
}

void g_SayOnCommPage(const QString& text)
{
    auto* record = new tagErrorMessage;
    record->nType = 2;
    record->strText = text;
    record->nPage = emPageComm;
    CErrorCenter::Instance()->AddMessage(record);
}

QString g_PortInUseText(long result, const QString& operation)
{
    if (result != 4)
        return {};
    QString port;
    // A busy port is tried first and the lost link second; either counts only when the port's name
    // is known.
    if (CCommunicater::LastOpenError(&port) == EBUSY && !port.isEmpty())
        return g_FormatString(64979, {operation, port});
    if (g_LinkLost(&port) && !port.isEmpty())
        return g_FormatString(65468, {operation, port});
    return {};
}

QString g_WithPortInUse(unsigned id, const QString& operation)
{
    // The 4 is fixed because causes are looked up for that result alone.
    const QString inUse = g_PortInUseText(4, operation);
    return inUse.isEmpty() ? g_LoadString(id) : g_LoadString(id).trimmed() + u'\n' + inUse;
}

tagCommReport g_FormatCommResult(long result, const QString& operation, const QString& text2, const QString& text3,
                                 int argCount)
{
    tagCommReport r;
    if (const QString inUse = g_PortInUseText(result, operation); !inUse.isEmpty()) {
        r.key = g_CommResultKey(result);
        r.text = inUse;
        return r;
    }
    r.key = g_CommResultKey(result);
    // An argCount outside 0 to 2 falls back to the plain form: 3 gives variant 0, and text2 and
    // text3 are dropped.
    r.variant = argCount >= 0 && argCount <= 2 ? argCount : 0;
    r.text = CMsgCatalogue::Instance().Format(r.key, r.variant, QStringList{operation} + ExtraArgs(r.variant, operation, text2, text3));
    return r;
}

void g_ReportCommResult(long result, const QString& operation, const QString& text2, const QString& text3, int argCount)
{
    // A port another program holds is named, with the operation it refused.
    if (const QString inUse = g_PortInUseText(result, operation); !inUse.isEmpty()) {
        g_SayOnCommPage(inUse);
        return;
    }
    auto* record = new tagErrorMessage;
    record->strCode = g_CommResultKey(result);
    record->nArgSet = argCount >= 0 && argCount <= 2 ? argCount : 0;
    record->nPage = emPageComm;
    // AddMessage takes the operation apart from the extra texts, so it is not prepended as in
    // g_FormatCommResult.
    CErrorCenter::Instance()->AddMessage(record, operation, ExtraArgs(record->nArgSet, operation, text2, text3));
}

// Returns the slot itself, so what a caller writes through the reference stays until it is changed
// or cleared.
tagRememberedPassword& g_RememberedPassword(EnumPasswordSlot slot) { return g_slots[int(slot) % 3]; }

void g_ClearRememberedPasswords()
{
    for (tagRememberedPassword& p : g_slots)
        p.Clear();
}
