#pragma once
// Instruction guides: plug-ins that ask for the parameters of a complex instruction sequence in
// a wizard of their own and return it as named instruction-list programs, which the environment's
// guide host writes into the open project (editors/ld/instrguide.h).
//
// A guide is a plug-in of quilletplugin.h whose metadata carries
//   "IID"        IInstructionGuide_iid (Q_PLUGIN_METADATA's IID)
//   "Comments"   "Instruction Guide" (exactly)
//   "GuideID"    its kind as a bit mask: the host offers the guide for the models whose
//                "SupportedGuide" value shares a bit with it
// and whose plug-in object implements IQuilletPlugin and IInstructionGuide (the positioning
// guide also IGuideModifier). The host loads a guide for one run, attaches it, makes one call
// and detaches and unloads it after it has written and destroyed the result.
#include "plugins/api/quilletplugin.h"
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The host's description of the project, filled before each call and owned by the host.
struct tagGuideParam {
    QStringList lstFileNames;  // display names of the project's files; a guide refuses a program name already here
    int nDFirst = 0;           // first and last D register of the model
    int nDLast = 0;
    int nMFirst = 0;  // first and last M relay
    int nMLast = 0;
    QString strModel;  // the project's controller model
    int nModelID = 0;  // numeric model code (0 when the model library gives none)
    int nYFirst = 0;   // first and last Y output (numbered in base 8)
    int nYLast = 0;
};

// One generated instruction-list line in program text form ("LD SM0"); one line, no line end.
struct tagBaseData {
    int nReserved1 = 0;
    int nReserved2 = 0;
    QString strText;
};

// The lines of one generated subroutine or interrupt routine, in program order.
using tagChildProgramData = QList<tagBaseData>;
using tagIntermitData = QList<tagBaseData>;

// The guide's output. The host makes it empty and owns it; the guide only adds entries (an entry
// of a name already present replaces it).
struct tagGuideResult {
    QList<tagBaseData> lstExtra1;  // accepted, not used
    QList<tagBaseData> lstExtra2;
    QList<tagBaseData> lstExtra3;
    QMap<QString, tagChildProgramData> mapSubPrograms;  // program name → lines of a subroutine
    QMap<QString, tagIntermitData> mapIntPrograms;      // program name → lines of an interrupt routine
};

// One motion step of a program the positioning guide wrote, as the host reads it back.
struct tagWexolStepData {
    int nKind = 0;       // line that closed the step: 1 LIN, 2 CW, 3 CCW
    int nValue[8] = {};  // the values of the step's MOV pairs, in order
};

// A program the positioning guide wrote, as the host reads it back for a modification.
struct tagWexolGuideData {
    int nFirstRegister = 0;                // register number in the destination of the first MOV, minus 2
    int nRelay = 0;                        // number of the first LD line's M relay
    QString strName;                       // display name of the program
    qint16 nSourceTens = 0;                // source value of the first MOV divided by 10
    qint16 nSourceUnits = 0;               // and its remainder
    int nMotion[4] = {};                   // the first four numbers of the last LIN, CW or CCW line
    QMap<int, tagWexolStepData> mapSteps;  // keyed 1, 2, 3 ... in program order
};

class IInstructionGuide {
public:
    virtual ~IInstructionGuide() = default;
    // The guide's kind bits (the metadata's "GuideID" says the same before loading).
    virtual int GetGuideID() const = 0;
    // Runs the wizard (modal, on the caller's thread). Nonzero when the user finished it and the
    // result holds the programs; 0 when cancelled or failed (the host then writes nothing). A
    // null param gives 0 at once; reserved is 0.
    virtual int Instruction(const tagGuideParam* param, int reserved, tagGuideResult* result) = 0;
};

// The positioning guide also edits a program it wrote earlier: nonzero when the result holds the
// replacement program.
class IGuideModifier {
public:
    virtual ~IGuideModifier() = default;
    virtual int ModifyWexol(const tagGuideParam* param, const tagWexolGuideData* data, tagGuideResult* result) = 0;
};

#define IInstructionGuide_iid "org.tessaly.quillet.InstructionGuide/2"
#define IGuideModifier_iid "org.tessaly.quillet.GuideModifier/2"
Q_DECLARE_INTERFACE(IInstructionGuide, IInstructionGuide_iid)
Q_DECLARE_INTERFACE(IGuideModifier, IGuideModifier_iid)
