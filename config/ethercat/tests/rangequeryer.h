#pragma once
// The element ranges of a small model for the EtherCAT tests: D0-D7999, R0-R999, W0-W999,
// X0-X377 and Y0-Y377 (octal), M0-M7679, S0-S1023.
#include "extlib/queryer/testing/stubhardware.h"

inline testutil::CStubHardware SmallModelRanges()
{
    return {{{"D", {7999}}, {"R", {999}}, {"W", {999}}, {"X", {0377, 8}}, {"Y", {0377, 8}}, {"M", {7679}}, {"S", {1023}}},
            QStringLiteral("NX60")};
}
