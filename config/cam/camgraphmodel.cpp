/*
 * Holds the rules of the older point table without any window: what may be edited, added, deleted,
 * dragged, exported and imported. The points live in a CCamPointModel, and this class adds
 * messages, chart picking and the text file around it. Numbers are mostly formatted as the grid
 * shows them and parsed back, so that stored and displayed positions agree. Calls returning
 * unsigned give 0 when there is nothing to report, otherwise a message id for the dialog. A
 * caller's record is written only by Store.
 */
#include "config/cam/camgraphmodel.h"
#include "extlib/gorlen/camcsv.h"
#include "platform/core/strings.h"
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {
enum : unsigned {
    kGraphLineTypes = 63430,
    kGraphMasterRange = 63431,
    kGraphMasterBelowPoints = 63433,
    kGraphAskShorter = 63434,
    kGraphPrecision = 63436,
    kGraphBetweenRows = 63437,
    kGraphSameMaster = 63438,
    kGraphImportFailed = 64385,
};
// Master positions closer than this are one position for the context menu's add.
constexpr double kGraphSameMasterSpan = 0.002;
constexpr int kGraphMaxFieldLength = 127;

// The file keeps its own names whatever the language of the window.
const QString kFileUnit = QStringLiteral("单位:");
// Import looks for this word to tell the units apart, so export and import depend on the same
// constant.
const QString kFilePulses = QStringLiteral("脉冲数");
const QString kFileMillimetres = QStringLiteral("毫米");
const QString kFileLength = QStringLiteral("主轴长度:");
const QString kFileSlaveMin = QStringLiteral("从轴下限:");
const QString kFileSlaveMax = QStringLiteral("从轴上限:");
const QString kFileHeader = QStringLiteral("\t\t主轴位置\t\t从轴位置\t\t速度\t\t形状");
const QString kFileTypes[2] = {QStringLiteral("直线"), QStringLiteral("五次曲线")};

// Text that is not a number gives 0. Fed with g_FormatCamPos output, it rounds a value to the
// precision of the grid.
double GraphNumber(const QString& text)
{
    return text.trimmed().toDouble();
}

// A number of the file as the grid shows it in the unit; false when the text is not a number.
bool ReadGraphNumber(const QString& text, bool mm, double& value)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = GraphNumber(g_FormatCamPos(v, mm, false));
    return true;
}
}  // namespace

// Linear from value to pixel: with pixels 50 to 450 for values 0 to 1000, 250 lands on 150. An
// empty value range gives the middle instead of dividing by zero.
double tagCamChartMap::XOf(double x) const
{
    return xMax == xMin ? (left + right) / 2 : left + (x - xMin) * (right - left) / (xMax - xMin);
}

// Pixels grow downwards, so the offset is taken from the bottom: with top 20, bottom 220 and
// values 0 to 100, 25 lands on 170.
double tagCamChartMap::YOf(double y) const
{
    return yMax == yMin ? (top + bottom) / 2 : bottom - (y - yMin) * (bottom - top) / (yMax - yMin);
}

// The inverse of XOf; it does not clamp, so a pixel outside the plot gives a value outside the
// range. Callers limit it themselves.
double tagCamChartMap::XAt(double px) const
{
    return right == left ? xMin : xMin + (px - left) * (xMax - xMin) / (right - left);
}

double tagCamChartMap::YAt(double py) const
{
    return bottom == top ? yMin : yMin + (bottom - py) * (yMax - yMin) / (bottom - top);
}

CCamGraphModel::CCamGraphModel(const tagOldCamSetting& record)
{
    // The older record has no unit: it opens in pulses. A record without a table of at least two
    // points (never edited) opens with a new channel's straight line, so that OK stores a table.
    CCamSetting shown;
    if (record.m_CamTable.lstPoints.size() >= 2)
        shown.m_CamTable = record.m_CamTable;
    // Clears the millimetre bit alone; the other default flags stay.
    shown.m_byCamFlags = std::uint8_t(shown.m_byCamFlags & ~nCamFlagMillimetres);
    m_points = std::make_unique<CCamPointModel>(shown, false);
}

