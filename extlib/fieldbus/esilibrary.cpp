/*
 * Lists the device description files of the folders in search order, loads each through a
 * process-wide cache, and finds devices in them by vendor id, product code and revision. Refresh
 * rebuilds m_files, and the lookups walk it from the front. Files of the same name in several
 * folders all stay listed, so each lookup decides itself how far to search past the first.
 */
#include "extlib/fieldbus/esilibrary.h"
#include "extlib/fieldbus/devicefolder.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"

#include <QFileInfo>

namespace {

struct Cached {
    int error;
    std::shared_ptr<const tagEsiFile> file;
};

CDeviceFileCache<Cached>& Cache()
{
    static CDeviceFileCache<Cached> cache;
    return cache;
}

Cached Load(const QFileInfo& fi, int language)
{
    // The parse depends on the language, so the language goes to the cache lookup as well as to
    // the reader.
    return Cache().Get(fi, language, [language](const QString& path, tagFileStamp& seen) {
        auto file = std::make_shared<tagEsiFile>();
        const int error = g_ReadEsiFile(path, *file, language, &seen);
        // What was parsed before an error is dropped: file is set only when error is esi::ok.
        return Cached{error, error == esi::ok ? std::shared_ptr<const tagEsiFile>(std::move(file)) : nullptr};
    });
}

}  // namespace

CEsiLibrary::CEsiLibrary(QStringList folders, int language)
    : m_folders(std::move(folders)), m_language(language ? language : g_GetStringLanguage())
{
    // The language must be settled before Refresh, which loads with it. It is fixed for the life
    // of the object, even if the string language changes later.
    if (!m_language)
        m_language = 2052;
    Refresh();
}

void CEsiLibrary::Refresh()
{
    m_files.clear();
    for (const QString& folder : m_folders) {
        for (const QFileInfo& fi : g_DeviceFolderFiles(folder)) {
            File f;
            f.strFolder = fi.absolutePath();
            f.strName = fi.fileName();
            const Cached c = Load(fi, m_language);
            f.nError = c.error;
            // The entry shares ownership of the parsed file, so device pointers into it survive a
            // cleared cache. It is null for an unreadable file, which the lookups have to test.
            f.file = c.file;
            m_files.push_back(std::move(f));
        }
    }
}

namespace {
// The device of a file with that vendor id and product code, of the revision where there are several.
const tagEsiDevice* DeviceOf(const tagEsiFile& file, std::uint32_t vendorId, std::uint32_t productCode,
                             std::optional<std::uint32_t> revision)
{
    // Remembers the first device of that vendor and product as the fallback. With revisions 1 and
    // 3 in the file, asking for 3 gives the second device, asking for 2 gives the first.
    const tagEsiDevice* first = nullptr;
    for (const tagEsiDevice& d : file.devices)
        if (d.info.m_dwVendorId == vendorId && d.info.m_dwProductCode == productCode) {
            if (!revision || d.info.m_dwRevisionNo == *revision)
                return &d;
            if (!first)
                first = &d;
        }
    return first;
}
}  // namespace

// DeviceOf may answer with another revision, so the first pass checks it again. If the first file
// holds revision 1 and the second revision 2, asking for 2 finds the second file, and asking for 3
// falls through to the second pass and gives revision 1. A caller that needs the exact revision
// must compare it. fileName is left untouched when nothing is found.
const tagEsiDevice* CEsiLibrary::FindDevice(std::uint32_t vendorId, std::uint32_t productCode, QString* fileName,
                                            std::optional<std::uint32_t> revision) const
{
    // A file of that very revision first, wherever it stands in the search order.
    if (revision)
        for (const File& f : m_files)
            if (const tagEsiDevice* d = f.file ? DeviceOf(*f.file, vendorId, productCode, revision) : nullptr;
                d && d->info.m_dwRevisionNo == *revision) {
                if (fileName)
                    *fileName = f.strName;
                return d;
            }
    for (const File& f : m_files)
        if (const tagEsiDevice* d = f.file ? DeviceOf(*f.file, vendorId, productCode, revision) : nullptr) {
            if (fileName)
                *fileName = f.strName;
            return d;
        }
    return nullptr;
}

const CEsiLibrary::File* CEsiLibrary::FindFile(const QString& name) const
{
    if (!g_IsBareName(name))
        return nullptr;
    // The first file of the name decides: if it is unreadable the result is null, even when a
    // later folder holds a readable one. Letter case has to match.
    for (const File& f : m_files)
        if (f.strName == name)
            return f.file ? &f : nullptr;
    return nullptr;
}

bool CEsiLibrary::HasFile(const QString& name) const
{
    if (!g_IsBareName(name))
        return false;
    // True here with null from FindFile tells an unreadable file from a missing one.
    for (const File& f : m_files)
        if (f.strName == name)
            return true;
    return false;
}

// The search ends at the first file of the name that has the device in any revision; unlike in
// FindDevice, an exact revision in a later folder is not preferred.
const tagEsiDevice* CEsiLibrary::DeviceInFile(const QString& name, std::uint32_t vendorId, std::uint32_t productCode,
                                              std::optional<std::uint32_t> revision) const
{
    if (!g_IsBareName(name))
        return nullptr;
    // A user's file of a shipped file's name that describes other devices does not stand for the
    // shipped one: a slave made from the shipped file still finds its device there.
    for (const File& f : m_files)
        if (f.strName == name && f.file)
            if (const tagEsiDevice* d = DeviceOf(*f.file, vendorId, productCode, revision))
                return d;
    return nullptr;
}

void CEsiLibrary::ClearCache()
{
    Cache().Clear();
}

int CEsiLibrary::CacheParses()
{
    return Cache().Parses();
}

std::shared_ptr<const tagEsiFile> g_LoadEsiCached(const QString& path, int language, int* error)
{
    if (!language)
        language = g_GetStringLanguage() ? g_GetStringLanguage() : 2052;
    const QFileInfo fi(path);
    // A missing path or a folder is answered here, before the cache is asked.
    if (!fi.isFile()) {
        if (error)
            *error = esi::unreadable;
        return nullptr;
    }
    const Cached c = Load(fi, language);
    // Written on success too, so the caller need not preset it.
    if (error)
        *error = c.error;
    return c.file;
}

QString g_EsiUserFolder()
{
    return g_DeviceUserFolder(QStringLiteral("xml"));
}

QString g_EsiShippedFolder()
{
    return g_fGetConfigPath() + QStringLiteral("/xml");
}

QStringList g_EsiFolders()
{
    // The user's folder comes first because the lookups take the first match.
    return {g_EsiUserFolder(), g_EsiShippedFolder()};
}
