#pragma once
// Printing a ladder program: pagination and the drawing of one page, through any QPainter (a
// printer, a PDF writer, a print preview or an image). Drawing units are those of the screen at
// zoom 100 %, printed as 1/100 inch. Page 1 begins with a header (project, program, author);
// the local variable table follows as text lines over as many pages as it needs; then the ladder
// in bands of whole rungs (a rung taller than a page goes on over the next). A ladder wider than
// the paper is printed smaller, down to half its size, so that its rungs stay whole; beyond that
// each band is cut into pages side by side. Every page carries its number at the bottom.
#include "extlib/gorlen/lddraw.h"
#include <QFont>
#include <QRect>
#include <QStringList>
#include <QVector>
#include <cstdint>

class CLDEditEngine;
class QPainter;

struct tagPageInfo {
    std::uint32_t nStartRow = 0;  // first ladder row of the page's band
    int nHorzIndex = 0;           // 0 for the leftmost page of the band, then 1, 2, ...
    int bContinuation = 0;        // a vertical line runs into the band from the row above
    std::uint32_t nRowCount = 0;  // rows of the band
};

class CLDPrintLayout {
public:
    // page: the printable rectangle in drawing units (1/100 inch); header: the header lines;
    // lines: the local variable table as text lines (tab-separated columns).
    CLDPrintLayout(CLDEditEngine& engine, const tagLDDrawStyle& style, const QRect& page, const QStringList& header,
                   const QStringList& lines);

    void Paginate();
    int GetPageCount() const { return m_nTotalPages; }
    int GetVarPageCount() const { return int(m_varPageFirstLine.size()); }
    // Ladder pages in page order; the first ladder page is page GetLadderPageOffset() + 1.
    const QVector<tagPageInfo>& GetLadderPages() const { return m_pages; }
    int GetLadderPageOffset() const { return m_nLadderOffset; }
    // The page (1-based) that shows the ladder row first, or 0 when no page does.
    int PageOfRow(std::uint32_t row) const;
    int LineHeight() const { return m_nLineHeight; }
    // The size the ladder is printed at (1 full size, never below kMinScale).
    double GetScale() const { return m_dScale; }
    static constexpr double kMinScale = 0.5;
    // Draws page p (1-based) into a painter whose unit is one drawing unit.
    void DrawPage(QPainter& dc, int p) const;
    // The font of the printed ladder, sized in drawing units.
    const QFont& Font() const { return m_font; }

private:
    QRect LadderArea(int ladderPage) const;
    int BandWidth(std::uint32_t first, std::uint32_t last) const;
    void DrawLines(QPainter& dc, const QStringList& lines, int top) const;

    CLDEditEngine& m_engine;
    tagLDDrawStyle m_style;  // the screen's, with the font sized in drawing units
    QFont& m_font = m_style.font;
    QVector<int> m_columnX;  // left edges of the variable table's columns
    QRect m_page;  // less the footer line
    QStringList m_header;
    QStringList m_lines;
    int m_nLineHeight = 1;
    QVector<int> m_varPageFirstLine;
    QVector<tagPageInfo> m_pages;
    int m_nLadderOffset = 0;  // pages before the first ladder page
    int m_nFirstBandTop = 0;  // where the first band begins on its page
    int m_nTotalPages = 0;
    double m_dScale = 1.0;
};
