#pragma once
// The query library: answers about the controller models (from their model description
// libraries), the project description and the special modules.
//
// Ownership: an IQueryerCreater is made on the stack for each call; every interface it returns is
// given back through its own Release and never deleted.
#include "platform/core/wintypes.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <map>

// One installed model library.
struct tagGcmLib {
    int nCode = 0;             // model code (GetModuleIdentifier)
    QString strName;           // model name: the first item of the identifier text
    QString strPath;           // absolute path of the library
    QString strIdentifier;     // the identifier text, items ended by ";" and separated by CR LF
};

// The model capability record: one value per key of the model description's "ModCharacter"
// section, in the one shared key order. Every value is 16-bit except SupportedGuide (32-bit).
struct tagModCharacter {
    static constexpr int nCount = 55;
    static const QStringList& Keys();
    static int IndexOf(QStringView key);   // -1 for a key that is not in the list

    std::array<qint32, nCount> values{};
    // The value of a key; 0 for an unknown key.
    int Value(QStringView key) const;
};

// Sizes of the controller's memories (GcmCapability), in this order.
struct tagDataBlockInfo {
    DWORD dwUcdCapability = 0;   // program steps
    DWORD dwSbkCapability = 0;   // system block bytes
    DWORD dwDbkCapability = 0;   // data block bytes
    DWORD dwDbkWordCount = 0;
    DWORD dwPouCapability = 0;
    DWORD dwDbsCapability = 0;   // second data block store; nonzero: data blocks go in pairs
    DWORD dwGvtCapability = 0;
};

class IHardwareQueryer {
public:
    // Code to text; nonzero when the model knows the code.
    virtual BOOL GetInverterFaultText(int code, QString& text, QString& text2) = 0;
    virtual BOOL GetExpModuleTypeName(int type, QString& name) = 0;
    virtual BOOL GetCommModuleTypeName(int type, QString& name) = 0;
    virtual BOOL GetBatteryStateText(int state, QString& text) = 0;
    // text: the description; level: the error's level ("0" warning, "1" error, "2" fatal).
    virtual BOOL GetRunErrorText(int code, QString& text, QString& level) = 0;
    virtual BOOL GetRunStateText(int state, QString& text) = 0;
    virtual BOOL GetCPUVersion(QString& version) = 0;
    // Base name of the system element list config/gvt/<name>.gvt.
    virtual BOOL GetSysElemTableName(QString& name) = 0;
    virtual int GetMaxSubroutineCount() = 0;
    virtual BOOL GetDataBlockInfo(tagDataBlockInfo& info) = 0;
    virtual int GetMaxIntRoutineCount() = 0;
    // Interrupt number -> name, for the interrupts the model has in use.
    virtual BOOL GetInterruptMap(std::map<int, QString>& map) = 0;
    // True for elements left out of force and write (the model's read-only special elements).
    virtual BOOL IsReservedElem(const QString& address) = 0;
    // Lowest and highest permitted value when the model restricts the element's values.
    virtual BOOL GetElemFormat(const QString& address, int& min, int& max) = 0;
    // First and last element number of the letters and their number base (8 for X and Y). The
    // numbers are values: X0 to X777 (octal) give 0 and 511. nBase is accepted for the callers'
    // sake; the answer does not depend on it.
    virtual BOOL GetElemRange(const QString& letters, int nBase, int& first, int& last, int& numberBase) = 0;
    virtual BOOL GetModCharacter(tagModCharacter& rec) = 0;
    virtual void Release() = 0;
    // True when the model has the element letters + index.
    virtual BOOL IsElemIndexValid(const QString& letters, int index) = 0;
    // One byte per interrupt number, from 0 to the highest number: 1 high priority, 0 low.
    virtual BOOL GetDefaultIntPriority(QByteArray& priorities) = 0;
    virtual QString GetModelName() = 0;
    // A program limit of the model ("ProgLimit": MaxSubProgPar, MaxCallDepth, MaxForDepth,
    // MaxProgLbl, ...); FALSE when the model does not give it.
    virtual BOOL GetProgLimit(const QString& key, int& value) { return FALSE; }

protected:
    virtual ~IHardwareQueryer() = default;
};

