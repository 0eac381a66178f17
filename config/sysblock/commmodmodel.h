#pragma once
// The left extension modules page of the system block sheet, without widgets: up to four
// communication modules on the left of the controller, one per row (an RS485 module, a Profibus
// module or a CANopen module). The page edits its own copies; Check refuses a second RS485
// module or one beside any other module, and two modules of one kind with the same id; Store
// writes rows 1 to 4 back in order. Choosing another kind for a row discards the row's settings.
//
// The Profibus module's own settings (its id and the first D register of its 75-register buffer
// area) are checked by CProfibusModel; the RS485 module's protocol and its parameter blocks by
// CComm485Model.
#include "config/sysblock/sysblockmodels.h"
#include "extlib/gorlen/sysblockinfo.h"
#include "extlib/gorlen/sysblockports.h"
#include <map>

class CCommModulesModel : public CSysBlockPageModel {
public:
    static constexpr int nRows = 4;
    enum Column { colKind, colSettings, colCount };
    using CSysBlockPageModel::CSysBlockPageModel;
    Kind GetKind() const override { return emCommModules; }

    static QString Titles();                      // "模块类型|模块属性"
    static QString KindName(std::uint16_t kind);  // the kind's name in the row; "" for none
    static QString SettingsText();                // "设置—>"
    // The kinds the row's list offers: RS485 and Profibus, and CANopen where the model has it.
    QString KindList() const;
    // A new module of a kind with its default settings (Profibus: id 0, buffer from D7000).
    static CCommModal NewModule(std::uint16_t kind);

    // Rows 1 to 4.
    const CCommModal* Module(int row) const;
    CCommModal* Module(int row);
    QString KindText(int row) const;
    QString SettingsText(int row) const { return Module(row) ? SettingsText() : QString(); }
    // The row's kind as its list gives it: a kind name makes a fresh module of that kind, an
    // empty text (or the Delete key) removes the row's module, anything else leaves it without.
    void SetKindText(int row, const QString& text);
    // Whether any shown row holds a module (the grid's "..." button of the settings column).
    bool HasShownModule() const;

    void Load(const tagSysBlockInfo& record) override;
    // Field of a refusal: the row's settings cell, (row - 1) * colCount + colSettings.
    bool Check(tagPageRefusal* refusal) const override;
    void Store(tagSysBlockInfo& record) const override;

private:
    // Rows from 1; a loaded list longer than four keeps its further modules here unseen.
    std::map<int, CCommModal> m_rows;
};

// The Profibus module dialog's rules.
class CProfibusModel {
public:
    static constexpr int nBufferRegisters = 75;
    static constexpr int nMaxId = 3;
    static std::uint16_t StartRegister(const CCommModal& m);
    static void SetStartRegister(CCommModal& m, std::uint16_t d);
    // Checks the texts against the D range [first, last] (the buffer must end by last) and
    // writes them into the module; false (module unchanged, message shown) naming the field:
    // 0 the id, 1 the start register.
    static bool Apply(CCommModal& m, const QString& idText, const QString& startText, int first, int last, int* field);
};

// The RS485 module dialog's rules: the protocol (0 none, 1 free port, 2 Modbus) and the free-port
// and Modbus parameter blocks of the module.
class CComm485Model {
public:
    enum Protocol { emNone, emFreePort, emModbus, emProtocolCount };
    // The blocks' places in the module (after its id and kind).
    static constexpr int nProtocol = 0, nModbusBlock = 22, nFreePortBlock = 40;
    explicit CComm485Model(const CCommModal& module) : m_copy(module) {}
    // -1 when the stored value is no protocol (no radio chosen).
    int GetProtocol() const;
    void SetProtocol(int protocol);
    // A stored value outside 0-2 leaves both settings buttons on, as the form has them.
    bool IsSettingsEnabled(int protocol) const;
    tagPortParam Block(int protocol) const;
    void SetBlock(int protocol, const tagPortParam& block);
    const CCommModal& Module() const { return m_copy; }

private:
    CCommModal m_copy;
};
