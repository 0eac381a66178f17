/*
 * Keeps one process-wide set of text tables and turns numbers or source texts into what the user
 * reads. Setting a language reads the resource tables of the given deliverables, merges them and
 * swaps them into the shared state; installing tables directly replaces the same state. Lookups
 * lock its mutex and return copies, so the formatting functions work without holding it. The mutex
 * is not recursive: code that holds it must not call another function that locks it.
 */
#include "platform/core/strings.h"
#include "platform/core/countstring.h"
#include "platform/core/stringlanguages.h"
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

namespace {
// The mutex guards all these fields. A reader holds it until its result is copied, so a language
// change cannot mix old and new tables in one answer.
struct Tables {
    QMutex mutex;
    CStringTable primary;
    CStringTable fallback;
    QHash<QString, QString> dialogTexts;
    int language = 2052;
    // The deliverables of the applied tables, and their tables in every language, read when a
    // text of another language is first asked for.
    QStringList deliverables;
    QHash<int, CStringTable> languages;
    bool languagesRead = false;
};

// Calls fn(key, escaped text) for every "key<TAB>text" line; comments, blank and keyless lines
// are skipped.
template <typename Fn> void ForEachTableLine(const QString& all, Fn fn)
{
    for (QStringView line : QStringView(all).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype tab = line.indexOf(u'\t');
        // Only the first tab splits the line, so the text may hold further tabs or be empty. No
        // tab gives -1 and a leading tab gives 0; both are skipped.
        if (tab > 0)
            fn(line.left(tab), line.mid(tab + 1));
    }
}

QHash<QString, QString> LoadDialogTexts(const QString& deliverable, int language)
{
    QHash<QString, QString> out;
    QFile f(QStringLiteral(":/lang/%1/%2/dialogs.tsv").arg(language).arg(deliverable));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    ForEachTableLine(QString::fromUtf8(f.readAll()), [&](QStringView key, QStringView text) {
        // The key is a source text and is unescaped too, because g_DialogText looks it up with its
        // real line breaks.
        out.insert(CStringTable::Unescape(key), CStringTable::Unescape(text));
    });
    return out;
}
Tables& Current()
{
    static Tables t;
    return t;
}
}

QString CStringTable::Unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    // One pass from left to right: separate replacements could take an escaped backslash followed
    // by n for a line break. An unknown escape or a lone backslash at the end stays as written.
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            QChar n = text[i + 1];
            if (n == u'n') { out += u'\n'; ++i; continue; }
            if (n == u't') { out += u'\t'; ++i; continue; }
            if (n == u'r') { out += u'\r'; ++i; continue; }
            if (n == u'\\') { out += u'\\'; ++i; continue; }
        }
        out += c;
    }
    return out;
}

QString CStringTable::Escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'\\') out += QStringLiteral("\\\\");
        else if (c == u'\n') out += QStringLiteral("\\n");
        else if (c == u'\t') out += QStringLiteral("\\t");
        else if (c == u'\r') out += QStringLiteral("\\r");
        else out += c;
    }
    return out;
}

bool CStringTable::Load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return Load(f);
}

bool CStringTable::Load(QIODevice& device)
{
    // Adds to what the table already holds; a number given twice keeps the later text. The device
    // has to be open for reading. A table without one usable line still counts as loaded.
    ForEachTableLine(QString::fromUtf8(device.readAll()), [this](QStringView key, QStringView text) {
        bool ok = false;
        const uint id = key.toUInt(&ok);
        if (ok)
            m_texts.insert(id, Unescape(text));
    });
    return true;
}

static CStringTable LoadResourceTable(const QStringList& deliverables, int language)
{
    CStringTable t;
    for (const QString& deliverable : deliverables) {
        CStringTable one;
        one.Load(QStringLiteral(":/lang/%1/%2/strings.tsv").arg(language).arg(deliverable));
        // The first deliverable that holds a number keeps it. One without a table in this language
        // adds nothing.
        for (auto it = one.Texts().cbegin(); it != one.Texts().cend(); ++it)
            if (!t.Contains(it.key()))
                t.Set(it.key(), it.value());
    }
    return t;
}

void g_SetStringLanguage(const QString& deliverable, int language, int fallbackLanguage)
{
    g_SetStringLanguage(QStringList{deliverable}, language, fallbackLanguage);
}

