#pragma once
// The user-interface languages: the program's own (Chinese) and those of the optional bundle
// "languages.rcc" in the program folder. The choice is kept in the settings value "Language"
// and takes effect at the next start.
#include "platform/core/wintypes.h"
#include <QString>
#include <memory>
#include <vector>

class QLocale;
class QTranslator;

class CLanguageEntry {
public:
    DWORD m_nLanguage = 0;
    DWORD m_nCodePage = 0;
    QString m_strName;      // e.g. "中文[zh-CN]"
    QString m_strPath;      // the bundle, or empty for the program itself
};

class CLanguageList {
public:
    CLanguageList();
    ~CLanguageList();
    static BOOL Create();
    static void Destroy();
    // Applies the selected entry: its string tables become the ones g_LoadString reads.
    BOOL ApplyLanguage();

    int GetCount() const { return int(m_entries.size()); }
    const CLanguageEntry& GetEntry(int index) const { return m_entries[size_t(index)]; }
    int FindSelectedIndex() const;
    void SelectLanguage(int index);
    void SetLanguageChanged(BOOL changed) { m_bChanged = changed; }
    BOOL IsLanguageChanged() const { return m_bChanged; }
    BOOL IsChinese() const { return m_nApplied == 2052; }
    DWORD GetAppliedLanguage() const { return m_nApplied; }
    DWORD GetSelectedLanguage() const;
    BOOL IsSelectedChinese() const { return GetSelectedLanguage() == 2052; }
    BOOL IsSelectedEnglish() const { return GetSelectedLanguage() == 1033; }

    // Rebuilds the list (the bundle's languages first, the program's own last) and reads the
    // stored selection.
    void Load();
    // The language id of the user's default user-interface language.
    static DWORD UserDefaultUILanguage();
    // Display name "name[iso639-iso3166]" for a language id.
    static QString DisplayName(DWORD language);
    static QString BundlePath();

private:
    void AddBundleLanguages(const QString& path);
    // The toolkit's own texts (file dialogs, standard buttons, the edits' context menus) in the
    // applied language, from the system's Qt translations; none for English or when missing.
    void InstallToolkitTranslation(const QLocale& locale);
    std::vector<CLanguageEntry> m_entries;
    std::unique_ptr<QTranslator> m_pToolkitTranslation;
    DWORD m_nApplied = 0;
    DWORD m_nSelected = 0;
    BOOL m_bChanged = FALSE;
    // The bundle registered, as it was named then: the program folder may have moved since.
    QString m_strRegisteredBundle;
};

CLanguageList* g_GetLanguageList();
// Clears the saved window layout (keeping the toolbar parameters) and the saved fonts, so the
// next start builds them afresh in the new language.
void g_ResetLayoutAfterLanguageChange();
