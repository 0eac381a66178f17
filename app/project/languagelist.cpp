/*
 * Keeps the list of user-interface languages and applies the chosen one to the string tables, the
 * default locale and Qt's own texts. Create builds the single list and loads it from the resource
 * bundle, the built-in Chinese entry and the stored choice. SelectLanguage only records a choice;
 * ApplyLanguage makes it take effect. Destroy releases the bundle and the list.
 */
#include "app/project/languagelist.h"
#include "platform/core/paths.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "platform/core/uilanguage.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QResource>
#include <QTranslator>

namespace {
CLanguageList* g_list = nullptr;

// Maps a Windows language identifier to a locale. An unlisted one gives the C locale, which
// callers treat as unknown.
QLocale LocaleOf(DWORD language)
{
    switch (language) {
    case 2052: return QLocale(QLocale::Chinese, QLocale::China);
    case 1033: return QLocale(QLocale::English, QLocale::UnitedStates);
    case 1049: return QLocale(QLocale::Russian, QLocale::Russia);
    case 1031: return QLocale(QLocale::German, QLocale::Germany);
    case 1036: return QLocale(QLocale::French, QLocale::France);
    case 1041: return QLocale(QLocale::Japanese, QLocale::Japan);
    case 1042: return QLocale(QLocale::Korean, QLocale::SouthKorea);
    case 1028: return QLocale(QLocale::Chinese, QLocale::Taiwan);
    default: return QLocale::c();
    }
}
}

CLanguageList* g_GetLanguageList() { return g_list; }

CLanguageList::CLanguageList() = default;

CLanguageList::~CLanguageList()
{
    // The translator is taken out of the application before its owner deletes it. Once the
    // application object is gone there is nothing to remove it from.
    if (m_pToolkitTranslation && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_pToolkitTranslation.get());
}

void CLanguageList::InstallToolkitTranslation(const QLocale& locale)
{
    if (m_pToolkitTranslation && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_pToolkitTranslation.get());
    m_pToolkitTranslation.reset();
    // Qt's built-in texts are already English, so English needs no translator, and an unknown
    // language has none to load.
    if (!QCoreApplication::instance() || locale.language() == QLocale::English || locale == QLocale::c())
        return;
    auto translation = std::make_unique<QTranslator>();
    if (!translation->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translation.get());
    // Moving the pointer leaves the translator at the same address, so the installed one stays
    // valid. Qt does not own it; this member does.
    m_pToolkitTranslation = std::move(translation);
}

BOOL CLanguageList::Create()
{
    if (!g_list) {
        g_list = new CLanguageList;
        g_list->Load();
    }
    return TRUE;
}

void CLanguageList::Destroy()
{
    // The bundle's path is kept in the list, so it must be unregistered before the list is
    // deleted.
    if (g_list && !g_list->m_strRegisteredBundle.isEmpty())
        QResource::unregisterResource(g_list->m_strRegisteredBundle);
    delete g_list;
    g_list = nullptr;
}

QString CLanguageList::BundlePath() { return g_GetProgramFolder() + QStringLiteral("/languages.rcc"); }

DWORD CLanguageList::UserDefaultUILanguage() { return g_UserDefaultUILanguage(); }

QString CLanguageList::DisplayName(DWORD language)
{
    const QLocale l = LocaleOf(language);
    // For 1033 the locale name "en_US" splits into "en" and "US", and the result ends in
    // "[en-US]". The C locale has no second part, which leaves that place empty.
    const QStringList parts = l.name().split(u'_');
    return QStringLiteral("%1[%2-%3]").arg(l.nativeLanguageName(), parts.value(0), parts.value(1));
}

