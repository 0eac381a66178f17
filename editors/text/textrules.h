#pragma once
// The line checks of the program texts. A line is verified by the model's verifier (the
// instruction-list or the data-block verifier of the compiler library); a failure gives the
// catalogue messages of its errors, one per line; a valid line is rewritten in its normal layout.
// Both editors call these rules for the line the caret leaves, for pasted lines and after a
// replacement.
#include "extlib/gorlen/ldcheckresult.h"
#include "platform/core/wintypes.h"
#include <QString>

class ICompileExecuter;

// The messages of a failed check: each error's catalogue text formatted with its text and, when
// it has one, its number; each followed by "\n".
QString g_CheckResultMessages(const tagCheckResult& result);
// The comment of a line from its "//" (outside strings) to the end, trailing blanks dropped;
// empty when the line has none.
QString g_LineComment(const QString& line);

class CILLineRules {
public:
    // Without a verifier every line counts as valid and none is rewritten.
    void SetVerifier(ICompileExecuter* verifier) { m_pVerifier = verifier; }
    ICompileExecuter* GetVerifier() const { return m_pVerifier; }
    // Where the program stands (EnumPOUKind) and how symbols are shown, for the check whether an
    // instruction may stand in this program.
    void SetProgramKind(int kind) { m_nProgramKind = kind; }
    void SetShowSymbol(int on) { m_nShowSymbol = on; }
    // Lines of a protected program are never verified.
    void SetProtected(bool on) { m_bProtected = on; }

    BOOL VerifyLine(const QString& text, QString& message, tagCheckResult& result) const;
    // The normal layout: mnemonic in capitals, a tab stop, the operands each behind one blank
    // (symbols or addresses by the addressing way), the comment 28 characters after the end of
    // the mnemonic and its tabs (each tab counted as one), or one blank after longer operands.
    static QString NormalizeLine(const QString& text, const tagCheckResult& result, int addressWay);

private:
    ICompileExecuter* m_pVerifier = nullptr;
    int m_nProgramKind = 3;
    int m_nShowSymbol = 0;
    bool m_bProtected = false;
};

class CDBLineRules {
public:
    // Lines longer than this are checked but never rewritten (nothing of them is cut).
    static constexpr int nMaxLineWidth = 1000;

    void SetVerifier(ICompileExecuter* verifier) { m_pVerifier = verifier; }
    ICompileExecuter* GetVerifier() const { return m_pVerifier; }

    // An empty line is valid; without a verifier every line is.
    BOOL CheckLine(const QString& line, QString* errors, tagCheckResult* result) const;
    // The layout of a valid line: the address in capitals padded to 8 characters, the values
    // joined by ", ", the comment from column 28 (or right after a longer body). FALSE when
    // the line is left as it is.
    static BOOL FormatLine(QString& line, const tagCheckResult& result);

private:
    ICompileExecuter* m_pVerifier = nullptr;
};
