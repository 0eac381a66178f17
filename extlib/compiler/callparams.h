#pragma once
// What a CALL passes to a subroutine: its parameters are its IN, OUT and IN_OUT local variables
// that have a name, in the order of its local variable table. The call dialog lists these, the
// compiler gives them their frame slots, and a call's box in a ladder has one pin of the kind and
// name of each, whether the call was typed, built in the dialog or converted from an instruction
// list. A name the variable table marks wrong (a keyword, an element address, a name used twice)
// is still a parameter: the calls pass it its value, and the compile names the fault in the
// subroutine, where it stands.
//
// A call's box keeps the parameter each operand was passed to. When the subroutine's parameters
// change order, each operand goes on to the parameter of its name (the box is drawn, and the
// call compiled, in the new order); an operand whose parameter went and a parameter no operand
// goes to are said, and the call is left as it was until the user edits it.
#include "extlib/compiler/compiler.h"
#include <QHash>
#include <QVector>

class CLVTItem;
class CLVTList;
struct tagCmpLine;
struct tagCmpLocal;
struct tagCmpMessage;
struct tagCmpProgram;

// io: the variable's kind ("IN", "OUT", "IN_OUT", "TEMP").
bool g_IsCallParameter(const QString& io, const QString& name);
bool g_IsCallParameter(const CLVTItem& v);
// The pin kind of a parameter kind (IN, OUT, IN_OUT): 0 IN, 1 OUT, 2 IN_OUT.
unsigned g_CallPinKind(const QString& io);
// The pins of a call of the program that has these local variables.
void g_CallPinsOf(const CLVTList& locals, QList<unsigned>& kinds, QStringList& names);
// CALL or CALLP: the instructions whose first operand names a subroutine.
bool g_IsCallInstruction(const QString& mnemonic);
// The subroutine's name of a call's first operand (its quotes taken off).
QString g_CalleeName(const QString& operand);
// A subroutine name a CALL may write without quotes: letters, digits and '_', not led by a digit.
bool g_IsBareCallee(const QString& name);
// The subroutine's name as a CALL writes it: bare where it can stand without quotes.
QString g_CalleeText(const QString& name);

// How the operands of a call meet the parameters its subroutine has now.
struct tagCallBinding {
    QStringList operands;  // in the order of the parameters; the call's own order when it does not fit
    QStringList byParam;   // the operand that goes to each parameter, empty for one none goes to
    QStringList gone;      // operands whose parameter the subroutine no longer has, each with that parameter
    QStringList goneTo;    //   (the same index): the parameter's name; empty for an operand bound by place
    QStringList unfed;     // parameters no operand goes to
    bool byName = false;   // the operands were bound by the names the call kept
    bool Fits() const { return gone.isEmpty() && unfed.isEmpty(); }
};
// boundTo: the parameter each operand was passed to (a box's pin names). Operands follow those
// names; without them (a call written as text, a box drawn while its subroutine was unknown, with
// the made-up names IN1, IN2, ...) they are bound by place.
tagCallBinding g_BindCall(const QStringList& operands, const QStringList& boundTo, const QStringList& params);
// The words of a call's text: the instruction, the subroutine and the operands; false for a
// text that is no call.
bool g_SplitCall(const QString& text, QString& instruction, QString& callee, QStringList& operands);
// The calls among the lines that kept the parameters their operands went to (those of a ladder or
// a chart) take their operands in the order of the parameters as the subroutines have them now.
// A call whose operands no longer meet its parameters by name is said at its place (E2151 for an
// operand whose parameter went, E2152 for a parameter no operand goes to) and left as it was;
// one bound by place is left to the compile's count of operands. False when any was said.
bool g_HasBoundCalls(const QVector<tagCmpLine>& lines);
bool g_BindCallLines(QVector<tagCmpLine>& lines, const ICallParameters& calls, const tagCmpProgram& where,
                     QVector<tagCmpMessage>& messages);

// The parameters of the project's subroutines by name, read once from their programs' local
// variables for work that runs away from the project (a conversion, an upload, a compile).
class CCallTable : public ICallParameters {
public:
    void Add(const QString& subroutine, const QVector<tagCmpLocal>& locals);
    bool GetCallParameters(const QString& subroutine, QList<unsigned>& kinds, QStringList& names) const override;

private:
    struct Entry {
        QList<unsigned> kinds;
        QStringList names;
    };
    QHash<QString, Entry> m_subs;  // by upper-case name
};
