#pragma once
// The view of the ladder programs. CLDView shows one ladder program as a grid: it forwards keys
// and mouse actions to its cursor model, paints through the ladder painter, and opens the in-place
// entry box. (The IL and data-block editors: ilview.h, dbview.h.)
#include "app/framesvc.h"
#include "editors/ld/bigscrollview.h"
#include "editors/ld/ldcursor.h"
#include "editors/ld/ldpainter.h"
#include "editors/ld/ldviewcmds.h"
#include "extlib/gorlen/lddraw.h"
#include "platform/core/messages.h"
#include "platform/widgets/editcommit.h"
#include <QVector>
#include <memory>

class CLDDoc;
class CSoftAddrMap;
class CLDManualInputDlg;
class QMenu;
class QPrinter;
struct tagCheckResult;
struct tagFileNote;

class CLDView : public CBigScrollView, public CMsgWnd, public IProgramSearchView, public IPendingEdit {
    Q_OBJECT
public:
    CLDView();
    ~CLDView() override;

    CLDDoc* GetLDDoc() const;
    CLDCursorModel& GetCursorModel() { return *m_pCursor; }
    bool HasCursor() const { return m_pCursor != nullptr; }
    const tagLDDrawStyle& GetDrawStyle() const { return m_style; }
    int GetZoom() const { return m_nZoom; }
    int GetViewMode() const { return m_nViewMode; }
    // 1 while monitoring (the elements draw values and power flow), else 0. A change marks every
    // element for a new address check; leaving monitoring empties their address lists.
    void SetViewMode(int mode);
    // Tells the main window that the visible elements may have changed (only while monitoring).
    void PostWatchListChangedWhileMonitoring();

