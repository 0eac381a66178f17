#include "config/canopen/sheetrules.h"
#include "config/canopen/canopenids.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"

long long canopenrules::TypedNumber(const QString& text)
{
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok);
    return ok ? v : -1;
}

void canopenrules::Warn(UINT id, const QStringList& args)
{
    AfxMessageBox(args.isEmpty() ? g_LoadString(id) : g_FormatString(id, args), MB_OK | MB_ICONWARNING, id);
}

bool canopenrules::TakeOverSync(int producer)
{
    return AfxMessageBox(g_FormatString(kIdsSwitchSync, {QString::number(producer)}), MB_OKCANCEL | MB_ICONQUESTION, kIdsSwitchSync) == IDOK;
}
