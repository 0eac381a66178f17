#pragma once
// The pictures of an axis's mechanics, drawn by this program as the homing pictures are: a motor
// with its encoder driving, through a gearbox, a lead screw that moves a table or a disc that
// turns, with the quantities the page asks for named where they are. CDrawnPicture shows any of
// these painters at the screen's own resolution.
#include <QWidget>
#include <functional>

class QPainter;

namespace mechpic {
constexpr int kWidth = 320, kHeight = 150;

enum EMechanism { emLeadScrew, emDisc };
// What the labels name: the unit page's conversion (pulses a motor turn, gear ratio, travel a
// table turn) or the motion-slave page's mechanics (lead, diameter or circumference).
enum ELabels { emUnitConversion, emMechanics };

// Draws into the rectangle (0, 0, kWidth, kHeight); a disc shows its diameter, or with
// byCircumference its circumference.
void DrawMechanism(QPainter& p, EMechanism mechanism, ELabels labels, bool chinese, bool byCircumference = false);
}  // namespace mechpic

class CDrawnPicture : public QWidget {
public:
    using Painter = std::function<void(QPainter&)>;
    // A picture of width x height drawn by the painter into (0, 0, width, height).
    CDrawnPicture(int width, int height, QWidget* parent = nullptr);
    void SetPainter(Painter painter);
    // What the picture shows now, at the scale given.
    QImage Render(qreal scale = 1) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Painter m_painter;
};
