#include "platform/widgets/printjob.h"
#include "platform/widgets/modalrunner.h"
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>

namespace {
// Printer pixels left free above and below the text of every page.
constexpr int kMarginPixels = 200;

double DevicePerUnit(const QPrinter& printer) { return std::max(1, printer.resolution()) / 100.0; }
}  // namespace

QPrinter& g_SharedPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

QRect g_PrintPageArea(const QPrinter& printer)
{
    const double scale = DevicePerUnit(printer);
    const QRectF paint = printer.pageLayout().paintRectPixels(printer.resolution());
    const int margin = int(kMarginPixels / scale);
    return QRect(0, margin, int(paint.width() / scale), std::max(1, int(paint.height() / scale) - 2 * margin));
}

int g_PrintPages(QPrinter& printer, IPrintPages& pages)
{
    const int count = pages.Paginate(g_PrintPageArea(printer), DevicePerUnit(printer));
    if (count <= 0)
        return 0;
    const int from = printer.fromPage() > 0 ? std::min(printer.fromPage(), count) : 1;
    const int to = printer.toPage() > 0 ? std::clamp(printer.toPage(), from, count) : count;
    QPainter dc;
    if (!dc.begin(&printer))
        return 0;
    dc.scale(DevicePerUnit(printer), DevicePerUnit(printer));
    for (int p = from; p <= to; ++p) {
        if (p > from)
            printer.newPage();
        pages.DrawPage(dc, p);
    }
    dc.end();
    return to - from + 1;
}

void g_RunPrintDialog(QWidget* parent, IPrintPages& pages)
{
    QPrinter& printer = g_SharedPrinter();
    QPrintDialog dlg(&printer, parent);
    // The range the dialog offers ends at the last page there is.
    dlg.setMinMax(1, std::max(1, pages.Paginate(g_PrintPageArea(printer), DevicePerUnit(printer))));
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (g_RunModal(dlg) == QDialog::Accepted)
        g_PrintPages(printer, pages);
    // A range chosen for this print does not stay for the next one.
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(0, 0);
}

void g_RunPrintPreview(QWidget* parent, IPrintPages& pages)
{
    QPrintPreviewDialog dlg(&g_SharedPrinter(), parent);
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&pages](QPrinter* printer) { g_PrintPages(*printer, pages); });
    dlg.resize(900, 700);
    g_RunModal(dlg);
}

void g_RunPageSetup(QWidget* parent)
{
    QPageSetupDialog dlg(&g_SharedPrinter(), parent);
    g_RunModal(dlg);
}
