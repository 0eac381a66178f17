#pragma once
// Document and view classes of this module, registered by name for the document templates.
#include "app/docclasses.h"

class CModListDoc : public CRawFileDoc {
    Q_OBJECT
};

class CModListView : public CTitleView {
    Q_OBJECT
};

void g_RegisterSysBlockClasses();
