#pragma once
// Named settings of the environment with their types (numbers, texts, binary blocks). They live
// in memory while the program runs and are written to the settings store under
// "Software\Tessaly\Tessaly Quillet\Resource" when it ends.
#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>

class CResourceCenter {
public:
    static CResourceCenter* Instance();

    int GetInt(const QString& name, int def = 0) const;
    QString GetString(const QString& name, const QString& def = {}) const;
    QByteArray GetBinary(const QString& name) const;
    bool Contains(const QString& name) const { return m_values.contains(name); }
    void SetInt(const QString& name, int value);
    void SetString(const QString& name, const QString& value);
    void SetBinary(const QString& name, const QByteArray& value);
    void Remove(const QString& name);

    // Replaces the settings by those of the settings store (values of other types are kept by
    // their stored type).
    void LoadFromReg();
    // Writes every setting changed since the store was read or last written; a setting removed
    // in memory is removed from the store. Settings not changed here keep what the store holds
    // (another window of the program may have written them).
    void SaveToReg();
    void Clear();

private:
    QMap<QString, QVariant> m_values;
    QStringList m_removed;
    QSet<QString> m_changed;
};
