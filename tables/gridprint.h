#pragma once
// The printed form of a grid table, without a widget. Page 1 begins with the heading lines
// (project and program) and a blank line; every page then has the header row, its share of the
// data rows and a closing blank line, and its number centred at the bottom. Each column starts
// where the columns before it end, a column being (its width in twips / 80) characters wide,
// so the columns line up whatever the font. Drawing units are 1/100 inch.
#include "platform/widgets/printjob.h"
#include <QFont>
#include <QStringList>
#include <QVector>

class CFlexGridModel;
class CGridTable;

class CGridPrintLayout : public IPrintPages {
public:
    // columns: the printed columns, left to right; font: the print font (its pixel size is taken
    // as drawing units).
    CGridPrintLayout(const CFlexGridModel& grid, QVector<int> columns, QStringList heading, const QFont& font);
    // The printed form of a table: its printed columns, the project's file name and the name of
    // the table's file in the project (its document's title when it has none), the print font of
    // its environment.
    static CGridPrintLayout ForTable(CGridTable& table);

    int Paginate(const QRect& page, double devicePerUnit) override;
    void DrawPage(QPainter& dc, int page) const override;

    int GetPageCount() const { return m_nPages; }
    int RowsOnFirstPage() const { return m_nRowsFirst; }
    int RowsPerPage() const { return m_nRowsPerPage; }
    // The grid rows page p (1-based) shows: first and last (last < first when it shows none).
    int FirstRowOfPage(int page) const;
    int LastRowOfPage(int page) const;
    int LineHeight() const { return m_nLineHeight; }
    // Left edges of the printed columns in drawing units, from the page's left edge.
    const QVector<int>& ColumnStarts() const { return m_columnX; }

private:
    void DrawRow(QPainter& dc, int row, int top) const;

    const CFlexGridModel& m_grid;
    QVector<int> m_columns;
    QStringList m_heading;
    QFont m_font;
    QRect m_page;  // less the footer line
    QVector<int> m_columnX;
    int m_nSpace = 1;
    int m_nLineHeight = 1;
    int m_nRowsFirst = 0;
    int m_nRowsPerPage = 1;
    int m_nPages = 0;
};
