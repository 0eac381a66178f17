#pragma once
// The instruction-list editor: one instruction per line, mnemonic first, operands separated by
// blanks, tabs or commas, a comment from "//". It colours tokens by the model's keyword list and
// the project's names, checks the line the caret leaves through the model's IL verifier (and
// whether the instruction may stand in this program), rewrites valid lines in the standard
// layout, switches the operands between symbols and addresses, offers the caret line's elements
// to a monitor table while monitoring, opens the instruction help with F1 and takes instructions
// dropped from the instruction tree.
#include "app/programverifier.h"
#include "editors/text/textlexer.h"
#include "editors/text/textrules.h"
#include "editors/text/textview.h"
#include <map>

class CILDoc;
class QMenu;

class CILView : public CGCMTextView, public IProgramSearchView, private IILLexerContext {
    Q_OBJECT
public:
    enum : UINT { ID_ADD_TO_MONITOR_FIRST = 33074, ID_ADD_TO_MONITOR_LAST = 33081 };

    explicit CILView(QWidget* parent = nullptr);
    ~CILView() override;

    CILDoc* GetILDoc() const;

    // The keyword list and the verifier of the bound model; by default those of the open project
    // (refreshed whenever the view becomes active).
    void SetModel(ICompileExecuter* verifier, const QStringList& keywords);
    void RefreshModel();

    const CTextLexer* Lexer() const override { return &m_lexer; }
    BOOL VerifyLine(const QString& text, QString& message, tagCheckResult& result) override;
    BOOL NormalizeLine(QString& out, const QString& text, const tagCheckResult& result) override;
    void ShowContextMenu(const QPoint& globalPos) override;

    bool IsKeyword(const QString& token) const { return m_lexer.IsKeyword(token); }
    int ClassifyToken(const QString& token, int kind) const { return m_lexer.ClassifyToken(token, kind); }
    // Inserts name and a blank at the caret and puts the caret behind them.
    void InsertInstructionText(const QString& name);
    BOOL PlaceCaretAtPoint(const QPoint& screenPoint);
    void DropInstructionAt(const QString& name, const QPoint& screenPoint);

    // 1 operands shown as symbols, 0 as element addresses. Switching rewrites the whole text when
    // anything changes (the document is then modified).
    int GetAddressingWay() const { return m_nAddressWay; }
    void SetAddressingWay(int symbol);

    // The elements the line reads or writes (element → data type); -1 for a line that fails
    // its check, else the number of element operands.
    int CollectMonitorElements(const QString& line, std::map<QString, quint32>* elements);
    BOOL CanAddLineToMonitor();
    void OnAddToMonitorTable(UINT commandId);
    // The menu the view shows (264 while not monitoring, 305 with "add to monitor table" while
    // monitoring); the caller owns it.
    QMenu* BuildContextMenu(QWidget* parent);

    // "Open" on the caret line: the wizard of a cut instruction, whose confirmed text replaces the
    // line's instruction (its comment stays); read-only while monitoring.
    bool CanOpenCaretLine() const;
    void OpenCaretLine();

    // The searches over several programs (the find sheet's "all programs" scope).
    bool FindNextInProgram(const tagFindRequest& r) override;
    bool ReplaceInProgram(const tagFindRequest& r) override;
    int ReplaceAllInProgram(const tagFindRequest& r) override;
    int FindAllInProgram(const tagFindRequest& r, const QString& programPath, bool list) override;

    // Project, program, author, the local variables and the title of the program text.
    QStringList BuildPrintHeader() const override;

    // The program became the active one: the model's words and verifier are taken again.
    void OnActivate() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool IsProgramName(const QString& name) const override;
    bool IsLocalVariable(const QString& name) const override;
    bool IsGlobalVariable(const QString& name) const override;
    void ApplyDocumentState();
    void ShowHelpAtCaret();

    CILLexer m_lexer;
    CProgramVerifier m_verifier;
    CILLineRules m_rules;
    QStringList m_words;
    int m_nAddressWay = 0;
    bool m_bOwnModel = false;
};
