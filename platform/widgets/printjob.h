#pragma once
// Printing for every view: the page set-up kept for the session and shared by every window, the
// print dialog (to a printer or a PDF file) and the print preview, all drawing one set of pages.
// A view hands its pages over as an IPrintPages; pages are laid out in hundredths of an inch on
// the printable area, less 200 printer pixels above and below (the room every page leaves free).
#include <QRect>

class QPainter;
class QPrinter;
class QWidget;

class IPrintPages {
public:
    virtual ~IPrintPages() = default;
    // Lays the pages out on `page` (1/100 inch, the printable area less the margins);
    // `devicePerUnit` is the printer's pixels per 1/100 inch. Returns the number of pages.
    virtual int Paginate(const QRect& page, double devicePerUnit) = 0;
    // Draws page p (1-based) with a painter whose unit is 1/100 inch.
    virtual void DrawPage(QPainter& dc, int page) const = 0;
};

// The session's printer and page set-up (created at first use).
QPrinter& g_SharedPrinter();
// The page area of a printer in 1/100 inch: its paint rectangle less 200 printer pixels above
// and below.
QRect g_PrintPageArea(const QPrinter& printer);
// Paginates for the printer and prints its page range (every page when it has none). Returns the
// number of pages printed (0 when the printer could not be opened).
int g_PrintPages(QPrinter& printer, IPrintPages& pages);
// The print dialog on the shared printer (its page range limited to the pages there are); prints
// when accepted.
void g_RunPrintDialog(QWidget* parent, IPrintPages& pages);
// The print preview of the pages on the shared printer (printing from it prints them).
void g_RunPrintPreview(QWidget* parent, IPrintPages& pages);
// The title and the tool buttons of a print preview dialog in the user's language.
void g_TranslatePrintPreview(QWidget& dialog);
// The page set-up dialog of the shared printer.
void g_RunPageSetup(QWidget* parent);
