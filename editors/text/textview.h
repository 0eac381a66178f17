#pragma once
// The editor view of program texts kept line by line in the text control: the control's
// container lexer styles each line through the view's lexer; the line the caret leaves is
// checked and, when valid, rewritten in its normal form (a failed line gets the check-failure
// marker and shows its messages as a call tip on hovering); bookmarks, line numbers, word-wise
// undo, and find, replace and go to for the find sheet. The instruction-list view and the
// data-block view derive from it and give the lexer, the check and the normal form.
#include "app/framesvc.h"
#include "editors/text/textsearch.h"
#include "extlib/gorlen/ldcheckresult.h"
#include "platform/core/messages.h"
#include "platform/widgets/docview.h"
#include <memory>

class CBusyProgress;
class QTimer;
class CGCMTextCtrl;
class CTextLexer;
class CTextPrintLayout;
class CTextDoc;
class QKeyEvent;
class QMenu;
struct tagCheckResult;

// The search options of a find sheet request.
tagFindOptions g_FindOptions(const tagFindRequest& request);

// The notice a key typed into a program that monitoring keeps from changes shows; it goes when
// the program can be changed again.
constexpr UINT kReadOnlyKeyNotice = 65316;

class CGCMTextView : public CView, public CMsgWnd, public ITextLineChecker {
    Q_OBJECT
public:
    // Commands of the text views (the menus' edit, bookmark and view items).
    enum : UINT {
        ID_EDIT_CLEAR = 57632, ID_EDIT_COPY = 57634, ID_EDIT_CUT = 57635, ID_EDIT_PASTE = 57637,
        ID_EDIT_SELECT_ALL = 57642, ID_EDIT_UNDO = 57643, ID_EDIT_REDO = 57644,
        ID_BOOKMARK_TOGGLE = 32918, ID_BOOKMARK_NEXT = 32919, ID_BOOKMARK_PREV = 32916, ID_BOOKMARK_CLEAR = 32990,
        ID_VIEW_LINENUMBER = 33055, ID_EDIT_TOGGLE_INSERT = 33098, ID_INDICATOR_OVR = 59140,
        ID_INDICATOR_POSITION = 59139, ID_FILE_PRINT_SETUP = 57606, ID_FILE_PRINT = 57607, ID_FILE_PRINT_PREVIEW = 57609,
    };

    explicit CGCMTextView(QWidget* parent = nullptr);
    ~CGCMTextView() override;

protected:
    // A view with a control of its own kind (taken over as a child).
    CGCMTextView(CGCMTextCtrl* ctrl, QWidget* parent);

public:

    CGCMTextCtrl* GetCtrl() const { return m_pCtrl; }
    CTextDoc* GetTextDoc() const;

    // Hooks of the derived views (defaults: plain text, everything valid, no normal form).
    virtual const CTextLexer* Lexer() const { return nullptr; }
    virtual BOOL VerifyLine(const QString& text, QString& message, tagCheckResult& result);
    virtual BOOL NormalizeLine(QString& out, const QString& text, const tagCheckResult& result);
    virtual void SetupStyles();
    // Styles one line from the styling position (the line's start) in the given check state.
    virtual void StyleLine(const QString& text, int lineState);
    virtual void RestyleLine(int line, int state);
    virtual QString GetLineText(int line) const;
    virtual void InitControl();
    virtual void GoToLine(int line);
    virtual void SelectLine(int line);
    virtual void SetCaretInLine(int line, int offset);
    virtual void OnCharTyped(char c);
    virtual void OnCaretLineChanged(int newLine, int oldLine);
    virtual void ShowContextMenu(const QPoint& globalPos) {}
    // A context menu resource whose commands go to this view, its document and the main window
    // (insert/overwrite switches this view's control); the caller owns it.
    QMenu* BuildMenu(UINT menuId, QWidget* parent);

