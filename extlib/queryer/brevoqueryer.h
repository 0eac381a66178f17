#pragma once
// The power-table queryer: the controller series, their main modules and expansion modules with
// the currents and power each supplies or draws, read from the power calculator's module table.
//
// The table's form: root "Modules"; one element per series; in each, "MainModule" and
// "ExtendModule"; in those, one element per module named "PRE_" + model. A main module holds
// GND_5V and GND_24V (mA it can supply) and Power (mW it can supply); an expansion module is
// listed twice, as model + "_M" (supplied from the main module) and model + "_E" (supplied
// externally), each with GND_5V and GND_24V (mA drawn; negative for a module that supplies).
#include "platform/core/wintypes.h"

#include <QString>
#include <QStringList>

// The kinds of GetPowerData.
enum EBrevoPowerKind : int {
    BREVO_EXTEND_MODULE = 0,  // an expansion module, name with "_M" or "_E"
    BREVO_MAIN_MODULE = 1,
};

class IBrevoQueryer {
public:
    virtual void Release() = 0;
    // The series names in table order.
    virtual BOOL GetPlcTypeList(QStringList& out) = 0;
    // The main modules of a series in table order.
    virtual BOOL GetModuleList(const QString& type, QStringList& out) = 0;
    // The expansion modules of a series (models without "_M"/"_E"), joined by "|".
    virtual BOOL GetExtendModuleList(const QString& type, QString& out) = 0;
    // Kind 1 (a main module): o1 5 V capacity, o2 24 V capacity, o3 0 (the table has no third
    // capacity), o4 power capacity. Kind 0 (an expansion module with its suffix): o1 the 5 V
    // current, o2 and o3 the 24 V current, o4 0. FALSE with the outputs untouched when the table
    // does not describe the module.
    virtual BOOL GetPowerData(int kind, const QString& type, const QString& module, int& o1, int& o2, int& o3, int& o4) = 0;

protected:
    virtual ~IBrevoQueryer() = default;
};

// The figures a table may hold, in mA or mW: anything beyond makes the module undescribed.
constexpr int kBrevoMaxFigure = 1000000;
// The longest table text read (characters).
constexpr qsizetype kBrevoMaxTableChars = qsizetype(4) << 20;
