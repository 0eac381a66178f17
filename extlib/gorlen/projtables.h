#pragma once
// The project-wide tables the data centre holds: the global variable table and the cross
// reference. They keep their stored payload as read; the table editors give them their rows.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

class CGVTList {
public:
    int OpenFile(const QString& path);
    int SaveFile(const QString& path) const;
    void Clear() { m_payload.clear(); }
    QByteArray m_payload;
};

// Cross-reference entries are kept per program file name; an entry name is the program's file
// name (the path after its folder).
class CCrossRefData {
public:
    int OpenFile(const QString& path);
    int SaveFile(const QString& path) const;
    void FreeCrossRefInfo() { m_entries.clear(); m_crypted.clear(); }
    // Reduces full paths stored as entry names to their file names.
    void TrimFullPath();
    // Marks the entries of a program as encrypted (1) or not (0).
    void CryptChange(const QString& fileName, int flag);
    bool IsCrypted(const QString& fileName) const { return m_crypted.value(fileName, 0) != 0; }
    QMap<QString, QByteArray> m_entries;  // entry name → stored entries
    QMap<QString, int> m_crypted;
};
