#pragma once
// The rules every grid table shares, without a widget: a flex grid model bound to a list of
// items through a fixed set of virtual operations, the edit flow with its undoable grid
// commands, copy, cut, paste of ranges through the clipboard, delete, select all, undo and
// redo, header sorting, row numbers, and find, replace and go to. The global variable table,
// the local variable pane and the element monitor table derive from it; their views only show
// the grid and forward commands.
#include "app/project/undo.h"
#include "platform/core/wintypes.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class CDocument;
class CFlexGridModel;
class CTableEnv;
class CCsvDataManager;

// One cell of the clipboard list or of a grid command.
struct tagGridCell {
    int col = 0;
    int row = 0;
    QString text;     // the copied text, or the new text of an edit
    QString oldText;  // the text before the edit; empty in clipboard entries
};

// Kinds of grid commands.
enum EnumGridCmdKind : int {
    emGridCellsChanged = 0,
    emGridRowsInserted = 1,
    emGridRowsAppended = 2,
    emGridRowsDeleted = 3,
    emGridRowsAppendedCellsChanged = 4,
};

// What find, replace and go to read from the find sheet.
struct tagFindParams {
    QString findWhat;
    QString replaceWith;
    bool down = true;
    bool matchCase = false;
    bool wholeWord = false;
};

class CGridTable;

// An edit the table has already performed, replayed backwards and forwards through the table's
// operations.
class CGridCommand : public UNDO::Command {
public:
    CGridCommand(CGridTable* table, int kind, std::vector<int> rows, std::vector<tagGridCell> cells)
        : m_pTable(table), m_nKind(kind), m_rows(std::move(rows)), m_cells(std::move(cells)) {}
    bool Execute() override;
    bool Unexecute() override;
    int Kind() const { return m_nKind; }

private:
    void WriteCells(bool newText);
    void Finish();
    CGridTable* m_pTable;
    int m_nKind;
    std::vector<int> m_rows;
    std::vector<tagGridCell> m_cells;
    bool m_bPerformed = true;  // the first Execute only files the edit: it was done already
};

// A change that replaced the whole table (an import), undone and redone as one step: the table
// puts back its rows as they were before it or after it.
class CTableReplaceCommand : public UNDO::Command {
public:
    using PutRows = std::function<void(bool after)>;
    CTableReplaceCommand(CGridTable* table, PutRows put) : m_pTable(table), m_put(std::move(put)) {}
    bool Execute() override;
    bool Unexecute() override;

private:
    CGridTable* m_pTable;
    PutRows m_put;
    bool m_bPerformed = true;  // the first Execute only files the change: it was done already
};

class CGridTable {
public:
    static constexpr int kUndoLimit = 1000;
    // A clipboard list larger than this is refused as damaged.
    static constexpr int kMaxClipCells = 1000000;

    CGridTable(CFlexGridModel& grid, CTableEnv& env);
    virtual ~CGridTable();
    CGridTable(const CGridTable&) = delete;
    CGridTable& operator=(const CGridTable&) = delete;

    CFlexGridModel& Grid() const { return m_grid; }
    CTableEnv& Env() const { return m_env; }
    void SetDocument(CDocument* doc) { m_pDoc = doc; }
    CDocument* GetDocument() const { return m_pDoc; }
    UNDO::CommandManager& UndoManager() { return m_undo; }

    // ---- Operations the tables give --------------------------------------------------------------
    virtual void AppendRows(int) {}
    virtual void DeleteRow(int) {}
    virtual void InsertRow(int) {}
    virtual void UpdateDataFromGrid() {}
    virtual void UpdateItemFromCell(int, int) {}
    virtual void CheckRows(int) {}
    virtual int IsCellEditable(int, int) { return 1; }
    virtual int IsColumnCopyable(int, int) { return 1; }
    virtual int CanEdit() { return 1; }
    virtual int CanReplace() { return 1; }
    virtual QString GetClipFormat() { return {}; }
    virtual QString GetCopyClipFormat() { return {}; }
    virtual void SetCellStyle(int, int, int) {}
    virtual void FillGrid() {}
    virtual int GetDocFileId();
    virtual void UpdateDocTitle();
    virtual void ShowCellCheck(int, int, int) {}
    virtual void OnCellEdited(int row, int col) { UpdateItemFromCell(row, col); }
    virtual void SortByColumn(int) {}
    virtual void DeleteSelection();
    virtual void GetSelRange(int* row1, int* row2, int* col1, int* col2);
    virtual void NumberRows(int) {}
    virtual int IsColumnPrinted(int col) { return col != m_nCheckCol; }

