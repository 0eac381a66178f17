#pragma once
// Document and view classes of this module, registered by name for the document templates.
#include "app/mdidocbase.h"

class QLabel;

class CCanopenDoc : public CMDIDocBase {
    Q_OBJECT
public:
    void Serialize(CArchive& ar) override;
    QByteArray m_data;  // the file as read, written back unchanged
};

class CCanopenView : public CView {
    Q_OBJECT
public:
    CCanopenView();
    void OnInitialUpdate() override;

private:
    QLabel* m_pLabel;
};

void g_RegisterCANopenClasses();
