#include "app/project/naming.h"
#include "extlib/gorlen/datafile.h"
#include "platform/core/strings.h"
#include <QTextBoundaryFinder>
#include <algorithm>

QStringList g_UserCharacters(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    for (qsizetype to = finder.toNextBoundary(); to > 0; to = finder.toNextBoundary()) {
        out << text.mid(from, to - from);
        from = to;
    }
    return out;
}

int g_UserLength(const QString& text)
{
    int n = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        ++n;
    return n;
}

QString g_ShowCharacter(const QString& character)
{
    // A character is seen by what it starts with (the marks and joiners after it go with it).
    const QList<uint> codes = character.toUcs4();
    if (!codes.isEmpty() && QChar::isPrint(codes.front()) && !QChar::isSpace(codes.front()))
        return g_DialogText(QStringLiteral("“%1”")).arg(character);
    QStringList shown;
    for (uint c : codes)
        shown << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    return shown.join(u' ');
}

namespace {
// The one rule of a program name, per stored character (as g_fIsValidSBRName reads it).
bool IsNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}
bool IsNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
constexpr int kMaxStoredName = 64;
}  // namespace

QString g_ProgramNameFault(const QString& name)
{
    if (name.isEmpty() || g_fIsValidSBRName(name))
        return {};
    QStringList faults;
    // Each character the user sees is named once, however often it stands in the name.
    QStringList bad;
    const QStringList characters = g_UserCharacters(name);
    for (const QString& ch : characters) {
        const bool ok = std::all_of(ch.begin(), ch.end(), IsNameCharacter);
        const QString shown = g_ShowCharacter(ch);
        if (!ok && !bad.contains(shown))
            bad << shown;
    }
    if (!bad.isEmpty())
        faults << g_DialogText(QStringLiteral("%1不是字母、数字或下划线。")).arg(bad.join(u' '));
    const QString first = characters.value(0);
    if (!first.isEmpty() && !IsNameStart(first.front()) && std::all_of(first.begin(), first.end(), IsNameCharacter))
        faults << g_DialogText(QStringLiteral("名称以%1开头。")).arg(g_ShowCharacter(first));
    if (faults.isEmpty() && name.size() > kMaxStoredName)
        faults << g_DialogText(QStringLiteral("名称超过%1个字符。")).arg(kMaxStoredName);
    faults << g_DialogText(QStringLiteral("程序名称以字母或下划线开头，只含字母、数字和下划线。"));
    return faults.join(u'\n');
}
