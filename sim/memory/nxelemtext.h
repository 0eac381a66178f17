#pragma once
// Element texts of nxsim's batch mode and of program tests: "X17" (X and Y octal), "D10",
// "D10:DINT", "T0:BOOL", and settings "D10=5", "X0=1", "D20:REAL=1.5".
#include "extlib/tavrin/protocol.h"
#include <QString>
#include <cstdint>

// T and C without a type mean their current values (C200 and above 32-bit); bit areas and
// "D5.3" are BOOL, other registers INT.
bool g_NxParseElement(const QString& text, tavrin::WireElem& e, QString* why);
// An INT setting whose value needs more than 16 bits becomes DINT, one with a point REAL.
bool g_NxParseSetting(const QString& item, tavrin::WireElem& e, std::uint32_t& raw, QString* why);
// "1"/"0" for bits, decimal numbers otherwise.
QString g_NxFormatValue(const tavrin::WireElem& e, std::uint32_t raw);
