#include "tables/tabledocs.h"
#include "app/docclasses.h"
#include "platform/core/archive.h"
#include <QLabel>
#include <QVBoxLayout>

void CCrossRefTblDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar.Write(m_data.constData(), m_data.size());
    else
        m_data = ar.ReadBytes(ar.BytesLeft());
}

CCrossRefTblView::CCrossRefTblView() : m_pLabel(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    m_pLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pLabel);
}

void CCrossRefTblView::OnInitialUpdate()
{
    if (CDocument* d = GetDocument())
        m_pLabel->setText(d->GetTitle());
}

void CCRTUsageDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar.Write(m_data.constData(), m_data.size());
    else
        m_data = ar.ReadBytes(ar.BytesLeft());
}

CCRTUsageView::CCRTUsageView() : m_pLabel(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    m_pLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pLabel);
}

void CCRTUsageView::OnInitialUpdate()
{
    if (CDocument* d = GetDocument())
        m_pLabel->setText(d->GetTitle());
}

void CGVTDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar.Write(m_data.constData(), m_data.size());
    else
        m_data = ar.ReadBytes(ar.BytesLeft());
}

CGVTView::CGVTView() : m_pLabel(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    m_pLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pLabel);
}

void CGVTView::OnInitialUpdate()
{
    if (CDocument* d = GetDocument())
        m_pLabel->setText(d->GetTitle());
}

void CElemMonDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar.Write(m_data.constData(), m_data.size());
    else
        m_data = ar.ReadBytes(ar.BytesLeft());
}

CElemMonView::CElemMonView() : m_pLabel(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    m_pLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pLabel);
}

void CElemMonView::OnInitialUpdate()
{
    if (CDocument* d = GetDocument())
        m_pLabel->setText(d->GetTitle());
}

void CElemGraphicMonDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar.Write(m_data.constData(), m_data.size());
    else
        m_data = ar.ReadBytes(ar.BytesLeft());
}

CElemGraphicMonView::CElemGraphicMonView() : m_pLabel(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    m_pLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pLabel);
}

void CElemGraphicMonView::OnInitialUpdate()
{
    if (CDocument* d = GetDocument())
        m_pLabel->setText(d->GetTitle());
}

void g_RegisterTableClasses()
{
    g_RegisterClass<CCrossRefTblDoc>("CCrossRefTblDoc");
    g_RegisterClass<CCrossRefTblView>("CCrossRefTblView");
    g_RegisterClass<CCRTUsageDoc>("CCRTUsageDoc");
    g_RegisterClass<CCRTUsageView>("CCRTUsageView");
    g_RegisterClass<CGVTDoc>("CGVTDoc");
    g_RegisterClass<CGVTView>("CGVTView");
    g_RegisterClass<CElemMonDoc>("CElemMonDoc");
    g_RegisterClass<CElemMonView>("CElemMonView");
    g_RegisterClass<CElemGraphicMonDoc>("CElemGraphicMonDoc");
    g_RegisterClass<CElemGraphicMonView>("CElemGraphicMonView");
}
