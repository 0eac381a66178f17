// The table of dialog and layout texts: every text the code wraps in g_DialogText has an English
// line, the lines are well formed, and a translation keeps the placeholders of its source.
#include "platform/core/strings.h"
#include "resources/quillet_strings.h"
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QResource>
#include <QStringList>
#include <gtest/gtest.h>
#include <algorithm>
#include "platform/testing/testpaths.h"

namespace {

struct DialogTable {
    bool read = false;
    QList<QPair<QString, QString>> entries;  // unescaped source and translation, in file order
    QStringList malformed;
    QStringList duplicates;
    QStringList untranslated;
};

DialogTable LoadDialogTable()
{
    DialogTable t;
    QFile f(g_SourcePath(QStringLiteral("resources/strings/quillet/1033.dialogs.tsv")));
    if (!f.open(QIODevice::ReadOnly))
        return t;
    t.read = true;
    const QString all = QString::fromUtf8(f.readAll());
    // A backslash that starts no escape is read literally: a sign of an unescaped copy.
    static const QRegularExpression strayBackslash(QStringLiteral("(?<!\\\\)(?:\\\\\\\\)*\\\\(?![ntr\\\\])"));
    QHash<QString, int> seen;
    for (QString line : all.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList parts = line.split(u'\t');
        if (parts.size() != 2 || parts[0].isEmpty() || strayBackslash.match(line).hasMatch()) {
            t.malformed << line;
            continue;
        }
        const QString source = CStringTable::Unescape(parts[0]);
        const QString translation = CStringTable::Unescape(parts[1]);
        if (translation.trimmed().isEmpty())
            t.untranslated << source;
        if (seen.contains(source))
            t.duplicates << source;
        seen.insert(source, 1);
        t.entries.append({source, translation});
    }
    return t;
}

// The text of a C++ narrow string literal body (the escapes the sources use).
QString FromCppLiteral(QStringView body)
{
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c != u'\\' || i + 1 >= body.size()) {
            out += c;
            continue;
        }
        const QChar n = body[++i];
        switch (n.unicode()) {
        case u'n': out += u'\n'; break;
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        default: out += n; break;  // \\, \", \'
        }
    }
    return out;
}

struct WrappedText {
    QString text;
    QString where;  // file:line
};

// Every g_DialogText(QStringLiteral("...")) of the program's sources (tests excluded: they may
// ask for texts without a translation on purpose). Adjacent literals are joined as C++ does.
QList<WrappedText> ScanWrappedTexts(int& filesScanned)
{
    static const QRegularExpression call(
        QStringLiteral("g_DialogText\\(\\s*QStringLiteral\\(\\s*((?:\"(?:[^\"\\\\\\n]|\\\\.)*\"\\s*)+)\\)\\s*\\)"));
    static const QRegularExpression piece(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    QList<WrappedText> out;
    filesScanned = 0;
    for (const char* folder : {"app", "mainframe", "editors", "tables", "config", "extlib", "platform"}) {
        QDirIterator it(g_SourcePath(QLatin1String(folder)), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QLatin1String("/tests/")))
                continue;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            ++filesScanned;
            const QString code = QString::fromUtf8(f.readAll());
            auto calls = call.globalMatch(code);
            while (calls.hasNext()) {
                const auto m = calls.next();
                QString text;
                auto pieces = piece.globalMatch(m.capturedView(1));
                while (pieces.hasNext())
                    text += FromCppLiteral(pieces.next().capturedView(1));
                const int line = int(QStringView(code).left(m.capturedStart()).count(u'\n')) + 1;
                out.append({text, path.mid(g_SourceRoot().size() + 1) + u':' + QString::number(line)});
            }
        }
    }
    return out;
}

// Qt's numbered markers, as a sorted list (a translation may reorder them), and the printf
// conversions in order ("%%" is a literal percent).
QStringList NumberedMarkers(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("%[1-9]"));
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();)
        out << it.next().captured(0);
    std::sort(out.begin(), out.end());
    return out;
}

QStringList PrintfConversions(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("%(%|[-+ 0#]*\\d*(?:\\.\\d+)?(?:l|ll|h)?[sdiuxXcf])"));
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1) != QLatin1String("%"))
            out << m.captured(0);
    }
    return out;
}

