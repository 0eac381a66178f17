#pragma once
// The checks of the wizard's pages, free of widgets: each takes what the page's fields hold,
// refuses with the string to show and the field to focus, or stores into the configuration.
#include "plugins/api/guideapi.h"
#include "plugins/ferrik/ptoconfig.h"

// Field ids (the focus of a refusal).
enum : int {
    IDC_PTO_OUTPUT = 9001,
    IDC_PTO_MAX_SPEED = 17035,
    IDC_PTO_MIN_SPEED = 9000,
    IDC_PTO_ACC_TIME = 17034,
    IDC_PTO_DEC_TIME = 17023,
    IDC_PTO_START = 9003,
    IDC_PTO_PARAM_NAME = 17043,
    IDC_PTO_EXEC_NAME = 17044,
    IDC_PTO_STEP_SPEED = 9024,
    IDC_PTO_STEP_PULSES = 9013,
};

// Reads an unsigned number field within [lo, hi] (the data exchange of a number edit).
tagPTOCheck g_ReadPTONumber(const QString& text, quint32 lo, quint32 hi, int field, quint32& value);

// Page 1: output, speeds and ramp times.
struct tagPTOSpeedFields {
    QString output, maxSpeed, minSpeed, accTime, decTime;
    static tagPTOSpeedFields From(const tagPTOConfig& config);
};
tagPTOCheck g_StoreSpeedPage(const tagPTOSpeedFields& fields, int modelCode, tagPTOConfig& config);

// Page 2: the first D register of the table.
int g_PTONeededRegisters(int steps);
// An upper-case D and decimal digits, blanks around allowed; false for anything else.
bool g_ParsePTOStart(const QString& text, int& start);
// The texts of the page: how many registers it needs, and where the table ends ("" when the
// start does not read).
QString g_PTONeededText(int steps);
QString g_PTOEndText(const QString& startText, int steps);
tagPTOCheck g_StoreElementPage(const QString& startText, const tagGuideParam& param, tagPTOConfig& config);
// The places that already write the table's registers, one a line, the first ten and how many
// more.
QString g_PTOPlacesText(const QStringList& places);

// Page 3: the names of both subprograms.
constexpr int kPTOMaxNameLength = 20;
bool g_IsValidPTOName(const QString& name);
tagPTOCheck g_StoreNamePage(const QString& paramName, const QString& execName, const tagGuideParam& param, tagPTOConfig& config);

// Page 4: the summary lines.
QStringList g_PTOSummary(const tagPTOConfig& config);