CCamGraphModel::~CCamGraphModel() = default;

QString CCamGraphModel::CellText(int point, int column) const
{
    if (point < 0 || point >= PointCount())
        return QString();
    if (column != emColType)
        return m_points->CellText(point, column);
    const QStringList names = g_LoadString(kGraphLineTypes).split(u'|');
    const int type = Points()[size_t(point)].byLineType;
    // The names come from a loaded list separated by bars and indexed by line type; a type beyond
    // the list shows as empty.
    return type < names.size() ? names[type] : QString();
}

// Covers the first point's master and slave positions and the last point's master position, which
// follows the master length.
bool CCamGraphModel::IsFixedCell(int point, int column) const
{
    return (point == 0 && (column == emColMaster || column == emColSlave)) ||
           (point == PointCount() - 1 && column == emColMaster);
}

bool CCamGraphModel::CanEdit(int point, int column) const
{
    return m_points->CanEdit(point, column);
}

// Only a master edit can return a message; refused edits in the other columns pass silently.
unsigned CCamGraphModel::EditCell(int point, int column, const QString& text)
{
    switch (column) {
    case emColMaster: return m_points->EditMaster(point, text);
    case emColSlave: m_points->EditSlave(point, text); return 0;
    case emColSpeed: m_points->EditSpeed(point, text); return 0;
    case emColType: {
        const QStringList names = g_LoadString(kGraphLineTypes).split(u'|');
        // Both the file's word and the loaded name mean a curve; any other text selects a straight
        // line.
        const bool curve = text == kFileTypes[1] || (names.size() > 1 && text == names[1]);
        if (CanEdit(point, column))
            m_points->SetLineType(point, curve ? emCamCurve : emCamLine);
        return 0;
    }
    default: return 0;
    }
}

unsigned CCamGraphModel::InsertBefore(int point)
{
    // A full table or a row without the icon returns 0 without a message, so the caller cannot
    // take 0 as proof of an insertion.
    if (PointCount() >= nMaxPoints || !HasInsertIcon(point))
        return 0;
    // The midpoint's master may round onto a neighbour's (1 pulse apart): two points on one
    // master position are never stored.
    if (m_points->InsertBefore(point))
        return kGraphPrecision;
    // A new point is quintic; its speed is that of a straight point after it, else 0.
    m_points->SetLineType(point, emCamCurve);
    return 0;
}

void CCamGraphModel::Delete(int point)
{
    if (!HasDeleteIcon(point))
        return;
    // Read before the delete, because afterwards this index holds the following point. Example:
    // with points 1 curve, 2 straight, 3 curve, deleting 2 moves 3 to index 2; both neighbours are
    // curves, so point 1 gets speed 0.
    const bool wasStraight = Points()[size_t(point)].byLineType == emCamLine;
    m_points->Delete(point);
    // A quintic point that was followed by the straight one ends with speed 0 now, unless a
    // straight point follows it again (the delete has then set its speed already).
    const CamLines& p = Points();
    if (wasStraight && p[size_t(point)].byLineType == emCamCurve && p[size_t(point - 1)].byLineType == emCamCurve)
        m_points->SetSpeed(point - 1, 0.0);
}

unsigned CCamGraphModel::AddAt(double x, double y)
{
    if (PointCount() >= nMaxPoints || !std::isfinite(x) || !std::isfinite(y))
        return 0;
    const bool mm = IsMillimetres();
    // Rounded before the comparisons, so that the tests see the value that would be stored.
    x = GraphNumber(g_FormatCamPos(x, mm));
    y = GraphNumber(g_FormatCamPos(y, mm));
    const CamLines& p = Points();
    // Tested before the range, so a click on the first or last master position reports a duplicate
    // rather than a place outside the rows.
    for (const tagCamLine& q : p)
        if (std::fabs(q.dMasterPos - x) < kGraphSameMasterSpan)
            return kGraphSameMaster;
    // The first point stays first and the last one at the master length.
    if (p.size() < 2 || !(x > p.front().dMasterPos) || !(x < p.back().dMasterPos))
        return kGraphBetweenRows;
    return m_points->AddPoint(x, y) ? 0 : unsigned(kGraphSameMaster);
}

