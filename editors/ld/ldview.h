#pragma once
// The view of the ladder documents. The ladder grid view fills it in; until then it shows the
// document's window without contents. (The IL and data-block editors: ilview.h, dbview.h.)
#include "platform/widgets/docview.h"

class CLDView : public CView {
    Q_OBJECT
public:
    CLDView() = default;
};
