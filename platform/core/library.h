#pragma once
// Shared libraries (model libraries, plug-ins) load only by absolute path from the folders the
// installation owns; a relative path, a path outside those folders or a missing file is refused.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QLibrary;
class QObject;
class QPluginLoader;

// Whether a library may be loaded from absPath: an absolute path of an existing file inside one
// of allowedFolders (all folders of the installation when the list is empty). False with the
// reason in error otherwise.
bool g_IsLoadableLibraryPath(const QString& absPath, const QStringList& allowedFolders, QString& error);

class CLibrary {
public:
    CLibrary();
    ~CLibrary();
    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;

    // Loads the library at absPath when it lies inside one of allowedFolders (all folders of
    // the installation when the list is empty). False with ErrorString() set otherwise.
    bool Load(const QString& absPath, const QStringList& allowedFolders = {});
    void Unload();
    bool IsLoaded() const;
    void* Resolve(const char* symbol) const;
    template <typename F> F ResolveAs(const char* symbol) const { return reinterpret_cast<F>(Resolve(symbol)); }
    QString FileName() const { return m_path; }
    QString ErrorString() const { return m_error; }

private:
    std::unique_ptr<QLibrary> m_lib;
    QString m_path;
    QString m_error;
};

// The ids of the meta types registered at run time in this process.
QList<int> g_RegisteredMetaTypeIds();
// The names of the meta types registered in this process whose description lives in the image
// of the loaded library that holds `address` (any address inside it).
QStringList g_MetaTypesOfImage(const void* address);

// A Qt plug-in library, by the same path rule. Its metadata is read from the file without loading
// it (none of its code runs); Load then loads it and makes its plug-in object.
//
// What a plug-in may leave behind: nothing of its own image in a process-wide registry. Its
// windows and objects go before it is unloaded (Unload delivers the deletions still queued),
// and it registers no meta type of its own (a QVariant of its own type or of a flags type made
// in its code does: hand over a plain int instead). A library that broke the rule is not
// unloaded: it stays for the rest of the process, so that the registry never points into
// unmapped code, and Unload says which types kept it.
class CPluginLibrary {
public:
    CPluginLibrary();
    ~CPluginLibrary();
    CPluginLibrary(const CPluginLibrary&) = delete;
    CPluginLibrary& operator=(const CPluginLibrary&) = delete;

    // Takes the file; false (with ErrorString()) when the path breaks the rule or the file is no
    // Qt plug-in of this Qt. Nothing is loaded.
    bool SetFile(const QString& absPath, const QStringList& allowedFolders = {});
    // The plug-in's interface id ("IID") and the object of its metadata file ("MetaData").
    QString InterfaceId() const;
    QJsonObject MetaData() const;
    // Loads the library and returns its plug-in object (owned by the library); null with
    // ErrorString() set when it does not load.
    QObject* Load();
    // Deletes the plug-in object and unloads the library; false (with ErrorString()) when the
    // library had to stay loaded (see above).
    bool Unload();
    bool IsLoaded() const;
    QString FileName() const { return m_path; }
    QString ErrorString() const { return m_error; }

private:
    std::unique_ptr<QPluginLoader> m_loader;
    const void* m_image = nullptr;  // an address inside the loaded library
    QJsonObject m_meta;
    QString m_path;
    QString m_error;
};