// The loop leaves out both ends. The hit area is a square, each axis being compared on its own,
// and the lowest index wins where points overlap.
int CCamGraphModel::DeletableAt(const tagCamChartMap& map, double px, double py) const
{
    const CamLines& p = Points();
    for (int i = 1; i + 1 < PointCount(); ++i)
        if (std::fabs(map.XOf(p[size_t(i)].dMasterPos) - px) <= dPickRadius &&
            std::fabs(map.YOf(p[size_t(i)].dSlavePos) - py) <= dPickRadius)
            return i;
    return -1;
}

int CCamGraphModel::Pick(Chart chart, const tagCamChartMap& map, double px, double py) const
{
    const CamLines& p = Points();
    if (chart == emAccChart)
        return -1;
    // The first point stands fixed on the position chart; its speed can be dragged.
    for (int i = chart == emPositionChart ? 1 : 0; i < PointCount(); ++i) {
        const double y = chart == emPositionChart ? p[size_t(i)].dSlavePos : p[size_t(i)].dSpeedRatio;
        if (std::fabs(map.XOf(p[size_t(i)].dMasterPos) - px) <= dPickRadius && std::fabs(map.YOf(y) - py) <= dPickRadius)
            return i;
    }
    return -1;
}

QPointF CCamGraphModel::DragPoint(Chart chart, int point, const tagCamChartMap& map, double px, double py) const
{
    if (point < 0 || point >= PointCount())
        return QPointF();
    const CamLines& p = Points();
    const double own = p[size_t(point)].dMasterPos;
    // On the speed chart only the value moves, and the master position stays the point's own.
    if (chart != emPositionChart || point == 0)
        return QPointF(own, map.YAt(py));
    double x = own;
    // Keeps the table in master order: between neighbours at 100 and 300, a cursor at 350 gives
    // 300. Dropping there meets the neighbour's position and Drop refuses it.
    if (point < PointCount() - 1)
        x = std::clamp(map.XAt(px), p[size_t(point - 1)].dMasterPos, p[size_t(point + 1)].dMasterPos);
    return QPointF(x, map.YAt(py));
}

unsigned CCamGraphModel::Drop(Chart chart, int point, QPointF at)
{
    if (point < 0 || point >= PointCount() || !std::isfinite(at.x()) || !std::isfinite(at.y()))
        return 0;
    if (chart == emSpeedChart) {
        m_points->EditSpeed(point, g_FormatCamSpeed(at.y()));
        return 0;
    }
    if (chart != emPositionChart || point == 0)
        return 0;
    const bool mm = IsMillimetres();
    const bool last = point == PointCount() - 1;
    const QString master = g_FormatCamPos(at.x(), mm);
    // Compared as displayed text, so two positions that look the same in the grid count as the
    // same even when their values differ slightly. A refused drop leaves the point where it was.
    for (int i = 0; i < PointCount(); ++i)
        if (i != point && CellText(i, emColMaster).compare(master, Qt::CaseInsensitive) == 0)
            return kGraphSameMaster;
    // The last point keeps its exact master value instead of the rounded text, so it does not
    // drift from the master length.
    const double x = last ? Points().back().dMasterPos : GraphNumber(master);
    m_points->SetPosition(point, x, GraphNumber(g_FormatCamPos(at.y(), mm)));
    return 0;
}

// Changes nothing. With points at 0, 400 and 1000, a length of 1200 returns 0, 800 returns the
// question, and 400 is refused.
unsigned CCamGraphModel::CheckMasterLength(const QString& text) const
{
    const bool mm = IsMillimetres();
    bool ok = false;
    double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > (mm ? 100000.0 : 4294967295.0))
        return kGraphMasterRange;
    v = GraphNumber(g_FormatCamPos(v, mm));
    const CamLines& p = Points();
    // Compared with the last point but one, because the last point moves along with the length.
    if (p.size() < 2 || !(v > p[p.size() - 2].dMasterPos))
        return kGraphMasterBelowPoints;
    return v < p.back().dMasterPos ? unsigned(kGraphAskShorter) : 0u;
}

