#include "editors/ld/ldregister.h"
#include "app/docclasses.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldview.h"
#include "editors/ld/dbview.h"
#include "editors/ld/ilview.h"
#include "editors/ld/textdoc.h"

void g_RegisterLDEditorClasses()
{
    g_RegisterClass<CLDDoc>("CLDDoc");
    g_RegisterClass<CLDView>("CLDView");
    g_RegisterClass<CILDoc>("CILDoc");
    g_RegisterClass<CILView>("CILView");
    g_RegisterClass<CDBDoc>("CDBDoc");
    g_RegisterClass<CDBView>("CDBView");
}
