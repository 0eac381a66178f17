#pragma once
// One program checked and encoded on its own: its lines, the structure of its networks, loops,
// master controls, step blocks and labels, and where its instructions may stand. Calls are
// resolved by the project.
#include "extlib/compiler/cmpproject.h"
#include "extlib/compiler/compiler.h"
#include "extlib/compiler/illine.h"
#include "platform/core/texthash.h"

// The global variables of a project as the checks look them up.
class CGlobalTable {
public:
    explicit CGlobalTable(const QVector<tagUGlobal>& items);
    const tagUGlobal* BySymbol(const QString& symbol) const;
    // The addresses of every variable of the symbol, in table order.
    QStringList AddressesOf(const QString& symbol) const;
    QString SymbolOf(const QString& address) const;

private:
    const QVector<tagUGlobal>& m_items;
    CTextMap<int> m_bySymbol;   // upper-case symbol
    CTextMap<QVector<int>> m_twice;  // upper-case symbol of several variables: all of them
    CTextMap<int> m_byAddress;  // upper-case address
};

// Instructions that take no condition: they stand alone, outside every network.
bool g_IsFreeInstruction(const QString& name);

// Data type bits of a variable type (1 BOOL, 6 INT, 24 DINT, 32 REAL).
unsigned g_VarTypeBits(int varType);

struct tagProgramCode {
    const tagCmpProgram* src = nullptr;
    QVector<tagILInstr> instrs;
    QVector<int> lineOf;                 // source line of each instruction
    QVector<std::uint32_t> links;        // instruction index within the program, or ucode::nNoLink
    QVector<tagULabel> labels;           // with program-relative instruction indexes
    QVector<tagULocal> locals;           // with their frame slots
    QVector<tagUParam> params;
    std::uint16_t frameBits = 0, frameWords = 0;
    bool ok = false;
};

class CProgramCompiler {
public:
    // calls (may be null): the parameters of the subroutines the programs call.
    CProgramCompiler(const CModelTables& model, const CGlobalTable& globals, const ICallParameters* calls = nullptr)
        : m_model(model), m_globals(globals), m_calls(calls)
    {
    }

    // False when the program has errors (they are added to messages).
    bool Compile(const tagCmpProgram& program, tagProgramCode& code, QVector<tagCmpMessage>& messages) const;

    // The name of an instruction as the checks classify it.
    enum EnumRole { emLoad, emAndOr, emBlock, emBranch, emFree, emOutput };
    static EnumRole RoleOf(const tagInsDesc& desc);

private:
    // refused: the lines (in order) the line check refused, left out of the code.
    void CheckStructure(const tagCmpProgram& program, tagProgramCode& code, const QVector<int>& refused,
                        QVector<tagCmpMessage>& messages) const;

    const CModelTables& m_model;
    const CGlobalTable& m_globals;
    const ICallParameters* m_calls;
};

