#pragma once
// The element ranges of a small model for the EtherCAT tests: D0-D7999, R0-R999, W0-W999,
// X0-X377 and Y0-Y377 (octal), M0-M7679, S0-S1023.
#include "extlib/queryer/testing/stubhardware.h"
#include "platform/core/services.h"

inline testutil::CStubHardware SmallModelRanges()
{
    return {{{"D", {7999}}, {"R", {999}}, {"W", {999}}, {"X", {0377, 8}}, {"Y", {0377, 8}}, {"M", {7679}}, {"S", {1023}}},
            QStringLiteral("NX60")};
}

// The small model's ranges as the application's queryer service while the scope lasts, also when
// an assertion leaves it early.
class CSmallModelServices {
public:
    CSmallModelServices() : m_previous(g_AppServices())
    {
        m_services.Provide<IQueryerService>(&m_ranges);
        g_SetAppServices(&m_services);
    }
    ~CSmallModelServices() { g_SetAppServices(m_previous, &m_services); }
    CSmallModelServices(const CSmallModelServices&) = delete;
    CSmallModelServices& operator=(const CSmallModelServices&) = delete;

private:
    struct CRanges : IQueryerService {
        mutable testutil::CStubHardware hardware = SmallModelRanges();
        IHardwareQueryer* HardwareQueryer() const override { return &hardware; }
        IInstructionQueryer* InstructionQueryer() const override { return nullptr; }
        ICompileExecuter* ILVerifier() const override { return nullptr; }
    } m_ranges;
    CServiceRegistry m_services;
    CServiceRegistry* m_previous;
};
