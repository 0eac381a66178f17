#pragma once
// The older cam point-table editor without its window: the grid texts of one older cam record,
// the rules that keep its points consistent (those of the general editor's point model, which it
// drives), the segments its three charts draw, picking and dragging points through the charts'
// value-to-pixel maps, and the tab-separated text file of the table. Refusals come back as the
// ids of their messages (0: done).
#include "config/cam/campointmodel.h"
#include "extlib/gorlen/camsetting.h"
#include <QPointF>
#include <QString>
#include <memory>
#include <vector>

// One segment of the table, from one row to the next, as the charts draw it.
struct STLineParam {
    double dStartMaster = 0, dStartSlave = 0, dStartSpeed = 0;
    double dEndMaster = 0, dEndSlave = 0, dEndSpeed = 0;
    int nLineType = 0;  // of the end row: 0 straight, 1 quintic
    bool operator==(const STLineParam&) const = default;
};

// How one chart maps values to its client pixels, as its axes were last laid out: the bottom
// axis from left (xMin) to right (xMax), the left axis from bottom (yMin) up to top (yMax).
struct tagCamChartMap {
    double left = 0, right = 0, xMin = 0, xMax = 0;
    double bottom = 0, top = 0, yMin = 0, yMax = 0;

    double XOf(double x) const;
    double YOf(double y) const;
    double XAt(double px) const;
    double YAt(double py) const;
};

class CCamGraphModel {
public:
    enum Chart { emPositionChart = 0, emSpeedChart = 1, emAccChart = 2 };
    enum Column { emColNumber, emColMaster, emColSlave, emColSpeed, emColType, emColInsert, emColDelete, emColumns };
    // Points a table of this editor may hold: adding stops here.
    static constexpr int nMaxPoints = 360;
    // Pixels around a point that pick it.
    static constexpr double dPickRadius = 3;

    explicit CCamGraphModel(const tagOldCamSetting& record);
    ~CCamGraphModel();

    int PointCount() const { return m_points->PointCount(); }
    const CamLines& Points() const { return m_points->Points(); }
    bool IsMillimetres() const { return m_points->IsMillimetres(); }
    bool IsModified() const { return m_points->IsModified(); }

    // Grid texts of point i (row i + 1), columns 0 to 4.
    QString CellText(int point, int column) const;
    // The fixed cells (grey): the first point's master and slave, the last point's master.
    bool IsFixedCell(int point, int column) const;
    bool CanEdit(int point, int column) const;
    bool HasInsertIcon(int point) const { return point >= 1 && point < PointCount(); }
    bool HasDeleteIcon(int point) const { return point >= 1 && point < PointCount() - 1; }
    QString MasterLengthText() const { return m_points->MasterLengthText(); }
    QString SlaveMinText() const { return m_points->SlaveMinText(); }
    QString SlaveMaxText() const { return m_points->SlaveMaxText(); }
    QString LengthHint() const { return m_points->LengthHint(); }
    QString RangeHint() const { return m_points->RangeHint(); }
    double MasterLength() const { return m_points->MasterLength(); }
    double SlaveMin() const { return m_points->SlaveMin(); }
    double SlaveMax() const { return m_points->SlaveMax(); }

    // A typed cell: the master must lie strictly between its neighbours (63437, not accepted).
    unsigned EditCell(int point, int column, const QString& text);
    // The insert icon: the midpoint of the point before and this one, a quintic point; 63436
    // when the midpoint falls on a neighbour's master position; nothing at the point limit.
    unsigned InsertBefore(int point);
    void Delete(int point);
    // The context menu's add at master x, slave y: 63438 on another point's master position,
    // 63437 outside the first and last point; nothing at the point limit.
    unsigned AddAt(double x, double y);
    // The point the context menu's delete takes at (px, py) of the position chart (an interior
    // point within the pick radius), -1 when none.
    int DeletableAt(const tagCamChartMap& map, double px, double py) const;
    // The context menu's add: only below the most points a table holds.
    bool CanAddPoint() const { return PointCount() < nMaxPoints; }

    // Mouse editing on the position and the speed chart: the point a press picks (-1 none), where
    // a drag shows it, and the drop (63438 on another point's master position).
    int Pick(Chart chart, const tagCamChartMap& map, double px, double py) const;
    QPointF DragPoint(Chart chart, int point, const tagCamChartMap& map, double px, double py) const;
    unsigned Drop(Chart chart, int point, QPointF at);

    // The master length edit: 63431 out of range, 63433 not above the points before the last,
    // 63434 when it lowers the last point (a question; SetMasterLength applies it), else 0.
    unsigned CheckMasterLength(const QString& text) const;
    unsigned SetMasterLength(const QString& text);
    // The slave limit edits: 63432, 63435.
    unsigned SetSlaveLimit(bool upper, const QString& text);

    std::vector<STLineParam> Segments() const;
    // Samples (master, slave, speed ratio, acceleration ratio) of a segment: straight ones as
    // three samples (a step of the speed at their start), quintic ones one per 1/samples of the
    // master length.
    static CamLines SampleSegment(const STLineParam& segment, double masterLength, int samples);

    // The text file of the table (lines ending in "\n") and its import: 64385 and nothing changed
    // when the file does not make a table the editor could store.
    QString ExportText() const;
    unsigned Import(const QString& text);

    CamTableFault Check() const { return m_points->Check(); }
    // OK: writes the table (the switch table is not touched); false while it breaks the rules.
    bool Store(tagOldCamSetting& record) const;

private:
    std::unique_ptr<CCamPointModel> m_points;
};
