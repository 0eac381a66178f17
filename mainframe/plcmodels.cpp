/*
 * Holds the rules behind the controller dialogs: input checks, the blocking controller commands
 * and the building of property lists from raw status words. The password, storage card and clock
 * models check their input first, then send a command, keep its result code in m_result and report
 * it to the user; a result of 1 means success. The information views work the other way, splitting
 * packed words into text rows and asking a hardware queryer for names. That queryer comes from the
 * installed model library and is held by CModelQueryer for as long as a view is being built. Where
 * it is missing, fallback texts or plain numbers are shown.
 */
#include "mainframe/plcmodels.h"
#include "extlib/queryer/queryer.h"
#include "mainframe/commreport.h"
#include "mainframe/plcops.h"
#include "platform/core/paths.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include <QCursor>
#include "platform/widgets/waitcursor.h"
#include <QDate>

namespace {
using dlgtext::T;
QString Num(int v) { return QString::number(v); }
}

// Accepts ASCII letters, digits and the space only. An empty text passes, so callers that care
// about it must ask separately.
bool g_IsPlcPasswordText(const QString& password)
{
    for (QChar c : password) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' '))
            return false;
    }
    return true;
}

// ---- Controller passwords -------------------------------------------------------------------

CSetPassWordModel::CSetPassWordModel(int kind) : m_kind(kind >= 0 && kind <= 3 ? kind : 0) {}

UINT CSetPassWordModel::TitleId() const
{
    // Indexed by m_kind without a check, which works because the constructor turns a kind outside
    // 0 to 3 into 0.
    static const UINT ids[] = {63151, 63152, 63153, 63404};
    return ids[m_kind];
}

int CSetPassWordModel::SetCode() const
{
    // Same order of kinds as the titles: download, upload, clock, upgrade.
    static const int codes[] = {emCmdSetDownloadPsw, emCmdSetUploadPsw, emCmdSetClockPsw, emCmdSetUpgradePsw};
    return codes[m_kind];
}

