#pragma once
// One IL line checked against the model: the check result the editors read, and the parsed
// operands the compiler encodes.
//
// IL line:   MNEMONIC [operand ...] [// comment]
// Operands:  elements (letters + number, X and Y in the model's number base), an index register
//            suffix "Z<n>", bit groups "K<n><letters><number>", data-register bits "D<x>.<y>",
//            constants (K10, -5, 2#101, 8#17, 16#FF, H1F, reals 1.5 / F1.5), strings "...",
//            local variables "#name", global symbols.
//
// Message keys (the output pane's catalogue):
//   E0001 unknown instruction          E2101 wrong number of operands
//   E2102 operand kind not accepted    E2103 element out of the model's range
//   E2104 malformed constant           E2105 constant out of range
//   E2106 index register not allowed   E2107 unknown symbol
//   E2108 bad bit group                E2109 bad bit address Dx.y
//   E2110 bad string                   E2113 unknown element letters
//   E2117 counter of the wrong width for the counting instruction
//   E2119 a local variable's name without its "#"
//   E2120 an instruction of another model, which this model does not have
#include "extlib/compiler/cmpmodel.h"
#include "extlib/gorlen/ldcheckresult.h"
#include <QVector>

class ISymbolSource;

struct tagILOperand {
    int kind = 0;           // ucode::EnumOperandKind
    qint64 number = 0;      // element number (a value), or the integer of a constant
    float real = 0;         // a real constant
    int sub = 0;            // digits of a bit group, bit of Dx.y
    int z = -1;             // index register number, -1 without one
    QString text;           // a string's text, a local variable's name
    unsigned dataType = 0;  // data type bits the instruction gives the operand
};

struct tagILInstr {
    const tagInsDesc* desc = nullptr;
    QVector<tagILOperand> ops;
};
Q_DECLARE_TYPEINFO(tagILInstr, Q_RELOCATABLE_TYPE);

class CILLineChecker {
public:
    CILLineChecker(const CModelTables* model, const ISymbolSource* symbols) : m_model(model), m_symbols(symbols) {}

    // Nonzero when the line is valid. The result is filled in any case: a failed check has at
    // least one entry in each error array. parsed (may be null) gets the instruction of a valid
    // line; a comment-only line gives none.
    BOOL Check(const QString& line, tagCheckResult& result, tagILInstr* parsed) const;

    // Splits a line into its words (strings kept whole, commas separate) and its comment.
    static QStringList SplitLine(const QString& line, QString& comment, bool& badString);
    // The instruction of a line as messages quote it: its words with one blank between them,
    // without the comment ("OUT\tY1 // coil" is "OUT Y1"); a line that does not split is
    // quoted with its blanks made single.
    static QString CanonicalText(const QString& line);
    // An integer constant in one of its forms; false when the text is no integer constant.
    static bool ParseInteger(const QString& text, qint64& value);
    static bool IsIntegerForm(const QString& upper);
    static bool ParseReal(const QString& text, double& value);
    static bool IsRealForm(const QString& upper);

private:
    bool ParseOperand(const QString& raw, DWORD accept, DWORD indexed, unsigned type, const tagInsDesc& desc, int index,
                      tagILOperand& op, QString& address, QString& symbol, tagCheckResult& r) const;
    bool CheckIndex(int bit, DWORD indexed, const QString& digits, const QString& raw, int arg, tagCheckResult& r) const;
    bool ParseNumber(const QString& letters, QStringView digits, qint64& number) const;

    const CModelTables* m_model;
    const ISymbolSource* m_symbols;
};
