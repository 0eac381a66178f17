#pragma once
// The cross-reference entries of programs: one builder per program language, the splitting of an
// instruction into typed operands and the classification of one operand into entries (element
// ranges, index registers, bit groups, double words, symbols). crossrefranges.cpp holds the
// instructions whose operands name a block of elements; crossrefconfig.h the configuration.
//
// The builders keep no state: each removes the program's old entries and appends the new ones
// in the order they are produced (the same element used twice at one place gives two entries).
// Positions: ladder row and column of the element, IL line and character position of the
// operand, both from 0.
//
// The SFC chart builder (g_BuildSFCCrossRef, below) removes the chart's entries,
// runs g_BuildLDCrossRef on the inner ladder of every step and transition with the element's
// tagXrefSFCElem, and adds one entry for each jump and reset (element name = its address text,
// row and column -1, the SFC place set).
#include "extlib/gorlen/crossrefdata.h"
#include "platform/core/texthash.h"
#include "platform/core/wintypes.h"
#include <QList>
#include <QString>
#include <utility>
#include <vector>

class CGVTList;
class CILData;
class CLDData;
class CSFCData;
class IInstructionQueryer;

// What the builders read besides the program: the model's instruction descriptions, the
// project's global variable table (null: none) and the form the program writes its operands in.
// It keeps the operand types it has looked up, so one environment serves a whole rebuild.
struct tagXrefEnv {
    IInstructionQueryer* pInstructions = nullptr;
    const CGVTList* pGVT = nullptr;
    // The ladder writes global variables by their symbols: they are read as their addresses (the
    // program itself is left as it is). An instruction list says its form itself.
    bool bLDSymbols = false;

    struct tagTypes {
        QString strMnemonic;  // the mnemonic as written, shared by the entries as their context
        QList<DWORD> types;   // one per operand position
        bool bCall = false;   // a subroutine call: the subroutine by name, the values passed as bits
    };
    mutable CTextMap<tagTypes> typeCache;
    // The addresses of the global variables by upper-case name (read from pGVT on first use).
    mutable CTextMap<QString> symbolAddresses;
    mutable bool bSymbolsRead = false;
    // The range rule of each mnemonic looked up (its index; -1 none).
    mutable CTextMap<int> rangeRules;
    // What the builders read of an operand text, parsed once per rebuild: whether it is an
    // element address, its letters, number (-1: none) and bit-group digits.
    struct tagOperand {
        bool bElem = false;
        QString strReg;
        qint64 nNumber = -1;
        QString strKn;
    };
    mutable CTextMap<tagOperand> operands;
    // Count operands of the range rules: the value g_GetCountOperand gives and whether the
    // decimal form names an element.
    mutable CTextMap<std::pair<int, bool>> countOperands;
};

// One operand of one instruction: the text the entries take (a symbol read as its address), the
// text as the program writes it (for finding its position in the line) and the operand type
// the instruction description gives at its position.
struct tagElemType {
    QString strOperand;
    QString strWritten;
    int nType = 0;
};
using CElemTypeList = QList<tagElemType>;

// The SFC element whose inner ladder holds a use: its address text and place in the chart.
struct tagXrefSFCElem {
    QString strAddr;
    int nRow = -1;
    int nCol = -1;
    bool bStep = false;  // a step adds an entry of its own before its inner ladder's
};

// Most consecutive elements one operand records (a count operand beyond it is taken as this).
constexpr int nMaxXrefRange = 65536;

// True when the text, trimmed, is an element address: a plain element, a bit group, an indexed
// element or bit group, or an element with a suffix (symbols, constants and word bits are not).
bool g_IsElemAddress(const QString& text);
// A constant operand as decimal text (K and H forms); any other text unchanged.
QString g_ConvertToDEC(const QString& text);
// The value of a count operand: 1 for an element, else the leading decimal digits of the
// constant (0 when there are none).
int g_GetCountOperand(const QString& text);
// Types the operands (blank-separated words; two blanks in a row make the rest one word) by the
// instruction description. 1 when there were at least as many words as typed positions (extra
// words are dropped), 0 when the instruction is unknown or has too few words. A subroutine call
// gives 1 with its words: the subroutine's name typed 0, each value passed typed 1 (the builders
// record the name as it is and each value as an operand of its own).
int g_SplitOperands(const tagXrefEnv& env, const QString& strWhole, const QString& strMnemonic, const QString& strOperands,
                    CElemTypeList& list);
// The entries of one operand covering nCount consecutive elements (0 taken as 1). By operand
// type: 0 records the operand's own entries only, 1 bits, 2 to 7 words, 8 and above (compared
// unsigned) double words. A text that is no element is recorded as a symbol when the global
// variable table has it.
void g_AddOperandRef(const tagXrefEnv& env, const QString& strOperand, int nType, const QString& strFile,
                     const QString& strContext, const tagXrefSFCElem* pSFCElem, int nRow, int nCol, CCrossRefData* pXref,
                     int nCount);
// One entry when the text is an element address.
void g_AddElemRef(const QString& strElem, const QString& strFile, const QString& strContext, const tagXrefSFCElem* pSFCElem,
                  int nRow, int nCol, CCrossRefData* pXref);
// The instructions whose operands name blocks of elements: records every operand of the list
// with the count its rule gives and returns 1, or returns 0 and records nothing for a mnemonic
// without a rule (compared exactly, case included). With bFindPos each operand's column is where
// it is written in strSearch (g_XrefOperandColumns), otherwise nCol.
int g_AddInstructionRefs(const tagXrefEnv& env, const CElemTypeList& list, const QString& strSearch, const QString& strMnemonic,
                         const QString& strFile, const tagXrefSFCElem* pSFCElem, int nRow, int nCol, CCrossRefData* pXref,
                         int bFindPos);
// Where each operand of an instruction-list line is written: searched after the mnemonic and
// after the operand before it, so an element written twice ("ADD D100 K2 D100") has two places.
std::vector<int> g_XrefOperandColumns(const QString& line, const CElemTypeList& list);

// The entries of one ladder. Without pSFCElem the ladder is a program of its own and its old
// entries go first; with one it is the inner ladder of that SFC element (a step adds its own
// entry first) and nothing is removed.
void g_BuildLDCrossRef(const tagXrefEnv& env, const CLDData* pData, const QString& strFile, CCrossRefData* pXref,
                       const tagXrefSFCElem* pSFCElem = nullptr);
// The entries of one chart: its old entries go first; each step, ladder block and transition gives
// those of its inner ladder (a step also one of its own), each jump and reset one entry of its
// target. A chart showing symbols is read in address form; the chart itself is left as it is.
void g_BuildSFCCrossRef(const tagXrefEnv& env, const CSFCData* pData, const QString& strFile, CCrossRefData* pXref);
// The entries of one instruction list, line by line (comments after "//" left out).
void g_BuildILCrossRef(const tagXrefEnv& env, const CILData* pData, const QString& strFile, CCrossRefData* pXref);
