// The ladder view's print commands: the page set-up, the print dialog and the print preview of
// the environment's print layer, all drawing through CLDPrintLayout.
#include "app/project/projcenter.h"
#include "app/strovikapp.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldprint.h"
#include "editors/text/textprint.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/lvtlist.h"
#include "platform/core/strings.h"
#include "platform/widgets/printjob.h"
#include <QFileInfo>
#include <QPrinter>
#include <memory>

namespace {
// The pages of the view's program, laid out again for each page size.
class CPrintPages : public IPrintPages {
public:
    explicit CPrintPages(CLDView& view) : m_view(view) {}
    int Paginate(const QRect& page, double) override
    {
        m_layout.reset();
        CLDDoc* doc = m_view.GetLDDoc();
        if (!doc)
            return 0;
        m_view.EnsureGridGeometry();
        if (doc->GetEngine().GetLeftMargin() == 0)
            m_view.UpdateLeftMargin();
        QStringList header;
        CStrovikApp* app = AfxGetApp();
        tagFileProp record;
        const bool known = app && app->GetProjectFile(doc->GetFileID(), record);
        header << g_DialogText(QStringLiteral("工程名：")) + (app ? QFileInfo(app->GetProjectFileName()).fileName() : QString())
               << g_DialogText(QStringLiteral("程序名：")) + (known ? record.strName : doc->GetTitle())
               << g_DialogText(QStringLiteral("作者：")) + (known ? record.strAuthor : QString()) << QStringLiteral(" ");
        // The variables as the program's pane holds them, typed ones not yet saved included; a
        // table that did not read is printed as it is stored.
        CLVTList stored;
        const CLVTList* vars = doc->GetLVTList();
        if (!vars) {
            stored.SetPayload(doc->GetLDData()->m_lvtList);
            vars = &stored;
        }
        m_layout = std::make_unique<CLDPrintLayout>(doc->GetEngine(), m_view.GetDrawStyle(), page, header, CTextPrintLayout::LocalVarLines(*vars));
        m_layout->Paginate();
        return m_layout->GetPageCount();
    }
    void DrawPage(QPainter& dc, int page) const override
    {
        if (m_layout)
            m_layout->DrawPage(dc, page);
    }

private:
    CLDView& m_view;
    std::unique_ptr<CLDPrintLayout> m_layout;
};
}  // namespace

void CLDView::PrintLadder(QPrinter& printer)
{
    CPrintPages pages(*this);
    g_PrintPages(printer, pages);
}

void CLDView::OnFilePrint()
{
    CPrintPages pages(*this);
    g_RunPrintDialog(this, pages);
}

void CLDView::OnFilePrintPreview()
{
    CPrintPages pages(*this);
    g_RunPrintPreview(this, pages);
}

void CLDView::OnFilePrintSetup() { g_RunPageSetup(this); }

// The program's print commands, for the panes of its window (the local variable pane prints the
// program).
void CLDDoc::Print()
{
    if (CLDView* view = GetLDView())
        view->OnFilePrint();
}

void CLDDoc::PrintPreview()
{
    if (CLDView* view = GetLDView())
        view->OnFilePrintPreview();
}