    // ---- Commands (the views route their command ids here) ----------------------------------------
    void OnEditUndo();
    void OnEditRedo();
    void OnEditCopy();
    void OnEditCut();
    void OnEditClear();
    void OnEditSelectAll();
    virtual void OnEditPaste() {}
    virtual void OnRowInsert() {}
    virtual void OnRowDelete() {}
    virtual void OnRowAppend() {}
    bool CanUndo() const;
    bool CanRedo() const;
    bool CanCopy();
    bool CanCutOrClear();
    bool CanSelectAll() const;
    bool CanPaste();
    // Find next (0), replace (1), go to line (2), replace all (3).
    int OnFindReplace(int action, const tagFindParams& params);
    // A right click on a cell: outside the selection it selects the cell, so the context menu acts
    // on what was clicked; inside it (or on the headers of a whole selection) nothing changes.
    virtual void SelectForContextMenu(int row, int col);

    // ---- Shared steps ----------------------------------------------------------------------------
    void PushGridCommand(int kind, std::vector<int> rows, std::vector<tagGridCell> cells);
    // Files a replacement of the whole table the caller has carried out (the commands filed
    // before it stay: undoing it brings back the rows they refer to).
    void PushReplaceCommand(CTableReplaceCommand::PutRows put);
    void RecordCellEdit();
    void ClearRowSelection();
    void SelectCell(int row, int col);
    int SelectionHasContent();
    void ClearClipList() { m_clip.clear(); }
    const std::vector<tagGridCell>& ClipList() const { return m_clip; }
    // Reads the clipboard's list in the first format present, else its text (a line a row, tabs
    // between columns, from the current cell on); false, with a box saying why, when there is
    // neither or the list does not read.
    bool ReadClipList(const QString& format1, const QString& format2);
    bool ClipListFromText(const QString& text);
    static constexpr int kMaxPastedTextChars = 16 << 20;
    void WriteClipList(const QString& format);
    void PasteCellAt(const tagGridCell& cell, int rowOffset);
    void SortOnHeader(int col);
    int CompareRows(int row1, int row2);
    void WriteRowNumbers(int fromRow);
    // The table changed (an edit, its undo or redo): the document is marked modified, then
    // OnTableChanged.
    void SetModified();
    virtual void OnTableChanged() {}
    bool IsRecording() const { return m_bRecordUndo; }
    void SetRecording(bool on) { m_bRecordUndo = on; }
    static void OrderPair(int* a, int* b);
    // Series fill of one column: the first selected cell holds an element; the cells below it in
    // the selection get the following elements of its register (octal for X and Y), numbers the
    // model does not have skipped. One undo step.
    bool CanSeriesFillColumn(int col);
    void SeriesFillColumn(int col);
    // The CSV file to export to (an existing one only after the user agreed to overwrite it) or
    // to import from; empty when the user cancelled.
    static QString AskCsvPath(bool save, const QString& fileName);
    // CSV import: reads the file, or refuses it in one box naming the file and the reason (and
    // line) it was refused.
    // `maxRecords` caps the records the table can take.
    static bool ReadCsvForImport(CCsvDataManager& csv, const QString& path, int maxRecords);
    // What an import could not take as it stands, line by line: nothing, or the user agreed to
    // import the rest (Yes of a question that lists the lines).
    struct tagImportNote {
        int line = 0;
        QString text;
    };
    static bool ConfirmImportNotes(const std::vector<tagImportNote>& notes);
    // The note for a record whose fields after the first `taken` are not read (none when it
    // has no more).
    static void NoteDroppedFields(std::vector<tagImportNote>& notes, int line, const QStringList& record, int taken);
    // A field longer than `maxChars` is not imported: the note names the line, the column
    // (`what`) and its length, and the field reads as empty. True when the field is taken.
    static bool NoteLongField(std::vector<tagImportNote>& notes, int line, const QString& what, const QString& field, int maxChars);
    // A text of a file as a note quotes it: a long one cut, with a mark that it was.
    static QString QuotedField(const QString& field);
    // The grid as every table starts it: resizable columns, the last one extended, the table
    // font, one fixed row with the titles of the string `titlesId` and one fixed column.
    void SetUpGrid(UINT titlesId, int cols);
    // Serialises / reads a clipboard cell list (archive count, then row, column, old text, text).
    static QByteArray ClipListBytes(const std::vector<tagGridCell>& cells);
    static bool ClipListFromBytes(const QByteArray& bytes, std::vector<tagGridCell>& cells);

protected:
    // Paste of the clipboard list into the current column from the current row on: rows are
    // appended where the list reaches beyond the last row (unless AppendRefusal names a message),
    // each entry the table accepts is written and checked, and the whole is one undo step; the
    // texts no cell took are named in one box. False when nothing was pasted (no undo step, no
    // rows added).
    bool PasteClipRange();
    // Names the pasted cells that no cell of the table took (row, column, text); nothingTaken:
    // the paste changed nothing.
    void TellCellsLeftOut(const std::vector<tagGridCell>& left, bool nothingTaken);
    virtual UINT AppendRefusal(int) { return 0; }
    virtual bool AcceptsPaste(int, int, const QString&) { return true; }
    // Deletes the rows from the current row to the selection end, from the bottom up, as one
    // undo step (the cells of columns firstCol to lastCol recorded); a row the table must keep
    // has its editable cells emptied instead.
    void DeleteSelectedRows(int firstCol, int lastCol);
    virtual bool KeepsRow(int) { return false; }

