/*
 * Lists the EDS files of the folders in search order, reads a summary of each through a
 * process-wide cache, and answers lookups by name or identity. Refresh fills two lists: m_all with
 * every file, and m_files without those that a file of folder 0 hides. The lookups walk a list
 * from its front, so the first match wins. They return pointers into these vectors, which the next
 * Refresh invalidates.
 */
#include "extlib/fieldbus/edslibrary.h"
#include "extlib/fieldbus/devicefolder.h"
#include "platform/core/paths.h"

#include <QFileInfo>
#include <set>
#include <tuple>

namespace {

struct Summary {
    int error = eds::ok;
    tagEdsSummary info;
};

CDeviceFileCache<Summary>& EdsSummaries()
{
    static CDeviceFileCache<Summary> cache;
    return cache;
}

// Only what the library shows and matches on.
bool SummarySection(QByteArrayView lower)
{
    // The filter receives names in lower case. A section LoadSummary needs, also through the
    // identity readers, has to be listed here, or its keys read as missing.
    return lower == "deviceinfo" || lower == "1018sub1" || lower == "1018sub2" || lower == "1018sub3";
}

Summary LoadSummary(const QFileInfo& fi)
{
    return EdsSummaries().Get(fi, 0, [](const QString& path, tagFileStamp& seen) {
        CEdsFile f;
        Summary s;
        s.error = f.Read(path, &SummarySection, &seen);
        // After a failed read the texts stay empty and both identities 0/0/0; the error travels
        // with them, so the file can still be listed.
        if (s.error == eds::ok) {
            const QString info = QStringLiteral("DeviceInfo");
            s.info.strVendorName = f.Text(info, u"VendorName");
            s.info.strProductName = f.Text(info, u"ProductName");
            s.info.strOrderCode = f.Text(info, u"OrderCode");
            s.info.strBmpType = f.Text(info, u"BmpType");
            s.info.id = g_GetEdsIdentity(f);
            s.info.stated = g_GetEdsStatedIdentity(f);
        }
        return s;
    });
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
    m_all.clear();
    CTextIndex userNames;
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> userIds;
    // Folder 0 has to come first: its names and identities must be complete before a file of a
    // later folder is tested against them.
    for (int n = 0; n < m_folders.size(); ++n) {
        const bool user = n == 0;
        QString folder;   // one string shared by the folder's entries
        for (const QFileInfo& fi : g_DeviceFolderFiles(m_folders[n])) {
            if (!IsEdsName(fi.fileName()))
                continue;
            if (folder.isNull())
                folder = fi.absolutePath();
            File f;
            f.strFolder = folder;
            f.strName = fi.fileName();
            f.nFolder = n;
            const Summary s = LoadSummary(fi);
            f.nError = s.error;
            f.info = s.info;
            const auto id = std::make_tuple(f.info.id.dwVendorId, f.info.id.dwProductCode, f.info.id.dwRevision);
            if (user) {
                // The name counts even when the file cannot be read, so a broken user file still
                // hides its namesake. Hiding by identity needs a readable, consistent file with a
                // known identity; otherwise one 0/0/0 file would stand for unrelated devices.
                userNames.Intern(f.strName.toLower());
                if (f.nError == eds::ok && f.info.id.IsKnown() && !f.info.Contradicts())
                    userIds.insert(id);
            } else {
                // Replaced by the user's own file where the library picks one file of a device.
                f.bHidden = userNames.Find(f.strName.toLower()) != CTextIndex::npos ||
                            (f.nError == eds::ok && f.info.id.IsKnown() && userIds.count(id));
            }
            // The copy has to be made before f is moved into m_all. The lists hold separate
            // objects, so entries must not be compared by address across them.
            if (!f.bHidden)
                m_files.push_back(f);
            m_all.push_back(std::move(f));
        }
    }
}

const CEdsLibrary::File* CEdsLibrary::FindName(const QString& name) const
{
    if (!g_IsBareName(name))
        return nullptr;
    // The exact spelling is tried over the whole list first: "a.eds" finds "a.eds" even when
    // "A.eds" stands before it.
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
        if (f.nError == eds::ok && f.info.id == id && !f.info.Contradicts())
            return &f;
    return nullptr;
}

const CEdsLibrary::File* CEdsLibrary::FindOwn(const QString& name, const tagEdsIdentity& id, const QString& product) const
{
    const File* f = FindName(name);
    const auto sameDevice = [&id](const File& file) {
        return file.info.id.dwVendorId == id.dwVendorId && file.info.id.dwProductCode == id.dwProductCode;
    };
    // The named file is taken as it is when its identity cannot be compared, or when vendor and
    // product agree and it does not contradict itself. The revision is left out: a file of 5/7/2
    // serves a slave of 5/7/1.
    if (!f || !id.IsKnown() || f->nError != eds::ok || !f->info.id.IsKnown() || (sameDevice(*f) && !f->info.Contradicts()))
        return f;
    // Walks m_all so that a hidden file can be found. Here the whole identity has to match,
    // revision included.
    for (const File& a : m_all)
        if (a.nError == eds::ok && a.info.id == id && !a.info.Contradicts() && a.strName.compare(name, Qt::CaseInsensitive) == 0) {
            // Both files are of the slave's identity: the slave made from the one that names two
            // devices carries that one's product name, and keeps the file its texts are read from.
            const bool madeFromF = sameDevice(*f) && !product.isEmpty() && product == DeviceName(*f) && product != DeviceName(a);
            return madeFromF ? f : &a;
        }
    // No better file exists: one that contradicts itself but has the slave's vendor and product is
    // kept, while one of another device gives null.
    return sameDevice(*f) ? f : nullptr;
}

std::vector<const CEdsLibrary::File*> CEdsLibrary::HiddenBy(const QString& name, const tagEdsIdentity& id) const
{
    std::vector<const File*> out;
    // Files already hidden are passed over, as a new user file would change nothing for them. With
    // an unknown identity only the name is compared.
    for (const File& f : m_all)
        if (f.nFolder != 0 && !f.bHidden && (f.strName.compare(name, Qt::CaseInsensitive) == 0 ||
                               (f.nError == eds::ok && id.IsKnown() && f.info.id == id)))
            out.push_back(&f);
    return out;
}

QString CEdsLibrary::ResolveOwn(const QString& name, const tagEdsIdentity& id, const QString& product) const
{
    const File* f = FindOwn(name, id, product);
    return f ? g_ResolveInside(f->strFolder, f->strName) : QString();
}

QString CEdsLibrary::Resolve(const QString& name) const
{
    const File* f = FindName(name);
    return f ? g_ResolveInside(f->strFolder, f->strName) : QString();
}

void CEdsLibrary::ClearCache()
{
    // Existing libraries keep the lists they have; only their next Refresh reads the files again.
    EdsSummaries().Clear();
}

int CEdsLibrary::CacheParses()
{
    return EdsSummaries().Parses();
}

QString g_EdsUserFolder()
{
    return g_DeviceUserFolder(QStringLiteral("eds"));
}

QString g_EdsShippedFolder()
{
    return g_fGetConfigPath();
}

QStringList g_EdsFolders()
{
    // The user's folder must stay at index 0, which Refresh takes as the one whose files hide
    // others.
    return {g_EdsUserFolder(), g_EdsShippedFolder()};
}
