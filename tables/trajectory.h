#pragma once
// The trajectory monitor chart's rules without widgets. The controller keeps the last eight path
// segments in a ring of register blocks from D5000 (30 registers each) and names the newest in
// D5330 and an abnormal one in D5300; the current position stands in D5332-D5335. 32-bit values
// take two registers, the lower-numbered one holding the low word. This class asks for those
// registers, decodes their values (forced values first) into the segments, and lists them in
// the chart's grid.
#include <QColor>
#include <QString>
#include <array>
#include <cstdint>

class CFlexGridModel;
class CForceTable;
class CSoftAddrMap;

// The eight segments, index s - 1 for segment s. A segment ends where the next one starts
// (segment 8 is followed by 1); the newest ends at the current position.
struct tagTrajectory {
    static constexpr int kSegments = 8;
    using Column = std::array<std::int32_t, kSegments>;
    Column centerX{}, centerY{}, startX{}, startY{}, endX{}, endY{}, type{};
    int abnormal = 0;  // the segment the controller marks abnormal; 0 for none
    int newest = 1;
    // Segment numbers in the order their blocks were read: the newest first, going up.
    std::array<int, kSegments> readOrder{};
};

class CTrajectoryRegisters {
public:
    static constexpr int kFirstBlock = 5000, kBlockSize = 30, kAbnormal = 5300, kNewest = 5330, kPosition = 5332;
    static constexpr int kRequestSize = 79;
    enum : int { emLine = 1, emArcClockwise = 2, emArcCounterClockwise = 3 };

    // The request: of every block b the registers b..b+4 and b+25..b+28, then D5300 and
    // D5330..D5335, each a 16-bit INT keyed by its type and name.
    static void BuildRegisterMap(CSoftAddrMap& map);
    // True when the values hold the whole request and it has been read.
    static bool HasValues(const CSoftAddrMap& values);
    // The value text of a register: its forced value when the force table holds it, else the
    // value read, else "0".
    static QString GetRegisterValue(const CSoftAddrMap& values, const CForceTable* forced, int reg);
    // Decodes the segments. The newest number is taken as 1 outside 1..8.
    static tagTrajectory ReadSegments(const CSoftAddrMap& values, const CForceTable* forced);
};

// The chart's grid: two header rows, one row per segment.
class CTrajectoryGrid {
public:
    enum : int { colNumber, colType, colStartX, colStartY, colEndX, colEndY, colCenterX, colCenterY, colState, colCount };
    static constexpr int kRows = 2 + tagTrajectory::kSegments;
    static constexpr QRgb kAbnormalColor = 0xFFFF0000;  // red
    static constexpr QRgb kNewestColor = 0xFF8470FF;    // light violet

    static void Setup(CFlexGridModel& grid);
    // Writes the segments; the abnormal row red, the newest violet.
    static void Fill(CFlexGridModel& grid, const tagTrajectory& t);
    // The number column of every row in the watch colour (an invalid colour: the grid's own).
    static void SetNumberColumnColor(CFlexGridModel& grid, const QColor& color);
};