    // Keeps the cursor, the selection and the scroll position over a refill of the grid (which
    // first cuts it to its header row): the user goes on where the refill found them.
    class CKeepCursor {
    public:
        explicit CKeepCursor(CFlexGridModel& grid);
        ~CKeepCursor();
        CKeepCursor(const CKeepCursor&) = delete;
        CKeepCursor& operator=(const CKeepCursor&) = delete;
        // The row the cursor goes back to (a row that moved in the refill).
        void SetRow(int row) { m_row = m_rowSel = row; }

    private:
        CFlexGridModel& m_grid;
        int m_row, m_col, m_rowSel, m_colSel, m_top, m_left;
    };

    // Grid events the tables handle; the base records the text before an edit.
    virtual void OnBeforeEdit(int row, int col, bool& cancel);
    virtual void OnAfterEdit(int, int) {}
    virtual void OnCellEntered() {}
    virtual void OnKeyDown(int&, int) {}
    virtual void OnDblClick() {}
    virtual void OnChangeEdit() {}
    virtual void OnMouseDown(int button, int shift, int x, int y);
    virtual void OnMouseUp(int button, int shift, int x, int y);
    void ClearCellMark(int row, int col);
    // Marks a cell whose check failed (underlined, dark red, the reason in its tip) or clears the mark.
    void MarkCell(int row, int col, bool on, const QString& reason = {});
    // The reasons of a variable check result's bits that a cell shows (bits outside mask are
    // left out): name, address and comment bits as the variable tables set them.
    static QString VariableCheckText(quint32 result, quint32 mask, bool localTable);

    bool MatchText(const QString& cell, const tagFindParams& p) const;
    bool FindFromCurrent(const tagFindParams& p);
    bool FindNextWrap(const tagFindParams& p);
    bool ReplaceInCurrentCell(const tagFindParams& p);
    int ReplaceAll(const tagFindParams& p);

    CFlexGridModel& m_grid;
    CTableEnv& m_env;
    CDocument* m_pDoc = nullptr;
    UNDO::CommandManager m_undo{kUndoLimit};
    std::vector<tagGridCell> m_clip;
    int m_nCheckCol = -1;
    QString m_strOldText;
    bool m_bRecordUndo = true;
    bool m_bMonitoring = false;
    int m_nOnlineModify = 0;
    bool m_bSortAscending = false;
};
