#pragma once
// What the device libraries of both buses share: the per-user folder searched before the shipped
// one, a folder's files in the order the library lists them, and a process-wide cache of parsed
// files that reparses a file only when its size or time changed.

#include "platform/core/texthash.h"
#include <QFileInfo>
#include <QFileInfoList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <unordered_map>
#include <utility>

// "<user data>/Tessaly Quillet/<sub>", or empty where the system gives no such folder. Imports go
// here: the shipped folder beside the program is read-only on an installed system.
QString g_DeviceUserFolder(const QString& sub);

// The plain files of a folder by name without case (ties by exact name), so that every listing
// of one folder is the same; empty when the folder is empty or missing.
QFileInfoList g_DeviceFolderFiles(const QString& folder);

// A file's size and modification time by one look at it (-1: no such file).
struct tagDeviceFileStamp {
    qint64 size = -1;
    qint64 mtimeNs = 0;
};
tagDeviceFileStamp g_DeviceFileStamp(const QString& path);

// One entry per path: a changed file replaces its entry, so the cache never holds more entries
// than there are files in the folders looked at. `variant` keeps apart parses of one file that
// differ (the language texts are taken in).
template <class Value> class CDeviceFileCache {
public:
    template <class Parse> Value Get(const QFileInfo& fi, int variant, Parse&& parse)
    {
        const QString path = fi.absoluteFilePath();
        const tagDeviceFileStamp stamp = g_DeviceFileStamp(path);
        const Key key{stamp.size, stamp.mtimeNs, variant};
        {
            QMutexLocker lock(&m_mutex);
            const auto it = m_byPath.find(path);
            if (it != m_byPath.end() && it->second.first == key)
                return it->second.second;
        }
        Value v = parse(path);
        ++m_parses;
        QMutexLocker lock(&m_mutex);
        m_byPath[path] = {key, v};
        return v;
    }

    void Clear()
    {
        QMutexLocker lock(&m_mutex);
        m_byPath.clear();
        m_parses = 0;
    }

    // How many files were parsed since the last Clear (what the cache saved shows in it).
    int Parses() const { return m_parses; }

private:
    struct Key {
        qint64 size = 0;
        qint64 mtime = 0;
        int variant = 0;
        bool operator==(const Key&) const = default;
    };
    QMutex m_mutex;
    std::unordered_map<QString, std::pair<Key, Value>, CTextHash, CTextEqual> m_byPath;
    std::atomic<int> m_parses{0};
};