void g_SetStringLanguage(const QStringList& deliverables, int language, int fallbackLanguage)
{
    // Reading happens before the lock is taken, so other threads go on with the old tables
    // meanwhile. With equal languages the fallback stays empty, as it would repeat the primary
    // table.
    CStringTable primary = LoadResourceTable(deliverables, language);
    CStringTable fallback = language == fallbackLanguage ? CStringTable() : LoadResourceTable(deliverables, fallbackLanguage);
    QHash<QString, QString> dialogTexts;
    if (language != fallbackLanguage)
        for (const QString& deliverable : deliverables) {
            const QHash<QString, QString> one = LoadDialogTexts(deliverable, language);
            // value() returns the text already stored under the key, if there is one, so the first
            // deliverable's translation is kept.
            for (auto it = one.cbegin(); it != one.cend(); ++it)
                dialogTexts.insert(it.key(), dialogTexts.value(it.key(), it.value()));
        }
    auto& t = Current();
    QMutexLocker lock(&t.mutex);
    t.primary = std::move(primary);
    t.fallback = std::move(fallback);
    t.dialogTexts = std::move(dialogTexts);
    t.language = language;
    t.deliverables = deliverables;
    t.languages.clear();
    t.languagesRead = false;
}

void g_SetStringTables(const CStringTable& primary, const CStringTable& fallback, int language)
{
    auto& t = Current();
    QMutexLocker lock(&t.mutex);
    t.primary = primary;
    t.fallback = fallback;
    t.dialogTexts.clear();  // tables installed directly carry no dialog translations
    t.deliverables.clear();
    t.languages.clear();
    t.languagesRead = false;
    // Zero, the default, leaves the language number as it was.
    if (language)
        t.language = language;
}

int g_GetStringLanguage()
{
    auto& t = Current();
    QMutexLocker lock(&t.mutex);
    return t.language;
}

QString g_LoadString(UINT id)
{
    auto& t = Current();
    QMutexLocker lock(&t.mutex);
    // Presence decides, not content: an empty text in the primary table hides the fallback's.
    if (t.primary.Contains(id))
        return t.primary.Get(id);
    return t.fallback.Get(id);
}