    // CView
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint) override;

    // Geometry, scrolling and zoom.
    void EnsureGridGeometry();
    // The grid sizes and drawing style again from the settings and the frame's drawing objects.
    void ReloadStyle();
    void UpdateLeftMargin();
    void UpdateScrollSizes();
    // The program was saved or compiled: the margin follows the network labels it now needs.
    void ShowSavedState();
    void SetZoom(int percent);
    // After the elements switched between symbols and addresses.
    void OnSymbolDisplayChanged();
    void EnsureVisible(const tagLDRect& r);
    // The visible area in drawing units (scroll and zoom applied).
    tagLDRect GetVisibleRect() const;
    int RowsPerPage() const;

    // Cursor and selection.
    void SetCursorCell(const tagCoordinate& cell, BOOL bEnsureVisible);
    void Refresh(BOOL bCollapse, BOOL bEnsureVisible, BOOL bMarked);
    void AdvanceCursor(BOOL bNextRow);
    BOOL IsEditBlocked() const;
    BOOL CanAddInCursorRow() const;
    BOOL IsOverwriteMode() const;

    // In-place entry.
    void OpenInputBox(int mode, const QString& text, int elemKind, int operandIndex);
    CLDManualInputDlg* GetInputBox() const { return m_pInputBox.get(); }
    bool IsInputBoxOpen() const;
    // What the entry box holds is entered, as Enter would, before a save, compile, download or
    // close: with the keyboard in it, and while it waits in a ladder behind another window.
    QString CommitPendingEdit() override;
    bool HasPendingEdit() const override;
    // A double click (or Enter) at a point in drawing units.
    void OpenElementAt(std::int64_t x, std::int64_t y);
    // The element kind of an instruction word from the model's instructions; 9999 when unknown.
    int GetInstructionKind(const QString& word) const;

    // Instruction tree drag and drop (screen points).
    BOOL CanDropInstruction(const QString& text, int screenX, int screenY);
    BOOL DropInstruction(const QString& text, int screenX, int screenY, BOOL bAtCursor);
    virtual BOOL InsertInstructionAtCursor(const QString& text);
    // The simple entry of a contact or coil operand for an instruction word.
    void RunSimpleWizard(int elemKind, const QString& word, UINT captionId);

    // ---- Commands (ldview_cmds.cpp) ----
    // The state the enable rules of the commands look at (all of it, or what the command needs).
    tagLDCommandState GetCommandState(UINT forId = 0) const;
    BOOL SelectionHasElements() const;
    // The selected cells (rows and columns from first to last).
    void GetSelectionBlock(std::uint32_t& row1, std::uint32_t& row2, std::uint32_t& col1, std::uint32_t& col2) const;
    void RunCommand(UINT id);
    void DeleteSelection();
    void SelectAll();
    void DeleteSelectedRows();
    void InsertBlockCommentAtCursor();
    void EditBlockComment(const LDElemPtr& elem);
    void EditElementComment();
    void SetCommentLines(int lines);
    void OnOptimizeDisplay();
    // A program just converted to a ladder stands as the converter laid it out (its outputs in
    // the last column): it is laid out for this window as the optimised display does, and kept.
    void LayOutConverted();
    // A new program (only the rung its kind ends with, written for no window) stands where the
    // right alignment puts it in this window from the moment it shows.
    void AlignNewProgram();
    // The columns the right alignment fills: the set column, else the window's width.
    int AlignedColumns();
    void OpenCursorElement();
    // Puts the verified instruction text in place of the element at the cursor as one undo step;
    // false (element unchanged) when the verifier refuses the text.
    bool ReplaceCursorElement(const QString& text);
    // The instruction dialog for a new (empty text) or an edited instruction.
    void RunInstructionDialog(int elemKind, UINT captionId, BOOL bFixedCategory, const QString& text);
    // The subroutine call dialog for a new (empty text) or an edited call (with the parameter
    // each of its values went to).
    void RunCallDialog(const QString& text, const QStringList& boundTo = {});
    // A new call typed in the entry box: with enter (Enter was pressed) entered as typed when
    // complete, else the dialog on it, taking the keys that follow where the line was going.
    void EnterTypedCall(const QString& text, bool enter);
    void AddCursorElemToMonitorTable(UINT commandId);
    // The addresses of the element at the cursor that are no constants, with their data types.
    QList<QPair<QString, quint32>> CursorMonitorAddresses() const;
    BOOL HasMonitorAddress() const { return !CursorMonitorAddresses().isEmpty(); }
    // The project tree's notes (the block comments) of the program again; nMode 1 also stores them.
    void UpdateFileNotes(int nTreeFlag, int nMode);
    // Once the program's window is open: the record's notes made those of the ladder (when the
    // record holds none) and followed from here on, so that the first edit costs no walk.
    void AdoptFileNotes();
    // How often this view listed the program's notes by a walk over the whole ladder.
    int GetNotesWalks() const { return m_nNotesWalks; }
    // Remembers the notes the record holds after this view brought them up to date.
    void RememberNotes(const QVector<tagFileNote>& notes);
    // The context menu of the view's mode (the caller owns it).
    QMenu* BuildContextMenu();
    // Printing (ldprint.cpp): through the print dialog, into a preview, or to the given printer.
    void PrintLadder(QPrinter& printer);
    void OnFilePrint();
    void OnFilePrintPreview();
    void OnFilePrintSetup();

    // ---- Write and force (ldforce.cpp) ----
    // The element at the cursor with the address list the monitoring cycle verified for its
    // current text; null otherwise (no element, nothing watched, text changed since).
    LDElemPtr CursorMonitoredElem() const;
    // Its address list as the dialogs take it: keyed "0", "1", ... in operand order, constants
    // excluded from offering, the values and force states of the last read.
    std::unique_ptr<CSoftAddrMap> CursorElemMap() const;
    BOOL CanForceOrWriteAtCursor(BOOL bForce) const;
    BOOL CanUnforceAtCursor() const;
    // The element at the cursor has operands, and each is an input (X).
    bool CursorReadsInputsOnly() const;
    // 1 force, 2 write, 3 unforce: the batch dialog for the element; 0: the set-element dialog.
    void EditElementOperands(int mode);
    // While the set-element dialog is open, a click in a rung hands it the element's operands.
    void UpdateSetElementDlg(int operandIndex);
    // The index of the clicked operand of the element at the cursor (logical point), at least 0.
    int ClickedOperandIndex(std::int64_t x, std::int64_t y) const;
    // The debug menu's write and force commands; FALSE for other ids.
    BOOL RunForceCommand(UINT id);

    // The text of the status indicator: "行: %4d, 列: %4d".
    QString CursorPositionText() const;
    void ShowCursorPosition();

    // The find sheet (ldviewfind.cpp): the next element whose instruction matches (past the last
    // match 62271 says the search is complete, and the next one starts over; with bMultiProgram
    // the sheet goes on with the next program), replacing in the cursor's element or everywhere (each replaced
    // instruction verified again; a replace-all is one undo step), every match of the program.
    // wrapped: the start went round from the last cell to the first (or up from the first).
    BOOL GetSearchStart(BOOL bDown, tagCoordinate& out, BOOL bMultiProgram, bool* wrapped = nullptr);
    BOOL FindNext(const QString& text, BOOL bDown, BOOL bMatchCase, BOOL bWholeWord, BOOL bMultiProgram);
    BOOL ReplaceCurrent(const QString& text, const QString& replacement, BOOL bDown, BOOL bMatchCase, BOOL bWholeWord,
                        BOOL bMultiProgram);
    int ReplaceAll(const QString& text, const QString& replacement, BOOL bDown, BOOL bMatchCase, BOOL bWholeWord);
    int FindInProject(const QString& text, BOOL bDown, BOOL bMatchCase, BOOL bWholeWord, const QString& programPath, BOOL bList);
    // The searches over several programs (the find sheet's "all programs" scope).
    bool FindNextInProgram(const tagFindRequest& r) override;
    bool ReplaceInProgram(const tagFindRequest& r) override;
    int ReplaceAllInProgram(const tagFindRequest& r) override;
    int FindAllInProgram(const tagFindRequest& r, const QString& programPath, bool list) override;
    // The word the find sheet opens with: the second word of the cursor's element, else its first.
    QString GetCursorOperand() const;
    // The instruction of the element under the cursor, for help (empty on an empty cell).
    QString GetCursorHelpKeyword() const;
    // The sheet's commands: 0 find next, 1 replace, 2 go to row, 3 replace all, 4 list all.
    LRESULT OnFindReplace(WPARAM command, const tagFindRequest& request);
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

