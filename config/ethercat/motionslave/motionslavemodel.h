#pragma once
// The motion-slave sheet without widgets: the sheet's working copy of one tagMotionSlave record
// with the pages its axis kind shows, the basic page and the homing page. Pages edit the copy;
// OK stores every opened page into a second copy and writes the record only when all of them
// accept, so a refused OK, Cancel and a read-only sheet leave the record as it was.
#include "extlib/fieldbus/ethercatcfg.h"
#include "extlib/fieldbus/motionslavecfg.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class IHardwareQueryer;

namespace motion {

// An element range of the bound model ("D", "R"); none without a model.
struct tagElemRange {
    int first = 0, last = 0;
};
std::optional<tagElemRange> g_ElemRange(IHardwareQueryer* queryer, const QString& letters);

// The standard messages of the pages' fields (shown through the prompt service; false).
bool g_ReadUnsigned(const QString& text, std::uint64_t min, std::uint64_t max, std::uint64_t& out);
bool g_CheckLength(const QString& text, int maxChars);
// A float as the pages' edits show it: six significant digits.
QString g_FloatText(float value);
// The unit word of a length-unit code ("毫米", "厘米", "米"; empty for another code).
QString g_UnitWord(int unit);

// The basic page: the fields as the page shows them.
class CMotionBaseModel {
public:
    static constexpr double kPi = 3.1415926;
    enum EValueField { emLead, emCircumference, emDiameter };

    CMotionBaseModel(int kind, int maxAxisNo, IHardwareQueryer* queryer);
    void Load(const tagMotionSlave& record);

    // Texts of the edits and choices of the lists.
    QString name, axisNo, sourceNo, modulo, minPos, maxPos, value, pulses, gearN, gearM;
    int encoderMode = 0;   // 0-3 incremental encoder 1-4, 4 data source
    int sourceType = 0;    // 0 D, 1 R
    bool rotary = false;
    int unit = 0;
    bool limitsOn = true;
    int mechanism = 0;     // 0 lead screw, 1 disc
    int discSetting = 0;   // 0 circumference, 1 diameter

    int Kind() const { return m_kind; }
    int MaxAxisNumber() const { return m_maxAxisNo; }
    QString DeviceName() const;
    static QStringList EncoderModes();
    static QStringList Units();
    // What the value edit holds and its label text.
    EValueField ValueField() const;
    QString ValueLabel() const;
    QString UnitLabel() const;   // "( 毫米 )"
    bool EncoderShown() const { return m_kind == tagMotionSlave::emEncoder; }
    bool SourceEnabled() const { return encoderMode == tagMotionSlave::emDataSource; }
    bool ModuloEnabled() const { return rotary; }
    bool LimitCheckEnabled() const { return !rotary; }
    bool LimitsEnabled() const { return !rotary && limitsOn; }
    bool DiscShown() const { return mechanism == 1; }

    // A new disc setting converts the value shown (circumference = diameter × π).
    void SetDiscSetting(int setting);

    // Leaving the page: the fields' checks, then Store. OK adds the position check first.
    bool KillActive(tagMotionSlave& copy);
    bool OnOK(tagMotionSlave& copy);

private:
    bool Exchange();
    bool Store(tagMotionSlave& record);

    int m_kind;
    int m_maxAxisNo;
    std::optional<tagElemRange> m_rangeD, m_rangeR;
    // The exchanged values.
    std::uint64_t m_axisNo = 1, m_sourceNo = 0, m_modulo = 1, m_pulses = 1, m_gearN = 1, m_gearM = 1;
    float m_minPos = 0, m_maxPos = 0, m_value = 0;
    // The floats as loaded (or converted): an edit still showing one of them gives it back
    // whole, not the six digits it shows.
    float m_exactMin = 0, m_exactMax = 0, m_exactValue = 0;
};

// The homing page.
class CMotionHomingModel {
public:
    static constexpr std::array<int, 9> kMethods = {1, 2, 3, 4, 17, 18, 19, 20, 35};
    explicit CMotionHomingModel(int kind) : m_kind(kind) {}
    void Load(const tagMotionSlave& record);
    QStringList Entries() const;   // "模式1" ... or the single "35"
    int index = 0;
    QString speed1, speed2;
    int Method() const;
    bool OnOK(tagMotionSlave& copy);

private:
    int m_kind;
};

class CMotionParamModel;
class CMotionPdoModel;
class CMotionStartupModel;

// The sheet: its copy of the record, the pages of the axis kind and the all-or-nothing OK.
class CMotionSheetModel {
public:
    enum EPage { emBasic, emMotion, emHoming, emStartup, emPdo };
    CMotionSheetModel(tagMotionSlave& record, const tagEtherCATCfg* description, bool editable,
                      IHardwareQueryer* queryer);
    ~CMotionSheetModel();

    std::vector<EPage> Pages() const;
    bool Editable() const { return m_editable; }
    int Kind() const { return m_copy.Kind(); }
    int MaxAxisNumber() const { return Kind() == tagMotionSlave::emServo ? 16 : 32; }
    const tagMotionSlave& Copy() const { return m_copy; }
    tagMotionSlave& Copy() { return m_copy; }
    const tagEtherCATCfg* Description() const { return m_desc; }

    // A page's model; opening a page loads it from the copy once and makes OK visit it.
    CMotionBaseModel& Base();
    CMotionParamModel& Motion();
    CMotionHomingModel& Homing();
    CMotionStartupModel& Startup();
    CMotionPdoModel& Pdo();
    bool IsOpened(EPage page) const { return m_opened[page]; }

    // Leaving a page (only the basic page checks and stores into the copy).
    bool LeavePage(EPage page);
    // OK: every opened page in the order basic, motion, homing, start-up, PDO stores into a
    // trial copy; the first refusal names that page and writes nothing. When all accept the
    // record takes the trial copy. A read-only sheet refuses at once and names no page.
    bool OnOK(std::optional<EPage>* failed = nullptr);
    bool Committed() const { return m_committed; }

private:
    tagMotionSlave* m_record;
    tagMotionSlave m_copy;
    const tagEtherCATCfg* m_desc;
    bool m_editable;
    IHardwareQueryer* m_queryer;
    std::array<bool, 5> m_opened{};
    bool m_committed = false;
    std::unique_ptr<CMotionBaseModel> m_base;
    std::unique_ptr<CMotionParamModel> m_motion;
    std::unique_ptr<CMotionHomingModel> m_homing;
    std::unique_ptr<CMotionStartupModel> m_startup;
    std::unique_ptr<CMotionPdoModel> m_pdo;
};

}  // namespace motion
