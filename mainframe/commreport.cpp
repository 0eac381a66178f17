#include "mainframe/commreport.h"
#include "extlib/gorlen/errorcenter.h"
#include "extlib/gorlen/msgcatalogue.h"

namespace {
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

namespace {
QStringList ExtraArgs(int variant, const QString& text2, const QString& text3)
{
    if (variant == 1)
        return {text2};
    if (variant == 2)
        return {text2, text3};
    return {};
}
}

tagCommReport g_FormatCommResult(long result, const QString& operation, const QString& text2, const QString& text3,
                                 int argCount)
{
    tagCommReport r;
    r.key = g_CommResultKey(result);
    r.variant = argCount >= 0 && argCount <= 2 ? argCount : 0;
    r.text = CMsgCatalogue::Instance().Format(r.key, r.variant, QStringList{operation} + ExtraArgs(r.variant, text2, text3));
    return r;
}

void g_ReportCommResult(long result, const QString& operation, const QString& text2, const QString& text3, int argCount)
{
    auto* record = new tagErrorMessage;
    record->strCode = g_CommResultKey(result);
    record->nArgSet = argCount >= 0 && argCount <= 2 ? argCount : 0;
    record->nPage = emPageComm;
    CErrorCenter::Instance()->AddMessage(record, operation, ExtraArgs(record->nArgSet, text2, text3));
}

tagRememberedPassword& g_RememberedPassword(EnumPasswordSlot slot) { return g_slots[int(slot) % 3]; }

void g_ClearRememberedPasswords()
{
    for (tagRememberedPassword& p : g_slots)
        p.Clear();
}
