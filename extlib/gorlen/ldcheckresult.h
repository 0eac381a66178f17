#pragma once
// The check result of one instruction or data-block line. A verifier fills it; the editors build
// ladder elements, normal forms and messages from it. Callers construct it empty.
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// Host of a ladder: 0 ladder block of an SFC chart, 1 inner ladder of an SFC step,
// 2 transition condition, 3 stand-alone program.
enum EnumLDHostKind { emSFCLadderBlock = 0, emSFCStepInner = 1, emSFCTransition = 2, emStandAlone = 3 };

struct tagCheckResult {
    QStringList m_lstOperand;            // operands in address form, in order
    QStringList m_lstSymbol;             // symbol form, empty where none (data block: address, then values)
    QList<std::uint16_t> m_lstDataType;  // one per operand
    QList<std::uint16_t> m_arrOperandClass;  // one per operand; 1 = constant
    QString m_strInstruction;            // instruction word; empty for a comment-only line
    QString m_strComment;                // comment part of the line
    QStringList m_arrErrCode;            // one message key per error
    QStringList m_arrErrText;            // first argument of each message
    QList<int> m_arrErrArg;              // second argument; -1 = none
    // Where the instruction may stand: 0 main program only, 1 subroutine only, 2 interrupt routine
    // only, 3 anywhere (outputs not in transitions), 4 transition condition only, 5 not in an
    // interrupt routine, 0xFFFF not an instruction. Callers that build a result by hand set 3.
    int m_nClass = 0;
    std::uint16_t m_nElemType = 0xFFFF;  // ladder element type (CLDElement::EnumElemType)
    int m_bFuncBlock = 0;                // nonzero for an instruction with parameters
    QList<unsigned> m_arrParamIO;        // 0 IN, 1 OUT, 2 IN_OUT
    QStringList m_arrParamName;          // one per parameter

    bool HasError() const { return !m_arrErrCode.isEmpty(); }
    void AddError(const QString& key, const QString& text, int arg = -1)
    {
        m_arrErrCode << key;
        m_arrErrText << text;
        m_arrErrArg << arg;
    }

    // Where the checked element may stand. The message key that refuses it in a ladder of the
    // host kind (EnumLDHostKind) and program kind (0 main, 1 subroutine, 2 interrupt routine),
    // empty when it is acceptable there.
    QString PlacementKey(int hostKind, int recordKind) const;
    // The same as a message: false with the text naming the instruction (in symbol form with
    // showSymbol) when refused. message gives the catalogue text of a key (the error centre's
    // catalogue when empty).
    bool CheckPlacement(int hostKind, int recordKind, int showSymbol, QString& outText,
                        const std::function<QString(const QString& key)>& message = {}) const;
};
