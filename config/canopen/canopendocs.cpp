/*
 * Carries a file through the program as raw bytes, without parsing them, and shows only the
 * document's title, centred in the view. Both classes must be registered before a template can
 * create them by name.
 */
#include "config/canopen/canopendocs.h"
#include "app/docclasses.h"
#include "platform/core/archive.h"
#include <QLabel>
#include <QVBoxLayout>

void CCanopenDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar.Write(m_data.constData(), m_data.size());
    else
        m_data = ar.ReadBytes(ar.BytesLeft());
}

CCanopenView::CCanopenView() : m_pLabel(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    m_pLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pLabel);
}

void CCanopenView::OnInitialUpdate()
{
    if (CDocument* d = GetDocument())
        m_pLabel->setText(d->GetTitle());
}

void g_RegisterCANopenClasses()
{
    g_RegisterClass<CCanopenDoc>("CCanopenDoc");
    g_RegisterClass<CCanopenView>("CCanopenView");
}
