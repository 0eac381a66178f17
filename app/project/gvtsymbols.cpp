/*
 * Looks up names and addresses for the verifiers in the project's variable tables. The global
 * table is fetched anew through a callback at each lookup, and a missing table simply means
 * nothing is found. The output arguments are written only on success.
 */
#include "app/project/gvtsymbols.h"
#include "app/project/projcenter.h"
#include "platform/core/services.h"
#include "extlib/gorlen/lvtlist.h"
#include "extlib/gorlen/projtables.h"

bool CGVTSymbolSource::FindGlobal(const QString& name, QString& address, unsigned& dataType) const
{
    const CGVTList* table = m_table ? m_table() : nullptr;
    const CGVTItem* item = table && !name.isEmpty() ? table->FindBySymbol(name) : nullptr;
    if (!item)
        return false;
    address = item->GetAddress();
    dataType = item->GetDataType();
    return true;
}

QStringList CGVTSymbolSource::GlobalAddresses(const QString& name) const
{
    // Unlike FindGlobal, this returns the address of every entry that bears the symbol.
    const CGVTList* table = m_table ? m_table() : nullptr;
    QStringList addresses;
    if (table && !name.isEmpty())
        for (const CGVTItem* item : table->FindAllBySymbol(name))
            addresses << item->GetAddress();
    return addresses;
}

bool CGVTSymbolSource::FindLocal(const QString& name, unsigned& dataType) const
{
    // Locals set through SetLocals take precedence. The active window's are asked for only when
    // none are set.
    const CLVTList* locals = m_locals ? m_locals : m_activeLocals ? m_activeLocals() : nullptr;
    const CLVTItem* item = locals ? locals->FindByName(name) : nullptr;
    if (!item)
        return false;
    dataType = g_LocalTypeBits(item->GetDataTypeStr());
    return true;
}

QString CGVTSymbolSource::SymbolOf(const QString& address) const
{
    const CGVTList* table = m_table ? m_table() : nullptr;
    const CGVTItem* item = table ? table->FindByAddress(address) : nullptr;
    return item ? item->GetSymbol() : QString();
}

bool CGVTSymbolSource::GetCallParameters(const QString& subroutine, QList<unsigned>& kinds, QStringList& names) const
{
    return m_calls.GetCallParameters(subroutine, kinds, names);
}

unsigned g_LocalTypeBits(const QString& typeName)
{
    // Case and outer blanks do not matter: " dint " gives 8 | 16 = 24. Whatever is not INT, DINT
    // or REAL counts as BOOL.
    const QString t = typeName.trimmed().toUpper();
    if (t == u"INT")
        return 2 | 4;
    if (t == u"DINT")
        return 8 | 16;
    if (t == u"REAL")
        return 32;
    return 1;
}
