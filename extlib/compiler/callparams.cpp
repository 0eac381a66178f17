#include "extlib/compiler/callparams.h"
#include "extlib/compiler/cmpproject.h"
#include "extlib/gorlen/lvtlist.h"

bool g_IsCallParameter(const QString& io, const QString& name)
{
    return (io == u"IN" || io == u"OUT" || io == u"IN_OUT") && !name.trimmed().isEmpty();
}

bool g_IsCallParameter(const CLVTItem& v) { return g_IsCallParameter(v.GetIOTypeStr(), v.GetValueName()); }

unsigned g_CallPinKind(const QString& io)
{
    return io == u"OUT" ? 1u : io == u"IN_OUT" ? 2u : 0u;
}

void g_CallPinsOf(const CLVTList& locals, QList<unsigned>& kinds, QStringList& names)
{
    kinds.clear();
    names.clear();
    for (int i = 0; i < locals.GetCount(); ++i)
        if (const CLVTItem* v = locals.GetAt(i); v && g_IsCallParameter(*v)) {
            kinds << g_CallPinKind(v->GetIOTypeStr());
            names << v->GetValueName().trimmed();
        }
}

bool g_IsCallInstruction(const QString& mnemonic)
{
    return mnemonic == QLatin1String("CALL") || mnemonic == QLatin1String("CALLP");
}

QString g_CalleeName(const QString& operand)
{
    QString name = operand.trimmed();
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        name = name.mid(1, name.size() - 2);
    return name;
}

bool g_IsBareCallee(const QString& name)
{
    if (name.isEmpty() || name.size() > 32 || (name.front() >= u'0' && name.front() <= u'9'))
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_'))
            return false;
    return true;
}

QString g_CalleeText(const QString& name)
{
    return g_IsBareCallee(name) ? name : u'"' + name + u'"';
}

void CCallTable::Add(const QString& subroutine, const QVector<tagCmpLocal>& locals)
{
    Entry e;
    for (const tagCmpLocal& l : locals)
        if (l.io >= 0 && l.io <= 2 && !l.name.trimmed().isEmpty()) {
            e.kinds << unsigned(l.io);
            e.names << l.name.trimmed();
        }
    m_subs.insert(subroutine.trimmed().toUpper(), e);
}

bool CCallTable::GetCallParameters(const QString& subroutine, QList<unsigned>& kinds, QStringList& names) const
{
    const auto it = m_subs.constFind(g_CalleeName(subroutine).toUpper());
    if (it == m_subs.constEnd())
        return false;
    kinds = it->kinds;
    names = it->names;
    return true;
}