void CLanguageList::AddBundleLanguages(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return;
    // The bundle is registered once. A later Load reads the language list through the same
    // registration.
    if (m_strRegisteredBundle.isEmpty()) {
        if (!QResource::registerResource(path))
            return;
        m_strRegisteredBundle = path;
    }
    QFile f(QStringLiteral(":/lang/translations"));
    if (!f.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // Each line holds a language identifier and a code page parted by white space. Lines that
        // do not start with a non-zero number are skipped, blank ones included.
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool ok = false;
        const DWORD lang = fields.value(0).toUInt(&ok);
        if (!ok || lang == 0)
            continue;
        CLanguageEntry e;
        e.m_nLanguage = lang;
        e.m_nCodePage = fields.value(1).toUInt();
        e.m_strName = DisplayName(lang);
        e.m_strPath = path;
        m_entries.push_back(e);
    }
}

void CLanguageList::Load()
{
    m_entries.clear();
    AddBundleLanguages(BundlePath());
    CLanguageEntry own;
    own.m_nLanguage = 2052;
    own.m_nCodePage = 1200;
    own.m_strName = DisplayName(2052);
    // The built-in entry comes last, so a bundle entry for 2052 is found before it. It also
    // ensures that the list is never empty after Load.
    m_entries.push_back(own);
    m_nSelected = CRegistry::GetDword(CRegistry::SettingsKey(), QStringLiteral("Language"), 0);
}

int CLanguageList::FindSelectedIndex() const
{
    // A stored 0 means no choice was made, and the user's system language is looked for. Without a
    // match the first entry is used.
    const DWORD want = m_nSelected ? m_nSelected : UserDefaultUILanguage();
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].m_nLanguage == want)
            return int(i);
    if (m_nSelected == 0)
        return 0;
    return 0;
}

DWORD CLanguageList::GetSelectedLanguage() const
{
    return m_entries.empty() ? 0 : m_entries[size_t(FindSelectedIndex())].m_nLanguage;
}

BOOL CLanguageList::ApplyLanguage()
{
    // Load must have run before this, since the entry is read without a check for an empty list.
    const CLanguageEntry& e = m_entries[size_t(FindSelectedIndex())];
    m_nApplied = e.m_nLanguage;
    // An unknown language would set the C locale, so the system's locale is used for it instead.
    QLocale::setDefault(LocaleOf(m_nApplied) == QLocale::c() ? QLocale::system() : LocaleOf(m_nApplied));
    // A language the bundle offers reads the bundle's tables; any id missing there falls back
    // to the program's own (Chinese) table.
    g_SetStringLanguage(QStringLiteral("quillet"), int(m_nApplied));
    InstallToolkitTranslation(LocaleOf(m_nApplied));
    return TRUE;
}

void CLanguageList::SelectLanguage(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    m_nSelected = m_entries[size_t(index)].m_nLanguage;
    // The choice is flushed to the registry at once, while m_nApplied keeps the language now in
    // use.
    CRegistry::SetDword(CRegistry::SettingsKey(), QStringLiteral("Language"), m_nSelected);
    CRegistry::Flush();
}

void g_ResetLayoutAfterLanguageChange()
{
    const QString ws = CRegistry::WorkspaceKey();
    // The panes are laid out anew for the other language's texts; the window keeps its size.
    const QString frame = ws + QStringLiteral("\\MainFrame");
    // The geometry has to be read before the loop, which deletes the MainFrame key along with the
    // other subkeys. It is written back afterwards if there was one.
    const QByteArray geometry = CRegistry::GetBinary(frame, QStringLiteral("Geometry"));
    for (const QString& sub : CRegistry::SubKeys(ws)) {
        if (sub.compare(QLatin1String("BCGToolbarParameters"), Qt::CaseInsensitive) == 0)
            continue;
        CRegistry::DeleteKey(ws + QLatin1Char('\\') + sub);
    }
    if (!geometry.isEmpty())
        CRegistry::SetBinary(frame, QStringLiteral("Geometry"), geometry);
    CRegistry::DeleteKey(CRegistry::ResourceKey() + QStringLiteral("\\LDFontText"));
    CRegistry::DeleteKey(CRegistry::ResourceKey() + QStringLiteral("\\SFC_FONT"));
    CRegistry::Flush();
}
