/*
 * Loads the message catalogue from an XML resource and turns a code, a variant and arguments into
 * display text. Instance builds the shared catalogue on first use, and LoadXml fills the table
 * that Find searches. Format and PageOf go through FindNearest, so a variant without an entry of
 * its own uses variant 0. A code that is not found still gives readable output, made of the code
 * and its arguments.
 */
#include "extlib/gorlen/msgcatalogue.h"
#include "platform/core/strings.h"
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

static void InitCatalogueResource()
{
    // The catalogue lives in a static library: name its resource so the linker keeps it.
    Q_INIT_RESOURCE(msgcatalogue);
}

const CMsgCatalogue& CMsgCatalogue::Instance()
{
    static const CMsgCatalogue catalogue = [] {
        InitCatalogueResource();
        CMsgCatalogue c;
        QFile f(QStringLiteral(":/gorlen/msgcatalogue.xml"));
        // A resource that cannot be opened or is too large leaves the catalogue empty; Format then
        // falls back to the bare code and arguments.
        if (f.open(QIODevice::ReadOnly) && f.size() <= kMaxBytes)
            c.LoadXml(f.readAll());
        return c;
    }();
    return catalogue;
}

bool CMsgCatalogue::LoadXml(const QByteArray& xml)
{
    // The old entries go before anything is checked, and the new ones are collected aside, so a
    // failed load leaves an empty catalogue, never a partial one.
    m_entries.clear();
    m_error.clear();
    if (xml.size() > kMaxBytes) {
        m_error = QStringLiteral("catalogue too large");
        return false;
    }
    static const QRegularExpression codeRe(QStringLiteral("^[EW]\\d{4}$"));
    QHash<QString, tagMsgCatalogueEntry> entries;
    QXmlStreamReader r(xml);
    if (!r.readNextStartElement() || r.name() != QLatin1String("ERROR")) {
        m_error = QStringLiteral("root element ERROR missing");
        return false;
    }
    while (r.readNextStartElement()) {
        const QString code = r.name().toString();
        bool ok = false;
        // A missing or non-numeric id leaves ok false, and the whole load is refused.
        const int variant = r.attributes().value(QLatin1String("id")).toInt(&ok);
        if (!codeRe.match(code).hasMatch() || !ok || variant < 0) {
            m_error = QStringLiteral("bad entry %1 at line %2").arg(code).arg(r.lineNumber());
            return false;
        }
        tagMsgCatalogueEntry e;
        while (r.readNextStartElement()) {
            const QString field = r.name().toString();
            // The attribute has to be read before readElementText, which moves the reader on to
            // the end tag.
            const bool english = r.attributes().value(QLatin1String("lang")) == QLatin1String("1033");
            const QString text = r.readElementText();
            if (field == QLatin1String("Message") && english)
                e.strTextEn = text;
            else if (field == QLatin1String("Message"))
                e.strText = text;
            else if (field == QLatin1String("MsgType"))
                e.nType = text.toInt();
            else if (field == QLatin1String("DisplayPage"))
                e.nPage = text.toInt();
            else if (field == QLatin1String("MsgLevel"))
                e.nLevel = text.toInt();
        }
        // A repeated code and variant replaces the earlier entry.
        entries.insert(Key(code, variant), e);
    }
    // The loops above also end on malformed XML, so only this check tells a broken document from a
    // finished one.
    if (r.hasError()) {
        m_error = QStringLiteral("%1 at line %2").arg(r.errorString()).arg(r.lineNumber());
        return false;
    }
    m_entries = std::move(entries);
    return true;
}

const tagMsgCatalogueEntry* CMsgCatalogue::Find(const QString& code, int variant) const
{
    // The pointer leads into m_entries and holds only until the next LoadXml.
    auto it = m_entries.constFind(Key(code, variant));
    return it == m_entries.cend() ? nullptr : &it.value();
}

const tagMsgCatalogueEntry* CMsgCatalogue::FindNearest(const QString& code, int variant) const
{
    if (const auto* e = Find(code, variant))
        return e;
    return Find(code, 0);
}

int CMsgCatalogue::CodeCount() const
{
    QSet<QString> codes;
    // Variants of one code count once: the part of the key before "#" is the code.
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        codes.insert(it.key().section(u'#', 0, 0));
    return int(codes.size());
}

QString CMsgCatalogue::TextOf(const tagMsgCatalogueEntry& entry, int language)
{
    // English falls back to the default text when the entry has none; any language other than 1033
    // gets the default text.
    return language == 1033 && !entry.strTextEn.isEmpty() ? entry.strTextEn : entry.strText;
}

QString CMsgCatalogue::Format(const QString& code, int variant, const QStringList& args) const
{
    return Format(code, variant, args, g_GetStringLanguage());
}

QString CMsgCatalogue::Format(const QString& code, int variant, const QStringList& args, int language) const
{
    if (const auto* e = FindNearest(code, variant)) {
        // "%S" names a wide string in the catalogue's own form; here every text is one kind.
        QString text = TextOf(*e, language);
        text.replace(QLatin1String("%S"), QLatin1String("%s"));
        return g_FormatText(text, args);
    }
    // With no entry, code E0123 with arguments a and b gives "E0123 a b".
    QStringList parts{code};
    parts += args;
    return parts.join(u' ');
}

int CMsgCatalogue::PageOf(const QString& code, int variant) const
{
    const auto* e = FindNearest(code, variant);
    // Page 0 also stands for a code that has no entry.
    return e ? e->nPage : 0;
}
