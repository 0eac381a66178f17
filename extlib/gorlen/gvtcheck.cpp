/*
 * Checks the rows of a global variable table and records what is wrong as bits in one value per
 * row. The name, address and comment checks each replace their own bits and pass the others
 * through, so they can run singly or chained. CheckAll chains them over a list and then looks for
 * duplicates; Faults runs that on a copy and turns the bits into readable reasons.
 */
#include "extlib/gorlen/gvtcheck.h"
#include "extlib/gorlen/elemoperand.h"
#include "extlib/gorlen/keyword.h"
#include "extlib/gorlen/projtables.h"
#include "platform/core/strings.h"
#include <QStringList>

namespace gvtcheck {

quint32 NameBits(const QString& name, bool keyword, quint32 current)
{
    // The duplicate bit stays as it was, since one name alone cannot settle it. An empty name ends
    // with none of the three bits cleared here.
    quint32 r = current & ~(emNameChars | emNameLong | emNameReserved);
    if (name.size() > nMaxName)
        r |= emNameLong;
    if (!name.isEmpty() && (keyword || g_IsElemAddressName(name)))
        r |= emNameReserved;
    // Letters, digits after the first place, "_" and every character above 255 make a name.
    const QString head = name.left(20);
    // Looking at 20 characters is enough to fault the row: a name with a bad character further on
    // is already marked too long. "1AB" fails on its first digit, "A_1" passes.
    for (int i = 0; i < head.size(); ++i) {
        const ushort c = head.at(i).unicode();
        const bool bad = (i == 0 && head.at(i).isDigit()) || c <= 47 || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96
                         || (c >= 123 && c <= 255);
        if (bad) {
            r |= emNameChars;
            break;
        }
    }
    return r;
}

quint32 AddressBits(QString& address, IHardwareQueryer* hardware, quint32 current)
{
    address = address.toUpper();
    // Tested before the model is asked, so a local register is refused whatever the hardware
    // offers. An empty address counts as valid here; Faults decides whether the row may go without
    // one.
    if (g_IsLocalElemRegister(address))
        return current | emAddrInvalid;
    if (address.isEmpty() || g_NormalizeElemAddress(address, hardware))
        return current & ~emAddrInvalid;
    return current | emAddrInvalid;
}

quint32 CommentBits(const QString& comment, quint32 current)
{
    return comment.size() > nMaxComment ? (current | emCommentLong) : (current & ~emCommentLong);
}

void CheckAll(CGVTList& list, const CKeyWord* keywords, IHardwareQueryer* hardware)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        CGVTItem* item = list.GetItem(i);
        QString address = item->GetAddress();
        // Starting from 0 drops the bits of an earlier check, duplicates included.
        quint32 r = AddressBits(address, hardware, 0);
        r = CommentBits(item->GetComment(), r);
        r = NameBits(item->GetName(), keywords && keywords->VeryfyKeyword(item->GetName()), r);
        item->SetAddress(address);
        item->SetCheckResult(r);
    }
    // The duplicate checks come last: SetCheckResult has replaced each row's whole value by then,
    // and the addresses are already canonical, so two spellings of one element can match.
    list.CheckNameUnique();
    list.CheckAddressUnique();
}

QString Reasons(quint32 bits, quint32 mask)
{
    QStringList reasons;
    bits &= mask;
    if (bits & emNameDup)
        reasons << g_DialogText(QStringLiteral("名称重复"));
    if (bits & emNameChars)
        reasons << g_DialogText(QStringLiteral("名称含有非法字符或以数字开头"));
    if (bits & emNameLong)
        reasons << g_DialogText(QStringLiteral("名称超过16个字符"));
    if (bits & emNameReserved)
        reasons << g_DialogText(QStringLiteral("名称是关键字或元件地址"));
    if (bits & emAddrDup)
        reasons << g_DialogText(QStringLiteral("地址重复"));
    if (bits & emAddrInvalid)
        reasons << g_DialogText(QStringLiteral("地址无效"));
    if (bits & emCommentLong)
        reasons << g_DialogText(QStringLiteral("注释超过40个字符"));
    return reasons.join(u'\n');
}

QVector<tagRowFault> Faults(const CGVTList& table, const CKeyWord* keywords, IHardwareQueryer* hardware)
{
    CGVTList list = table;
    CheckAll(list, keywords, hardware);
    QVector<tagRowFault> faults;
    for (int i = 0; i < list.GetCount(); ++i) {
        const CGVTItem& item = list.GetAt(i);
        QStringList why;
        // The test for bits matters: splitting an empty text still yields one empty entry, which
        // would make a correct row look faulty.
        if (const quint32 bits = item.GetCheckResult())
            why << Reasons(bits).split(u'\n');
        if (!item.GetName().isEmpty() && item.GetAddress().isEmpty())
            why << g_DialogText(QStringLiteral("变量没有地址"));
        // The address comes from the caller's table, as it was entered, because CheckAll rewrote
        // the one in the copy.
        if (!why.isEmpty())
            faults << tagRowFault{i + 1, item.GetName(), table.GetAt(i).GetAddress(),
                                  why.join(g_GetStringLanguage() == 1033 ? QStringLiteral("; ") : QStringLiteral("；"))};
    }
    return faults;
}

}  // namespace gvtcheck
