/*
 * Keeps a document's content as one raw block of bytes, shows the document's title centred in its
 * view, and registers both classes under their names.
 */
#include "config/ethercat/ethercatdocs.h"
#include "app/docclasses.h"
#include "platform/core/archive.h"
#include <QLabel>
#include <QVBoxLayout>

void CEtherCATDoc::Serialize(CArchive& ar)
{
    // No length goes with the bytes: loading takes all that is left in the archive.
    if (ar.IsStoring())
        ar.Write(m_data.constData(), m_data.size());
    else
        m_data = ar.ReadBytes(ar.BytesLeft());
}

CEtherCATView::CEtherCATView() : m_pLabel(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    m_pLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pLabel);
}

void CEtherCATView::OnInitialUpdate()
{
    if (CDocument* d = GetDocument())
        m_pLabel->setText(d->GetTitle());
}

void g_RegisterEtherCATClasses()
{
    g_RegisterClass<CEtherCATDoc>("CEtherCATDoc");
    g_RegisterClass<CEtherCATView>("CEtherCATView");
}
