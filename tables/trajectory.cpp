/*
 * Turns the watched registers into eight path segments and lists those in a grid. BuildRegisterMap
 * and HasValues walk the same register list, so what is requested and what counts as complete stay
 * in step. ReadSegments takes every value through GetRegisterValue, where a forced value wins over
 * the one read, and returns a plain record. Fill then writes that record into a grid whose
 * columns, headers and merging come from Setup, which therefore has to run first.
 */
#include "tables/trajectory.h"
#include "extlib/gorlen/commtypes.h"
#include "platform/core/strings.h"
#include "platform/widgets/flexgridmodel.h"

namespace {
QString RegisterName(int reg)
{
    return QStringLiteral("D%1").arg(reg);
}

// The registers of the request in order.
std::array<int, CTrajectoryRegisters::kRequestSize> RequestRegisters()
{
    // Eight blocks of nine registers, then one and six more, make 8 * 9 + 1 + 6 = 79 =
    // kRequestSize. The writes through n are not bounds-checked, so a changed offset list needs a
    // changed constant.
    std::array<int, CTrajectoryRegisters::kRequestSize> out{};
    std::size_t n = 0;
    for (int s = 1; s <= tagTrajectory::kSegments; ++s) {
        const int b = CTrajectoryRegisters::kFirstBlock + CTrajectoryRegisters::kBlockSize * (s - 1);
        for (int off : {0, 1, 2, 3, 4, 25, 26, 27, 28})
            out[n++] = b + off;
    }
    out[n++] = CTrajectoryRegisters::kAbnormal;
    // The run includes D5331, which ReadSegments does not decode but HasValues still requires.
    for (int r = CTrajectoryRegisters::kNewest; r <= CTrajectoryRegisters::kNewest + 5; ++r)
        out[n++] = r;
    return out;
}

// The 16-bit word behind a value text ("-1" and "65535" are both 0xFFFF); 0 for no number.
std::uint16_t Word(const QString& text)
{
    return std::uint16_t(text.trimmed().toLongLong() & 0xFFFF);
}

std::int32_t Int(const QString& text)
{
    // Unlike Word this keeps the sign, so a newest number of "-2" stays -2 and fails the range
    // check in ReadSegments.
    return std::int32_t(text.trimmed().toLongLong());
}

enum : UINT {
    IDS_TRAJ_HEADER_TOP = 63278,
    IDS_TRAJ_HEADER_AXES = 63279,
    IDS_TRAJ_ABNORMAL = 63280,
    IDS_TRAJ_ARC = 63281,
    IDS_TRAJ_LINE = 63282,
    IDS_TRAJ_UNKNOWN = 63283,
    IDS_TRAJ_NORMAL = 63285,
};
}  // namespace

void CTrajectoryRegisters::BuildRegisterMap(CSoftAddrMap& map)
{
    for (int reg : RequestRegisters()) {
        auto* rec = new tagSoftAddr;
        rec->strAddr = RegisterName(reg);
        rec->nDataType = emGCMDataInt;
        // HasValues and GetRegisterValue look up this same key of type and name; another data type
        // here would make their lookups miss.
        map.SetAt(CSoftAddrMap::MakeKey(emGCMDataInt, rec->strAddr), rec);
    }
}

bool CTrajectoryRegisters::HasValues(const CSoftAddrMap& values)
{
    for (int reg : RequestRegisters()) {
        const tagSoftAddr* rec = values.Find(CSoftAddrMap::MakeKey(emGCMDataInt, RegisterName(reg)));
        // One absent or unread register is enough to refuse the whole set, because ReadSegments
        // would decode a missing one as 0.
        if (!rec || !rec->bValueRead)
            return false;
    }
    return true;
}

QString CTrajectoryRegisters::GetRegisterValue(const CSoftAddrMap& values, const CForceTable* forced, int reg)
{
    const QString name = RegisterName(reg);
    QString text;
    if (forced) {
        const int state = forced->GetForcedResult(name, emGCMDataInt, text);
        // A register may be forced itself or be one half of a forced 32-bit element; both count.
        // With D5002 forced as a 32-bit -2, D5002 and D5003 each answer from that element.
        if (state == CForceTable::emForced || state == CForceTable::emInForcedDWord)
            return text;
    }
    if (const tagSoftAddr* rec = values.Find(CSoftAddrMap::MakeKey(emGCMDataInt, name)))
        return rec->strValue;
    return QStringLiteral("0");
}

