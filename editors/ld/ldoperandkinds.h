#pragma once
// The operand kinds of the model's instruction description as the ladder editor names them
// (bit i of an operand-kind mask is kind i), and the operand texts composed from a kind and its
// numbers by the element selection and the simple element entry. The dialogs only bind widgets
// to these models; the IL verifier, not the models, decides whether an operand is valid.
#include "platform/core/wintypes.h"
#include <QList>
#include <QString>
#include <QStringList>

class CLDEditEngine;
class ICompileExecuter;
class IHardwareQueryer;
class IInstructionQueryer;

constexpr int nOperandKindCount = 25;
// The 25 names by bit; the names of bits 0 ("常数") and 23 ("字符串") follow the language and are
// loaded when still empty.
extern QString g_OperandKindNames[nOperandKindCount];
void g_LoadOperandKindNames();
// The names of the set bits of a mask, from bit 0 upward.
QStringList g_OperandKindList(DWORD mask);

// The digit count range of a bit group (KnX ...) for an operand's data-type bits, narrowed by
// the model's limits (0: none).
void g_KnDigitRange(DWORD dataTypes, int maxKn, int minKn, int& lo, int& hi);

// The choice of one operand for one operand position of an application instruction.
class CLDElemSelectModel {
public:
    struct Kind {
        QString text;
        int indexable = 0;  // an index register may follow
    };
    // What the dialog shows for the chosen kind.
    struct Fields {
        bool value = false, valueSpin = false, n = false, index = false;
        QString valueLabel;
        QString valueText, nText, indexText;
        bool digitsOnly = true;
        int maxLength = 64;
        int nMin = 1, nMax = 8;
        int low = 0, high = 0, base = 10;       // value spin (0, 0: keep the default)
        int indexLow = 0, indexHigh = 0, indexBase = 10;
        int caret = -1;                          // caret in the value edit (strings), -1 none
    };
    enum EnumField { emFieldNone, emFieldKind, emFieldN, emFieldValue };

    CLDElemSelectModel(IInstructionQueryer* queryer, IHardwareQueryer* hardware, const QString& instruction, int operandIndex);

    void LoadKinds();
    const QList<Kind>& GetKinds() const { return m_kinds; }
    // The kind chosen by its list text; the fields are reset unless it is the current kind.
    void SelectKind(const QString& text);
    const QString& GetCurrentKind() const { return m_strKind; }
    Fields& GetFields() { return m_fields; }
    const Fields& GetFields() const { return m_fields; }
    // The operand text; empty while incomplete, with the field to fix.
    QString BuildOperand(const QString& comboText, EnumField* focus = nullptr) const;
    // OK: false with message 62207 shown while incomplete.
    bool OnOK(const QString& comboText, QString& result, EnumField* focus = nullptr) const;

private:
    IInstructionQueryer* m_pQueryer;
    IHardwareQueryer* m_pHardware;
    QString m_strInstruction;
    int m_nOperand;
    QList<Kind> m_kinds;
    QString m_strKind;
    QString m_strLetters;
    Fields m_fields;
};

// The entry of the single operand of a contact, coil or step element, which inserts the element.
class CLDSimpleWizardModel {
public:
    CLDSimpleWizardModel(const QString& word, int elemKind, IInstructionQueryer* queryer, IHardwareQueryer* hardware);

    void FillKinds();
    const QStringList& GetKinds() const { return m_kinds; }
    // The number field of a kind: its first text, whether the spin is shown, its range and base.
    struct Number {
        QString text = QStringLiteral("0");
        bool spin = true;
        bool digitsOnly = true;
        int low = 0, high = 0, base = 10;
    };
    Number SelectKind(const QString& kind) const;
    static QString BuildOperand(const QString& kind, const QString& number);
    // Verifies "word operand" and inserts the element at the engine's cursor; false (the dialog
    // stays) with 62207 when there is no verifier, the verifier's first message in the output
    // pane when it refuses, or when the document refuses.
    bool OnOK(CLDEditEngine& engine, ICompileExecuter* verifier, BOOL overwrite, const QString& kind, const QString& number);

private:
    QString m_strWord;
    int m_nElemKind;
    IInstructionQueryer* m_pQueryer;
    IHardwareQueryer* m_pHardware;
    QStringList m_kinds;
};

// The verifier's first message of a refused line into the output pane (kind 2).
struct tagCheckResult;
void g_ReportCheckFailure(const tagCheckResult& result);
// The same message as a text.
QString g_CheckFailureText(const tagCheckResult& result);
