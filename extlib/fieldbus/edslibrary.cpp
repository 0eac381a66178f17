#include "extlib/fieldbus/edslibrary.h"
#include "platform/core/paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <atomic>
#include <set>
#include <tuple>
#include <unordered_map>

namespace {

struct SummaryKey {
    qint64 size = 0;
    qint64 mtime = 0;
    bool operator==(const SummaryKey&) const = default;
};

struct Summary {
    int error = eds::ok;
    tagEdsSummary info;
};

// One entry per path: a changed file replaces its entry.
struct SummaryCache {
    QMutex mutex;
    std::unordered_map<QString, std::pair<SummaryKey, Summary>> byPath;
    std::atomic<int> parses{0};
};

SummaryCache& EdsSummaries()
{
    static SummaryCache cache;
    return cache;
}

// Only what the library shows and matches on.
bool SummarySection(QByteArrayView lower)
{
    return lower == "deviceinfo" || lower == "1018sub1" || lower == "1018sub2" || lower == "1018sub3";
}

Summary LoadSummary(const QFileInfo& fi)
{
    const QString path = fi.absoluteFilePath();
    const SummaryKey key{fi.size(), fi.lastModified().toMSecsSinceEpoch()};
    SummaryCache& cache = EdsSummaries();
    {
        QMutexLocker lock(&cache.mutex);
        const auto it = cache.byPath.find(path);
        if (it != cache.byPath.end() && it->second.first == key)
            return it->second.second;
    }
    CEdsFile f;
    Summary s;
    s.error = f.Read(path, &SummarySection);
    if (s.error == eds::ok) {
        const QString info = QStringLiteral("DeviceInfo");
        s.info.strVendorName = f.Text(info, u"VendorName");
        s.info.strProductName = f.Text(info, u"ProductName");
        s.info.strOrderCode = f.Text(info, u"OrderCode");
        s.info.strBmpType = f.Text(info, u"BmpType");
        s.info.id = g_GetEdsIdentity(f);
    }
    ++cache.parses;
    QMutexLocker lock(&cache.mutex);
    cache.byPath[path] = {key, s};
    return s;
}

bool IsEdsName(const QString& name)
{
    return name.endsWith(QLatin1String(".eds"), Qt::CaseInsensitive);
}

}  // namespace

CEdsLibrary::CEdsLibrary(QStringList folders) : m_folders(std::move(folders))
{
    Refresh();
}

void CEdsLibrary::Refresh()
{
    m_files.clear();
    QSet<QString> userNames;
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> userIds;
    for (int n = 0; n < m_folders.size(); ++n) {
        const QString& folder = m_folders[n];
        QDir dir(folder);
        if (folder.isEmpty() || !dir.exists())
            continue;
        QFileInfoList infos = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
        std::sort(infos.begin(), infos.end(), [](const QFileInfo& a, const QFileInfo& b) {
            const int c = a.fileName().compare(b.fileName(), Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a.fileName() < b.fileName();
        });
        const bool user = n == 0;
        for (const QFileInfo& fi : infos) {
            if (!fi.isFile() || !IsEdsName(fi.fileName()))
                continue;
            File f;
            f.strFolder = dir.absolutePath();
            f.strName = fi.fileName();
            f.nFolder = n;
            const Summary s = LoadSummary(fi);
            f.nError = s.error;
            f.info = s.info;
            const auto id = std::make_tuple(f.info.id.dwVendorId, f.info.id.dwProductCode, f.info.id.dwRevision);
            if (user) {
                userNames.insert(f.strName.toLower());
                if (f.nError == eds::ok && f.info.id.IsKnown())
                    userIds.insert(id);
            } else if (userNames.contains(f.strName.toLower()) ||
                       (f.nError == eds::ok && f.info.id.IsKnown() && userIds.count(id))) {
                continue;   // replaced by the user's own file
            }
            m_files.push_back(std::move(f));
        }
    }
}

const CEdsLibrary::File* CEdsLibrary::FindName(const QString& name) const
{
    if (!g_IsBareName(name))
        return nullptr;
    for (const File& f : m_files)
        if (f.strName == name)
            return &f;
    for (const File& f : m_files)
        if (f.strName.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

const CEdsLibrary::File* CEdsLibrary::FindIdentity(const tagEdsIdentity& id) const
{
    if (!id.IsKnown())
        return nullptr;
    for (const File& f : m_files)
        if (f.nError == eds::ok && f.info.id == id)
            return &f;
    return nullptr;
}

QString CEdsLibrary::Resolve(const QString& name) const
{
    const File* f = FindName(name);
    return f ? g_ResolveInside(f->strFolder, f->strName) : QString();
}

void CEdsLibrary::ClearCache()
{
    SummaryCache& cache = EdsSummaries();
    QMutexLocker lock(&cache.mutex);
    cache.byPath.clear();
    cache.parses = 0;
}

int CEdsLibrary::CacheParses()
{
    return EdsSummaries().parses;
}

QString g_EdsUserFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/Tessaly Quillet/eds");
}

QString g_EdsShippedFolder()
{
    return g_fGetConfigPath();
}

QStringList g_EdsFolders()
{
    return {g_EdsUserFolder(), g_EdsShippedFolder()};
}
