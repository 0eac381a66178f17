#pragma once
// What is wrong in a row of the global variable table. The table's window marks a row with these
// bits as it is typed, and a compile of the project refuses every row that has one: both ask this
// one rule, so a row the window shows as wrong never reaches the controller.
#include <QString>
#include <QVector>

class CGVTItem;
class CGVTList;
class CKeyWord;
class IHardwareQueryer;

namespace gvtcheck {

enum : quint32 {
    emNameDup = 0x01,       // another row has the name (letter case aside)
    emNameChars = 0x02,     // a character a name may not have, or a digit first
    emNameLong = 0x04,      // more than 16 characters
    emNameReserved = 0x08,  // a keyword, or a name that reads as an element operand
    emAddrDup = 0x10,       // another row has the address
    emAddrInvalid = 0x20,   // an address the model lacks, or a local variable's register
    emCommentLong = 0x40,   // more than 40 characters
    emNameBits = 0x0F,
    emAddressBits = 0x30,
    emCommentBits = 0x40,
};
constexpr int nMaxName = 16;
constexpr int nMaxComment = 40;

// The name bits 0x02, 0x04 and 0x08 of a name (keyword: the keyword list takes the name), the
// other bits of `current` kept.
quint32 NameBits(const QString& name, bool keyword, quint32 current);
// The address bit 0x20 of an address, which is made upper case and, when the model has it,
// canonical; the other bits kept.
quint32 AddressBits(QString& address, IHardwareQueryer* hardware, quint32 current);
quint32 CommentBits(const QString& comment, quint32 current);
// Every row checked anew (name, address, comment, then the names and addresses used twice);
// the addresses take their canonical form.
void CheckAll(CGVTList& list, const CKeyWord* keywords, IHardwareQueryer* hardware);

// What the bits of a row under the mask say, one reason a line, in the interface's language.
QString Reasons(quint32 bits, quint32 mask = 0xFF);

// A row a compile refuses: its number in the table (from 1), name, address, and why.
struct tagRowFault {
    int row = 0;
    QString name;
    QString address;
    QString why;
};
// The rows of the table (checked anew) that a compile refuses: every row with a check bit, and a
// named row without an address (a variable that names no element). A row with an address and
// no name is an element's comment and stands.
QVector<tagRowFault> Faults(const CGVTList& table, const CKeyWord* keywords, IHardwareQueryer* hardware);

}  // namespace gvtcheck
