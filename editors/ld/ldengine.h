#pragma once
// The editing core of a ladder document, without any window: the grid queries, the row layout,
// the primitives that the undo commands call, the insertion and placement rules (in
// ldengine_insert.cpp), rows and ranges. Find and replace (CLDFindReplace) and the clipboard
// (CLDClipboard) work on an engine from their own classes. CLDDoc owns an engine whose hooks
// reach its view, the main window and the application; tests drive an engine directly.
#include "app/project/undo.h"
#include "editors/ld/ldrowlayout.h"
#include "extlib/gorlen/ldcheckresult.h"
#include "extlib/gorlen/lddata.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class ICallParameters;
class ICompileExecuter;

// What happened to rows and block comments since someone last asked, for those who keep the rows
// of the comments (a program's notes in the project), so that they follow an edit without
// walking the ladder: rows from `row` on moved by `by` (down when positive), or a block comment
// came, went or changed at `row` (as the ladder stood at that moment).
struct tagRowChange {
    enum Kind : std::uint8_t { Shift, Comment };
    Kind kind = Shift;
    std::uint32_t row = 0;
    std::int64_t by = 0;
    bool operator==(const tagRowChange&) const = default;
};

class CLDEditEngine {
public:
    static constexpr int nUndoLimit = 1000;

    CLDEditEngine();
    virtual ~CLDEditEngine();
    CLDEditEngine(const CLDEditEngine&) = delete;
    CLDEditEngine& operator=(const CLDEditEngine&) = delete;

    CLDData* GetLDData() const { return m_pData; }
    // Replaces the ladder; an owned one is deleted with the engine or the next replacement.
    void SetLDData(CLDData* data, bool owned);
    UNDO::CommandManager& GetUndoManager() { return m_undo; }
    int GetHostKind() const { return m_nHostKind; }
    void SetHostKind(int kind) { m_nHostKind = kind; }

    // ---- Hooks: the document, its view and the application override these ----
    virtual tagCoordinate GetCursorCell() const { return m_cursor; }
    virtual void SetCursorCell(const tagCoordinate& cell, BOOL ensureVisible = FALSE);
    virtual void AdvanceCursor(BOOL nextRow);
    virtual void InvalidateView() {}
    virtual void OnRowExtentGrew() {}
    virtual void UpdateFrameTitle() {}
    virtual void PostWatchListChanged() { ++m_nWatchPosts; }
    virtual BOOL IsOverwriteMode() const { return m_bOverwrite; }
    virtual int GetShowSymbol() const { return m_bShowSymbol; }
    virtual ICompileExecuter* GetILVerifier() const { return m_pVerifier; }
    // The parameters of the project's subroutines as they stand now (null: none known).
    virtual const ICallParameters* GetCallParameters() const { return m_pCalls; }
    // Kind of the program's project-file record (0 main, 1 subroutine, 2 interrupt routine).
    virtual int GetRecordKind() const { return m_nRecordKind; }
    // Name of the program the ladder belongs to (empty when unknown): a call of it is refused.
    virtual QString GetProgramName() const { return m_strProgramName; }
    // Message text of an error key of the error-message resource.
    virtual QString GetErrorMessageText(const QString& key) const;
    // Whether the document may take the element; shows the message with bShow.
    virtual BOOL GetCheckResultText(const tagCheckResult& result, BOOL bShow, int hostKind, QString* text = nullptr);
    // Why the verifier refused a text: its first error into the output pane, which shows itself
    // on that page (a replacement refused in the element at the cursor says so there).
    void ReportCheckError(const tagCheckResult& result);
    // The wait cursor from Begin to the matching End of a long edit (find, replace all, paste,
    // rows, reformat); the pairs nest.
    void BeginWaitCursor();
    void EndWaitCursor();
    // Framework modified flag.
    virtual void SetDocModified(BOOL modified) { m_bDocModified = modified; }
    virtual BOOL GetDocModified() const { return m_bDocModified; }

    // Settings of the headless engine (used when the hooks are not overridden).
    tagCoordinate m_cursor;
    BOOL m_bOverwrite = TRUE;
    int m_bShowSymbol = 0;
    ICompileExecuter* m_pVerifier = nullptr;
    const ICallParameters* m_pCalls = nullptr;
    int m_nRecordKind = 0;
    QString m_strProgramName;
    int m_nWatchPosts = 0;
    // While set, the messages an edit would show are collected here instead, so that a command
    // made of several edits (a paste) reports them in its own question.
    QStringList* m_pHeldMessages = nullptr;