// What GetInstructionInfo tells about one instruction; strName is the input.
struct tagInstructionInfo {
    QString strName;           // in: mnemonic in display or description form, any case
    QString strDisplay;        // display form ("LD>=")
    QString strDescName;       // description form, the element name ("LD20")
    QString strCaption;        // description text
    int nCode = 0;             // instruction code; 61911 / 61912 for the guided motion instructions
    int nInsType = 0;          // 0 basic, 1 application, 2 comparison contact, 3 connection, 4 step
    int nElemType = 9999;      // ladder element type
    int nScope = 0;            // bits: 1 main program, 2 subroutine, 4 interrupt routine
    int nOperandNum = 0;       // fixed operands
    int nMoreOperands = 0;     // further operands a variable-length instruction accepts
};

class IInstructionQueryer {
public:
    // Every IL word of the model: the instruction mnemonics in display form.
    virtual BOOL GetAllILOperand(QStringList& words) = 0;
    // Names of the members of category nType under xpath, in order; codes gets the ladder element
    // type of each (9999 for members that are no ladder element), or the palette index of an SFC
    // element. Members with a description text come as "NAME (text)".
    virtual BOOL QueryNodeList(const QString& xpath, int nType, QStringList& names, int flag,
                               QList<WORD>& codes, int kind) = 0;
    // Category ids (decimal text of attribute "type") and captions under xpath.
    virtual BOOL QueryInstructionList(const QString& xpath, QStringList& ids, QStringList& captions) = 0;
    virtual BOOL GetFunctionCaption(const QString& xpath, int nType, QString& caption) = 0;
    virtual BOOL GetInstructionInfo(tagInstructionInfo& info) = 0;
    virtual BOOL GetInstructionComment(const QString& name, QString& text) = 0;
    // Ladder element type of the instruction; 0 with 9999 when the model does not describe it.
    virtual BOOL CheckInstruction(const QString& name, int& elemType) = 0;
    // Per operand (path "//INSTRUCTION_DESC/INSTRUCTION/<name>/operand"): the accepted operand kinds
    // and the kinds that may carry an index register (bit i = operand kind i).
    virtual BOOL GetOperandTypes(const QString& path, QList<DWORD>& kinds, QList<DWORD>& indexKinds) = 0;
    // Per operand: data type bits, IO kind (0 IN, 1 OUT, 2 IN_OUT, 3 TEMP) and, when asked, the
    // optional flag.
    virtual BOOL GetOperandTypesEx(const QString& path, QList<DWORD>& dataTypes, QList<DWORD>& ioTypes,
                                   QList<DWORD>* optional) = 0;
    virtual BOOL GetOperandTexts(const QString& path, QStringList& descriptions, QStringList& names) = 0;
    virtual BOOL GetOperandFlags(const QString& name, QList<DWORD>& dataTypes) = 0;
    // Most and fewest Kn digits of a bit-group operand (0 = no limit) and its data type bits.
    virtual BOOL GetOperandKnLimits(const QString& name, int index, int& maxKn, int& minKn, DWORD& dataType) = 0;
    // Data type bits an element of the letters can hold (1 BOOL, 2|4 INT, 8|16 DINT, 32 REAL); 0 unknown.
    virtual DWORD GetElemTypeCode(const QString& letters) = 0;
    // Every instruction in description form, in description order.
    virtual BOOL GetInstructionNames(QStringList& names) = 0;
    virtual void Release() = 0;

protected:
    virtual ~IInstructionQueryer() = default;
};

// One record of a project's file list: field name -> text.
using tagXmlRecord = QMap<QString, QString>;

