#pragma once
// The open project's variables as the program verifiers see them: symbols of the data centre's
// global variable table, the local variables of the program being checked and the parameters of
// the subroutines it calls, asked for at each lookup so that the verifier follows the project
// and the program of the moment.
#include "app/project/programlocals.h"
#include "extlib/compiler/compiler.h"
#include <functional>

class CGVTList;
class CLVTList;

class CGVTSymbolSource : public ISymbolSource {
public:
    // Gives the table to search (null while no project is open).
    explicit CGVTSymbolSource(std::function<const CGVTList*()> table,
                              std::function<const CLVTList*()> activeLocals = nullptr)
        : m_table(std::move(table)), m_activeLocals(std::move(activeLocals))
    {
    }

    bool FindGlobal(const QString& name, QString& address, unsigned& dataType) const override;
    // A local variable of the program being checked: the one a scope named (SetLocals), else the
    // program whose window is active.
    bool FindLocal(const QString& name, unsigned& dataType) const override;
    QStringList GlobalAddresses(const QString& name) const override;
    QString SymbolOf(const QString& address) const override;
    // The parameters of the open project's subroutine (the registry's project), its variables
    // read as they stand in its window or file.
    bool GetCallParameters(const QString& subroutine, QList<unsigned>& kinds, QStringList& names) const override;

    // The local variables of the program checked from now on (null: the active window's);
    // returns the ones set before.
    const CLVTList* SetLocals(const CLVTList* locals)
    {
        const CLVTList* before = m_locals;
        m_locals = locals;
        return before;
    }

private:
    std::function<const CGVTList*()> m_table;
    std::function<const CLVTList*()> m_activeLocals;
    const CLVTList* m_locals = nullptr;
    CProjectCallParameters m_calls;
};

// Data-type bits (1 BOOL, 2|4 INT, 8|16 DINT, 32 REAL) of a local variable's type name.
unsigned g_LocalTypeBits(const QString& typeName);
