#pragma once
// Checks of the texts of SFC elements: step addresses, ladder-block names, find and replace.
#include "platform/core/wintypes.h"
#include <QString>

class IHardwareQueryer;
class ISymbolSource;

class CSFCStringHelper {
public:
    // The model's S range; false without a hardware queryer or S elements.
    static bool GetSFCRange(long& first, long& last, IHardwareQueryer* hardware);
    // True when the text names an S element, as address or as a global variable's name; the
    // address goes to address ("S<decimal>").
    static bool Get_S_String(QString& address, const QString& text, const ISymbolSource* globals);
    static long GetSFCStepNumber(const QString& address);
    // Initial steps (kind 0) use the first ten S elements, steps (kind 1) the rest of the range.
    static bool CheckIDInRange(long number, int kind, IHardwareQueryer* hardware);
    // 0 for a valid ladder-block name, else the id of the text that says why not.
    static UINT IsLADString(const QString& text, const ISymbolSource* globals);
    static QString GetReplaceString(const QString& text, const QString& find, const QString& replacement, BOOL bMatchCase,
                                    BOOL bWholeWord);
    // "true", or the message key of the first failed check for an element of the SFC type
    // (0 initial step, 1 step, 2 ladder block, 3 transition, 4 jump, 5 reset).
    static QString CheckSFCString(const QString& text, int elemType, IHardwareQueryer* hardware, const ISymbolSource* globals);

    // S numbers from the first of the range: the first 20 are initial steps (S0-S19), the rest steps.
    static constexpr long nInitialSteps = 20;
};
