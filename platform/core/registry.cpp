/*
 * Stores typed values as prefixed text in a QSettings ini file, with key paths turned into groups.
 * Setters write "dword:", "sz:" or "hex:" before the value; Query reads the prefix back into a
 * type, and the typed getters build on Query. One mutex covers the shared settings object, and
 * methods that call Query, SubKeys or DeleteKeyTree leave the locking to them.
 */
#include "platform/core/registry.h"
#include <QMutex>
#include <QSettings>
#include <memory>

namespace {
// All values live in one file, as the registry hive of the current user. The file is
// recreated when the configuration folder changes (tests point XDG_CONFIG_HOME elsewhere).
QMutex g_mutex;

QSettings& Store()
{
    // Callers must hold g_mutex: a changed XDG_CONFIG_HOME replaces the object, which ends
    // references from earlier calls. The old object writes its pending changes as it is destroyed.
    static std::unique_ptr<QSettings> s;
    static QString forHome;
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!s || home != forHome) {
        s.reset(new QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tessaly"), QStringLiteral("registry")));
        forHome = home;
    }
    return *s;
}

QString Group(const QString& key)
{
    QString g = key;
    g.replace(u'\\', u'/');
    while (g.endsWith(u'/'))
        g.chop(1);
    return g;
}

// Key and value names are escaped so that '/' and '\' in names survive the ini format.
QString ValueKey(const QString& key, const QString& name)
{
    QString n = name.isEmpty() ? QStringLiteral("(default)") : name;
    // The percent sign must be escaped first, or the "%2F" made from a slash would turn into
    // "%252F". A name a/b under Software\X is stored as Software/X/a%2Fb.
    n.replace(u'%', QLatin1String("%25")).replace(u'/', QLatin1String("%2F")).replace(u'\\', QLatin1String("%5C"));
    return Group(key) + QLatin1String("/") + n;
}

QString UnescapeName(QString n)
{
    // The percent sign comes back last. A name that was literally "%2F" is stored as "%252F";
    // undoing "%25" first would make it "%2F" and then a slash.
    n.replace(QLatin1String("%2F"), QLatin1String("/")).replace(QLatin1String("%5C"), QLatin1String("\\")).replace(QLatin1String("%25"), QLatin1String("%"));
    return n == QLatin1String("(default)") ? QString() : n;
}
}

QString CRegistry::AppKey() { return QStringLiteral("Software\\Tessaly\\Tessaly Quillet"); }
QString CRegistry::SettingsKey() { return AppKey() + QStringLiteral("\\Settings"); }
QString CRegistry::WorkspaceKey() { return AppKey() + QStringLiteral("\\Settings 1.0"); }
QString CRegistry::ResourceKey() { return AppKey() + QStringLiteral("\\Resource"); }

std::optional<CRegValue> CRegistry::Query(const QString& key, const QString& name)
{
    QMutexLocker lock(&g_mutex);
    const QVariant v = Store().value(ValueKey(key, name));
    if (!v.isValid())
        return std::nullopt;
    const QString raw = v.toString();
    CRegValue out;
    if (raw.startsWith(QLatin1String("dword:"))) {
        out.type = RegType::Dword;
        // Text after the prefix that is no number reads as 0, not as a missing value.
        out.dword = DWORD(raw.mid(6).toULongLong());
    } else if (raw.startsWith(QLatin1String("sz:"))) {
        out.type = RegType::String;
        out.text = raw.mid(3);
    } else if (raw.startsWith(QLatin1String("hex:"))) {
        out.type = RegType::Binary;
        out.binary = QByteArray::fromHex(raw.mid(4).toLatin1());
    } else {
        return std::nullopt;
    }
    return out;
}

DWORD CRegistry::GetDword(const QString& key, const QString& name, DWORD def)
{
    auto v = Query(key, name);
    // A missing value and one of another type both give def; call Query to tell them apart.
    return v && v->type == RegType::Dword ? v->dword : def;
}

QString CRegistry::GetString(const QString& key, const QString& name, const QString& def)
{
    auto v = Query(key, name);
    return v && v->type == RegType::String ? v->text : def;
}

QByteArray CRegistry::GetBinary(const QString& key, const QString& name)
{
    auto v = Query(key, name);
    return v && v->type == RegType::Binary ? v->binary : QByteArray();
}

void CRegistry::SetDword(const QString& key, const QString& name, DWORD value)
{
    QMutexLocker lock(&g_mutex);
    Store().setValue(ValueKey(key, name), QStringLiteral("dword:%1").arg(value));
}

void CRegistry::SetString(const QString& key, const QString& name, const QString& value)
{
    QMutexLocker lock(&g_mutex);
    Store().setValue(ValueKey(key, name), QStringLiteral("sz:") + value);
}

void CRegistry::SetBinary(const QString& key, const QString& name, const QByteArray& value)
{
    QMutexLocker lock(&g_mutex);
    Store().setValue(ValueKey(key, name), QStringLiteral("hex:") + QString::fromLatin1(value.toHex()));
}

void CRegistry::DeleteValue(const QString& key, const QString& name)
{
    QMutexLocker lock(&g_mutex);
    Store().remove(ValueKey(key, name));
}

bool CRegistry::KeyExists(const QString& key)
{
    QMutexLocker lock(&g_mutex);
    QSettings& s = Store();
    const QString g = Group(key);
    const int slash = int(g.lastIndexOf(u'/'));
    // QSettings lists only groups that hold something, so a key exists while a value lies in or
    // below it. For Software\Tessaly the group Software is opened and searched for Tessaly; a key
    // without a slash is sought at the top level. Each beginGroup needs its endGroup, or the
    // shared object would prefix later calls.
    s.beginGroup(slash < 0 ? QString() : g.left(slash));
    const bool found = s.childGroups().contains(slash < 0 ? g : g.mid(slash + 1));
    s.endGroup();
    return found;
}

QStringList CRegistry::SubKeys(const QString& key)
{
    QMutexLocker lock(&g_mutex);
    QSettings& s = Store();
    s.beginGroup(Group(key));
    QStringList out = s.childGroups();
    s.endGroup();
    return out;
}

QStringList CRegistry::ValueNames(const QString& key)
{
    QMutexLocker lock(&g_mutex);
    QSettings& s = Store();
    s.beginGroup(Group(key));
    QStringList out;
    for (const QString& k : s.childKeys())
        out << UnescapeName(k);
    s.endGroup();
    return out;
}

void CRegistry::DeleteKeyTree(const QString& key)
{
    QMutexLocker lock(&g_mutex);
    // An empty key clears the whole store, as QSettings::remove does for an empty name outside a
    // group.
    Store().remove(Group(key));
}

bool CRegistry::DeleteKey(const QString& key)
{
    // No lock is taken here: g_mutex is not recursive, and both calls lock it themselves. A key
    // that does not exist also gives true.
    if (!SubKeys(key).isEmpty())
        return false;
    DeleteKeyTree(key);
    return true;
}

void CRegistry::Flush()
{
    QMutexLocker lock(&g_mutex);
    Store().sync();
}