TEST(DialogTexts, TableParsesWithOneTranslationPerSource)
{
    const DialogTable t = LoadDialogTable();
    ASSERT_TRUE(t.read);
    ASSERT_FALSE(t.entries.isEmpty());
    EXPECT_TRUE(t.malformed.isEmpty()) << t.malformed.join(u'\n').toStdString();
    EXPECT_TRUE(t.duplicates.isEmpty()) << "repeated: " << t.duplicates.join(u'\n').toStdString();
    EXPECT_TRUE(t.untranslated.isEmpty()) << "no translation: " << t.untranslated.join(u'\n').toStdString();
}

TEST(DialogTexts, EveryWrappedTextOfTheSourcesHasATranslation)
{
    const DialogTable t = LoadDialogTable();
    ASSERT_TRUE(t.read);
    QHash<QString, QString> table;
    for (const auto& e : t.entries)
        table.insert(e.first, e.second);
    int files = 0;
    const QList<WrappedText> wrapped = ScanWrappedTexts(files);
    // Guards against a wrong source root, which would make the check pass on nothing.
    ASSERT_GT(files, 0) << g_SourceRoot().toStdString();
    ASSERT_FALSE(wrapped.isEmpty());
    QStringList missing;
    for (const WrappedText& w : wrapped)
        if (!table.contains(w.text))
            missing << w.where + QStringLiteral(": ") + CStringTable::Escape(w.text);
    EXPECT_TRUE(missing.isEmpty()) << "not in 1033.dialogs.tsv:\n" << missing.join(u'\n').toStdString();
}

TEST(DialogTexts, TranslationsKeepPlaceholdersAndAccelerators)
{
    const DialogTable t = LoadDialogTable();
    ASSERT_TRUE(t.read);
    static const QRegularExpression accel(QStringLiteral("&[^&\\s]"));
    for (const auto& [source, english] : t.entries) {
        EXPECT_EQ(NumberedMarkers(source).join(u' ').toStdString(), NumberedMarkers(english).join(u' ').toStdString())
            << source.toStdString() << " / " << english.toStdString();
        EXPECT_EQ(PrintfConversions(source).join(u' ').toStdString(), PrintfConversions(english).join(u' ').toStdString())
            << source.toStdString() << " / " << english.toStdString();
        EXPECT_EQ(accel.match(source).hasMatch(), accel.match(english).hasMatch()) << "accelerator: " << english.toStdString();
        EXPECT_EQ(source.count(u'\n'), english.count(u'\n')) << "line breaks: " << english.toStdString();
    }
}

TEST(DialogTexts, ScannerReadsTheFormsTheSourcesUse)
{
    // FromCppLiteral is what makes a source text comparable with a table line.
    EXPECT_EQ(FromCppLiteral(u"a\\nb\\t\\\\c\\\"d"), QStringLiteral("a\nb\t\\c\"d"));
    EXPECT_EQ(NumberedMarkers(QStringLiteral("%1 %2 版本 %3年%4月")), NumberedMarkers(QStringLiteral("%1 %2 Version %4/%3")));
    EXPECT_NE(NumberedMarkers(QStringLiteral("%1 %2")), NumberedMarkers(QStringLiteral("%1")));
    EXPECT_EQ(PrintfConversions(QStringLiteral("100%% of %s, %d")), (QStringList{"%s", "%d"}));
}

TEST(DialogTexts, BundledTableTranslatesEveryLineAtRunTime)
{
    // The runtime reader and the table's own lines must agree: a line the reader would skip or
    // split differently would leave its dialog in Chinese.
    quillet_InitStringResources();
    const QString bundle = g_TestBinPath(QStringLiteral("languages.rcc"));
    ASSERT_TRUE(QFile::exists(bundle)) << bundle.toStdString();
    ASSERT_TRUE(QResource::registerResource(bundle));
    const DialogTable t = LoadDialogTable();
    g_SetStringLanguage(QStringLiteral("quillet"), 1033);
    for (const auto& [source, english] : t.entries)
        EXPECT_EQ(g_DialogText(source), english) << source.toStdString();
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
    for (const auto& [source, english] : t.entries)
        EXPECT_EQ(g_DialogText(source), source);
    EXPECT_TRUE(QResource::unregisterResource(bundle));
}

} // namespace
