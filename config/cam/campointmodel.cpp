#include "config/cam/campointmodel.h"
#include "extlib/gorlen/camcsv.h"
#include "platform/core/strings.h"
#include <algorithm>
#include <cmath>

namespace {
enum : unsigned {
    kMsgBetweenRows = 63437,
    kMsgMasterRange = 63431,
    kMsgSlaveRange = 63432,
    kMsgMasterBelowPoints = 63433,
    kMsgSlaveOrder = 63435,
    kMsgLineTypes = 63430,
    kMsgColumns = 63429,   // the point table's column headers
    kMsgRow = 62918,       // "第%d行："
};
constexpr double kMmLimit = 100000;
constexpr double kPulseMasterMax = 4294967295.0;
constexpr double kPulseSlaveMin = -2147483648.0, kPulseSlaveMax = 2147483647.0;

double Rounded(double v, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double r = std::round(v * scale) / scale;
    return r == 0 ? 0.0 : r;  // no "-0"
}

QString RoundedText(double v, int decimals)
{
    return QString::number(Rounded(v, decimals), 'f', decimals);
}

// A typed text refused (msg) in the field labelled so: a text that is no number is told so; the
// range message (rangeMsg) comes with the range it means.
QString FieldRefusal(const QString& label, const QString& text, unsigned msg, unsigned rangeMsg, const QString& range)
{
    bool number = false;
    text.trimmed().toDouble(&number);
    if (msg == rangeMsg && !number)
        return g_FieldMessage(label, dlgtext::T("请输入一个数字。"));
    const QString hint = msg == rangeMsg ? range : QString();
    return g_FieldMessage(label, g_LoadString(msg) + (hint.isEmpty() ? QString() : QLatin1Char(' ') + hint));
}
}  // namespace

CCamPointModel::CCamPointModel(const CCamSetting& record, bool freeRange) : m_freeRange(freeRange)
{
    Load(record);
    m_loaded = record;
}

void CCamPointModel::Load(const CCamSetting& record)
{
    const tagCamTable& t = record.m_CamTable;
    m_mm = m_freeRange || record.IsMillimetres();
    m_masterLength = t.dMasterLength;
    m_slaveMin = t.dSlaveMin;
    m_slaveMax = t.dSlaveMax;
    m_lengthText = g_FormatCamPos(t.dMasterLength, m_mm, false);
    m_minText = g_FormatCamPos(t.dSlaveMin, m_mm, false);
    m_maxText = g_FormatCamPos(t.dSlaveMax, m_mm, false);
    m_points = t.lstPoints;
    m_texts.clear();
    for (const tagCamLine& p : m_points)
        m_texts.push_back({g_FormatCamPos(p.dMasterPos, m_mm, false), g_FormatCamPos(p.dSlavePos, m_mm, false),
                           g_FormatCamSpeed(p.dSpeedRatio)});
}

QString CCamPointModel::CellText(int point, int column) const
{
    if (point < 0 || point >= PointCount())
        return QString();
    const RowText& r = m_texts[size_t(point)];
    switch (column) {
    case 0: return QString::number(point + 1);
    case 1: return r.master;
    case 2: return r.slave;
    case 3: return r.speed;
    case 4: {
        if (point == 0)
            return QStringLiteral("NA");
        const QStringList names = g_LoadString(kMsgLineTypes).split(u'|');
        const int at = IsCurve(point) ? 1 : 0;
        return at < names.size() ? names[at] : QString();
    }
    default: return QString();
    }
}

QString CCamPointModel::LengthHint() const
{
    if (m_freeRange)
        return QString();
    return m_mm ? QStringLiteral("(0 -- 100000)") : QStringLiteral("(0 -- 4294967295)");
}

QString CCamPointModel::RangeHint() const
{
    if (m_freeRange)
        return QString();
    return m_mm ? QStringLiteral("(-100000 -- 100000)") : QStringLiteral("(-2147483648 -- 2147483647)");
}

bool CCamPointModel::CanEdit(int point, int column) const
{
    if (point < 0 || point >= PointCount() || column < 1 || column > 4)
        return false;
    if (point == 0 && column != 3)
        return false;
    return !(point == PointCount() - 1 && column == 1);
}

double CCamPointModel::ReadNumber(const QString& text) const
{
    return text.trimmed().toDouble();
}

