#include "platform/core/library.h"
#include "platform/core/paths.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMetaType>
#include <QPluginLoader>
#include <dlfcn.h>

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

namespace {
// The base address of the loaded object that holds address; null when none does.
const void* ImageBase(const void* address)
{
    Dl_info info{};
    return address && dladdr(address, &info) ? info.dli_fbase : nullptr;
}
}  // namespace

QList<int> g_RegisteredMetaTypeIds()
{
    // Types registered at run time are numbered from User on; an id left free by an
    // unregistered type may sit between them.
    QList<int> ids;
    for (int id = QMetaType::User, misses = 0; misses < 256; ++id) {
        if (QMetaType::isRegistered(id)) {
            ids << id;
            misses = 0;
        } else {
            ++misses;
        }
    }
    return ids;
}

QStringList g_MetaTypesOfImage(const void* address)
{
    QStringList names;
    const void* base = ImageBase(address);
    if (!base)
        return names;
    for (int id : g_RegisteredMetaTypeIds())
        if (const QMetaType type(id); ImageBase(type.iface()) == base)
            names << QString::fromLatin1(type.name());
    return names;
}

QObject* CPluginLibrary::Load()
{
    if (!m_loader)
        return nullptr;
    QObject* object = m_loader->instance();
    if (!object)
        m_error = m_loader->errorString();
    else
        m_image = object->metaObject();  // the plug-in class's meta object lies in its image
    return object;
}

bool CPluginLibrary::Unload()
{
    if (!m_loader || !m_loader->isLoaded())
        return true;
    // Objects of the plug-in deleted later still wait in the queue, and their code is the
    // library's.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (const QStringList kept = g_MetaTypesOfImage(m_image); !kept.isEmpty()) {
        m_error = QStringLiteral("%1 stays loaded: it registered %2").arg(m_path, kept.join(QStringLiteral(", ")));
        qWarning("%s", qPrintable(m_error));
        return false;
    }
    m_loader->unload();
    m_image = nullptr;
    return true;
}

bool CPluginLibrary::IsLoaded() const
{
    return m_loader && m_loader->isLoaded();
}
