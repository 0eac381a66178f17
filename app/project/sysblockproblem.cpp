/*
 * Turns a system block problem into one message from the string table. The kind picks the text,
 * and the part's name, cut from a single string split at its bars, fills the texts that name a
 * part.
 */
#include "app/project/sysblockproblem.h"
#include "platform/core/strings.h"
#include "resources/quillet_ids.h"

namespace {
QString Megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}
}  // namespace

QString g_SysBlockPartName(int part, int index)
{
    const QStringList names = g_LoadString(IDS_SYSTEM_BLOCK_PARTS).split(u'|');
    // A negative part, or one past the end of the list, takes the record's name; if that is
    // missing too, the name is empty.
    const QString name = names.value(part < 0 ? emSysPartRecord : part, names.value(emSysPartRecord));
    // The index counts from 0 and the user from 1, so index 0 is shown as 1.
    return part == emSysPartCommModule ? g_FormatText(name, {QString::number(index + 1)}) : name;
}

QString g_SysBlockProblemText(const tagSysBlockProblem& p)
{
    const QString part = g_SysBlockPartName(p.part, p.index);
    switch (p.kind) {
    case tagSysBlockProblem::emTooLarge:
        return p.part == emSysPartRecord ? g_FormatString(IDS_SYSBLOCK_TOO_LARGE, {Megabytes(p.size), Megabytes(p.cap)})
                                         : g_FormatString(IDS_SYSBLOCK_PART_TOO_LARGE, {part, Megabytes(p.size), Megabytes(p.cap)});
    case tagSysBlockProblem::emUnreadable: return g_FormatString(IDS_SYSBLOCK_PART_UNREADABLE, {part});
    case tagSysBlockProblem::emNoFile: return g_LoadString(IDS_SYSBLOCK_NO_FILE);
    case tagSysBlockProblem::emNotRecord: return g_LoadString(IDS_SYSBLOCK_NOT_RECORD);
    case tagSysBlockProblem::emNewer: return g_LoadString(IDS_SYSBLOCK_NEWER);
    case tagSysBlockProblem::emDamaged:
        return p.part >= 0 && p.part != emSysPartRecord ? g_FormatString(IDS_SYSBLOCK_PART_DAMAGED, {part})
                                                        : g_LoadString(IDS_SYSBLOCK_DAMAGED);
    case tagSysBlockProblem::emNone: break;
    }
    // emNone and any kind without a case end here too.
    return g_LoadString(IDS_SYSBLOCK_DAMAGED);
}
