#pragma once
// The settings store, kept as a registry of keys and typed values under HKEY_CURRENT_USER.
// Paths use backslashes as in "Software\\Tessaly\\Tessaly Quillet\\Settings". Values keep their
// type (DWORD, string, binary) so a value stored with the wrong type can be detected.
#include "platform/core/wintypes.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

enum class RegType { None, Dword, String, Binary };

struct CRegValue {
    RegType type = RegType::None;
    DWORD dword = 0;
    QString text;
    QByteArray binary;
};

class CRegistry {
public:
    // Key paths of the environment.
    static QString AppKey();          // Software\Tessaly\Tessaly Quillet
    static QString SettingsKey();     // ...\Settings
    static QString WorkspaceKey();    // ...\Settings 1.0
    static QString ResourceKey();     // ...\Resource

    static std::optional<CRegValue> Query(const QString& key, const QString& name);
    static DWORD GetDword(const QString& key, const QString& name, DWORD def);
    static QString GetString(const QString& key, const QString& name, const QString& def = {});
    static QByteArray GetBinary(const QString& key, const QString& name);
    static void SetDword(const QString& key, const QString& name, DWORD value);
    static void SetString(const QString& key, const QString& name, const QString& value);
    static void SetBinary(const QString& key, const QString& name, const QByteArray& value);
    static void DeleteValue(const QString& key, const QString& name);
    static bool KeyExists(const QString& key);
    // Direct subkeys and values of a key.
    static QStringList SubKeys(const QString& key);
    static QStringList ValueNames(const QString& key);
    // Deletes a key with everything below it.
    static void DeleteKeyTree(const QString& key);
    // Deletes a key only when it has no subkeys of its own (as the system's plain key deletion).
    static bool DeleteKey(const QString& key);
    // Writes pending changes to disk.
    static void Flush();
};
