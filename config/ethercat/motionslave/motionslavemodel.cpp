// The motion-slave sheet's copy of the record, its basic and homing pages.
#include "config/ethercat/motionslave/motionslavemodel.h"

#include "config/ethercat/motionslave/motionparammodel.h"
#include "config/ethercat/motionslave/motionpdomodel.h"
#include "config/ethercat/motionslave/motionstartupmodel.h"
#include "extlib/queryer/queryer.h"
#include "platform/core/prompt.h"
#include "platform/core/strings.h"
#include "platform/core/textnum.h"

#include <cmath>

using dlgtext::T;

namespace motion {

namespace {
// Moves one axis record between its stored form and the texts and list choices its sheet edits.
// The basic and homing models load from the sheet's working copy, parse and range-check their
// texts on the way back, and write to a record only once their checks pass. The basic page does
// this in two steps: Exchange turns texts into numbers, and Store, which relies on those numbers,
// writes them. The sheet model creates a page model on first access, lets leaving the basic page
// update the working copy, and on OK runs the opened pages over a trial copy.
enum : UINT {
    kMsgMinOne = 63221,
    kMsgOutOfRange = 62683,
    kMsgMaxAboveMin = 63464,
    kStrLead = 63447,
    kStrCircumference = 63448,
    kStrDiameter = 63465,
    kStrMm = 63444,
};

// The result is false in every case, so a check can be written as "test || MotionRefuse(message)"
// and the box appears only when the test fails.
bool MotionRefuse(const QString& text)
{
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

// The number of a float edit: the exact value while the edit still shows it, else the text's.
bool MotionExactFloat(const QString& text, float exact, float& out)
{
    // The edit shows six digits, so parsing it would lose precision. A loaded 0.1234567 shows as
    // "0.123457"; while that text is untouched, the full value is returned.
    if (text == g_FloatText(exact)) {
        out = exact;
        return true;
    }
    bool ok = false;
    out = text.trimmed().toFloat(&ok);
    // toFloat can accept texts for infinity or NaN, so a typed number must also be finite.
    return ok && std::isfinite(out);
}

bool MotionReadExact(const QString& text, float exact, float& out)
{
    return MotionExactFloat(text, exact, out) || MotionRefuse(T("请输入一个数字。"));
}
}  // namespace

// Yields no range both for a null queryer and for a failed query; Store then skips its register
// range check.
std::optional<tagElemRange> g_ElemRange(IHardwareQueryer* queryer, const QString& letters)
{
    int first = 0, last = 0, base = 10;
    if (!queryer || !queryer->GetElemRange(letters, 10, first, last, base))
        return std::nullopt;
    return tagElemRange{first, last};
}

// On failure the user has already seen the allowed range, so callers just return false. Chained
// with &&, the first bad field stops the chain and only one message appears.
bool g_ReadUnsigned(const QString& text, std::uint64_t min, std::uint64_t max, std::uint64_t& out)
{
    return g_ReadDigits(text, min, max, out) || MotionRefuse(g_DigitsRangeMessage(min, max));
}

bool g_CheckLength(const QString& text, int maxChars)
{
    // QString::size counts UTF-16 code units, so a character outside the basic plane counts as
    // two.
    if (text.size() > maxChars)
        return MotionRefuse(T("请输入不超过 %1 个字符。").arg(maxChars));
    return true;
}

QString g_FloatText(float value)
{
    return QString::number(double(value), 'g', 6);
}

QString g_UnitWord(int unit)
{
    // Relies on the three unit strings having consecutive ids from kStrMm. The upper bound
    // matters: code 3 would give 63447, which is the lead label.
    return unit >= 0 && unit <= 2 ? g_LoadString(kStrMm + UINT(unit)) : QString();
}

// Basic page ---------------------------------------------------------------------------------------

CMotionBaseModel::CMotionBaseModel(int kind, int maxAxisNo, IHardwareQueryer* queryer)
    : m_kind(kind), m_maxAxisNo(maxAxisNo), m_rangeD(g_ElemRange(queryer, QStringLiteral("D"))),
      m_rangeR(g_ElemRange(queryer, QStringLiteral("R")))
{
}

void CMotionBaseModel::Load(const tagMotionSlave& r)
{
    name = r.m_strName;
    axisNo = QString::number(r.AxisNumber());
    // Codes beyond the last list entry are shown as that entry. Store writes back what is shown,
    // so a larger unit code is stored as 2.
    encoderMode = std::min(r.EncoderMode(), int(tagMotionSlave::emDataSource));
    sourceType = std::min(r.SourceType(), 1);
    sourceNo = QString::number(r.m_wSourceReg);
    rotary = (r.m_dwAxisFlags & tagMotionSlave::kRotary) != 0;
    modulo = QString::number(r.m_wModulo);
    unit = std::min(r.Unit(), 2);
    limitsOn = !(r.m_dwAxisFlags & tagMotionSlave::kLimitsOff);
    m_exactMin = r.m_fMinPos;
    m_exactMax = r.m_fMaxPos;
    minPos = g_FloatText(m_exactMin);
    maxPos = g_FloatText(m_exactMax);
    mechanism = r.Mechanism() != 0 ? 1 : 0;
    discSetting = (r.m_dwAxisFlags & tagMotionSlave::kByDiameter) ? 1 : 0;
    // ValueField reads mechanism and discSetting, so both must be set before this call.
    const EValueField field = ValueField();
    m_exactValue = field == emLead ? r.m_fLead : field == emDiameter ? r.m_fDiameter : r.m_fCircumference;
    value = g_FloatText(m_exactValue);
    pulses = QString::number(r.m_dwPulsePerRev);
    gearN = QString::number(r.m_wGearN);
    gearM = QString::number(r.m_wGearM);
}

QString CMotionBaseModel::DeviceName() const
{
    switch (m_kind) {
    case tagMotionSlave::emServo: return QStringLiteral("Morvane  EtherCAT Servo");
    case tagMotionSlave::emVirtual: return T("虚轴");
    default: return T("编码器轴");
    }
}

QStringList CMotionBaseModel::EncoderModes()
{
    return {T("增量型编码器1"), T("增量型编码器2"), T("增量型编码器3"), T("增量型编码器4"), T("数据源")};
}

QStringList CMotionBaseModel::Units()
{
    return {g_UnitWord(0), g_UnitWord(1), g_UnitWord(2)};
}

CMotionBaseModel::EValueField CMotionBaseModel::ValueField() const
{
    // The disc setting counts only for a disc; with mechanism 0 the edit holds the lead whatever
    // discSetting says.
    return mechanism == 0 ? emLead : discSetting == 1 ? emDiameter : emCircumference;
}

QString CMotionBaseModel::ValueLabel() const
{
    const EValueField f = ValueField();
    return g_LoadString(f == emLead ? kStrLead : f == emDiameter ? kStrDiameter : kStrCircumference);
}

QString CMotionBaseModel::UnitLabel() const
{
    return QStringLiteral("( ") + g_UnitWord(unit) + QStringLiteral(" )");
}

void CMotionBaseModel::SetDiscSetting(int setting)
{
    // Selecting the current setting again must do nothing, otherwise the value would be converted
    // a second time.
    if (setting == discSetting || setting < 0 || setting > 1)
        return;
    float v = 0;
    if (MotionExactFloat(value, m_exactValue, v)) {
        // Diameter 100 becomes circumference 314.15926, shown as "314.159". Keeping the unrounded
        // result lets a switch back divide 314.15926 rather than the shown digits. A text that is
        // not a number stays as typed, and only the setting changes.
        m_exactValue = float(setting == 1 ? double(v) / kPi : double(v) * kPi);
        value = g_FloatText(m_exactValue);
    }
    discSetting = setting;
}

// Fills the exchanged members field by field and stops at the first refusal. Members may then be a
// mix of new and old values, which is harmless because both callers skip Store in that case.
bool CMotionBaseModel::Exchange()
{
    if (!g_CheckLength(name, ecat::kMaxMotionName) || !g_ReadUnsigned(axisNo, 1, std::uint64_t(m_maxAxisNo), m_axisNo))
        return false;
    // The register number must be readable for each encoder axis, even when an incremental encoder
    // is chosen; its element range is checked later, in Store.
    if (EncoderShown() && !g_ReadUnsigned(sourceNo, 0, 65535, m_sourceNo))
        return false;
    return g_ReadUnsigned(modulo, 1, 65535, m_modulo) && MotionReadExact(minPos, m_exactMin, m_minPos) &&
           MotionReadExact(maxPos, m_exactMax, m_maxPos) && MotionReadExact(value, m_exactValue, m_value) &&
           g_ReadUnsigned(pulses, 0, 0xFFFFFFFFu, m_pulses) && g_ReadUnsigned(gearN, 1, 65535, m_gearN) &&
           g_ReadUnsigned(gearM, 1, 65535, m_gearM);
}

// Needs a successful Exchange first. Both refusals come before the first write, so a refused call
// leaves the record unchanged.
bool CMotionBaseModel::Store(tagMotionSlave& r)
{
    // Exchange lets zero pulses through, so this is where they are refused.
    if (m_pulses == 0) {
        AfxMessageBox(kMsgMinOne, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (EncoderShown() && SourceEnabled()) {
        // Source type 0 is checked against the D range and any other against R. The casts to int
        // cannot overflow, since Exchange limits the number to 65535.
        const std::optional<tagElemRange>& range = sourceType == 0 ? m_rangeD : m_rangeR;
        if (range && (int(m_sourceNo) < range->first || int(m_sourceNo) > range->last)) {
            AfxMessageBox(kMsgOutOfRange, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    r.m_strName = name;
    r.SetAxisNumber(int(m_axisNo));
    if (EncoderShown()) {
        // The record's own kind is passed back in, because the page edits only the encoder mode
        // and source type.
        r.SetKindBits(r.Kind(), encoderMode, sourceType);
        r.m_wSourceReg = std::uint16_t(m_sourceNo);
    }
    // Only the bits this page edits are cleared, so the other axis flags survive. kLimitsOff is
    // inverted against limitsOn: the bit is set when limits are off.
    std::uint32_t f = r.m_dwAxisFlags & ~(tagMotionSlave::kRotary | tagMotionSlave::kLimitsOff | tagMotionSlave::kUnitMask |
                                          tagMotionSlave::kMechMask | tagMotionSlave::kByDiameter);
    f |= rotary ? std::uint32_t(tagMotionSlave::kRotary) : 0u;
    f |= limitsOn ? 0u : std::uint32_t(tagMotionSlave::kLimitsOff);
    f |= std::uint32_t(unit) << tagMotionSlave::kUnitShift;
    f |= std::uint32_t(mechanism) << tagMotionSlave::kMechShift;
    f |= discSetting ? std::uint32_t(tagMotionSlave::kByDiameter) : 0u;
    r.m_dwAxisFlags = f;
    r.m_wModulo = std::uint16_t(m_modulo);
    r.m_fMinPos = m_minPos;
    r.m_fMaxPos = m_maxPos;
    // Only the field the edit currently stands for is written; the other two of lead,
    // circumference and diameter keep their stored values.
    switch (ValueField()) {
    case emLead: r.m_fLead = m_value; break;
    case emCircumference: r.m_fCircumference = m_value; break;
    case emDiameter: r.m_fDiameter = m_value; break;
    }
    r.m_dwPulsePerRev = std::uint32_t(m_pulses);
    r.m_wGearN = std::uint16_t(m_gearN);
    r.m_wGearM = std::uint16_t(m_gearM);
    return true;
}

bool CMotionBaseModel::KillActive(tagMotionSlave& copy)
{
    // The order of the position limits is not checked here, so the working copy can hold a maximum
    // below the minimum until OK.
    return Exchange() && Store(copy);
}

bool CMotionBaseModel::OnOK(tagMotionSlave& copy)
{
    if (!Exchange())
        return false;
    // Written as a negation so that equal limits are refused, and also a NaN that came unchanged
    // from the record.
    if (!(m_maxPos > m_minPos)) {
        AfxMessageBox(kMsgMaxAboveMin, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return Store(copy);
}

// Homing page --------------------------------------------------------------------------------------

void CMotionHomingModel::Load(const tagMotionSlave& r)
{
    // A method that is not in kMethods leaves the first entry chosen, and OK then stores method 1.
    // Method 17, for example, is found at index 4.
    index = 0;
    if (m_kind == tagMotionSlave::emServo)
        for (size_t i = 0; i < kMethods.size(); ++i)
            if (kMethods[i] == r.m_wHomeMethod)
                index = int(i);
    speed1 = QString::number(r.m_wHomeSpeed1);
    speed2 = QString::number(r.m_wHomeSpeed2);
}

QStringList CMotionHomingModel::Entries() const
{
    if (m_kind != tagMotionSlave::emServo)
        return {QStringLiteral("35")};
    QStringList out;
    for (int m : kMethods)
        out << T("模式%1").arg(m);
    return out;
}

int CMotionHomingModel::Method() const
{
    // Axes other than servo have a single entry, so index is ignored. On a servo axis an index
    // outside the list, such as -1, falls back to method 1.
    if (m_kind != tagMotionSlave::emServo)
        return 35;
    return index >= 0 && index < int(kMethods.size()) ? kMethods[size_t(index)] : 1;
}

bool CMotionHomingModel::OnOK(tagMotionSlave& copy)
{
    std::uint64_t s1 = 0, s2 = 0;
    // Both speeds are read before anything is written, so a bad second speed leaves the copy
    // untouched.
    if (!g_ReadUnsigned(speed1, 1, 2000, s1) || !g_ReadUnsigned(speed2, 1, 60, s2))
        return false;
    copy.m_wHomeMethod = std::uint16_t(Method());
    copy.m_wHomeSpeed1 = std::uint16_t(s1);
    copy.m_wHomeSpeed2 = std::uint16_t(s2);
    return true;
}

// The sheet ------------------------------------------------------------------------------------------

CMotionSheetModel::CMotionSheetModel(tagMotionSlave& record, const tagEtherCATCfg* description, bool editable,
                                     IHardwareQueryer* queryer)
    : m_record(&record), m_copy(record), m_desc(description), m_editable(editable), m_queryer(queryer)
{
}

// Defined here because the header only forward-declares three of the page models, and unique_ptr
// needs the complete types to delete them.
CMotionSheetModel::~CMotionSheetModel() = default;

std::vector<CMotionSheetModel::EPage> CMotionSheetModel::Pages() const
{
    switch (Kind()) {
    case tagMotionSlave::emServo: return {emBasic, emMotion, emHoming, emStartup, emPdo};
    case tagMotionSlave::emNoBasic: return {emMotion, emHoming};
    default: return {emBasic, emMotion, emHoming};
    }
}

CMotionBaseModel& CMotionSheetModel::Base()
{
    // Created once, so the reference stays valid for the sheet's lifetime and edits are not
    // reloaded over. The other page accessors follow the same pattern; a page first opened later
    // loads whatever the basic page has already stored in m_copy.
    if (!m_base) {
        m_base = std::make_unique<CMotionBaseModel>(Kind(), MaxAxisNumber(), m_queryer);
        m_base->Load(m_copy);
        m_opened[emBasic] = true;
    }
    return *m_base;
}

CMotionParamModel& CMotionSheetModel::Motion()
{
    if (!m_motion) {
        m_motion = std::make_unique<CMotionParamModel>();
        m_motion->Load(m_copy);
        m_opened[emMotion] = true;
    }
    return *m_motion;
}

CMotionHomingModel& CMotionSheetModel::Homing()
{
    if (!m_homing) {
        m_homing = std::make_unique<CMotionHomingModel>(Kind());
        m_homing->Load(m_copy);
        m_opened[emHoming] = true;
    }
    return *m_homing;
}

CMotionStartupModel& CMotionSheetModel::Startup()
{
    if (!m_startup) {
        m_startup = std::make_unique<CMotionStartupModel>(m_desc);
        m_startup->Load(m_copy);
        m_opened[emStartup] = true;
    }
    return *m_startup;
}

CMotionPdoModel& CMotionSheetModel::Pdo()
{
    if (!m_pdo) {
        m_pdo = std::make_unique<CMotionPdoModel>(m_desc, m_queryer);
        m_pdo->Load(m_copy);
        m_opened[emPdo] = true;
    }
    return *m_pdo;
}

bool CMotionSheetModel::LeavePage(EPage page)
{
    // Returns true for the other pages and for a basic page that was never opened; false means the
    // basic page refused and has shown its message.
    return page != emBasic || !m_base || m_base->KillActive(m_copy);
}

bool CMotionSheetModel::OnOK(std::optional<EPage>* failed)
{
    if (!m_editable)
        return false;
    // Starts from m_copy, so pages that were not opened pass their data through unchanged, and
    // each page stores on top of the ones before it.
    tagMotionSlave trial = m_copy;
    for (EPage page : {emBasic, emMotion, emHoming, emStartup, emPdo}) {
        // The flag is set only by the accessor that creates the model, so passing this test also
        // guarantees that the pointers used below are not null.
        if (!m_opened[page])
            continue;
        bool ok = true;
        switch (page) {
        case emBasic: ok = m_base->OnOK(trial); break;
        case emMotion: ok = m_motion->OnOK(trial); break;
        case emHoming: ok = m_homing->OnOK(trial); break;
        case emStartup: ok = m_startup->OnOK(trial); break;
        case emPdo: ok = m_pdo->OnOK(trial); break;
        }
        if (!ok) {
            if (failed)
                *failed = page;
            return false;
        }
    }
    *m_record = trial;
    // The working copy follows the record, so a further OK starts from the committed state.
    m_copy = std::move(trial);
    m_committed = true;
    return true;
}

}  // namespace motion
