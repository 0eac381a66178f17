#include "platform/core/library.h"
#include "platform/core/paths.h"
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

CLibrary::CLibrary() = default;
CLibrary::~CLibrary() { Unload(); }

bool CLibrary::Load(const QString& absPath, const QStringList& allowedFolders)
{
    Unload();
    m_error.clear();
    if (!QDir::isAbsolutePath(absPath)) {
        m_error = QStringLiteral("not an absolute path: %1").arg(absPath);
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
        m_error = QStringLiteral("library outside the installation folders: %1").arg(absPath);
        return false;
    }
    if (!QFileInfo(absPath).isFile()) {
        m_error = QStringLiteral("library not found: %1").arg(absPath);
        return false;
    }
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
