/*
 * Looks up texts by number in a table for each language, loaded from the Qt resources on first use
 * and then kept.
 */
#include "plugins/qel/core/qelstrings.h"

#include "platform/core/strings.h"
#include <QMutex>
#include <map>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitQelResource()
{
    Q_INIT_RESOURCE(qel);
}

namespace qel {

int g_QelLanguage()
{
    return g_GetStringLanguage() == 2052 ? 2052 : 1033;
}

QString g_QelString(UINT id)
{
    static QMutex mutex;
    static std::map<int, CStringTable> tables;
    // Registers the resources once, before any table loads. The mutex below guards the shared map
    // and its tables.
    static const bool once = (InitQelResource(), true);
    (void)once;
    const int language = g_QelLanguage();
    QMutexLocker lock(&mutex);
    auto it = tables.find(language);
    if (it == tables.end()) {
        it = tables.emplace(language, CStringTable()).first;
        it->second.Load(QStringLiteral(":/lang/%1/qel/strings.tsv").arg(language));
    }
    return it->second.Get(id);
}

}  // namespace qel