double CCamPointModel::Slope(int point) const
{
    const tagCamLine& a = m_points[size_t(point - 1)];
    const tagCamLine& b = m_points[size_t(point)];
    return (b.dSlavePos - a.dSlavePos) / (b.dMasterPos - a.dMasterPos);
}

void CCamPointModel::ShowPoint(int point)
{
    const tagCamLine& p = m_points[size_t(point)];
    m_texts[size_t(point)].master = g_FormatCamPos(p.dMasterPos, m_mm);
    m_texts[size_t(point)].slave = g_FormatCamPos(p.dSlavePos, m_mm);
}

void CCamPointModel::ShowSpeed(int point)
{
    m_texts[size_t(point)].speed = g_FormatCamSpeed(m_points[size_t(point)].dSpeedRatio);
}

void CCamPointModel::FollowSlope(int i)
{
    if (i < 1 || i >= PointCount() || !IsStraight(i))
        return;
    m_points[size_t(i)].dSpeedRatio = Slope(i);
    ShowSpeed(i);
    // A quintic segment ends with the speed of the straight one after it.
    if (i == 1 || IsCurve(i - 1)) {
        m_points[size_t(i - 1)].dSpeedRatio = m_points[size_t(i)].dSpeedRatio;
        ShowSpeed(i - 1);
    }
}

void CCamPointModel::SetPosition(int i, double x, double y)
{
    if (i < 0 || i >= PointCount())
        return;
    m_points[size_t(i)].dMasterPos = x;
    m_points[size_t(i)].dSlavePos = y;
    ShowPoint(i);
    FollowSlope(i);
    if (i + 1 < PointCount() && IsStraight(i + 1)) {
        m_points[size_t(i + 1)].dSpeedRatio = Slope(i + 1);
        ShowSpeed(i + 1);
        if (i > 0 && IsCurve(i)) {
            m_points[size_t(i)].dSpeedRatio = m_points[size_t(i + 1)].dSpeedRatio;
            ShowSpeed(i);
        }
    }
    m_modified = true;
}

void CCamPointModel::SetSpeed(int i, double v)
{
    if (i < 0 || i >= PointCount())
        return;
    tagCamLine& p = m_points[size_t(i)];
    p.dSpeedRatio = v;
    ShowSpeed(i);
    const bool last = i == PointCount() - 1;
    if (i > 0 && IsStraight(i)) {
        const tagCamLine& prev = m_points[size_t(i - 1)];
        p.dSlavePos = prev.dSlavePos + v * (p.dMasterPos - prev.dMasterPos);
        ShowPoint(i);
        if (i == 1 || IsCurve(i - 1)) {
            m_points[size_t(i - 1)].dSpeedRatio = v;
            ShowSpeed(i - 1);
        }
        if (!last && IsStraight(i + 1)) {
            m_points[size_t(i + 1)].dSpeedRatio = Slope(i + 1);
            ShowSpeed(i + 1);
        }
    } else if (i > 0) {
        if (!last && IsStraight(i + 1)) {
            tagCamLine& next = m_points[size_t(i + 1)];
            p.dSlavePos = next.dSlavePos - v * (next.dMasterPos - p.dMasterPos);
            ShowPoint(i);
            next.dSpeedRatio = v;
            ShowSpeed(i + 1);
        }
    } else if (PointCount() > 1 && IsStraight(1)) {
        tagCamLine& p1 = m_points[1];
        p1.dSpeedRatio = v;
        p1.dSlavePos = p.dSlavePos + v * (p1.dMasterPos - p.dMasterPos);
        ShowSpeed(1);
        ShowPoint(1);
        if (PointCount() > 2 && IsStraight(2)) {
            m_points[2].dSpeedRatio = Slope(2);
            ShowSpeed(2);
        }
    }
    m_modified = true;
}

void CCamPointModel::SetLineType(int i, std::uint8_t type)
{
    if (i < 1 || i >= PointCount())
        return;
    m_points[size_t(i)].byLineType = type == emCamCurve ? emCamCurve : emCamLine;
    if (IsCurve(i)) {
        const bool nextStraight = i + 1 < PointCount() && IsStraight(i + 1);
        m_points[size_t(i)].dSpeedRatio = nextStraight ? m_points[size_t(i + 1)].dSpeedRatio : 0.0;
        ShowSpeed(i);
    } else {
        FollowSlope(i);
    }
    m_modified = true;
}