    // ITextLineChecker: verifies the line and, unless noRewrite, rewrites a valid line in its
    // normal form (without modification notifications). A blank line is valid. A selection keeps
    // covering the text it covered.
    BOOL CheckLine(int line, BOOL noRewrite) override;
    // CheckLine's verdict on a line's text: state emLineValid or emLineFailed and, unless
    // noRewrite, the normal form the line takes (a null string where it keeps its text).
    BOOL JudgeText(const QString& text, BOOL noRewrite, int& state, QString& normal);
    // ITextLineChecker: the lines of a replace-all are judged behind a progress window that can
    // cancel them before anything changes, then put in as one undo step (textview_edit.cpp).
    bool ReplaceLines(ITextBuffer& text, const tagReplacedLines& r) override;

    // Editing commands with the re-check of the lines they touch (textview_edit.cpp). A paste or
    // an undo of many lines keeps the window answering behind a progress window; the paste can
    // be cancelled until its text goes in.
    void Paste();
    void Undo();
    void Redo();
    void ToggleBookmark();
    virtual void NextBookmark();
    virtual void PreviousBookmark();
    void ClearBookmarks();
    void ToggleLineNumbers();
    void ToggleOvertype();
    bool IsOvertype() const;
    void UpdateLineNumberMargin();
    // "行: %4d, 列: %4d" with the caret's line and byte column, both from 1.
    QString PositionText() const;
    // Styles and checks every line not styled yet (the control asks for it while painting).
    void ColouriseAll();

