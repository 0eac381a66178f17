// The ladder view's print commands: the page set-up, the print dialog and the print preview,
// all drawing through CLDPrintLayout.
#include "app/projcenter.h"
#include "app/strovikapp.h"
#include "editors/ld/lddoc.h"
#include "editors/ld/ldprint.h"
#include "editors/ld/ldview.h"
#include "extlib/gorlen/lvtlist.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {
// The page set-up is kept for the session and shared by every ladder window.
QPrinter& SharedPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}
}  // namespace

void CLDView::PrintLadder(QPrinter& printer)
{
    CLDDoc* doc = GetLDDoc();
    if (!doc)
        return;
    EnsureGridGeometry();
    if (doc->GetEngine().GetLeftMargin() == 0)
        UpdateLeftMargin();
    const double scale = printer.resolution() / 100.0;
    const QRectF paint = printer.pageLayout().paintRectPixels(printer.resolution());
    // 200 printer pixels stay free above and below the page's text, as on every printed page.
    const int margin = int(200 / scale);
    const QRect page(0, margin, int(paint.width() / scale), int(paint.height() / scale) - 2 * margin);
    QStringList header;
    CStrovikApp* app = AfxGetApp();
    tagFileProp record;
    const bool known = app && app->GetProjectFile(doc->GetFileID(), record);
    header << g_DialogText(QStringLiteral("工程名：")) + (app ? QFileInfo(app->GetProjectFileName()).fileName() : QString())
           << g_DialogText(QStringLiteral("程序名：")) + (known ? record.strName : doc->GetTitle())
           << g_DialogText(QStringLiteral("作者：")) + (known ? record.strAuthor : QString()) << QStringLiteral(" ");
    CLVTList vars;
    vars.SetPayload(doc->GetLDData()->m_lvtList);
    CLDPrintLayout layout(doc->GetEngine(), GetDrawStyle(), page, header, CLDPrintLayout::LocalVarLines(vars));
    layout.Paginate();
    QPainter dc;
    if (!dc.begin(&printer))
        return;
    dc.scale(scale, scale);
    const int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
    const int to = printer.toPage() > 0 ? std::min(printer.toPage(), layout.GetPageCount()) : layout.GetPageCount();
    for (int p = from; p <= to; ++p) {
        if (p > from)
            printer.newPage();
        layout.DrawPage(dc, p);
    }
    dc.end();
}

void CLDView::OnFilePrint()
{
    QPrinter& printer = SharedPrinter();
    QPrintDialog dlg(&printer, this);
    if (g_RunModal(dlg) == QDialog::Accepted)
        PrintLadder(printer);
}

void CLDView::OnFilePrintPreview()
{
    QPrintPreviewDialog dlg(&SharedPrinter(), this);
    connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PrintLadder(*printer); });
    dlg.resize(900, 700);
    g_RunModal(dlg);
}

void CLDView::OnFilePrintSetup()
{
    QPageSetupDialog dlg(&SharedPrinter(), this);
    g_RunModal(dlg);
}
