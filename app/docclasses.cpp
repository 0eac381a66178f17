#include "app/docclasses.h"
#include "app/mdidocbase.h"
#include <QLabel>
#include <QVBoxLayout>

namespace {
// A document whose editor is not part of this build: it opens and shows its file name.
class CPlaceholderDoc : public CMDIDocBase {
public:
    void Serialize(CArchive&) override {}
};

class CPlaceholderView : public CView {
public:
    CPlaceholderView()
    {
        auto* layout = new QVBoxLayout(this);
        m_label = new QLabel(this);
        m_label->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_label);
    }
    void OnInitialUpdate() override
    {
        if (CDocument* d = GetDocument())
            m_label->setText(d->GetPathName().isEmpty() ? d->GetTitle() : d->GetPathName());
    }

private:
    QLabel* m_label;
};
}

void g_RegisterPlaceholderClasses(const QStringList& classNames, bool isView)
{
    for (const QString& name : classNames) {
        if (CRuntimeClass::IsRegistered(name))
            continue;
        if (isView)
            CRuntimeClass::Register(name, [] { return static_cast<QObject*>(new CPlaceholderView); });
        else
            CRuntimeClass::Register(name, [] { return static_cast<QObject*>(new CPlaceholderDoc); });
    }
}
