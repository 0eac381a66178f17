#pragma once
// The EtherCAT device library: the description files of one or more folders, searched in order
// (the user's own imports before the shipped ones), each folder's files in case-insensitive name
// order, so "the first file that describes a device" is always the same file. Parsed files are
// kept process-wide by path, size and modification time: refreshing a library whose files did not
// change parses nothing again.
#include "extlib/fieldbus/esireader.h"

#include <QDateTime>
#include <memory>
#include <optional>

class CEsiLibrary {
public:
    struct File {
        QString strFolder;    // absolute folder
        QString strName;      // file name without folder
        int nError = esi::ok;
        std::shared_ptr<const tagEsiFile> file;   // null when the file could not be read
        QString Path() const { return strFolder + QLatin1Char('/') + strName; }
    };

    // folders: searched in this order; language as for g_ParseEsi.
    explicit CEsiLibrary(QStringList folders, int language = 0);

    // Lists the folders again; files that did not change come from the cache.
    void Refresh();
    const std::vector<File>& Files() const { return m_files; }
    const QStringList& Folders() const { return m_folders; }

    // The device of that vendor id, product code and revision in the first file (in search order)
    // describing it; without one of the revision (or without a revision asked), the first file's
    // device of that vendor id and product code (of its devices the one of the revision where it
    // describes several). Null when none.
    const tagEsiDevice* FindDevice(std::uint32_t vendorId, std::uint32_t productCode, QString* fileName = nullptr,
                                   std::optional<std::uint32_t> revision = std::nullopt) const;
    // The file of that bare name in the first folder holding it; null for a name with a folder
    // part or "..", or a file that is missing or unreadable.
    const File* FindFile(const QString& name) const;
    // Whether the folders hold a file of that bare name, readable or not.
    bool HasFile(const QString& name) const;
    // The device of a named file with that vendor id and product code: the one of that revision
    // where the file describes several, else the first. Where several folders hold a file of that
    // name, the first (in search order) that describes the device.
    const tagEsiDevice* DeviceInFile(const QString& name, std::uint32_t vendorId, std::uint32_t productCode,
                                     std::optional<std::uint32_t> revision = std::nullopt) const;

    // The process-wide cache (tests and benchmarks empty it to measure a cold start).
    static void ClearCache();
    static int CacheParses();   // files parsed since the start (or the last clear)

private:
    QStringList m_folders;
    int m_language;
    std::vector<File> m_files;
};

// One description file through the same cache (null when it cannot be read; the error in *error).
std::shared_ptr<const tagEsiFile> g_LoadEsiCached(const QString& path, int language = 0, int* error = nullptr);

// The folders of the device descriptions: the user's own (where imports go) first, then the
// shipped one in the configuration folder, which is never written.
QString g_EsiUserFolder();
QString g_EsiShippedFolder();
QStringList g_EsiFolders();
