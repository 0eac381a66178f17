#pragma once
// The message catalogue: for every message code ("E0001", "W2001", ...) and argument variant the
// text, its kind and the output page it belongs to. The catalogue is an XML document compiled
// into the program; the message store formats its texts with the producers' arguments.
#include <QHash>
#include <QString>
#include <QStringList>

class QByteArray;

struct tagMsgCatalogueEntry {
    QString strText;   // printf-style placeholders, filled in order (Chinese)
    QString strTextEn; // the English text with the same placeholders
    int nType = 0;     // 1 error, 2 warning
    int nPage = 0;     // 1 communication, 2 compile, 3 convert
    int nLevel = 0;
};

class CMsgCatalogue {
public:
    // Largest catalogue document accepted.
    static constexpr qsizetype kMaxBytes = 4 * 1024 * 1024;

    // The built-in catalogue, read once on first use.
    static const CMsgCatalogue& Instance();

    // Replaces the entries with those of an XML document; on a malformed document no entry is
    // kept and ErrorString tells why.
    bool LoadXml(const QByteArray& xml);
    QString ErrorString() const { return m_error; }

    // Entry of a code and variant; null when the catalogue has none.
    const tagMsgCatalogueEntry* Find(const QString& code, int variant) const;
    // Entry of the variant or, when the code lacks that variant, its variant 0.
    const tagMsgCatalogueEntry* FindNearest(const QString& code, int variant) const;
    int VariantCount() const { return int(m_entries.size()); }
    int CodeCount() const;

    // The text of a code formatted with the arguments, in the language of the string tables
    // (English for 1033, Chinese otherwise and where an English text is missing). A code the
    // catalogue does not know gives the code followed by the arguments, so that nothing reported
    // is lost.
    QString Format(const QString& code, int variant, const QStringList& args) const;
    QString Format(const QString& code, int variant, const QStringList& args, int language) const;
    // The entry's text in a language (1033 English, else Chinese).
    static QString TextOf(const tagMsgCatalogueEntry& entry, int language);
    // Every code and variant, "E0001#0" style keys.
    QStringList Keys() const { return m_entries.keys(); }
    // Page of a code (variant 0 when the variant is missing); 0 for an unknown code.
    int PageOf(const QString& code, int variant = 0) const;

private:
    static QString Key(const QString& code, int variant) { return code + u'#' + QString::number(variant); }
    QHash<QString, tagMsgCatalogueEntry> m_entries;
    QString m_error;
};