// Returns whether the dialog may close. A failed check sets focus to the field to correct;
// declining the question about an empty password also returns false but leaves focus at none.
bool CSetPassWordModel::OnOK(const QString& oldPassword, const QString& newPassword, const QString& confirm, Focus& focus)
{
    focus = emFocusNone;
    if (newPassword.isEmpty() && AfxMessageBox(62535, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    if (newPassword.size() > kMaxPlcPasswordLength) {
        AfxMessageBox(62534);
        focus = emFocusNew;
        return false;
    }
    if (!g_IsPlcPasswordText(newPassword)) {
        AfxMessageBox(62533);
        focus = emFocusNew;
        return false;
    }
    // Compared last, so a wrong length or character is reported on the new password and not as a
    // mismatch.
    if (newPassword != confirm) {
        AfxMessageBox(62532);
        focus = emFocusConfirm;
        return false;
    }
    {
        // The inner scope ends the wait cursor before the result message appears.
        CWaitCursor wait;
        m_result = CCommunicater::SettingPassword(SetCode(), oldPassword, newPassword, emExecuteBlock, emCommandLevelNormal);
    }
    const QString title = g_LoadString(TitleId());
    // Kind 3 has no remembered password and slotOfKind has only three entries, so the test on the
    // kind also guards the index.
    if (m_kind < 3 && m_result == 1) {
        static const EnumPasswordSlot slotOfKind[] = {emDownloadPassword, emUploadPassword, emClockPassword};
        tagRememberedPassword& slot = g_RememberedPassword(slotOfKind[m_kind]);
        slot.Clear();
        slot.text = newPassword;  // the next check asks: the flag stays cleared
    }
    g_ReportOperationResult(m_result, title);
    // Kinds 0 to 2 close the dialog even when the controller refused, as the result has been
    // reported; kind 3 closes only on success, so an accepted dialog means the new password is in
    // force.
    return m_kind < 3 || m_result == 1;
}

// ---- Storage card ---------------------------------------------------------------------------

unsigned char CStorageCardModel::Mask() const
{
    // The program choice sets two bits at once. Program with data block gives 0x05 | 0x08 = 0x0D;
    // no choice gives 0, which Run refuses.
    return static_cast<unsigned char>((program ? 0x05 : 0) | (sysBlock ? 0x02 : 0) | (dataBlock ? 0x08 : 0) |
                                      (gvt ? 0x10 : 0));
}

// Order matters: an empty selection is turned away before the user is asked to stop the
// controller, and nothing is sent unless that question is agreed to.
bool CStorageCardModel::Run(Op op)
{
    CWaitCursor wait;
    const unsigned char mask = Mask();
    if (mask == 0) {
        AfxMessageBox(63321);
        return false;
    }
    const UINT title = op == emToPlc ? 63319 : op == emClear ? 63320 : 63318;
    // Tells whether the confirmation really stopped the controller; only then is there a reason to
    // offer running it again.
    bool stopped = false;
    if (!g_ConfirmStopPlc(true, g_LoadString(title), &stopped))
        return false;
    switch (op) {
    case emToCard: m_result = CCommunicater::SendPlcDataToCard(mask, emExecuteBlock, emCommandLevelNormal); break;
    case emToPlc: m_result = CCommunicater::SendCardDataToPlc(mask, emExecuteBlock, emCommandLevelNormal); break;
    case emClear: m_result = CCommunicater::ClearStorageCard(mask, emExecuteBlock, emCommandLevelNormal); break;
    }
    g_ReportOperationResult(m_result, g_LoadString(title));
    // Refused: the controller was stopped for nothing.
    if (stopped && m_result == 2)
        g_OfferRunAfterStop(g_LoadString(title));
    return m_result == 1;
}

// Checks length, then characters, then the confirmation, and focus names the field that failed
// first. An empty password passes without a question here.
bool CSettingCardPswModel::OnOK(const QString& password, const QString& confirm, Focus& focus)
{
    focus = emFocusNone;
    if (password.size() > kMaxPlcPasswordLength) {
        AfxMessageBox(62534);
        focus = emFocusPassword;
        return false;
    }
    if (!g_IsPlcPasswordText(password)) {
        AfxMessageBox(62533);
        focus = emFocusPassword;
        return false;
    }
    if (password != confirm) {
        AfxMessageBox(62907);
        focus = emFocusConfirm;
        return false;
    }
    if (m_kind == 1)
        g_ReportOperationResult(2, g_LoadString(TitleId()));
    return true;
}

// ---- Clock ----------------------------------------------------------------------------------

void CGCMTimeModel::SetTime(const tagGCMTime& t)
{
    // The order must follow the Field values, since the rest of the model uses them as indexes
    // into this array.
    values = {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

tagGCMTime CGCMTimeModel::Time() const
{
    // The casts narrow to 16 bits and do not check anything, so Check has to pass first when the
    // time is to be sent; OnSet keeps that order.
    tagGCMTime t;
    t.wYear = static_cast<std::uint16_t>(values[emYear]);
    t.wMonth = static_cast<std::uint16_t>(values[emMonth]);
    t.wDay = static_cast<std::uint16_t>(values[emDay]);
    t.wHour = static_cast<std::uint16_t>(values[emHour]);
    t.wMinute = static_cast<std::uint16_t>(values[emMinute]);
    t.wSecond = static_cast<std::uint16_t>(values[emSecond]);
    return t;
}

// Century years count only when divisible by 400: 2000 is a leap year, 2100 is not.
bool CGCMTimeModel::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int CGCMTimeModel::DaysInMonth(int month, int year)
{
    switch (month) {
    case 4: case 6: case 9: case 11: return 30;
    case 2: return IsLeapYear(year) ? 29 : 28;
    // Also reached for a month outside 1 to 12, so callers that need a valid month must test it
    // themselves.
    default: return 31;
    }
}

void CGCMTimeModel::Range(Field f, int month, int year, int& low, int& high)
{
    static const int lows[] = {2000, 1, 1, 0, 0, 0};
    static const int highs[] = {2099, 12, 31, 23, 59, 59};
    low = lows[f];
    // The upper limit of the day is the only one that depends on other fields: month 2 gives 29
    // for 2024 and 28 for 2023. For other fields month and year are ignored.
    high = f == emDay ? DaysInMonth(month, year) : highs[f];
}

QString CGCMTimeModel::FieldLabel(Field f)
{
    static const char* const labels[] = {"年(Years)：", "月(Months)：", "日(Days)：", "时(Hours)：", "分(Minutes)：", "秒(Seconds)："};
    return f >= 0 && f < emFieldCount ? T(labels[f]) : QString();
}

// Only tests that the texts are whole numbers; ranges are left to Check. It stops at the first bad
// text, and the fields before it have already been stored by then.
bool CGCMTimeModel::TakeTexts(const std::array<QString, emFieldCount>& texts, Field& focus)
{
    for (int i = 0; i < emFieldCount; ++i) {
        bool ok = false;
        const int v = texts[i].trimmed().toInt(&ok);
        if (!ok) {
            focus = Field(i);
            AfxMessageBox(g_FieldMessage(FieldLabel(Field(i)), g_LoadString(63150)), MB_OK | MB_ICONEXCLAMATION, 63150);
            return false;
        }
        values[i] = v;
    }
    return true;
}

bool CGCMTimeModel::Check(Field& focus) const
{
    // Every failed test leaves through here, so focus and message always go together; on success
    // focus is not touched.
    auto fail = [&focus](Field f, UINT id) {
        focus = f;
        AfxMessageBox(id);
        return false;
    };
    const int y = values[emYear], m = values[emMonth], d = values[emDay];
    if (y < 2000 || y > 2099)
        return fail(emYear, 63141);
    if (m < 1 || m > 12)
        return fail(emMonth, 63142);
    // Needs the year and month tested above, because the length of the month follows from both.
    const int days = DaysInMonth(m, y);
    if (d < 1 || d > days)
        return fail(emDay, days == 31 ? 63146 : days == 30 ? 63145 : days == 29 ? 63143 : 63144);
    if (values[emHour] < 0 || values[emHour] > 23)
        return fail(emHour, 63147);
    if (values[emMinute] < 0 || values[emMinute] > 59)
        return fail(emMinute, 63148);
    if (values[emSecond] < 0 || values[emSecond] > 59)
        return fail(emSecond, 63149);
    return true;
}

bool CGCMTimeModel::OnSet(Field& focus)
{
    // The password is asked for only once the values are valid. If that check fails, focus keeps
    // the value the caller gave it.
    if (!Check(focus) || !g_CheckClockPassword())
        return false;
    {
        CWaitCursor wait;
        const tagGCMTime t = Time();
        m_result = CCommunicater::SetGCMClock(&t, emExecuteBlock, emCommandLevelNormal);
    }
    g_ReportOperationResult(m_result, g_LoadString(63139));
    return m_result == 1;
}

// ---- PLC information ------------------------------------------------------------------------

namespace {
QString Fixed(double v, int decimals, const QString& suffix = {})
{
    return QString::number(v, 'f', decimals) + suffix;
}

// Splits the word into four-bit parts. 0x1243 gives class 1, 2 outputs, 4 inputs and version 3 *
// 10 = 30. The cells follow the column order of g_GCMModuleColumns.
void AddExtModule(std::uint16_t w, IHardwareQueryer* q, std::vector<std::array<QString, 6>>& rows)
{
    // The number is the count of rows so far, starting at 0, so it is right only while the list
    // holds nothing but expansion modules.
    const QString number = Num(int(rows.size()));
    const QString star = QStringLiteral("*");
    if (w == 0xFFFF) {
        rows.push_back({number, T("模块出错"), star, star, star, QString()});
        return;
    }
    // Must come before the general split, which would take 0x819x for class 8 with type 8 + 9 =
    // 17.
    if ((w >> 4) == 0x819) {
        rows.push_back({number, QStringLiteral("GPRS"), Num(0), Num(0), Num((w & 0xF) * 10), QString()});
        return;
    }
    const int cls = w >> 12, a = (w >> 8) & 0xF, b = (w >> 4) & 0xF, version = (w & 0xF) * 10;
    // In classes 8 and 12 the third part selects the type instead of counting inputs: 3 there
    // gives 11 or 195, and the input cell shows 0.
    const int type = cls == 8 ? 8 + b : cls == 12 ? 192 + b : cls;
    QString name;
    if (q && q->GetExpModuleTypeName(type, name))
        rows.push_back({number, name, Num(cls == 8 || cls == 12 ? 0 : b), Num(a), Num(version), QString()});
    else
        rows.push_back({number, T("未知模块"), star, star, star, QString()});
}

// Bits 0 to 3 hold the number, 4 to 8 the version, 9 to 12 the type and 13 to 15 the state. 0x6432
// gives number 2, version 3, type 2 and state 3. Inputs and outputs have no bits here and show a
// star.
void AddCommModule(std::uint16_t w, IHardwareQueryer* q, std::vector<std::array<QString, 6>>& rows)
{
    const QString star = QStringLiteral("*");
    QString name;
    if (w == 0xFFFF) {
        rows.push_back({QString(), T("模块出错"), star, star, star, star});
        return;
    }
    if (!q || !q->GetCommModuleTypeName((w >> 9) & 0xF, name)) {
        rows.push_back({QString(), T("未知模块"), star, star, star, star});
        return;
    }
    static const char* const states[] = {"未使用", "系统块配置，模块未连接", "模块连接，系统块未配置",
                                         "模块连接，系统块配置", "系统块配置错误"};
    // Three bits allow values up to 7 but only five states have a text; 5 to 7 leave the cell
    // empty.
    const int st = (w >> 13) & 7;
    rows.push_back({Num(w & 0xF), name, star, star, Num((w >> 4) & 0x1F), st < 5 ? T(states[st]) : QString()});
}
}

// AddExtModule and AddCommModule fill their six cells by position, so a change of order here needs
// the same change there.
QStringList g_GCMModuleColumns()
{
    return {T("模块编号"), T("模块类型"), T("输入"), T("输出"), T("版本号"), T("模块状态")};
}

// Works with a null queryer too: the battery entries are then left out and the coded texts use
// their fallbacks.
tagGCMInfoView g_BuildGCMInfoView(const tagGCMInfo& info, const QString& modelName, IHardwareQueryer* q)
{
    tagGCMInfoView v;
    v.modelName = modelName.isEmpty() ? g_LoadString(62943) : modelName;
    bool battery = false;
    if (q) {
        // Only a model whose characteristics can be read and have a nonzero entry 26 gets the
        // battery rows.
        tagModCharacter mc;
        battery = q->GetModCharacter(mc) && mc.values[26] != 0;
    }
    // The fallback covers three cases: no queryer, a failed query and an empty answer.
    auto text = [q](auto fn, int code, const char* fallback) {
        QString t, t2;
        return q && fn(q, code, t, t2) && !t.isEmpty() ? t : T(fallback);
    };
    // These wrappers give three different queries one signature so that text can call them alike;
    // the last two ignore the second string.
    auto runError = [](IHardwareQueryer* h, int c, QString& t, QString& l) { return h->GetRunErrorText(c, t, l); };
    auto runState = [](IHardwareQueryer* h, int c, QString& t, QString&) { return h->GetRunStateText(c, t); };
    auto batteryState = [](IHardwareQueryer* h, int c, QString& t, QString&) { return h->GetBatteryStateText(c, t); };

    // The version is stored in hundredths: 215 is shown as 2.15.
    tagPropGroup version{T("版本"), {{T("CPU类型"), v.modelName}, {T("版本号"), Fixed(info.wCPUVersion / 100.0, 2)}}};
    if (info.wFPGAVersion != 0)
        version.rows.push_back({T("FPGA版本号"), Fixed(info.wFPGAVersion / 100.0, 2)});
    if (info.wAxisCount != 0)
        version.rows.push_back({info.wModelCode == 100 ? T("总线输出轴数") : T("高速输出"),
                                Num(info.wModelCode == 90 ? (info.wAxisCount & 0xFF) : info.wAxisCount)});
    v.groups.push_back(version);
    // Scan times are stored in tenths: 125 is shown as 12.50ms.
    v.groups.push_back({T("扫描速率(ms)"),
                        {{T("当前"), Fixed(info.wScanTime / 10.0, 2, QStringLiteral("ms"))},
                         {T("最大值"), Fixed(info.wMaxScanTime / 10.0, 2, QStringLiteral("ms"))},
                         {T("最小值"), Fixed(info.wMinScanTime / 10.0, 2, QStringLiteral("ms"))}}});
    v.groups.push_back(
        {T("运行错误信息"),
         {{T("系统错误编号"), Num(info.wSysErrCode)},
          {T("系统错误描述"), info.wSysErrCode == 0 ? T("无系统错误") : text(runError, info.wSysErrCode, "未知错误")},
          {T("执行错误编号"), Num(info.wExeErrCode)},
          {T("执行错误描述"), info.wExeErrCode == 0 ? T("无执行错误") : text(runError, info.wExeErrCode, "未知错误")}}});
    v.groups.push_back({T("程序容量"), {{T("程序容量"), g_FormatString(62978, {Num(info.wCapacity)})}}});
    if (battery)
        v.groups.push_back({T("电池电压"), {{T("电压"), Fixed(info.wBattery / 10.0, 1, QStringLiteral("V"))}}});
    tagPropGroup state{T("运行状态指示"), {{T("状态指示"), text(runState, info.wRunState, "未知状态")}}};
    if (battery)
        state.rows.push_back({T("电池电压低指示"), text(batteryState, info.wBatteryState, "未知状态")});
    v.groups.push_back(state);
    // Point counts are packed in pairs, inputs in the high byte and outputs in the low one: 0x1810
    // means 24 inputs and 16 outputs.
    v.groups.push_back({T("I/O点数"),
                        {{T("本机输入"), Num(info.wLocalIO >> 8)},
                         {T("本机输出"), Num(info.wLocalIO & 0xFF)},
                         {T("扩展输入"), Num(info.wExtIO >> 8)},
                         {T("扩展输出"), Num(info.wExtIO & 0xFF)}}});
    v.groups.push_back({T("本机模拟量点数"),
                        {{T("输入点数"), Num(info.wLocalAnalog >> 8)}, {T("输出点数"), Num(info.wLocalAnalog & 0xFF)}}});
    // The value counts from 1, hence the index minus one; for anything outside 1 to 3 the group is
    // left out.
    if (info.wLeftModule >= 1 && info.wLeftModule <= 3) {
        const QString names[] = {T("无扩展模块"), QStringLiteral("NX-RS485"), QStringLiteral("NX-ENet")};
        v.groups.push_back({T("左扩展模块"), {{T("左扩展模块类型"), names[info.wLeftModule - 1]}}});
    }
    // Zero words are skipped. Expansion modules go first because their numbers come from the row
    // count, while communication modules carry their own.
    for (std::uint16_t w : info.wExtModule)
        if (w != 0)
            AddExtModule(w, q, v.modules);
    for (std::uint16_t w : info.wCommModule)
        if (w != 0)
            AddCommModule(w, q, v.modules);
    return v;
}

namespace {
// The hardware queryer of an installed model, released when it goes.
class CModelQueryer {
public:
    // An unknown model leaves a null queryer and an empty name, which the view builders accept.
    // The name is kept even when the queryer cannot be created.
    explicit CModelQueryer(int code)
    {
        tagGcmLib lib;
        IInstructionQueryer* ins = nullptr;
        if (!g_FindModelByCode(code, lib))
            return;
        m_name = lib.strName;
        // Creation hands out two queryers; only the hardware one is needed, so the other is
        // released at once.
        if (IQueryerCreater().CreateGCMQueryer(lib.strPath, m_hw, ins) && ins)
            ins->Release();
    }
    ~CModelQueryer()
    {
        if (m_hw)
            m_hw->Release();
    }
    // A copy would release the same queryer a second time.
    CModelQueryer(const CModelQueryer&) = delete;
    CModelQueryer& operator=(const CModelQueryer&) = delete;
    // The pointer is lent and must not be used after this object is gone.
    IHardwareQueryer* Get() const { return m_hw; }
    const QString& Name() const { return m_name; }

private:
    IHardwareQueryer* m_hw = nullptr;
    QString m_name;
};
}

QString g_RunErrorText(int modelCode, int code)
{
    CModelQueryer q(modelCode);
    QString text, second;
    if (q.Get() && q.Get()->GetRunErrorText(code, text, second) && !text.isEmpty())
        return text;
    return T("未知错误");
}

tagGCMInfoView g_BuildGCMInfoView(const tagGCMInfo& info)
{
    // Has to outlive the call below, which uses the queryer it holds.
    CModelQueryer q(info.wModelCode);
    return g_BuildGCMInfoView(info, q.Name(), q.Get());
}

// ---- Inverter information -------------------------------------------------------------------

std::vector<tagPropGroup> g_BuildMDIInfoView(const tagMDIInfo& info, IHardwareQueryer* q)
{
    // The fields are read by position: 0 to 2 versions, 3 to 5 ratings, 6 the state word, 7 to 9
    // the last three faults.
    const auto& f = info.wField;
    std::vector<tagPropGroup> groups;
    groups.push_back({T("版本"), {{T("MDI系列号"), Num(f[0])}, {T("MDI软件版本号"), Num(f[1])}, {T("客户定制版本号"), Num(f[2])}}});
    groups.push_back({T("参数"), {{T("MDI额定容量"), Num(f[3])}, {T("MDI额定电压"), Num(f[4])}, {T("MDI额定电流"), Num(f[5])}}});
    // Listed from bit 13 down to bit 0, so the text of a bit stands at index 13 - bit.
    static const char* const bits[] = {"零速运行", "加速中",   "减速中",   "恒减速中", "预励磁中", "调谐中",
                                       "过流限制中", "过压限制中", "转矩限幅中", "速度限幅中", "变频器故障",
                                       "速度控制", "转矩控制", "位置控制"};
    tagPropGroup state{T("运行状态"), {}};
    const std::uint16_t st = f[6];
    // The two top bits choose between two texts and always give a row; the lower ones give a row
    // only when set. 0xA000 yields 运行, 反转 and 零速运行.
    state.rows.push_back({QString(), st & 0x8000 ? T("运行") : T("停止")});
    state.rows.push_back({QString(), st & 0x4000 ? T("正转") : T("反转")});
    for (int bit = 13; bit >= 0; --bit)
        if (st & (1u << bit))
            state.rows.push_back({QString(), T(bits[13 - bit])});
    groups.push_back(state);
    tagPropGroup faults{T("错误类型"), {}};
    const char* const names[] = {"MDI第一次异常类型", "MDI第二次异常类型", "MDI第三次异常类型"};
    for (int i = 0; i < 3; ++i) {
        // Starts as the plain number, which is what is shown when there is no queryer to name the
        // fault.
        QString text = Num(f[7 + i]), second;
        if (q)
            q->GetInverterFaultText(f[7 + i], text, second);
        faults.rows.push_back({T(names[i]), text});
    }
    groups.push_back(faults);
    return groups;
}

std::vector<tagPropGroup> g_BuildMDIInfoView(const tagMDIInfo& info)
{
    CModelQueryer q(111);
    return g_BuildMDIInfoView(info, q.Get());
}
