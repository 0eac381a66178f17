#pragma once
// Shared libraries (model libraries, plug-ins) load only by absolute path from the folders the
// installation owns; a relative path, a path outside those folders or a missing file is refused.
#include <QJsonObject>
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

// A Qt plug-in library, by the same path rule. Its metadata is read from the file without loading
// it (none of its code runs); Load then loads it and makes its plug-in object.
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
    // Deletes the plug-in object and unloads the library.
    void Unload();
    bool IsLoaded() const;
    QString FileName() const { return m_path; }
    QString ErrorString() const { return m_error; }

private:
    std::unique_ptr<QPluginLoader> m_loader;
    QJsonObject m_meta;
    QString m_path;
    QString m_error;
};
