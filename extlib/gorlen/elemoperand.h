#pragma once
// Element operands as the tables type them: reading an operand text into its parts, checking it
// against the model's element ranges and writing it in canonical form, and the sort key of the
// address columns. X and Y are numbered in octal everywhere on screen.
#include <QString>

class IHardwareQueryer;

// Operand shapes (the type codes of the symbol parser).
enum EnumSymType : unsigned {
    emSymNone = 0,          // not an operand (a symbol name, an empty text, garbage)
    emSymConstDec = 1,      // K123, K-5
    emSymElem = 2,          // D100, X17
    emSymConstHex = 3,      // H1F
    emSymConstReal = 4,     // E1.5
    emSymKGroup = 14,       // K4M0
    emSymElemIndexed = 16,  // D100Z2
    emSymKGroupIndexed = 18,// K4M0Z1
    emSymWordBit = 40,      // D100.3
    emSymElemSuffix = 43,   // D100D5
};

// Splits an operand text into its parts; letters are upper-cased, numbers kept as typed.
class CSymbolNameParser {
public:
    CSymbolNameParser() = default;
    explicit CSymbolNameParser(const QString& text, int flag = 0) { SymNameParse(text, flag); }

    void SymNameParse(const QString& text, int flag = 0);
    // Type code, register letters, element number text, bit-group digit count text, index or
    // suffix number text, and the constant text of a K/H/E form.
    void GetResult(unsigned& type, QString& reg, QString& number, QString& kn, QString& index, QString& constant) const;
    unsigned GetSymType() const { return m_type; }
    QString GetRegName() const { return m_reg; }
    QString GetNumber() const { return m_number; }
    QString GetKn() const { return m_kn; }
    QString GetIndex() const { return m_index; }
    // The bit number after a dot (-1 when none or not a number).
    int GetDDotValue() const { return m_dot; }
    // True for the register letters of the controller's element areas.
    static bool IsRegisterName(const QString& letters);

private:
    unsigned m_type = emSymNone;
    QString m_reg, m_number, m_kn, m_index, m_constant;
    int m_dot = -1;
};

// The value of an element number: octal for X and Y (-1 at the first character that is not
// 0-7; an empty text gives 0), decimal leading digits for every other register.
int g_ParseElemNumber(const QString& reg, const QString& number);
// True when every character is 0-7 (also for an empty text).
bool g_IsOctalText(const QString& text);
// True and the text rewritten in canonical upper-case form when the operand names elements the
// model has; false and the text unchanged otherwise (always false without a model).
bool g_NormalizeElemAddress(QString& text, IHardwareQueryer* hardware);
// Rewrites an operand into a key that sorts in element order (numbers padded to four digits).
void g_MakeElemSortKey(QString& text);
// True when a variable name of this shape would read as an element operand.
bool g_IsElemAddressName(const QString& text);
// True for the registers that local variables use (LM, V).
bool g_IsLocalElemRegister(const QString& address);
// Octal X/Y numbering to decimal and back for one address ("X17" <-> "X15"); others unchanged.
QString g_fChangeAddrBase(const QString& address, int fromBase, int toBase);
// Whether the element may be forced (force 1) or written (force 0). Inputs are read from the
// terminals: they can be forced, not written. System elements and timer/counter contacts are
// the controller's own: they are written, never forced. Octal X/Y numbering as on screen.
bool CanForceOrWrite(const QString& address, int force);
// The data type an operand is watched, written and forced as (EnumGCMDataType), from its address
// and the data types its instruction accepts there (the verifier's mask). Elements of the bit
// areas and bits of words are bits whatever the instruction; a timer or counter is its contact
// where the instruction takes nothing but bits and its current value otherwise; every other
// operand takes the first of INT, DINT and REAL that the instruction accepts, INT when none.
int g_OperandDataType(const QString& address, unsigned typeMask);