    // ---- Queries ----
    BOOL GetElemByCoor(std::uint32_t row, std::uint32_t col, LDElemPtr& elem) const;
    LDElemPtr GetElem(std::uint32_t row, std::uint32_t col) const;
    std::uint32_t GetMaxElemRow() const { return m_pData->GetMaxElemRow(); }
    // The last row anything occupies: the last element's row, or further down the last row of
    // a function block standing above it.
    std::uint32_t GetLastRowInUse() const;
    // How far above a row a function block reaching into it may stand.
    static constexpr std::uint32_t kBlockLookBack = 20;
    // The last row the cursor reaches: the data's extent, and at least one empty row below the
    // last rung in use, where the next rung is typed; the closing rung when one ends the ladder
    // (new rungs go above it).
    std::uint32_t GetRowExtent() const;
    // The row holds the instruction that ends the program (END, SRET or IRET) and nothing but
    // the wire leading to it.
    bool IsClosingRung(std::uint32_t row) const;
    // First rows of all networks (a walk over the whole ladder; views ask for the rows they show).
    const CDWordArray* GetNetworks() { return &m_pData->GetNetworks(); }
    // Counts the changes of the ladder's structure (elements, lines, rows, the ladder itself).
    std::uint64_t GetChangeStamp() const { return m_nChangeStamp; }
    // Indexes of the first and the last network that start in the rows; -1 and -1 when none.
    void GetNetworkRange(std::uint32_t firstRow, std::uint32_t lastRow, int& firstIndex, int& lastIndex) const;
    int GetLeftMargin() const { return m_nLeftMargin; }
    BOOL SetLeftMargin(int pixels);
    LDElemPtr FindRowLeftElem(std::uint32_t row, std::uint32_t col) const;
    LDElemPtr FindNextElemInRow(std::uint32_t row, std::uint32_t col) const;
    LDElemPtr FindCoveringElem(std::uint32_t row, std::uint32_t col, BOOL bFuncBlocks) const;
    bool IsInsideElem(std::uint32_t row, std::uint32_t col) const;
    bool RowHasElem(std::uint32_t row) const;
    std::uint32_t CountFreeRows(std::uint32_t row, std::uint32_t col, std::uint32_t count) const;
    // Whether the rows can move down by count without leaving the grid.
    bool HasRoomBelow(std::uint32_t count) const;
    bool HasVLine(std::uint32_t row, std::uint32_t col) const { return m_pData->HasVLine(row, col); }
    static int GetTypeClass(int type);
    // END, SRET and IRET: the instructions a main program, a subroutine and an interrupt routine end with.
    static bool IsClosingInstruction(const QString& name);
    // Whether a checked element is a CALL or CALLP of the program named.
    static bool IsCallOf(const tagCheckResult& result, const QString& program);
    // The subroutine's name in a call's first operand (its quotes taken off).
    static QString CalleeName(const QString& operand);
    // FALSE, with the compiler's message (shown with bShow, else only into text), when the
    // subroutine named is the program being edited: a program that calls itself never ends.
    BOOL CheckCallee(const QString& callee, BOOL bShow, QString* text = nullptr);

    // Row layout in drawing units.
    const CLDRowLayout& GetRowLayout() const { return m_layout; }
    int GetRowHeight(std::uint32_t row) const { return m_layout.GetRowHeight(row); }
    std::int64_t GetRowTop(std::uint32_t row) const { return m_layout.GetRowTop(row); }
    std::uint32_t RowFromY(std::int64_t y, std::int64_t& top) const { return m_layout.RowFromY(y, top); }
    // Rows or block comments changed behind the engine's back (the ladder was read, cleared or
    // filled directly). The layout follows the ladder by itself; this counts the change for those
    // who keep their own view of the ladder, and the row changes are unknown from here on.
    void InvalidateRowLayout()
    {
        ++m_nChangeStamp;
        LoseRowChanges();
    }
    // Counts a change of rows or comments that the primitives below have already recorded.
    void CountRowChange() { ++m_nChangeStamp; }
    // Hands over the row changes since the last call in the order they happened; false when they
    // are not known (the ladder was replaced or changed directly, or too much happened), so that
    // the caller works out afresh what it keeps. Either way the record starts again empty.
    bool TakeRowChanges(std::vector<tagRowChange>& out);
    // A block comment's text changed in place (the modify command).
    void OnCommentChanged(std::uint32_t row) { RecordRowChange({tagRowChange::Comment, row, 0}); }

    // ---- History ----
    bool IsDirty() const { return GetDocModified() || m_undo.IsAwayFromSavePoint(); }
    void MarkSaved();
    bool CanUndo() const { return m_undo.CanUndo(); }
    bool CanRedo() const { return m_undo.CanRedo(); }
    void Undo();
    void Redo();
    void MarkAllForRecheck();
    void ClearAllAddrLists();
    void InvalidateAll(int resetRows);

    // ---- Primitives of the undo commands ----
    BOOL AddElem(const LDElemPtr& elem);
    BOOL RemoveElemAt(std::uint32_t row, std::uint32_t col);
    // Removes the element only while it is the one filed at its cell.
    BOOL RemoveThisElem(const LDElemPtr& elem);
    BOOL AddBlockElem(const LDElemPtr& elem);
    BOOL AddVLine(std::uint32_t row, std::uint32_t col, BOOL bConnect);
    BOOL RemoveVLine(std::uint32_t row, std::uint32_t col, BOOL bConnect);
    void MoveRowsDown(std::uint32_t row, std::uint32_t count);
    void MoveRowsUp(std::uint32_t row, std::uint32_t count);

