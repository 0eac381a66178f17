/*
 * Paginates and paints an IPrintPages on one shared QPrinter. The print dialog and the preview
 * both end in g_PrintPages, which lays the pages out anew in hundredths of an inch and scales the
 * painter to that unit before drawing. The page set-up dialog works on the same printer, so its
 * choices reach later prints and previews.
 */
#include "platform/widgets/printjob.h"
#include "platform/core/strings.h"
#include "platform/widgets/modalrunner.h"
#include <QAction>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>

namespace {
// Printer pixels left free above and below the text of every page.
constexpr int kMarginPixels = 200;

// At 1200 dpi a unit is 12 pixels. The lower bound of 1 keeps the factor above zero, because
// g_PrintPageArea divides by it.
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
    // The margin is fixed in pixels, so it shrinks in units as the resolution grows: at 1200 dpi
    // it is int(200 / 12) = 16, and a paint height of 13200 pixels leaves 1100 - 32 = 1068 units.
    // The width is not reduced.
    const int margin = int(kMarginPixels / scale);
    return QRect(0, margin, int(paint.width() / scale), std::max(1, int(paint.height() / scale) - 2 * margin));
}

int g_PrintPages(QPrinter& printer, IPrintPages& pages)
{
    const int count = pages.Paginate(g_PrintPageArea(printer), DevicePerUnit(printer));
    if (count <= 0)
        return 0;
    // Zero means no range was set. With 5 pages, a range of 3 to 9 prints 3 to 5, and 8 to 9
    // prints page 5 alone. Since from never exceeds count, the bounds given to clamp are in order.
    const int from = printer.fromPage() > 0 ? std::min(printer.fromPage(), count) : 1;
    const int to = printer.toPage() > 0 ? std::clamp(printer.toPage(), from, count) : count;
    QPainter dc;
    if (!dc.begin(&printer))
        return 0;
    dc.scale(DevicePerUnit(printer), DevicePerUnit(printer));
    for (int p = from; p <= to; ++p) {
        // The printer starts on a fresh page, so a break before the first one would put out a
        // blank sheet.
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
    // g_PrintPages paginates again, as the dialog may have changed the printer or paper; a range
    // beyond the new last page is cut there.
    if (g_RunModal(dlg) == QDialog::Accepted)
        g_PrintPages(printer, pages);
    // A range chosen for this print does not stay for the next one.
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(0, 0);
}

void g_RunPrintPreview(QWidget* parent, IPrintPages& pages)
{
    QPrintPreviewDialog dlg(&g_SharedPrinter(), parent);
    // The preview emits this again when its layout changes, for example on a switch to landscape,
    // so the pages are laid out anew each time.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&pages](QPrinter* printer) { g_PrintPages(*printer, pages); });
    g_TranslatePrintPreview(dlg);
    dlg.resize(900, 700);
    g_RunModal(dlg);
}

void g_TranslatePrintPreview(QWidget& dlg)
{
    // The toolkit names its preview in English; the environment speaks the user's language.
    static const struct {
        // Has to equal the action's text exactly; an action with any other text is left as it is.
        const char* toolkit;
        const char* ours;
    } kActions[] = {
        {"Fit width", "适合宽度"},       {"Fit page", "适合页面"},          {"Zoom in", "放大"},
        {"Zoom out", "缩小"},            {"Portrait", "纵向"},              {"Landscape", "横向"},
        {"First page", "第一页"},        {"Previous page", "上一页"},       {"Next page", "下一页"},
        {"Last page", "最后一页"},       {"Show single page", "单页显示"},  {"Show facing pages", "双页显示"},
        {"Show overview of all pages", "显示所有页面"}, {"Print", "打印"}, {"Page setup", "页面设置"},
    };
    dlg.setWindowTitle(g_DialogText(QStringLiteral("打印预览")));
    for (QAction* a : dlg.findChildren<QAction*>())
        for (const auto& t : kActions)
            if (a->text() == QLatin1String(t.toolkit)) {
                a->setText(g_DialogText(QString::fromUtf8(t.ours)));
                a->setToolTip(a->text());
                break;
            }
}

void g_RunPageSetup(QWidget* parent)
{
    QPageSetupDialog dlg(&g_SharedPrinter(), parent);
    g_RunModal(dlg);
}
