#pragma once
// Printing an SFC chart: header lines (project, program, author, the local variable table), then
// the chart cut into pages of whole cells. Only the parts of the chart that hold elements become
// pages; they are numbered after the pages the header fills alone, and every page carries its
// number at the bottom. Drawing units are 1/100 inch, so the pages do not depend on the zoom.
#include "extlib/gorlen/sfcdata.h"
#include "platform/widgets/printjob.h"

#include <QFont>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <functional>
#include <map>

class QPainter;

struct tagSFCPrintPage {
    QRect area;  // chart area in drawing units (the chart's grid starts at 5, 5)
    int rowPage = 0;
    int colPage = 0;
};

class CSFCPrintLayout : public IPrintPages {
public:
    // Draws the elements given, in chart coordinates (cell (r, c) at 5 + c × width, 5 + r × height).
    using ElemDrawer = std::function<void(QPainter&, const CSFCElemList&, QSize cell)>;

    CSFCPrintLayout(const CSFCData& chart, QSize cell, const QFont& font, const QStringList& header, ElemDrawer draw);

    int Paginate(const QRect& page, double devicePerUnit) override;
    void DrawPage(QPainter& dc, int page) const override;

    int GetPageCount() const { return m_nPages; }
    int LinesPerPage() const { return m_nLinesPerPage; }
    int LineHeight() const { return m_nLineHeight; }
    // Header lines rounded up to whole cells (one full cell when they end on a cell border).
    int HeaderRemainder() const { return m_nHeaderRemainder; }
    // Page number → chart area; a page missing here holds header lines only.
    const std::map<int, tagSFCPrintPage>& PageMap() const { return m_pageMap; }
    // The elements whose cell begins inside area.
    CSFCElemList ElementsIn(const QRect& area) const;

    // The header: "Project", "Program", "Author", an empty line, "Variable table:", an empty line,
    // then the variable lines framed by rules of "-" as long as the first line (when there are
    // any) and an empty line.
    static QStringList BuildHeader(const QString& project, const QString& program, const QString& author,
                                   const QStringList& varLines);

private:
    void Measure(const QRect& page);
    // -1: the page is full of header lines; 0: none on it; 1: the header ends on it.
    int DrawHeaderLines(QPainter& dc, int page) const;

    const CSFCData& m_chart;
    QSize m_cell;
    QFont m_font;
    QStringList m_header;
    ElemDrawer m_draw;
    QRect m_page;  // less the footer
    QRect m_fullPage;
    int m_nLineHeight = 1;
    int m_nLinesPerPage = 1;
    int m_nHeaderRemainder = 0;
    int m_nPages = 0;
    std::map<int, tagSFCPrintPage> m_pageMap;
};