QStringList g_LoadStringEveryLanguage(UINT id)
{
    auto& t = Current();
    QMutexLocker lock(&t.mutex);
    // Read once after each change of tables and under the lock, so a second caller waits for the
    // finished set. Directly installed tables have no deliverables, and nothing is read for them.
    if (!t.languagesRead) {
        t.languagesRead = true;
        for (const QString& folder : QDir(QStringLiteral(":/lang")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool ok = false;
            const int language = folder.toInt(&ok);
            if (ok && !t.deliverables.isEmpty())
                t.languages.insert(language, LoadResourceTable(t.deliverables, language));
        }
    }
    QStringList out;
    const auto add = [&out](const CStringTable& table, UINT id) {
        if (table.Contains(id) && !out.contains(table.Get(id)))
            out << table.Get(id);
    };
    add(t.primary, id);
    add(t.fallback, id);
    // The hash has no fixed order, so callers can rely only on the applied texts coming first.
    for (auto it = t.languages.cbegin(); it != t.languages.cend(); ++it)
        add(it.value(), id);
    return out;
}

QString g_DialogText(const QString& source)
{
    auto& t = Current();
    QMutexLocker lock(&t.mutex);
    return t.dialogTexts.value(source, source);
}

QString g_FormatText(const QString& format, const QStringList& args)
{
    // A blank counts as a flag, so "50% done" contains the placeholder "% d"; a percent sign meant
    // as text is written %%.
    static const QRegularExpression re(QStringLiteral("%(%|[-+ 0#]*\\d*(?:\\.\\d+)?(?:l|ll|h|I64)?[sdiuxXcfgeS])"));
    QString out;
    qsizetype pos = 0;
    int next = 0;
    auto it = re.globalMatch(format);
    while (it.hasNext()) {
        auto m = it.next();
        out += QStringView(format).mid(pos, m.capturedStart() - pos);
        pos = m.capturedEnd();
        const QString spec = m.captured(1);
        if (spec == QLatin1String("%")) {
            out += u'%';
            continue;
        }
        // Without an argument left the placeholder stays visible; surplus arguments are ignored.
        if (next >= args.size()) {
            out += m.captured(0);
            continue;
        }
        const QString& a = args[next++];
        const QChar conv = spec.back();
        static const QRegularExpression prec(QStringLiteral("\\.(\\d+)"));
        static const QRegularExpression width(QStringLiteral("^[-+ 0#]*(\\d+)"));
        QString piece = a;
        // Arguments arrive as text. Only floating and hexadecimal conversions reformat them;
        // without a precision six digits are used, as in C.
        if (conv == u'f' || conv == u'g' || conv == u'e') {
            auto pm = prec.match(spec);
            bool ok = false;
            double v = a.toDouble(&ok);
            if (ok)
                piece = QString::number(v, conv.toLatin1(), pm.hasMatch() ? pm.captured(1).toInt() : 6);
        } else if (conv == u'x' || conv == u'X') {
            bool ok = false;
            qlonglong v = a.toLongLong(&ok);
            // The argument is decimal and may be negative. Without ll it is cut to 32 bits, so -1
            // under %x gives ffffffff.
            if (ok)
                piece = QString::number(qulonglong(v) & (spec.contains(QLatin1String("ll")) ? ~0ULL : 0xFFFFFFFFULL), 16);
            if (conv == u'X')
                piece = piece.toUpper();
        }
        auto wm = width.match(spec);
        // In "%04X" the flags take the 0 and the width is 4, so AB becomes 00AB. A longer piece is
        // not cut.
        if (wm.hasMatch()) {
            const int w = wm.captured(1).toInt();
            const bool left = spec.startsWith(u'-');
            const QChar fill = (spec.startsWith(u'0') && !left) ? u'0' : u' ';
            piece = left ? piece.leftJustified(w, u' ') : piece.rightJustified(w, fill);
        }
        out += piece;
    }
    out += QStringView(format).mid(pos);
    return out;
}

QString g_FormatString(UINT id, const QStringList& args)
{
    return g_FormatText(g_LoadString(id), args);
}

QString g_FormatCount(UINT id, qint64 count)
{
    QString text = g_LoadString(id);
    if (count == 1) {
        // The noun is the first of the (at most two) words behind the number that ends in a
        // plural s: "%s pasted lines", "%s elements".
        static const QRegularExpression plural(QStringLiteral("%s ((?:[A-Za-z]+ )??[A-Za-z]+[^s\\s])s\\b"));
        // The match tries one word first and two only if that fails, so "pasted" is passed over to
        // reach "lines". The letter before the final s may not be another s, which leaves "%s
        // class" alone. A text written with %d keeps its plural.
        text.replace(plural, QStringLiteral("%s \\1"));
    }
    return g_FormatText(text, {QString::number(count)});
}

QString g_PlainMenuText(const QString& menuText)
{
    QString text = menuText.section(u'\t', 0, 0);
    static const QRegularExpression suffix(QStringLiteral("\\s*[(（]&?[A-Za-z0-9][)）](?=(\\.\\.\\.|…)?\\s*$)"));
    // The bracket must hold a single letter or digit and stand at the end or before the ellipsis,
    // which is cut only later.
    text.remove(suffix);
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&')
                plain += u'&', ++i;
            continue;
        }
        plain += text.at(i);
    }
    plain = plain.trimmed();
    if (plain.endsWith(QStringLiteral("...")))
        plain.chop(3);
    else if (plain.endsWith(u'…'))
        plain.chop(1);
    return plain.trimmed();
}

QString g_FieldMessage(const QString& fieldLabel, const QString& message)
{
    const auto dropColons = [](QString t) {
        t = t.trimmed();
        while (t.endsWith(u':') || t.endsWith(u'：'))
            t = t.chopped(1).trimmed();
        return t;
    };
    // A form's label may carry a mnemonic ("(&H)", "&Port"); a "(H)" that says hexadecimal stays.
    QString field = dropColons(fieldLabel);
    static const QRegularExpression mnemonic(QStringLiteral("\\s*[(（]&[A-Za-z0-9][)）]"));
    field.remove(mnemonic);
    // The control character stands in for "&&" while single marks are removed, then becomes the
    // one "&" that is shown.
    field.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
    // A colon may precede the mnemonic: "Port:(&P)" ends in a bracket at the first pass and in a
    // colon only now.
    field = dropColons(field);
    // Blanks that pad a Chinese label to the width of its neighbours ("站  号") are no part of its name.
    static const QRegularExpression padding(QStringLiteral("(?<=[^\\x{0}-\\x{7F}])\\s+(?=[^\\x{0}-\\x{7F}])"));
    field.remove(padding);
    if (field.isEmpty())
        return message;
    return field + (g_GetStringLanguage() == 2052 ? QStringLiteral("：") : QStringLiteral(": ")) + message;
}
