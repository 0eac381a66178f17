#pragma once
// The CANopen device library: the EDS files ("*.eds", any case) of the user's folder, where imports go
// and which is searched first, and of the shipped configuration folder, which is never written. Each
// folder is read in case-insensitive name order, so "the first file of a device" is always the same
// file. A user file hides a shipped file of the same name (any case) or of the same identity from
// Files(); AllFiles() lists it too, for a configuration whose slaves keep the very file they were
// made from. Each
// file is read for its summary only (device info and identity), kept process-wide by path, size and
// modification time, so listing a folder again parses only what changed.
#include "extlib/fieldbus/edsfile.h"

#include <QStringList>
#include <vector>

struct tagEdsSummary {
    QString strVendorName;   // "DeviceInfo" keys
    QString strProductName;
    QString strOrderCode;
    QString strBmpType;
    tagEdsIdentity id;
    tagEdsIdentity stated;     // the numbers "DeviceInfo" states (g_GetEdsStatedIdentity)
    // The file states another device than its identity object: it stands for no slave of that
    // identity that another file of the library describes, and its texts are no slave's.
    bool Contradicts() const { return g_EdsContradicts(id, stated); }
};

class CEdsLibrary {
public:
    struct File {
        QString strFolder;     // absolute
        QString strName;       // bare file name
        int nFolder = 0;       // position of its folder in the search order (0: the user's)
        int nError = eds::ok;
        bool bHidden = false;  // a shipped file a user file stands for (name or identity)
        tagEdsSummary info;
        QString Path() const { return strFolder + QLatin1Char('/') + strName; }
    };

    // folders: in search order, the first the one imports go to; an empty entry is skipped.
    explicit CEdsLibrary(QStringList folders);

    // Lists the folders again.
    void Refresh();
    const QStringList& Folders() const { return m_folders; }
    // The files that count, in search order (unreadable files included, with their error).
    const std::vector<File>& Files() const { return m_files; }
    // Every file of the folders, the hidden ones included, in search order.
    const std::vector<File>& AllFiles() const { return m_all; }
    // The files of other folders than the user's, listed in Files() now, that a user file of this
    // name or identity would hide.
    std::vector<const File*> HiddenBy(const QString& name, const tagEdsIdentity& id) const;

    // The file a stored EDS name stands for: a bare name, the same name first, else the same name in
    // another letter case. Null for anything else.
    const File* FindName(const QString& name) const;
    // The first readable file of that identity; an unknown identity (0/0/0) matches nothing, nor
    // does a file that contradicts itself.
    const File* FindIdentity(const tagEdsIdentity& id) const;
    // The file a slave made from the file `name` of the device `id` keeps: FindName's, unless that
    // describes another device (vendor or product differ, or its [DeviceInfo] names another), as
    // when a user's file of that name hides the one the slave was made from; then the file of that
    // name and identity, hidden or not. A file that contradicts itself stays the file of a slave
    // made from it when no other file of that name describes the slave's device, or when the slave
    // carries its product name (`product`, the name a slave is given: DeviceName()) and the other
    // file names its product otherwise. Null when there is none.
    const File* FindOwn(const QString& name, const tagEdsIdentity& id, const QString& product = {}) const;
    // The path of FindOwn, empty when there is none.
    QString ResolveOwn(const QString& name, const tagEdsIdentity& id, const QString& product = {}) const;
    // The name a slave made from the file is given: its product name, else the file's name.
    static QString DeviceName(const File& f) { return f.info.strProductName.isEmpty() ? f.strName : f.info.strProductName; }
    // The path of FindName, empty when there is none.
    QString Resolve(const QString& name) const;

    // The summary cache (tests and benchmarks empty it to measure a cold start).
    static void ClearCache();
    static int CacheParses();

private:
    QStringList m_folders;
    std::vector<File> m_files;
    std::vector<File> m_all;
};

// The folders of the EDS files: the user's own (imports) first, then the shipped configuration folder.
QString g_EdsUserFolder();
QString g_EdsShippedFolder();
QStringList g_EdsFolders();
