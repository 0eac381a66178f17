#include "config/sysblock/sysblockdocs.h"
#include "app/docclasses.h"
#include "platform/core/archive.h"
#include <QLabel>
#include <QVBoxLayout>

void CModListDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar.Write(m_data.constData(), m_data.size());
    else
        m_data = ar.ReadBytes(ar.BytesLeft());
}

CModListView::CModListView() : m_pLabel(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    m_pLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pLabel);
}

void CModListView::OnInitialUpdate()
{
    if (CDocument* d = GetDocument())
        m_pLabel->setText(d->GetTitle());
}

void g_RegisterSysBlockClasses()
{
    g_RegisterClass<CModListDoc>("CModListDoc");
    g_RegisterClass<CModListView>("CModListView");
}
