#pragma once
// Rules of the controller dialogs, without widgets: controller passwords, the clock, the storage
// card and its password, and the rows of the PLC and inverter information. Refusals are shown
// through the prompt service by string id; controller results go to the communication page.
// No model keeps a password beyond the call that used it (the upgrade password excepted, which
// the firmware dialog remembers while it is open).
#include "extlib/tavrin/communicater.h"
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class IHardwareQueryer;

constexpr int kMaxPlcPasswordLength = 8;
// 'a'-'z', 'A'-'Z', '0'-'9' and space.
bool g_IsPlcPasswordText(const QString& password);

// Set, change or remove one of the controller's passwords: kind 0 download, 1 upload, 2 clock,
// 3 firmware upgrade (anything else is 0).
class CSetPassWordModel {
public:
    enum Focus { emFocusNone = 0, emFocusNew = 1, emFocusConfirm = 2 };
    explicit CSetPassWordModel(int kind);
    int Kind() const { return m_kind; }
    UINT TitleId() const;
    int SetCode() const;
    // The whole OK: the checks, the set call and its report. True when the dialog closes.
    bool OnOK(const QString& oldPassword, const QString& newPassword, const QString& confirm, Focus& focus);
    long LastResult() const { return m_result; }

private:
    int m_kind;
    long m_result = 0;
};

// The storage card dialog's contents mask and operations.
class CStorageCardModel {
public:
    enum Op { emToCard, emToPlc, emClear };
    bool program = false, sysBlock = false, dataBlock = false, gvt = false;
    unsigned char Mask() const;
    // One button: checks, the stop question, the call and its report. True when the dialog closes.
    bool Run(Op op);
    long LastResult() const { return m_result; }

private:
    long m_result = 0;
};

// The storage card password (kind 1 upload, 2 download; anything else is 1). The controller has
// no such password: kind 1 reports the fixed result 2 under its title, kind 2 reports nothing.
class CSettingCardPswModel {
public:
    enum Focus { emFocusNone = 0, emFocusPassword = 1, emFocusConfirm = 2 };
    explicit CSettingCardPswModel(int kind) : m_kind(kind == 2 ? 2 : 1) {}
    UINT TitleId() const { return m_kind == 2 ? 63316 : 63317; }
    bool OnOK(const QString& password, const QString& confirm, Focus& focus);

private:
    int m_kind;
};

// The controller clock dialog.
class CGCMTimeModel {
public:
    enum Field { emYear, emMonth, emDay, emHour, emMinute, emSecond, emFieldCount };
    std::array<int, emFieldCount> values{};

    void SetTime(const tagGCMTime& t);
    tagGCMTime Time() const;
    // Days the month has (31 for a month outside 1..12).
    static int DaysInMonth(int month, int year);
    static bool IsLeapYear(int year);
    // The range a spin box offers.
    static void Range(Field f, int month, int year, int& low, int& high);
    // The field's label as the dialog shows it ("时(Hours)：").
    static QString FieldLabel(Field f);
    // Takes the six texts as typed; a text that is no integer (an emptied field too) is refused in
    // one box naming the field (63150). False with the field to focus.
    bool TakeTexts(const std::array<QString, emFieldCount>& texts, Field& focus);
    bool Check(Field& focus) const;
    // "设置时间": checks, clock password, the set call and its report. True when the dialog closes.
    bool OnSet(Field& focus);
    long LastResult() const { return m_result; }

private:
    long m_result = 0;
};

// A property list: groups of read-only name/value rows.
struct tagPropRow {
    QString name;
    QString value;
};
struct tagPropGroup {
    QString name;
    std::vector<tagPropRow> rows;
};

// The PLC information dialog's rows for a record; queryer (may be null) is the connected model's.
struct tagGCMInfoView {
    QString modelName;
    std::vector<tagPropGroup> groups;
    std::vector<std::array<QString, 6>> modules;  // number, type, inputs, outputs, version, status
};
tagGCMInfoView g_BuildGCMInfoView(const tagGCMInfo& info, const QString& modelName, IHardwareQueryer* queryer);
// The same for the connected model looked up by the record's model code.
tagGCMInfoView g_BuildGCMInfoView(const tagGCMInfo& info);
// The text the installed description of the model with that code gives a run error; "未知错误"
// when it gives none.
QString g_RunErrorText(int modelCode, int code);
QStringList g_GCMModuleColumns();

// The inverter information dialog's groups; queryer (may be null) is that of model 111.
std::vector<tagPropGroup> g_BuildMDIInfoView(const tagMDIInfo& info, IHardwareQueryer* queryer);
std::vector<tagPropGroup> g_BuildMDIInfoView(const tagMDIInfo& info);
