#pragma once
// Document and view classes of this module, registered by name for the document templates.
#include "app/docclasses.h"

class CEtherCATDoc : public CRawFileDoc {
    Q_OBJECT
};

class CEtherCATView : public CTitleView {
    Q_OBJECT
};

void g_RegisterEtherCATClasses();
