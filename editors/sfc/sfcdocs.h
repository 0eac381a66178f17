#pragma once
// Document and view classes of this module, registered by name for the document templates.
#include "app/docclasses.h"
#include "editors/sfc/sfcdoc.h"
#include "editors/sfc/sfcview.h"

void g_RegisterSFCEditorClasses();
