#pragma once
// The global variable table's rules: one row per variable (name, address, comment), checked as
// typed and marked, never refused; read-only tabs of the model's system elements; row insert,
// delete and append, paste, series fill, and CSV export and import of "GVT.csv".
#include "tables/gridtable.h"
#include <QStringList>

class CGVTList;

// Check bits of a variable name (shared by the global and the local tables).
enum : quint32 { emNameDup = 0x01, emNameChars = 0x02, emNameLong = 0x04, emNameReserved = 0x08 };
// The name bits 0x02, 0x04 and 0x08 of a name, the other bits of `current` kept.
quint32 g_CheckVarName(const QString& name, const CTableEnv& env, quint32 current);

class CGVTGrid : public CGridTable {
public:
    enum { colNumber = 0, colName = 1, colAddress = 2, colComment = 3, colCheck = 4 };
    enum : quint32 { emAddrDup = 0x10, emAddrInvalid = 0x20, emCommentLong = 0x40 };

    CGVTGrid(CFlexGridModel& grid, CTableEnv& env);
    // Header, columns, system tabs and rows, as the view shows them first.
    void InitialUpdate();
    CGVTList* List() const;

    // Tabs: 0 the variables, then one read-only tab per register of the system elements.
    const QStringList& TabCaptions() const { return m_tabCaptions; }
    int CurrentTab() const { return m_nTab; }
    void SetTab(int tab);

    void AppendRows(int n) override;
    void DeleteRow(int row) override;
    void InsertRow(int row) override;
    void UpdateDataFromGrid() override;
    void UpdateItemFromCell(int row, int col) override;
    void CheckRows(int row) override;
    int IsCellEditable(int row, int col) override;
    int IsColumnCopyable(int col, int firstCol) override;
    int CanEdit() override;
    int CanReplace() override { return CanEdit(); }
    QString GetClipFormat() override { return QStringLiteral("GVT Clip Format"); }
    QString GetCopyClipFormat() override { return QStringLiteral("CF PG_GVT"); }
    void FillGrid() override;
    void ShowCellCheck(int row, int col, int result) override;
    void SortByColumn(int col) override;
    void NumberRows(int from) override { WriteRowNumbers(from); }

    void OnRowInsert() override;
    void OnRowDelete() override;
    void OnRowAppend() override;
    void OnEditPaste() override;
    bool CanSeriesFill();
    void OnSeriesFill();
    // CSV: false with the message shown when it fails.
    bool ExportCsv(const QString& path);
    bool ImportCsv(const QString& path);
    void OnExport();
    void OnImport();
    void SetMonitoring(bool on) { m_bMonitoring = on; }
    void SetOnlineModify(int on) { m_nOnlineModify = on; }

protected:
    bool KeepsRow(int row) override;
    void OnAfterEdit(int row, int col) override;
    void OnCellEntered() override;
    void OnKeyDown(int& key, int shift) override;
    void OnDblClick() override;

private:
    void FillRow(int row, const class CGVTItem& item);
    // The address check of a text (made upper case and canonical) and the comment check, from
    // the check result `r` so far.
    quint32 CheckAddressText(QString& text, quint32 r) const;
    static quint32 CheckCommentText(const QString& comment, quint32 r);
    void CheckName(int row);
    void CheckAddress(int row);
    void CheckComment(int row);
    void RewriteColumn(int col);
    quint32 RowCheck(int row) const;
    void BuildTabs();
    // The table made of these variables again (an import undone or redone).
    void PutList(const CGVTList& variables);

    QStringList m_tabCaptions;
    QStringList m_arrTabKeys;
    int m_nTab = 0;
};
