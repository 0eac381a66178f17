#pragma once
// The data-block editor: values for D and R registers, one assignment per line, edited as text.
// The line the caret leaves (Enter, arrow keys, a click on another line) is checked by the
// model's data-block verifier; a valid line is rewritten in the fixed layout (joined with the
// Enter that left it into one undo step), a wrong line gets the red "!" in the margin and the
// error colours, and hovering over a line shows its errors. Lines are checked one at a time;
// the whole text is never rechecked.
#include "editors/text/textlexer.h"
#include "editors/text/textrules.h"
#include "editors/text/textctrl.h"
#include "editors/text/textview.h"

class CDBDoc;

// The control of the data-block view: an error mark is the "!" marker with the line colour
// marker beside it (the colour is not stored; it follows the mark).
class CDBGCMEditCtrl : public CGCMTextCtrl {
    Q_OBJECT
public:
    enum { nLineColourMarker = 2 };

    explicit CDBGCMEditCtrl(QWidget* parent = nullptr);
    int SetLineCheckState(int line, int state) override;
    // Marks the line (the caret's line for -1) as failed; nonzero when it is marked.
    int MarkLineError(int line);
};

class CDBTextBaseView : public CGCMTextView {
    Q_OBJECT
public:
    explicit CDBTextBaseView(QWidget* parent = nullptr);

    CDBGCMEditCtrl* GetDBEditCtrl() const;
    CDBDoc* GetDBDoc() const;

    // The check and the layout of a line (the base knows no rules: every line fails, none is laid
    // out).
    virtual BOOL CheckDBLine(const QString& line, QString* errors, tagCheckResult* result);
    virtual BOOL FormatLine(QString& line, const tagCheckResult& result);

    BOOL VerifyLine(const QString& text, QString& message, tagCheckResult& result) override;
    BOOL NormalizeLine(QString& out, const QString& text, const tagCheckResult& result) override;
    BOOL CheckLine(int line, BOOL noRewrite) override;
    bool CanEdit() const override;
    void InitControl() override;
    void ShowContextMenu(const QPoint& globalPos) override;
    LRESULT OnFindReplace(WPARAM command, const tagFindRequest& request) override;
    // The data block's matches are not listed in the find page.
    bool ListAllMatches(const tagFindRequest&) override { return false; }
    void OnLineReplaced(int) override {}
    // Project, program, an empty line for the author and an empty line.
    QStringList BuildPrintHeader() const override;
    bool IsDataBlockPrint() const override { return true; }

    // Bookmarks go round: after the last one to the first, before the first to the last.
    void NextBookmark() override;
    void PreviousBookmark() override;
    void GoToLineNumber(int line);
    void SetViewFont(const QString& face, int points);
    // The document's modified flag follows the control.
    void UpdateModifiedFlag();

protected:
    void HandleKey(QKeyEvent* e, bool* handled);
    void AfterKeyRelease(QKeyEvent* e);
};

class CDBView : public CDBTextBaseView {
    Q_OBJECT
public:
    explicit CDBView(QWidget* parent = nullptr);

    void SetVerifier(ICompileExecuter* verifier);
    void RefreshModel();
    const CTextLexer* Lexer() const override { return &m_lexer; }
    BOOL CheckDBLine(const QString& line, QString* errors, tagCheckResult* result) override;
    BOOL FormatLine(QString& line, const tagCheckResult& result) override;
    // Whatever the percentage, the data block is shown at 10 points.
    void ApplyZoom(int percent);
    void OnActivate() override;

private:
    CDBLexer m_lexer;
    CDBLineRules m_rules;
    bool m_bOwnModel = false;
};