signals:
    void cursorMoved();

protected:
    void OnDraw(QPainter& dc, const QRect& updateLogical, std::int64_t scrollX, std::int64_t scrollY) override;
    void OnDragTo(const QPoint& pos) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;

private:
    void ToLogical(const QPoint& p, std::int64_t& x, std::int64_t& y) const;
    tagLDPaintState PaintState(std::int64_t scrollX, std::int64_t scrollY) const;
    void RegisterCommands();
    // The cursor row may take an element (no block comment there); says so when not.
    BOOL CheckRowFree();
    // Row free and the document's placement rule for an element of the type at the cursor.
    BOOL PrepareInsert(int type, BOOL bVLine, BOOL bOverwrite);
    void InsertHandElem(int type, BOOL bOverwrite);
    void AfterEdit();

    std::unique_ptr<CLDCursorModel> m_pCursor;
    tagLDDrawStyle m_style;
    std::unique_ptr<CLDLadderPainter> m_pPainter;
    std::unique_ptr<CLDManualInputDlg> m_pInputBox;
    int m_nZoom = 100;
    int m_nViewMode = emViewEdit;
    // The notes of the record as this view last left them (their storage and count): only
    // notes nobody else replaced since follow an edit's row changes in place.
    const void* m_pNotesSeen = nullptr;
    qsizetype m_nNotesSeen = -1;
    int m_nNotesWalks = 0;
    bool m_bScrollSized = false;
    // The answer of SelectionHasElements for one selection of one ladder state.
    mutable tagLDRect m_cachedSelection;
    mutable std::uint64_t m_nCachedStamp = 0;
    mutable BOOL m_bCachedHasElements = FALSE;
    // Where a Find Next said the search was complete: the next one from there starts over.
    struct {
        bool pending = false;
        tagCoordinate at;
        bool down = true;
        QString text;
    } m_findEnd;
};
