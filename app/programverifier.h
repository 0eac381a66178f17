#pragma once
// The IL verifier as the checks of one program see it: its "#" operands are that program's local
// variables, whichever program window is active while it checks.
#include "extlib/compiler/compiler.h"
#include <functional>

class CLVTList;

class CProgramVerifier final : public ICompileExecuter {
public:
    // locals: the program's table (null: the active window's, as the bare verifier does).
    explicit CProgramVerifier(std::function<const CLVTList*()> locals) : m_locals(std::move(locals)) {}
    ~CProgramVerifier() override = default;

    // The application's verifier with the program's locals; FALSE while no model is bound.
    BOOL Verify(const QString& line, tagCheckResult& result, int reserved1 = 0, int reserved2 = 0) override;
    void Release() override {}
    // A model is bound: the application has a verifier to wrap.
    static bool Available();

private:
    std::function<const CLVTList*()> m_locals;
};
