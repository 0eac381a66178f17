#pragma once
// Shared libraries (model libraries, plug-ins) load only by absolute path from the folders the
// installation owns; a relative path, a path outside those folders or a missing file is refused.
#include <QString>
#include <QStringList>
#include <memory>

class QLibrary;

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