unsigned CCamGraphModel::SetMasterLength(const QString& text)
{
    const unsigned check = CheckMasterLength(text);
    // The question code passes, as asking is the caller's part; the other codes stop the change.
    if (check && check != kGraphAskShorter)
        return check;
    return m_points->SetMasterLengthText(text);
}

unsigned CCamGraphModel::SetSlaveLimit(bool upper, const QString& text)
{
    return m_points->SetSlaveLimitText(upper, text);
}

// n points give n - 1 segments, and fewer than two give none. The line type is that of the point
// where the segment ends.
std::vector<STLineParam> CCamGraphModel::Segments() const
{
    std::vector<STLineParam> segments;
    const CamLines& p = Points();
    for (size_t k = 0; k + 1 < p.size(); ++k)
        segments.push_back({p[k].dMasterPos, p[k].dSlavePos, p[k].dSpeedRatio, p[k + 1].dMasterPos, p[k + 1].dSlavePos,
                            p[k + 1].dSpeedRatio, p[k + 1].byLineType == emCamCurve ? 1 : 0});
    return segments;
}

CamLines CCamGraphModel::SampleSegment(const STLineParam& s, double masterLength, int samples)
{
    // The middle sample repeats the start position with the end speed, so the speed chart shows a
    // step there and then a level line; the acceleration stays 0.
    if (s.nLineType != 1)
        return {{s.dStartMaster, s.dStartSlave, s.dStartSpeed, 0, emCamLine},
                {s.dStartMaster, s.dStartSlave, s.dEndSpeed, 0, emCamLine},
                {s.dEndMaster, s.dEndSlave, s.dEndSpeed, 0, emCamLine}};
    const double span = s.dEndMaster - s.dStartMaster;
    const int n = std::max(samples, 1);
    int intervals = n;
    double step = span / n;
    if (masterLength > 0 && span < masterLength) {
        // The step is a fixed share of the master length, so short segments get fewer samples:
        // length 1000 with 400 samples and a span of 250 gives 100 intervals of 2.5. At least one
        // interval remains for a tiny span.
        intervals = std::max(1, int(std::ceil(n * span / masterLength)));
        step = masterLength / n;
    }
    const tagCamLine a{s.dStartMaster, s.dStartSlave, s.dStartSpeed, 0, emCamCurve};
    const tagCamLine b{s.dEndMaster, s.dEndSlave, s.dEndSpeed, 0, emCamCurve};
    CamLines out;
    out.reserve(size_t(intervals) + 1);
    for (int k = 0; k <= intervals; ++k) {
        // The last sample is the end point itself, whatever the rounding of the steps.
        const double x = k == intervals ? s.dEndMaster : std::min(s.dEndMaster, s.dStartMaster + k * step);
        tagCamLine q;
        g_CalcCamPointAt(a, b, q, x);
        q.dMasterPos = x;
        out.push_back(q);
    }
    return out;
}

// Writes five heading lines, then one line per point with four fields, which is the layout Import
// reads. Numbers are the displayed texts, so digits beyond the grid's precision do not reach the
// file.
QString CCamGraphModel::ExportText() const
{
    // Text mode on disk: every line ends in a carriage return and a line feed.
    const QString eol = QStringLiteral("\r\n");
    QString text = kFileUnit + (IsMillimetres() ? kFileMillimetres : kFilePulses) + eol;
    text += kFileLength + MasterLengthText() + eol;
    text += kFileSlaveMin + SlaveMinText() + eol;
    text += kFileSlaveMax + SlaveMaxText() + eol;
    text += kFileHeader + eol;
    const CamLines& p = Points();
    const QString gap = QStringLiteral("\t\t");
    for (int i = 0; i < PointCount(); ++i)
        text += gap + CellText(i, emColMaster) + gap + CellText(i, emColSlave) + gap + CellText(i, emColSpeed) + gap +
                kFileTypes[p[size_t(i)].byLineType == emCamCurve ? 1 : 0] + eol;
    return text;
}

