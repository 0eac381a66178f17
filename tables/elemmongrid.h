#pragma once
// The element monitor table's rules: one row per element (element or symbol, data type, display
// format, current value, new value, comment, error code), evaluated as typed and marked, never
// refused; the rows it hands to the watch list and the values it takes back; writing, forcing
// and unforcing the rows' new values; fill, paste and CSV export and import of "Mon.csv".
#include "tables/gridtable.h"
#include <QImage>
#include <QHash>
#include <array>
#include <memory>

class CElemMonData;
class CElemMonItem;
class CMonitElemBuffer;
class CSoftAddrMap;

class CElemMonGrid : public CGridTable {
public:
    enum { colNumber = 0, colName, colType, colFormat, colValue, colNewValue, colComment, colCheck };
    // Force states of the current-value pictures.
    enum { emPicNone = 0, emPicForced = 1, emPicLeftHalf = 2, emPicRightHalf = 3, emPicGrey = 4 };
    static constexpr int kMaxForcedBits = 128;
    static constexpr int kMaxForcedWords = 16;
    static constexpr int kMaxBatch = 255;
    // The longest element or new value a cell takes (typed or imported).
    static constexpr int kMaxCellChars = 128;

    CElemMonGrid(CFlexGridModel& grid, CTableEnv& env, CElemMonData& data);
    void InitialUpdate();
    CElemMonData& Data() const { return m_data; }

    // ---- The monitoring cycle's calls -------------------------------------------------------------
    // Adds the elements of the rows in view (the last one maybe shown in part) to the watch
    // buffer; 0 without buffer or rows.
    int FillMonitorBuffer(CMonitElemBuffer* buffer);
    // Shows the values of the visible rows; 0 without buffer.
    int ReadMonitorBuffer(CMonitElemBuffer* buffer);
    void SetMonitorMode(bool on);
    // The last row the window shows, whole or in part (the monitored rows end there).
    int LastShownRow() const;
    bool IsMonitorMode() const { return m_bMonitor; }
    void SetOnlineModify(int on) { m_nOnlineModify = on; }
    // The rows that the watch list should change after (scrolling, resizing, edits).
    void WatchListChanged();

    // ---- Values and checks ----------------------------------------------------------------------------
    QString FormatList(const QString& typeText) const;
    QString AllowedTypeList(const QString& element) const;
    bool CanPasteInto(int row, int col, const QString& text);
    bool CanForceOrWrite(const QString& address, int force) const;

    // ---- Operations of the base -----------------------------------------------------------------------
    void AppendRows(int n) override;
    void DeleteRow(int row) override;
    void InsertRow(int row) override;
    void UpdateDataFromGrid() override;
    void UpdateItemFromCell(int row, int col) override;
    int IsCellEditable(int row, int col) override;
    int IsColumnCopyable(int col, int firstCol) override;
    int CanReplace() override { return 1; }
    QString GetClipFormat() override { return QStringLiteral("ElemMon Clip Format"); }
    QString GetCopyClipFormat() override { return QStringLiteral("CF PG_ElemMon"); }
    void SetCellStyle(int row, int col, int state) override;
    void FillGrid() override;
    void ShowCellCheck(int row, int col, int flags) override;
    void OnCellEdited(int row, int col) override;
    void SortByColumn(int col) override;
    void NumberRows(int from) override;
    // Delete and cut: a row whose element goes becomes the blank row (its type, format and new
    // value go with it and come back with an undo); else the new values selected are emptied.
    void DeleteSelection() override;

    // ---- Commands -------------------------------------------------------------------------------------
    void OnRowInsert() override;
    void OnRowDelete() override;
    void OnRowAppend() override;
    void OnEditPaste() override;
    bool CanCopyFill();
    void OnCopyFill();
    bool CanSeriesFill();
    void OnSeriesFill();
    bool ExportCsv(const QString& path);
    bool ImportCsv(const QString& path);
    void OnExport();
    void OnImport();
    // Write (selected or all rows), force and unforce the selected rows. They send only while
    // monitoring; a refusal shows its message and sends nothing.
    void OnWriteSelected();
    void OnWriteAll();
    void OnForce();
    void OnUnforce();
    // A double click on a new value that cannot be written.
    void OnDblClickValue(int row);

