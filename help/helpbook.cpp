#include "help/helpbook.h"

#include "platform/core/fileio.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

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
        const QString word = f[0].trimmed();
        if (f.size() < 2 || word.isEmpty())
            continue;
        // A page outside the folder is not taken: the table only names its own pages.
        const QString page = QDir::cleanPath(f[1]);
        if (page.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(page))
            continue;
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
    if (cut > 0)
        word = word.left(cut);
    if (word.isEmpty())
        return {};
    for (const tagHelpKeyword& k : m_keywords)
        if (k.keyword.compare(word, Qt::CaseInsensitive) == 0)
            return m_folder + QLatin1Char('/') + k.page;
    return {};
}

QList<int> CHelpBook::Match(const QString& prefix) const
{
    QList<int> out;
    const QString p = prefix.trimmed();
    for (int i = 0; i < m_keywords.size(); ++i)
        if (!m_keywords[i].alias && m_keywords[i].keyword.startsWith(p, Qt::CaseInsensitive))
            out.push_back(i);
    return out;
}

QList<int> CHelpBook::MatchNearest(const QString& word) const
{
    QString p = word.trimmed();
    QList<int> rows = Match(p);
    while (rows.isEmpty() && !p.isEmpty()) {
        p.chop(1);
        rows = Match(p);
    }
    return rows;
}

QString g_HelpFolder(const QString& programFolder, bool chinese)
{
    return programFolder + (chinese ? QStringLiteral("/help/2052") : QStringLiteral("/help/1033"));
}
