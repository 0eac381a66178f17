/*
 * Lends one program's local variables to the application's shared IL verifier for a single check.
 * The earlier table is put back afterwards, so later checks do not see this program's locals.
 */
#include "app/programverifier.h"
#include "app/strovikapp.h"

BOOL CProgramVerifier::Verify(const QString& line, tagCheckResult& result, int reserved1, int reserved2)
{
    CStrovikApp* app = AfxGetApp();
    ICompileExecuter* verifier = app ? app->GetILVerifier() : nullptr;
    if (!verifier)
        return FALSE;
    const CLVTList* before = app->SetVerifierLocals(m_locals ? m_locals() : nullptr);
    const BOOL ok = verifier->Verify(line, result, reserved1, reserved2);
    app->SetVerifierLocals(before);
    return ok;
}

bool CProgramVerifier::Available()
{
    CStrovikApp* app = AfxGetApp();
    return app && app->GetILVerifier();
}