unsigned CCamPointModel::EditMaster(int i, const QString& text)
{
    if (!CanEdit(i, 1))
        return 0;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    const double lo = m_points[size_t(i - 1)].dMasterPos, hi = m_points[size_t(i + 1)].dMasterPos;
    // In pulses the neighbours compare as the whole numbers the grid shows.
    const bool inside = m_mm ? v > lo && v < hi : std::trunc(v) > std::trunc(lo) && std::trunc(v) < std::trunc(hi);
    if (!ok || !std::isfinite(v) || !inside)
        return kMsgBetweenRows;
    SetPosition(i, ReadNumber(g_FormatCamPos(v, m_mm)), m_points[size_t(i)].dSlavePos);
    return 0;
}

void CCamPointModel::EditSlave(int i, const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!CanEdit(i, 2) || !ok || !std::isfinite(v))
        return;
    SetPosition(i, m_points[size_t(i)].dMasterPos, ReadNumber(g_FormatCamPos(v, m_mm)));
}

void CCamPointModel::EditSpeed(int i, const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!CanEdit(i, 3) || !ok || !std::isfinite(v))
        return;
    SetSpeed(i, v);
}

unsigned CCamPointModel::InsertBefore(int p)
{
    if (p < 1 || p >= PointCount() || PointCount() >= nMaxCamPoints)
        return 0;
    const RowText& a = m_texts[size_t(p - 1)];
    const RowText& b = m_texts[size_t(p)];
    const QString master = g_FormatCamPos((ReadNumber(a.master) + ReadNumber(b.master)) / 2, m_mm);
    const QString slave = g_FormatCamPos((ReadNumber(a.slave) + ReadNumber(b.slave)) / 2, m_mm);
    if (master == a.master || master == b.master)
        return kMsgBetweenRows;
    tagCamLine n;
    n.dMasterPos = ReadNumber(master);
    n.dSlavePos = ReadNumber(slave);
    n.byLineType = m_points[size_t(p)].byLineType;
    n.dSpeedRatio = n.byLineType == emCamLine ? m_points[size_t(p)].dSpeedRatio : 0.0;
    m_points.insert(m_points.begin() + p, n);
    m_texts.insert(m_texts.begin() + p, RowText{master, slave, g_FormatCamSpeed(n.dSpeedRatio)});
    m_modified = true;
    return 0;
}

void CCamPointModel::Delete(int p)
{
    if (p < 1 || p >= PointCount() - 1)
        return;
    m_points.erase(m_points.begin() + p);
    m_texts.erase(m_texts.begin() + p);
    FollowSlope(p);
    m_modified = true;
}

bool CCamPointModel::AddAt(const CCamPlotGeometry& g, double px, double py)
{
    return AddPoint(g.MasterAt(px), g.ValueAt(0, py));
}

bool CCamPointModel::AddPoint(double x, double y)
{
    if (PointCount() >= nMaxCamPoints || !std::isfinite(x) || !std::isfinite(y))
        return false;
    int i = 1;
    while (i < PointCount() && !(m_points[size_t(i)].dMasterPos > x))
        ++i;
    if (i >= PointCount() || m_points[size_t(i)].dMasterPos - x < dMinCamSpan ||
        x - m_points[size_t(i - 1)].dMasterPos < dMinCamSpan)
        return false;
    m_points.insert(m_points.begin() + i, tagCamLine{x, y, 0.0, 0.0, emCamCurve});
    m_texts.insert(m_texts.begin() + i, RowText{QString(), QString(), g_FormatCamSpeed(0)});
    SetPosition(i, x, y);
    return true;
}

void CCamPointModel::EndPositionDrag(int i, const CCamPlotGeometry& g, double px, double py)
{
    if (i < 1 || i >= PointCount())
        return;
    double x = g.MasterAt(px);
    if (i == PointCount() - 1) {
        x = m_masterLength;
    } else {
        if (!(x > m_points[size_t(i - 1)].dMasterPos))
            x = m_points[size_t(i - 1)].dMasterPos + 1;
        if (!(x < m_points[size_t(i + 1)].dMasterPos))
            x = m_points[size_t(i + 1)].dMasterPos - 1;
    }
    const double y = std::clamp(g.ValueAt(0, py), m_slaveMin, std::max(m_slaveMin, m_slaveMax));
    SetPosition(i, x, y);
}

void CCamPointModel::EndSpeedDrag(int i, const CCamPlotGeometry& g, double py)
{
    const tagCamRange r = g.range[1];
    SetSpeed(i, std::clamp(g.ValueAt(1, py), r.dBottom, std::max(r.dBottom, r.dTop)));
}

