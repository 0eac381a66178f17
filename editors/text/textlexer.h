#pragma once
// Colouring of program text lines, one lexer per kind of text (instruction list, data block).
// A lexer cuts one line into runs of styles whose lengths count UTF-8 bytes, the unit of the
// text control; it knows nothing of the control, so it is tested on strings alone. The colours
// and the font of the styles come from the settings store.
#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

// Styles of the program text control.
enum EnumTextStyle {
    emStyleDefault = 0,      // delimiters
    emStyleComment = 1,      // comment from "//"; every line of a protected program
    emStyleComment2 = 2,
    emStyleBinary = 3,
    emStyleOctal = 4,
    emStyleDecimal = 5,      // decimal or real literal, quoted string, short ASC operand
    emStyleHex = 6,
    emStyleElement = 7,
    emStyleLocal = 8,        // "#" and a local variable name
    emStyleGlobal = 9,       // global variable name
    emStyleKeyword = 10,
    emStyleError = 11,       // unrecognised token; text of a line that failed its check
    emStyleCallTarget = 12,  // CALL operand naming a program of the project
    emStyleOther = 13,
    emStyleCount = 14,
    emStyleLineNumber = 33,  // the control's line-number margin
};

// How a line is shown: 0 the caret line (not judged yet), 1 valid, 2 failed its check.
enum EnumLineCheckState { emLineUnchecked = 0, emLineValid = 1, emLineFailed = 2 };

struct tagStyleRun {
    int bytes = 0;
    int style = 0;
    bool operator==(const tagStyleRun& o) const { return bytes == o.bytes && style == o.style; }
};

// Look of one style.
struct tagTextStyle {
    int style = 0;
    QColor fore;
    QColor back;
};

// The font and styles of a kind of program text, read from the settings store (defaults when a
// key is missing).
struct tagTextLook {
    QString fontName;
    int fontSize = 9;
    // The text lines its parts up in columns of tabs and blanks (an instruction list's operands
    // and comments): it is shown in a fixed-pitch face, the one named when it has a fixed pitch.
    bool columns = false;
    QList<tagTextStyle> styles;
};

class CTextLexer {
public:
    virtual ~CTextLexer() = default;
    // The runs that style the line; their bytes add up to the line's UTF-8 length.
    virtual QList<tagStyleRun> StyleLine(QStringView text, int lineState) const = 0;
    virtual tagTextLook Look() const = 0;

protected:
    // Appends a run of the piece's UTF-8 length, merged with the previous run of the same style.
    static void Append(QList<tagStyleRun>& runs, QStringView piece, int style);
    static void AppendBytes(QList<tagStyleRun>& runs, int bytes, int style);
};

// What the instruction-list colouring asks of the open project.
class IILLexerContext {
public:
    virtual ~IILLexerContext() = default;
    // A program of the project has this display name (letter case ignored).
    virtual bool IsProgramName(const QString& name) const = 0;
    // The document's local variable table holds this value name (exact case).
    virtual bool IsLocalVariable(const QString& name) const = 0;
    // The global variable table holds this name (exact case).
    virtual bool IsGlobalVariable(const QString& name) const = 0;
};

class CILLexer : public CTextLexer {
public:
    // Kind of a token by its place after the mnemonic: 1 the name a CALL calls, 3 the text of ASC.
    enum EnumTokenKind { emTokenPlain = 0, emTokenCallTarget = 1, emTokenAscText = 3 };

    // The keyword list: the model's instruction words (compared without letter case).
    void SetKeywords(const QStringList& words);
    void SetContext(const IILLexerContext* context) { m_pContext = context; }
    // Every line of a protected program is shown as a comment.
    void SetProtected(bool on) { m_bProtected = on; }

    QList<tagStyleRun> StyleLine(QStringView text, int lineState) const override;
    tagTextLook Look() const override;
    int ClassifyToken(const QString& token, int kind) const;
    bool IsKeyword(const QString& token) const { return m_keywords.contains(token.toUpper()); }

    static bool IsHexLiteral(QStringView t);
    static bool IsOctalLiteral(QStringView t);
    static bool IsBinaryLiteral(QStringView t);
    static bool IsDecimalLiteral(QStringView t);
    static bool IsRealLiteral(QStringView t);
    // The verifier's decimal constant "K" followed by a decimal number.
    static bool IsKConstant(QStringView t);
    static bool IsElementAddress(QStringView t);
    static bool IsCompositeElementAddress(QStringView t);

private:
    QSet<QString> m_keywords;
    const IILLexerContext* m_pContext = nullptr;
    bool m_bProtected = false;
};

// Data block lines: plain text, a comment from "//", and the whole text of a failed line in the
// error colours (white on crimson).
class CDBLexer : public CTextLexer {
public:
    QList<tagStyleRun> StyleLine(QStringView text, int lineState) const override;
    tagTextLook Look() const override;
};
