#pragma once
// The rules of the element usage map without a widget: one element kind at a time, rows of ten
// numbers (eight for X and Y, numbered in octal), "×" in the cell of every number the project's
// cross reference uses, the filter of its dialog, the find box, and the entries of the element
// under the current cell shown in the cross-reference table below the map.
#include "tables/gridtable.h"
#include "tables/usagefilter.h"
#include <QString>
#include <QStringList>

class CCrossRefGrid;
struct tagCrossRefElem;

class CUsageGrid : public CGridTable {
public:
    CUsageGrid(CFlexGridModel& grid, CTableEnv& env);

    // The tabs' kinds, in tab order.
    static const QStringList& Kinds();
    // Rows the map of a kind has: enough for the model's highest number; 1 without a model.
    int GetKindRowCount(const QString& kind) const;

    // The table below the map (null: none).
    void SetDetail(CCrossRefGrid* detail) { m_pDetail = detail; }
    void InitialUpdate();
    const QString& Kind() const { return m_strKind; }
    // A tab was chosen: the map of its kind from the first cell.
    void SetKind(const QString& kind);
    // The map anew (activation, filter change); the current cell and top row stay.
    void FillGrid() override;
    // The window went to the back: the current cell and top row are kept for the next fill.
    void SavePosition();
    // The element of the current cell when it is marked ("D123", octal "X17"); empty otherwise.
    QString GetCellElem() const;
    // The entries of the current cell's element in the table below (empty for an empty cell).
    void ShowCellRefs();
    // The find box: selects the cell of a number of the current kind (decimal digits; octal
    // digits on the X and Y tabs). A wrong text or a number beyond the map is refused with its
    // message; false then.
    bool FindElement(const QString& text);
    // The current cell's element opened where the table below lists it first (its current row
    // when it has one); false when the cell names no element that has a place in a program.
    bool LocateCellElem();
    // Whether the filter lets the element's mark through (symbols are not filtered).
    bool IsShownByFilter(const tagCrossRefElem& rec) const;

    tagUsageFilter m_Filter;

    int IsCellEditable(int, int) override { return 0; }
    int CanEdit() override { return 0; }
    int CanReplace() override { return 0; }
    void OnMouseDown(int button, int shift, int x, int y) override;

private:
    void RebuildForKind();
    bool IsOctalKind() const { return m_strKind == QLatin1String("X") || m_strKind == QLatin1String("Y"); }
    QString RowLabel(int row) const;

    CCrossRefGrid* m_pDetail = nullptr;
    QString m_strKind = QStringLiteral("X");
    QString m_strPrevKind = QStringLiteral("X");
    int m_nGridCols = 0;
    int m_nRowWidth = 0;
    int m_nSavedRow = 1, m_nSavedCol = 1, m_nSavedTop = 1;
};
