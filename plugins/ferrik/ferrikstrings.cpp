// The guide's texts come from its own tables, never from the environment's, so that one
// number means the same in every program that loads the guide.
#include "plugins/ferrik/ferrikstrings.h"
#include "platform/core/strings.h"
#include <QFile>

namespace {
struct tagFerrikTables {
    CStringTable table;
    int language = 0;
};
tagFerrikTables& FerrikTables()
{
    static tagFerrikTables tables;
    return tables;
}
}  // namespace

namespace ferrik {
void SetLanguage(int language)
{
    if (language != 1033 && language != 1049)
        language = 2052;
    tagFerrikTables& t = FerrikTables();
    if (t.language == language && t.table.Count() > 0)
        return;
    t.table = CStringTable();
    t.table.Load(QStringLiteral(":/ferrik/%1/strings.tsv").arg(language));
    t.language = language;
}

int Language()
{
    return FerrikTables().language;
}

QString Text(unsigned id)
{
    if (FerrikTables().table.Count() == 0)
        SetLanguage(2052);
    return FerrikTables().table.Get(id);
}

QString Format(unsigned id, const QStringList& args)
{
    return g_FormatText(Text(id), args);
}
}  // namespace ferrik
