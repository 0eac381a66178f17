#pragma once
// The open project's global variables as the program verifiers see them: symbols of the data
// centre's global variable table, asked for at each lookup so that the verifier follows the
// project that is open at the time.
#include "extlib/compiler/compiler.h"
#include <functional>

class CGVTList;

class CGVTSymbolSource : public ISymbolSource {
public:
    // Gives the table to search (null while no project is open).
    explicit CGVTSymbolSource(std::function<const CGVTList*()> table) : m_table(std::move(table)) {}

    bool FindGlobal(const QString& name, QString& address, unsigned& dataType) const override;
    // Local variables belong to the program editors' own tables.
    bool FindLocal(const QString&, unsigned&) const override { return false; }
    QString SymbolOf(const QString& address) const override;

private:
    std::function<const CGVTList*()> m_table;
};
