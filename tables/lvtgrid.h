#pragma once
// The local variable pane's rules: one row per local variable of the program (address given by
// the list, name, kind, data type, comment), names and comments checked as typed and marked,
// never refused; the list's limits (64 variables, 16 parameters) refuse a change with their
// message. Only subroutines have parameters: elsewhere the kind column stays TEMP. The pane
// shows the program document's list and never owns it.
#include "tables/gridtable.h"

class CLVTList;

class CLVTGrid : public CGridTable {
public:
    enum { colAddress = 0, colName, colKind, colType, colComment, colCheck };
    enum : quint32 { emCommentLong = 0x10 };
    // Program kinds (the project record's): only a subroutine has parameters.
    enum { emPOUMain = 0, emPOUSubroutine = 1, emPOUInterrupt = 2, emPOUNone = 3 };

    CLVTGrid(CFlexGridModel& grid, CTableEnv& env);
    // Header, columns and drop-down lists, then the rows of the list (if any).
    void InitialUpdate();

    // The list shown (the document's; null allowed). No refill.
    void SetLVTList(CLVTList* list) { m_pList = list; }
    CLVTList* List() const { return m_pList; }
    // Outside subroutines every variable becomes TEMP.
    void SetPOUKind(int kind);
    int POUKind() const { return m_nPOUKind; }
    // Read-only conditions; the current cell's editing follows at once.
    void SetReadOnly(bool on);
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetMonitoring(bool on);
    void SetOnlineModify(int on);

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
    QString GetClipFormat() override { return QStringLiteral("LVT Clip Format"); }
    QString GetCopyClipFormat() override { return QStringLiteral("CF PG_LVT"); }
    void FillGrid() override;
    void ShowCellCheck(int row, int col, int result) override;
    // The program's variables changed as they stand: calls of it show its parameters anew.
    void OnTableChanged() override;

    void OnRowInsert() override;
    void OnRowDelete() override;
    void OnRowAppend() override;
    void OnEditPaste() override;

protected:
    bool KeepsRow(int row) override;
    UINT AppendRefusal(int rows) override;
    bool AcceptsPaste(int row, int col, const QString& text) override;
    void OnAfterEdit(int row, int col) override;
    void OnCellEntered() override;
    void OnKeyDown(int& key, int shift) override;
    void OnDblClick() override;
    void OnMouseDown(int button, int shift, int x, int y) override;

private:
    void FillKindAndType(int row);
    void CheckName(int row);
    void CheckComment(int row);
    quint32 RowCheck(int row) const;
    void ShowAddressMessage(const QString& message) const;

    CLVTList* m_pList = nullptr;
    int m_nPOUKind = emPOUMain;
    bool m_bReadOnly = false;
};