void CCamPointModel::RewriteTexts()
{
    // The texts take the unit's decimals while the points keep their values. Rounding must not
    // make a table that can no longer be stored: the length (the last point's place) stays above
    // the point before it, and the slave limits stay apart, each going to the next step outwards
    // where the nearest one would not do.
    const int decimals = m_mm ? 2 : 0;
    const double step = std::pow(10.0, -decimals);
    const int last = PointCount() - 1;
    double length = Rounded(ReadNumber(m_lengthText), decimals);
    if (last >= 1) {
        const double before = m_points[size_t(last - 1)].dMasterPos;
        if (!(length > before))
            length = Rounded((std::floor(before / step) + 1) * step, decimals);
    }
    const double min = ReadNumber(m_minText), max = ReadNumber(m_maxText);
    double low = Rounded(min, decimals), high = Rounded(max, decimals);
    if (min < max && !(low < high)) {
        low = Rounded(std::floor(min / step) * step, decimals);
        high = Rounded(std::ceil(max / step) * step, decimals);
    }
    m_lengthText = QString::number(length, 'f', decimals);
    m_minText = QString::number(low, 'f', decimals);
    m_maxText = QString::number(high, 'f', decimals);
    for (RowText& r : m_texts) {
        r.master = RoundedText(ReadNumber(r.master), decimals);
        r.slave = RoundedText(ReadNumber(r.slave), decimals);
    }
    if (last >= 0 && size_t(last) < m_texts.size())
        m_texts[size_t(last)].master = m_lengthText;
}

unsigned CCamPointModel::SetUnit(bool millimetres)
{
    if (millimetres == m_mm)
        return 0;
    if (millimetres && !m_freeRange) {
        if (ReadNumber(m_lengthText) >= kMmLimit + 1)
            return kMsgMasterRange;
        if (ReadNumber(m_maxText) >= kMmLimit + 1 || ReadNumber(m_minText) < -kMmLimit)
            return kMsgSlaveRange;
    }
    m_mm = millimetres;
    RewriteTexts();
    m_modified = true;
    return 0;
}

unsigned CCamPointModel::SetMasterLengthText(const QString& text)
{
    if (text == m_lengthText)
        return 0;
    bool ok = false;
    double v = text.trimmed().toDouble(&ok);
    if (ok)
        v = ReadNumber(g_FormatCamPos(v, m_mm));
    const double max = m_mm ? (m_freeRange ? INFINITY : kMmLimit) : kPulseMasterMax;
    if (!ok || !std::isfinite(v) || v < 0 || v > max)
        return kMsgMasterRange;
    const int last = PointCount() - 1;
    if (last < 1 || !(v > m_points[size_t(last - 1)].dMasterPos))
        return kMsgMasterBelowPoints;
    m_points[size_t(last)].dMasterPos = v;
    FollowSlope(last);
    ShowPoint(last);
    m_lengthText = g_FormatCamPos(v, m_mm);
    m_masterLength = v;
    m_modified = true;
    return 0;
}

QString CCamPointModel::MasterLengthRefusal(const QString& text, unsigned msg) const
{
    return FieldRefusal(dlgtext::T("主轴长度："), text, msg, kMsgMasterRange, LengthHint());
}

QString CCamPointModel::SlaveLimitRefusal(const QString& text, unsigned msg) const
{
    return FieldRefusal(dlgtext::T("从轴范围："), text, msg, kMsgSlaveRange, RangeHint());
}

QString CCamPointModel::PointMasterRefusal(int point, const QString& text, unsigned msg) const
{
    const QString column = g_LoadString(kMsgColumns).section(u'|', 1, 1);
    return g_FormatString(kMsgRow, {QString::number(point + 1)}) + FieldRefusal(column, text, msg, kMsgBetweenRows, {});
}

unsigned CCamPointModel::SetSlaveLimitText(bool upper, const QString& text)
{
    QString& shown = upper ? m_maxText : m_minText;
    if (text == shown)
        return 0;
    bool ok = false;
    double v = text.trimmed().toDouble(&ok);
    if (ok)
        v = ReadNumber(g_FormatCamPos(v, m_mm));
    const double lo = m_mm ? (m_freeRange ? -INFINITY : -kMmLimit) : kPulseSlaveMin;
    const double hi = m_mm ? (m_freeRange ? INFINITY : kMmLimit) : kPulseSlaveMax;
    if (!ok || !std::isfinite(v) || v < lo || v > hi)
        return kMsgSlaveRange;
    if (upper ? !(v > m_slaveMin) : !(v < m_slaveMax))
        return kMsgSlaveOrder;
    (upper ? m_slaveMax : m_slaveMin) = v;
    shown = g_FormatCamPos(v, m_mm);
    m_modified = true;
    return 0;
}

