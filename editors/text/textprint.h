#pragma once
// Printing a program text (the instruction list, the data block) through the environment's print
// layer: header lines, then the text broken into print lines that fit the page width, a fixed
// number of lines per page and the page number at the bottom of every page. The header may fill
// pages of its own; the text follows right below it. The layout counts the pages with the same
// rules it draws them by, so the count the print dialog shows is the number of pages printed.
// Drawing units are 1/100 inch; any QPainter will do (printer, PDF, preview, image).
#include "platform/widgets/printjob.h"
#include <QFont>
#include <QStringList>
#include <QVector>

class CLVTList;
class QFontMetricsF;

// A face in which a text laid out in columns of blanks and tabs keeps its columns: the family
// asked for when its letters, digits and blanks are all as wide, else the system's fixed font,
// else any installed family that keeps them; at the point size given.
QFont g_FixedPitchFont(const QString& family, int pointSize);

class CTextPrintLayout : public IPrintPages {
public:
    enum EnumStyle {
        emProgram,    // the instruction list: tabs to stops of eight, a rule above the page number
        emDataBlock,  // the data block: a tab prints as four blanks, two lines kept free at the bottom
    };
    // font: the editor's font (its point size is kept on paper); text: lines separated by "\n".
    CTextPrintLayout(EnumStyle style, const QFont& font, const QStringList& header, const QString& text);

    int Paginate(const QRect& page, double devicePerUnit) override;
    void DrawPage(QPainter& dc, int page) const override;

    int GetPageCount() const { return m_nPages; }
    int LinesPerPage() const { return m_nLinesPerPage; }
    int LineHeight() const { return m_nLineHeight; }
    // Header and text as they are printed, one entry per printed line (after Paginate).
    const QStringList& PrintLines() const { return m_printLines; }
    const QFont& Font() const { return m_font; }

    // The lines of a text: a final line feed adds no empty line, an empty text has none.
    static QStringList SplitLines(const QString& text);
    // Tabs as blanks: to the next multiple of tabStop, or four blanks each when tabStop is 0.
    static QString ExpandTabs(const QString& line, int tabStop);
    // The pieces of a line that fit into width: each piece as long as fits, at least one character
    // (a page narrower than a character still makes progress); a line that fits is one piece.
    static QStringList WrapLine(const QString& line, const QFontMetricsF& fm, qreal width);
    // The local variable table as print lines (the ladder prints it too): a title line, then one
    // line per variable (name, address, kind, data type, comment, tab-separated). No lines for an
    // empty table.
    static QStringList LocalVarLines(const CLVTList& vars);

private:
    EnumStyle m_style;
    QFont m_font;
    QStringList m_header;
    QStringList m_lines;
    QStringList m_printLines;
    QRect m_page;
    int m_nLineHeight = 1;
    int m_nLinesPerPage = 1;
    int m_nPages = 0;
};