    // ---- Elements ----
    BOOL InsertElem(const tagCheckResult& result, BOOL bOverwrite, UNDO::MultiCommand* group, BOOL bNoRedraw, BOOL bSkipChecks);
    BOOL CheckPlacement(int type, BOOL bVLine, std::uint32_t row, std::uint32_t col, BOOL bOverwrite, BOOL bShow);
    BOOL InsertVLine(const tagCheckResult& result, UNDO::MultiCommand* group, BOOL bNoCheck);
    BOOL DeleteVLineAt(std::uint32_t row, std::uint32_t col);
    BOOL InsertBlockComment(const tagCheckResult& result, UNDO::MultiCommand* group, BOOL bKeepCursor);
    BOOL ModifyElemAtCursor(const tagCheckResult& result);
    void InvertElem(std::uint32_t row, std::uint32_t col);
    BOOL CheckTypeChange(const tagCheckResult& result, int oldType);
    void ClearCells(std::uint32_t row, std::uint32_t col, std::uint32_t width, UNDO::MultiCommand* group);
    void RemoveLeftCover(std::uint32_t row, std::uint32_t col, UNDO::MultiCommand* group);
    BOOL MakeRoomRight(const LDElemPtr& elem, UNDO::MultiCommand* group);
    // Every call's box follows the parameters its subroutine has now (callparams.h): each
    // operand goes on to the parameter of its name, and the pins are the parameters in their
    // order and kinds. That is the binding the call has and the compile makes, not an edit: the
    // history and the modified state stay, except for a box that needs rows it does not have,
    // which takes them as an edit of its own. A call whose operands no longer meet its
    // parameters keeps what it has and is marked (CLDElement::m_strCallFault). True when any box
    // changed.
    bool FollowCallParameters();
    // A call's instruction with its operands in the order of the parameters their box named, as
    // the subroutine has them now (for an element entered again: a paste); else as it stands.
    QString CallTextAsBound(const CLDElement& e) const;

    // ---- Rows, ranges, layout ----
    BOOL InsertRow(std::uint32_t row);
    BOOL DeleteRow(std::uint32_t row);
    void DeleteRange(std::uint32_t firstRow, std::uint32_t lastRow, std::uint32_t firstCol, std::uint32_t lastCol,
                     UNDO::MultiCommand* group);
    void OptimizeDisplay(int nColumns);
    // The same re-layout as one step of the history, which stays (before a save that may fail:
    // the edits before it can still be undone).
    void LayOutAsStep(int nColumns);
    // A program that holds only the rung its kind ends with (END, SRET, IRET, as a new program is
    // written, for no window) stands as the right alignment puts it in nColumns; nothing the user
    // made moves, so the history and the modified state stay. True when the rung moved.
    bool AlignClosingRung(int nColumns);
    void RemoveEmptyRows();

    // ---- For the commands built on the engine (clipboard, find and replace, the view) ----
    // Hands a group to the history; the group is deleted when empty or refused.
    BOOL RunGroup(std::unique_ptr<UNDO::MultiCommand> group);
    // A group the caller has carried out, as one step of the history.
    void RecordGroup(std::unique_ptr<UNDO::MultiCommand> group);
    void ShowMessage(UINT id, BOOL bShow = TRUE);
    void ShowText(const QString& text, BOOL bShow = TRUE);
    // A check result made by hand for an element without operands (lines, comments, pulses).
    tagCheckResult HandResult(int type, const QString& text = {}) const;

protected:
    // The caller's group, else a new one held in own that the edit runs as its own step.
    static UNDO::MultiCommand* GroupOrOwn(UNDO::MultiCommand* group, std::unique_ptr<UNDO::MultiCommand>& own)
    {
        if (!group)
            own = std::make_unique<UNDO::MultiCommand>();
        return group ? group : own.get();
    }
    // A function block that starts above the row and covers it, else null.
    LDElemPtr CoveringBlockFromAbove(std::uint32_t row) const;
    void AfterHistoryStep();

    CLDData* m_pData = nullptr;
    bool m_bOwnsData = false;
    UNDO::CommandManager m_undo{nUndoLimit};
    int m_nHostKind = 3;
    int m_nLeftMargin = 0;
    CLDRowLayout m_layout;
    std::uint64_t m_nChangeStamp = 1;
    // Beyond this many changes between two takers the record is dropped as unknown.
    static constexpr size_t kMaxRowChanges = 4096;
    void RecordRowChange(const tagRowChange& change);
    void LoseRowChanges()
    {
        m_rowChanges.clear();
        m_bRowChangesKnown = false;
    }
    std::vector<tagRowChange> m_rowChanges;
    bool m_bRowChangesKnown = false;
    BOOL m_bDocModified = FALSE;
};