QVector<QStringList> CCamPointModel::ExportRows() const
{
    QVector<QStringList> rows;
    rows.push_back({QStringLiteral("Unit:"), m_mm ? QStringLiteral("mm") : QStringLiteral("pulse")});
    rows.push_back({QStringLiteral("Main Axis Length:"), m_lengthText});
    rows.push_back({QStringLiteral("Slave Axis Range:"), m_minText, m_maxText});
    rows.push_back({QStringLiteral("Master Pos"), QStringLiteral("Slave Pos"), QStringLiteral("Speed"), QStringLiteral("Shape")});
    for (int i = 0; i < PointCount(); ++i) {
        const RowText& r = m_texts[size_t(i)];
        rows.push_back({r.master, r.slave, r.speed,
                        i == 0       ? QStringLiteral("NA")
                        : IsCurve(i) ? QStringLiteral("Curve")
                                     : QStringLiteral("Line")});
    }
    return rows;
}

bool CCamPointModel::Import(const QVector<QStringList>& rows)
{
    tagCamTable t;
    bool mm = m_mm;
    // A free-range channel is always in millimetres: a file in pulses does not fit it.
    if (!g_CamTableFromCsv(rows, t, mm) || (m_freeRange && !mm)) {
        Load(m_loaded);
        return false;
    }
    CCamSetting shown = m_loaded;
    shown.m_CamTable = t;
    shown.m_byCamFlags = std::uint8_t(mm ? shown.m_byCamFlags | nCamFlagMillimetres : shown.m_byCamFlags & ~nCamFlagMillimetres);
    Load(shown);
    m_modified = true;
    return true;
}

CamTableFault CCamPointModel::Check() const
{
    tagCamTable t;
    t.dMasterLength = ReadNumber(m_lengthText);
    t.dSlaveMin = ReadNumber(m_minText);
    t.dSlaveMax = ReadNumber(m_maxText);
    t.lstPoints = m_points;
    // The last point stands at the master length by construction; after a change of unit its
    // text may be rounded while the point is not, and the stored table takes the text's value.
    if (!t.lstPoints.empty())
        t.lstPoints.back().dMasterPos = t.dMasterLength;
    return g_CheckCamTable(t);
}

unsigned CCamPointModel::OKRefusal(int& row) const
{
    row = 0;
    switch (Check()) {
    case CamTableFault::None: return 0;
    case CamTableFault::LastPoint:
    case CamTableFault::BadLength: row = PointCount(); return kMsgMasterBelowPoints;
    case CamTableFault::Order: {
        // After a change of unit the last point takes the rounded length, which may bring it
        // onto or before the point above it.
        const double length = ReadNumber(m_lengthText);
        for (int i = 1; i < PointCount(); ++i) {
            const double x = i == PointCount() - 1 ? length : m_points[size_t(i)].dMasterPos;
            if (!(x > m_points[size_t(i - 1)].dMasterPos)) {
                row = i + 1;
                break;
            }
        }
        return kMsgBetweenRows;
    }
    case CamTableFault::SlaveRange: return kMsgSlaveOrder;
    default: return kMsgBetweenRows;
    }
}

bool CCamPointModel::Store(CCamSetting& record) const
{
    if (Check() != CamTableFault::None)
        return false;
    tagCamTable& t = record.m_CamTable;
    t.dMasterLength = ReadNumber(m_lengthText);
    t.dSlaveMin = ReadNumber(m_minText);
    t.dSlaveMax = ReadNumber(m_maxText);
    t.lstPoints = m_points;
    t.lstPoints.front().byLineType = emCamLine;
    t.lstPoints.back().dMasterPos = t.dMasterLength;
    for (tagCamLine& p : t.lstPoints)
        p.dAccRatio = 0;
    record.m_byCamFlags =
        std::uint8_t(m_mm ? record.m_byCamFlags | nCamFlagMillimetres : record.m_byCamFlags & ~nCamFlagMillimetres);
    return true;
}
