/*
 * Finds help pages by keyword or by words in their text, over a folder of HTML files. Loading
 * reads the keyword table into memory and checks that the contents page exists; lookups then scan
 * that list in table order. A text search adds the pages whose title or body holds the word, and
 * page bodies are read from disk only when the first such search needs them. FindPage returns a
 * full path, while search hits keep paths relative to the folder.
 */
#include "help/helpbook.h"

#include "platform/core/fileio.h"

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

// The old table is emptied first, so a failed read leaves no keywords of an earlier folder behind.
// Success needs index.html as well as the table.
bool CHelpBook::Load(const QString& folder)
{
    m_folder = QDir::cleanPath(folder);
    m_keywords.clear();
    m_loaded = false;
    QByteArray bytes;
    // The table lists a few hundred keywords; anything far larger is not a help table.
    if (!g_ReadWholeFile(m_folder + QStringLiteral("/keywords.tsv"), bytes, 4 * 1024 * 1024))
        return false;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char('\t'));
        // Splitting a line always yields at least one field, so f[0] is valid before the size is
        // tested.
        const QString word = f[0].trimmed();
        if (f.size() < 2 || word.isEmpty())
            continue;
        // A page outside the folder is not taken: the table only names its own pages.
        const QString page = QDir::cleanPath(f[1]);
        // Cleaning beforehand makes the prefix test enough: "ins/../../x.html" has become
        // "../x.html" and is refused, while "ins/../a.html" has become "a.html" and is kept.
        if (page.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(page))
            continue;
        // value() gives an empty string for a missing column, so a line with two columns becomes a
        // listed keyword without a caption.
        m_keywords.push_back({word, page, f.value(2), f.value(3) == QLatin1String("1")});
    }
    m_loaded = QFileInfo(ContentsPage()).isFile();
    return m_loaded;
}

QString CHelpBook::ContentsPage() const
{
    return m_folder + QStringLiteral("/index.html");
}

QString CHelpBook::IndexPage() const
{
    return m_folder + QStringLiteral("/keywords.html");
}

QString CHelpBook::FindPage(const QString& keyword) const
{
    QString word = keyword.trimmed();
    // "MOV K1 D0" from an instruction list line, "MOV (16-bit move)" from the instruction pane.
    const qsizetype cut = word.indexOf(QRegularExpression(QStringLiteral("[\\s(]")));
    // A bracket in first place gives cut 0, and the word is then kept whole rather than cut to
    // nothing.
    if (cut > 0)
        word = word.left(cut);
    if (word.isEmpty())
        return {};
    // Aliases take part here, unlike in Match, and the first entry in table order wins when a
    // keyword occurs twice.
    for (const tagHelpKeyword& k : m_keywords)
        if (k.keyword.compare(word, Qt::CaseInsensitive) == 0)
            return m_folder + QLatin1Char('/') + k.page;
    return {};
}

// Returns positions in m_keywords, not copies, so they hold only until the next Load. An empty
// prefix matches every keyword that is not an alias.
QList<int> CHelpBook::Match(const QString& prefix) const
{
    QList<int> out;
    const QString p = prefix.trimmed();
    for (int i = 0; i < m_keywords.size(); ++i)
        if (!m_keywords[i].alias && m_keywords[i].keyword.startsWith(p, Qt::CaseInsensitive))
            out.push_back(i);
    return out;
}

const QList<CHelpBook::tagPageText>& CHelpBook::PageTexts() const
{
    if (m_pagesRead)
        return m_pages;
    // Set before reading, so a folder that yields no pages is not scanned again on the next
    // search.
    m_pagesRead = true;
    static const QRegularExpression title(QStringLiteral("<title>(.*?)</title>"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression head(QStringLiteral("<head>.*?</head>|<style>.*?</style>|<script>.*?</script>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const auto plain = [](QString t) {
        // Tags go before entities are decoded; otherwise the text "&lt;b&gt;" would turn into a
        // tag and vanish.
        t.replace(tag, QStringLiteral(" "));
        t.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
        t.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&nbsp;"), QLatin1String(" "));
        // Ampersands come last so that "&amp;lt;" ends as the literal "&lt;" and is not decoded
        // twice.
        t.replace(QLatin1String("&amp;"), QLatin1String("&"));
        return t.replace(blanks, QStringLiteral(" ")).trimmed();
    };
    const QDir folder(m_folder);
    QDirIterator it(m_folder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext() && files.size() < nMaxPages)
        files << folder.relativeFilePath(it.next());
    // Topics first, then the instruction and dialog pages, each in name order.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        // A path without a slash is a topic at the top level, so "z.html" sorts before
        // "ins/LD.html". Search keeps this order within its title hits and its text hits.
        const bool topA = !a.contains(u'/'), topB = !b.contains(u'/');
        return topA != topB ? topA : a < b;
    });
    for (const QString& file : files) {
        // The contents and the index list every topic: they are not topics of a word.
        if (file == QLatin1String("index.html") || file == QLatin1String("keywords.html"))
            continue;
        QByteArray bytes;
        if (!g_ReadWholeFile(m_folder + u'/' + file, bytes, nMaxPageBytes))
            continue;
        const QString html = QString::fromUtf8(bytes);
        const QRegularExpressionMatch t = title.match(html);
        // The title is matched in the untouched html, since removing the head from the body takes
        // the title element with it.
        QString body = html;
        body.replace(head, QStringLiteral(" "));
        m_pages.push_back({file, t.hasMatch() ? plain(t.captured(1)) : file, plain(body)});
    }
    return m_pages;
}

QList<CHelpBook::tagHit> CHelpBook::Search(const QString& word) const
{
    QList<tagHit> hits;
    QStringList listed;
    for (int i : Match(word)) {
        hits.push_back({i, m_keywords[i].page, {}});
        listed << QDir::cleanPath(m_keywords[i].page);
    }
    const QString w = word.trimmed();
    // Returning here keeps an empty word from reading the pages at all; it would otherwise match
    // every one of them.
    if (w.isEmpty())
        return hits;
    QList<tagHit> inText;
    for (const tagPageText& p : PageTexts()) {
        if (listed.contains(p.page))
            continue;
        if (p.title.contains(w, Qt::CaseInsensitive))
            hits.push_back({-1, p.page, p.title});
        else if (p.text.contains(w, Qt::CaseInsensitive))
            inText.push_back({-1, p.page, p.title});
    }
    return hits + inText;
}

QString g_HelpFolder(const QString& programFolder, bool chinese)
{
    return programFolder + (chinese ? QStringLiteral("/help/2052") : QStringLiteral("/help/1033"));
}
