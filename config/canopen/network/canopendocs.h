#pragma once
// Document and view classes of this module, registered by name for the document templates.
#include "app/docclasses.h"

class CCanopenDoc : public CRawFileDoc {
    Q_OBJECT
};

class CCanopenView : public CTitleView {
    Q_OBJECT
};

void g_RegisterCANopenClasses();
