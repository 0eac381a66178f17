#pragma once
// The compiler library: the program checks of the editors (one IL line through the IL
// verifier, one data-block line through the data-block verifier), the compiler that writes the
// download files of docs/ucode.md, the back-translation of uploaded files and the converter
// between IL and ladder. All of them are ICompileExecuter objects made by ICompilerCreater and
// released through Release.
#include "extlib/gorlen/ldcheckresult.h"
#include "platform/core/wintypes.h"
#include <QList>
#include <QString>
#include <QStringList>

class IInstructionQueryer;
class IHardwareQueryer;
class CDataManageCenter;
class CErrorCenter;

// The parameters of the project's subroutines as a CALL passes them (callparams.h says which
// local variables they are): the box of a call in a ladder has one pin of its kind and name each.
class ICallParameters {
public:
    virtual ~ICallParameters() = default;
    // The kind of each parameter (0 IN, 1 OUT, 2 IN_OUT) and its name, in the order of the
    // subroutine's local variable table; false when the project has no subroutine of that name
    // (any case, with or without the quotes of a text operand).
    virtual bool GetCallParameters(const QString& subroutine, QList<unsigned>& kinds, QStringList& names) const = 0;
};

// Global and local variables as the IL verifier sees them, and the parameters of the subroutines
// a line calls. Local names are written with a leading '#' in program text; the table is asked
// without it.
class ISymbolSource : public ICallParameters {
public:
    // True with the element address and data type bits (1 BOOL, 2/4 INT, 8/16 DINT, 32 REAL).
    virtual bool FindGlobal(const QString& name, QString& address, unsigned& dataType) const = 0;
    virtual bool FindLocal(const QString& name, unsigned& dataType) const = 0;
    // Every address the global table gives the name, in table order: more than one, and the
    // name stands for no element (the verifier refuses it, naming them).
    virtual QStringList GlobalAddresses(const QString& name) const
    {
        QString address;
        unsigned dataType = 0;
        return FindGlobal(name, address, dataType) ? QStringList{address} : QStringList{};
    }
    // The symbol of an address, empty when none.
    virtual QString SymbolOf(const QString& address) const { return {}; }
};

// What the compiler reads of a project-file record.
struct tagCmpFile {
    int nID = -1;
    int nType = 9;     // EnumFileType: 0 IL, 1 LD, 2 SFC, 3 global variables, 4 data block, 5 system block
    int nKind = 3;     // EnumPOUKind: 0 main program, 1 subroutine, 2 interrupt routine
    int nNumber = -1;  // subroutine or interrupt number
    QString strPath;
    QString strName;
    QString strAuthor;  // the program's properties, carried with the code for an upload
    QString strDesc;
};

// What a compile does (the wParam of its WM_COMPILE_DONE).
enum EnumCmpOption : int { emCmpDataBlock = 0, emCmpProgram = 1, emCmpProject = 2, emCmpUpload = 3 };
// The target of a conversion.
enum EnumConvertType : int { emConvertToIL = 0, emConvertToLD = 1, emConvertToSFC = 2 };

class ICompileExecuter {
public:
    // Verifiers: nonzero when the line is valid. The result is filled in any case: a failed check
    // has at least one entry in each error array. Other executers verify nothing.
    virtual BOOL Verify(const QString& line, tagCheckResult& result, int reserved1 = 0, int reserved2 = 0) { return FALSE; }
    // Compilers and converters: starts the work on a worker thread and returns at once. The
    // completion (WM_COMPILE_DONE: wParam the option, lParam 0 without errors; WM_CONVERT_DONE:
    // wParam 0 when converted) is posted to the window given at creation whatever happens,
    // also when the work fails or is cancelled. FALSE when the work cannot start (it has then
    // posted its completion as failed).
    virtual BOOL Execute() { return FALSE; }
    // Asks running work to stop; it then completes as failed.
    virtual void Cancel() {}
    // Waits up to ms milliseconds (-1: no limit) for the work to finish; TRUE when none runs.
    virtual BOOL Wait(int ms = -1) { return TRUE; }
    // Gives the object up. Running work goes on to its completion and frees it then.
    virtual void Release() = 0;

protected:
    virtual ~ICompileExecuter() = default;
};

class ICompilerCreater {
public:
    // The IL verifier of a model. The queryers and the symbol source are borrowed: they must
    // outlive the verifier. symbols may be null (no variables).
    ICompileExecuter* CreateILVerifier(IInstructionQueryer* instructions, IHardwareQueryer* hardware,
                                       const ISymbolSource* symbols = nullptr);
    // The data-block verifier: a line is an address of the D or R range followed by values.
    ICompileExecuter* CreateDBVerifier(long firstD, long lastD, long firstR, long lastR);

    // A compile (EnumCmpOption) of the files (one record for options 0 and 1, the project's list
    // for 2, none for 3) into the project's "Release" folder, or back from its "UpLoad" folder
    // into "Temp". The data centre gives the project path, the model's queryers, the global
    // variables and the system block; it is read when Execute is called. Messages go to the
    // compile page of the message store (the application's when null).
    ICompileExecuter* CreateCompiler(const QList<tagCmpFile>* files, HWND window, int option, CDataManageCenter* data,
                                     CErrorCenter* messages = nullptr);
    // A conversion of one program (the first record) to the target (EnumConvertType); the result
    // is written next to the program under the target's extension (".IL", ".LD"). Further records
    // are the project's other programs: a call of one of its subroutines gets the pins of that
    // subroutine's parameters in a ladder. Messages go to the convert page.
    ICompileExecuter* CreateConverter(const QList<tagCmpFile>* files, HWND window, int target, CDataManageCenter* data,
                                      CErrorCenter* messages = nullptr);
};
