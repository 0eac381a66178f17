/*
 * Looks up texts in a table per language, loaded from the embedded resource on first use and then
 * kept.
 */
#include "controls/lusk/luskstrings.h"
#include "platform/core/strings.h"
#include <QFile>
#include <QMutex>
#include <map>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitLuskResource()
{
    Q_INIT_RESOURCE(lusk);
}

int g_LuskLanguage()
{
    return g_GetStringLanguage() == 2052 ? 2052 : 1033;
}

QString g_LuskString(UINT id)
{
    static QMutex mutex;
    static std::map<int, CStringTable> tables;
    // A static initializer runs once even with several threads, and before the first Load needs
    // the resource.
    static const bool once = (InitLuskResource(), true);
    (void)once;
    const int language = g_LuskLanguage();
    QMutexLocker lock(&mutex);
    auto it = tables.find(language);
    if (it == tables.end()) {
        it = tables.emplace(language, CStringTable()).first;
        it->second.Load(QStringLiteral(":/lang/%1/lusk/strings.tsv").arg(language));
    }
    return it->second.Get(id);
}
