#include "resources/quillet_strings.h"
#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitQuilletStringsResource()
{
    Q_INIT_RESOURCE(quillet_strings);
}

void quillet_InitStringResources()
{
    static const bool once = (InitQuilletStringsResource(), true);
    (void)once;
}
