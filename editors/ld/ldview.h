#pragma once
// The views of the program documents. The ladder grid view, the IL editor and the data-block
// editor fill these in; until then they show the document's window without contents.
#include "platform/widgets/docview.h"

class CLDView : public CView {
    Q_OBJECT
public:
    CLDView() = default;
};

class CILView : public CView {
    Q_OBJECT
public:
    CILView() = default;
};

class CDBView : public CView {
    Q_OBJECT
public:
    CDBView() = default;
};
