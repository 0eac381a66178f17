#include "extlib/fieldbus/esilibrary.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <atomic>
#include <unordered_map>

namespace {

struct CacheKey {
    QString path;
    qint64 size;
    qint64 mtime;
    int language;
    bool operator==(const CacheKey&) const = default;
};

struct CacheKeyHash {
    size_t operator()(const CacheKey& k) const { return qHash(k.path) ^ size_t(k.size) ^ size_t(k.mtime) ^ size_t(k.language); }
};

struct Cached {
    int error;
    std::shared_ptr<const tagEsiFile> file;
};

// One entry per path: a changed file replaces its entry, so the cache never holds more entries
// than there are files in the folders looked at.
struct EsiCache {
    QMutex mutex;
    std::unordered_map<QString, std::pair<CacheKey, Cached>> byPath;
    std::atomic<int> parses{0};
};

EsiCache& Cache()
{
    static EsiCache cache;
    return cache;
}

Cached Load(const QFileInfo& fi, int language)
{
    const CacheKey key{fi.absoluteFilePath(), fi.size(), fi.lastModified().toMSecsSinceEpoch(), language};
    EsiCache& cache = Cache();
    {
        QMutexLocker lock(&cache.mutex);
        const auto it = cache.byPath.find(key.path);
        if (it != cache.byPath.end() && it->second.first == key)
            return it->second.second;
    }
    auto file = std::make_shared<tagEsiFile>();
    const int error = g_ReadEsiFile(key.path, *file, language);
    ++cache.parses;
    Cached c{error, error == esi::ok ? std::shared_ptr<const tagEsiFile>(std::move(file)) : nullptr};
    QMutexLocker lock(&cache.mutex);
    cache.byPath[key.path] = {key, c};
    return c;
}

}  // namespace

CEsiLibrary::CEsiLibrary(QStringList folders, int language)
    : m_folders(std::move(folders)), m_language(language ? language : g_GetStringLanguage())
{
    if (!m_language)
        m_language = 2052;
    Refresh();
}

void CEsiLibrary::Refresh()
{
    m_files.clear();
    for (const QString& folder : m_folders) {
        QDir dir(folder);
        if (folder.isEmpty() || !dir.exists())
            continue;
        QFileInfoList infos = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
        std::sort(infos.begin(), infos.end(), [](const QFileInfo& a, const QFileInfo& b) {
            const int c = a.fileName().compare(b.fileName(), Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a.fileName() < b.fileName();
        });
        for (const QFileInfo& fi : infos) {
            if (!fi.isFile())
                continue;
            File f;
            f.strFolder = dir.absolutePath();
            f.strName = fi.fileName();
            const Cached c = Load(fi, m_language);
            f.nError = c.error;
            f.file = c.file;
            m_files.push_back(std::move(f));
        }
    }
}

const tagEsiDevice* CEsiLibrary::FindDevice(std::uint32_t vendorId, std::uint32_t productCode, QString* fileName) const
{
    for (const File& f : m_files) {
        if (!f.file)
            continue;
        for (const tagEsiDevice& d : f.file->devices)
            if (d.info.m_dwVendorId == vendorId && d.info.m_dwProductCode == productCode) {
                if (fileName)
                    *fileName = f.strName;
                return &d;
            }
    }
    return nullptr;
}

const CEsiLibrary::File* CEsiLibrary::FindFile(const QString& name) const
{
    if (!g_IsBareName(name))
        return nullptr;
    for (const File& f : m_files)
        if (f.strName == name)
            return f.file ? &f : nullptr;
    return nullptr;
}

bool CEsiLibrary::HasFile(const QString& name) const
{
    if (!g_IsBareName(name))
        return false;
    for (const File& f : m_files)
        if (f.strName == name)
            return true;
    return false;
}

const tagEsiDevice* CEsiLibrary::DeviceInFile(const QString& name, std::uint32_t vendorId, std::uint32_t productCode) const
{
    const File* f = FindFile(name);
    if (!f)
        return nullptr;
    for (const tagEsiDevice& d : f->file->devices)
        if (d.info.m_dwVendorId == vendorId && d.info.m_dwProductCode == productCode)
            return &d;
    return nullptr;
}

void CEsiLibrary::ClearCache()
{
    EsiCache& cache = Cache();
    QMutexLocker lock(&cache.mutex);
    cache.byPath.clear();
    cache.parses = 0;
}

int CEsiLibrary::CacheParses()
{
    return Cache().parses;
}

std::shared_ptr<const tagEsiFile> g_LoadEsiCached(const QString& path, int language, int* error)
{
    if (!language)
        language = g_GetStringLanguage() ? g_GetStringLanguage() : 2052;
    const QFileInfo fi(path);
    if (!fi.isFile()) {
        if (error)
            *error = esi::unreadable;
        return nullptr;
    }
    const Cached c = Load(fi, language);
    if (error)
        *error = c.error;
    return c.file;
}

QString g_EsiUserFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/Tessaly Quillet/xml");
}

QString g_EsiShippedFolder()
{
    return g_fGetConfigPath() + QStringLiteral("/xml");
}

QStringList g_EsiFolders()
{
    return {g_EsiUserFolder(), g_EsiShippedFolder()};
}
