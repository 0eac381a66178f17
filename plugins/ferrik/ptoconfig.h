#pragma once
// The data of one run of the pulse-output wizard and the outcome of its checks.
#include <QList>
#include <QString>
#include <QStringList>

// One step of the envelope: ramp to the target speed, then move this many pulses in all.
struct tagPTOStepData {
    quint32 nSpeed = 0;   // Hz
    quint32 nPulses = 0;  // distance of the step
    friend bool operator==(const tagPTOStepData&, const tagPTOStepData&) = default;
};

struct tagPTOConfig {
    QString strOutput = QStringLiteral("Y0");  // "Y0" … "Y7"
    quint32 nMaxSpeed = 200000;                // Hz
    quint32 nMinSpeed = 500;                   // Hz, start and stop speed
    quint32 nAccTime = 1000;                   // ms from min to max speed
    quint32 nDecTime = 1000;                   // ms from max to min speed
    QList<tagPTOStepData> steps;
    int nStartD = 3000;  // first D register of the table
    int nLastD = -1;     // set when the element page is confirmed
    QString strParamName;
    QString strExecName;

    // The defaults for a controller model: its 100 kHz outputs for model codes 50 and 40.
    static tagPTOConfig ForModel(int modelCode);
    static quint32 MaxSpeedLimit(int modelCode);
};

// Caps of the envelope.
constexpr int kPTOMaxSteps = 255;
constexpr quint32 kPTOMaxPulses = 214783647;  // bound of a step's distance and of the total

// A check's outcome: 0 when it passed, else the string to show with its arguments and the field
// that gets the focus (0: none).
struct tagPTOCheck {
    unsigned nStringId = 0;
    QStringList args;
    int nFocus = 0;
    bool bPlainBox = false;  // shown without the information icon
    bool Passed() const { return nStringId == 0; }
    static tagPTOCheck Fail(unsigned id, QStringList a, int focus) { return {id, std::move(a), focus, false}; }
};
