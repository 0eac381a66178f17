#pragma once
// The general cam editor without its window: the working points of a channel's table, the texts
// its grid shows, and the rules that keep the points consistent while they are edited in the
// grid or dragged in the preview. Refusals come back as the ids of their messages (0: done).
#include "extlib/cam/cammath.h"
#include "extlib/gorlen/camsetting.h"
#include <QString>
#include <QStringList>
#include <QVector>
#include <vector>

class CCamPointModel {
public:
    CCamPointModel(const CCamSetting& record, bool freeRange);

    // The record's table as the dialog opened it (a failed import returns to it).
    void Load(const CCamSetting& record);

    const CamLines& Points() const { return m_points; }
    int PointCount() const { return int(m_points.size()); }
    bool IsMillimetres() const { return m_mm; }
    bool IsFreeRange() const { return m_freeRange; }
    bool IsModified() const { return m_modified; }
    double MasterLength() const { return m_masterLength; }
    double SlaveMin() const { return m_slaveMin; }
    double SlaveMax() const { return m_slaveMax; }

    // Grid texts: columns 1 master, 2 slave, 3 speed, 4 line type ("NA" on the first row).
    QString CellText(int point, int column) const;
    QString MasterLengthText() const { return m_lengthText; }
    QString SlaveMinText() const { return m_minText; }
    QString SlaveMaxText() const { return m_maxText; }
    // Range hints beside the master length and under the slave range.
    QString LengthHint() const;
    QString RangeHint() const;
    // Whether a grid cell may be edited (the first point's master, slave and type, and the last
    // point's master are fixed).
    bool CanEdit(int point, int column) const;

    // Grid edits. A master position must lie strictly between its neighbours (63437).
    unsigned EditMaster(int point, const QString& text);
    void EditSlave(int point, const QString& text);
    void EditSpeed(int point, const QString& text);
    void SetLineType(int point, std::uint8_t type);

    // The rules of the points (texts follow).
    void SetPosition(int point, double x, double y);
    void SetSpeed(int point, double v);

    // Inserts the mean of the points before and at `point` (>= 1); 63437 when the neighbours are
    // too close for their texts to differ; nothing (0) at the point limit.
    unsigned InsertBefore(int point);
    void Delete(int point);
    // The context menu's add: a quintic point at a pixel of the position panel; false when it
    // does not fit between two points.
    bool AddAt(const CCamPlotGeometry& g, double px, double py);
    // The same add at master x and slave y.
    bool AddPoint(double x, double y);
    // The ends of a drag in the preview.
    void EndPositionDrag(int point, const CCamPlotGeometry& g, double px, double py);
    void EndSpeedDrag(int point, const CCamPlotGeometry& g, double py);

    // Unit radios: 63431 / 63432 when millimetres cannot take the values (the unit stays).
    unsigned SetUnit(bool millimetres);
    // The edits of the master length and the slave limits: 63431, 63433, 63432, 63435.
    unsigned SetMasterLengthText(const QString& text);
    // The box of a refused master length (msg from SetMasterLengthText): the field named, and the
    // true cause: no number typed, the range the unit allows, or the points it must stay above.
    QString MasterLengthRefusal(const QString& text, unsigned msg) const;
    unsigned SetSlaveLimitText(bool upper, const QString& text);
    // The same for a slave limit (msg from SetSlaveLimitText), and for a master position typed in
    // the point table (msg from EditMaster; the row named as the table numbers it).
    QString SlaveLimitRefusal(const QString& text, unsigned msg) const;
    QString PointMasterRefusal(int point, const QString& text, unsigned msg) const;

    // CAM.csv records of the table as shown, and an import: false (64385) when the file does not
    // make a valid table; the model then shows the record it was loaded from.
    QVector<QStringList> ExportRows() const;
    bool Import(const QVector<QStringList>& rows);

    // OK: the table's rule check; the record is written only when it passes.
    CamTableFault Check() const;
    // Why OK is refused: 0 when the table can be stored, else the message (63433 for the master
    // length, 63437 for the order of the points) and the grid row it concerns (0: none).
    unsigned OKRefusal(int& row) const;
    bool Store(CCamSetting& record) const;

private:
    struct RowText {
        QString master, slave, speed;
    };
    void ShowPoint(int point);
    void ShowSpeed(int point);
    bool IsStraight(int point) const { return m_points[size_t(point)].byLineType == emCamLine; }
    bool IsCurve(int point) const { return m_points[size_t(point)].byLineType == emCamCurve; }
    double Slope(int point) const;
    // A straight point takes the slope from the point before as its speed, and a quintic point
    // before it the same speed.
    void FollowSlope(int point);
    double ReadNumber(const QString& text) const;
    void RewriteTexts();

    CCamSetting m_loaded;
    bool m_freeRange = false;
    bool m_mm = false;
    bool m_modified = false;
    double m_masterLength = 0, m_slaveMin = 0, m_slaveMax = 0;
    QString m_lengthText, m_minText, m_maxText;
    CamLines m_points;
    std::vector<RowText> m_texts;
};
