#pragma once
// Document and view classes of this module, registered by name for the document templates.
#include "app/docclasses.h"

class CCrossRefTblDoc : public CRawFileDoc {
    Q_OBJECT
};

class CCrossRefTblView : public CTitleView {
    Q_OBJECT
};

class CCRTUsageDoc : public CRawFileDoc {
    Q_OBJECT
};

class CCRTUsageView : public CTitleView {
    Q_OBJECT
};

class CGVTDoc : public CRawFileDoc {
    Q_OBJECT
};

class CGVTView : public CTitleView {
    Q_OBJECT
};

class CElemMonDoc : public CRawFileDoc {
    Q_OBJECT
};

class CElemMonView : public CTitleView {
    Q_OBJECT
};

class CElemGraphicMonDoc : public CRawFileDoc {
    Q_OBJECT
};

class CElemGraphicMonView : public CTitleView {
    Q_OBJECT
};

void g_RegisterTableClasses();