    // Find sheet requests (WM_FIND_REPLACE): 0 find next, 1 replace, 2 go to line, 3 replace all.
    virtual LRESULT OnFindReplace(WPARAM command, const tagFindRequest& request);
    // The line number of a go-to request (from 1); a number beyond the last line is refused
    // with 62270 and gives -1.
    int GoToLineRequest(const QString& number);
    BOOL FindNext(const tagFindOptions& o, BOOL fromStart, BOOL quiet);
    BOOL ReplaceCurrent(const tagFindOptions& o, const QString& replace, BOOL quiet);
    int ReplaceAll(const tagFindOptions& o, const QString& replace);
    int FindAllInView(const tagFindOptions& o, const QString& programPath, BOOL listHits);
    // The find sheet's find all in this program: the output pane's find page lists every match
    // (its start line, the matches, the summary). Views whose matches are not listed leave it.
    virtual bool ListAllMatches(const tagFindRequest& request);
    // Moves the find sheet off the selection when it covers its start.
    void PlaceFindSheet();
    CTextSearch& Search() { return *m_pSearch; }
    // The messages of the call tip shown last (empty when none was shown).
    QString LastTipText() const { return m_strLastTip; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnInitialUpdate() override;
    // A new text was put into the control: the caret's line is not one the user left, and no
    // change of the user's is there to undo or redo with a rewrite.
    void ResetCaretTracking()
    {
        m_nLastCaretLine = -1;
        ForgetLastChange();
        m_redoSteps.clear();
    }
    // The document may be edited (not protected, not locked).
    virtual bool CanEdit() const;
    // The view became the active one (its control got the focus).
    virtual void OnActivate();

    // Settings shared by the text views.
    static int LineNumbersSetting();

    // Printing (textview_print.cpp): the lines printed before the text (none by default), the
    // layout of the text as it is now, and the print commands of the environment's print layer.
    virtual QStringList BuildPrintHeader() const { return {}; }
    virtual bool IsDataBlockPrint() const { return false; }
    std::unique_ptr<CTextPrintLayout> MakePrintLayout() const;
    void OnFilePrint();
    void OnFilePrintPreview();

protected:
    void focusInEvent(QFocusEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void RegisterCommands();
    void RegisterPrintCommands();
    void UndoOrRedo(unsigned canMessage, unsigned message);
    void ApplyStyleRuns(const QString& text, int lineState);
    // Puts the normal form in place of the line's text (was) without modification notifications.
    // The rewrite of a line the user's last change touched undoes and redoes with that change.
    void RewriteLine(int line, const QByteArray& was, const QString& normal);
    // The last undo step is no longer a change of the user's that a rewrite joins.
    void ForgetLastChange() { m_nChangeFirst = m_nChangeLast = -1; }

    CGCMTextCtrl* m_pCtrl = nullptr;
    std::unique_ptr<CTextSearch> m_pSearch;
    int m_nTypingState = 0;
    int m_bLineNumbers = 0;
    int m_bRecheck = 1;
    int m_bRecording = 1;
    int m_nLastCaretLine = -1;
    bool m_bInitialised = false;
    // Hovering shows the messages of lines marked failed only (the data block checks any line).
    bool m_bTipOnFailedLinesOnly = true;
    // A paste checks the lines it added; the data block also the line the paste ends in.
    bool m_bCheckLastPastedLine = false;
    // Commands the view's own menus give to the control (not part of the routing chain).
    CCmdTarget m_menuCommands;
    QString m_strLastTip;
    // The lines the user's last change touched, while that change is the last undo step (-1: no
    // such change). The rewrite of one of them gets a step of the control's own, marked with
    // kJoinedStepToken: an undo of that step goes on through the change before it.
    int m_nChangeFirst = -1, m_nChangeLast = -1;
    static constexpr int kJoinedStepToken = 0x6A6F;
    bool m_bJoinedStepUndone = false;
    // For each undo that can still be redone, the latest last: the number of the control's steps
    // it took back, which its redo puts in again.
    QList<int> m_redoSteps;

protected slots:
    // The caret moved (or may have): a line the caret left is judged.
    void OnUpdateUI(int updated);

private:
    // A pasted line: its text, its verdict and the normal form it takes (null: it stays).
    struct tagPastedLine {
        QByteArray text;
        int state = 0;
        QString normal;
    };
    void PasteStream(QByteArray clip, CBusyProgress& busy);
    void PasteShape(const QByteArray& clip, bool rectangular, CBusyProgress& busy);
    // A column from the clipboard put in at the caret, line by line below it, as the control's own
    // rectangular paste does, in runs of lines with the window answering between them; false
    // (nothing changed) where the control's own paste must do it: a selection, virtual space.
    bool PasteColumnInRuns(const QByteArray& clip, CBusyProgress& busy);
    // Judges the first count lines; false once a cancellable judging was cancelled.
    bool JudgeLines(QList<tagPastedLine>& lines, int count, CBusyProgress& busy, bool cancellable);
    // Marks and colours the lines from line first on (a state below 1 leaves the line's mark);
    // the progress tells of `judged` lines.
    void MarkJudgedLines(int first, const QList<tagPastedLine>& lines, int judged, CBusyProgress& busy);

    // Colouring: a line judged (without rewrite) and coloured; lines waiting to be coloured a
    // slice at a time (from, to), the slices, and the top of the view last coloured ahead.
    void ColourLine(int line, int caretLine);
    void AddPendingColour(int from, int to);
    void MovePendingColour(int line, int linesAdded);
    void ColourPendingLines();
    static constexpr int kColourAtOnce = 2000;
    static constexpr int kColourMargin = 100;
    static constexpr int kColourSliceMs = 20;
    int m_nPendingFrom = 0, m_nPendingTo = 0;
    // The progress window of the Replace All under way (its search, judging and putting in).
    CBusyProgress* m_pReplaceBusy = nullptr;
    int m_nColouredAheadTop = -1;
    bool m_bColourAllNow = false;
    QTimer* m_pColourTimer = nullptr;

private slots:
    void OnStyleNeeded(int position);
    void OnModified(int position, int type, const char* text, int length, int linesAdded, int line, int, int, int, int);
    void OnSavePointReached();
    void OnSavePointLeft();
    void OnDwellStart(int position, int x, int y);
    void OnDwellEnd(int position, int x, int y);
    void OnContextMenu(const QPoint& globalPos);
    void OnKeyTyping(QKeyEvent* e, bool* handled);
};
