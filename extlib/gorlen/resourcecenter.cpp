/*
 * Keeps named, typed settings in memory and exchanges them with one registry key. LoadFromReg
 * replaces what is in memory; after that the setters note names in m_changed and Remove in
 * m_removed, and SaveToReg writes or deletes just those. Each takes the name out of the other
 * record, so a name is never in both and the last call decides what the store gets.
 */
#include "extlib/gorlen/resourcecenter.h"
#include "platform/core/registry.h"
#include <utility>

CResourceCenter* CResourceCenter::Instance()
{
    static CResourceCenter center;
    return &center;
}

int CResourceCenter::GetInt(const QString& name, int def) const
{
    // A value of another type counts as missing: a name holding the text "5" gives def.
    const QVariant v = m_values.value(name);
    return v.typeId() == QMetaType::Int ? v.toInt() : def;
}

QString CResourceCenter::GetString(const QString& name, const QString& def) const
{
    const QVariant v = m_values.value(name);
    return v.typeId() == QMetaType::QString ? v.toString() : def;
}

QByteArray CResourceCenter::GetBinary(const QString& name) const
{
    const QVariant v = m_values.value(name);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

void CResourceCenter::SetInt(const QString& name, int value)
{
    m_values.insert(name, value);
    m_removed.removeAll(name);
    m_changed.insert(name);
}

void CResourceCenter::SetString(const QString& name, const QString& value)
{
    m_values.insert(name, value);
    m_removed.removeAll(name);
    m_changed.insert(name);
}

void CResourceCenter::SetBinary(const QString& name, const QByteArray& value)
{
    m_values.insert(name, value);
    m_removed.removeAll(name);
    m_changed.insert(name);
}

void CResourceCenter::Remove(const QString& name)
{
    m_changed.remove(name);
    // Only a name held in memory is noted, so removing an unknown one leaves the store as it is.
    if (m_values.remove(name) && !m_removed.contains(name))
        m_removed << name;
}

void CResourceCenter::Clear()
{
    m_values.clear();
    m_removed.clear();
    m_changed.clear();
}

void CResourceCenter::LoadFromReg()
{
    Clear();
    const QString key = CRegistry::ResourceKey();
    for (const QString& name : CRegistry::ValueNames(key)) {
        const auto v = CRegistry::Query(key, name);
        if (!v)
            continue;
        switch (v->type) {
        // 0xFFFFFFFF is held as -1; SaveToReg casts it back to the same bits.
        case RegType::Dword: m_values.insert(name, int(v->dword)); break;
        case RegType::String: m_values.insert(name, v->text); break;
        case RegType::Binary: m_values.insert(name, v->binary); break;
        // Values of other types are not loaded, and unless the name is set here the save leaves
        // them in place.
        default: break;
        }
    }
}

void CResourceCenter::SaveToReg()
{
    const QString key = CRegistry::ResourceKey();
    // Taking the list empties it, so a later save does not delete again what another window has
    // written since.
    for (const QString& name : std::exchange(m_removed, {}))
        CRegistry::DeleteValue(key, name);
    // Only what changed here: another window of the program keeps the same store, and what it
    // wrote since this one read the store stands unless this one changed it again.
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (!m_changed.contains(it.key()))
            continue;
        switch (it.value().typeId()) {
        case QMetaType::Int: CRegistry::SetDword(key, it.key(), DWORD(it.value().toInt())); break;
        case QMetaType::QString: CRegistry::SetString(key, it.key(), it.value().toString()); break;
        case QMetaType::QByteArray: CRegistry::SetBinary(key, it.key(), it.value().toByteArray()); break;
        default: break;
        }
    }
    m_changed.clear();
}
