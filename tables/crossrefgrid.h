#pragma once
// The rules of the cross-reference table without a widget. The full table lists every entry of
// the project's cross reference; the embedded table under the element usage map lists the
// entries of one element. The grid keeps no copy of the entries: its rows are given on demand
// (a project of hundreds of thousands of entries opens at once), and a header sort puts the
// entries themselves in the new order.
//
// Columns: 0 row number, 1 element name, 2 program block (file), 3 context, 4 position text,
// 5 hidden: "%d,%d,%d,%d,%s" of SFC row, SFC column, row, column (each + 1) and the SFC name.
#include "tables/gridtable.h"
#include "extlib/gorlen/crossrefdata.h"
#include <QStringList>
#include <optional>
#include <vector>

class CCrossRefGrid : public CGridTable {
public:
    enum Column : int { emColNumber, emColElement, emColFile, emColContext, emColPosition, emColHidden, emColCount };

    CCrossRefGrid(CFlexGridModel& grid, CTableEnv& env);
    ~CCrossRefGrid() override;

    // Embedded: the table under the usage map (starts empty, never refilled by itself).
    void SetEmbedded(bool on) { m_bEmbedded = on; }
    bool IsEmbedded() const { return m_bEmbedded; }
    // The grid's layout, then the entries (the embedded table starts empty).
    void InitialUpdate();
    // Every entry of the project's cross reference.
    void FillGrid() override;
    // The entries whose element name is one of the names, in entry order.
    void ShowElemRefs(const QStringList& names);
    // Only the header row stays.
    int ClearRows();
    // The entry a data row shows; none for the header row or a row beyond the entries.
    std::optional<CCrossRefInfo> EntryAt(int row) const;
    // Opens the program of the row's entry at its place; false for an entry without a place in
    // a program (configuration entries) or a program that is not in the project.
    bool LocateEntry(int row);
    bool CanLocate() const;
    // The current row's entry opened (the locate command).
    bool LocateCurrent();

    // Texts of an entry: "***" for an entry without a place in a program, the line and column
    // of an IL or ladder place, or the inner ladder of an SFC element.
    static QString PositionText(const CCrossRefInfo& e);
    static QString HiddenText(const CCrossRefInfo& e);

    int IsCellEditable(int, int) override { return 0; }
    int CanReplace() override { return 0; }
    void SortByColumn(int col) override;
    int IsColumnPrinted(int col) override { return col != emColHidden; }
    // The menu locates the current row: the row right-clicked becomes current, whatever was marked.
    void SelectForContextMenu(int row, int col) override;
    // A click on the header sorts; a double click on a data row locates its entry, and so does
    // Enter on the current row.
    void OnMouseDown(int button, int shift, int x, int y) override;
    void OnDblClick() override;
    void OnKeyDown(int& key, int shift) override;

private:
    CCrossRefData* Data() const;
    int EntryIndex(int row) const;
    QString CellText(int row, int col) const;
    void ShowRows(int rows);

    bool m_bEmbedded = false;
    // Embedded: the entry each data row shows; the full table shows the entries in their order.
    bool m_bAll = false;
    std::vector<int> m_rows;
    // Texts loaded once per fill.
    QString m_strFormat, m_strInnerFormat, m_strNoPosition;
};
