#pragma once
// What the device libraries of both buses share: the per-user folder searched before the shipped
// one, a folder's files in the order the library lists them, and a process-wide cache of parsed
// files that reparses a file only when its size or time changed.

#include "platform/core/fileio.h"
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

// Whether a library file may be deleted: only a file of the user's own folder goes; a shipped file
// (beside the program, read-only on an installed system) stays, and is said to stay before the
// user is asked anything. Both device libraries delete by this rule.
enum class EDeviceFileDelete { deletable, shipped, missing };
EDeviceFileDelete g_DeviceFileDeletable(const QString& path, const QString& userFolder);

// A file's stamp (size, modification and change times, inode) by one look at it (size -1: no such file).
tagFileStamp g_DeviceFileStamp(const QString& path);

// One entry per path: a changed file replaces its entry, so the cache never holds more entries
// than there are files in the folders looked at. `variant` keeps apart parses of one file that
// differ (the language texts are taken in). parse(path, seen) reads the file and gives the
// stamp of what it read: the entry is keyed by the bytes parsed, and a file not seen before is
// looked at only by its read.
template <class Value> class CDeviceFileCache {
public:
    template <class Parse> Value Get(const QFileInfo& fi, int variant, Parse&& parse)
    {
        const QString path = fi.absoluteFilePath();
        bool known = false;
        {
            QMutexLocker lock(&m_mutex);
            known = m_byPath.find(path) != m_byPath.end();
        }
        if (known) {
            const tagFileStamp now = g_DeviceFileStamp(path);
            QMutexLocker lock(&m_mutex);
            const auto it = m_byPath.find(path);
            if (it != m_byPath.end() && it->second.first == Key{now, variant})
                return it->second.second;
        }
        tagFileStamp seen;
        Value v = parse(path, seen);
        ++m_parses;
        if (seen.size < 0)
            seen = g_DeviceFileStamp(path);   // not opened: an unreadable file stays known as such
        QMutexLocker lock(&m_mutex);
        m_byPath[path] = {Key{seen, variant}, v};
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
        tagFileStamp stamp;
        int variant = 0;
        bool operator==(const Key&) const = default;
    };
    QMutex m_mutex;
    std::unordered_map<QString, std::pair<Key, Value>, CTextHash, CTextEqual> m_byPath;
    std::atomic<int> m_parses{0};
};
