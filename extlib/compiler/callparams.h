#pragma once
// What a CALL passes to a subroutine: its parameters are its IN, OUT and IN_OUT local variables
// that have a name, in the order of its local variable table. The call dialog lists these, the
// compiler gives them their frame slots, and a call's box in a ladder has one pin of the kind and
// name of each, whether the call was typed, built in the dialog or converted from an instruction
// list. A name the variable table marks wrong (a keyword, an element address, a name used twice)
// is still a parameter: the calls pass it its value, and the compile names the fault in the
// subroutine, where it stands.
#include "extlib/compiler/compiler.h"
#include <QHash>
#include <QVector>

class CLVTItem;
class CLVTList;
struct tagCmpLocal;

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
