/*
 * Backs the flying-shear and chasing-cut parameter entry: field texts are loaded from a stored
 * block, checked, turned into a cut cycle and written back. A constructor fills m_texts and tries
 * a first cycle for order 0. Preview and Store first parse the integer fields, so that bad text
 * gets its own message, then run range rules and order checks before building cycles through
 * g_FlyCutCycle or g_ChaseCutCycle. Numbers are read from the texts anew whenever they are needed,
 * so m_texts is the one source for checks, cycles and storage. Store fills a local block and
 * assigns it to the caller's only after the last check has passed.
 */
#include "config/cam/camcutmodel.h"
#include "platform/core/strings.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using dlgtext::T;

namespace {
// Numbers of texts that g_FormatString fills. kCutAbove names an exclusive bound: a pulse count
// whose lowest legal value is 1 is reported as "above 0".
enum : unsigned { kCutAbove = 64260, kCutDecimalRange = 63002, kCutIntRange = 62745 };

// The limits shown come from arg1 and arg2, not from low and high, so a changed limit has to be
// changed in both places of the rule.
QString FormatRule(const tagCutRule& r, const CCutParamModel& m)
{
    // A rule with a one-sided message has no arg2; 0 then fills the second argument.
    const double a2 = r.arg2 ? r.arg2(m) : 0;
    QStringList args;
    if (r.decimals)
        args = {QString::number(r.arg1, 'f', 1), QString::number(a2, 'f', 1)};
    else
        args = {QString::number(qint64(r.arg1)), QString::number(qint64(a2))};
    return g_FormatString(r.message, args);
}

// Makes a plain function out of a field id, because tagCutRule::value is a bare function pointer
// and cannot carry the id itself.
template <int F> double FieldOf(const CCutParamModel& m)
{
    return m.Value(F);
}

// Text that does not parse leaves 0 in v, so a rule with a minimum of 1 rejects it even when
// ExchangeIntegers has not run, as in the constructors.
template <int F> double UIntOf(const CCutParamModel& m)
{
    quint64 v = 0;
    m.UInt(F, v);
    return double(v);
}

// Serves as arg2 for a fixed whole limit. The 1.1 of the compensation rules needs a lambda
// instead, since V is an int.
template <int V> double Const(const CCutParamModel&)
{
    return V;
}

// Sync angle and dwell share one turn: 90 and 270 add up to 360, which the rule rejects because
// its upper bound is excluded.
double FlyZoneAndDwell(const CCutParamModel& m)
{
    return m.Value(kFlySyncAngle) + m.Value(kCutDwell);
}

// The dwell limit shown when the sum above is too large: a sync angle of 90 leaves 270.0.
double FlyDwellRoom(const CCutParamModel& m)
{
    return 360 - m.Value(kFlySyncAngle);
}

// Marks an open side of a range; an inclusive infinite bound turns no ordinary number away.
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

// ---- common

double CCutParamModel::Value(int field) const
{
    // The converted bytes stay in a named variable because strtod reads through their pointer. It
    // takes the leading number, so "12.5mm" gives 12.5 and an empty text gives 0.
    const QByteArray s = m_texts.value(field).trimmed().toLatin1();
    return std::strtod(s.constData(), nullptr);
}

// Empty text counts as a valid 0. On a failed parse value is set to 0 as well, so callers that
// ignore the result still get a defined number.
bool CCutParamModel::UInt(int field, quint64& value) const
{
    const QString s = m_texts.value(field).trimmed();
    if (s.isEmpty()) {
        value = 0;
        return true;
    }
    bool ok = false;
    value = s.toULongLong(&ok);
    return ok;
}

// The four length ids are not consecutive (1638, then 1053 to 1055), hence the table. An order
// outside 0 to 3 is clamped to the nearest one, so the index stays inside it.
int CCutParamModel::OrderLengthField(int order)
{
    static const int f[4] = {kCutOrderLen1, kCutOrderLen2, kCutOrderLen3, kCutOrderLen4};
    return f[std::clamp(order, 0, 3)];
}

// Relies on kCutCount1 to kCutCount4 being consecutive: order 2 gives 1056 + 2 = 1058.
int CCutParamModel::OrderCountField(int order)
{
    return kCutCount1 + std::clamp(order, 0, 3);
}

// Stops at the first failure, so the table's order decides which field is reported. msg may be
// null when only the answer matters.
bool CCutParamModel::CheckRules(tagCutMessage* msg) const
{
    for (const tagCutRule& r : Rules()) {
        const double v = r.value(*this);
        // A NaN compares false with both bounds and therefore fails the rule. Whether a bound is
        // included matters: a dwell of exactly 360 fails the flying-shear rule but passes the
        // chasing-cut one.
        const bool lowOk = r.lowIncluded ? v >= r.low : v > r.low;
        const bool highOk = r.highIncluded ? v <= r.high : v < r.high;
        if (lowOk && highOk)
            continue;
        if (msg)
            *msg = {r.focus, FormatRule(r, *this)};
        return false;
    }
    return true;
}

// The 32-bit ceiling makes the later casts to std::uint32_t in Store lossless: 4294967295 passes,
// 4294967296 gets the parse message.
bool CCutParamModel::ExchangeIntegers(const std::vector<int>& fields, tagCutMessage* msg) const
{
    for (int f : fields) {
        quint64 v = 0;
        if (!UInt(f, v) || v > std::numeric_limits<std::uint32_t>::max()) {
            if (msg)
                *msg = {f, T("请输入一个无符号整数。")};
            return false;
        }
    }
    return true;
}

// Stored values are whole hundredths: 12345 becomes "123.45", and ToHundredths takes it back to
// 12345.
QString CCutParamModel::Hundredths(std::uint32_t v)
{
    return QString::asprintf("%.2f", v / 100.0);
}

// Written as !(x > 0) so that a NaN ends as 0 together with zero and negative values.
std::uint32_t CCutParamModel::ToHundredths(double v)
{
    const double x = v * 100;
    if (!(x > 0))
        return 0;
    // Values past the signed 32-bit range cannot go through g_RoundToInt's int. 30000000 becomes
    // 3000000000 here, which still fits the unsigned result.
    if (x >= double(std::numeric_limits<std::int32_t>::max()))
        return std::uint32_t(std::min(std::llround(x), qint64(std::numeric_limits<std::uint32_t>::max())));
    return std::uint32_t(g_RoundToInt(x));
}

void CCutParamModel::StoreOrders(std::array<tagCutOrder, 4>& orders) const
{
    for (int i = 0; i < 4; ++i) {
        const double len = Value(OrderLengthField(i));
        // An unused order keeps no length: a negative or tiny one would come back as a used one.
        orders[size_t(i)].nCutLength = len < 0.01 ? 0 : ToHundredths(len);
        quint64 n = 0;
        UInt(OrderCountField(i), n);
        // The cap comes before the narrowing; without it a count of 70000 would wrap to 4464 in 16
        // bits instead of becoming 32767.
        orders[size_t(i)].nCutCount = std::uint16_t(std::min<quint64>(n, 32767));
    }
}

// Counterpart of StoreOrders: lengths turn from hundredths into decimal text, counts stay whole.
void CCutParamModel::LoadOrders(const std::array<tagCutOrder, 4>& orders)
{
    for (int i = 0; i < 4; ++i) {
        m_texts[OrderLengthField(i)] = Hundredths(orders[size_t(i)].nCutLength);
        m_texts[OrderCountField(i)] = QString::number(orders[size_t(i)].nCutCount);
    }
}

// ---- flying shear

CFlyCutModel::CFlyCutModel(const tagFlyCutSet& s, bool cutTypeAllowed)
    : m_cutTypeAllowed(cutTypeAllowed), m_storedCutType(s.nCutType)
{
    // Lengths, angles and ratios are stored in hundredths and need Hundredths; counts, pulses,
    // order mode and cut type are plain integers. Mixing the two would shift a value by a factor
    // of 100.
    m_texts[kCutOrderMode] = QString::number(s.nOrderMode);
    LoadOrders(s.aOrders);
    m_texts[kFlyKnifeDiameter] = Hundredths(s.nKnifeDiameter);
    m_texts[kFlyKnifeCount] = QString::number(s.nKnifeCount);
    m_texts[kFlySyncAngle] = Hundredths(s.nSyncAngle);
    m_texts[kFlyCompensation] = Hundredths(s.nCompensation);
    m_texts[kCutDwell] = Hundredths(s.nDwellAngle);
    m_texts[kFlyStartRatio] = Hundredths(s.nStartSpeedRatio);
    m_texts[kFlyKnifePulses] = QString::number(s.nKnifePulsesPerRev);
    m_texts[kCutFeedDiameter] = Hundredths(s.nFeedDiameter);
    m_texts[kCutFeedPulses] = QString::number(s.nFeedPulsesPerRev);
    m_texts[kFlyCutType] = QString::number(s.nCutType);
    m_texts[kFlyFixedLength] = Hundredths(s.nFixedLength);
    // The opening preview runs only on values that pass the checks.
    m_hasCycle = CheckRules(nullptr) && BuildKeyPoints(0, false, nullptr) && m_hasCycle;
}

// Built once and shared by all instances, so entries read their values through the model passed
// in. Dwell and sync angle are checked singly before their sum; the sum therefore needs only an
// upper bound, and its low side is -kInf.
const std::vector<tagCutRule>& CFlyCutModel::Rules() const
{
    static const std::vector<tagCutRule> rules = {
        {kFlyKnifePulses, &UIntOf<kFlyKnifePulses>, 1, true, kInf, true, kCutAbove, false, 0, nullptr},
        {kCutFeedPulses, &UIntOf<kCutFeedPulses>, 1, true, kInf, true, kCutAbove, false, 0, nullptr},
        {kFlyCompensation, &FieldOf<kFlyCompensation>, 0.9, true, 1.1, true, kCutDecimalRange, true, 0.9,
         [](const CCutParamModel&) { return 1.1; }},
        {kCutDwell, &FieldOf<kCutDwell>, 0, true, 360, false, kCutDecimalRange, true, 0, &Const<360>},
        {kFlySyncAngle, &FieldOf<kFlySyncAngle>, 0.01, true, 360, false, kCutDecimalRange, true, 0, &Const<360>},
        {kCutDwell, &FlyZoneAndDwell, -kInf, true, 360, false, kCutDecimalRange, true, 0, &FlyDwellRoom},
        {kFlyStartRatio, &FieldOf<kFlyStartRatio>, 0, true, 500, true, kCutDecimalRange, true, 0, &Const<500>},
        {kFlyKnifeCount, &UIntOf<kFlyKnifeCount>, 1, true, 4, true, kCutIntRange, false, 1, &Const<4>},
    };
    return rules;
}

// Gathers the numbers for one order; only the order length depends on the argument, the machine
// values are common to the four orders.
tagFlyCutInput CFlyCutModel::Input(int order) const
{
    tagFlyCutInput in;
    quint64 n = 0;
    in.dOrderLength = Value(OrderLengthField(order));
    in.dSyncAngle = Value(kFlySyncAngle);
    in.dDwellAngle = Value(kCutDwell);
    in.dCompensation = Value(kFlyCompensation);
    in.dStartRatio = Value(kFlyStartRatio);
    in.dKnifeDiameter = Value(kFlyKnifeDiameter);
    // Capped before the cast so that a huge number cannot wrap into a plausible small count.
    // Unparsable text gives 0.
    in.nKnifeCount = UInt(kFlyKnifeCount, n) ? unsigned(std::min<quint64>(n, 0xFFFF)) : 0;
    in.nKnifePulses = UInt(kFlyKnifePulses, n) ? unsigned(std::min<quint64>(n, 0xFFFFFFFF)) : 0;
    in.dFeedDiameter = Value(kCutFeedDiameter);
    in.nFeedPulses = UInt(kCutFeedPulses, n) ? unsigned(std::min<quint64>(n, 0xFFFFFFFF)) : 0;
    in.nCutType = Text(kFlyCutType).toInt();
    in.dFixedLength = Value(kFlyFixedLength);
    return in;
}

// The cycle is built in a local and moved into m_cycle only on CutFault::None, so a failed build
// never leaves a half-filled one.
bool CFlyCutModel::BuildKeyPoints(int order, bool messages, tagCutMessage* msg)
{
    tagCutCycle cycle;
    switch (g_FlyCutCycle(Input(order), cycle)) {
    case CutFault::None:
        m_cycle = std::move(cycle);
        m_hasCycle = true;
        return true;
    // Without messages an empty order succeeds but builds nothing. That lets Store pass over
    // unused orders, and it is why the constructor also tests m_hasCycle after this call.
    case CutFault::Unused:
        if (!messages)
            return true;
        // Focusing the previewed order is right for any call with messages, since Preview is the
        // one caller that asks for them and it passes m_previewOrder.
        if (msg)
            *msg = {OrderLengthField(m_previewOrder), g_FormatString(kCutAbove, {QStringLiteral("0")})};
        return false;
    // The pitch concerns several fields together, so focus 0 selects none of them.
    case CutFault::KnifePitch:
        if (msg && messages)
            *msg = {0, T("切刀的距离必须大于同步区长度")};
        return false;
    case CutFault::FixedLength:
        if (msg)
            *msg = {kFlyFixedLength, messages ? T("固定长度需大于同步区长度的一半，且小于订单长度") : QString()};
        return false;
    case CutFault::Geometry:
        // Machine parameters no order can run with are told on OK too, not only on preview.
        if (msg)
            *msg = {kCutFeedDiameter, g_FormatString(kCutAbove, {QStringLiteral("0")})};
        return false;
    // The text names an exclusive bound: with 4 knives it says "above 3". The rules' minimum of 1
    // knife, checked beforehand by Preview and Store, keeps the unsigned knives - 1 from wrapping.
    case CutFault::KnifePulses: {
        quint64 knives = 1;
        UInt(kFlyKnifeCount, knives);
        if (msg)
            *msg = {kFlyKnifePulses, g_FormatString(kCutAbove, {QString::number(knives - 1)})};
        return false;
    }
    }
    return false;
}

bool CFlyCutModel::Preview(tagCutMessage* msg)
{
    // Comes before the rules because UIntOf reads "abc" as 0, which would produce a range message
    // instead of the parse message.
    if (!ExchangeIntegers({kCutCount1, kCutCount2, kCutCount3, kCutCount4, kFlyKnifeCount, kFlyKnifePulses, kCutFeedPulses}, msg))
        return false;
    return CheckRules(msg) && BuildKeyPoints(m_previewOrder, true, msg);
}

bool CFlyCutModel::Store(tagFlyCutSet& out, tagCutMessage* msg)
{
    if (!ExchangeIntegers({kCutCount1, kCutCount2, kCutCount3, kCutCount4, kFlyKnifeCount, kFlyKnifePulses, kCutFeedPulses},
                          msg) ||
        !CheckRules(msg))
        return false;
    // The loop below overwrites m_cycle with the cycle of one order after another. The previewed
    // order's cycle is put back on both exits, so storing does not change what the preview draws.
    const tagCutCycle keep = m_cycle;
    const bool had = m_hasCycle;
    for (int i = 0; i < 4; ++i)
        if (!BuildKeyPoints(i, false, msg)) {
            m_cycle = keep;
            m_hasCycle = had;
            return false;
        }
    m_cycle = keep;
    m_hasCycle = had;
    // out is replaced as a whole, so a member added to the block must be set here too; its former
    // value in out is not carried over.
    tagFlyCutSet s;
    s.nOrderMode = std::uint16_t(Text(kCutOrderMode).toUInt());
    StoreOrders(s.aOrders);
    quint64 n = 0;
    s.nKnifeDiameter = ToHundredths(Value(kFlyKnifeDiameter));
    // The result needs no test here: ExchangeIntegers has accepted the text and the rules have
    // limited the count to 1 to 4.
    UInt(kFlyKnifeCount, n);
    s.nKnifeCount = std::uint16_t(n);
    // The rules keep this angle below 360, so it is at most 36000 hundredths and fits 16 bits. The
    // same holds for the dwell.
    s.nSyncAngle = std::uint16_t(ToHundredths(Value(kFlySyncAngle)));
    s.nCompensation = ToHundredths(Value(kFlyCompensation));
    s.nDwellAngle = std::uint16_t(ToHundredths(Value(kCutDwell)));
    s.nStartSpeedRatio = ToHundredths(Value(kFlyStartRatio));
    UInt(kFlyKnifePulses, n);
    s.nKnifePulsesPerRev = std::uint32_t(n);
    s.nFeedDiameter = ToHundredths(Value(kCutFeedDiameter));
    UInt(kCutFeedPulses, n);
    s.nFeedPulsesPerRev = std::uint32_t(n);
    // When the cut type may not be edited, the value read at construction goes back, whatever the
    // field's text says.
    s.nCutType = m_cutTypeAllowed ? std::uint16_t(Text(kFlyCutType).toUInt()) : m_storedCutType;
    // Tests the type just chosen for storage, not the field text; type 0 keeps no fixed length.
    s.nFixedLength = s.nCutType == 0 ? 0 : ToHundredths(Value(kFlyFixedLength));
    out = s;
    return true;
}

// ---- chasing cut

CChaseCutModel::CChaseCutModel(const tagFollowCutSet& s)
{
    m_texts[kCutOrderMode] = QString::number(s.nOrderMode);
    LoadOrders(s.aOrders);
    m_texts[kChaseTravel] = Hundredths(s.nCarriageTravel);
    m_texts[kChaseCarriagePulses] = QString::number(s.nCarriagePulsesPerRev);
    m_texts[kChaseSlaveSyncStart] = Hundredths(s.nSlaveSyncStart);
    m_texts[kChaseSyncDistance] = Hundredths(s.nSyncDistance);
    m_texts[kChaseStroke] = Hundredths(s.nCarriageStroke);
    m_texts[kChaseCompensation] = Hundredths(s.nCompensation);
    m_texts[kCutDwell] = Hundredths(s.nDwellAngle);
    m_texts[kCutFeedDiameter] = Hundredths(s.nFeedDiameter);
    m_texts[kChaseMasterSyncStart] = Hundredths(s.nMasterSyncStart);
    m_texts[kCutFeedPulses] = QString::number(s.nFeedPulsesPerRev);
    // The opening preview runs only on values that pass every check of order 1.
    m_hasCycle = CheckOrder(0, nullptr) && CheckParams(nullptr);
}

// Here the dwell range includes 360, as the real limit depends on the order and is applied by
// CheckOrder. The minimum of 0.01 on the travel is what lets Preview divide by it.
const std::vector<tagCutRule>& CChaseCutModel::Rules() const
{
    static const std::vector<tagCutRule> rules = {
        {kChaseTravel, &FieldOf<kChaseTravel>, 0.01, true, kInf, true, kCutAbove, false, 0, nullptr},
        {kChaseCarriagePulses, &UIntOf<kChaseCarriagePulses>, 1, true, kInf, true, kCutAbove, false, 0, nullptr},
        {kChaseSlaveSyncStart, &FieldOf<kChaseSlaveSyncStart>, 0.01, true, kInf, true, kCutAbove, false, 0, nullptr},
        {kChaseSyncDistance, &FieldOf<kChaseSyncDistance>, 0.01, true, kInf, true, kCutAbove, false, 0, nullptr},
        {kChaseStroke, &FieldOf<kChaseStroke>, 0.01, true, kInf, true, kCutAbove, false, 0, nullptr},
        {kChaseCompensation, &FieldOf<kChaseCompensation>, 0.9, true, 1.1, true, kCutDecimalRange, true, 0.9,
         [](const CCutParamModel&) { return 1.1; }},
        {kCutDwell, &FieldOf<kCutDwell>, 0, true, 360, true, kCutDecimalRange, true, 0, &Const<360>},
        {kCutFeedDiameter, &FieldOf<kCutFeedDiameter>, 0.01, true, kInf, true, kCutAbove, false, 0, nullptr},
        {kChaseMasterSyncStart, &FieldOf<kChaseMasterSyncStart>, 0.01, true, kInf, true, kCutAbove, false, 0, nullptr},
        {kCutFeedPulses, &UIntOf<kCutFeedPulses>, 1, true, kInf, true, kCutAbove, false, 0, nullptr},
    };
    return rules;
}

tagChaseCutInput CChaseCutModel::Input(int order) const
{
    tagChaseCutInput in;
    quint64 n = 0;
    in.dOrderLength = Value(OrderLengthField(order));
    in.dTravelPerRev = Value(kChaseTravel);
    in.nCarriagePulses = UInt(kChaseCarriagePulses, n) ? unsigned(std::min<quint64>(n, 0xFFFFFFFF)) : 0;
    in.dSlaveSyncStart = Value(kChaseSlaveSyncStart);
    in.dSyncDistance = Value(kChaseSyncDistance);
    in.dCompensation = Value(kChaseCompensation);
    in.dDwellAngle = Value(kCutDwell);
    in.dFeedDiameter = Value(kCutFeedDiameter);
    in.dMasterSyncStart = Value(kChaseMasterSyncStart);
    in.nFeedPulses = UInt(kCutFeedPulses, n) ? unsigned(std::min<quint64>(n, 0xFFFFFFFF)) : 0;
    return in;
}

// An empty order fails here, since its length of 0 cannot exceed A + D; callers decide whether
// unused orders are to be checked at all.
bool CChaseCutModel::CheckOrder(int order, tagCutMessage* msg) const
{
    const double L = Value(OrderLengthField(order)), A = Value(kChaseMasterSyncStart), D = Value(kChaseSyncDistance);
    // Equality fails too: A = 100 and D = 200 reject a length of 300.
    if (A + D >= L) {
        if (msg)
            *msg = {OrderLengthField(order),
                    g_FormatText(T("订单%d的剪切长度必须大于主轴开始位置加同步距离"), {QString::number(order + 1)})};
        return false;
    }
    // The limit itself is excluded, so a dwell equal to it is refused. It is computed only once L
    // is known to exceed A + D.
    const double limit = g_ChaseCutDwellLimit(L, A, D);
    if (limit <= Value(kCutDwell)) {
        if (msg)
            *msg = {kCutDwell, g_FormatText(T("停留角度需小于%.2f度"), {QString::number(limit, 'f', 2)})};
        return false;
    }
    return true;
}

// True means the parameters are acceptable, not that a cycle exists: an unused previewed order
// also returns true, with m_hasCycle false. Callers that need the cycle must test the flag.
bool CChaseCutModel::CheckParams(tagCutMessage* msg)
{
    if (!CheckRules(msg))
        return false;
    tagCutCycle cycle;
    if (g_ChaseCutCycle(Input(m_previewOrder), cycle) != CutFault::None) {
        // The rules keep every divisor above 0; only an unused previewed order lands here.
        m_hasCycle = false;
        return true;
    }
    m_cycle = std::move(cycle);
    m_hasCycle = true;
    return true;
}

bool CChaseCutModel::Preview(tagCutMessage* msg, QString* warning)
{
    // Cleared before the first check, so a failed preview cannot leave an earlier warning behind.
    if (warning)
        warning->clear();
    if (!ExchangeIntegers({kCutCount1, kCutCount2, kCutCount3, kCutCount4, kChaseCarriagePulses, kCutFeedPulses}, msg) ||
        !CheckOrder(m_previewOrder, msg) || !CheckParams(msg))
        return false;
    // The warning is advice only; Preview still returns true when the stroke is exceeded.
    if (warning && m_hasCycle) {
        const double T_ = Value(kChaseTravel);
        quint64 p1 = 0;
        UInt(kChaseCarriagePulses, p1);
        // Turns the stroke into carriage pulses to compare it with the slave positions: a stroke
        // of 500 at 10000 pulses per revolution and a travel of 200 gives 25000.
        const int stroke = g_RoundToInt(Value(kChaseStroke) * double(p1) / T_);
        CamLines samples;
        tagCamExtremes ext;
        g_CalcCamSamples(m_cycle.points, m_cycle.dMasterLength, samples, ext);
        // Starting at minus infinity finds the true maximum even if the positions are all
        // negative. An empty sample list is handled apart, because infinity cannot be rounded to
        // an int.
        double top = -std::numeric_limits<double>::infinity();
        for (const tagCamLine& s : samples)
            top = std::max(top, s.dSlavePos);
        const int travel = samples.empty() ? 0 : g_RoundToInt(top);
        if (travel > stroke)
            *warning =
                g_FormatText(T("从轴最大行程(%d)超出了刀架轴有效行程(%d)"), {QString::number(travel), QString::number(stroke)});
    }
    return true;
}

bool CChaseCutModel::Store(tagFollowCutSet& out, tagCutMessage* msg)
{
    if (!ExchangeIntegers({kCutCount1, kCutCount2, kCutCount3, kCutCount4, kChaseCarriagePulses, kCutFeedPulses}, msg))
        return false;
    // Uses the same 0.01 threshold as StoreOrders, so the orders skipped here are exactly those
    // saved with length 0.
    for (int i = 0; i < 4; ++i)
        if (Value(OrderLengthField(i)) >= 0.01 && !CheckOrder(i, msg))
            return false;
    // Also rebuilds the previewed order's cycle, so m_cycle and m_hasCycle follow the current
    // texts after a store.
    if (!CheckParams(msg))
        return false;
    tagFollowCutSet s;
    s.nOrderMode = std::uint16_t(Text(kCutOrderMode).toUInt());
    StoreOrders(s.aOrders);
    quint64 n = 0;
    s.nCarriageTravel = ToHundredths(Value(kChaseTravel));
    UInt(kChaseCarriagePulses, n);
    s.nCarriagePulsesPerRev = std::uint32_t(n);
    s.nSlaveSyncStart = ToHundredths(Value(kChaseSlaveSyncStart));
    s.nSyncDistance = ToHundredths(Value(kChaseSyncDistance));
    s.nCarriageStroke = ToHundredths(Value(kChaseStroke));
    s.nCompensation = ToHundredths(Value(kChaseCompensation));
    // At most 360 by the rules, thus 36000 hundredths, which fits 16 bits.
    s.nDwellAngle = std::uint16_t(ToHundredths(Value(kCutDwell)));
    s.nFeedDiameter = ToHundredths(Value(kCutFeedDiameter));
    s.nMasterSyncStart = ToHundredths(Value(kChaseMasterSyncStart));
    UInt(kCutFeedPulses, n);
    s.nFeedPulsesPerRev = std::uint32_t(n);
    out = s;
    return true;
}
