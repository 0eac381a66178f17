#include "platform/core/library.h"
#include "platform/core/paths.h"
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QPluginLoader>

CLibrary::CLibrary() = default;
CLibrary::~CLibrary() { Unload(); }

bool g_IsLoadableLibraryPath(const QString& absPath, const QStringList& allowedFolders, QString& error)
{
    if (!QDir::isAbsolutePath(absPath)) {
        error = QStringLiteral("not an absolute path: %1").arg(absPath);
        return false;
    }
    const QStringList folders = allowedFolders.isEmpty()
        ? QStringList{g_fGetConfigPath(), g_GetPluginPath(), g_GetProgramFolder()}
        : allowedFolders;
    bool inside = false;
    for (const QString& f : folders)
        if (g_IsPathInside(absPath, f)) {
            inside = true;
            break;
        }
    if (!inside) {
        error = QStringLiteral("library outside the installation folders: %1").arg(absPath);
        return false;
    }
    if (!QFileInfo(absPath).isFile()) {
        error = QStringLiteral("library not found: %1").arg(absPath);
        return false;
    }
    return true;
}

bool CLibrary::Load(const QString& absPath, const QStringList& allowedFolders)
{
    Unload();
    m_error.clear();
    if (!g_IsLoadableLibraryPath(absPath, allowedFolders, m_error))
        return false;
    m_lib = std::make_unique<QLibrary>(absPath);
    if (!m_lib->load()) {
        m_error = m_lib->errorString();
        m_lib.reset();
        return false;
    }
    m_path = absPath;
    return true;
}

void CLibrary::Unload()
{
    if (m_lib) {
        m_lib->unload();
        m_lib.reset();
    }
    m_path.clear();
}

bool CLibrary::IsLoaded() const { return m_lib && m_lib->isLoaded(); }

void* CLibrary::Resolve(const char* symbol) const
{
    return m_lib ? reinterpret_cast<void*>(m_lib->resolve(symbol)) : nullptr;
}

CPluginLibrary::CPluginLibrary() = default;
CPluginLibrary::~CPluginLibrary()
{
    Unload();
}

bool CPluginLibrary::SetFile(const QString& absPath, const QStringList& allowedFolders)
{
    Unload();
    m_loader.reset();
    m_meta = {};
    m_path.clear();
    m_error.clear();
    if (!g_IsLoadableLibraryPath(absPath, allowedFolders, m_error))
        return false;
    // Qt reads the metadata out of the file's image; the library is not loaded for it.
    auto loader = std::make_unique<QPluginLoader>(absPath);
    // Qt keeps plug-ins loaded for good by default; ours are loaded for one operation.
    loader->setLoadHints(QLibrary::LoadHints());
    m_meta = loader->metaData();
    if (m_meta.isEmpty()) {
        m_error = QStringLiteral("no plug-in: %1").arg(absPath);
        return false;
    }
    m_loader = std::move(loader);
    m_path = absPath;
    return true;
}

QString CPluginLibrary::InterfaceId() const
{
    return m_meta.value(QLatin1String("IID")).toString();
}

QJsonObject CPluginLibrary::MetaData() const
{
    return m_meta.value(QLatin1String("MetaData")).toObject();
}

QObject* CPluginLibrary::Load()
{
    if (!m_loader)
        return nullptr;
    QObject* object = m_loader->instance();
    if (!object)
        m_error = m_loader->errorString();
    return object;
}

void CPluginLibrary::Unload()
{
    if (m_loader && m_loader->isLoaded())
        m_loader->unload();
}

bool CPluginLibrary::IsLoaded() const
{
    return m_loader && m_loader->isLoaded();
}
