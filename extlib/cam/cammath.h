#pragma once
// Electronic cam tables as numbers: the points of a table, the quintic and straight segments
// between them, the dense samples a preview draws, the ranges and the pixel geometry of the
// three-panel plot, and the rules a stored table must keep. No windows, no I/O: the editors,
// the data library and the simulator share it.
#include <array>
#include <cstdint>
#include <vector>

// One point of a cam table, or one sample of its curve.
struct tagCamLine {
    double dMasterPos = 0.0;
    double dSlavePos = 0.0;
    double dSpeedRatio = 0.0;     // slope of the slave against the master
    double dAccRatio = 0.0;       // second derivative; meaningful in samples only
    std::uint8_t byLineType = 0;  // shape of the segment ending here: 0 straight, 1 quintic
    bool operator==(const tagCamLine&) const = default;
};

enum : std::uint8_t { emCamLine = 0, emCamCurve = 1 };

// (master position, value) of an extreme of the speed or acceleration ratio.
struct tagCamExtreme {
    double dMasterPos = 0.0;
    double dValue = 0.0;
};

struct tagCamExtremes {
    tagCamExtreme minSpeed, maxSpeed, minAcc, maxAcc;
};

using CamLines = std::vector<tagCamLine>;

inline constexpr int nMaxCamPoints = 361;
inline constexpr double dMinCamSpan = 0.01;

// Appends n+1 samples of the quintic segment from start to end and updates the extremes (ties
// go to the later sample). A master span below 0.01 appends nothing.
void g_CalcCamSegment(const tagCamLine& start, const tagCamLine& end, CamLines& samples, tagCamExtremes& ext, int n);
// The quintic segment from start to end at master position x (no span check).
void g_CalcCamPointAt(const tagCamLine& start, const tagCamLine& end, tagCamLine& out, double x);
// Half away from zero.
int g_RoundToInt(double x);

// The samples of a whole table (at least one point) with its extremes: about 4000 samples over
// the master length, at least 21 per quintic segment.
void g_CalcCamSamples(const CamLines& points, double masterLength, CamLines& samples, tagCamExtremes& ext);

// The slave position, speed and acceleration ratio of a table at master position x: quintic
// segments by their polynomial, straight ones by interpolation. Before the first point the
// first point's values, beyond the last the last one's. The table must be valid.
tagCamLine g_CamValueAt(const CamLines& points, double x);

// Why a table cannot be stored or run.
enum class CamTableFault {
    None,
    BadLength,   // master length not finite or not above 0
    PointCount,  // fewer than 2 or more than 361 points
    BadValue,    // a value that is not finite
    Order,       // master positions not strictly increasing
    LastPoint,   // the last point does not stand at the master length
    LineType,    // a line type other than straight or quintic
    SlaveRange,  // lower slave limit not below the upper one
};
CamTableFault g_CheckCamTable(const CamLines& points, double masterLength, double slaveMin, double slaveMax);

// The ranges of the plot's panels.
struct tagCamRange {
    double dBottom = 0.0;
    double dTop = 0.0;
};
// Speed panel: 1.5 times the larger extreme, -10..10 when flat.
tagCamRange g_CamSpeedRange(const tagCamExtremes& ext);
// Acceleration panel: 1.5 times the larger extreme, -40..40 when flat.
tagCamRange g_CamAccRange(const tagCamExtremes& ext);

enum class CamRangeMode {
    Fixed,      // the given slave limits
    Symmetric,  // upper raised to the largest sample, lower = -upper
    Raised,     // upper raised to the largest sample, lower as given
};
tagCamRange g_CamPositionRange(tagCamRange given, CamRangeMode mode, const CamLines& samples);

// Pixel geometry of the three stacked panels in a W x H area.
struct CCamPlotGeometry {
    double dLeft = 0, dPlotWidth = 0, dPanelHeight = 0;
    std::array<double, 3> top{}, bottom{}, zero{};
    std::array<tagCamRange, 3> range{};  // position, speed, acceleration
    double dMasterLength = 0;
    int nWidth = 0, nHeight = 0;

    static CCamPlotGeometry Make(int width, int height, double masterLength, const std::array<tagCamRange, 3>& ranges);
    // Pixel of master position x; 0 at the left when the master length is not above 0.
    double XOf(double master) const;
    double MasterAt(double px) const;
    // Pixel of value v in panel p, and the value at pixel y.
    double YOf(int panel, double v) const;
    double ValueAt(int panel, double py) const;
    // Which panel holds pixel y when each is widened by margin pixels above and below; -1 none.
    int PanelAt(double py, double margin) const;
};

// The handle of a key point under pixel (px, py) within 4 pixels. Position handles of the
// interior points only when interiorOnly; speed handles only when speed.
int g_HitCamPositionHandle(const CamLines& points, const CCamPlotGeometry& g, double px, double py, bool interiorOnly);
int g_HitCamSpeedHandle(const CamLines& points, const CCamPlotGeometry& g, double px, double py);
