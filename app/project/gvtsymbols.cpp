#include "app/project/gvtsymbols.h"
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

QString CGVTSymbolSource::SymbolOf(const QString& address) const
{
    const CGVTList* table = m_table ? m_table() : nullptr;
    const CGVTItem* item = table ? table->FindByAddress(address) : nullptr;
    return item ? item->GetSymbol() : QString();
}
