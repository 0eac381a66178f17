#include "tables/tabledocs.h"

void g_RegisterTableClasses()
{
    g_RegisterClass<CCrossRefTblDoc>("CCrossRefTblDoc");
    g_RegisterClass<CCrossRefTblView>("CCrossRefTblView");
    g_RegisterClass<CCRTUsageDoc>("CCRTUsageDoc");
    g_RegisterClass<CCRTUsageView>("CCRTUsageView");
    g_RegisterClass<CGVTDoc>("CGVTDoc");
    g_RegisterClass<CGVTView>("CGVTView");
    g_RegisterClass<CElemMonDoc>("CElemMonDoc");
    g_RegisterClass<CElemMonView>("CElemMonView");
    g_RegisterClass<CElemGraphicMonDoc>("CElemGraphicMonDoc");
    g_RegisterClass<CElemGraphicMonView>("CElemGraphicMonView");
}
