#include "editors/sfc/sfcdocs.h"
#include "app/docclasses.h"
#include "platform/core/archive.h"
#include <QLabel>
#include <QVBoxLayout>

void CSFCDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar.Write(m_data.constData(), m_data.size());
    else
        m_data = ar.ReadBytes(ar.BytesLeft());
}

CSFCView::CSFCView() : m_pLabel(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    m_pLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pLabel);
}

void CSFCView::OnInitialUpdate()
{
    if (CDocument* d = GetDocument())
        m_pLabel->setText(d->GetTitle());
}

void g_RegisterSFCEditorClasses()
{
    g_RegisterClass<CSFCDoc>("CSFCDoc");
    g_RegisterClass<CSFCView>("CSFCView");
}
