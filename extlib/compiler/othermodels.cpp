/*
 * Answers whether a word is an instruction of some installed model other than the given one. The
 * first call fills a table of instruction words per model, under the mutex that also guards each
 * search, and later calls search that table. A change of configuration folder makes it load again.
 */
#include "extlib/compiler/othermodels.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/paths.h"
#include <QHash>
#include <QMutex>
#include <QSet>

namespace {
struct tagModelWords {
    QString folder;                      // the configuration folder they were read from
    QHash<QString, QSet<QString>> words;  // model name → its instruction words, upper case
};
}  // namespace

bool g_IsInstructionOfAnotherModel(const QString& word, const QString& model)
{
    static QMutex mutex;
    static tagModelWords known;
    const QMutexLocker lock(&mutex);
    const QString folder = g_fGetConfigPath();
    // An empty table is not taken as an answer: if the folder or its libraries gave nothing, the
    // next call tries again.
    if (known.folder != folder || known.words.isEmpty()) {
        known = tagModelWords{folder, {}};
        IQueryerCreater creater;
        QList<tagGcmLib> libraries;
        if (!folder.isEmpty() && creater.SupportedQuery(folder, libraries, 2))
            for (const tagGcmLib& library : libraries) {
                IHardwareQueryer* hardware = nullptr;
                IInstructionQueryer* instructions = nullptr;
                if (!creater.CreateGCMQueryer(library.strPath, hardware, instructions))
                    continue;
                QStringList all;
                instructions->GetAllILOperand(all);
                // Libraries whose names differ only in case share one set.
                QSet<QString>& set = known.words[library.strName.toUpper()];
                for (const QString& w : all)
                    set.insert(w.toUpper());
                instructions->Release();
                hardware->Release();
            }
    }
    const QString upper = word.toUpper(), own = model.toUpper();
    for (auto it = known.words.cbegin(); it != known.words.cend(); ++it)
        if (it.key() != own && it.value().contains(upper))
            return true;
    return false;
}
