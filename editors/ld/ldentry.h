#pragma once
// The rules of the in-place instruction entry of the ladder view, without a window: the words of
// the typed text and the one the caret touches, the suggestion list, the operand tip, and what
// OK does with the text (the mnemonic of the chosen icon, the IL verifier's check, the element
// written through the edit engine as one undo step). The entry box widget only shows this state
// and forwards its edits, keys and buttons.
#include "platform/core/wintypes.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class CLDEditEngine;
class CGVTList;
class ICompileExecuter;
class IInstructionQueryer;

// The icons of the entry box: 0 LD, 1 LDI, 2 LDP, 3 LDF, 4 STL, 5 OUT, 6 instruction box, 7 call.
enum EnumEntryIcon { emIconLD, emIconLDI, emIconLDP, emIconLDF, emIconSTL, emIconOUT, emIconBox, emIconCall, emIconCount };

// A variable offered by the suggestion list.
class CLVTList;

struct tagEntryVariable {
    QString address, symbol, comment;
};

// The named variables of a local variable table, in table order.
QList<tagEntryVariable> g_EntryVariables(const CLVTList& locals);

// Where the suggestions come from.
struct tagEntrySources {
    IInstructionQueryer* queryer = nullptr;       // application instructions and their comments
    QList<tagEntryVariable> locals;               // the program's local variables, in table order
    const CGVTList* globals = nullptr;            // the project's global variables
};

// The operand tip of one instruction: what the model's instruction description says of it.
struct tagOperandTip {
    QString name;                      // as shown
    QString description;               // "--" when none
    QList<DWORD> kindMasks;            // per operand: accepted operand kinds
    QList<DWORD> dataTypes;            // per operand: data-type bits
    QStringList descriptions, names;   // per operand
    int current = 1;                   // 1-based operand shown in bold

    QString OperandName(int i) const { return names.value(i).isEmpty() ? descriptions.value(i) : names.value(i); }
    QString HeaderLine() const;
    QString OperandLine() const;
    QString TypeWord() const;
    QString TypeLine() const;
    QString KindsLine() const;
    // Width (at most 400) and height of the tip for a font's average character width and height.
    void Measure(int aveCharWidth, int charHeight, int& width, int& height) const;
    // The operand line's three parts as drawn: before, current (bold), after, elided with
    // "... " and " ..." to fit the room (widths measured by the given functions).
    void ElideOperandParts(qreal room, const std::function<qreal(const QString&)>& plainWidth,
                           const std::function<qreal(const QString&)>& boldWidth, QString& before, QString& current,
                           QString& after) const;
};

class CLDEntryModel {
public:
    // Word index at the caret (see the text of GetWordAt's rules in ldentry.cpp).
    static int GetWordAt(const QString& text, int caret, bool bNext);
    // Position of the first blank behind word n; -1 when word n is the last or missing.
    static int GetWordEnd(const QString& text, int n);
    // The icon of an element kind: 0 → LD, 1 → LDI, 12 → LDP, 13 → LDF, 4 → STL, 6 → OUT, else box.
    static int IconOfKind(int elemKind);
    static QString MnemonicOfIcon(int icon);
    // Suggestions for a word: instruction names (bInstruction) or variables, ordered as the
    // entry box lists them (exact matches first, names that start with the word next in table order, other
    // matches last).
    static QStringList BuildSuggestions(const QString& word, bool bInstruction, const tagEntrySources& sources);
    // The operand tip of an instruction word for operand k (1-based); false when none is shown.
    static bool BuildOperandTip(IInstructionQueryer* queryer, const QString& word, int k, tagOperandTip& tip);

    // Opening: the view sets mode, text and element before the box shows.
    void Open(BOOL editMode, const QString& text, int elemKind, int operandIndex);
    void SetElement(int elemKind, int operandIndex);
    BOOL IsEditMode() const { return m_bEditMode; }
    int GetElemKind() const { return m_nElemKind; }
    int GetIcon() const { return m_nIcon; }
    void SetIcon(int icon) { m_nIcon = icon; }
    const QString& GetText() const { return m_strText; }
    int GetCurrentWord() const { return m_nCurrentWord; }
    int GetOperandIndex() const { return m_nOperandIndex; }
    int GetCaret() const { return m_nCaret; }

    // The edit changed: its text and caret. Afterwards the suggestion word and the tip operand
    // are current.
    void OnTextChanged(const QString& text, int caret);
    // The caret moved (or a selection was made: selStart != selEnd). Returns whether the
    // suggestions or the tip must be shown again.
    struct CaretChange {
        bool suggestions = false, tip = false, closeSuggestions = false;
    };
    CaretChange OnCaretMoved(int selStart, int selEnd);
    // The caret to put into the edit when it gets the focus.
    int CaretOnFocus();
    // The current word replaced by a suggestion or a chosen operand; the new text.
    QString ReplaceCurrentWord(const QString& text);
    // The word the suggestions are for; empty with no current word. bInstruction tells whether
    // instruction names are wanted.
    bool SuggestionWord(QString& word, bool& bInstruction) const;
    // The instruction word and operand of the tip.
    QString TipInstruction() const;

    // What OK did.
    enum EnumAcceptResult {
        emAcceptEmpty,        // message 63096 was shown; the box stays
        emAcceptCall,         // the subroutine-call command takes over; the box closes
        emAcceptNoVerifier,   // message 63097 was shown; the box stays
        emAcceptRefused,      // the verifier's first message went to the output pane; the box stays
        emAcceptDocRefused,   // the document refused (and said why); the box stays
        emAcceptDone,         // the element was written; the box closes
    };
    // Verifies the text and writes the element at the engine's cursor. A line the verifier
    // refuses is tried once more with the program's local variables named without their "#"
    // taken with it (as Enter takes the word typed last).
    EnumAcceptResult Accept(CLDEditEngine& engine, ICompileExecuter* verifier, BOOL overwrite);
    // The names of the program's local variables, for Accept.
    void SetLocalNames(const QStringList& names) { m_localNames = names; }
    // The line with every operand that names one of the local variables without its "#"
    // written with it, in the table's spelling.
    QString WithLocalMarks(const QString& line) const;
    // The text verified on OK: the icon's mnemonic in front when the first word differs from it.
    QString LineToVerify() const;
    BOOL IsOKPressed() const { return m_bOKPressed; }
    // Why the verifier refused the last text Accept was given (empty when it did not).
    QString RefusalText() const { return m_strRefusal; }
    void ClearOKPressed() { m_bOKPressed = FALSE; }
    // Whether typed text makes a subroutine call (the key-up of Space and OK check it).
    static bool IsCallText(const QString& text);

private:
    QString m_strText;
    BOOL m_bEditMode = FALSE;
    int m_nElemKind = -1;
    int m_nIcon = 0;
    BOOL m_bOKPressed = FALSE;
    QString m_strRefusal;
    int m_nCurrentWord = 0;
    int m_nCaret = -1;
    int m_nOperandIndex = 0;
    QStringList m_localNames;
};
