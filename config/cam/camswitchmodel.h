#pragma once
// The cam-switch editor without its window: the switch actions of a channel grouped by element,
// the D-register mirror, the element and position rules of the grid, and the timing ruler's
// geometry, hit tests and drags. Refusals come back as the ids of their messages (0: done).
#include "extlib/gorlen/camsetting.h"
#include <QString>
#include <functional>
#include <vector>

struct tagCamElemRanges {
    int dMin = 0, dMax = 0, mMin = 0, mMax = 0, yMin = 0, yMax = 0;
};

// The ruler in a W x H frame: lane 0 is the scale, lanes 1..6 the shown element groups.
struct tagCamRulerGeometry {
    double dLaneHeight = 0, dLeft = 0, dPlotWidth = 0;
    double LaneTop(int lane) const { return lane * dLaneHeight; }
    double OnLine(int lane) const { return LaneTop(lane) + dLaneHeight / 4; }
    double OffLine(int lane) const { return LaneTop(lane + 1) - dLaneHeight / 4; }
    static tagCamRulerGeometry Make(int width, int height);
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
    bool IsSync() const { return m_sync; }
    int FirstD() const { return m_firstD; }
    int LastD() const { return m_lastD; }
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
    bool m_sync = false;
    int m_firstD = 0, m_lastD = 0;
    int m_scroll = 0;
    bool m_modified = false;
};
