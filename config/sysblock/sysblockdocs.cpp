#include "config/sysblock/sysblockdocs.h"

void g_RegisterSysBlockClasses()
{
    g_RegisterClass<CModListDoc>("CModListDoc");
    g_RegisterClass<CModListView>("CModListView");
}