// Everything is collected in a local table, and the current points are replaced only after the
// last check, so a rejected file leaves the editor as it was.
unsigned CCamGraphModel::Import(const QString& text)
{
    // Splitting at the line feed and cutting a trailing carriage return accepts both kinds of line
    // ending.
    QStringList lines = text.split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    if (lines.size() < 5)
        return kGraphImportFailed;

    bool mm = IsMillimetres();
    // A first line without the unit label keeps the current unit; with the label, anything that
    // lacks the pulse word means millimetres. The unit must be known before the numbers are read,
    // as it sets their rounding.
    if (lines[0].contains(kFileUnit))
        mm = !lines[0].contains(kFilePulses);
    // Starts from the current values, which stand in for a heading line whose label is absent. A
    // label with no number after it yields empty text and fails the import below.
    QString heads[3] = {MasterLengthText(), SlaveMinText(), SlaveMaxText()};
    const QString labels[3] = {kFileLength, kFileSlaveMin, kFileSlaveMax};
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (int i = 0; i < 3; ++i)
        if (lines[i + 1].startsWith(labels[i]))
            heads[i] = lines[i + 1].mid(labels[i].size()).section(space, 0, 0, QString::SectionSkipEmpty);

    tagCamTable t;
    if (!ReadGraphNumber(heads[0], mm, t.dMasterLength) || !ReadGraphNumber(heads[1], mm, t.dSlaveMin) ||
        !ReadGraphNumber(heads[2], mm, t.dSlaveMax))
        return kGraphImportFailed;
    const double lengthMax = mm ? 100000.0 : 4294967295.0;
    const double slaveLow = mm ? -100000.0 : -2147483648.0, slaveHigh = mm ? 100000.0 : 2147483647.0;
    if (t.dMasterLength > lengthMax || t.dSlaveMin < slaveLow || t.dSlaveMax > slaveHigh)
        return kGraphImportFailed;
    // Points start at index 5; the column heading at index 4 is skipped without being examined,
    // and blank lines between points are passed over.
    for (qsizetype i = 5; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(space, Qt::SkipEmptyParts);
        if (f.isEmpty())
            continue;
        if (f.size() != 4 || std::any_of(f.begin(), f.end(), [](const QString& s) { return s.size() > kGraphMaxFieldLength; }))
            return kGraphImportFailed;
        tagCamLine p;
        if (!ReadGraphNumber(f[0], mm, p.dMasterPos) || !ReadGraphNumber(f[1], mm, p.dSlavePos))
            return kGraphImportFailed;
        bool ok = false;
        // Speed is stored as read, not rounded like the two positions.
        p.dSpeedRatio = f[2].toDouble(&ok);
        if (!ok || !std::isfinite(p.dSpeedRatio))
            return kGraphImportFailed;
        if (f[3] == kFileTypes[0])
            p.byLineType = emCamLine;
        else if (f[3] == kFileTypes[1])
            p.byLineType = emCamCurve;
        else
            return kGraphImportFailed;
        t.lstPoints.push_back(p);
    }
    if (g_CheckCamTable(t) != CamTableFault::None)
        return kGraphImportFailed;
    CCamSetting shown;
    shown.m_CamTable = t;
    shown.m_byCamFlags = std::uint8_t(mm ? shown.m_byCamFlags | nCamFlagMillimetres : shown.m_byCamFlags & ~nCamFlagMillimetres);
    // A new point model replaces the old one, so references obtained earlier from Points no longer
    // hold.
    m_points = std::make_unique<CCamPointModel>(shown, false);
    return 0;
}

// Copies only the point table, and only when the point model agrees; the record's switch table
// therefore keeps what its own editor wrote.
bool CCamGraphModel::Store(tagOldCamSetting& record) const
{
    CCamSetting stored;
    if (!m_points->Store(stored))
        return false;
    record.m_CamTable = stored.m_CamTable;
    return true;
}
