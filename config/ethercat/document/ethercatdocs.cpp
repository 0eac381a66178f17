#include "config/ethercat/document/ethercatdocs.h"

void g_RegisterEtherCATClasses()
{
    g_RegisterClass<CEtherCATDoc>("CEtherCATDoc");
    g_RegisterClass<CEtherCATView>("CEtherCATView");
}