    // The pictures of the force states (for the view and the tests).
    const QImage& ForcePicture(int state) const { return m_pictures[size_t(std::clamp(state, 0, 4))]; }

protected:
    bool AcceptsPaste(int row, int col, const QString& text) override;
    void OnAfterEdit(int row, int col) override;
    void OnCellEntered() override;
    void OnKeyDown(int& key, int shift) override;
    void OnDblClick() override;
    void OnChangeEdit() override;

private:
    CElemMonItem* Item(int row) const;
    QString RowAddress(int row) const;
    void FillRow(int row);
    void EvaluateElement(int row);
    void EvaluateNewValue(int row);
    void ClearRow(int row);
    // Empties a row whose element goes (its name was oldName), adding its cells as they were to
    // the edit that undoes it.
    void BlankRow(int row, const QString& oldName, std::vector<tagGridCell>& cells);
    void FormatCell(int row, int col);
    void RowHeaders(int from);
    void SetupEditing();
    void Reevaluate(int row1, int row2);
    bool CheckWriteOrForce(bool force, int row1, int row2);
    void SendWriteOrForce(bool force, int row1, int row2, bool quietEmpty = false);
    void SelectedRows(int& row1, int& row2) const;
    QString CommentOf(const QString& address) const;
    bool IsReserved(const QString& address) const;
    // The row's element is right and its new value can be written or forced (an input's only
    // forced).
    bool TakesNewValue(int row) const;
    bool TakesNewValueAt(const QString& address) const;
    // The address an element text stands for (a global symbol's, or the text in upper case) and
    // the text the row shows for it.
    QString ResolveElement(const QString& text, QString* shown = nullptr) const;
    // The data type and display format a row of this element takes from those given: kept
    // where the element allows them, else its first (a counter: its word type). False (both
    // left) for an element the model does not have.
    bool FitTypeAndFormat(const QString& address, QString& type, QString& format) const;
    // A display format named in any of the table's languages or by its short name ("Hex"),
    // as this table's text; the text itself when it names none.
    QString FormatTextOf(const QString& given) const;
    bool CanWriteRow(int row) const;
    // Copies of the table's rows, and the table made of such copies again (an import undone
    // or redone).
    std::vector<CElemMonItem> Rows() const;
    void PutRows(const std::vector<CElemMonItem>& rows);

    // What the model says of an element: whether it has it, the data types it offers, whether
    // it takes a new value. An import asks twice for every element of its rows (before and while
    // it replaces the table), so it remembers the answers while it runs.
    struct tagElemFacts {
        bool valid = false;
        QString types;
        bool takesValue = false;
    };
    tagElemFacts FactsOf(const QString& address) const;
    std::unique_ptr<QHash<QString, tagElemFacts>> m_pFacts;

    CElemMonData& m_data;
    bool m_bMonitor = false;
    bool m_bWrittenOnEdit = false;  // the edit Enter ended has written its row already (or was refused)
    bool m_bEditRefused = false;  // the edit the last key ended was refused: that key goes no further
    bool m_bCommandCommits = false; // a write or force command is taking the open edit
    bool m_bInputNoted = false;     // said this monitoring session that inputs are forced
    // A typed new value the element cannot take: the cell restored and the user told why.
    bool RefuseTypedValue(int row);
    // What a value of the element is, as a range message names it: its data type, or the bit
    // group it is ("a group of 8 bits").
    QString ValueKindText(const QString& address, int type) const;
    void NoteInputValue(int row);
    void CommitForCommand();
    QString m_bin, m_dec, m_hex;
    std::array<QImage, 5> m_pictures;
};
