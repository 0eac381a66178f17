#pragma once
// The program checks of the editors: one IL line through the IL verifier, one data-block line
// through the data-block verifier. Both are ICompileExecuter objects made by ICompilerCreater
// and released through Release.
#include "extlib/gorlen/ldcheckresult.h"
#include "platform/core/wintypes.h"
#include <QString>

class IInstructionQueryer;
class IHardwareQueryer;

// Global and local variables as the IL verifier sees them. Local names are written with a
// leading '#' in program text; the table is asked without it.
class ISymbolSource {
public:
    virtual ~ISymbolSource() = default;
    // True with the element address and data type bits (1 BOOL, 2/4 INT, 8/16 DINT, 32 REAL).
    virtual bool FindGlobal(const QString& name, QString& address, unsigned& dataType) const = 0;
    virtual bool FindLocal(const QString& name, unsigned& dataType) const = 0;
    // The symbol of an address, empty when none.
    virtual QString SymbolOf(const QString& address) const { return {}; }
    // Parameters of a subroutine for a CALL with arguments: kinds (0 IN, 1 OUT, 2 IN_OUT) and names.
    virtual bool GetCallParameters(const QString& subroutine, QList<unsigned>& kinds, QStringList& names) const { return false; }
};

class ICompileExecuter {
public:
    // Nonzero when the line is valid. The result is filled in any case: a failed check has at
    // least one entry in each error array.
    virtual BOOL Verify(const QString& line, tagCheckResult& result, int reserved1 = 0, int reserved2 = 0) = 0;
    virtual void Release() = 0;

protected:
    virtual ~ICompileExecuter() = default;
};

class ICompilerCreater {
public:
    // The IL verifier of a model. The queryers and the symbol source are borrowed: they must
    // outlive the verifier. symbols may be null (no variables).
    ICompileExecuter* CreateILVerifier(IInstructionQueryer* instructions, IHardwareQueryer* hardware,
                                       const ISymbolSource* symbols = nullptr);
    // The data-block verifier: a line is an address of the D or R range followed by values.
    ICompileExecuter* CreateDBVerifier(long firstD, long lastD, long firstR, long lastR);
};
