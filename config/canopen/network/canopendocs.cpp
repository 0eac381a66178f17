#include "config/canopen/network/canopendocs.h"

void g_RegisterCANopenClasses()
{
    g_RegisterClass<CCanopenDoc>("CCanopenDoc");
    g_RegisterClass<CCanopenView>("CCanopenView");
}