class IProjectQueryer {
public:
    // Records of the elements the path selects (e.g. "//project/file").
    virtual BOOL GetFileList(const QString& path, QList<tagXmlRecord>& records) = 0;
    // Appends one "file" element per record under the first element of parentPath.
    virtual BOOL SetFileList(const QList<tagXmlRecord>& records, const QString& parentPath) = 0;
    virtual BOOL AddIntElement(const QString& name, int value, const QString& parentPath) = 0;
    // An empty parent path adds the root element.
    virtual BOOL AddTextElement(const QString& name, const QString& text, const QString& parentPath) = 0;
    virtual BOOL GetIntValue(const QString& path, int& value) = 0;
    virtual BOOL GetTextValue(const QString& path, QString& text) = 0;
    virtual BOOL AddDeclaration() = 0;
    virtual void Release() = 0;
    virtual BOOL SetAttribute(const QString& elementPath, const QString& attribute, const QString& value) = 0;
    virtual BOOL GetAttribute(const QString& elementPath, const QString& attribute, QString& value) = 0;
    virtual BOOL GetXmlText(QString& text) = 0;

protected:
    virtual ~IProjectQueryer() = default;
};

// What a new expansion module entry is made from: the module's buffer registers (65535: the
// module has none) and its channels in order.
struct tagSpecModalLayout {
    struct Channel {
        bool bInput = true;
        int nModeReg = 65535, nSampleReg = 65535, nValueReg = 65535;
    };
    int nType = 255;
    int nIdentifier = 0;
    int nSpeedReg = 65535, nErrorReg = 65535, nVersionReg = 65535, nIdentifyReg = 65535, nColdJunctionReg = 65535;
    QList<Channel> channels;
};

class ISpecModalQueryer {
public:
    // Module names joined by "|": kind 2 all modules, 1 the analogue ones, 0 the digital ones.
    virtual BOOL GetModalInstructions(QString& names, int kind) = 0;
    virtual void Release() = 0;
    // type: ModuleType; identifier: Identifier; value: number of channels.
    virtual BOOL GetModalInfo(const QString& name, int& type, int& identifier, int& value) = 0;
    virtual BOOL GetModalChannelInfo(const QString& name, int& closedIn, int& closedOut, QList<WORD>& inIds,
                                     QStringList& inNames, QList<WORD>& outIds, QStringList& outNames) = 0;
    virtual BOOL GetModalRangeInfo(const QString& name, int& low, int& high, int& sampleCount) = 0;
    // FALSE for a module the description does not name.
    virtual BOOL GetModalLayout(const QString& name, tagSpecModalLayout& layout) = 0;

protected:
    virtual ~ISpecModalQueryer() = default;
};

class IBrevoQueryer;     // extlib/queryer/brevoqueryer.h
class IEthercatQueryer;  // extlib/queryer/ethercatqueryer.h

class IQueryerCreater {
public:
    // language: the language version of the descriptions (2052, 1033, 1049); 0 takes the
    // language of the user interface.
    explicit IQueryerCreater(int language = 0);

    // One entry per model library in configFolder, ordered by file name. Libraries load only by
    // absolute path from the installation's configuration folder; anything else there is
    // skipped. form: 2 display names, 0xFFFF identifier texts (every field is filled either way).
    BOOL SupportedQuery(const QString& configFolder, QList<tagGcmLib>& list, int form);
    // Both queryers of the model library at libraryPath, or 0 with both outputs untouched.
    BOOL CreateGCMQueryer(const QString& libraryPath, IHardwareQueryer*& hardware, IInstructionQueryer*& instruction);
    // XML text (bIsPath 0; an empty text gives a new document) or the XML file at a path (1).
    IProjectQueryer* CreateProjectQueryer(const QString& textOrPath, int bIsPath);
    ISpecModalQueryer* CreateSpecModalQueryer(const QString& libraryPath);
    // The queryer over the power calculator's module table (XML text); null when the text is no
    // such table.
    IBrevoQueryer* CreateBrevoQueryer(const QString& xmlText);
    // The queryer over one EtherCAT slave description file; null when the file cannot be read
    // as one.
    IEthercatQueryer* CreateEthercatQueryer(const QString& path);

    // Why the last call failed (for logs and tests).
    QString ErrorString() const { return m_error; }

private:
    int m_language;
    QString m_error;
};

// Description form of an instruction name: upper case, comparison signs as digits
// ("=" 0, "<" 1, ">" 2).
QString g_QueryerDescriptionForm(const QString& name);
