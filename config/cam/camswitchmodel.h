#pragma once
// The cam-switch editor without its window: the switch actions of a channel grouped by element,
// the D-register mirror, the element and position rules of the grid, and the timing ruler's
// geometry, hit tests and drags. Refusals come back as the ids of their messages (0: done).
#include "extlib/gorlen/camsetting.h"
#include <QString>
#include <functional>
#include <vector>

// The element ranges of the model, as its hardware queryer gives them (numbers are values: Y0 to
// Y777 give 0 and 511).
struct tagCamElemRanges {
    int dMin = 0, dMax = 0, mMin = 0, mMax = 0, yMin = 0, yMax = 0;
};

// The D mirror of a switch table: switch point k takes the block of 6 registers from first D +
// 6k; last D is the end of the last block.
struct tagCamMirror {
    static constexpr int nBlock = 6;
    bool bSync = false;
    int nFirstD = 0, nLastD = 0;
    int BlockOf(int index) const { return bSync ? nFirstD + nBlock * index : -1; }
    // Whether one more block still ends at or below the largest D (62683 when not).
    bool CanGrow(int points, int dMax) const { return !bSync || nFirstD + nBlock * points + 5 <= dMax; }
    // The numbering after a change: a mirror that ends beyond the largest D moves down when
    // askFix agrees (62686), else it turns off and the result is false.
    bool Renumber(int points, int dMax, const std::function<bool()>& askFix);
    // 62683 for a first D outside the D range or whose mirror would end beyond it.
    static unsigned CheckFirstD(int first, int points, const tagCamElemRanges& ranges);
};

// The switch tables' rules for a cell. An element: "Y" takes only octal digits (62291) with a
// value in the Y range, "M" a decimal number in the M range (62683); number gets its value. A
// position (63431): a whole decimal number in pulses, else a number, from 0 to the master length
// also after rounding to the shown decimals; value gets the rounded position.
unsigned g_CheckCamSwitchElem(const tagCamElemRanges& ranges, bool y, const QString& digits, int& number);
unsigned g_CheckCamSwitchPos(const QString& text, bool pulses, double masterLength, double& value);
// Positions as the switch tables show them: whole pulses truncated toward zero, or 2 decimals.
QString g_CamSwitchPosText(double v, bool pulses);

// The ruler in a W x H frame: lane 0 is the scale, lanes 1..6 the shown element groups.
struct tagCamRulerGeometry {
    double dLaneHeight = 0, dLeft = 0, dPlotWidth = 0;
    double LaneTop(int lane) const { return lane * dLaneHeight; }
    double OnLine(int lane) const { return LaneTop(lane) + dLaneHeight / 4; }
    double OffLine(int lane) const { return LaneTop(lane + 1) - dLaneHeight / 4; }
    static tagCamRulerGeometry Make(int width, int height);
    // Each switch point stands as two triangles (toggled by a click) reaching this far into the
    // lane from its ON and OFF lines; the marker between them is what a drag takes.
    static constexpr double dTriangleDepth = 13;
    // The ruler's height at which the marker shows (and can be taken) between the triangles.
    static int MinimumHeight();
};

class CCamSwitchModel {
public:
    static constexpr int nShownLanes = 6;
    enum class UnitMode { Pulses = 0, Millimetres = 1, Cut = 2 };
    struct Group {
        int first = 0, count = 0;
    };
    enum class RulerHit { None, Triangle, Marker };

    CCamSwitchModel(const tagCamSwitchSet& set, UnitMode unit, const QString& masterLengthText, bool dynamic,
                    const tagCamElemRanges& ranges);

    const std::vector<tagMandrill>& Entries() const { return m_list; }
    std::vector<Group> Groups() const;
    int GroupOf(int entry) const;
    bool IsModified() const { return m_modified; }
    double MasterLength() const { return m_masterLength; }
    QString PositionText(double v) const;
    static QString ElemName(const tagMandrill& e);

    // Slave output (combo index) and the D mirror.
    int SlaveOutput() const { return m_slaveOutput; }
    void SetSlaveOutput(int index);
    bool IsSync() const { return m_mirror.bSync; }
    int FirstD() const { return m_mirror.nFirstD; }
    int LastD() const { return m_mirror.nLastD; }
    // First D of an entry's mirror block, -1 without the mirror.
    int MirrorD(int entry) const;
    // Turns the mirror on or off. askFix answers whether a mirror that ends beyond the last D
    // moves down to fit (62686); a no turns it off.
    void SetSync(bool on, const std::function<bool()>& askFix);
    unsigned SetFirstD(int first, const std::function<bool()>& askFix);

    // Grid rules.
    unsigned AddGroup(const std::function<bool()>& askFix);  // the append row
    unsigned AddToGroup(int group, const std::function<bool()>& askFix);
    void DeleteGroup(int group, const std::function<bool()>& askFix);
    void DeleteEntry(int entry, const std::function<bool()>& askFix);
    // A group's element from its Type ("M" or "Y") and Addr texts: 62683, 62291, 64263.
    unsigned SetElement(int group, const QString& type, const QString& number);
    unsigned SetPosition(int entry, const QString& text);  // 63431
    void SetAction(int entry, int action, bool backward = false);

    // The ruler.
    int ScrollOffset() const { return m_scroll; }
    bool IsScrollEnabled() const { return int(Groups().size()) > nShownLanes; }
    void SetScrollOffset(int offset);
    RulerHit HitRuler(const tagCamRulerGeometry& g, double px, double py, int& entry) const;
    // A click on a triangle: the lower half of the lane toggles OFF, the upper ON.
    void ToggleAt(const tagCamRulerGeometry& g, int entry, double py);
    // A drag of an entry's marker to pixel px; false while the master length is 0.
    bool DragTo(const tagCamRulerGeometry& g, int entry, double px);
    double MarkerX(const tagCamRulerGeometry& g, int entry) const;

    void Store(tagCamSwitchSet& set) const;

private:
    bool Renumber(const std::function<bool()>& askFix);
    int SwitchRows() const { return int(m_list.size()); }

    std::vector<tagMandrill> m_list;
    UnitMode m_unit;
    double m_masterLength = 0;
    bool m_dynamic = false;
    tagCamElemRanges m_ranges;
    int m_slaveOutput = 0;
    tagCamMirror m_mirror;
    int m_scroll = 0;
    bool m_modified = false;
};
