/*
 * Provides the fallback document and view classes and registers them under the names that have no
 * class yet.
 */
#include "app/docclasses.h"
#include "platform/core/archive.h"
#include <QLabel>
#include <QVBoxLayout>

// Loading takes all the bytes left in the archive, so storing gives back the same content.
void CRawFileDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar.Write(m_data.constData(), m_data.size());
    else
        m_data = ar.ReadBytes(ar.BytesLeft());
}

CTitleView::CTitleView() : m_pLabel(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    m_pLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pLabel);
}

void CTitleView::OnInitialUpdate()
{
    // The path is preferred; a document without one shows its title.
    if (CDocument* d = GetDocument())
        m_pLabel->setText(d->GetPathName().isEmpty() ? d->GetTitle() : d->GetPathName());
}

void g_RegisterPlaceholderClasses(const QStringList& classNames, bool isView)
{
    for (const QString& name : classNames) {
        // A class registered earlier keeps its name, so real classes must be registered before
        // this runs.
        if (CRuntimeClass::IsRegistered(name))
            continue;
        if (isView)
            CRuntimeClass::Register(name, [] { return static_cast<QObject*>(new CTitleView); });
        else
            CRuntimeClass::Register(name, [] { return static_cast<QObject*>(new CRawFileDoc); });
    }
}
