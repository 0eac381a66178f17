// The one lookup of message ids (CErrorCenter::GetMessageW): every id the code hands to it, read
// from the sources, gives a sentence in both languages and never the bare id. The ids: every
// catalogue code written in the code ("E1124"), and the string-table ids the checks of the
// compiler and the data library hand back as verdicts (62785).
#include "extlib/gorlen/errorcenter.h"
#include "platform/core/strings.h"
#include "platform/testing/testpaths.h"
#include "resources/quillet_strings.h"
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QResource>
#include <QSet>
#include <gtest/gtest.h>

namespace {
// The ids in the sources of the folders (tests left out) that match the pattern's first group.
QSet<QString> IdsInSources(const QStringList& folders, const QRegularExpression& pattern)
{
    QSet<QString> ids;
    for (const QString& folder : folders) {
        QDirIterator it(g_SourcePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QLatin1String("/tests/")) || path.contains(QLatin1String("/fuzz/")))
                continue;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (auto m = pattern.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();)
                ids.insert(m.next().captured(1));
        }
    }
    return ids;
}
}  // namespace

TEST(MessageLookup, EveryIdTheCodeHandsOverReadsAsASentenceInBothLanguages)
{
    static const QStringList everyModule{"platform", "extlib", "app", "mainframe", "editors", "tables", "config", "plugins", "tools", "quillet"};
    QSet<QString> ids = IdsInSources(everyModule, QRegularExpression(QStringLiteral("\"([EW]\\d{4})\"")));
    const int codes = int(ids.size());
    // Numbers in the string tables' range, not a constant's value (an iteration count).
    ids += IdsInSources({"extlib/compiler", "extlib/gorlen"}, QRegularExpression(QStringLiteral("(?<!= )\\b(6[0-4]\\d{3})\\b")));
    // Guards against a wrong source root, which would pass on nothing.
    ASSERT_GT(codes, 40);
    ASSERT_GT(int(ids.size()), codes);
    quillet_InitStringResources();
    ASSERT_TRUE(QResource::registerResource(g_TestBinPath(QStringLiteral("languages.rcc"))));
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    for (const int language : {2052, 1033}) {
        g_SetStringLanguage(QStringLiteral("quillet"), language);
        for (const QString& id : ids) {
            SCOPED_TRACE(QStringLiteral("%1 in %2").arg(id).arg(language).toStdString());
            const QString text = CErrorCenter::GetMessageW(id, {QStringLiteral("X0"), QStringLiteral("2")});
            EXPECT_FALSE(text.trimmed().isEmpty());
            EXPECT_FALSE(text.startsWith(id)) << text.toStdString();
            if (language == 1033) {
                EXPECT_FALSE(han.match(text).hasMatch()) << text.toStdString();
            }
        }
    }
    g_SetStringLanguage(QStringLiteral("quillet"), 2052);
}
