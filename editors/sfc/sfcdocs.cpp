/*
 * Enters the chart's document and view classes in the registry by name.
 */
#include "editors/sfc/sfcdocs.h"

void g_RegisterSFCEditorClasses()
{
    g_RegisterClass<CSFCDoc>("CSFCDoc");
    g_RegisterClass<CSFCView>("CSFCView");
}
