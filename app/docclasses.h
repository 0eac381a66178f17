#pragma once
// Registration of the document and view classes that the templates create by name. Modules call
// g_RegisterDocViewClass for their classes; any class a template names and no module has
// registered gets a plain placeholder, so that every file type still opens into a window.
#include "app/mdidocbase.h"
#include "platform/widgets/docview.h"

class QLabel;

template <typename T> void g_RegisterClass(const char* name)
{
    CRuntimeClass::Register(QString::fromLatin1(name), [] { return static_cast<QObject*>(new T); });
}

// A document whose editor comes later: it keeps its file's bytes and writes them back unchanged.
class CRawFileDoc : public CMDIDocBase {
    Q_OBJECT
public:
    void Serialize(CArchive& ar) override;
    QByteArray m_data;
};

// A view that shows its document's title until the real editor replaces it.
class CTitleView : public CView {
    Q_OBJECT
public:
    CTitleView();
    void OnInitialUpdate() override;

private:
    QLabel* m_pLabel;
};

// Registers placeholder classes for every template class not registered yet.
void g_RegisterPlaceholderClasses(const QStringList& classNames, bool isView);