tagTrajectory CTrajectoryRegisters::ReadSegments(const CSoftAddrMap& values, const CForceTable* forced)
{
    auto word = [&](int reg) { return Word(GetRegisterValue(values, forced, reg)); };
    // The words are joined unsigned, so a low word of 0xFFFF cannot spill into the upper half; the
    // final cast brings the sign back. Low 0 and high 1 give 65536, and 0xFFFF twice gives -1.
    auto dword = [&](int reg) { return std::int32_t(std::uint32_t(word(reg + 1)) << 16 | word(reg)); };
    tagTrajectory t;
    t.abnormal = Int(GetRegisterValue(values, forced, kAbnormal));
    t.newest = Int(GetRegisterValue(values, forced, kNewest));
    // Keeps the index arithmetic below in range: a newest of 0 would give s = 0 in the first round
    // and an index before the array.
    if (t.newest < 1 || t.newest > tagTrajectory::kSegments)
        t.newest = 1;
    for (int k = 0; k < tagTrajectory::kSegments; ++k) {
        // Walks the ring from the newest: with newest 3, k = 0 gives 3, k = 5 gives 8 and k = 6
        // wraps to 1.
        const int s = (t.newest - 1 + k) % tagTrajectory::kSegments + 1;
        const std::size_t i = std::size_t(s - 1);
        const int b = kFirstBlock + kBlockSize * (s - 1);
        t.readOrder[std::size_t(k)] = s;
        t.startX[i] = dword(b);
        t.startY[i] = dword(b + 2);
        t.type[i] = Int(GetRegisterValue(values, forced, b + 4));
        const bool arc = t.type[i] == emArcClockwise || t.type[i] == emArcCounterClockwise;
        t.centerX[i] = arc ? dword(b + 25) : 0;
        t.centerY[i] = arc ? dword(b + 27) : 0;
        // Only the newest has its end now; the others wait for the second loop, which needs all
        // the starts decoded.
        t.endX[i] = k == 0 ? dword(kPosition) : 0;
        t.endY[i] = k == 0 ? dword(kPosition + 2) : 0;
    }
    for (int s = 1; s <= tagTrajectory::kSegments; ++s) {
        if (s == t.newest)
            continue;
        // The number s, taken modulo 8, is already the zero-based index of the following segment:
        // 2 leads to index 2 (segment 3), 8 to index 0 (segment 1).
        const std::size_t i = std::size_t(s - 1), next = std::size_t(s % tagTrajectory::kSegments);
        t.endX[i] = t.startX[next];
        t.endY[i] = t.startY[next];
    }
    return t;
}

// ---- Grid ---------------------------------------------------------------------------------------

void CTrajectoryGrid::Setup(CFlexGridModel& grid)
{
    grid.SetRows(kRows);
    grid.SetCols(colCount);
    grid.SetFixedRows(2);
    grid.SetFixedCols(1);
    grid.SetEditable(CFlexGridModel::EditNone);
    grid.SetRowTexts(0, g_LoadString(IDS_TRAJ_HEADER_TOP));
    grid.SetRowTexts(1, g_LoadString(IDS_TRAJ_HEADER_AXES));
    // Equal header texts merge: start, end and centre over their X and Y columns, and the
    // number, type and state columns down both header rows.
    grid.SetMergeCells(CFlexGridModel::MergeFixedOnly);
    // Only the top header row merges sideways; row 1 keeps separate cells for the axes.
    grid.SetMergeRow(0, true);
    for (int c : {colNumber, colType, colState})
        grid.SetMergeCol(c, true);
    grid.SetColWidth(colNumber, 500);
    for (int c = colType; c <= colCenterY; ++c)
        grid.SetColWidth(c, 1500);
    for (int c = 0; c < colCount; ++c)
        grid.SetFixedAlignment(c, CFlexGridModel::AlignCenterCenter);
    for (int c = colType; c < colCount; ++c)
        grid.SetColAlignment(c, c == colType || c == colState ? CFlexGridModel::AlignCenterCenter
                                                              : CFlexGridModel::AlignRightCenter);
    for (int s = 1; s <= tagTrajectory::kSegments; ++s)
        grid.SetTextMatrix(s + 1, colNumber, QString::number(s));
}

void CTrajectoryGrid::Fill(CFlexGridModel& grid, const tagTrajectory& t)
{
    // Segment 8 goes to row 9, so the full row count must be there before the loop.
    if (grid.Rows() != kRows)
        grid.SetRows(kRows);
    for (int s = 1; s <= tagTrajectory::kSegments; ++s) {
        const std::size_t i = std::size_t(s - 1);
        const int row = s + 1;
        const std::int32_t type = t.type[i];
        const UINT typeText =
            type == CTrajectoryRegisters::emLine ? IDS_TRAJ_LINE
            : type == CTrajectoryRegisters::emArcClockwise || type == CTrajectoryRegisters::emArcCounterClockwise
                ? IDS_TRAJ_ARC
                : IDS_TRAJ_UNKNOWN;
        grid.SetTextMatrix(row, colNumber, QString::number(s));
        grid.SetTextMatrix(row, colType, g_LoadString(typeText));
        // Must stay in the column order from colStartX to colCenterY, since the loop picks each
        // number by its distance from colStartX.
        const std::int32_t numbers[] = {t.startX[i], t.startY[i], t.endX[i], t.endY[i], t.centerX[i], t.centerY[i]};
        for (int c = colStartX; c <= colCenterY; ++c)
            grid.SetTextMatrix(row, c, QString::number(numbers[c - colStartX]));
        grid.SetTextMatrix(row, colState, g_LoadString(s == t.abnormal ? IDS_TRAJ_ABNORMAL : IDS_TRAJ_NORMAL));
        // Abnormal is tested first, so a segment that is both abnormal and newest turns red. The
        // invalid colour for the rest clears a mark left by an earlier refresh. An abnormal number
        // of 0 matches no row.
        const QColor back = s == t.abnormal ? QColor::fromRgb(kAbnormalColor)
                            : s == t.newest ? QColor::fromRgb(kNewestColor)
                                            : QColor();
        // Starts after the number column, whose colour is set by SetNumberColumnColor and so
        // survives a refresh.
        for (int c = colType; c < colCount; ++c)
            grid.SetCellBackColor(row, c, back);
    }
}

void CTrajectoryGrid::SetNumberColumnColor(CFlexGridModel& grid, const QColor& color)
{
    // Covers the two header rows as well as the segments.
    for (int r = 0; r < grid.Rows(); ++r)
        grid.SetCellBackColor(r, colNumber, color);
}
